#pragma once

// The reader of an OpenDocument body (content.xml, or a flat document's one
// file), streaming: text documents' paragraphs, headings, lists, tables,
// frames and notes; spreadsheets' sheets as grids; presentations' slides
// with their shapes in reading order and their notes.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QIODevice>
#include <QString>
#include <QXmlStreamReader>

#include "document_sink.h"
#include "odf_events.h"
#include "odf_styles.h"
#include "sheet_titles.h"

namespace odf {

// What one reading of the body gives: the body itself (the notes' marks where
// they stand), or only the bodies of the footnotes or of the endnotes.
enum class Pass { Body, Footnotes, Endnotes };

// A cell's value as stored, from its typed attributes (office:value-type
// float, currency, percentage, date, time, boolean); nothing for the types
// whose text the cell holds (string, errors). shown: numbers to the 15
// significant digits a sheet shows of them (2809.7999999999993 is 2809.8),
// for a cell that gives no text of its own.
std::optional<QString> typedCellValue(const QXmlStreamAttributes &attributes, bool shown = false);
// The shortest decimal that reads back to v.
QString shortestNumber(double v);

class BodyReader {
public:
    BodyReader(Styles &styles, DocumentSink &sink, Pass pass);

    // Reads one XML part (styles.xml gives its styles alone). checkDevice
    // runs before an XML error is reported: a damaged part says so rather.
    void read(QIODevice &device, const QString &partName, const std::function<void()> &checkDevice);

    // The content of an embedded object (a formula's MathML, a chart) by its
    // reference ("./Object 1"), where the document's package can give it.
    void setObjectContent(std::function<QByteArray(const QString &href)> objectContent)
    {
        objectContent_ = std::move(objectContent);
    }

    bool sawFootnotes() const { return footnotes_; }
    bool sawEndnotes() const { return endnotes_; }

    // Past these a sheet has no cells (the limits of the spreadsheets that write them).
    static constexpr qint64 kMaxColumns = 16384;
    static constexpr qint64 kMaxRows = 1048576;
    // The cells one sheet may give with its repeats, so that a few bytes
    // cannot ask for billions.
    static constexpr qint64 kMaxSheetCells = qint64(1) << 24;
    // A frame inside a paragraph inside a frame...: past this depth a frame's
    // text is left out, so that handing each one's blocks on is never quadratic.
    static constexpr int kMaxFrameDepth = 32;

private:
    enum class Kind {
        Other, Skipped, Styles, Paragraph, Inline, Span, Link, Note, Citation, NoteBody, List, ListItem,
        Table, Row, Cell, Frame, Sheet, SheetRow, SheetCell, ValueCell, Slide, Shape, SlideNotes
    };
    enum class Mode { Text, Sheet, Slides };

    struct Paragraph {
        DocumentSink *sink = nullptr;
        std::unique_ptr<EventBuffer> after; // its frames' blocks, given once it ends
        QString run;                        // text not yet given, all in runStyle
        Doc::Style runStyle;
        bool pendingSpace = false;
        bool atStart = true;
    };
    using Counters = std::array<std::optional<int>, 10>; // per level, the last number given
    struct List {
        QString style;
        int depth = 0;
        // The numbers it goes on with: its own, or those of the list it
        // continues; a nested list's are its outermost list's.
        std::shared_ptr<Counters> counters;
    };
    struct Continued {
        QString style;
        std::shared_ptr<Counters> counters;
    };
    struct ListItem {
        bool labelPending = true;
        bool header = false;
        std::optional<int> start;
    };
    struct Shape {
        double y = 0;
        double x = 0;
        bool title = false;
        std::unique_ptr<EventBuffer> events;
    };

    void start(const QXmlStreamReader &xml);
    void end(const QXmlStreamReader &xml);
    void characters(const QStringRef &text);

    void push(Kind kind) { open_.push_back(kind); }
    void skip() { skipDepth_ = 1; }
    // Into an element of that kind, or past it and all it holds.
    void enter(Kind kind) { kind == Kind::Skipped ? skip() : push(kind); }
    bool inParagraph() const;
    DocumentSink &out() { return *sinks_.back(); }

    Kind textElement(const QXmlStreamReader &xml);
    Kind tableElement(const QXmlStreamReader &xml);
    Kind drawElement(const QXmlStreamReader &xml);

    void beginParagraph(const QXmlStreamReader &xml, bool heading);
    void endParagraph();
    void append(const QString &s);
    void appendSpace(int n);
    void flushRun();
    void giveBreak(bool tab);

    void beginList(const QXmlStreamReader &xml);
    QString labelFor(const ListItem &item, bool &ordered);
    QString numberLabel(const ListStyle &style, Counters &counters, int level, std::optional<int> start);

    void beginNoteBody();
    void endNoteBody();

    void beginSheet(const QXmlStreamReader &xml);
    void endSheet();
    void beginSheetRow(const QXmlStreamReader &xml);
    void endSheetRow();
    void beginSheetCell(const QXmlStreamReader &xml, bool covered);
    void endSheetCell();
    void countCells(qint64 n);

    void beginSlide();
    void endSlide();
    void beginShape(const QXmlStreamReader &xml);
    // Whether a paragraph begun now is a slide's title: a heading.
    bool inSlideTitle() const;

    Styles &styles_;
    DocumentSink &sink_;
    const Pass pass_;
    NullSink null_;
    Mode mode_ = Mode::Text;

    std::vector<Kind> open_;
    int skipDepth_ = 0;
    std::vector<DocumentSink *> sinks_;
    std::vector<Paragraph> paragraphs_;
    std::vector<Doc::Style> styleStack_;
    int frameBuffers_ = 0;

    std::vector<List> lists_;
    std::vector<ListItem> items_;
    std::map<QString, std::shared_ptr<Counters>> lastOfStyle_; // the numbers of each style's last list
    Counters headings_;
    std::map<QString, Continued> listIds_; // xml:id -> what a list continuing it takes on

    bool footnotes_ = false;
    bool endnotes_ = false;
    bool noteIsEndnote_ = false;
    QString citation_;
    QString noteMark_;
    bool markPending_ = false;
    bool inNoteBody_ = false;

    int page_ = 0;
    DocumentSink *pageSink_ = nullptr;
    // The open sheet: its rows given, the empty ones waiting for a row with
    // something, the cells given with their repeats.
    bool inSheet_ = false;
    qint64 rows_ = 0;
    qint64 pendingRows_ = 0;
    qint64 sheetCells_ = 0;
    std::unique_ptr<SheetTitles> grid_; // the sheet's rows go through it
    EventBuffer row_;
    qint64 rowRepeat_ = 1;
    qint64 column_ = 0;
    qint64 shownColumns_ = 0; // up to the last cell that shows anything
    qint64 pendingCells_ = 0;
    EventBuffer cell_;
    qint64 cellRepeat_ = 1;
    // Per open table row (tables nest in cells): the covered cells still to
    // come of the last cell's columns span.
    std::vector<int> spannedLeft_;
    int columnSpan_ = 1;
    int rowSpan_ = 1;
    std::optional<QString> cellValue_;
    QString cellFallback_;
    bool shownFirst_ = false; // the cell's own text, where it has one, before its typed value

    bool inSlide_ = false;
    bool inSlideNotes_ = false;
    int shapesOpen_ = 0;
    std::vector<Shape> shapes_;
    EventBuffer slideNotes_;
    std::function<QByteArray(const QString &)> objectContent_;
    std::vector<QString> sheetObjects_; // the objects drawn over the sheet being read, for its end
    // An embedded object where it stands: a formula as an equation, a chart as its title and table.
    void giveObject(const QString &href, DocumentSink &to);
};

} // namespace odf
