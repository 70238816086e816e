/*
 * Streams one worksheet part into the sink as a table, one row at a time. readSheet first gets the
 * merged ranges from readMerges, which scans the raw bytes for "mergeCell" and only then parses
 * the part for them. The main pass keeps the cell being read in locals shared by the readTokens
 * callbacks. When a cell closes, cellText turns its type, value and style into text and buffers
 * it. When a row closes, giveRow drops empty and merge-covered cells, sorts the rest by column,
 * fills gaps with empty cells and emits the row. Merges only moves forward, and row numbers are
 * forced to increase so that it sees rows in order.
 */
#include "sheet_reader.h"

#include <algorithm>
#include <deque>

#include "ExtractionError.h"
#include "event_buffer.h"
#include "page_reader.h"
#include "safe_xml.h"

using package::Package;
using package::PartDevice;

namespace xlsx {

namespace {

// Merged ranges past this many are left merged in the file only.
constexpr size_t kMostMerges = size_t(1) << 16;
// A tick every so many rows: a long sheet is progress, not a stall.
constexpr int kRowsATick = 4096;

// One merged range, with 1-based inclusive bounds.
struct Range {
    qint64 firstRow, lastRow;
    int firstColumn, lastColumn;
};

// Whether the part names a merged range at all, looked for in its bytes as
// they inflate: the ranges come after the cells, and a sheet without them
// (most long ones) should not be read twice.
bool mentionsMerges(Package &package, const QString &partName)
{
    const std::unique_ptr<PartDevice> part = package.open(partName);
    if (!part)
        return false;
    static const QByteArray word("mergeCell");
    // The window keeps the last word.size()-1 bytes of each read, so a "mergeCell" split across
    // two reads is still found: "…mergeC" followed by "ell…" matches.
    QByteArray window;
    char buffer[1 << 16];
    qint64 n;
    while ((n = part->read(buffer, sizeof buffer)) > 0) {
        window.append(buffer, int(n));
        if (window.contains(word))
            return true;
        window = window.right(word.size() - 1);
    }
    return false;
}

std::vector<Range> readMerges(Package &package, const QString &partName)
{
    std::vector<Range> ranges;
    // A part that never mentions merged ranges is opened and parsed only once, by readSheet.
    if (!mentionsMerges(package, partName))
        return ranges;
    const std::unique_ptr<PartDevice> part = package.open(partName);
    QXmlStreamReader xml(part.get());
    package::readTokens(
        xml, partName,
        [&](const QXmlStreamReader &x) {
            // The element name is compared without its namespace, and ranges past kMostMerges are
            // ignored.
            if (x.name() != QLatin1String("mergeCell") || ranges.size() >= kMostMerges)
                return;
            const QStringRef ref = x.attributes().value(QLatin1String("ref"));
            const int colon = ref.indexOf(QLatin1Char(':'));
            if (colon < 0)
                return;
            const QStringRef from = ref.left(colon), to = ref.mid(colon + 1);
            // "A1:C3" gives rows 1 to 3 and columns 1 to 3. A bound of 0 from an unreadable
            // reference, or a reversed range, is dropped.
            Range r{rowOf(from), rowOf(to), columnOf(from), columnOf(to)};
            if (r.firstRow > 0 && r.firstColumn > 0 && r.lastRow >= r.firstRow && r.lastColumn >= r.firstColumn)
                ranges.push_back(r);
        },
        [](const QXmlStreamReader &) {}, [](const QXmlStreamReader &) {});
    // A damaged part says so when its cells are read.
    std::sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) { return a.firstRow < b.firstRow; });
    // The ranges are sorted by first row so that Merges can move them into play in order.
    return ranges;
}

// The merged ranges over the row being read.
class Merges {
public:
    explicit Merges(std::vector<Range> ranges) : waiting_(std::move(ranges)) {}

    void toRow(qint64 row)
    {
        // Ranges starting at or before the row become active, and those that ended before it are
        // dropped. A range never goes back to waiting, so rows must come in increasing order.
        while (next_ < waiting_.size() && waiting_[next_].firstRow <= row)
            active_.push_back(waiting_[next_++]);
        active_.erase(std::remove_if(active_.begin(), active_.end(), [row](const Range &r) { return r.lastRow < row; }),
                      active_.end());
        row_ = row;
    }
    // Covered by a range that is not its first cell.
    bool covered(int column) const
    {
        for (const Range &r : active_) {
            // For the range B2:C3, at row 2 column B is the range's first cell and is not covered,
            // while column C is covered; at row 3 both columns are covered.
            if (column >= r.firstColumn && column <= r.lastColumn && (row_ != r.firstRow || column != r.firstColumn))
                return true;
        }
        return false;
    }
private:
    std::vector<Range> waiting_;
    size_t next_ = 0;
    std::vector<Range> active_;
    qint64 row_ = 0;
};

struct Cell {
    int column;
    QString text;
};

} // namespace

int columnOf(const QStringRef &reference)
{
    int column = 0;
    for (const QChar c : reference) {
        const ushort u = c.toUpper().unicode();
        if (u < 'A' || u > 'Z')
            break;
        // A base-26 count with A as 1: "AB12" gives 1*26+2 = 28. The letters stop at the first
        // non-letter, and the check after each step keeps the int from overflowing.
        column = column * 26 + (u - 'A' + 1);
        if (column > kMostColumns)
            return 0;
    }
    return column;
}

qint64 rowOf(const QStringRef &reference)
{
    int i = 0;
    while (i < reference.size() && reference.at(i).isLetter())
        ++i;
    bool ok = false;
    // The row is whatever follows the leading letters: "C5" gives 5. "C" or "C0" gives 0, because
    // an empty string fails to parse and zero is rejected.
    const qint64 row = reference.mid(i).toLongLong(&ok);
    return ok && row > 0 ? row : 0;
}

void readSheet(Package &package, const QString &partName, const Workbook &book, DocumentSink &sink)
{
    // Merged ranges are read in full before the cells, because they come after the cells in the
    // part.
    Merges merges(readMerges(package, partName));
    const std::unique_ptr<PartDevice> part = package.open(partName);
    if (!part)
        return;

    std::vector<Cell> row;      // the used cells of the row being read
    qint64 rowNumber = 0;
    // Set to -1 when the cell before had no usable column, so that cells without a reference after
    // it are also dropped.
    int lastColumn = 0;         // of the cell before, for cells without a reference
    int rowsRead = 0;
    // The cell being read
    int column = 0;
    QString typeHeld, value, inlineText;
    int style = 0;
    bool inValue = false, inInline = false, inInlineText = false;
    // A counter, so that nested phonetic runs end only when the outermost one closes.
    int inPhonetic = 0;

    const auto giveRow = [&] {
        // Brings Merges to this row before the covered test; rows without cells never reach
        // giveRow's callers with anything to emit.
        merges.toRow(rowNumber);
        row.erase(std::remove_if(row.begin(), row.end(),
                                 [&](const Cell &c) { return c.text.isEmpty() || merges.covered(c.column); }),
                  row.end());
        if (row.empty())
            return;
        // The sort is stable, so duplicate columns keep document order and the first one read is
        // kept below.
        std::stable_sort(row.begin(), row.end(), [](const Cell &a, const Cell &b) { return a.column < b.column; });
        sink.beginRow();
        int at = 1;
        for (size_t i = 0; i < row.size(); ++i) {
            if (i > 0 && row[i].column == row[i - 1].column)
                continue; // a cell twice: the first counts
            // at counts columns from 1, so cells in columns 2 and 4 give an empty cell, the cell,
            // an empty cell, and the cell.
            for (; at < row[i].column; ++at) {
                sink.beginCell();
                sink.endCell();
            }
            sink.beginCell();
            sink.beginBlock(Doc::Block());
            ooxml::giveText(sink, row[i].text);
            sink.endBlock();
            sink.endCell();
            ++at;
        }
        sink.endRow();
        row.clear();
    };

    // A text's through the text section of its format, where it has one.
    const auto shownText = [&](const QString &text) {
        const NumberFormat *format = book.shownValues ? book.formatOf(style) : nullptr;
        // Text goes through the format's text section only when shown values are wanted and the
        // text is not empty.
        return format && format->hasTextSection() && !text.isEmpty() ? format->formatText(text) : text;
    };
    const auto cellText = [&]() -> QString {
        if (typeHeld == QLatin1String("s")) {
            bool ok = false;
            // The value is an index into the shared strings; a non-numeric or out-of-range index
            // gives empty text, and the cell is then dropped.
            const qulonglong index = value.trimmed().toULongLong(&ok);
            return ok && index < book.sharedStrings.size() ? shownText(book.sharedStrings[size_t(index)]) : QString();
        }
        if (typeHeld == QLatin1String("inlineStr"))
            return shownText(unescapeXString(inlineText));
        if (typeHeld == QLatin1String("b"))
            return value.isEmpty() ? QString() : value.trimmed() == QLatin1String("0") ? QStringLiteral("FALSE") : QStringLiteral("TRUE");
        if (typeHeld == QLatin1String("str"))
            return shownText(unescapeXString(value));
        // Error and date cells show their stored value as written.
        if (typeHeld == QLatin1String("e") || typeHeld == QLatin1String("d"))
            return value;
        bool ok = false;
        // No type, or any other type, is read as a number; a value that does not parse is shown
        // trimmed as it stands.
        const double number = value.trimmed().toDouble(&ok);
        if (!ok)
            return value.trimmed();
        if (book.shownValues) {
            const NumberFormat *format = book.formatOf(style);
            // the spaces that pad a column (_) and ?) are the layout's
            return format ? format->format(number, book.date1904).trimmed() : generalNumber(number);
        }
        // In raw mode the style's number kind decides the text, with Plain when the style index is
        // out of range.
        const NumberKind kind = style >= 0 && size_t(style) < book.styles.size() ? book.styles[size_t(style)] : NumberKind::Plain;
        return numberText(number, kind, book.date1904);
    };

    sink.beginTable(Doc::Table{true});
    QXmlStreamReader xml(part.get());
    package::readTokens(
        xml, partName,
        [&](const QXmlStreamReader &x) {
            const QStringRef name = x.name();
            if (name == QLatin1String("c")) {
                const QXmlStreamAttributes a = x.attributes();
                const QStringRef reference = a.value(QLatin1String("r"));
                // Without a reference, the column after the cell before;
                // after one that stood nowhere, nowhere either.
                column = reference.isEmpty() ? (lastColumn >= 0 && lastColumn < kMostColumns ? lastColumn + 1 : 0)
                                             : columnOf(reference);
                lastColumn = column > 0 ? column : -1;
                typeHeld = a.value(QLatin1String("t")).toString();
                // A missing or unparsable s both give style 0.
                style = a.hasAttribute(QLatin1String("s")) ? a.value(QLatin1String("s")).toInt() : 0;
                value.clear();
                inlineText.clear();
            } else if (name == QLatin1String("v")) {
                inValue = true;
            } else if (name == QLatin1String("is")) {
                inInline = true;
            } else if (inInline && name == QLatin1String("rPh")) {
                ++inPhonetic;
            } else if (inInline && !inPhonetic && name == QLatin1String("t")) {
                inInlineText = true;
            } else if (name == QLatin1String("row")) {
                const QStringRef r = x.attributes().value(QLatin1String("r"));
                bool ok = false;
                const qint64 n = r.toLongLong(&ok);
                // A row whose r is missing, unparsable or not above the last row counts one past
                // the last row, so row numbers always increase as Merges needs.
                rowNumber = ok && n > rowNumber ? n : rowNumber + 1;
                lastColumn = 0;
            }
        },
        [&](const QXmlStreamReader &x) {
            const QStringRef name = x.name();
            if (name == QLatin1String("v")) {
                inValue = false;
            } else if (name == QLatin1String("t")) {
                inInlineText = false;
            } else if (name == QLatin1String("rPh")) {
                inPhonetic = std::max(0, inPhonetic - 1);
            } else if (name == QLatin1String("is")) {
                inInline = false;
            } else if (name == QLatin1String("c")) {
                // A cell with no usable column is left out, and its buffers are still cleared
                // below.
                if (column > 0) {
                    QString text = cellText();
                    if (!text.isEmpty())
                        row.push_back({column, std::move(text)});
                }
                value.clear();
                inlineText.clear();
            } else if (name == QLatin1String("row")) {
                giveRow();
                row.clear();
                // Counts every row read, including rows left empty.
                if (++rowsRead % kRowsATick == 0)
                    ReaderProgress::tick();
            }
        },
        [&](const QXmlStreamReader &x) {
            // Text is appended because one value can arrive as several text tokens.
            if (inValue)
                value += x.text();
            else if (inInlineText)
                inlineText += x.text();
        });
    // The parse error is raised only after readTokens returns, so endTable is skipped when the
    // part is damaged.
    if (xml.hasError())
        package::throwXmlError(partName, xml);
    part->finish();
    sink.endTable();
}

} // namespace xlsx
