#include "helper_DOCXtoText.h"

#include <algorithm>
#include <list>
#include <optional>
#include <vector>

#include <QFile>
#include <QUrl>
#include <QXmlStreamReader>

#include <zip.h>

#include "ExtractionError.h"
#include "helper_TextLimit.h"

namespace {

// Limits on one part of the package, so that a small hostile file cannot make
// us inflate gigabytes: a hard cap, and a ratio cap for anything sizeable.
constexpr zip_uint64_t kMaxPartSize = zip_uint64_t(256) << 20;
constexpr zip_uint64_t kRatioCheckedAbove = zip_uint64_t(1) << 20;
constexpr zip_uint64_t kMaxCompressionRatio = 1000;

const QString kWordNs = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kWordStrictNs = QStringLiteral("http://purl.oclc.org/ooxml/wordprocessingml/main");
const QString kCompatNs = QStringLiteral("http://schemas.openxmlformats.org/markup-compatibility/2006");

// ---------------------------------------------------------------- the package

class Package {
public:
    explicit Package(const QString &path)
    {
#ifdef Q_OS_WIN
        const QByteArray name = path.toUtf8(); // libzip takes UTF-8 names on Windows
#else
        const QByteArray name = QFile::encodeName(path);
#endif
        int code = 0;
        archive_ = zip_open(name.constData(), ZIP_RDONLY, &code);
        if (!archive_) {
            if (code == ZIP_ER_NOZIP)
                throw ExtractionError(QStringLiteral("the file is not a DOCX document (not a zip package)"));
            if (code == ZIP_ER_INCONS)
                throw ExtractionError(QStringLiteral("the zip package is damaged"));
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            const QString message = QString::fromLocal8Bit(zip_error_strerror(&error));
            zip_error_fini(&error);
            throw ExtractionError(QStringLiteral("cannot open the file: %1").arg(message));
        }
    }
    ~Package() { zip_discard(archive_); }
    Package(const Package &) = delete;
    Package &operator=(const Package &) = delete;

    // The bytes of a part, or nothing when the package has no such part.
    std::optional<QByteArray> read(const QString &partName)
    {
        const QByteArray name = partName.toUtf8();
        zip_int64_t index = zip_name_locate(archive_, name.constData(), 0);
        if (index < 0) // part names are case-insensitive in a package
            index = zip_name_locate(archive_, name.constData(), ZIP_FL_NOCASE);
        if (index < 0)
            return std::nullopt;

        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive_, zip_uint64_t(index), 0, &st) != 0
            || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
            throw ExtractionError(QStringLiteral("the part %1 cannot be read").arg(partName));
        if (st.size > kMaxPartSize)
            throw ExtractionError(QStringLiteral("the part %1 is too large (over 256 MiB uncompressed)").arg(partName));
        if (st.size > kRatioCheckedAbove && st.size > st.comp_size * kMaxCompressionRatio)
            throw ExtractionError(QStringLiteral("the part %1 is compressed more than 1000:1 (a zip bomb)").arg(partName));

        zip_file_t *file = zip_fopen_index(archive_, zip_uint64_t(index), 0);
        if (!file)
            throw ExtractionError(QStringLiteral("the part %1 cannot be read: %2")
                                      .arg(partName, QString::fromLocal8Bit(zip_strerror(archive_))));
        QByteArray data(int(st.size), Qt::Uninitialized);
        zip_uint64_t done = 0;
        bool failed = false;
        while (done < st.size) {
            const zip_int64_t n = zip_fread(file, data.data() + done, st.size - done);
            if (n <= 0) {
                failed = true;
                break;
            }
            done += zip_uint64_t(n);
        }
        // The declared size is all we ever inflate: more data than that means
        // the headers lie.
        char extra;
        if (!failed && zip_fread(file, &extra, 1) != 0)
            failed = true;
        zip_fclose(file);
        if (failed)
            throw ExtractionError(QStringLiteral("the part %1 is damaged").arg(partName));
        return data;
    }

private:
    zip_t *archive_ = nullptr;
};

// ------------------------------------------------------------------ XML basics

// A reader that refuses any DTD: no Office part has one, and a DTD is the only
// way to declare the entities of an expansion attack.
void prepareReader(QXmlStreamReader &xml)
{
    xml.setNamespaceProcessing(true);
    xml.setEntityExpansionLimit(0);
}

[[noreturn]] void throwXmlError(const QString &partName, const QXmlStreamReader &xml)
{
    throw ExtractionError(QStringLiteral("the part %1 is not well-formed XML: %2").arg(partName, xml.errorString()));
}

[[noreturn]] void throwDtd(const QString &partName)
{
    throw ExtractionError(QStringLiteral("the part %1 declares a DTD, which is refused").arg(partName));
}

bool isWordNs(const QStringRef &ns) { return ns == kWordNs || ns == kWordStrictNs; }

// A WordprocessingML attribute, written with or without the w: prefix.
QStringRef wordAttribute(const QXmlStreamAttributes &attributes, QLatin1String name)
{
    for (const QXmlStreamAttribute &a : attributes) {
        if (a.name() == name && (a.namespaceUri().isEmpty() || isWordNs(a.namespaceUri())))
            return a.value();
    }
    return QStringRef();
}

// ------------------------------------------------------------- relationships

struct Relationship {
    QString type;
    QString target; // resolved to a part name, without a leading slash
};

// "word/document.xml" -> "word/_rels/document.xml.rels"
QString relationshipsPartOf(const QString &partName)
{
    const int slash = partName.lastIndexOf(QLatin1Char('/'));
    return partName.left(slash + 1) + QStringLiteral("_rels/") + partName.mid(slash + 1) + QStringLiteral(".rels");
}

// Resolves a relationship target against the folder of its source part.
QString resolveTarget(const QString &sourceFolder, const QString &target)
{
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    const QString joined = decoded.startsWith(QLatin1Char('/')) ? decoded : sourceFolder + QLatin1Char('/') + decoded;
    QStringList parts;
    for (const QString &segment : joined.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << segment;
    }
    return parts.join(QLatin1Char('/'));
}

std::vector<Relationship> readRelationships(Package &package, const QString &sourcePart)
{
    const QString relsName = sourcePart.isEmpty() ? QStringLiteral("_rels/.rels") : relationshipsPartOf(sourcePart);
    const std::optional<QByteArray> data = package.read(relsName);
    if (!data)
        return {};
    const QString sourceFolder = sourcePart.left(std::max(0, sourcePart.lastIndexOf(QLatin1Char('/'))));

    std::vector<Relationship> relationships;
    QXmlStreamReader xml(*data);
    prepareReader(xml);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD)
            throwDtd(relsName);
        if (token != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Relationship"))
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (attributes.value(QLatin1String("TargetMode")) == QLatin1String("External"))
            continue;
        relationships.push_back({attributes.value(QLatin1String("Type")).toString(),
                                 resolveTarget(sourceFolder, attributes.value(QLatin1String("Target")).toString())});
    }
    if (xml.hasError())
        throwXmlError(relsName, xml);
    return relationships;
}

std::optional<QString> targetOfType(const std::vector<Relationship> &relationships, QLatin1String typeSuffix)
{
    for (const Relationship &r : relationships) {
        if (r.type.endsWith(typeSuffix) && !r.target.isEmpty())
            return r.target;
    }
    return std::nullopt;
}

// ------------------------------------------------------------ the text itself

// The character of a w:sym, or nothing for codes that only mean something in
// a symbol font (the private use area) or are no character at all.
QString symbolText(const QStringRef &code)
{
    bool ok = false;
    const uint value = code.toUInt(&ok, 16);
    const bool real = ok && value >= 0x20 && value <= 0x10FFFF
        && !(value >= 0x7F && value <= 0x9F)
        && !(value >= 0xD800 && value <= 0xDFFF)
        && !(value >= 0xE000 && value <= 0xF8FF)
        && value < 0xF0000
        && !(value >= 0xFDD0 && value <= 0xFDEF)
        && (value & 0xFFFE) != 0xFFFE;
    if (!real)
        return QString();
    const char32_t ch = value;
    return QString::fromUcs4(&ch, 1);
}

// Elements whose whole subtree holds no text we keep: deletions, field
// instructions, and the property elements (w:pPr also holds tab stops, which
// are w:tab elements too).
bool isSkippedWordElement(const QStringRef &name)
{
    static const QStringList skipped = {
        QStringLiteral("del"),     QStringLiteral("moveFrom"), QStringLiteral("delText"),
        QStringLiteral("instrText"), QStringLiteral("delInstrText"), QStringLiteral("pPr"),
        QStringLiteral("rPr"),     QStringLiteral("sectPr"),   QStringLiteral("tblPr"),
        QStringLiteral("tblPrEx"), QStringLiteral("tblGrid"),  QStringLiteral("trPr"),
        QStringLiteral("tcPr"),    QStringLiteral("sdtPr"),    QStringLiteral("sdtEndPr"),
    };
    for (const QString &s : skipped) {
        if (name == s)
            return true;
    }
    return false;
}

bool isSeparatorNote(const QXmlStreamReader &xml)
{
    if (xml.name() != QLatin1String("footnote") && xml.name() != QLatin1String("endnote"))
        return false;
    const QStringRef type = wordAttribute(xml.attributes(), QLatin1String("type"));
    return !type.isEmpty() && type != QLatin1String("normal");
}

// The paragraphs of one story part (the body, the footnotes or the endnotes),
// in reading order, each as one line of text.
class StoryReader {
public:
    QStringList read(const QByteArray &data, const QString &partName)
    {
        QXmlStreamReader xml(data);
        prepareReader(xml);
        while (!xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::DTD:
                throwDtd(partName);
            case QXmlStreamReader::StartElement:
                startElement(xml);
                break;
            case QXmlStreamReader::EndElement:
                endElement(xml);
                break;
            case QXmlStreamReader::Characters:
                if (skipDepth_ == 0 && inText_ && textVisible())
                    paragraphs_.back().text += xml.text();
                break;
            default:
                break;
            }
        }
        if (xml.hasError())
            throwXmlError(partName, xml);
        return QStringList(output_.begin(), output_.end());
    }

private:
    struct Paragraph {
        QString text;
        // Paragraphs of text boxes anchored here. A list, so that handing them
        // to the enclosing paragraph is a splice: nesting is not quadratic.
        std::list<QString> after;
    };

    // An element we act on when it ends.
    enum class Kind { Other, Paragraph, Text, AlternateContent };

    void append(QChar c)
    {
        if (!paragraphs_.empty() && textVisible())
            paragraphs_.back().text += c;
    }
    void append(const QString &s)
    {
        if (!paragraphs_.empty() && textVisible())
            paragraphs_.back().text += s;
    }

    // Text between a complex field's begin and separate is its instruction.
    bool textVisible() const
    {
        return fieldsInInstruction_ == 0;
    }

    void skip() { skipDepth_ = 1; }

    void startElement(const QXmlStreamReader &xml)
    {
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return;
        }
        const QStringRef ns = xml.namespaceUri();
        const QStringRef name = xml.name();
        Kind kind = Kind::Other;

        if (ns == kCompatNs) {
            if (name == QLatin1String("AlternateContent")) {
                choiceTaken_.push_back(false);
                kind = Kind::AlternateContent;
            } else if (name == QLatin1String("Choice") || name == QLatin1String("Fallback")) {
                // Only the first branch: the others hold the same content again.
                if (choiceTaken_.empty() || choiceTaken_.back())
                    return skip();
                choiceTaken_.back() = true;
            }
        } else if (isWordNs(ns)) {
            if (isSkippedWordElement(name) || isSeparatorNote(xml))
                return skip();
            if (name == QLatin1String("p")) {
                paragraphs_.emplace_back();
                kind = Kind::Paragraph;
            } else if (name == QLatin1String("t")) {
                inText_ = !paragraphs_.empty();
                kind = Kind::Text;
            } else if (name == QLatin1String("tab") || name == QLatin1String("ptab")) {
                append(QLatin1Char('\t'));
            } else if (name == QLatin1String("br")) {
                const QStringRef type = wordAttribute(xml.attributes(), QLatin1String("type"));
                if (type.isEmpty() || type == QLatin1String("textWrapping"))
                    append(QLatin1Char('\n'));
            } else if (name == QLatin1String("cr")) {
                append(QLatin1Char('\n'));
            } else if (name == QLatin1String("noBreakHyphen")) {
                append(QLatin1Char('-'));
            } else if (name == QLatin1String("sym")) {
                append(symbolText(wordAttribute(xml.attributes(), QLatin1String("char"))));
            } else if (name == QLatin1String("fldChar")) {
                const QStringRef type = wordAttribute(xml.attributes(), QLatin1String("fldCharType"));
                if (type == QLatin1String("begin")) {
                    fields_.push_back(false);
                    ++fieldsInInstruction_;
                } else if (type == QLatin1String("separate") && !fields_.empty() && !fields_.back()) {
                    fields_.back() = true;
                    --fieldsInInstruction_;
                } else if (type == QLatin1String("end") && !fields_.empty()) {
                    if (!fields_.back())
                        --fieldsInInstruction_;
                    fields_.pop_back();
                }
            }
        }
        open_.push_back(kind);
    }

    void endElement(const QXmlStreamReader &)
    {
        if (skipDepth_ > 0) {
            --skipDepth_;
            return;
        }
        if (open_.empty())
            return;
        const Kind kind = open_.back();
        open_.pop_back();
        switch (kind) {
        case Kind::Paragraph: {
            Paragraph done = std::move(paragraphs_.back());
            paragraphs_.pop_back();
            std::list<QString> &target = paragraphs_.empty() ? output_ : paragraphs_.back().after;
            target.push_back(std::move(done.text));
            target.splice(target.end(), done.after);
            break;
        }
        case Kind::Text:
            inText_ = false;
            break;
        case Kind::AlternateContent:
            choiceTaken_.pop_back();
            break;
        case Kind::Other:
            break;
        }
    }

    std::list<QString> output_;
    std::vector<Paragraph> paragraphs_; // open paragraphs, innermost last
    std::vector<Kind> open_;            // open elements outside skipped subtrees
    std::vector<bool> choiceTaken_;     // per open mc:AlternateContent
    std::vector<bool> fields_;          // open complex fields: past their separator?
    int fieldsInInstruction_ = 0;       // open fields not yet past their separator
    int skipDepth_ = 0;
    bool inText_ = false;
};

QStringList readStory(Package &package, const QString &partName)
{
    const std::optional<QByteArray> data = package.read(partName);
    if (!data)
        return {};
    return StoryReader().read(*data, partName);
}

} // namespace

QString convert_docx_to_txt(const QString &path)
{
    Package package(path);

    const std::optional<QString> mainPart =
        targetOfType(readRelationships(package, QString()), QLatin1String("/officeDocument"));
    if (!mainPart)
        throw ExtractionError(QStringLiteral("the package has no main document part"));
    const std::optional<QByteArray> body = package.read(*mainPart);
    if (!body)
        throw ExtractionError(QStringLiteral("the main document part %1 is missing").arg(*mainPart));

    QStringList paragraphs = StoryReader().read(*body, *mainPart);

    const std::vector<Relationship> related = readRelationships(package, *mainPart);
    QStringList notes;
    if (const auto footnotes = targetOfType(related, QLatin1String("/footnotes")))
        notes << readStory(package, *footnotes);
    if (const auto endnotes = targetOfType(related, QLatin1String("/endnotes")))
        notes << readStory(package, *endnotes);
    if (!notes.isEmpty())
        paragraphs << QString() << notes;

    // The parts' size limits already bound this text; the check keeps the
    // one rule for every document.
    QString text = paragraphs.join(QLatin1Char('\n'));
    TextLimit().add(text);
    return text;
}
