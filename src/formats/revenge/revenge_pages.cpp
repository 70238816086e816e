// Sheets and slides: what the spreadsheet and presentation interfaces add to
// the text one's paragraphs and tables.

#include "revenge_adapter.h"

#include "page_reader.h"

namespace revenge {

namespace {

// A cell's text kept (characters), and the columns of a row kept.
constexpr int kCellLimit = 1 << 16;
constexpr int kMaxColumns = 1 << 10;

// A cell's value where it has no text (a number, a percentage, a truth
// value): as the shortest text that reads back to it.
QString cellValue(const librevenge::RVNGPropertyList &props)
{
    const librevenge::RVNGProperty *value = props["librevenge:value"];
    if (!value)
        return QString();
    const librevenge::RVNGProperty *typeProp = props["librevenge:value-type"];
    const QString type = typeProp ? QString::fromUtf8(typeProp->getStr().cstr()) : QString();
    bool number = false;
    const double v = QString::fromUtf8(value->getStr().cstr()).toDouble(&number);
    if (!number)
        return QString::fromUtf8(value->getStr().cstr());
    if (type == QLatin1String("boolean"))
        return v != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (type == QLatin1String("percentage"))
        return QString::number(v * 100, 'g', 15) + QLatin1Char('%');
    return QString::number(v, 'g', 15);
}

} // namespace

void Adapter::openSheet(const PropList &props)
{
    if (skip_ > 0 || inSheet_ || slide_ || !notes_.empty())
        return;
    closeOpenTables();
    ReaderProgress::tick();
    out_ = &guarded_;
    guarded_.beginPage(++page_);
    // Its name on a line, as the other spreadsheets' sheets begin.
    if (const librevenge::RVNGProperty *name = props["librevenge:sheet-name"]) {
        guarded_.beginBlock(Doc::Block());
        guarded_.text(QString::fromUtf8(name->getStr().cstr()));
        guarded_.endBlock();
    }
    guarded_.beginTable(Doc::Table{true});
    inSheet_ = true;
    emptyRows_ = 0;
}

void Adapter::closeSheet()
{
    if (!inSheet_)
        return;
    closeSheetRow();
    guarded_.endTable();
    guarded_.endPage(page_);
    inSheet_ = false;
}

void Adapter::openSheetRow(const PropList &)
{
    if (!inSheet_)
        return;
    closeSheetRow();
    cells_.clear();
    spans_.clear();
    column_ = 0;
    rowOpen_ = true;
}

void Adapter::closeSheetRow()
{
    if (!inSheet_ || !rowOpen_)
        return;
    closeSheetCell();
    flushRow();
    cells_.clear();
    spans_.clear();
    rowOpen_ = false;
}

void Adapter::openSheetCell(const PropList &props)
{
    if (!inSheet_ || !rowOpen_ || skip_ > 0)
        return;
    closeSheetCell();
    const librevenge::RVNGProperty *at = props["librevenge:column"];
    const int column = at ? qMax(column_, at->getInt()) : column_;
    const int span = props["table:number-columns-spanned"]
        ? qBound(1, props["table:number-columns-spanned"]->getInt(), kMaxColumns) : 1;
    inSheetCell_ = true;
    inBlock_ = false;
    if (column >= kMaxColumns) {
        dropped_.clear();
        out_ = &dropped_;
        return;
    }
    // Cells left out before it are empty ones; a merged cell's covered ones too.
    while (int(cells_.size()) < column) {
        cells_.emplace_back(kCellLimit);
        spans_.push_back(1);
    }
    cells_.emplace_back(kCellLimit);
    spans_.push_back(span);
    column_ = column + 1;
    for (int i = 1; i < span && column_ < kMaxColumns; ++i, ++column_) {
        cells_.emplace_back(kCellLimit);
        spans_.push_back(1);
    }
    // The cell's place in cells_: covered cells come after it.
    out_ = &cells_[std::size_t(column)];
    cellValue_ = cellValue(props);
}

void Adapter::closeSheetCell()
{
    if (!inSheetCell_)
        return;
    endOpenBlock();
    auto *store = static_cast<EventStore *>(out_);
    if (!store->hasText() && !cellValue_.isEmpty()) {
        beginBlock(Doc::Block());
        out_->text(cellValue_);
        endOpenBlock();
    }
    cellValue_.clear();
    out_ = &guarded_;
    inSheetCell_ = false;
}

void Adapter::flushRow()
{
    int last = -1;
    for (int i = 0; i < int(cells_.size()); ++i) {
        if (cells_[std::size_t(i)].hasText())
            last = i;
    }
    // Empty rows wait for a row with text: trailing ones are left out.
    if (last < 0) {
        ++emptyRows_;
        return;
    }
    for (; emptyRows_ > 0; --emptyRows_) {
        guarded_.beginRow();
        guarded_.endRow();
    }
    guarded_.beginRow();
    for (int i = 0; i <= last; ++i) {
        guarded_.beginCell(spans_[std::size_t(i)], 1);
        cells_[std::size_t(i)].replay(guarded_);
        guarded_.endCell();
    }
    guarded_.endRow();
    progress();
}

void Adapter::startSlide(const PropList &)
{
    if (skip_ > 0 || slide_ || inSheet_)
        return;
    closeOpenTables();
    ReaderProgress::tick();
    out_ = &guarded_;
    guarded_.beginPage(++page_);
    slide_ = true;
}

void Adapter::endSlide()
{
    if (!slide_)
        return;
    closeOpenTables();
    guarded_.endPage(page_);
    slide_ = false;
}

} // namespace revenge
