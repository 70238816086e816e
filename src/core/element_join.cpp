/*
 * Turns the elements writer's JSON lines, which arrive in document order but in pieces cut
 * anywhere, into the final elements or chunks output. ElementAssembly splits the pieces into lines
 * and parses each object. It then rewrites each one with an id, the parent heading's id, the path
 * of section headings and the page, and gives a footnote the id of the first element that referred
 * to its label. Page events add slide, sheet or page_break elements. ElementsJoin writes each
 * finished line, while ChunksJoin feeds each finished element to a Chunker and writes the
 * Chunker's lines instead. The document line is always emitted once, before any element, and is
 * made from an empty object when the writer gave none.
 */
#include "element_join.h"

#include <cmath>
#include <map>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "chunking.h"
#include "json_lines.h"

namespace {

using JsonLines::appendString;
using JsonLines::appendValue;

// Format keys whose pages are slides: for these, each page event opens a "slide" element and
// empties the section stack.
bool isSlides(const QString &kind)
{
    return kind == QLatin1String("pptx") || kind == QLatin1String("odp") || kind == QLatin1String("ppt")
        || kind == QLatin1String("keynote");
}

// Format keys whose pages are sheets: for these, a page event holds back the "sheet" element until
// the sheet's name is known.
bool isSheets(const QString &kind)
{
    return kind == QLatin1String("xlsx") || kind == QLatin1String("ods") || kind == QLatin1String("xls")
        || kind == QLatin1String("numbers");
}

// A box as the writer gave it, to a tenth of a point.
void appendBox(QString &out, const QJsonArray &box)
{
    out += QLatin1Char('[');
    for (int i = 0; i < box.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        // Rounds to tenths, and 'g' with 12 digits drops trailing zeros: 72.345 gives
        // round(723.45) = 723, then 72.3, and 72.0 is written as "72".
        out += QString::number(std::round(box.at(i).toDouble() * 10) / 10, 'g', 12);
    }
    out += QLatin1Char(']');
}

// The writer's lines completed, in order: each element given to done, with
// its final line.
class ElementAssembly {
public:
    using Done = std::function<void(const QString &line, const Element &element)>;
    explicit ElementAssembly(Done done) : done_(std::move(done)) {}

    // A line cut between pieces is held in partial_ and completed by the next piece up to its
    // first line feed. For example, the pieces "{\"a\"" and ":1}\n{" give the line "{\"a\":1}" and
    // keep "{" waiting.
    void add(const QString &piece)
    {
        int from = 0;
        for (;;) {
            const int end = piece.indexOf(QLatin1Char('\n'), from);
            if (end < 0)
                break;
            if (!partial_.isEmpty()) {
                partial_ += piece.midRef(from, end - from);
                line(partial_);
                partial_.clear();
            } else {
                line(piece.mid(from, end - from));
            }
            from = end + 1;
        }
        if (from < piece.size())
            partial_ += piece.midRef(from);
    }

    // Called once, after the last piece. A last line without a line feed is still read, an input
    // with no lines still gets its document line, and a sheet whose name never came is emitted
    // without a name.
    void finish()
    {
        if (!partial_.isEmpty())
            line(std::exchange(partial_, QString()));
        if (!documentSeen_)
            document(QJsonObject());
        if (pendingSheet_)
            sheet(QString());
    }

private:
    // An entry of the open section stack. A sheet has level 0, so every heading on its page nests
    // under it.
    struct Section {
        int level;
        QString id;
        QString text;
    };
    // Where a note's mark was first referred to: that element's id, plus its parent and path,
    // which the note takes over.
    struct Referrer {
        QString id, parent;
        QStringList path;
    };

    void line(const QString &text)
    {
        if (text.trimmed().isEmpty())
            return;
        // Text that is not a JSON object parses to an empty object, so its type is empty and the
        // line is dropped.
        const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
        const QString type = o.value(QLatin1String("type")).toString();
        if (type.isEmpty())
            return;
        if (type == QLatin1String("document")) {
            // Only the first document line counts; any later one is ignored.
            if (!documentSeen_)
                document(o);
            return;
        }
        if (!documentSeen_)
            document(QJsonObject());
        if (type == QLatin1String("page")) {
            page(o.value(QLatin1String("page")).toInt());
            return;
        }
        // On a sheet's page, a first paragraph is used up as the sheet's name and is not emitted
        // itself. Any other first element gets an unnamed sheet ahead of it.
        if (pendingSheet_) {
            // A sheet's first paragraph is its name.
            if (type == QLatin1String("paragraph")) {
                sheet(o.value(QLatin1String("text")).toString());
                return;
            }
            sheet(QString());
        }
        element(type, o);
    }

    void document(const QJsonObject &o)
    {
        documentSeen_ = true;
        // kind_ decides how page events are handled: as slides, as sheets or as page breaks.
        kind_ = o.value(QLatin1String("kind")).toString();
        QString out = QStringLiteral("{\"type\":\"document\",\"input\":");
        appendValue(out, o.value(QLatin1String("input")));
        out += QLatin1String(",\"kind\":");
        appendValue(out, o.value(QLatin1String("kind")));
        out += QLatin1String(",\"pages\":");
        appendValue(out, o.value(QLatin1String("pages")));
        out += QLatin1String(",\"title\":");
        appendValue(out, o.value(QLatin1String("title")));
        out += QLatin1String(",\"language\":");
        appendValue(out, o.value(QLatin1String("language")));
        out += QLatin1Char('}');
        Element e;
        e.type = QStringLiteral("document");
        done_(out, e);
    }

    void page(int number)
    {
        if (pendingSheet_)
            sheet(QString());
        // page_ is set first, so the slide or page_break element made here carries the new page's
        // number.
        page_ = number;
        if (isSlides(kind_)) {
            sections_.clear();
            QJsonObject none;
            element(QStringLiteral("slide"), none);
        } else if (isSheets(kind_)) {
            sections_.clear();
            pendingSheet_ = true;
        } else if (number > 1) {
            QJsonObject none;
            element(QStringLiteral("page_break"), none);
        }
    }

    void sheet(const QString &name)
    {
        pendingSheet_ = false;
        QJsonObject o;
        // An empty name is written as null.
        o.insert(QStringLiteral("name"), name.isEmpty() ? QJsonValue() : QJsonValue(name));
        element(QStringLiteral("sheet"), o);
    }

    void element(const QString &type, const QJsonObject &o)
    {
        Element e;
        // Ids count elements from e1 in output order; the document line gets none.
        e.id = QStringLiteral("e%1").arg(++count_);
        e.type = type;
        e.page = page_;
        const QString text = o.value(QLatin1String("text")).toString();
        // A new heading pops every open section of the same or a deeper level. With the stack
        // [sheet, h1, h2], a new h2 pops the old h2 and gets parent h1 and path [sheet name, h1
        // text, its own text]. A heading without a level counts as 1.
        if (type == QLatin1String("heading") || type == QLatin1String("sheet")) {
            const int level = type == QLatin1String("sheet") ? 0 : o.value(QLatin1String("level")).toInt(1);
            while (!sections_.empty() && sections_.back().level >= level)
                sections_.pop_back();
            e.parent = sections_.empty() ? QString() : sections_.back().id;
            for (const Section &s : sections_)
                e.path << s.text;
            const QString own = type == QLatin1String("sheet") ? o.value(QLatin1String("name")).toString() : text;
            e.path << own;
            sections_.push_back({level, e.id, own});
            e.text = own;
        } else if (type == QLatin1String("footnote")) {
            const auto it = referrers_.find(o.value(QLatin1String("label")).toString());
            if (it != referrers_.end()) {
                e.parent = it->second.parent;
                e.path = it->second.path;
                ref_ = it->second.id;
            }
            e.text = text;
        } else {
            e.parent = sections_.empty() ? QString() : sections_.back().id;
            for (const Section &s : sections_)
                e.path << s.text;
            e.text = text;
        }
        if (type == QLatin1String("table"))
            e.rows = o.value(QLatin1String("rows")).toArray();
        // emplace keeps an existing key, so later references to the same mark do not replace the
        // first.
        for (const QJsonValue &mark : o.value(QLatin1String("refs")).toArray()) {
            // The first element to refer to a note is the one it belongs to.
            referrers_.emplace(mark.toString(), Referrer{e.id, e.parent, e.path});
        }

        QString out = QStringLiteral("{\"id\":\"%1\",\"type\":").arg(e.id);
        appendString(out, type);
        out += QLatin1String(",\"parent\":");
        if (e.parent.isEmpty())
            out += QLatin1String("null");
        else
            appendString(out, e.parent);
        out += QLatin1String(",\"path\":[");
        for (int i = 0; i < e.path.size(); ++i) {
            if (i)
                out += QLatin1Char(',');
            appendString(out, e.path.at(i));
        }
        out += QLatin1String("],\"page\":");
        // page is null until the first page event, while page_ is still 0.
        out += page_ > 0 ? QString::number(page_) : QStringLiteral("null");
        // Only these members of the writer's object are copied, in this fixed order and only when
        // present; all others are dropped.
        static const char *const keys[] = {"level", "depth", "ordered", "label", "name", "quote",
                                           "text", "grid", "header", "rows", "spans"};
        for (const char *key : keys) {
            const auto it = o.constFind(QLatin1String(key));
            if (it == o.constEnd())
                continue;
            out += QLatin1String(",\"");
            out += QLatin1String(key);
            out += QLatin1String("\":");
            appendValue(out, it.value());
        }
        // A PDF's: where it stands on its page, and on each of its pages
        // where a page break cut it.
        const QJsonArray box = o.value(QLatin1String("box")).toArray();
        const QJsonArray next = o.value(QLatin1String("next_box")).toArray();
        // A box is written only when it has exactly four numbers.
        if (box.size() == 4) {
            out += QLatin1String(",\"box\":");
            appendBox(out, box);
        }
        // For an element that continues onto the next page, boxes lists both parts. On page 3 that
        // gives [{"page":3,"box":...},{"page":4,"box":...}], and the first entry is left out when
        // there is no box on page 3.
        if (next.size() == 4 && page_ > 0) {
            out += QLatin1String(",\"boxes\":[");
            if (box.size() == 4) {
                out += QStringLiteral("{\"page\":%1,\"box\":").arg(page_);
                appendBox(out, box);
                out += QLatin1String("},");
            }
            out += QStringLiteral("{\"page\":%1,\"box\":").arg(page_ + 1);
            appendBox(out, next);
            out += QLatin1String("}]");
        }
        if (type == QLatin1String("footnote")) {
            out += QLatin1String(",\"ref\":");
            if (ref_.isEmpty())
                out += QLatin1String("null");
            else
                appendString(out, ref_);
            // Cleared after use, so the referrer of one note never carries over to the next.
            ref_.clear();
        }
        out += QLatin1Char('}');
        done_(out, e);
    }

    Done done_;
    QString partial_;
    bool documentSeen_ = false;
    QString kind_;
    int page_ = 0;
    int count_ = 0;
    bool pendingSheet_ = false;
    std::vector<Section> sections_;
    std::map<QString, Referrer> referrers_;
    QString ref_;
};

// A join that hands on whole lines, a line feed apart: the output's end
// gives the last one its own.
class LinesJoin : public FormJoin {
protected:
    explicit LinesJoin(std::function<void(const QString &)> sink) : sink_(std::move(sink)) {}
    // The line feed goes before every line except the first, even across handOn calls, so the
    // joined output does not end with one of its own.
    void put(const QString &line)
    {
        if (any_)
            out_ += QLatin1Char('\n');
        any_ = true;
        out_ += line;
    }
    // Hands on everything made since the last call, and nothing when that is empty.
    void handOn()
    {
        if (!out_.isEmpty())
            sink_(std::exchange(out_, QString()));
    }

private:
    std::function<void(const QString &)> sink_;
    QString out_;
    bool any_ = false;
};

class ElementsJoin : public LinesJoin {
public:
    explicit ElementsJoin(std::function<void(const QString &)> sink)
        : LinesJoin(std::move(sink)), assembly_([this](const QString &line, const Element &) { put(line); })
    {
    }
    void add(const QString &piece) override
    {
        assembly_.add(piece);
        handOn();
    }
    void finish() override
    {
        assembly_.finish();
        handOn();
    }

private:
    ElementAssembly assembly_;
};

class ChunksJoin : public LinesJoin {
public:
    // chunker_ is declared before assembly_, so it is built first and already exists when the
    // assembly hands it elements.
    explicit ChunksJoin(std::function<void(const QString &)> sink)
        : LinesJoin(std::move(sink)), chunker_(writerOptions(), [this](const QString &line) { put(line); }),
          assembly_([this](const QString &, const Element &e) {
              // The document line has no id and is left out of the chunks.
              if (!e.id.isEmpty())
                  chunker_.add(e);
          })
    {
    }
    void add(const QString &piece) override
    {
        assembly_.add(piece);
        handOn();
    }
    void finish() override
    {
        // The order matters: the assembly flushes its last elements into the chunker before the
        // chunker finishes.
        assembly_.finish();
        chunker_.finish();
        handOn();
    }

private:
    Chunker chunker_;
    ElementAssembly assembly_;
};

} // namespace

std::unique_ptr<FormJoin> FormJoin::make(OutputForm::Id form, std::function<void(const QString &)> sink)
{
    // Returns null for every other form, whose pieces go out unchanged.
    if (form == OutputForm::Id::Elements)
        return std::make_unique<ElementsJoin>(std::move(sink));
    if (form == OutputForm::Id::Chunks)
        return std::make_unique<ChunksJoin>(std::move(sink));
    return nullptr;
}

// Writes the same members, in the same order, as the assembly's document line, and ends with a
// line feed so it can be passed on as a whole line. A negative page count is written as null, as
// is a title that is blank once trimmed.
QString elementsDocumentLine(const QString &input, const QString &kind, int pages, const QString &title,
                             const QString &language)
{
    QString out = QStringLiteral("{\"type\":\"document\",\"input\":");
    appendString(out, input);
    out += QLatin1String(",\"kind\":");
    appendString(out, kind);
    out += QLatin1String(",\"pages\":");
    out += pages >= 0 ? QString::number(pages) : QStringLiteral("null");
    out += QLatin1String(",\"title\":");
    if (title.trimmed().isEmpty())
        out += QLatin1String("null");
    else
        appendString(out, title.trimmed());
    out += QLatin1String(",\"language\":");
    if (language.isEmpty())
        out += QLatin1String("null");
    else
        appendString(out, language);
    out += QLatin1String("}\n");
    return out;
}
