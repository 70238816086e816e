// Sheets and slides: what the spreadsheet and presentation interfaces add to
// the text one's paragraphs and tables.

#include "revenge_adapter.h"

#include <cmath>

#include "output_forms.h"
#include "page_reader.h"

namespace revenge {

namespace {

// A cell's text kept (characters), and the columns of a row kept.
constexpr int kCellLimit = 1 << 16;
constexpr int kMaxColumns = 1 << 10;

int intOf(const librevenge::RVNGPropertyList &props, const char *name, int otherwise = -1)
{
    const librevenge::RVNGProperty *p = props[name];
    return p ? p->getInt() : otherwise;
}

// A date or a duration given as its fields (librevenge:year, month, day,
// hours, minutes, seconds), as Numbers' reader gives them: the date in ISO
// 8601, its time after it where it has one; a duration as hours:mm:ss.
QString fieldsValue(const librevenge::RVNGPropertyList &props, bool date, bool raw)
{
    const int hours = intOf(props, "librevenge:hours", 0), minutes = intOf(props, "librevenge:minutes", 0),
              seconds = intOf(props, "librevenge:seconds", 0);
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(hours, 2, 10, QLatin1Char('0'))
                             .arg(minutes, 2, 10, QLatin1Char('0'))
                             .arg(seconds, 2, 10, QLatin1Char('0'));
    if (!date)
        return time;
    const int year = intOf(props, "librevenge:year"), month = intOf(props, "librevenge:month"),
              day = intOf(props, "librevenge:day");
    if (year < 0 || month < 1 || day < 1)
        return QString();
    const QString ymd = QStringLiteral("%1-%2-%3")
                            .arg(year, 4, 10, QLatin1Char('0'))
                            .arg(month, 2, 10, QLatin1Char('0'))
                            .arg(day, 2, 10, QLatin1Char('0'));
    if (hours == 0 && minutes == 0 && seconds == 0)
        return ymd;
    return ymd + (raw ? QLatin1Char('T') : QLatin1Char(' ')) + time;
}

// digits with a comma every three, as a currency shows its whole part.
QString grouped(const QString &number)
{
    const int point = number.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? number : number.left(point);
    const bool negative = whole.startsWith(QLatin1Char('-'));
    if (negative)
        whole.remove(0, 1);
    for (int i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(','));
    return (negative ? QStringLiteral("-") : QString()) + whole + (point < 0 ? QString() : number.mid(point));
}

// A cell's value where it has no text (a number, a percentage, a truth
// value, a date): as its format shows it where the reader tells the format
// (decimal places, a currency), else to the 15 significant digits a sheet
// shows; raw: the stored number.
QString cellValue(const librevenge::RVNGPropertyList &props, bool raw)
{
    const librevenge::RVNGProperty *typeProp = props["librevenge:value-type"];
    const QString type = typeProp ? QString::fromUtf8(typeProp->getStr().cstr()) : QString();
    const librevenge::RVNGProperty *value = props["librevenge:value"];
    if (!value) {
        if (type == QLatin1String("date") || type == QLatin1String("time"))
            return fieldsValue(props, type == QLatin1String("date"), raw);
        return QString();
    }
    // librevenge keeps a number given as text as a double, whose getStr()
    // has four decimals only: the double itself is the value.
    bool number = false;
    QString::fromUtf8(value->getStr().cstr()).toDouble(&number);
    if (!number)
        return QString::fromUtf8(value->getStr().cstr());
    const double v = value->getDouble();
    if (type == QLatin1String("boolean") || type == QLatin1String("bool"))
        return v != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    const int places = raw ? -1 : qBound(-1, intOf(props, "number:decimal-places"), 15);
    if (type == QLatin1String("percentage"))
        return (places >= 0 ? QString::number(v * 100, 'f', places) : QString::number(v * 100, 'g', 15)) + QLatin1Char('%');
    if (type == QLatin1String("scientific") && places >= 0)
        return QString::number(v, 'E', places);
    if (type == QLatin1String("currency") && !raw) {
        const librevenge::RVNGProperty *code = props["number:currency-style"];
        const QString name = code ? QString::fromUtf8(code->getStr().cstr()) : QString();
        static const struct { const char *code, *symbol; } symbols[] = {
            {"USD", "$"}, {"EUR", "\u20ac"}, {"GBP", "\u00a3"}, {"JPY", "\u00a5"}, {"CNY", "\u00a5"}};
        QString symbol = name.isEmpty() ? QString() : name + QLatin1Char(' ');
        for (const auto &s : symbols) {
            if (name == QLatin1String(s.code))
                symbol = QString::fromUtf8(s.symbol);
        }
        const QString amount = grouped(QString::number(std::fabs(v), 'f', places >= 0 ? places : 2));
        return (v < 0 ? QStringLiteral("-") : QString()) + symbol + amount;
    }
    if (places >= 0)
        return QString::number(v, 'f', places);
    if (!raw)
        return QString::number(v, 'g', 15);
    // the fewest digits that read back as the same double
    for (int precision = 15; precision < 17; ++precision) {
        const QString text = QString::number(v, 'g', precision);
        if (text.toDouble() == v)
            return text;
    }
    return QString::number(v, 'g', 17);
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
    cellValue_ = cellValue(props, writerOptions().rawSheetValues);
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
