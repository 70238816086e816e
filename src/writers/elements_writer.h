#pragma once

#include <functional>
#include <vector>

#include <QRectF>
#include <QString>
#include <QStringList>

#include "document_sink.h"
#include "formats.h"

// The elements form's first half, and the chunks form's: a document's (or a
// PDF page's) events as one JSON object a line, each a block, table or note
// with its kind and text, and a line {"type":"page","page":N} where a page,
// slide or sheet begins. What only the whole document knows (ids, the
// section each element is in, which element refers to a note) is added by
// core's ElementJoin, which the pages of a PDF read by several helpers
// reach in order (element_join.h).
// A block's text is plain, a paged document's lines joined, or with its
// runs' emphasis, links and notes' references in Markdown when the writer
// options ask (WriterOptions::elementsMarkdown).
class ElementsWriter : public DocumentWriter {
public:
    ElementsWriter(Format::Layout layout, std::function<void(const QString &piece)> sink);

    void finish() override;

    void beginPage(int number) override;
    void endPage(int) override {}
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
    void area(const QRectF &box, bool nextPage = false) override;

private:
    struct Span {
        int row, column, columns, rows;
    };
    struct Table {
        bool grid = false;
        std::vector<QStringList> rows;
        QStringList row;
        QString cell;
        bool inCell = false;
        int nested = 0; // tables open inside a cell: their text joins the cell's
        std::vector<Span> spans;
        QRectF box;
    };
    // Where an element stands: on its page, and on the next where a page
    // break cut it.
    struct Place {
        QRectF box, next;
        void add(const QRectF &b, bool nextPage);
        void clear() { box = next = QRectF(); }
        void append(QString &out) const;
    };

    // Where inline text goes now: the block's, the cell's.
    QString &target();
    void appendText(const QString &text, const Doc::Style &style);
    void closeImplicit();
    void line(const QString &json);
    void flush();
    Table *table() { return tables_.empty() ? nullptr : &tables_.back(); }
    bool inCell() const { return !tables_.empty() && tables_.back().inCell; }

    const bool paged_;
    const bool markdown_;
    std::function<void(const QString &)> sink_;
    QString pending_;

    bool inBlock_ = false;
    bool implicit_ = false;
    Doc::Block block_;
    QString content_;
    QStringList refs_; // the notes the block or table refers to, by mark
    Place place_;

    std::vector<Table> tables_;

    bool inNote_ = false;
    QString noteMark_;
    QString noteText_;
    Place notePlace_;
    bool skipOwnMark_ = false;
};
