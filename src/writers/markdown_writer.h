#pragma once

#include <functional>
#include <vector>

#include <QString>

#include "document_sink.h"
#include "formats.h"
#include "output_forms.h"

// The Markdown form: CommonMark with GitHub's pipe tables and footnotes.
// Headings get their level's #s (at most six), list items their nesting and
// the document's own numbers, tables pipe rows (the first row the header),
// notes [^N] references and [^N]: definitions, bold, italic and links their
// marks, equations $...$ or $$...$$ around their linear text. Text is
// escaped so that it renders as written. Nothing waits for the document's
// end: a table is held for its first rows only, to learn its width.
class MarkdownWriter : public DocumentWriter {
public:
    MarkdownWriter(Format::Layout layout, std::function<void(const QString &piece)> sink);

    void finish() override;

    void beginPage(int number) override;
    void endPage(int number) override;
    void beginBlock(const Doc::Block &block) override;
    void endBlock() override;
    void text(const QString &text, const Doc::Style &style = Doc::Style()) override;
    void lineBreak() override;
    void tab() override;
    void beginTable(const Doc::Table &table = Doc::Table()) override;
    void endTable() override;
    void beginRow() override;
    void endRow() override;
    void beginCell(int columnSpan = 1, int rowSpan = 1) override;
    void endCell() override;
    void noteReference(const QString &mark) override;
    void beginNotes() override {}
    void endNotes() override {}
    void beginNote(const QString &mark) override;
    void endNote() override;
    void notice(const QString &) override {}

    // Text escaped for Markdown's inline rules (no line-start rules).
    static QString escapeInline(const QString &text);
    // A line escaped where its start would read as a block's mark (#, -, +,
    // =, >, "1." ...), its leading blanks dropped.
    static QString escapeLineStart(const QString &line);

private:
    struct Row {
        std::vector<QString> cells;
    };
    struct Table {
        std::vector<Row> held; // the first rows, until the width is known
        int columns = 0;
        bool started = false; // its header written
        Row row;
        QString cell;
        int span = 1;
        bool inCell = false;
        int nested = 0; // tables open inside its cell: their text joins the cell's
    };

    void write(const QString &s);
    void flush();
    // The run of text in one style being gathered, rendered into the block.
    void closeRun();
    QString rendered(const QString &text, const Doc::Style &style) const;
    void writeBlock(const QString &content);
    void writeRow(const Row &row, int columns);
    void startTable(Table &t);
    Table *table() { return tables_.empty() ? nullptr : &tables_.back(); }
    // Text outside any block (a reader that gives a cell's text alone)
    // reads as a paragraph, ended by what comes next.
    void closeImplicit();

    const bool paged_;
    const bool reflow_;
    std::function<void(const QString &)> sink_;
    QString pending_;

    bool anyOutput_ = false;
    bool lastWasItem_ = false;
    bool inBlock_ = false;
    bool implicit_ = false;
    Doc::Block block_;
    QString content_; // the block's rendered inline text; '\n' where a line breaks
    QString run_;     // text of the current style not yet rendered
    Doc::Style runStyle_;
    std::vector<int> listOffsets_; // per list depth: its items' content column

    std::vector<Table> tables_;

    QString noteMark_;     // of the note being written
    bool noteStarted_ = false;
    bool skipOwnMark_ = false; // the note's own mark may start its body
};
