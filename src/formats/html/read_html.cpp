/*
 * Reads web pages for the program and describes them. read_html parses the file once into the
 * sink. When the file can be rewound and a quick check finds possible note links, it first surveys
 * the page for links between references and notes, then rewinds. The parse then collects the
 * notes, which are given to the sink after the page. describe_html decodes only the first 256 KiB
 * and takes the title and four meta fields from the part before the body.
 */
#include "read_html.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextCodec>

#include "ExtractionError.h"
#include "document_info.h"
#include "html_charset.h"
#include "helper_FileIO.h"
#include "page_reader.h"
#include "html_reader.h"
#include "readers.h"

namespace {

// As for a part of a package: more than any real page.
constexpr qint64 kMaxPageSize = qint64(256) << 20;

} // namespace

void read_html(const QString &path, DocumentSink &sink)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ExtractionError(QStringLiteral("cannot open the file: %1").arg(file.errorString()));
    if (file.size() > kMaxPageSize)
        throw ExtractionError(QStringLiteral("the page is too large (over 256 MiB)"));
    // Only the ".xhtml" extension, in any case, switches to XHTML parsing.
    const bool xhtml = pathExtension(path).toLower() == QLatin1String(".xhtml");
    // First the links that make notes (a reference and its note that link
    // to each other), then the page.
    markup::NoteLinks links;
    // A sequential device cannot be rewound, so it is read once without note links.
    if (!file.isSequential()) {
        const bool candidates = markup::mayHaveNoteLinks(file);
        // If this seek fails, the survey is skipped but the page is still read.
        if (candidates && file.seek(0)) {
            markup::surveyHtml(file, xhtml, links);
            links.finish();
        }
        // The page pass must start at byte 0 after the check or the survey; failing to rewind is
        // an error.
        if (!file.seek(0))
            throw ExtractionError(QStringLiteral("cannot read the file: %1").arg(file.errorString()));
    }
    if (links.empty()) {
        markup::readHtml(file, sink, xhtml);
    } else {
        markup::Notes notes;
        // notes holds the address of links on this stack, so give runs while links is still alive.
        notes.links = &links;
        markup::readHtml(file, sink, xhtml, &notes);
        notes.give(sink);
    }
    // Read errors during parsing surface only here, after the parse.
    if (file.error() != QFileDevice::NoError)
        throw ExtractionError(QStringLiteral("cannot read the file: %1").arg(file.errorString()));
    ReaderProgress::tick();
}


namespace {

// An attribute's value in a tag's text: name="v", name='v' or name=v.
QString attribute(const QString &tag, const QString &name)
{
    // The leading \s keeps "data-name" from matching "name". The value is double-quoted,
    // single-quoted, or bare up to whitespace or '>', and only the first match counts.
    const QRegularExpression re(QStringLiteral("\\s%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))").arg(name),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(tag);
    if (!m.hasMatch())
        return QString();
    // Only the group of the matched form takes part, so an empty quoted value returns empty.
    for (int i = 1; i <= 3; ++i) {
        if (m.capturedStart(i) >= 0)
            return m.captured(i);
    }
    return QString();
}

// Character references in an attribute or the title: the common named ones
// and the numbered ones.
QString unescape(QString text)
{
    // Only these named references are known; others, such as &eacute;, stay as written.
    static const QRegularExpression ref(QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|amp|lt|gt|quot|apos|nbsp);"));
    QString out;
    int at = 0;
    QRegularExpressionMatchIterator it = ref.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += text.midRef(at, m.capturedStart() - at);
        const QString name = m.captured(1);
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            // "#x41" parses as hex 0x41 and "#65" as decimal 65, both "A"; zero, values past
            // 0x10FFFF or unparsable numbers drop the reference.
            const uint code = name.at(1).toLower() == QLatin1Char('x') ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok);
            if (ok && code > 0 && code <= 0x10ffff)
                out += QString::fromUcs4(&code, 1);
        } else {
            out += name == QLatin1String("amp") ? QStringLiteral("&") : name == QLatin1String("lt") ? QStringLiteral("<")
                 : name == QLatin1String("gt") ? QStringLiteral(">") : name == QLatin1String("quot") ? QStringLiteral("\"")
                 : name == QLatin1String("apos") ? QStringLiteral("'") : QStringLiteral(" ");
        }
        at = m.capturedEnd();
    }
    out += text.midRef(at);
    // Collapses whitespace runs and trims, which also folds each nbsp into one space.
    return out.simplified();
}

// A web page's <title> and its <meta name=...> of author, description,
// keywords and generator, from its head in the charset it is read in.
void describe_html(const QString &path, DocumentInfo &info)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ExtractionError(QStringLiteral("cannot open the file: %1").arg(file.errorString()));
    const QByteArray head = file.read(qint64(1) << 18);
    const bool xhtml = pathExtension(path).toLower() == QLatin1String(".xhtml");
    markup::Charset charset = markup::sniffCharset(head, xhtml);
    // Without a declared charset, the bytes are examined, with the sniffed name passed along.
    if (!charset.declared)
        charset.name = markup::guessCharset(head, charset.name);
    QTextCodec *codec = QTextCodec::codecForName(charset.name);
    // The byte order mark is skipped; an unknown codec name falls back to UTF-8.
    QString text = codec ? codec->toUnicode(head.mid(charset.bomLength)) : QString::fromUtf8(head);
    static const QRegularExpression endHead(QStringLiteral("<body[\\s>]|</head\\s*>"), QRegularExpression::CaseInsensitiveOption);
    // Cuts at the first body start or head end, so body markup is ignored; with neither, the whole
    // decoded text is searched.
    const int end = text.indexOf(endHead);
    if (end >= 0)
        text.truncate(end);
    // Lazy and dot-all: the first title, even one spanning lines.
    static const QRegularExpression title(QStringLiteral("<title[^>]*>(.*?)</title\\s*>"),
                                          QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch t = title.match(text);
    if (t.hasMatch())
        info.title = unescape(t.captured(1));
    static const QRegularExpression meta(QStringLiteral("<meta\\s[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatchIterator it = meta.globalMatch(text);
    while (it.hasNext()) {
        const QString tag = it.next().captured();
        const QString name = attribute(tag, QStringLiteral("name")).toLower();
        const QString content = unescape(attribute(tag, QStringLiteral("content")));
        QString *field = name == QLatin1String("author") ? &info.author
                       : name == QLatin1String("description") ? &info.subject
                       : name == QLatin1String("keywords") ? &info.keywords
                       : name == QLatin1String("generator") ? &info.producer
                       : nullptr;
        // The first meta of each name wins; a meta without a known name is ignored.
        if (field && field->isEmpty())
            *field = content;
    }
}

} // namespace

void installHtmlReader()
{
    Readers::install(Format::Id::Html, read_html);
    Describers::install(Format::Id::Html, describe_html);
}
