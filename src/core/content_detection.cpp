#include "content_detection.h"

#include <atomic>

#include <QFile>

#include "ExtractionError.h"
#include "helper_FileIO.h"
#include "input_file.h"

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

int skipSpace(const QByteArray &head, int at)
{
    while (at < head.size() && isSpace(head.at(at)))
        ++at;
    return at;
}

bool startsWithAt(const QByteArray &head, int at, const char *prefix)
{
    for (int i = 0; prefix[i]; ++i, ++at) {
        if (at >= head.size() || QChar::toLower(uint(uchar(head.at(at)))) != uint(uchar(prefix[i])))
            return false;
    }
    return true;
}

// prefix (lower case) at at, followed by the end of a name (or of the head).
bool nameAt(const QByteArray &head, int at, const char *prefix)
{
    if (!startsWithAt(head, at, prefix))
        return false;
    const int after = at + int(qstrlen(prefix));
    return after >= head.size() || isSpace(head.at(after)) || head.at(after) == '>' || head.at(after) == '/';
}

// Past white space and comments; head.size() when one runs past the head.
int skipSpaceAndComments(const QByteArray &head, int at)
{
    for (;;) {
        at = skipSpace(head, at);
        if (!startsWithAt(head, at, "<!--"))
            return at;
        const int end = head.indexOf("-->", at + 4);
        if (end < 0)
            return head.size();
        at = end + 3;
    }
}

bool looksLikeHtml(const QByteArray &head, int at)
{
    at = skipSpaceAndComments(head, at);
    bool prolog = false;
    if (nameAt(head, at, "<?xml")) {
        const int end = head.indexOf("?>", at);
        if (end < 0)
            return false;
        at = skipSpaceAndComments(head, end + 2);
        prolog = true;
    }
    if (startsWithAt(head, at, "<!doctype")) {
        if (nameAt(head, skipSpace(head, at + 9), "html"))
            return true;
        return false;
    }
    if (nameAt(head, at, "<html"))
        return true;
    // An XML document's root must be html; a page's start tags may be left out.
    return !prolog && (nameAt(head, at, "<head") || nameAt(head, at, "<body"));
}

// XML whose root element is FictionBook, in any namespace or none.
bool looksLikeFictionBook(const QByteArray &head, int at)
{
    at = skipSpaceAndComments(head, at);
    if (nameAt(head, at, "<?xml")) {
        const int end = head.indexOf("?>", at);
        if (end < 0)
            return false;
        at = skipSpaceAndComments(head, end + 2);
    }
    if (startsWithAt(head, at, "<!doctype")) { // its reader refuses it, saying so
        const int close = head.indexOf('>', at);
        const int subset = head.indexOf('[', at);
        const int end = subset >= 0 && subset < close ? head.indexOf("]>", subset) : close;
        if (end < 0)
            return false;
        at = skipSpaceAndComments(head, end + (end == close ? 1 : 2));
    }
    if (at >= head.size() || head.at(at) != '<')
        return false;
    int end = at + 1;
    while (end < head.size() && !isSpace(head.at(end)) && head.at(end) != '>' && head.at(end) != '/')
        ++end;
    const QByteArray name = head.mid(at + 1, end - at - 1);
    const int colon = name.lastIndexOf(':');
    return name.mid(colon + 1) == "FictionBook" && end < head.size();
}

// Valid UTF-8 without NULs; a sequence cut short by the head's end counts.
bool looksLikeUtf8Text(const QByteArray &head, int at)
{
    const int n = head.size();
    while (at < n) {
        const uchar c = uchar(head.at(at));
        if (c == 0)
            return false;
        int more = 0;
        if (c < 0x80)
            more = 0;
        else if (c >= 0xc2 && c <= 0xdf)
            more = 1;
        else if (c >= 0xe0 && c <= 0xef)
            more = 2;
        else if (c >= 0xf0 && c <= 0xf4)
            more = 3;
        else
            return false;
        for (int i = 1; i <= more; ++i) {
            if (at + i >= n)
                return true;
            if ((uchar(head.at(at + i)) & 0xc0) != 0x80)
                return false;
        }
        at += more + 1;
    }
    return true;
}

// A UTF-16 head's ASCII as bytes (anything else as 0x80), for its markup.
QByteArray asciiOfUtf16(const QByteArray &head, bool littleEndian)
{
    QByteArray ascii;
    for (int i = 2; i + 1 < head.size(); i += 2) {
        const uchar low = uchar(head.at(littleEndian ? i : i + 1));
        const uchar high = uchar(head.at(littleEndian ? i + 1 : i));
        ascii += char(high == 0 && low < 0x80 && low != 0 ? low : 0x80);
    }
    return ascii;
}

ContentKind markupOrText(const QByteArray &head, int at, bool utf8)
{
    const int start = skipSpace(head, at);
    if (startsWithAt(head, start, "{\\rtf"))
        return ContentKind::Rtf;
    if (looksLikeHtml(head, start))
        return ContentKind::Html;
    if (looksLikeFictionBook(head, start))
        return ContentKind::FictionBook;
    if (head.left(1024).contains("%PDF-")) // what a PDF reader skips to
        return ContentKind::Pdf;
    return !utf8 || looksLikeUtf8Text(head, at) ? ContentKind::Text : ContentKind::Unknown;
}

std::atomic<InnerInspector> inspector{nullptr};
std::atomic<Recognizer> recognizer{nullptr};

// A file of no kind our own readers take, as another library takes it.
const Format *recognized(const QString &path, const Format &named, ContentKind kind, bool inspect)
{
    const Recognizer recognize = inspect ? recognizer.load() : nullptr;
    return recognize ? recognize(path, named, kind) : nullptr;
}

QString article(const QString &name)
{
    // An initialism is said letter by letter, "an" before a vowel's sound:
    // "an HTML", "an ODT"; a word by its first letter: "an AbiWord".
    if (name.toUpper() != name)
        return QStringLiteral("AEIOU").contains(name.left(1).toUpper()) ? QStringLiteral("an ") : QStringLiteral("a ");
    return QStringLiteral("AEFHILMNORSX").contains(name.left(1)) ? QStringLiteral("an ") : QStringLiteral("a ");
}

// "not a PDF", "not a DOCX document".
QString notA(const Format &named)
{
    if (named.paged())
        return QStringLiteral("not ") + article(named.name) + named.name;
    return QStringLiteral("not ") + article(named.name) + named.name + QStringLiteral(" document");
}

bool isPackage(Format::Id id)
{
    switch (id) {
    case Format::Id::Docx:
    case Format::Id::Pptx:
    case Format::Id::Xlsx:
    case Format::Id::Epub:
    case Format::Id::Odt:
    case Format::Id::Ods:
    case Format::Id::Odp:
        return true;
    default:
        return false;
    }
}

bool isOpenDocument(Format::Id id)
{
    return id == Format::Id::Odt || id == Format::Id::Ods || id == Format::Id::Odp;
}

// Whether a file of that name may be any text: its reader judges the text.
bool textName(const QString &path, const Format &named)
{
    if (named.id == Format::Id::Html || named.id == Format::Id::Rtf)
        return true;
    // OpenDocument's flat files are XML.
    const QString extension = pathExtension(path).toLower();
    return extension == QLatin1String(".fodt") || extension == QLatin1String(".fods")
        || extension == QLatin1String(".fodp");
}

const Format &ofInner(InnerKind inner)
{
    switch (inner) {
    case InnerKind::Docx: return format(Format::Id::Docx);
    case InnerKind::Pptx: return format(Format::Id::Pptx);
    case InnerKind::Xlsx: return format(Format::Id::Xlsx);
    case InnerKind::Odt: return format(Format::Id::Odt);
    case InnerKind::Ods: return format(Format::Id::Ods);
    case InnerKind::Odp: return format(Format::Id::Odp);
    default: return format(Format::Id::Epub);
    }
}

QByteArray readHead(const QString &path)
{
    const int fd = InputFile::open(path);
    QFile file;
    QByteArray head;
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        head = file.read(kContentHeadBytes);
    file.close();
    InputFile::close(fd);
    return head;
}

// inspect false: from the first bytes alone, never a library over the file.
const Format &decide(const QString &path, bool inspect)
{
    const Format *const named = formatFor(path);
    if (!named)
        throw ExtractionError(Detection::notADocumentReason(path));
    const bool word = named->id == Format::Id::Doc;
    // Office 97-2003's names: a compound file under any of them goes to
    // LibreOffice, which tells Word's, Excel's and PowerPoint's apart itself.
    const bool legacy = word || named->id == Format::Id::Xls || named->id == Format::Id::Ppt;
    const QByteArray head = readHead(path);
    const ContentKind kind = sniffContent(head);
    switch (kind) {
    case ContentKind::Pdf:
        return format(Format::Id::Pdf);
    case ContentKind::Rtf:
        return format(Format::Id::Rtf);
    case ContentKind::Html:
        // Word saves web pages under its own names; under any other name of
        // ours a page is a server's error or sign-in page, not the document.
        if (word || named->id == Format::Id::Html)
            return format(Format::Id::Html);
        throw ExtractionError(QStringLiteral("an HTML page, ") + notA(*named));
    case ContentKind::FictionBook:
        return format(Format::Id::FictionBook);
    case ContentKind::Zip:
    case ContentKind::Compound: {
        const InnerInspector look = inspect ? inspector.load() : nullptr;
        const InnerKind inner = look ? look(path, kind) : InnerKind::Unclear;
        switch (inner) {
        case InnerKind::EncryptedPackage:
            throw ExtractionError(QStringLiteral("the document is locked with a password"));
        case InnerKind::Unreadable:
        case InnerKind::Unclear:
            // Its own reader says what is wrong with a damaged package.
            if (kind == ContentKind::Zip && isPackage(named->id))
                return *named;
            break;
        case InnerKind::Other:
            break;
        default:
            return ofInner(inner);
        }
        if (const Format *other = recognized(path, *named, kind, inspect))
            return *other;
        if (kind == ContentKind::Zip)
            throw ExtractionError(QStringLiteral("a zip archive, ") + notA(*named));
        if (legacy)
            return *named; // Office's own: LibreOffice reads it
        throw ExtractionError(QStringLiteral("an Office 97-2003 document, ") + notA(*named));
    }
    case ContentKind::Text:
        if (textName(path, *named) || (isOpenDocument(named->id) && head.contains("<office:document")))
            return *named; // a flat OpenDocument file under a package's name too
        if (const Format *other = recognized(path, *named, kind, inspect))
            return *other;
        throw ExtractionError(QStringLiteral("a text file, ") + notA(*named));
    case ContentKind::Unknown:
        if (const Format *other = recognized(path, *named, kind, inspect))
            return *other;
        break;
    case ContentKind::Empty:
        break;
    }
    // Nothing we know the content by: the name's reader says what is wrong.
    if (!legacy)
        return *named;
    if (kind == ContentKind::Empty)
        throw ExtractionError(QStringLiteral("the file is empty"));
    return *named; // an older word processor's, which LibreOffice may know
}

} // namespace

ContentKind sniffContent(const QByteArray &head)
{
    if (head.isEmpty())
        return ContentKind::Empty;
    if (head.startsWith("%PDF-"))
        return ContentKind::Pdf;
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06") || head.startsWith("PK\x07\x08"))
        return ContentKind::Zip;
    if (head.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
        return ContentKind::Compound;
    if (head.startsWith("\xEF\xBB\xBF"))
        return markupOrText(head, 3, true);
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return markupOrText(asciiOfUtf16(head, head.at(0) == '\xFF'), 0, false);
    return markupOrText(head, 0, true);
}

namespace Detection {

void install(InnerInspector inspect)
{
    inspector.store(inspect);
}

void installRecognizer(Recognizer recognize)
{
    recognizer.store(recognize);
}

QString notADocumentReason(const QString &path)
{
    if (pathExtension(path).compare(QLatin1String(".txt"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("a text file: nothing to convert");
    return unknownFormatReason();
}

const Format &readAs(const QString &path)
{
    return decide(path, true);
}

bool readsAsPaged(const QString &path)
{
    try {
        return decide(path, false).paged();
    } catch (const ExtractionError &) {
        return false; // the reader that is asked says why
    }
}

} // namespace Detection
