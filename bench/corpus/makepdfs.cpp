// bench_makepdfs: writes varied PDFs together with the text each one shows,
// so bench/run can score every extractor against the truth.
//
//   bench_makepdfs PDFDIR TRUTHDIR COUNT [FIRST]
//
// Document i (FIRST <= i < FIRST+COUNT) gets a layout chosen by i and a random
// stream seeded by i, so the corpus is the same on every machine and run.
// PDFDIR/<name>.pdf shows what TRUTHDIR/<name>.txt holds, in reading order:
// page header, body (column after column), footer; table cells row by row.

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextStream>

#include <cstdio>
#include <random>
#include <vector>

namespace {

using Rng = std::mt19937;

// Returns a uniform integer from 0 to n-1 inclusive, so n must be at least 1. Every random choice
// in a document goes through pick and chance on one stream, so adding or moving a draw changes
// everything drawn after it for that document.
int pick(Rng &rng, int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
// Returns true with probability p; for example, chance(rng, 0.07) is true in about 7 of every 100
// calls.
bool chance(Rng &rng, double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }

const char *const kCommon[] = {
    "the", "of", "and", "to", "in", "is", "was", "that", "for", "on", "with", "as", "by", "at",
    "from", "this", "which", "are", "be", "or", "an", "not", "have", "it", "their", "were", "been",
    "report", "figure", "table", "result", "method", "sample", "value", "measure", "river", "market",
    "system", "window", "paper", "letter", "engine", "garden", "station", "energy", "history",
    "council", "budget", "harbour", "bridge", "weather", "quarter", "review", "summary", "example",
    "number", "between", "against", "during", "without", "because", "although", "several", "however",
    "therefore", "moreover", "significant", "particular", "available", "following", "important",
    "development", "information", "production", "population", "university", "temperature",
    "well-known", "long-term", "north-east", "co-operation", "self-contained", "up-to-date",
    "Smith", "Lagos", "Helsinki", "Montréal", "Zürich", "Kraków", "São", "Paulo", "Dvořák", "Ibáñez",
};
const char *const kForeign[] = {
    "café", "naïve", "façade", "Übermaß", "Straße", "garçon", "smörgåsbord", "élève", "Ærøskøbing",
    "Łódź", "żółć", "čeština", "crème", "brûlée", "jalapeño", "fjörður", "λόγος", "αλήθεια",
    "θάλασσα", "пример", "город", "здравствуйте", "ЖУРНАЛ", "Ελλάδα",
};
const char *const kNumbers[] = {
    "42", "1,234", "3.14", "2026", "17%", "£12.50", "€9.99", "1.5×10⁶", "No. 7", "12:45", "0.001", "98.6°F",
};

// A word made of syllables, so the vocabulary is not only dictionary words.
QString madeUpWord(Rng &rng) {
    static const char *const syl[] = {"ka", "lo", "min", "ter", "va", "son", "dri", "pel", "qua",
                                      "ris", "to", "ne", "bar", "vel", "im", "os", "gra", "un"};
    QString w;
    // Joins one to three of the 18 syllables, so words run from 2 to 9 letters; "min" followed by
    // "ter" gives "minter". The 18 must equal the length of syl.
    for (int n = 1 + pick(rng, 3); n > 0; --n) w += QLatin1String(syl[pick(rng, 18)]);
    return w;
}

QString word(Rng &rng, bool foreign) {
    // Draws r from 0 to 99 and maps bands to word sources. Without foreign, 0-5 gives numbers,
    // 6-19 made-up words and 20-99 common words. With foreign, all of 0-29 goes to kForeign, so
    // the number and made-up bands are never reached and the text mixes only foreign and common
    // words.
    const int r = pick(rng, 100);
    if (foreign && r < 30) return QString::fromUtf8(kForeign[pick(rng, std::size(kForeign))]);
    if (r < 6) return QString::fromUtf8(kNumbers[pick(rng, std::size(kNumbers))]);
    if (r < 20) return madeUpWord(rng);
    return QString::fromUtf8(kCommon[pick(rng, std::size(kCommon))]);
}

QStringList sentence(Rng &rng, bool foreign) {
    QStringList ws;
    // Each sentence has 5 to 18 words.
    for (int n = 5 + pick(rng, 14); n > 0; --n) ws << word(rng, foreign);
    // Only the first character is raised, so a leading number such as "42" stays as it is.
    ws.first()[0] = ws.first()[0].toUpper();
    // Commas go only on inner words, never the first or the last, each with a 7% chance, so no
    // word ends in ",." or ",?".
    for (int k = 1; k + 1 < ws.size(); ++k)
        if (chance(rng, 0.07)) ws[k] += QLatin1Char(',');
    // In 5% of sentences, one word from index 1 to the end is replaced by the last word in
    // parentheses. When the chosen index is the last one, the sentence ends in "(word)." instead.
    if (chance(rng, 0.05)) ws[1 + pick(rng, ws.size() - 1)] = QStringLiteral("(") + ws.last() + QStringLiteral(")");
    ws.last() += QLatin1String(chance(rng, 0.1) ? "?" : ".");
    return ws;
}

// Holds a word and its style code. makeText sets the style, and Flow::font turns it into bold or
// italic.
struct Word {
    QString text;
    int style = 0; // 0 regular, 1 bold, 2 italic
};
// Holds a body paragraph or, when heading is set, a numbered heading line; Flow::paragraph lays
// out either kind.
struct Para {
    std::vector<Word> words;
    bool heading = false;
};

// Each body paragraph has 2 to 6 sentences. With headings, a heading comes before the first
// paragraph and before about 20% of the others. It is numbered by how many items out already
// holds: heading "1." and its body make two items, so a heading at p=1 gets "3.".
std::vector<Para> makeText(Rng &rng, int paragraphs, bool foreign, bool mixedStyles, bool headings) {
    std::vector<Para> out;
    for (int p = 0; p < paragraphs; ++p) {
        if (headings && (p == 0 || chance(rng, 0.2))) {
            Para h;
            h.heading = true;
            h.words.push_back({QStringLiteral("%1.").arg(out.size() + 1)});
            // The heading gets 2 to 5 words after the number. Index 1 is therefore the first real
            // word, and it always exists.
            for (int n = 2 + pick(rng, 4); n > 0; --n) h.words.push_back({word(rng, foreign)});
            h.words[1].text[0] = h.words[1].text[0].toUpper();
            out.push_back(h);
        }
        Para para;
        for (int s = 2 + pick(rng, 5); s > 0; --s)
            for (const QString &w : sentence(rng, foreign)) {
                int style = 0;
                // When mixedStyles is set, 15% of body words become bold or italic. Heading words
                // keep style 0 and get their bold from Flow::font.
                if (mixedStyles && chance(rng, 0.15)) style = 1 + pick(rng, 2);
                para.words.push_back({w, style});
            }
        out.push_back(para);
    }
    return out;
}

// Holds everything layoutFor decides for one document. Flow reads the font, page geometry, columns
// and line-drawing flags; main reads the content flags, table, reversed and the PDF version.
struct Layout {
    QString family;
    double pt = 11;
    int columns = 1;
    QPageSize::PageSizeId page = QPageSize::A4;
    bool landscape = false;
    double marginMm = 20;
    bool headerFooter = false;
    bool wordByWord = false;   // one drawText per word: no spaces in the content stream
    bool reversed = false;     // lines drawn bottom to top in the content stream
    bool justify = false;      // gaps between words stretched to fill the line
    double letterSpacing = 100; // percent; above 100 every glyph is placed on its own
    bool mixedStyles = false;
    bool headings = false;
    bool foreign = false;
    bool table = false;
    int paragraphs = 6;
    QPdfWriter::PdfVersion version = QPdfWriter::PdfVersion_1_4;
};

// Records one drawing step. Flow records whole pages of these and main replays them, so the order
// of drawing can change (reversed) without moving anything on the page.
struct DrawOp {
    QPointF at;   // baseline start
    QFont font;
    QString text;
    QLineF line;  // drawn instead of text when text is empty
};
// Holds the ops of one page and the text that page should yield, in reading order.
struct Page {
    std::vector<DrawOp> ops;
    QString truth;
};

// Lays out paragraphs and tables in dev's device units, recording DrawOps and truth text per page
// without painting. Call paragraph and table in reading order, then call finish once; finish adds
// headers and footers and returns the pages.
class Flow {
public:
    Flow(const Layout &l, QPaintDevice *dev) : l_(l), dev_(dev) {
        const QPageLayout pl(QPageSize(l.page), l.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                             QMarginsF(l.marginMm, l.marginMm, l.marginMm, l.marginMm), QPageLayout::Millimeter);
        // Computes device units per millimetre. At the 300 dpi main sets, s is about 11.81, so a
        // 210 mm A4 width is about 2480 units. The writer's resolution must therefore be set
        // before Flow is built.
        const double s = dev->logicalDpiX() / 25.4;
        // The page rect comes from the paper size alone and the margins are cut off by hand. main
        // gives the writer zero margins, so painter coordinates start at the paper corner.
        const QRectF full(QPointF(0, 0), pl.fullRect(QPageLayout::Millimeter).size() * s);
        body_ = full.adjusted(l.marginMm * s, l.marginMm * s, -l.marginMm * s, -l.marginMm * s);
        base_ = font(0, false);
        // One line height from the regular base font drives every vertical step. Heading lines use
        // it too, taking 1.4 times it.
        lineH_ = QFontMetricsF(base_, dev_).lineSpacing();
        // The header takes two lines at the top and the footer 1.5 lines at the bottom. The body
        // loses 2.5 lines at each end, so body text never reaches either.
        if (l.headerFooter) {
            header_ = QRectF(body_.left(), body_.top(), body_.width(), lineH_ * 2);
            footer_ = QRectF(body_.left(), body_.bottom() - lineH_ * 1.5, body_.width(), lineH_ * 1.5);
            body_.adjust(0, lineH_ * 2.5, 0, -lineH_ * 2.5);
        }
        const double gutter = 8 * s;
        // Columns share the body width minus 8 mm gutters. For a 170 mm body with two columns at
        // 300 dpi, each column is (2008 - 94.5) / 2 ≈ 957 units.
        colW_ = (body_.width() - gutter * (l.columns - 1)) / l.columns;
        gutter_ = gutter;
        // Opens the first page here, so cur() always has a page to return.
        newPage();
    }

    // Headings are 1.35 times the size and always bold; style 1 is bold and style 2 italic. Letter
    // spacing is set only when it differs from the 100% default.
    QFont font(int style, bool heading) const {
        QFont f(l_.family);
        f.setPointSizeF(heading ? l_.pt * 1.35 : l_.pt);
        f.setBold(heading || style == 1);
        f.setItalic(style == 2);
        f.setKerning(false);
        if (l_.letterSpacing != 100) f.setLetterSpacing(QFont::PercentageSpacing, l_.letterSpacing);
        return f;
    }

    // Fills lines greedily: each word costs its advance plus one space in its own font, and a line
    // is emitted when the next word would pass colW_. A word wider than the column still gets a
    // line to itself, because the test needs a non-empty line. The last line is flagged so that it
    // is not justified.
    void paragraph(const Para &p) {
        std::vector<Word> line;
        double x = 0;
        for (const Word &w : p.words) {
            const QFont f = font(w.style, p.heading);
            const QFontMetricsF fm(f, dev_);
            const double ww = fm.horizontalAdvance(w.text);
            const double sp = fm.horizontalAdvance(QLatin1Char(' '));
            // x already includes the space after the previous word, so the test is previous words
            // plus spaces plus this word.
            if (!line.empty() && x + ww > colW_) {
                emitLine(line, p.heading, false);
                line.clear();
                x = 0;
            }
            line.push_back(w);
            x += ww + sp;
        }
        if (!line.empty()) emitLine(line, p.heading, true);
        // Leaves 0.6 of a line between paragraphs, and a newline ends the paragraph in the truth.
        // Lines inside a paragraph are joined there by the trailing space emitLine adds.
        y_ += lineH_ * 0.6;
        cur().truth += QLatin1Char('\n');
    }

    // Builds a random table that spans the whole body width whatever the column count: 3 to 6
    // columns and 8 to 27 rows. The first row is a bold header with one word per cell, and 70% of
    // tables get grid lines. A row is never split: if it does not fit, it moves to a new page.
    void table(Rng &rng) {
        const int cols = 3 + pick(rng, 4);
        const int rows = 8 + pick(rng, 20);
        const double colW = body_.width() / cols;
        const double pad = lineH_ * 0.3;
        const bool grid = chance(rng, 0.7);
        for (int r = 0; r < rows; ++r) {
            std::vector<QStringList> cells(cols);
            int height = 1;
            const QFont f = font(r == 0 ? 1 : 0, false);
            const QFontMetricsF fm(f, dev_);
            for (int c = 0; c < cols; ++c) {
                QStringList ws;
                // Body cells hold 1 to 3 words, or 1 to 7 in 20% of cells.
                for (int n = (r == 0 ? 1 : 1 + pick(rng, chance(rng, 0.2) ? 7 : 3)); n > 0; --n) ws << word(rng, l_.foreign);
                // wrap inside the cell
                QStringList lines;
                QString cur;
                for (const QString &w : ws) {
                    const QString t = cur.isEmpty() ? w : cur + QLatin1Char(' ') + w;
                    // Wraps to the cell width minus padding on both sides. A single word wider
                    // than that still stays on one line.
                    if (!cur.isEmpty() && fm.horizontalAdvance(t) > colW - 2 * pad) {
                        lines << cur;
                        cur = w;
                    } else {
                        cur = t;
                    }
                }
                lines << cur;
                cells[c] = lines;
                height = std::max(height, int(lines.size()));
            }
            // The cell with the most lines sets the row height. With lineH_ 50 and pad 15, a
            // three-line cell gives 3 × 50 + 30 = 180.
            const double rowH = height * lineH_ + 2 * pad;
            if (y_ + rowH > body_.bottom()) newPage();
            for (int c = 0; c < cols; ++c) {
                const double cx = body_.left() + c * colW;
                for (int k = 0; k < cells[c].size(); ++k)
                    cur().ops.push_back({QPointF(cx + pad, y_ + pad + k * lineH_ + QFontMetricsF(f, dev_).ascent()), f,
                                         cells[c][k], {}});
                // Truth for a row joins each cell's lines with spaces, puts a tab between cells
                // and a newline after the last.
                cur().truth += cells[c].join(QLatin1Char(' ')) + QLatin1Char(c + 1 == cols ? '\n' : '\t');
                // Draws the left edge of each cell. Together with the right edge, the top line and
                // the bottom line drawn after y_ moves, this closes each row; a row's bottom line
                // falls on the same y as the next row's top line.
                if (grid) cur().ops.push_back({{}, {}, {}, QLineF(cx, y_, cx, y_ + rowH)});
            }
            if (grid) {
                cur().ops.push_back({{}, {}, {}, QLineF(body_.left(), y_, body_.right(), y_)});
                cur().ops.push_back({{}, {}, {}, QLineF(body_.right(), y_, body_.right(), y_ + rowH)});
            }
            y_ += rowH;
            if (grid) cur().ops.push_back({{}, {}, {}, QLineF(body_.left(), y_, body_.right(), y_)});
        }
        // Leaves one line of space after the table; no extra newline is added to the truth.
        y_ += lineH_;
    }

    // Header and footer ops and truth are added only here, once the page count is known for "Page
    // i of n". Each call changes pages_ again, so call it once, after all content.
    std::vector<Page> finish() {
        if (l_.headerFooter) {
            for (size_t i = 0; i < pages_.size(); ++i) {
                // Volume numbers cycle through 4, 5 and 6 by page index.
                const QString head = QStringLiteral("Field notes — volume %1").arg(i % 3 + 4);
                const QString foot = QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages_.size());
                QFont hf = font(2, false);
                hf.setPointSizeF(l_.pt * 0.8);
                pages_[i].ops.push_back({QPointF(header_.left(), header_.top() + lineH_), hf, head, {}});
                // The footer text starts three line heights left of the footer's centre.
                pages_[i].ops.push_back({QPointF(footer_.left() + footer_.width() / 2 - lineH_ * 3, footer_.bottom()), hf, foot, {}});
                // Each page's truth runs header, body, footer, in that order.
                pages_[i].truth = head + QLatin1Char('\n') + pages_[i].truth + QLatin1Char('\n') + foot + QLatin1Char('\n');
            }
        }
        return pages_;
    }

private:
    // pages_ is never empty, because the constructor opens a page.
    Page &cur() { return pages_.back(); }

    // A new page starts at the first column and the body top.
    void newPage() {
        pages_.emplace_back();
        col_ = 0;
        y_ = body_.top();
    }

    // Places one line at y_ in column col_. If the line would cross the body bottom, it first
    // moves to the next column, or to a new page once all columns are used, and in both cases
    // restarts y_ at the body top.
    void emitLine(const std::vector<Word> &line, bool heading, bool last) {
        const double h = heading ? lineH_ * 1.4 : lineH_;
        if (y_ + h > body_.bottom()) {
            if (++col_ >= l_.columns) newPage();
            y_ = body_.top();
        }
        const double x0 = body_.left() + col_ * (colW_ + gutter_);
        QStringList words;
        for (const Word &w : line) words << w.text;
        bool oneStyle = true;
        for (const Word &w : line) oneStyle = oneStyle && w.style == line.front().style;
        // The baseline is the line top plus the first word's ascent, so words in different fonts
        // on one line share a baseline.
        const double baseline = y_ + QFontMetricsF(font(line.front().style, heading), dev_).ascent();
        double stretch = 0;
        // Justification spreads the spare width over the gaps. With colW_ 1000 and a natural width
        // of 900 over 5 words, each of the 4 gaps gets 25 more. An already wider line keeps
        // stretch at 0, and last lines and single words are never stretched.
        if (l_.justify && !last && line.size() > 1) {
            double natural = 0;
            for (const Word &w : line) {
                const QFontMetricsF fm(font(w.style, heading), dev_);
                natural += fm.horizontalAdvance(w.text) + fm.horizontalAdvance(QLatin1Char(' '));
            }
            // No gap follows the last word, so its space is taken back.
            natural -= QFontMetricsF(font(line.back().style, heading), dev_).horizontalAdvance(QLatin1Char(' '));
            stretch = std::max(0.0, (colW_ - natural) / (line.size() - 1));
        }
        // One drawText with real spaces is used only for a plain line. Mixed styles, wordByWord or
        // any stretch force one op per word, which leaves no space characters between words in the
        // content stream.
        if (oneStyle && !l_.wordByWord && stretch == 0) {
            cur().ops.push_back({QPointF(x0, baseline), font(line.front().style, heading), words.join(QLatin1Char(' ')), {}});
        } else {
            double x = x0;
            for (const Word &w : line) {
                const QFont f = font(w.style, heading);
                const QFontMetricsF fm(f, dev_);
                cur().ops.push_back({QPointF(x, baseline), f, w.text, {}});
                x += fm.horizontalAdvance(w.text) + fm.horizontalAdvance(QLatin1Char(' ')) + stretch;
            }
        }
        // The truth gets the same words with one space after each line, whichever op form was
        // drawn.
        cur().truth += words.join(QLatin1Char(' ')) + QLatin1Char(' ');
        y_ += h;
    }

    Layout l_;
    QPaintDevice *dev_;
    // body_ is the text area left after margins and any header and footer. header_ and footer_ are
    // set only when headerFooter is on.
    QRectF body_, header_, footer_;
    QFont base_;
    // y_ is the top of the next line in device units.
    double lineH_ = 0, colW_ = 0, gutter_ = 0, y_ = 0;
    int col_ = 0;
    std::vector<Page> pages_;
};

// Draws the shared choices first in a fixed order, then i % 12 picks the document kind, and some
// kinds draw more. The same rng goes on to make the text, so these draws shape the content as
// well.
Layout layoutFor(int i, Rng &rng, const QStringList &families) {
    Layout l;
    l.family = families[pick(rng, families.size())];
    // Size is 8 to 14 pt, there are 5 to 29 paragraphs, and margins below are 12 to 26 mm.
    l.pt = 8 + pick(rng, 7);
    l.paragraphs = 5 + pick(rng, 25);
    static const QPageSize::PageSizeId sizes[] = {QPageSize::A4, QPageSize::Letter, QPageSize::A5, QPageSize::Legal};
    l.page = sizes[pick(rng, 4)];
    l.marginMm = 12 + pick(rng, 15);
    static const QPdfWriter::PdfVersion versions[] = {QPdfWriter::PdfVersion_1_4, QPdfWriter::PdfVersion_1_6,
                                                      QPdfWriter::PdfVersion_A1b};
    l.version = versions[pick(rng, 3)];
    // The case number is also the index into kKinds that names the file, so the two lists must
    // stay in the same order.
    switch (i % 12) {
    case 0: break;                                                   // plain prose
    case 1: l.headings = true; l.headerFooter = true; break;         // report with running header/footer
    case 2: l.columns = 2; l.pt = std::min(l.pt, 10.0); break;       // two columns
    case 3: l.table = true; l.page = QPageSize::A4; l.landscape = chance(rng, 0.5); break;
    case 4: l.mixedStyles = true; l.headings = true; break;          // bold and italic words inside lines
    case 5: l.wordByWord = true; break;                              // words placed one by one
    case 6: l.foreign = true; l.headings = true; break;              // accents, Greek, Cyrillic
    case 7: l.reversed = true; l.headerFooter = true; break;         // content stream bottom to top
    case 8: l.columns = 3; l.page = QPageSize::A4; l.landscape = true; l.pt = 8; l.headings = true; break;
    // Sets 15 to 20 pt on landscape A5; half of these documents use foreign words.
    case 9: l.pt = 15 + pick(rng, 6); l.page = QPageSize::A5; l.landscape = true; l.foreign = chance(rng, 0.5); break;
    case 10: l.justify = true; l.columns = 1 + pick(rng, 2); l.mixedStyles = chance(rng, 0.5); break;
    // Letter spacing is 104 to 120 percent.
    case 11: l.letterSpacing = 104 + pick(rng, 17); l.headings = true; break;
    }
    return l;
}

// Gives the name suffix for i % 12, matching layoutFor's cases.
const char *const kKinds[] = {"prose", "report", "twocol", "table", "styled", "words", "unicode", "reversed", "threecol", "large",
                              "justified", "spaced"};

} // namespace

int main(int argc, char **argv) {
    // Defaults to the offscreen platform, so fonts and painting work without a display; an
    // explicit QT_QPA_PLATFORM is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: bench_makepdfs PDFDIR TRUTHDIR COUNT [FIRST]\n");
        return 2;
    }
    const QString pdfDir = args[1], truthDir = args[2];
    // toInt gives 0 for text that is not a number, so a bad COUNT makes no documents and a bad
    // FIRST starts at 0.
    const int count = args[3].toInt();
    const int first = args.size() > 4 ? args[4].toInt() : 0;
    QDir().mkpath(pdfDir);
    QDir().mkpath(truthDir);

    QStringList families;
    const QStringList have = QFontDatabase().families();
    // Only those of these families that are installed are used, in this order. layoutFor picks an
    // index into the list, so the corpus depends on which of them are present.
    for (const char *f : {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", "Liberation Serif", "Liberation Sans",
                          "Liberation Mono", "FreeSerif", "FreeSans", "FreeMono"})
        if (have.contains(QLatin1String(f))) families << QLatin1String(f);
    if (families.isEmpty()) {
        std::fprintf(stderr, "bench_makepdfs: no usable font (install fonts-dejavu-core)\n");
        return 1;
    }

    for (int i = first; i < first + count; ++i) {
        // The seed comes from the document index alone; i = 3 gives 7919 × 3 + 17 = 23774. Any
        // FIRST therefore reproduces the same files.
        Rng rng(7919u * unsigned(i) + 17u);
        const Layout l = layoutFor(i, rng, families);
        // For i = 14 the name is "014-twocol".
        const QString name = QStringLiteral("%1-%2").arg(i, 3, 10, QLatin1Char('0')).arg(QLatin1String(kKinds[i % 12]));

        QPdfWriter writer(pdfDir + QLatin1Char('/') + name + QStringLiteral(".pdf"));
        writer.setPdfVersion(l.version);
        writer.setResolution(300);
        writer.setTitle(name);
        writer.setCreator(QStringLiteral("bench_makepdfs"));
        writer.setPageLayout(QPageLayout(QPageSize(l.page), l.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));

        // Flow only measures through the writer. Painting starts after finish, once the whole
        // document is laid out.
        Flow flow(l, &writer);
        // A table document gets a title heading of 3 to 5 words, the table, then two plain
        // paragraphs.
        if (l.table) {
            Para title;
            title.heading = true;
            for (int n = 3 + pick(rng, 3); n > 0; --n) title.words.push_back({word(rng, l.foreign)});
            flow.paragraph(title);
            flow.table(rng);
            for (const Para &p : makeText(rng, 2, l.foreign, false, false)) flow.paragraph(p);
        } else {
            for (const Para &p : makeText(rng, l.paragraphs, l.foreign, l.mixedStyles, l.headings)) flow.paragraph(p);
        }
        const std::vector<Page> pages = flow.finish();

        QPainter painter(&writer);
        QString truth;
        for (size_t p = 0; p < pages.size(); ++p) {
            if (p > 0) writer.newPage();
            std::vector<DrawOp> ops = pages[p].ops;
            // Reversing a page's ops changes only the order in the content stream. Positions are
            // absolute, so the page looks the same.
            if (l.reversed) std::reverse(ops.begin(), ops.end());
            for (const DrawOp &op : ops) {
                // Empty text marks a grid line, which is drawn 2 device units wide.
                if (op.text.isEmpty()) {
                    painter.setPen(QPen(Qt::black, 2));
                    painter.drawLine(op.line);
                } else {
                    painter.setFont(op.font);
                    painter.drawText(op.at, op.text);
                }
            }
            // Page truths are joined with no separator between pages.
            truth += pages[p].truth;
        }
        painter.end();

        QFile t(truthDir + QLatin1Char('/') + name + QStringLiteral(".txt"));
        // A write failure stops the run, and files already written stay.
        if (!t.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "bench_makepdfs: cannot write %s\n", qPrintable(t.fileName()));
            return 1;
        }
        t.write(truth.toUtf8());
    }
    return 0;
}
