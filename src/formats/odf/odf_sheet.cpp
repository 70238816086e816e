// A spreadsheet's sheets: each a page, its name, then its used range as a
// grid. Empty rows and cells wait until something follows them, so that a
// sheet's last row repeated a million times costs nothing.
#include "odf_body.h"
#include "output_forms.h"

#include <cmath>

#include "ExtractionError.h"
#include "page_reader.h"

namespace odf {

// Finds the fewest significant digits (1 to 16) that read back as exactly v: 0.1 stops at 1 and
// 1234.5 at 5. When none of them does, precision ends at 17.
QString shortestNumber(double v)
{
    if (!std::isfinite(v))
        return QString::number(v);
    int precision = 1;
    for (; precision < 17; ++precision) {
        if (QString::number(v, 'g', precision).toDouble() == v)
            break;
    }
    // The exponent in scientific form chooses the notation. For 1234.5, "1.2345e+03" gives 3, and
    // 'f' with 5-1-3 = 1 decimal gives "1234.5".
    const QString e = QString::number(v, 'e', precision - 1);
    const int exponent = e.midRef(e.indexOf(QLatin1Char('e')) + 1).toInt();
    if (exponent < -7 || exponent > 20) // as the applications write them
        return QString::number(v, 'g', precision);
    return QString::number(v, 'f', std::max(0, precision - 1 - exponent));
}

namespace {

// "0.125" as a percentage: the decimal point moved, not a product that
// would show 12.500000000000002.
QString percentOf(double v)
{
    // For 0.125, s is "0.125", point is 1, digits are "0125", and out becomes "012.5". The leading
    // zero is then stripped to give "12.5". For 1, digits are padded to "100", and the trailing
    // point is chopped.
    QString s = shortestNumber(v);
    // A value written with an exponent has no point to move, so it falls back to the product.
    if (s.contains(QLatin1Char('e')))
        return shortestNumber(v * 100);
    const bool negative = s.startsWith(QLatin1Char('-'));
    if (negative)
        s.remove(0, 1);
    int point = s.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = s.size();
    QString digits = s.left(point) + s.mid(point + 1);
    const int newPoint = point + 2;
    while (digits.size() < newPoint)
        digits += QLatin1Char('0');
    QString out = digits.left(newPoint) + QLatin1Char('.') + digits.mid(newPoint);
    while (out.endsWith(QLatin1Char('0')))
        out.chop(1);
    if (out.endsWith(QLatin1Char('.')))
        out.chop(1);
    int lead = 0;
    // Only zeros that stand before another digit go, so "0.5" keeps its zero.
    while (lead + 1 < out.size() && out.at(lead) == QLatin1Char('0') && out.at(lead + 1) != QLatin1Char('.'))
        ++lead;
    out.remove(0, lead);
    // A value that rounds to "0" gets no minus sign.
    return (negative && out != QLatin1String("0") ? QStringLiteral("-") : QString()) + out;
}

// "PT12H30M05S" (a duration, perhaps with days) as 12:30:05.
QString clockOf(const QString &duration)
{
    QString d = duration.trimmed();
    const bool negative = d.startsWith(QLatin1Char('-'));
    if (negative)
        d.remove(0, 1);
    // Anything that is no ISO duration is returned as it came.
    if (!d.startsWith(QLatin1Char('P')))
        return duration;
    qint64 days = 0, hours = 0, minutes = 0;
    QString seconds = QStringLiteral("00");
    bool inTime = false;
    QString number;
    for (int i = 1; i < d.size(); ++i) {
        const QChar c = d.at(i);
        // A comma is read as a decimal point, so "PT5,5S" gives seconds "5.5".
        if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(',')) {
            number += c == QLatin1Char(',') ? QLatin1Char('.') : c;
            continue;
        }
        if (c == QLatin1Char('T'))
            inTime = true;
        else if (c == QLatin1Char('D'))
            days = number.toLongLong();
        else if (inTime && c == QLatin1Char('H'))
            hours = number.toLongLong();
        else if (inTime && c == QLatin1Char('M'))
            minutes = number.toLongLong();
        else if (inTime && c == QLatin1Char('S'))
            seconds = number.isEmpty() ? QStringLiteral("00") : number;
        else
            return duration; // years and months are no time of day
        // Each designator ends its number, and the next one starts empty.
        number.clear();
    }
    // One integer digit is padded to two: "5" becomes "05" and "5.5" becomes "05.5".
    if (seconds.indexOf(QLatin1Char('.')) == 1 || seconds.size() == 1)
        seconds.prepend(QLatin1Char('0'));
    return QStringLiteral("%1%2:%3:%4")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(days * 24 + hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds);
}

// A missing or non-numeric count reads as 0 and becomes 1. The result stays between 1 and most,
// and a most of zero or below still gives 1.
qint64 repeatOf(const QXmlStreamAttributes &a, const QString &name, qint64 most)
{
    const qint64 n = a.value(ns::table, name).toLongLong();
    return qBound<qint64>(1, n, std::max<qint64>(1, most));
}

} // namespace

std::optional<QString> typedCellValue(const QXmlStreamAttributes &a, bool shown)
{
    // An error shows as its text, whatever number stands for it: LibreOffice
    // marks one, others write the error constant as the formula.
    static const QString calcext = QStringLiteral("urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0");
    const QStringRef formula = a.value(ns::table, QStringLiteral("formula"));
    const int equals = formula.indexOf(QLatin1Char('='));
    // Returning nullopt here leaves the cell to show its own text, such as "#DIV/0!".
    if (a.value(calcext, QStringLiteral("value-type")) == QLatin1String("error")
        || (equals >= 0 && formula.mid(equals + 1).trimmed().startsWith(QLatin1Char('#'))))
        return std::nullopt;
    const QStringRef type = a.value(ns::office, QStringLiteral("value-type"));
    const auto number = [&]() -> std::optional<double> {
        bool ok = false;
        const double v = a.value(ns::office, QStringLiteral("value")).toDouble(&ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    };
    if (type == QLatin1String("float") || type == QLatin1String("currency")) {
        // With shown set, 15 significant digits stand in only where the cell has no text of its
        // own. Otherwise the shortest exact form is used.
        if (const auto v = number())
            return shown ? QString::number(*v, 'g', 15) : shortestNumber(*v);
    } else if (type == QLatin1String("percentage")) {
        if (const auto v = number())
            return percentOf(*v) + QLatin1Char('%');
    } else if (type == QLatin1String("date")) {
        if (a.hasAttribute(ns::office, QStringLiteral("date-value")))
            return a.value(ns::office, QStringLiteral("date-value")).toString();
    } else if (type == QLatin1String("time")) {
        if (a.hasAttribute(ns::office, QStringLiteral("time-value")))
            return clockOf(a.value(ns::office, QStringLiteral("time-value")).toString());
    } else if (type == QLatin1String("boolean")) {
        if (a.hasAttribute(ns::office, QStringLiteral("boolean-value"))) {
            const QStringRef b = a.value(ns::office, QStringLiteral("boolean-value"));
            // Only "true" and "1" are TRUE, and any other value is FALSE.
            return b == QLatin1String("true") || b == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        }
    }
    return std::nullopt; // the text it holds shows it
}

void BodyReader::countCells(qint64 n)
{
    // The count runs over the whole sheet, since beginSheet zeroes it, so many small repeats add
    // up to the same limit as one large repeat.
    sheetCells_ += n;
    if (sheetCells_ > kMaxSheetCells)
        throw ExtractionError(QStringLiteral("a sheet repeats its cells more than %1 times").arg(kMaxSheetCells));
}

void BodyReader::beginSheet(const QXmlStreamReader &xml)
{
    inSheet_ = true;
    // Each sheet starts with no rows, pending rows or counted cells.
    rows_ = pendingRows_ = sheetCells_ = 0;
    // The sheet's page is given to whatever sink is current when the sheet begins.
    pageSink_ = sinks_.back();
    pageSink_->beginPage(++page_);
    // The sheet's name heads it, a title over its table under it.
    Doc::Block name;
    name.kind = Doc::BlockKind::Heading;
    name.level = 1;
    pageSink_->beginBlock(name);
    pageSink_->text(xml.attributes().value(ns::table, QStringLiteral("name")).toString());
    pageSink_->endBlock();
    grid_ = std::make_unique<SheetTitles>(*pageSink_);
    grid_->beginTable(Doc::Table{true});
}

void BodyReader::endSheet()
{
    grid_->endTable();
    grid_.reset();
    // Objects met in the sheet are given after its table and before its page ends.
    for (const QString &href : sheetObjects_)
        giveObject(href, *pageSink_);
    sheetObjects_.clear();
    pageSink_->endPage(page_);
    inSheet_ = false;
    ReaderProgress::tick();
}

void BodyReader::beginSheetRow(const QXmlStreamReader &xml)
{
    // A repeat never reaches past kMaxRows from the rows already seen.
    rowRepeat_ = repeatOf(xml.attributes(), QStringLiteral("number-rows-repeated"), kMaxRows - rows_);
    row_.clear();
    column_ = 0;
    shownColumns_ = 0;
    pendingCells_ = 0;
}

void BodyReader::endSheetRow()
{
    // Rows beyond kMaxRows are dropped, along with anything pending before them.
    if (rows_ >= kMaxRows)
        return;
    if (row_.showsAnything()) {
        // Empty rows are emitted only once a row that shows something follows them, and each one
        // counts as one cell. Trailing empty rows stay pending and are never given.
        countCells(pendingRows_);
        for (; pendingRows_ > 0; --pendingRows_) {
            grid_->beginRow();
            grid_->endRow();
        }
        // The cost is the repeat times the width up to the last cell that shows. A row of 3 shown
        // columns repeated 1000 times counts 3000.
        countCells(rowRepeat_ * shownColumns_);
        for (qint64 r = 0; r < rowRepeat_; ++r) {
            grid_->beginRow();
            row_.replay(*grid_);
            grid_->endRow();
        }
    } else {
        // An empty row, however often repeated, only adds to the pending count.
        pendingRows_ += rowRepeat_;
    }
    rows_ += rowRepeat_;
    row_.clear();
}

void BodyReader::beginSheetCell(const QXmlStreamReader &xml, bool covered)
{
    const QXmlStreamAttributes a = xml.attributes();
    // A cell's repeat is bounded by the columns still left before kMaxColumns.
    cellRepeat_ = repeatOf(a, QStringLiteral("number-columns-repeated"), kMaxColumns - column_);
    columnSpan_ = covered ? 1 : int(repeatOf(a, QStringLiteral("number-columns-spanned"), kMaxColumns));
    rowSpan_ = covered ? 1 : int(repeatOf(a, QStringLiteral("number-rows-spanned"), kMaxRows));
    // What a merged cell covers is empty, whatever it still holds.
    // The text a producer wrote beside a typed value is the value as its
    // format shows it ("2,809.80", "03/15/2024"): kept unless raw values
    // are asked for, the typed value standing in where there is none.
    const bool shown = !writerOptions().rawSheetValues;
    cellValue_ = covered ? std::optional<QString>(QString()) : typedCellValue(a, shown);
    // shownFirst_ marks a typed value that gives way to the cell's own text whenever that text
    // shows.
    shownFirst_ = !covered && cellValue_ && shown;
    // office:string-value is kept as a last resort for a cell with neither a value nor text.
    cellFallback_ = a.value(ns::office, QStringLiteral("string-value")).toString();
    cell_.clear();
    // The cell's content is recorded into cell_ until endSheetCell pops this sink. The pushes and
    // pops must pair.
    sinks_.push_back(&cell_);
}

void BodyReader::endSheetCell()
{
    sinks_.pop_back();
    // The producer's formatted text wins over the typed value when there is text to show.
    if (shownFirst_ && cell_.showsAnything())
        cellValue_.reset();
    if (!cellValue_ && !cell_.showsAnything() && !cellFallback_.isEmpty())
        cellValue_ = cellFallback_;
    // A covered cell's value is empty, so it never shows and only adds to the pending cells.
    const bool shows = cellValue_ ? !cellValue_->isEmpty() : cell_.showsAnything();
    if (shows) {
        // Empty cells before this one are given as plain 1x1 cells to keep the columns aligned.
        // Trailing empty cells are never given.
        for (; pendingCells_ > 0; --pendingCells_) {
            row_.beginCell(1, 1);
            row_.endCell();
        }
        for (qint64 c = 0; c < cellRepeat_; ++c) {
            row_.beginCell(columnSpan_, rowSpan_);
            if (cellValue_) {
                row_.beginBlock(Doc::Block());
                row_.text(*cellValue_);
                row_.endBlock();
            } else {
                cell_.replay(row_);
            }
            row_.endCell();
        }
        // shownColumns_ is the row's width up to and including this cell. endSheetRow uses it to
        // count cells.
        shownColumns_ = column_ + cellRepeat_;
    } else {
        pendingCells_ += cellRepeat_;
    }
    // column_ advances by the repeat whether or not the cell showed, so later cells keep their
    // places.
    column_ += cellRepeat_;
    cellValue_.reset();
    cell_.clear();
}

} // namespace odf
