#pragma once

// The callbacks of librevenge's text, spreadsheet and presentation
// interfaces as document events. One class answers all three: the libraries
// call the same paragraphs, spans, lists and tables in each, and a sheet
// (a grid on a page) or a slide (a page) is the little that differs.

#include <vector>

#include <librevenge/librevenge.h>

#include "document_sink.h"
#include "event_store.h"

namespace revenge {

class Adapter : public librevenge::RVNGTextInterface,
                public librevenge::RVNGSpreadsheetInterface,
                public librevenge::RVNGPresentationInterface {
public:
    explicit Adapter(DocumentSink &sink);
    // What the sink threw while the library read, thrown now.
    void rethrow() const { guarded_.rethrow(); }
    // Ends what the library left open and gives the notes.
    void finish();

    using PropList = librevenge::RVNGPropertyList;

    // Shared by the three interfaces.
    void setDocumentMetaData(const PropList &) override {}
    void startDocument(const PropList &) override {}
    void endDocument() override;
    void defineEmbeddedFont(const PropList &) override {}
    void defineParagraphStyle(const PropList &) override {}
    void defineCharacterStyle(const PropList &) override {}
    void openParagraph(const PropList &props) override;
    void closeParagraph() override;
    void openSpan(const PropList &props) override;
    void closeSpan() override;
    void openLink(const PropList &props) override;
    void closeLink() override;
    void insertTab() override;
    void insertSpace() override;
    void insertText(const librevenge::RVNGString &text) override;
    void insertLineBreak() override;
    void insertField(const PropList &) override {}
    void openOrderedListLevel(const PropList &props) override { openList(props, true); }
    void openUnorderedListLevel(const PropList &props) override { openList(props, false); }
    void closeOrderedListLevel() override { closeList(); }
    void closeUnorderedListLevel() override { closeList(); }
    void openListElement(const PropList &props) override;
    void closeListElement() override { closeParagraph(); }
    void openTableRow(const PropList &props) override;
    void closeTableRow() override;
    void openTableCell(const PropList &props) override;
    void closeTableCell() override;
    void insertCoveredTableCell(const PropList &props) override;
    void openGroup(const PropList &) override {}
    void closeGroup() override {}
    void defineGraphicStyle(const PropList &) override {}
    void drawRectangle(const PropList &) override {}
    void drawEllipse(const PropList &) override {}
    void drawPolygon(const PropList &) override {}
    void drawPolyline(const PropList &) override {}
    void drawPath(const PropList &) override {}
    void drawConnector(const PropList &) override {}
    void insertBinaryObject(const PropList &) override {}
    void insertEquation(const PropList &) override {}
    void defineChartStyle(const PropList &) override {}
    // A chart's titles and labels are a picture's, not the document's text.
    void openChart(const PropList &) override { ++skip_; }
    void closeChart() override { --skip_; }
    void openChartTextObject(const PropList &) override {}
    void closeChartTextObject() override {}
    void openChartPlotArea(const PropList &) override {}
    void closeChartPlotArea() override {}
    void insertChartAxis(const PropList &) override {}
    void openChartSeries(const PropList &) override {}
    void closeChartSeries() override {}

    // Text documents. Headers and footers are each page's furniture and
    // comments are no part of the text: left out. Text boxes and frames are
    // read where they stand.
    void definePageStyle(const PropList &) override {}
    void openPageSpan(const PropList &) override {}
    void closePageSpan() override {}
    void openHeader(const PropList &) override { ++skip_; }
    void closeHeader() override { --skip_; }
    void openFooter(const PropList &) override { ++skip_; }
    void closeFooter() override { --skip_; }
    void defineSectionStyle(const PropList &) override {}
    void openSection(const PropList &) override {}
    void closeSection() override {}
    void openFootnote(const PropList &props) override { openNote(props, false); }
    void closeFootnote() override { closeNote(); }
    void openEndnote(const PropList &props) override { openNote(props, true); }
    void closeEndnote() override { closeNote(); }
    void openComment(const PropList &) override { ++skip_; }
    void closeComment() override { --skip_; }
    void openTextBox(const PropList &) override { endOpenBlock(); }
    void closeTextBox() override { endOpenBlock(); }
    void openTable(const PropList &props) override;
    void closeTable() override;
    void openFrame(const PropList &) override {}
    void closeFrame() override {}

    // Spreadsheets: a sheet is a page holding a grid.
    void defineSheetNumberingStyle(const PropList &) override {}
    void openSheet(const PropList &props) override;
    void closeSheet() override;
    void openSheetRow(const PropList &props) override;
    void closeSheetRow() override;
    void openSheetCell(const PropList &props) override;
    void closeSheetCell() override;
    void openChartSerie(const PropList &) override {}
    void closeChartSerie() override {}

    // Presentations: a slide is a page. Master slides are every slide's
    // furniture and the speaker's notes are not shown: left out.
    void startSlide(const PropList &props) override;
    void endSlide() override;
    void startMasterSlide(const PropList &) override { ++skip_; }
    void endMasterSlide() override { --skip_; }
    void setStyle(const PropList &) override {}
    void setSlideTransition(const PropList &) override {}
    void startLayer(const PropList &) override {}
    void endLayer() override {}
    void startEmbeddedGraphics(const PropList &) override { ++skip_; }
    void endEmbeddedGraphics() override { --skip_; }
    void drawGraphicObject(const PropList &) override {}
    void startTextObject(const PropList &) override { endOpenBlock(); }
    void endTextObject() override { endOpenBlock(); }
    void startTableObject(const PropList &props) override { openTable(props); }
    void endTableObject() override { closeTable(); }
    void startComment(const PropList &) override { ++skip_; }
    void endComment() override { --skip_; }
    void startNotes(const PropList &) override { ++skip_; }
    void endNotes() override { --skip_; }
    void openAnimationSequence(const PropList &) override {}
    void closeAnimationSequence() override {}
    void openAnimationGroup(const PropList &) override {}
    void closeAnimationGroup() override {}
    void openAnimationIteration(const PropList &) override {}
    void closeAnimationIteration() override {}
    void insertMotionAnimation(const PropList &) override {}
    void insertColorAnimation(const PropList &) override {}
    void insertAnimation(const PropList &) override {}
    void insertEffect(const PropList &) override {}

private:
    struct List {
        bool ordered = false;
        int next = 1; // the number of its next item
        QString format, prefix, suffix;
    };
    struct Note {
        bool skipped = false;        // a note in a note, or in what is left out
        DocumentSink *out = nullptr; // where the body's events went
        bool inBlock = false;
        Doc::Style style;
        QString link;
    };

    // Left out: furniture, comments, and a sheet's content outside its cells.
    bool dropping() const { return skip_ > 0 || (inSheet_ && !inSheetCell_); }
    void beginBlock(const Doc::Block &block);
    void endOpenBlock();
    void ensureBlock();
    void openList(const PropList &props, bool ordered);
    void closeList();
    void openNote(const PropList &props, bool endnote);
    void closeNote();
    void progress();
    void flushRow();
    void closeOpenTables();

    struct TableState {
        bool row = false;
        bool cell = false;
    };

    GuardedSink guarded_;
    DocumentSink *out_; // the body, a note's store or a sheet cell's
    int skip_ = 0;
    bool inBlock_ = false;
    Doc::Style style_;
    QString link_;
    std::vector<List> lists_;
    int listsPastLimit_ = 0;
    std::vector<TableState> tables_;
    int tablesPastLimit_ = 0;
    bool slide_ = false;
    int blocks_ = 0;
    int page_ = 0;
    bool finished_ = false;

    // Notes: each kept in its store until the body has ended.
    EventStore footnotes_;
    EventStore endnotes_;
    std::vector<Note> notes_;
    int noteCount_ = 0;
    int endnoteCount_ = 0;
    bool noteStart_ = false; // the note's first block is still to begin
    QString noteMark_;

    // Sheets: a row's cells are held until the row ends, its empty rows
    // until a row with text follows.
    bool inSheet_ = false;
    bool inSheetCell_ = false;
    std::vector<EventStore> cells_;
    std::vector<int> spans_;
    EventStore dropped_{0}; // a cell past the columns kept
    bool rowOpen_ = false;
    int column_ = 0;
    QString cellValue_; // the open cell's value, for a cell with no text
    int emptyRows_ = 0;
    bool anyRow_ = false;
};

} // namespace revenge
