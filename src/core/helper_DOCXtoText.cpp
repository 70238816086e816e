#include "helper_DOCXtoText.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <QFile>
#include <QIODevice>
#include <QUrl>
#include <QXmlStreamReader>

#include <zip.h>

#include "ExtractionError.h"
#include "helper_DocxNumbering.h"
#include "helper_SymbolFonts.h"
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
const QString kMathNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/math");
const QString kDiagramNs = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/diagram");
const QString kDrawingNs = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");

// ---------------------------------------------------------------- the package

// One part of the package, inflated as it is read, never past the size its
// header declares: a story of hundreds of megabytes is never held whole.
class PartDevice : public QIODevice {
public:
    PartDevice(zip_file_t *file, zip_uint64_t size, const QString &partName)
        : file_(file), size_(size), partName_(partName)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~PartDevice() override { zip_fclose(file_); }

    bool isSequential() const override { return true; }
    qint64 size() const override { return qint64(size_); }
    qint64 bytesAvailable() const override { return qint64(size_ - done_) + QIODevice::bytesAvailable(); }

    // After the last read: throws when the part ended early or goes on past
    // its declared size (the headers lie).
    void finish()
    {
        char extra;
        if (!failed_ && (done_ < size_ || zip_fread(file_, &extra, 1) != 0))
            failed_ = true;
        if (failed_)
            throw ExtractionError(QStringLiteral("the part %1 is damaged").arg(partName_));
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (failed_ || done_ >= size_ || maxSize <= 0)
            return 0; // the end, for the XML reader; finish() says which
        const zip_int64_t n = zip_fread(file_, data, std::min<zip_uint64_t>(zip_uint64_t(maxSize), size_ - done_));
        if (n <= 0) {
            failed_ = true;
            return 0;
        }
        done_ += zip_uint64_t(n);
        return qint64(n);
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    zip_file_t *file_;
    zip_uint64_t size_;
    zip_uint64_t done_ = 0;
    bool failed_ = false;
    QString partName_;
};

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

    // A part as a device that inflates it as it is read, or null when the
    // package has no such part. Its limits are checked first.
    std::unique_ptr<PartDevice> open(const QString &partName)
    {
        const QByteArray name = partName.toUtf8();
        zip_int64_t index = zip_name_locate(archive_, name.constData(), 0);
        if (index < 0) // part names are case-insensitive in a package
            index = zip_name_locate(archive_, name.constData(), ZIP_FL_NOCASE);
        if (index < 0)
            return nullptr;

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
        return std::make_unique<PartDevice>(file, st.size, partName);
    }

    // The bytes of a part, or nothing when the package has no such part.
    std::optional<QByteArray> read(const QString &partName)
    {
        const std::unique_ptr<PartDevice> part = open(partName);
        if (!part)
            return std::nullopt;
        QByteArray data(int(part->size()), Qt::Uninitialized);
        qint64 done = 0;
        while (done < data.size()) {
            const qint64 n = part->read(data.data() + done, data.size() - done);
            if (n <= 0)
                break;
            done += n;
        }
        part->finish();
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
    QString id;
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
        relationships.push_back({attributes.value(QLatin1String("Id")).toString(),
                                 attributes.value(QLatin1String("Type")).toString(),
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

// An on/off property: present without a value means on.
bool onOff(const QStringRef &value)
{
    return value.isNull()
        || !(value == QLatin1String("0") || value == QLatin1String("false") || value == QLatin1String("off"));
}

std::optional<int> intValue(const QStringRef &value)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

QStringRef valueOf(const QXmlStreamReader &xml) { return wordAttribute(xml.attributes(), QLatin1String("val")); }

// The character of a w:sym in an ordinary font, or nothing for codes that only
// mean something in a symbol font (the private use area) or are no character.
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
// instructions, tracked changes of properties, and the property elements that
// say nothing we use.
bool isSkippedWordElement(const QStringRef &name)
{
    static const QStringList skipped = {
        QStringLiteral("del"),       QStringLiteral("moveFrom"),     QStringLiteral("delText"),
        QStringLiteral("instrText"), QStringLiteral("delInstrText"), QStringLiteral("tblPr"),
        QStringLiteral("tblPrEx"),   QStringLiteral("tblGrid"),      QStringLiteral("trPr"),
        QStringLiteral("tcPr"),      QStringLiteral("sdtPr"),        QStringLiteral("sdtEndPr"),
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

// Reads a part with the reader's safety rules, handing each start element to
// `start` and each end element to `end`.
template <typename Start, typename End>
void readPart(const QByteArray &data, const QString &partName, Start start, End end)
{
    QXmlStreamReader xml(data);
    prepareReader(xml);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            throwDtd(partName);
        case QXmlStreamReader::StartElement:
            start(xml);
            break;
        case QXmlStreamReader::EndElement:
            end(xml);
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        throwXmlError(partName, xml);
}

// ------------------------------------------------------ styles and numbering

// A part the document may do without (styles, numbering, settings, a
// diagram): nothing when it is not named or cannot be read.
std::optional<QByteArray> readOptionalPart(Package &package, const std::optional<QString> &partName)
{
    if (!partName)
        return std::nullopt;
    return package.read(*partName);
}

struct Style {
    QString basedOn;
    std::optional<int> numId;
    std::optional<int> level;
};

struct Styles {
    std::map<QString, Style> byId; // paragraph and numbering styles
    QString defaultParagraph;
};

// w:style elements: what each says about numbering, and what it is based on.
Styles readStyles(Package &package, const std::optional<QString> &partName)
{
    Styles styles;
    const std::optional<QByteArray> data = readOptionalPart(package, partName);
    if (!data)
        return styles;
    Style *current = nullptr;
    int skipDepth = 0; // inside tracked changes of a style's properties
    readPart(
        *data, *partName,
        [&](const QXmlStreamReader &xml) {
            if (skipDepth > 0 || !isWordNs(xml.namespaceUri())) {
                skipDepth += skipDepth > 0;
                return;
            }
            const QStringRef name = xml.name();
            if (name == QLatin1String("style")) {
                const QStringRef type = wordAttribute(xml.attributes(), QLatin1String("type"));
                current = nullptr;
                if (type != QLatin1String("paragraph") && type != QLatin1String("numbering"))
                    return;
                const QString id = wordAttribute(xml.attributes(), QLatin1String("styleId")).toString();
                current = &styles.byId[id];
                const QStringRef isDefault = wordAttribute(xml.attributes(), QLatin1String("default"));
                if (type == QLatin1String("paragraph") && !isDefault.isNull() && onOff(isDefault)
                    && styles.defaultParagraph.isEmpty())
                    styles.defaultParagraph = id;
            } else if (!current) {
                return;
            } else if (name == QLatin1String("pPrChange") || name == QLatin1String("rPr")) {
                skipDepth = 1;
            } else if (name == QLatin1String("basedOn")) {
                current->basedOn = valueOf(xml).toString();
            } else if (name == QLatin1String("numId")) {
                current->numId = intValue(valueOf(xml));
            } else if (name == QLatin1String("ilvl")) {
                current->level = intValue(valueOf(xml));
            }
        },
        [&](const QXmlStreamReader &xml) {
            if (skipDepth > 0)
                --skipDepth;
            else if (xml.name() == QLatin1String("style"))
                current = nullptr;
        });
    return styles;
}

// word/numbering.xml: the abstract lists, their levels, and the lists (w:num)
// that use them.
DocxNumbering::Lists readNumbering(Package &package, const std::optional<QString> &partName, const Styles &styles)
{
    using namespace DocxNumbering;
    Lists lists;
    const std::optional<QByteArray> data = readOptionalPart(package, partName);
    if (!data)
        return lists;

    Levels *abstract = nullptr;
    Instance *instance = nullptr;
    Level *level = nullptr;
    std::optional<Level> overrideLevel;
    int overrideIndex = -1;
    std::map<int, QString> styleLinks; // abstract list -> the numbering style it takes its levels from
    int abstractId = -1;
    int skipDepth = 0;

    auto levelIndex = [](const QXmlStreamReader &xml) {
        const std::optional<int> i = intValue(wordAttribute(xml.attributes(), QLatin1String("ilvl")));
        return i && *i >= 0 && *i < kLevels ? *i : -1;
    };
    readPart(
        *data, *partName,
        [&](const QXmlStreamReader &xml) {
            if (skipDepth > 0) {
                ++skipDepth;
                return;
            }
            if (!isWordNs(xml.namespaceUri()))
                return;
            const QStringRef name = xml.name();
            if (name == QLatin1String("abstractNum")) {
                abstractId = intValue(wordAttribute(xml.attributes(), QLatin1String("abstractNumId"))).value_or(-1);
                abstract = &lists.abstracts[abstractId];
            } else if (name == QLatin1String("num")) {
                const int numId = intValue(wordAttribute(xml.attributes(), QLatin1String("numId"))).value_or(-1);
                instance = &lists.instances[numId];
            } else if (name == QLatin1String("lvl")) {
                const int i = levelIndex(xml);
                if (i < 0) {
                    skipDepth = 1;
                } else if (instance && overrideIndex >= 0) {
                    overrideLevel = Level();
                    level = &*overrideLevel;
                } else if (abstract) {
                    level = &(*abstract)[size_t(i)];
                }
            } else if (name == QLatin1String("lvlOverride")) {
                overrideIndex = levelIndex(xml);
            } else if (name == QLatin1String("pPr")) {
                skipDepth = 1;
            } else if (level) {
                const QStringRef value = valueOf(xml);
                if (name == QLatin1String("start"))
                    level->start = intValue(value).value_or(level->start);
                else if (name == QLatin1String("numFmt") && value != QLatin1String("custom"))
                    level->format = value.toString(); // a custom format comes with a standard fallback
                else if (name == QLatin1String("lvlText"))
                    level->text = value.toString();
                else if (name == QLatin1String("lvlRestart"))
                    level->restart = intValue(value).value_or(-1);
                else if (name == QLatin1String("isLgl"))
                    level->legal = onOff(value);
                else if (name == QLatin1String("pStyle"))
                    level->style = value.toString();
                else if (name == QLatin1String("suff"))
                    level->suffix = value == QLatin1String("nothing") ? Level::Suffix::Nothing
                        : value == QLatin1String("space")             ? Level::Suffix::Space
                                                                      : Level::Suffix::Tab;
                else if (name == QLatin1String("rFonts")) {
                    const QStringRef ascii = wordAttribute(xml.attributes(), QLatin1String("ascii"));
                    level->font = (ascii.isEmpty() ? wordAttribute(xml.attributes(), QLatin1String("hAnsi")) : ascii)
                                      .toString();
                }
            } else if (instance) {
                if (name == QLatin1String("abstractNumId"))
                    instance->abstractId = intValue(valueOf(xml)).value_or(-1);
                else if (name == QLatin1String("startOverride") && overrideIndex >= 0)
                    instance->startOverrides[overrideIndex] = intValue(valueOf(xml)).value_or(0);
            } else if (abstract && name == QLatin1String("numStyleLink")) {
                styleLinks[abstractId] = valueOf(xml).toString();
            }
        },
        [&](const QXmlStreamReader &xml) {
            if (skipDepth > 0) {
                --skipDepth;
                return;
            }
            if (!isWordNs(xml.namespaceUri()))
                return;
            const QStringRef name = xml.name();
            if (name == QLatin1String("abstractNum")) {
                abstract = nullptr;
            } else if (name == QLatin1String("num")) {
                instance = nullptr;
            } else if (name == QLatin1String("lvl")) {
                if (instance && overrideIndex >= 0 && overrideLevel)
                    instance->levelOverrides[overrideIndex] = *overrideLevel;
                overrideLevel.reset();
                level = nullptr;
            } else if (name == QLatin1String("lvlOverride")) {
                overrideIndex = -1;
            }
        });

    // A list defined through a numbering style counts with the list that
    // style names.
    for (auto &i : lists.instances) {
        const auto link = styleLinks.find(i.second.abstractId);
        if (link == styleLinks.end())
            continue;
        const auto style = styles.byId.find(link->second);
        if (style == styles.byId.end() || !style->second.numId)
            continue;
        const auto target = lists.instances.find(*style->second.numId);
        if (target != lists.instances.end() && styleLinks.count(target->second.abstractId) == 0)
            i.second.abstractId = target->second.abstractId;
    }
    return lists;
}

// ------------------------------------------------------------------- notes

// How one kind of note is numbered: w:numFmt and w:numStart of a
// w:footnotePr or w:endnotePr; empty where it says nothing.
struct NoteFormat {
    QString format;
    std::optional<int> start;
};

struct NoteFormats {
    NoteFormat footnotes;
    NoteFormat endnotes;
};

NoteFormats readSettings(Package &package, const std::optional<QString> &partName)
{
    NoteFormats formats;
    const std::optional<QByteArray> data = readOptionalPart(package, partName);
    if (!data)
        return formats;
    NoteFormat *current = nullptr;
    readPart(
        *data, *partName,
        [&](const QXmlStreamReader &xml) {
            if (!isWordNs(xml.namespaceUri()))
                return;
            const QStringRef name = xml.name();
            if (name == QLatin1String("footnotePr"))
                current = &formats.footnotes;
            else if (name == QLatin1String("endnotePr"))
                current = &formats.endnotes;
            else if (current && name == QLatin1String("numFmt"))
                current->format = valueOf(xml).toString();
            else if (current && name == QLatin1String("numStart"))
                current->start = intValue(valueOf(xml));
        },
        [&](const QXmlStreamReader &xml) {
            if (xml.name() == QLatin1String("footnotePr") || xml.name() == QLatin1String("endnotePr"))
                current = nullptr;
        });
    return formats;
}

// A note reference in the body, numbered once the whole body is read: the
// sections that set the notes' format come after the text they govern.
struct NoteReference {
    bool endnote = false;
    QString id;
    int section = 0;
    int ordinal = 0; // 1 for the first note of its kind
};

// The body holds this in place of a note's mark until it is known. U+FFFF is
// no XML character, so no document text can hold it.
const QChar kMarkPlaceholder(0xFFFF);

// ------------------------------------------------------------- the document

// What the stories of one document share.
struct Document {
    explicit Document(Package &p) : package(p) {}
    Package &package;
    Styles styles;
    DocxNumbering::Lists lists;
    NoteFormats settings;
    std::vector<NoteFormats> sections; // in order, as each section's properties end
    std::vector<NoteReference> references;
    int footnotes = 0;
    int endnotes = 0;
    std::map<QString, QString> footnoteMarks; // note id -> its mark
    std::map<QString, QString> endnoteMarks;
    std::set<QString> diagramsRead;
    bool sectionsOnly = false; // read for the sections' note formats alone
};

// The text of a SmartArt diagram's points (dgm:pt/dgm:t), a line per
// paragraph, empty ones left out.
std::list<QString> readDiagram(Package &package, const QString &partName)
{
    std::list<QString> lines;
    const std::optional<QByteArray> data = package.read(partName);
    if (!data)
        return lines;
    QXmlStreamReader xml(*data);
    prepareReader(xml);
    int inPointText = 0; // open dgm:t
    bool inRun = false;
    QString line;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            throwDtd(partName);
        case QXmlStreamReader::StartElement:
            if (xml.namespaceUri() == kDiagramNs && xml.name() == QLatin1String("t"))
                ++inPointText;
            else if (inPointText && xml.namespaceUri() == kDrawingNs && xml.name() == QLatin1String("t"))
                inRun = true;
            else if (inPointText && xml.namespaceUri() == kDrawingNs && xml.name() == QLatin1String("br"))
                line += QLatin1Char(' ');
            break;
        case QXmlStreamReader::EndElement:
            if (xml.namespaceUri() == kDiagramNs && xml.name() == QLatin1String("t")) {
                inPointText = std::max(0, inPointText - 1);
            } else if (xml.namespaceUri() == kDrawingNs && xml.name() == QLatin1String("t")) {
                inRun = false;
            } else if (inPointText && xml.namespaceUri() == kDrawingNs && xml.name() == QLatin1String("p")) {
                if (!line.trimmed().isEmpty())
                    lines.push_back(line);
                line.clear();
            }
            break;
        case QXmlStreamReader::Characters:
            if (inRun)
                line += xml.text();
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        throwXmlError(partName, xml);
    return lines;
}

// The paragraphs of one story part (the body, the footnotes or the endnotes),
// in reading order, each as one line of text.
class StoryReader {
public:
    StoryReader(Document &document, std::vector<Relationship> relationships)
        : document_(document), relationships_(std::move(relationships))
    {
    }

    // Each paragraph's line goes to out as soon as it is complete, with the
    // marks of its note references still as placeholders.
    void read(PartDevice &part, const QString &partName, const std::function<void(QString &&line)> &out)
    {
        out_ = &out;
        QXmlStreamReader xml(&part);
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
                if (skipDepth_ == 0 && inText_) {
                    if (QString *text = target()) {
                        const SymbolFont font = runFonts_.empty() ? SymbolFont::None : runFonts_.back();
                        if (font == SymbolFont::None)
                            text->append(xml.text());
                        else
                            text->append(symbolFontText(font, xml.text().toString()));
                    }
                }
                break;
            default:
                break;
            }
        }
        if (xml.hasError()) {
            part.finish(); // a damaged part says so, rather than its XML
            throwXmlError(partName, xml);
        }
        part.finish();
        if (!dropCap_.isEmpty())
            output_.push_back(dropCap_);
        flush();
    }

private:
    struct Paragraph {
        QString text;
        // Paragraphs of text boxes and diagrams anchored here. A list, so that
        // handing them to the enclosing paragraph is a splice: nesting is not
        // quadratic.
        std::list<QString> after;
        QString style;
        std::optional<int> numId;
        std::optional<int> level;
        int section = 0;      // of the body, for its note references
        int markEnd = -1;     // just after the note's own mark
        bool dropCap = false;
        bool numbered = false;
        bool breakPending = false; // after a display equation, more text starts a line
    };

    // An element we act on when it ends.
    enum class Kind {
        Other, Paragraph, Text, AlternateContent, Run, FieldChar,
        ParagraphProps, RunProps, SectionProps, NoteProps, PropsChild,
        MathPara, MathFrame, MathPart,
        // An equation outside any paragraph (the schema allows m:oMathPara
        // and m:oMath beside w:p in the body, a cell or a note): a paragraph
        // of its own, which ends with it.
        MathParaBlock, MathBlock
    };

    enum class MathRole { Other, Para, Fraction, Script, Delimiter, Nary, Radical, LimitLow, LimitHigh,
                          EquationArray, Matrix, MatrixRow, Function, Accent };
    struct MathFrame {
        MathRole role = MathRole::Other;
        int parts = 0;
        QString begin = QStringLiteral("(");
        QString end = QStringLiteral(")");
        QString separator = QStringLiteral("|");
        QString character = QString(QChar(0x222B)); // of an n-ary operator or an accent
        bool characterShown = false;
    };
    struct MathPart {
        int start = -1;   // in the paragraph's text; -1 when nothing shows
        int marker = 0;   // length of the sign written before it ("^", "/")
        bool wrap = false; // put in parentheses when it is more than one term
        bool dropEmpty = false;
    };

    struct FormField {
        enum class Type { None, CheckBox, DropDown } type = Type::None;
        std::optional<bool> checked;
        std::optional<int> defaultValue;
        std::optional<int> result;
        QStringList entries;
    };
    struct Field {
        bool separated = false;
        bool showsValue = false; // a check box or drop-down: its value, not its result
        QString value;
    };

    // The text that what comes next is appended to, or null when nothing
    // shows here.
    QString *target()
    {
        if (paragraphs_.empty() || !textVisible())
            return nullptr;
        Paragraph &p = paragraphs_.back();
        if (p.breakPending) {
            p.breakPending = false;
            p.text += QLatin1Char('\n');
        }
        return &p.text;
    }
    void append(QChar c)
    {
        if (QString *text = target())
            *text += c;
    }
    void append(const QString &s)
    {
        if (QString *text = target())
            *text += s;
    }

    // Text between a complex field's begin and separate is its instruction.
    bool textVisible() const { return fieldsInInstruction_ == 0; }

    void skip() { skipDepth_ = 1; }

    void startElement(const QXmlStreamReader &xml)
    {
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return;
        }
        const QStringRef ns = xml.namespaceUri();
        const QStringRef name = xml.name();
        if (propsDepth_ > 0)
            return propertyElement(xml, ns, name);
        if (inFieldChar_) {
            formFieldElement(xml, ns, name);
            open_.push_back(Kind::Other);
            return;
        }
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
                beginParagraph();
                kind = Kind::Paragraph;
            } else if (name == QLatin1String("r")) {
                runFonts_.push_back(SymbolFont::None);
                kind = Kind::Run;
            } else if (name == QLatin1String("pPr")) {
                if (paragraphs_.empty())
                    return skip();
                return beginProps(Kind::ParagraphProps);
            } else if (name == QLatin1String("rPr")) {
                return beginProps(Kind::RunProps);
            } else if (name == QLatin1String("sectPr")) {
                section_ = NoteFormats();
                return beginProps(Kind::SectionProps);
            } else if (name == QLatin1String("t")) {
                inText_ = !paragraphs_.empty();
                kind = Kind::Text;
            } else if (name == QLatin1String("tab") || name == QLatin1String("ptab")) {
                append(QLatin1Char('\t'));
            } else if (name == QLatin1String("br")) {
                // Page and column breaks too: the text on either side is not one line.
                append(QLatin1Char('\n'));
            } else if (name == QLatin1String("cr")) {
                append(QLatin1Char('\n'));
            } else if (name == QLatin1String("noBreakHyphen")) {
                append(QLatin1Char('-'));
            } else if (name == QLatin1String("sym")) {
                const QXmlStreamAttributes attributes = xml.attributes();
                const SymbolFont font = symbolFontNamed(wordAttribute(attributes, QLatin1String("font")).toString());
                const QStringRef code = wordAttribute(attributes, QLatin1String("char"));
                if (font == SymbolFont::None) {
                    append(symbolText(code));
                } else {
                    bool ok = false;
                    const uint value = code.toUInt(&ok, 16);
                    if (ok)
                        append(symbolFontCharacter(font, value));
                }
            } else if (name == QLatin1String("footnoteReference") || name == QLatin1String("endnoteReference")) {
                noteReference(xml, name == QLatin1String("endnoteReference"));
            } else if (name == QLatin1String("footnoteRef") || name == QLatin1String("endnoteRef")) {
                noteMark(name == QLatin1String("endnoteRef"));
            } else if (name == QLatin1String("footnote") || name == QLatin1String("endnote")) {
                noteId_ = wordAttribute(xml.attributes(), QLatin1String("id")).toString();
            } else if (name == QLatin1String("fldChar")) {
                kind = fieldChar(xml);
            }
        } else if (ns == kMathNs) {
            kind = mathElement(xml, name);
        } else if (ns == kDiagramNs && name == QLatin1String("relIds")) {
            diagram(xml);
        }
        open_.push_back(kind);
    }

    // Inside w:pPr, w:rPr and w:sectPr: only what numbering, drop caps, note
    // numbers and symbol fonts need.
    void propertyElement(const QXmlStreamReader &xml, const QStringRef &ns, const QStringRef &name)
    {
        if (!isWordNs(ns) || name.endsWith(QLatin1String("Change")))
            return skip(); // tracked changes hold the old properties
        Kind kind = Kind::PropsChild;
        const QStringRef value = valueOf(xml);
        if (inParagraphProps_ && !inSectionProps_) {
            Paragraph &p = paragraphs_.back();
            if (name == QLatin1String("rPr"))
                return skip(); // the paragraph mark's, not a run's
            if (name == QLatin1String("pStyle")) {
                p.style = value.toString();
            } else if (name == QLatin1String("numId")) {
                p.numId = intValue(value);
            } else if (name == QLatin1String("ilvl")) {
                p.level = intValue(value);
            } else if (name == QLatin1String("framePr")) {
                const QStringRef dropCap = wordAttribute(xml.attributes(), QLatin1String("dropCap"));
                p.dropCap = dropCap == QLatin1String("drop") || dropCap == QLatin1String("margin");
            } else if (name == QLatin1String("sectPr")) {
                section_ = NoteFormats();
                kind = Kind::SectionProps;
            }
        } else if (inSectionProps_) {
            if (name == QLatin1String("footnotePr") || name == QLatin1String("endnotePr")) {
                noteFormat_ = name == QLatin1String("footnotePr") ? &section_.footnotes : &section_.endnotes;
                kind = Kind::NoteProps;
            } else if (noteFormat_ && name == QLatin1String("numFmt")) {
                noteFormat_->format = value.toString();
            } else if (noteFormat_ && name == QLatin1String("numStart")) {
                noteFormat_->start = intValue(value);
            }
        } else if (inRunProps_ && name == QLatin1String("rFonts") && !runFonts_.empty()) {
            const QXmlStreamAttributes attributes = xml.attributes();
            QStringRef font = wordAttribute(attributes, QLatin1String("ascii"));
            if (font.isEmpty())
                font = wordAttribute(attributes, QLatin1String("hAnsi"));
            runFonts_.back() = symbolFontNamed(font.toString());
        }
        beginProps(kind);
    }

    void beginProps(Kind kind)
    {
        switch (kind) {
        case Kind::ParagraphProps: inParagraphProps_ = true; break;
        case Kind::RunProps: inRunProps_ = true; break;
        case Kind::SectionProps: inSectionProps_ = true; break;
        default: break;
        }
        ++propsDepth_;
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
        case Kind::Paragraph:
            endParagraph();
            break;
        case Kind::Text:
            inText_ = false;
            break;
        case Kind::AlternateContent:
            choiceTaken_.pop_back();
            break;
        case Kind::Run:
            runFonts_.pop_back();
            break;
        case Kind::FieldChar:
            endFieldChar();
            break;
        case Kind::ParagraphProps:
            --propsDepth_;
            inParagraphProps_ = false;
            number(paragraphs_.back());
            break;
        case Kind::RunProps:
            --propsDepth_;
            inRunProps_ = false;
            break;
        case Kind::SectionProps:
            --propsDepth_;
            inSectionProps_ = false;
            document_.sections.push_back(section_);
            break;
        case Kind::NoteProps:
            --propsDepth_;
            noteFormat_ = nullptr;
            break;
        case Kind::PropsChild:
            --propsDepth_;
            break;
        case Kind::MathPara:
            math_.pop_back();
            if (!paragraphs_.empty())
                paragraphs_.back().breakPending = true;
            break;
        case Kind::MathParaBlock:
            math_.pop_back();
            endParagraph();
            break;
        case Kind::MathBlock:
            endParagraph();
            break;
        case Kind::MathFrame:
            endMathFrame();
            break;
        case Kind::MathPart:
            endMathPart();
            break;
        case Kind::Other:
            break;
        }
    }

    void beginParagraph()
    {
        paragraphs_.emplace_back();
        Paragraph &p = paragraphs_.back();
        p.section = int(document_.sections.size());
        // A drop cap's letter begins the paragraph it drops into.
        p.text = std::move(dropCap_);
        dropCap_.clear();
    }

    void endParagraph()
    {
        number(paragraphs_.back());
        Paragraph done = std::move(paragraphs_.back());
        paragraphs_.pop_back();
        std::list<QString> &target = paragraphs_.empty() ? output_ : paragraphs_.back().after;
        // A note's mark and its text read as "1 The note".
        if (done.markEnd > 0 && done.markEnd < done.text.size() && !done.text.at(done.markEnd).isSpace())
            done.text.insert(done.markEnd, QLatin1Char(' '));
        if (done.dropCap && !done.text.isEmpty())
            dropCap_ = std::move(done.text);
        else
            target.push_back(std::move(done.text));
        target.splice(target.end(), done.after);
        if (paragraphs_.empty())
            flush();
    }

    // The lines complete at the top level, handed on.
    void flush()
    {
        for (QString &line : output_)
            (*out_)(std::move(line));
        output_.clear();
    }

    // ------------------------------------------------------------ numbering

    // Starts the paragraph with its list label, once its properties are known.
    void number(Paragraph &p)
    {
        if (p.numbered)
            return;
        p.numbered = true;
        if (!textVisible())
            return;
        const Styles &styles = document_.styles;
        std::optional<int> numId = p.numId;
        std::optional<int> level = p.level;
        // A style the document does not define is its default paragraph style.
        QString id = p.style.isEmpty() || styles.byId.count(p.style) == 0 ? styles.defaultParagraph : p.style;
        QStringList chain;
        // A bound on the basedOn chain, which a damaged file can make a loop.
        for (int depth = 0; !id.isEmpty() && depth < 32; ++depth) {
            const auto it = styles.byId.find(id);
            if (it == styles.byId.end())
                break;
            chain << id;
            if (!numId)
                numId = it->second.numId;
            if (!level)
                level = it->second.level;
            id = it->second.basedOn;
        }
        if (!numId || *numId == 0)
            return;
        if (!level) {
            for (const QString &style : chain) {
                if ((level = document_.lists.levelOfStyle(*numId, style)))
                    break;
            }
        }
        const QString label = document_.lists.next(*numId, level.value_or(0));
        if (label.isEmpty())
            return;
        p.text.prepend(label);
        if (p.markEnd >= 0)
            p.markEnd += label.size();
    }

    // ---------------------------------------------------------------- notes

    void noteReference(const QXmlStreamReader &xml, bool endnote)
    {
        // A custom mark is the text that follows; it takes no number.
        if (onOffAttribute(xml, QLatin1String("customMarkFollows")))
            return;
        QString *text = target();
        if (!text)
            return;
        NoteReference ref;
        ref.endnote = endnote;
        ref.id = wordAttribute(xml.attributes(), QLatin1String("id")).toString();
        ref.section = paragraphs_.back().section;
        ref.ordinal = endnote ? ++document_.endnotes : ++document_.footnotes;
        *text += kMarkPlaceholder + QString::number(document_.references.size()) + kMarkPlaceholder;
        document_.references.push_back(std::move(ref));
    }

    void noteMark(bool endnote)
    {
        const std::map<QString, QString> &marks = endnote ? document_.endnoteMarks : document_.footnoteMarks;
        const auto mark = marks.find(noteId_);
        QString *text = target();
        if (!text || mark == marks.end())
            return;
        *text += mark->second;
        paragraphs_.back().markEnd = text->size();
    }

    static bool onOffAttribute(const QXmlStreamReader &xml, QLatin1String name)
    {
        const QStringRef value = wordAttribute(xml.attributes(), name);
        return !value.isNull() && onOff(value);
    }

    // -------------------------------------------------------------- fields

    Kind fieldChar(const QXmlStreamReader &xml)
    {
        const QStringRef type = wordAttribute(xml.attributes(), QLatin1String("fldCharType"));
        if (type == QLatin1String("begin")) {
            fields_.emplace_back();
            ++fieldsInInstruction_;
            inFieldChar_ = true;
            form_ = FormField();
            return Kind::FieldChar;
        }
        if (type == QLatin1String("separate") && !fields_.empty() && !fields_.back().separated) {
            fields_.back().separated = true;
            if (!fields_.back().showsValue)
                --fieldsInInstruction_;
        } else if (type == QLatin1String("end") && !fields_.empty()) {
            const Field field = std::move(fields_.back());
            fields_.pop_back();
            if (!field.separated || field.showsValue)
                --fieldsInInstruction_;
            if (field.showsValue)
                append(field.value);
        }
        return Kind::Other;
    }

    // The form field data (w:ffData) of a field's begin.
    void formFieldElement(const QXmlStreamReader &xml, const QStringRef &ns, const QStringRef &name)
    {
        if (!isWordNs(ns))
            return;
        const QStringRef value = valueOf(xml);
        if (name == QLatin1String("checkBox"))
            form_.type = FormField::Type::CheckBox;
        else if (name == QLatin1String("ddList"))
            form_.type = FormField::Type::DropDown;
        else if (name == QLatin1String("checked"))
            form_.checked = onOff(value);
        else if (name == QLatin1String("default"))
            form_.defaultValue = intValue(value);
        else if (name == QLatin1String("result"))
            form_.result = intValue(value);
        else if (name == QLatin1String("listEntry"))
            form_.entries << value.toString();
    }

    void endFieldChar()
    {
        inFieldChar_ = false;
        if (fields_.empty())
            return;
        Field &field = fields_.back();
        switch (form_.type) {
        case FormField::Type::CheckBox: {
            const bool checked = form_.checked.value_or(form_.defaultValue.value_or(0) != 0);
            field.showsValue = true;
            field.value = checked ? QString(QChar(0x2612)) : QString(QChar(0x2610));
            break;
        }
        case FormField::Type::DropDown: {
            field.showsValue = true;
            const int count = form_.entries.size();
            for (const std::optional<int> &i : {form_.result, form_.defaultValue, std::optional<int>(0)}) {
                if (i && *i >= 0 && *i < count) {
                    field.value = form_.entries.at(*i);
                    break;
                }
            }
            break;
        }
        case FormField::Type::None:
            break;
        }
    }

    // ------------------------------------------------------------- diagrams

    void diagram(const QXmlStreamReader &xml)
    {
        // Held while `id` points into it (a loop over the temporary would
        // detach a copy and free it under the reference).
        const QXmlStreamAttributes attributes = xml.attributes();
        QStringRef id;
        for (const QXmlStreamAttribute &a : attributes) {
            if (a.name() == QLatin1String("dm"))
                id = a.value();
        }
        if (id.isEmpty() || !textVisible() || document_.sectionsOnly)
            return;
        for (const Relationship &r : relationships_) {
            if (r.id != id)
                continue;
            // Each diagram once: a part named by many drawings must not
            // multiply the text.
            if (!document_.diagramsRead.insert(r.target).second)
                return;
            std::list<QString> lines = readDiagram(document_.package, r.target);
            std::list<QString> &into = paragraphs_.empty() ? output_ : paragraphs_.back().after;
            into.splice(into.end(), lines);
            if (paragraphs_.empty())
                flush();
            return;
        }
    }

    // ----------------------------------------------------------------- math

    Kind mathElement(const QXmlStreamReader &xml, const QStringRef &name)
    {
        if (name == QLatin1String("t")) {
            inText_ = !paragraphs_.empty();
            return Kind::Text;
        }
        if (name == QLatin1String("r")) {
            runFonts_.push_back(SymbolFont::None);
            return Kind::Run;
        }
        if ((name == QLatin1String("oMathPara") || name == QLatin1String("oMath")) && paragraphs_.empty()
            && textVisible()) {
            beginParagraph();
            if (name == QLatin1String("oMath"))
                return Kind::MathBlock;
            math_.push_back(MathFrame{MathRole::Para});
            return Kind::MathParaBlock;
        }
        if (name == QLatin1String("oMathPara")) {
            // A display equation is a line of its own.
            if (QString *text = target()) {
                if (!text->isEmpty() && !text->endsWith(QLatin1Char('\n')))
                    *text += QLatin1Char('\n');
            }
            math_.push_back(MathFrame{MathRole::Para});
            return Kind::MathPara;
        }
        if (name == QLatin1String("oMath")) {
            if (!math_.empty() && math_.back().role == MathRole::Para && math_.back().parts++ > 0)
                append(QLatin1Char('\n'));
            return Kind::Other;
        }
        if (name.endsWith(QLatin1String("Pr")))
            return Kind::Other;
        if (name == QLatin1String("begChr") || name == QLatin1String("endChr") || name == QLatin1String("sepChr")
            || name == QLatin1String("chr")) {
            if (!math_.empty())
                mathCharacter(xml, name);
            return Kind::Other;
        }
        if (name == QLatin1String("e") || name == QLatin1String("num") || name == QLatin1String("den")
            || name == QLatin1String("sup") || name == QLatin1String("sub") || name == QLatin1String("deg")
            || name == QLatin1String("lim") || name == QLatin1String("fName"))
            return beginMathPart(name);
        if (name == QLatin1String("mr")) {
            if (!math_.empty() && math_.back().role == MathRole::Matrix && math_.back().parts++ > 0)
                append(QStringLiteral("; "));
            math_.push_back(MathFrame{MathRole::MatrixRow});
            return Kind::MathFrame;
        }
        static const struct { const char *name; MathRole role; } roles[] = {
            {"f", MathRole::Fraction},        {"sSup", MathRole::Script},     {"sSub", MathRole::Script},
            {"sSubSup", MathRole::Script},    {"sPre", MathRole::Script},     {"d", MathRole::Delimiter},
            {"nary", MathRole::Nary},         {"rad", MathRole::Radical},     {"limLow", MathRole::LimitLow},
            {"limUpp", MathRole::LimitHigh},  {"eqArr", MathRole::EquationArray}, {"m", MathRole::Matrix},
            {"func", MathRole::Function},     {"acc", MathRole::Accent},
        };
        MathFrame frame;
        for (const auto &r : roles) {
            if (name == QLatin1String(r.name))
                frame.role = r.role;
        }
        if (frame.role == MathRole::Accent)
            frame.character = QString(QChar(0x0302)); // a combining circumflex, unless m:chr says otherwise
        math_.push_back(frame);
        return Kind::MathFrame;
    }

    // m:begChr, m:endChr, m:sepChr and m:chr say which characters a
    // delimiter or an n-ary operator shows (an empty value: none).
    void mathCharacter(const QXmlStreamReader &xml, const QStringRef &name)
    {
        MathFrame &frame = math_.back();
        QString value;
        const QXmlStreamAttributes attributes = xml.attributes();
        for (const QXmlStreamAttribute &a : attributes) {
            if (a.name() == QLatin1String("val"))
                value = a.value().toString();
        }
        if (name == QLatin1String("begChr"))
            frame.begin = value;
        else if (name == QLatin1String("endChr"))
            frame.end = value;
        else if (name == QLatin1String("sepChr"))
            frame.separator = value;
        else
            frame.character = value;
    }

    Kind beginMathPart(const QStringRef &name)
    {
        MathPart part;
        QString marker;
        if (!math_.empty()) {
            MathFrame &frame = math_.back();
            const bool isE = name == QLatin1String("e");
            switch (frame.role) {
            case MathRole::Fraction:
                if (name == QLatin1String("den"))
                    marker = QStringLiteral("/");
                part.wrap = true;
                break;
            case MathRole::Script:
            case MathRole::Nary:
                if (frame.role == MathRole::Nary && !frame.characterShown) {
                    frame.characterShown = true;
                    append(frame.character);
                }
                if (name == QLatin1String("sup") || name == QLatin1String("sub")) {
                    marker = name == QLatin1String("sup") ? QStringLiteral("^") : QStringLiteral("_");
                    part.wrap = part.dropEmpty = true;
                } else if (isE && frame.role == MathRole::Nary) {
                    marker = QStringLiteral(" ");
                }
                break;
            case MathRole::Delimiter:
                if (isE)
                    marker = frame.parts++ == 0 ? frame.begin : frame.separator;
                break;
            case MathRole::Radical:
                if (isE) {
                    marker = QString(QChar(0x221A));
                    part.wrap = true;
                }
                break;
            case MathRole::LimitLow:
            case MathRole::LimitHigh:
                if (name == QLatin1String("lim")) {
                    marker = frame.role == MathRole::LimitLow ? QStringLiteral("_") : QStringLiteral("^");
                    part.wrap = part.dropEmpty = true;
                }
                break;
            case MathRole::EquationArray:
                if (isE && frame.parts++ > 0)
                    marker = QStringLiteral("\n");
                break;
            case MathRole::MatrixRow:
                if (isE && frame.parts++ > 0)
                    marker = QStringLiteral(" ");
                break;
            case MathRole::Function:
                if (isE)
                    marker = QStringLiteral(" ");
                break;
            case MathRole::Matrix:
            case MathRole::Accent:
            case MathRole::Para:
            case MathRole::Other:
                break;
            }
        }
        if (QString *text = target()) {
            *text += marker;
            part.start = text->size();
            part.marker = marker.size();
        }
        mathParts_.push_back(part);
        return Kind::MathPart;
    }

    void endMathPart()
    {
        const MathPart part = mathParts_.back();
        mathParts_.pop_back();
        QString *text = part.start >= 0 ? target() : nullptr;
        if (!text || part.start > text->size())
            return;
        const int length = text->size() - part.start;
        if (length == 0 && part.dropEmpty) {
            text->chop(part.marker);
            return;
        }
        // "(a+b)/c", "x^(n+1)": only short parts, so that deep nesting stays linear.
        if (!part.wrap || length < 2 || length > 200)
            return;
        const QStringRef piece = text->midRef(part.start);
        if (piece.startsWith(QLatin1Char('(')) && piece.endsWith(QLatin1Char(')')))
            return;
        bool simple = true;
        for (const QChar c : piece)
            simple = simple && (c.isLetterOrNumber() || c == QLatin1Char('.'));
        if (simple)
            return;
        text->insert(part.start, QLatin1Char('('));
        *text += QLatin1Char(')');
    }

    void endMathFrame()
    {
        const MathFrame frame = math_.back();
        math_.pop_back();
        if (frame.role == MathRole::Delimiter) {
            if (frame.parts == 0)
                append(frame.begin);
            append(frame.end);
        } else if (frame.role == MathRole::Nary && !frame.characterShown) {
            append(frame.character);
        } else if (frame.role == MathRole::Accent) {
            append(frame.character); // over the character before it
        }
    }

private:
    Document &document_;
    const std::vector<Relationship> relationships_;

    const std::function<void(QString &&line)> *out_ = nullptr;
    std::list<QString> output_;         // lines complete at the top level, not yet handed on
    std::vector<Paragraph> paragraphs_; // open paragraphs, innermost last
    std::vector<Kind> open_;            // open elements outside skipped subtrees
    std::vector<bool> choiceTaken_;     // per open mc:AlternateContent
    std::vector<Field> fields_;         // open complex fields
    std::vector<SymbolFont> runFonts_;  // per open run: the symbol font it is in
    std::vector<MathFrame> math_;
    std::vector<MathPart> mathParts_;
    FormField form_;                    // of the field whose begin is open
    NoteFormats section_;               // of the open section properties
    NoteFormat *noteFormat_ = nullptr;  // the open w:footnotePr or w:endnotePr in them
    QString noteId_;                    // of the note being read
    QString dropCap_;                   // a drop cap's text, waiting for its paragraph
    int fieldsInInstruction_ = 0;       // open fields not yet past their separator
    int skipDepth_ = 0;
    int propsDepth_ = 0;
    bool inText_ = false;
    bool inFieldChar_ = false;
    bool inParagraphProps_ = false;
    bool inRunProps_ = false;
    bool inSectionProps_ = false;
};

// A part that only refines the text (styles, numbering, settings, diagrams):
// when it is damaged the text is read without it.
template <typename Read>
auto readOptional(Read read) -> decltype(read())
{
    try {
        return read();
    } catch (const ExtractionError &) {
        return {};
    }
}

// The mark of a note reference: its number in the format of its section,
// else of the document's settings.
QString markOf(const Document &document, const std::vector<NoteFormats> &sections, const NoteReference &ref)
{
    auto formatOf = [&ref](const NoteFormats &f) -> const NoteFormat & {
        return ref.endnote ? f.endnotes : f.footnotes;
    };
    QString format;
    if (size_t(ref.section) < sections.size())
        format = formatOf(sections[size_t(ref.section)]).format;
    if (format.isEmpty())
        format = formatOf(document.settings).format;
    if (format.isEmpty())
        format = ref.endnote ? QStringLiteral("lowerRoman") : QStringLiteral("decimal");
    // Numbers run on through the sections: the first start given counts.
    std::optional<int> start;
    for (const NoteFormats &s : sections) {
        if ((start = formatOf(s).start))
            break;
    }
    if (!start)
        start = formatOf(document.settings).start;
    const qint64 n = qint64(start.value_or(1)) + ref.ordinal - 1;
    return DocxNumbering::formatNumber(format, int(qBound<qint64>(std::numeric_limits<int>::min(), n,
                                                                   std::numeric_limits<int>::max())));
}

// Puts each note reference's mark in place of its placeholder.
void placeMarks(const Document &document, const std::vector<NoteFormats> &sections, QString &line)
{
    if (!line.contains(kMarkPlaceholder))
        return;
    QString out;
    out.reserve(line.size());
    for (int i = 0; i < line.size(); ++i) {
        if (line.at(i) != kMarkPlaceholder) {
            out += line.at(i);
            continue;
        }
        const int close = line.indexOf(kMarkPlaceholder, i + 1);
        if (close < 0)
            break;
        const size_t index = size_t(line.midRef(i + 1, close - i - 1).toULongLong());
        if (index < document.references.size())
            out += markOf(document, sections, document.references[index]);
        i = close;
    }
    line = out;
}

std::atomic<qint64> mostHeldChars{qint64(16) << 20};

// The note formats of every section of the body, read ahead of its text:
// the body once more, for its section properties alone.
std::vector<NoteFormats> sectionsOf(Package &package, const std::vector<Relationship> &related,
                                    const QString &mainPart)
{
    Document scan(package);
    scan.sectionsOnly = true;
    const std::unique_ptr<PartDevice> part = package.open(mainPart);
    if (!part)
        throw ExtractionError(QStringLiteral("the main document part %1 is missing").arg(mainPart));
    StoryReader(scan, related).read(*part, mainPart, [](QString &&) {});
    return scan.sections;
}

} // namespace

qint64 docx_held_chars() { return mostHeldChars.load(std::memory_order_relaxed); }
void set_docx_held_chars(qint64 chars) { mostHeldChars.store(chars, std::memory_order_relaxed); }

void read_docx_lines(const QString &path, const std::function<void(const QString &line)> &out)
{
    Package package(path);

    const std::optional<QString> mainPart =
        targetOfType(readRelationships(package, QString()), QLatin1String("/officeDocument"));
    if (!mainPart)
        throw ExtractionError(QStringLiteral("the package has no main document part"));
    const std::unique_ptr<PartDevice> body = package.open(*mainPart);
    if (!body)
        throw ExtractionError(QStringLiteral("the main document part %1 is missing").arg(*mainPart));

    const std::vector<Relationship> related = readRelationships(package, *mainPart);
    Document document(package);
    document.styles = readOptional([&] { return readStyles(package, targetOfType(related, QLatin1String("/styles"))); });
    document.lists = readOptional([&] {
        return readNumbering(package, targetOfType(related, QLatin1String("/numbering")), document.styles);
    });
    document.settings =
        readOptional([&] { return readSettings(package, targetOfType(related, QLatin1String("/settings"))); });

    // The text is limited as the lines come, each with the line feed before it.
    TextLimit budget;
    bool firstLine = true;
    const auto give = [&](QString &line) {
        if (!firstLine)
            budget.add(QStringLiteral("\n"));
        budget.add(line);
        firstLine = false;
        out(line);
    };

    // A line with a note reference cannot be given until the marks' formats
    // are known, and those come with the sections, after the text they
    // govern: from the first such line on, the lines wait for the body's
    // end, or, when they would fill the memory, for a reading of its
    // sections ahead.
    std::optional<std::vector<NoteFormats>> sectionsAhead;
    std::list<QString> held;
    qint64 heldChars = 0;
    StoryReader(document, related).read(*body, *mainPart, [&](QString &&line) {
        if (!sectionsAhead && (!held.empty() || line.contains(kMarkPlaceholder))) {
            heldChars += line.size();
            held.push_back(std::move(line));
            if (heldChars <= mostHeldChars.load(std::memory_order_relaxed))
                return;
            sectionsAhead = sectionsOf(package, related, *mainPart);
            for (QString &waiting : held) {
                placeMarks(document, *sectionsAhead, waiting);
                give(waiting);
            }
            held.clear();
            return;
        }
        placeMarks(document, sectionsAhead ? *sectionsAhead : document.sections, line);
        give(line);
    });
    for (QString &waiting : held) {
        placeMarks(document, document.sections, waiting);
        give(waiting);
    }
    held.clear();
    for (const NoteReference &ref : document.references) {
        std::map<QString, QString> &marks = ref.endnote ? document.endnoteMarks : document.footnoteMarks;
        marks.emplace(ref.id, markOf(document, document.sections, ref)); // the first reference to a note numbers it
    }

    // Then the notes, after an empty line; a note may refer to another.
    bool notesBegun = false;
    for (const QLatin1String type : {QLatin1String("/footnotes"), QLatin1String("/endnotes")}) {
        const std::optional<QString> notesPart = targetOfType(related, type);
        if (!notesPart)
            continue;
        const std::unique_ptr<PartDevice> notes = package.open(*notesPart);
        if (!notes)
            continue;
        StoryReader(document, readRelationships(package, *notesPart)).read(*notes, *notesPart, [&](QString &&line) {
            if (!notesBegun) {
                QString empty;
                give(empty);
                notesBegun = true;
            }
            placeMarks(document, document.sections, line);
            give(line);
        });
    }
}

QString convert_docx_to_txt(const QString &path)
{
    QString text;
    bool first = true;
    read_docx_lines(path, [&](const QString &line) {
        if (!first)
            text += QLatin1Char('\n');
        text += line;
        first = false;
    });
    return text;
}

void stream_docx_text(const QString &path, const std::function<void(const QString &piece)> &sink)
{
    // Lines gathered into pieces of a good size: a piece each would cost a
    // frame on the helper's pipe for every short paragraph.
    constexpr int kPieceChars = 1 << 16;
    QString piece;
    bool first = true;
    read_docx_lines(path, [&](const QString &line) {
        if (!first)
            piece += QLatin1Char('\n');
        piece += line;
        first = false;
        if (piece.size() >= kPieceChars) {
            sink(piece);
            piece.clear();
        }
    });
    if (!piece.isEmpty())
        sink(piece);
}
