/*
 * The survey half of note detection, plus a quick byte-level pre-check. NoteLinks takes start, end
 * and characters events for each document in turn, set off by beginDocument. It records each
 * element's parent and kind, each anchor (an id, or an <a>'s name), and each <a> whose href has a
 * target, together with its first text. finish then pairs references with their notes and links
 * back, frees the survey data, and keeps per-document sets that the query methods look up by
 * element index. NoteReferenceScan is fed raw chunks on its own, carrying a cut tag over to the
 * next chunk.
 */
#include "html_note_links.h"

#include <algorithm>
#include <cstring>

namespace markup {

namespace {

// Beyond these, a page's links are not surveyed: no real page has as many.
constexpr size_t kMostElements = 1 << 22;
constexpr size_t kMostLinks = 1 << 18;
constexpr size_t kMostOpen = 10000;
constexpr int kMostLinkText = 64;

// A linear search in which the first attribute of that name wins; the pointer stays valid only
// while attributes does.
const QByteArray *attribute(const Attributes &attributes, const char *name)
{
    for (const auto &a : attributes) {
        if (a.first == name)
            return &a.second;
    }
    return nullptr;
}

bool isBlockName(const QByteArray &name)
{
    static const QSet<QByteArray> blocks = {"p", "div", "li", "dd", "dt", "aside", "section", "article",
                                            "blockquote", "footer", "td", "th", "table"};
    return blocks.contains(name);
}

// The elements a note's anchor may stand in, at the start of its block.
bool isInlineName(const QByteArray &name)
{
    static const QSet<QByteArray> inlines = {"a", "span", "sup", "sub", "b", "i", "em", "strong", "small", "font",
                                             "u", "s", "cite", "abbr", "mark", "big"};
    return inlines.contains(name);
}

// A note's mark: a number, a letter or two, a sign, in brackets or not.
bool isMark(const QString &text)
{
    // Trace: "[12]" is trimmed to "12", all digits, so true; "a)" becomes "a", a letter, so true;
    // "1a" fails because '1' is neither a letter nor a sign; "ibid" has four characters that are
    // not all digits, so false; "1234567" is over six, so false.
    QString t = text.simplified();
    while (!t.isEmpty() && QStringLiteral("[]() ").contains(t.at(0)))
        t.remove(0, 1);
    while (!t.isEmpty() && QStringLiteral("[]() ").contains(t.at(t.size() - 1)))
        t.chop(1);
    if (t.isEmpty() || t.size() > 6)
        return false;
    bool digits = true;
    for (const QChar c : t)
        digits = digits && c.isDigit();
    if (digits)
        return true;
    if (t.size() <= 2) {
        for (const QChar c : t) {
            if (!c.isLetter() && !QStringLiteral("*\u2020\u2021\u00A7\u00B6#").contains(c))
                return false;
        }
        return true;
    }
    return false;
}

} // namespace

// Only the file's last path segment is kept, so "../text/ch3.xhtml#fn1" and "ch3.xhtml#fn1" name
// the same target; no '#' or a trailing '#' gives empty.
QString linkTarget(const QByteArray *href, const QString &document)
{
    if (!href)
        return QString();
    const int hash = href->indexOf('#');
    if (hash < 0 || hash + 1 == href->size())
        return QString();
    const QString file = QString::fromUtf8(href->left(hash));
    const QString name = file.isEmpty() ? document : file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
    return name + QLatin1Char('#') + QString::fromUtf8(href->mid(hash + 1));
}

// full_ is not reset here, so once a cap is hit, later documents are not surveyed either.
void NoteLinks::beginDocument(const QString &document)
{
    documents_.push_back(document);
    elements_.emplace_back();
    open_.clear();
    openIds_.clear();
    openLink_ = -1;
}

void NoteLinks::start(const QByteArray &name, const Attributes &attributes)
{
    // Events with no beginDocument go to a document with an empty name.
    if (elements_.empty())
        beginDocument(QString());
    std::vector<Element> &elements = elements_.back();
    if (full_ || elements.size() >= kMostElements || open_.size() >= kMostOpen) {
        // The walker counts this element all the same; past the cap nothing
        // more is surveyed, and what was is kept.
        full_ = true;
        return;
    }
    // The index is this element's place among the document's surveyed start tags, the count the
    // walker uses to ask about it.
    const int index = int(elements.size());
    Element e;
    e.parent = open_.empty() ? -1 : open_.back();
    e.block = isBlockName(name);
    e.outer = name == "body" || name == "html";
    e.inlined = isInlineName(name);
    e.heading = name.size() == 2 && name.at(0) == 'h' && name.at(1) >= '1' && name.at(1) <= '6';
    // first is true only when nothing, text or element, came before it in its parent.
    if (e.parent >= 0) {
        Element &parent = elements[size_t(e.parent)];
        e.first = !parent.hasContent;
        parent.hasContent = true;
    }
    elements.push_back(e);
    open_.push_back(index);
    const QString &document = documents_.back();
    const QByteArray *id = attribute(attributes, "id");
    // Kept in step with open_, so openIds_[size - 2] is the parent's id below.
    openIds_.push_back(id && !id->isEmpty() ? document + QLatin1Char('#') + QString::fromUtf8(*id) : QString());
    const QByteArray *anchorName = name == "a" ? attribute(attributes, "name") : nullptr;
    // QHash::insert replaces, so for a duplicate id or name the last element carrying it is the
    // anchor.
    for (const QByteArray *key : {id, anchorName}) {
        if (key && !key->isEmpty())
            anchors_.insert(document + QLatin1Char('#') + QString::fromUtf8(*key),
                            {int(documents_.size()) - 1, index});
    }
    // Only <a> elements become links, and at most kMostLinks of them.
    if (name != "a" || links_.size() >= kMostLinks)
        return;
    Link link;
    link.document = int(documents_.size()) - 1;
    link.element = index;
    link.target = linkTarget(attribute(attributes, "href"), document);
    for (const QByteArray *key : {id, anchorName}) {
        if (key && !key->isEmpty())
            link.own.push_back(document + QLatin1Char('#') + QString::fromUtf8(*key));
    }
    // A reference wrapped in an inline element that carries the id, e.g. <sup id="r1">, is also
    // reached through that id.
    if (e.parent >= 0 && !elements[size_t(e.parent)].block && !elements[size_t(e.parent)].outer
        && !openIds_[openIds_.size() - 2].isEmpty())
        link.own.push_back(openIds_[openIds_.size() - 2]); // <sup id="r1"><a href="#n1">: the parent's anchor
    // A link with no target is dropped and openLink_ is left as it was, so its text is not
    // collected.
    if (link.target.isEmpty())
        return;
    links_.push_back(std::move(link));
    openLink_ = int(links_.size()) - 1;
}

void NoteLinks::end()
{
    if (full_ || open_.empty())
        return;
    // openLink_ is cleared only when the closing element is the link itself, not an inner <b> or
    // <span>.
    if (openLink_ >= 0 && links_[size_t(openLink_)].element == open_.back())
        openLink_ = -1;
    open_.pop_back();
    openIds_.pop_back();
}

void NoteLinks::characters(const char *utf8, int length)
{
    if (full_ || open_.empty())
        return;
    // Only ASCII whitespace counts as blank; a run with any other byte marks the innermost open
    // element as having content.
    bool blank = true;
    for (int i = 0; i < length && blank; ++i)
        blank = utf8[i] == ' ' || utf8[i] == '\n' || utf8[i] == '\t' || utf8[i] == '\r' || utf8[i] == '\f';
    if (blank)
        return;
    elements_.back()[size_t(open_.back())].hasContent = true;
    if (openLink_ >= 0) {
        QString &t = links_[size_t(openLink_)].text;
        // Decoding at most 256 bytes per call bounds the work on a long run while still filling up
        // to 64 characters.
        if (t.size() < kMostLinkText)
            t += QString::fromUtf8(utf8, qMin(length, 4 * kMostLinkText)).left(kMostLinkText - t.size());
    }
}

namespace {

constexpr int kMostTag = 2048;
constexpr int kMostReferenceText = 256;

bool isSpaceByte(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f';
}

// At data[at], an <a> start tag: whether it may be a note's reference. -1: cut short.
int mayBeReference(const char *data, int size, int at)
{
    // -2 means 2048 bytes with no '>', not a reference; -1 means the bytes ended first, so the
    // caller should wait for more.
    const int tagEnd = [&] {
        for (int i = at; i < size && i - at < kMostTag; ++i) {
            if (data[i] == '>')
                return i;
        }
        return size - at >= kMostTag ? -2 : -1;
    }();
    if (tagEnd == -2)
        return 0;
    if (tagEnd < 0)
        return -1;
    const QByteArray tag = QByteArray::fromRawData(data + at, tagEnd - at).toLower();
    const int href = tag.indexOf("href");
    // Rough substring checks on the lowercased tag: "href", then a '#' after it, and "id=" or
    // "name=" anywhere in the tag.
    if (href < 0 || tag.indexOf('#', href) < 0 || (tag.indexOf("id=") < 0 && tag.indexOf("name=") < 0))
        return 0;
    // Its text, inner tags left out: a few characters at most.
    int visible = 0;
    bool inTag = false;
    // Counts visible non-space bytes up to "</a"; 1 to 12 bytes means a short text, e.g. "[12]"
    // gives 4. Multi-byte characters count once per byte.
    for (int i = tagEnd + 1; i < size; ++i) {
        if (i - tagEnd > kMostReferenceText)
            return 0;
        const char c = data[i];
        if (c == '<') {
            if (i + 2 < size && data[i + 1] == '/' && (data[i + 2] == 'a' || data[i + 2] == 'A'))
                return visible > 0 && visible <= 12 ? 1 : 0;
            inTag = true;
        } else if (c == '>') {
            inTag = false;
        } else if (!inTag && !isSpaceByte(c)) {
            ++visible;
        }
    }
    return -1;
}

} // namespace

void NoteReferenceScan::feed(const QByteArray &bytes)
{
    if (found_)
        return;
    // A tag cut at the end of the last chunk is re-read with the new bytes in front of it.
    const QByteArray data = carry_.isEmpty() ? bytes : carry_ + bytes;
    carry_.clear();
    const char *d = data.constData();
    const int size = data.size();
    for (int i = 0; i < size; ++i) {
        const void *lt = memchr(d + i, '<', size_t(size - i));
        if (!lt)
            return;
        i = int(static_cast<const char *>(lt) - d);
        // Three bytes are needed to test "<a" plus a space, so a '<' too near the end is carried.
        if (i + 2 >= size) {
            carry_ = data.mid(i);
            return;
        }
        // Only "<a" followed by whitespace is looked at; "<abbr" or "<a>" are passed over.
        if ((d[i + 1] != 'a' && d[i + 1] != 'A') || !isSpaceByte(d[i + 2]))
            continue;
        const int r = mayBeReference(d, size, i);
        if (r > 0) {
            found_ = true;
            return;
        }
        if (r < 0) {
            // A cut-short tag is carried only when the tail is under 8192 bytes; either way this
            // chunk's scan ends here.
            if (size - i < 4 * kMostTag)
                carry_ = data.mid(i);
            return;
        }
    }
}

void NoteLinks::finish()
{
    // Links by their targets, for the way back.
    QHash<QString, std::vector<int>> toward;
    // Links grouped by target, so the links pointing at a reference's own anchor can be found.
    for (int i = 0; i < int(links_.size()); ++i)
        toward[links_[size_t(i)].target].push_back(i);
    const auto inside = [this](const std::pair<int, int> &of, int document, int element) {
        // Whether element is of's element or inside it.
        if (of.first != document)
            return false;
        const std::vector<Element> &elements = elements_[size_t(document)];
        for (int e = element; e >= 0; e = elements[size_t(e)].parent) {
            if (e == of.second)
                return true;
        }
        return false;
    };
    struct Pair {
        int reference;
        std::vector<int> back;
        int document, block;
        QString target;
    };
    std::vector<Pair> pairs;
    for (int r = 0; r < int(links_.size()); ++r) {
        const Link &ref = links_[size_t(r)];
        // A reference needs an anchor of its own to be linked back to, and mark-like text.
        if (ref.own.empty() || !isMark(ref.text))
            continue;
        const auto target = anchors_.constFind(ref.target);
        // A target that encloses the reference itself is not a note.
        if (target == anchors_.constEnd() || inside(*target, ref.document, ref.element))
            continue;
        std::vector<int> back;
        // Back links are the links aimed at any of the reference's anchors that lie inside the
        // target element.
        for (const QString &own : ref.own) {
            for (const int b : toward.value(own)) {
                if (inside(*target, links_[size_t(b)].document, links_[size_t(b)].element))
                    back.push_back(b);
            }
        }
        if (back.empty())
            continue;
        // The note: the target if it is a block, else the block it begins
        // (an anchor at the start of its paragraph).
        const std::vector<Element> &elements = elements_[size_t(target->first)];
        int block = target->second;
        bool ok = true;
        // Climbing to a block, each step must be inline and its parent's first content: <p><a
        // id="n1">1</a> text</p> gives the p, while an anchor after text does not qualify.
        while (block >= 0 && !elements[size_t(block)].block) {
            if (!elements[size_t(block)].inlined || !elements[size_t(block)].first)
                ok = false;
            block = elements[size_t(block)].parent;
        }
        if (!ok || block < 0 || elements[size_t(block)].heading)
            continue;
        pairs.push_back({r, back, target->first, block, ref.target});
    }
    // A note's block grows to the blocks it begins (a <div> of the note's
    // paragraphs), while they hold no other note.
    std::vector<QHash<int, int>> notesIn(elements_.size());
    // For each element, how many notes' blocks are it or lie inside it.
    for (const Pair &p : pairs) {
        const std::vector<Element> &elements = elements_[size_t(p.document)];
        for (int e = p.block; e >= 0; e = elements[size_t(e)].parent)
            ++notesIn[size_t(p.document)][e];
    }
    for (Pair &p : pairs) {
        const std::vector<Element> &elements = elements_[size_t(p.document)];
        for (;;) {
            const Element &e = elements[size_t(p.block)];
            // Example: <div><p><a id="n1">…</p><p>more</p></div> holding one note grows to the
            // div; with two notes inside, the count is 2 and each stays at its own p.
            if (!e.first || e.parent < 0)
                break;
            const Element &parent = elements[size_t(e.parent)];
            if (!parent.block || parent.outer || notesIn[size_t(p.document)].value(e.parent) != 1)
                break;
            p.block = e.parent;
        }
        const Link &ref = links_[size_t(p.reference)];
        found_[documents_[size_t(ref.document)]].references.insert(ref.element);
        for (const int b : p.back) {
            // A mark or an arrow is left out; a link back of words keeps its words.
            const Link &back = links_[size_t(b)];
            Found &in = found_[documents_[size_t(back.document)]];
            // Text that is a mark or at most two characters, such as "↑" or "1", is dropped;
            // longer words are kept, unlinked.
            if (isMark(back.text) || back.text.simplified().size() <= 2)
                in.backLinks.insert(back.element);
            else
                in.unlinked.insert(back.element);
        }
        Found &f = found_[documents_[size_t(p.document)]];
        // When two references reach the same block, the first pair's target names the note.
        if (!f.notes.contains(p.block))
            f.notes.insert(p.block, p.target);
    }
    // The survey's data is freed, so finish is meant to run once, after every document; only
    // found_ remains.
    elements_.clear();
    elements_.shrink_to_fit();
    links_.clear();
    links_.shrink_to_fit();
    anchors_.clear();
}

bool NoteLinks::isReference(const QString &document, int element) const
{
    // Unknown documents give false here, and an empty name from noteAt.
    const auto f = found_.constFind(document);
    return f != found_.constEnd() && f->references.contains(element);
}

bool NoteLinks::isBackLink(const QString &document, int element) const
{
    const auto f = found_.constFind(document);
    return f != found_.constEnd() && f->backLinks.contains(element);
}

bool NoteLinks::isUnlinked(const QString &document, int element) const
{
    const auto f = found_.constFind(document);
    return f != found_.constEnd() && f->unlinked.contains(element);
}

QString NoteLinks::noteAt(const QString &document, int element) const
{
    const auto f = found_.constFind(document);
    return f == found_.constEnd() ? QString() : f->notes.value(element);
}

} // namespace markup
