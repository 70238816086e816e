/*
 * Surveys a FictionBook book and drives the passes that turn it into document events. read_fb2
 * loads the whole file, capped at 256 MiB, and surveys it. It emits the title as a level-1
 * heading, then passes the same bytes to readBodies. Only when the survey found note sections does
 * it call readNotes, between beginNotes and endNotes. The survey walks the XML once, tracking the
 * depth of each open element of interest. It collects the title, the ids of note sections, and the
 * target and text of each '#' reference, then gives every note a distinct mark.
 */
#include "fb2_reader.h"

#include <QFile>
#include <QSet>

#include "ExtractionError.h"
#include "fb2_book.h"
#include "page_reader.h"
#include "readers.h"

namespace fb2 {

namespace {

// More than any real book, images and all.
constexpr qint64 kMostBytes = qint64(256) << 20;

bool isSpaceOrBracket(QChar c)
{
    // Brackets are trimmed as well as spaces, so "[1]", "{*}" and "(2)" all yield a bare mark.
    return c.isSpace() || QStringLiteral("[]{}()").contains(c);
}

// A reference's text as a mark: "[1]" shows 1.
QString markOf(const QString &text)
{
    int from = 0;
    int to = text.size();
    while (from < to && isSpaceOrBracket(text.at(from)))
        ++from;
    while (to > from && isSpaceOrBracket(text.at(to - 1)))
        --to;
    // Trims from both ends and keeps at most 16 characters: " [12] " gives "12"; "[]" gives an
    // empty mark, which the survey later replaces with a number.
    return text.mid(from, qMin(to - from, 16));
}

} // namespace

QStringRef localName(const QStringRef &qualified)
{
    const int colon = qualified.lastIndexOf(QLatin1Char(':'));
    // With namespace processing off, prefixes are dropped by hand: "fb:section" gives "section",
    // "l:href" gives "href".
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

QString attribute(const QXmlStreamAttributes &attributes, const char *name)
{
    for (const QXmlStreamAttribute &a : attributes) {
        // The first attribute whose local name matches wins, whatever its prefix; no match returns
        // an empty string, the same as an empty value.
        if (localName(a.qualifiedName()) == QLatin1String(name))
            return a.value().toString();
    }
    return QString();
}

bool isNotesBody(const QXmlStreamAttributes &attributes, int bodyIndex)
{
    const QString name = attribute(attributes, "name").trimmed().toLower();
    if (name == QLatin1String("notes") || name == QLatin1String("comments") || name == QLatin1String("footnotes"))
        return true;
    // The first body is text even when named; a later body counts as notes only when its name is
    // non-empty.
    return bodyIndex > 0 && !name.isEmpty();
}

void throwTooDeep()
{
    throw ExtractionError(QStringLiteral("the book nests its elements more than %1 deep").arg(kMostDepth));
}

Survey survey(const QByteArray &book)
{
    Survey s;
    QXmlStreamReader xml(book);
    xml.setNamespaceProcessing(false); // undeclared prefixes are no error here
    xml.setEntityExpansionLimit(0);
    int depth = 0;
    bool root = false;
    int bodies = 0;
    bool notesBody = false;
    int noteDepth = 0;                // inside a note's section: its depth
    int titleInfo = 0, bookTitle = 0; // their depths, when open
    int link = 0;                     // an open reference's depth
    QString linkTarget, linkText;
    QVector<QPair<QString, QString>> references; // target, text, in order
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            // Any DTD is refused as soon as it is met.
            throw ExtractionError(QStringLiteral("the book declares a DTD, which is refused"));
        case QXmlStreamReader::StartElement: {
            const QStringRef name = localName(xml.qualifiedName());
            // The root counts as depth 1.
            if (++depth > kMostDepth)
                throwTooDeep();
            // The first element must be FictionBook; nothing else is checked on it.
            if (!root) {
                if (name != QLatin1String("FictionBook"))
                    throw ExtractionError(QStringLiteral("not a FictionBook document"));
                root = true;
                break;
            }
            // Depth 2 holds the root's children: each body is numbered in order and decides
            // whether what follows is notes, and any other child, such as description or binary,
            // ends a notes body.
            if (depth == 2 && name == QLatin1String("body")) {
                notesBody = isNotesBody(xml.attributes(), bodies++);
            } else if (depth == 2) {
                notesBody = false;
            }
            // book-title counts only as a direct child of a title-info at depth 3, so titles
            // elsewhere are ignored.
            if (depth == 3 && name == QLatin1String("title-info"))
                titleInfo = depth;
            else if (titleInfo && depth == titleInfo + 1 && name == QLatin1String("book-title"))
                bookTitle = depth;
            // Only outermost sections with a non-empty, unseen id become notes; noteDepth holds
            // until that section's end tag, so nested sections belong to their note.
            if (notesBody && !noteDepth && name == QLatin1String("section")) {
                const QString id = attribute(xml.attributes(), "id");
                if (!id.isEmpty() && !s.marks.contains(id)) {
                    s.marks.insert(id, QString());
                    s.notes << id;
                    noteDepth = depth;
                }
            }
            // Only unnested references outside notes bodies, with same-document targets, count:
            // "#n1" targets "n1".
            if (!notesBody && !link && name == QLatin1String("a")) {
                const QString href = attribute(xml.attributes(), "href");
                if (href.startsWith(QLatin1Char('#'))) {
                    link = depth;
                    linkTarget = href.mid(1);
                    linkText.clear();
                }
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            // Each recorded depth is cleared when the element at that depth ends, before depth
            // drops.
            if (depth == bookTitle)
                bookTitle = 0;
            if (depth == titleInfo)
                titleInfo = 0;
            if (depth == noteDepth)
                noteDepth = 0;
            // The reference is stored at its end tag, so its text includes all nested text.
            if (depth == link) {
                link = 0;
                references.append({linkTarget, linkText});
            }
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (bookTitle)
                s.title += xml.text();
            // The check comes before appending, so one chunk may push the text past 64.
            if (link && linkText.size() < 64)
                linkText += xml.text();
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        throw ExtractionError(QStringLiteral("the book is not well-formed XML: %1 (line %2)")
                                  .arg(xml.errorString())
                                  .arg(xml.lineNumber()));
    if (!root)
        throw ExtractionError(QStringLiteral("not a FictionBook document"));
    // Collapses the whitespace runs left by line breaks and nested elements.
    s.title = s.title.simplified();

    // A note is shown by its first reference's text ("1", "*"), unless
    // another note shows that already; else by a number of its own.
    QSet<QString> used;
    // References are taken in document order. If notes n1 and n2 are both shown "[1]", n1 gets "1"
    // and n2 stays empty.
    for (const auto &r : references) {
        auto it = s.marks.find(r.first);
        if (it == s.marks.end() || !it->isEmpty())
            continue;
        const QString mark = markOf(r.second);
        if (!mark.isEmpty() && !used.contains(mark)) {
            *it = mark;
            used.insert(mark);
        }
    }
    // Unmarked notes, in book order, take the smallest unused number: n2 tries "1", which is
    // taken, and gets "2".
    int next = 1;
    for (const QString &id : s.notes) {
        QString &mark = s.marks[id];
        while (mark.isEmpty()) {
            const QString n = QString::number(next++);
            if (!used.contains(n)) {
                mark = n;
                used.insert(n);
            }
        }
    }
    return s;
}

} // namespace fb2

void read_fb2(const QString &path, DocumentSink &sink)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ExtractionError(QStringLiteral("cannot open the file: %1").arg(file.errorString()));
    if (file.size() > fb2::kMostBytes)
        throw ExtractionError(QStringLiteral("the book is too large (over 256 MiB)"));
    // Reads one byte past the limit, so a file larger than its reported size is still caught by
    // the check below.
    const QByteArray book = file.read(fb2::kMostBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw ExtractionError(QStringLiteral("cannot read the file: %1").arg(file.errorString()));
    if (book.size() > fb2::kMostBytes)
        throw ExtractionError(QStringLiteral("the book is too large (over 256 MiB)"));
    const fb2::Survey survey = fb2::survey(book);
    // One progress tick after each pass.
    ReaderProgress::tick();
    if (!survey.title.isEmpty()) {
        Doc::Block heading;
        heading.kind = Doc::BlockKind::Heading;
        heading.level = 1;
        sink.beginBlock(heading);
        sink.text(survey.title);
        sink.endBlock();
    }
    fb2::readBodies(book, survey, sink);
    ReaderProgress::tick();
    if (!survey.notes.isEmpty()) {
        sink.beginNotes();
        fb2::readNotes(book, survey, sink);
        sink.endNotes();
    }
    ReaderProgress::tick();
}

void installFb2Reader()
{
    Readers::install(Format::Id::FictionBook, read_fb2);
}
