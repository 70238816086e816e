#include "pdf_rulings.h"
#include "pdf_table_parts.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include <QRegularExpression>

namespace PdfRulings {

namespace {

using PdfTextRules::Word;

constexpr qreal kStraight = 1.0; // a line this far from level is still level
constexpr qreal kTouch = 2.0;    // rules this close meet
constexpr qreal kShortest = 8.0; // a shorter rule (a tick, a bullet's dash) is no table's
constexpr qreal kMostProse = 60; // words in a cell of a grid of few cells: a framed text

struct Rule {
    qreal at;       // y of a horizontal, x of a vertical
    qreal from, to; // its extent along the other axis
};

// Rules along one axis: those on one line that overlap or nearly meet, as
// one; the short ones left out.
std::vector<Rule> merged(std::vector<Rule> rules)
{
    std::sort(rules.begin(), rules.end(), [](const Rule &a, const Rule &b) {
        return a.at < b.at || (a.at == b.at && a.from < b.from);
    });
    std::vector<Rule> out;
    std::vector<bool> used(rules.size(), false);
    for (size_t i = 0; i < rules.size(); ++i) {
        if (used[i])
            continue;
        Rule r = rules[i];
        qreal sum = r.at * (r.to - r.from), weight = r.to - r.from;
        // Those near in `at` come after it in the order; take every one
        // that meets the growing rule, till they are too far down.
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t j = i + 1; j < rules.size() && rules[j].at - r.at <= kStraight + kStraight; ++j) {
                if (used[j] || qAbs(rules[j].at - sum / std::max<qreal>(weight, 1e-6)) > kStraight)
                    continue;
                if (rules[j].from <= r.to + kTouch && rules[j].to >= r.from - kTouch) {
                    r.from = std::min(r.from, rules[j].from);
                    r.to = std::max(r.to, rules[j].to);
                    sum += rules[j].at * (rules[j].to - rules[j].from);
                    weight += rules[j].to - rules[j].from;
                    used[j] = true;
                    grew = true;
                }
            }
        }
        if (weight > 1e-6)
            r.at = sum / weight;
        if (r.to - r.from >= kShortest)
            out.push_back(r);
    }
    return out;
}

int findRoot(std::vector<int> &parent, int i)
{
    while (parent[i] != i)
        i = parent[i] = parent[parent[i]];
    return i;
}

void unite(std::vector<int> &parent, int a, int b)
{
    a = findRoot(parent, a);
    b = findRoot(parent, b);
    if (a != b)
        parent[std::max(a, b)] = std::min(a, b);
}

// Positions within kTouch of each other as one, in order.
std::vector<qreal> clustered(std::vector<qreal> values)
{
    std::sort(values.begin(), values.end());
    std::vector<qreal> out;
    for (const qreal v : values) {
        if (out.empty() || v - out.back() > kTouch)
            out.push_back(v);
    }
    return out;
}

// The index of the band of edges that x falls in, or -1 outside them.
int bandOf(const std::vector<qreal> &edges, qreal x)
{
    if (edges.size() < 2 || x < edges.front() || x > edges.back())
        return -1;
    const auto it = std::upper_bound(edges.begin(), edges.end(), x);
    return std::clamp(int(it - edges.begin()) - 1, 0, int(edges.size()) - 2);
}

// Whether one of rules lies at `at` across the point `across`.
bool ruled(const std::vector<const Rule *> &rules, qreal at, qreal across)
{
    return std::any_of(rules.begin(), rules.end(), [&](const Rule *r) {
        return qAbs(r->at - at) <= kTouch && r->from <= across && r->to >= across;
    });
}

// A cell's words as its lines, top to bottom, each left to right.
QStringList cellLines(const QVector<Word> &words, std::vector<int> cell)
{
    std::sort(cell.begin(), cell.end(), [&](int a, int b) { return words.at(a).box.bottom() < words.at(b).box.bottom(); });
    std::vector<std::vector<int>> lines;
    for (const int w : cell) {
        const QRectF &box = words.at(w).box;
        if (lines.empty()
            || box.bottom() - words.at(lines.back().front()).box.bottom() > 0.5 * std::min(box.height(), words.at(lines.back().front()).box.height()))
            lines.emplace_back();
        lines.back().push_back(w);
    }
    QStringList out;
    for (std::vector<int> &line : lines) {
        std::sort(line.begin(), line.end(), [&](int a, int b) { return words.at(a).box.left() < words.at(b).box.left(); });
        QString text;
        for (size_t i = 0; i < line.size(); ++i) {
            const Word &w = words.at(line[i]);
            if (i > 0) {
                const Word &before = words.at(line[i - 1]);
                if (before.spaceAfter || w.box.left() - before.box.right() > 0.15 * w.box.height())
                    text += QLatin1Char(' ');
            }
            text += PdfTextRules::plainCharacters(w.text);
        }
        text = text.simplified();
        if (!text.isEmpty())
            out << text;
    }
    return out;
}

// Whether the words of a band between top and bottom stand on a line in
// groups with wide gaps between them (columns, not a title across).
bool groupsApart(const QVector<Word> &words, qreal top, qreal bottom, qreal left, qreal right)
{
    std::vector<int> in;
    for (int w = 0; w < words.size(); ++w) {
        const QPointF c = words.at(w).box.center();
        if (c.y() > top && c.y() < bottom && c.x() > left && c.x() < right && !words.at(w).text.trimmed().isEmpty())
            in.push_back(w);
    }
    std::sort(in.begin(), in.end(), [&](int a, int b) { return words.at(a).box.left() < words.at(b).box.left(); });
    int wide = 0;
    for (size_t i = 1; i < in.size(); ++i) {
        const QRectF &a = words.at(in[i - 1]).box, &b = words.at(in[i]).box;
        if (qAbs(a.bottom() - b.bottom()) < 0.5 * a.height() && b.left() - a.right() > 1.5 * a.height())
            ++wide;
    }
    return wide >= 2;
}

// Whether the words of a band between top and bottom, from left to right,
// stand clear of x on both sides of it: two columns that the rules part
// elsewhere in the table (a body drawn without rules down it, under a
// header ruled into columns), not a cell that spans them.
bool clearAt(const QVector<Word> &words, qreal top, qreal bottom, qreal left, qreal x, qreal right)
{
    bool before = false, after = false;
    for (const Word &w : words) {
        const QRectF &b = w.box;
        const QPointF c = b.center();
        if (c.y() <= top || c.y() >= bottom || b.right() <= left || b.left() >= right || w.text.trimmed().isEmpty())
            continue;
        const qreal margin = 0.5 * b.height();
        if (b.right() > x - margin && b.left() < x + margin)
            return false;
        (c.x() < x ? before : after) = true;
    }
    return before && after;
}

int nearest(const std::vector<qreal> &values, qreal x)
{
    int best = 0;
    for (int i = 1; i < int(values.size()); ++i) {
        if (qAbs(values[size_t(i)] - x) < qAbs(values[size_t(best)] - x))
            best = i;
    }
    return best;
}

// The baselines of the rows a band r of a grid holds where it holds several
// (each of its cells' lines on one of them, and a column of figures with a
// line on each); else none.
std::vector<qreal> rowBases(const QVector<Word> &words, const std::vector<std::vector<int>> &cellWords,
                            std::vector<int> &parent, int r, int columns)
{
    static const QRegularExpression figure(QStringLiteral("^[-+(]?[\\d.,%)]+$|^-$"));
    std::vector<qreal> bottoms;
    std::vector<std::vector<int>> cells;
    for (int c = 0; c < columns; ++c) {
        const int i = r * columns + c;
        if (findRoot(parent, i) == i && !cellWords[size_t(i)].empty())
            cells.push_back(cellWords[size_t(i)]);
    }
    if (cells.size() < 2)
        return {};
    qreal height = 0;
    for (const std::vector<int> &cell : cells) {
        for (const int w : cell) {
            bottoms.push_back(words.at(w).box.bottom());
            height = std::max(height, words.at(w).box.height());
        }
    }
    std::vector<qreal> bases;
    std::sort(bottoms.begin(), bottoms.end());
    for (const qreal b : bottoms) {
        if (bases.empty() || b - bases.back() > 0.5 * height)
            bases.push_back(b);
    }
    if (bases.size() < 2)
        return {};
    // A column of figures, one on each baseline.
    for (const std::vector<int> &cell : cells) {
        std::vector<int> seen(bases.size(), 0);
        bool figures = true;
        for (const int w : cell) {
            figures = figures && figure.match(words.at(w).text.trimmed()).hasMatch();
            ++seen[size_t(nearest(bases, words.at(w).box.bottom()))];
        }
        if (figures && std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }))
            return bases;
    }
    return {};
}

// The table one set of rules that meet draws, if it is one.
bool tableOf(const QVector<Word> &words, const std::vector<const Rule *> &hs, const std::vector<const Rule *> &vs,
             RuledTable &table)
{
    std::vector<qreal> xs, ys;
    qreal left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (const Rule *v : vs) {
        xs.push_back(v->at);
        top = std::min(top, v->from);
        bottom = std::max(bottom, v->to);
    }
    for (const Rule *h : hs) {
        ys.push_back(h->at);
        left = std::min(left, h->from);
        right = std::max(right, h->to);
    }
    // A side without a rule of its own closes where the rules across end.
    xs.push_back(left);
    xs.push_back(right);
    ys.push_back(top);
    ys.push_back(bottom);
    xs = clustered(xs);
    ys = clustered(ys);
    const int columns = int(xs.size()) - 1, rows = int(ys.size()) - 1;
    if (columns < 2 || rows < 2 || columns > 100 || rows > 500)
        return false;
    // A table is closed at its top and foot by rules across it (a plot's
    // axes that cross are not).
    const auto across = [&](qreal y) {
        std::vector<std::pair<qreal, qreal>> spans;
        for (const Rule *h : hs) {
            if (qAbs(h->at - y) <= kTouch)
                spans.emplace_back(h->from, h->to);
        }
        std::sort(spans.begin(), spans.end());
        qreal covered = 0, end = -1e9;
        for (const auto &[from, to] : spans) {
            covered += std::max<qreal>(0, to - std::max(from, end));
            end = std::max(end, to);
        }
        return covered >= 0.9 * (xs.back() - xs.front());
    };
    if (!across(ys.front()) || !across(ys.back()))
        return false;
    // The grid's places joined where no rule parts them: spanning cells. A
    // band with no rule down it at all, whose words stand in groups apart
    // (a shaded row of a table ruled only in its header), keeps the columns.
    std::vector<int> parent(size_t(rows * columns));
    std::iota(parent.begin(), parent.end(), 0);
    for (int r = 0; r < rows; ++r) {
        const qreal middle = (ys[r] + ys[r + 1]) / 2;
        bool open = columns > 2;
        for (int c = 1; open && c < columns; ++c)
            open = !ruled(vs, xs[c], middle);
        const bool apart = open && groupsApart(words, ys[r], ys[r + 1], xs.front(), xs.back());
        for (int c = 0; c < columns; ++c) {
            const qreal centre = (xs[c] + xs[c + 1]) / 2;
            if (c + 1 < columns && !apart && !ruled(vs, xs[c + 1], middle)
                && !clearAt(words, ys[r], ys[r + 1], xs[c], xs[c + 1], xs[c + 2]))
                unite(parent, r * columns + c, r * columns + c + 1);
            if (r + 1 < rows && !ruled(hs, ys[r + 1], centre))
                unite(parent, r * columns + c, (r + 1) * columns + c);
        }
    }
    std::vector<std::vector<int>> cellWords(parent.size());
    table.box = QRectF(QPointF(xs.front(), ys.front()), QPointF(xs.back(), ys.back()));
    for (int w = 0; w < words.size(); ++w) {
        const QPointF centre = words.at(w).box.center();
        const int c = bandOf(xs, centre.x()), r = bandOf(ys, centre.y());
        if (c < 0 || r < 0 || words.at(w).text.trimmed().isEmpty())
            continue;
        cellWords[size_t(findRoot(parent, r * columns + c))].push_back(w);
        table.words.append(w);
    }
    int cells = 0, filled = 0;
    size_t most = 0;
    for (size_t i = 0; i < parent.size(); ++i) {
        if (findRoot(parent, int(i)) == int(i)) {
            ++cells;
            filled += !cellWords[i].empty();
            most = std::max(most, cellWords[i].size());
        }
    }
    // A frame round a text, or a page in columns between rules: not a grid
    // of cells.
    // Nor are a diagram's boxes and the lines between them, most of whose
    // places are empty.
    if (filled < 3 || (cells <= 4 && most > kMostProse) || (filled < 20 && 10 * filled < 3 * cells))
        return false;
    QVector<QVector<QString>> grid;
    for (int r = 0; r < rows; ++r) {
        // A band between rules that holds several rows of its own: lines on
        // the same baselines across its cells, one column's all figures.
        std::vector<qreal> bases;
        bool own = true;
        for (int c = 0; own && c < columns; ++c) {
            const int root = findRoot(parent, r * columns + c);
            own = root / columns == r && (r + 1 == rows || findRoot(parent, (r + 1) * columns + c) != root);
        }
        if (own)
            bases = rowBases(words, cellWords, parent, r, columns);
        const int parts = std::max<int>(1, int(bases.size()));
        for (int k = 0; k < parts; ++k) {
            grid.append(QVector<QString>(columns));
            for (int c = 0; c < columns; ++c) {
                const int i = r * columns + c;
                if (findRoot(parent, i) != i || cellWords[size_t(i)].empty())
                    continue;
                std::vector<int> in;
                for (const int w : cellWords[size_t(i)]) {
                    if (parts == 1 || nearest(bases, words.at(w).box.bottom()) == k)
                        in.push_back(w);
                }
                grid.last()[c] = PdfTables::parts::joined(cellLines(words, in));
            }
        }
    }
    // What a reader sees: no row or column that holds nothing.
    QVector<bool> usedColumn(columns, false);
    for (const QVector<QString> &row : grid) {
        for (int c = 0; c < columns; ++c)
            usedColumn[c] = usedColumn.at(c) || !row.at(c).isEmpty();
    }
    for (const QVector<QString> &row : grid) {
        if (std::all_of(row.begin(), row.end(), [](const QString &s) { return s.isEmpty(); }))
            continue;
        QVector<QString> kept;
        for (int c = 0; c < columns; ++c) {
            if (usedColumn.at(c))
                kept.append(row.at(c));
        }
        table.rows.append(kept);
    }
    // Rows of cells side by side, most of them: a diagram's boxes stand
    // one to a row.
    const int parted = int(std::count_if(table.rows.begin(), table.rows.end(), [](const QVector<QString> &row) {
        return std::count_if(row.begin(), row.end(), [](const QString &c) { return !c.isEmpty(); }) >= 2;
    }));
    // Cells of letters or figures, not a pattern of marks.
    int marks = 0;
    for (const QVector<QString> &row : table.rows) {
        for (const QString &cell : row)
            marks += !cell.isEmpty() && std::none_of(cell.begin(), cell.end(), [](QChar ch) { return ch.isLetterOrNumber(); });
    }
    return table.rows.size() >= 2 && table.rows.first().size() >= 2 && parted >= 2 && 2 * parted >= table.rows.size()
        && 2 * marks < filled;
}

} // namespace

QVector<RuledTable> find(const QVector<Word> &words, const QVector<QLineF> &rulings)
{
    QVector<RuledTable> tables;
    if (rulings.size() < 4 || rulings.size() > kMostRulings || words.isEmpty())
        return tables;
    std::vector<Rule> h, v;
    for (const QLineF &l : rulings) {
        const qreal dx = qAbs(l.dx()), dy = qAbs(l.dy());
        if (!qIsFinite(dx) || !qIsFinite(dy))
            continue;
        if (dy <= kStraight && dx > dy)
            h.push_back({(l.y1() + l.y2()) / 2, std::min(l.x1(), l.x2()), std::max(l.x1(), l.x2())});
        else if (dx <= kStraight && dy > dx)
            v.push_back({(l.x1() + l.x2()) / 2, std::min(l.y1(), l.y2()), std::max(l.y1(), l.y2())});
    }
    const std::vector<Rule> hs = merged(std::move(h)), vs = merged(std::move(v));
    if (hs.size() < 2 || vs.size() < 2 || double(hs.size()) * double(vs.size()) > 4e6)
        return tables;
    // Rules that meet, as sets: a table each, perhaps.
    const int nh = int(hs.size());
    std::vector<int> parent(hs.size() + vs.size());
    std::iota(parent.begin(), parent.end(), 0);
    for (int i = 0; i < nh; ++i) {
        for (int j = 0; j < int(vs.size()); ++j) {
            if (vs[j].at >= hs[i].from - kTouch && vs[j].at <= hs[i].to + kTouch && hs[i].at >= vs[j].from - kTouch
                && hs[i].at <= vs[j].to + kTouch)
                unite(parent, i, nh + j);
        }
    }
    std::vector<int> roots;
    for (int i = 0; i < int(parent.size()); ++i) {
        if (findRoot(parent, i) == i)
            roots.push_back(i);
    }
    for (const int root : roots) {
        std::vector<const Rule *> sh, sv;
        for (int i = 0; i < int(parent.size()); ++i) {
            if (findRoot(parent, i) != root)
                continue;
            if (i < nh)
                sh.push_back(&hs[size_t(i)]);
            else
                sv.push_back(&vs[size_t(i - nh)]);
        }
        if (sh.size() < 2 || sv.size() < 2)
            continue;
        RuledTable table;
        if (tableOf(words, sh, sv, table))
            tables.append(table);
    }
    // A grid drawn inside another's cell is read as the outer one's text,
    // unless the outer one is but a frame round it (most of its words are
    // the inner one's).
    const auto within = [](const RuledTable &inner, const RuledTable &outer) {
        return &inner != &outer && outer.box.contains(inner.box) && outer.box != inner.box;
    };
    QVector<RuledTable> kept;
    for (const RuledTable &t : tables) {
        const bool dropped = std::any_of(tables.begin(), tables.end(), [&](const RuledTable &o) {
            if (within(t, o))
                return 2 * t.words.size() < o.words.size();
            if (within(o, t))
                return 2 * o.words.size() >= t.words.size();
            return false;
        });
        if (!dropped)
            kept.append(t);
    }
    std::sort(kept.begin(), kept.end(), [](const RuledTable &a, const RuledTable &b) { return a.box.top() < b.box.top(); });
    return kept;
}

} // namespace PdfRulings
