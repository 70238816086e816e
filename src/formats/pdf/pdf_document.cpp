#include "pdf_document.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include <Catalog.h>
#include <ErrorCodes.h>
#include <GlobalParams.h>
#include <Link.h>
#include <Outline.h>
#include <PDFDoc.h>
#include <PDFDocEncoding.h>
#include <SplashOutputDev.h>
#include <TextOutputDev.h>
#include <Stream.h>
#include <goo/gfile.h>
#include <splash/SplashBitmap.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "ExtractionError.h"

namespace {

// Each reader of a document (one a thread) holds its own copy.
constexpr Goffset kMostBytesInMemory = 32 << 20;

void silentPopplerHandler(ErrorCategory, Goffset, const char *) {}

// A string of the document's own (its information, an outline title) as
// Poppler-Qt5 reads it: UTF-16 after its byte-order mark, else PDFDocEncoding.
QString pdfString(const std::string &bytes)
{
    if (bytes.empty())
        return QString();
    if (GooString::hasUnicodeMarker(bytes) || GooString::hasUnicodeMarkerLE(bytes))
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.c_str()), int(bytes.size() / 2));
    int length = 0;
    const std::unique_ptr<char[]> utf16(pdfDocEncodingToUTF16(bytes, &length));
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(utf16.get()), length / 2);
}

QString unicodeText(const Unicode *text, int length)
{
    if (length > 0 && text[length - 1] == 0)
        --length; // a title stored with its terminating zero
    QString converted;
    for (int i = 0; i < length; ++i) {
        const char32_t unit = text[i];
        converted += QString::fromUcs4(&unit, 1);
    }
    return converted;
}

} // namespace

void PdfPoppler::setUp()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!globalParams)
            globalParams = std::make_unique<GlobalParams>();
        setErrorCallback(silentPopplerHandler);
    });
}

struct PdfDocument::Open {
    // The file before the document that reads it, so that it goes last.
    std::unique_ptr<GooFile> file;
    std::vector<char> bytes; // the file's, where it is read whole
    std::unique_ptr<PDFDoc> doc;
};

PdfDocument::PdfDocument(int fd, const QString &path, bool forText) : open_(new Open)
{
    PdfPoppler::setUp();
#ifdef _WIN32
    // Poppler opens files by name only here; a file open for reading on
    // Windows is not replaced under it.
    if (fd >= 0)
        ::_close(fd);
    open_->file = GooFile::open(reinterpret_cast<const wchar_t *>(path.utf16()));
#else
    Q_UNUSED(path);
    if (fd >= 0)
        open_->file = GooFile::open(fd);
    if (!open_->file && fd >= 0)
        ::close(fd);
#endif
    if (!open_->file) {
        throw ExtractionError(QStringLiteral("the file is not a readable PDF"));
    }
    // The document owns the stream. A file of common size is read whole at
    // once: Poppler's own file stream reads 256 bytes a call, a fifth of a
    // book's time in system calls.
    const Goffset size = open_->file->size();
    BaseStream *stream = nullptr;
    if (size > 0 && size <= kMostBytesInMemory) {
        open_->bytes.resize(size_t(size));
        Goffset at = 0;
        while (at < size) {
            const int n = open_->file->read(open_->bytes.data() + at, int(std::min<Goffset>(size - at, 1 << 30)), at);
            if (n <= 0)
                break;
            at += n;
        }
        open_->bytes.resize(size_t(at)); // a file cut short while read reads as what it held
        stream = new MemStream(open_->bytes.data(), 0, Goffset(open_->bytes.size()), Object(objNull));
    } else {
        stream = new FileStream(open_->file.get(), 0, false, size, Object(objNull));
    }
    open_->doc = std::make_unique<PDFDoc>(stream);
    PDFDoc *doc = open_->doc.get();
    if (!doc->isOk()) {
        if (doc->getErrorCode() == errEncrypted)
            throw ExtractionError(QStringLiteral("the PDF is locked with a password"));
        throw ExtractionError(QStringLiteral("the file is not a readable PDF"));
    }
    if (!forText)
        return;
    if (!doc->okToCopy())
        throw ExtractionError(QStringLiteral("the PDF forbids copying its text"));
    if (doc->getNumPages() <= 0)
        throw ExtractionError(QStringLiteral("the PDF has no pages"));
}

PdfDocument::PdfDocument(const char *data, int size) : open_(new Open)
{
    PdfPoppler::setUp();
    open_->doc = std::make_unique<PDFDoc>(new MemStream(data, 0, size, Object(objNull)));
    if (!open_->doc->isOk())
        open_->doc.reset();
}

PdfDocument::~PdfDocument() = default;

PDFDoc *PdfDocument::doc() const
{
    return open_->doc.get();
}

int PdfDocument::pageCount() const
{
    return open_->doc ? open_->doc->getNumPages() : 0;
}

bool PdfDocument::hasPage(int index) const
{
    return open_->doc && index >= 0 && index < open_->doc->getNumPages() && open_->doc->getPage(index + 1);
}

QString PdfDocument::title() const
{
    return info("Title");
}

QString PdfDocument::info(const char *key) const
{
    if (!open_->doc)
        return QString();
    const std::unique_ptr<GooString> entry = open_->doc->getDocInfoStringEntry(key);
    return entry ? pdfString(entry->toStr()) : QString();
}

QString PdfDocument::metadata() const
{
    const std::unique_ptr<GooString> xmp = open_->doc ? open_->doc->readMetadata() : nullptr;
    return xmp ? QString::fromUtf8(xmp->c_str(), xmp->getLength()) : QString();
}

QString PdfDocument::quickText(int index) const
{
    if (!hasPage(index))
        return QString();
    TextOutputDev device(nullptr, false, 0, false, false);
    if (!device.isOk())
        return QString();
    open_->doc->displayPage(&device, index + 1, 72, 72, 0, true, false, false);
    const std::unique_ptr<GooString> text(device.getText(-1e6, -1e6, 1e6, 1e6));
    return text ? QString::fromUtf8(text->c_str(), text->getLength()) : QString();
}

std::map<int, QVector<PdfTextRules::OutlineEntry>> PdfDocument::outline() const
{
    std::map<int, QVector<PdfTextRules::OutlineEntry>> byPage;
    PDFDoc *doc = open_->doc.get();
    Outline *outline = doc ? doc->getOutline() : nullptr;
    const std::vector<OutlineItem *> *items = outline ? outline->getItems() : nullptr;
    if (!items)
        return byPage;
    // The page an entry leads to, from 0; -1 where it names none of this
    // document's (another file's, or a name not found).
    const auto pageOf = [doc](const LinkAction *action) -> std::optional<int> {
        if (!action || (action->getKind() != actionGoTo && action->getKind() != actionGoToR))
            return std::nullopt;
        const bool here = action->getKind() == actionGoTo;
        const LinkDest *dest = here ? static_cast<const LinkGoTo *>(action)->getDest()
                                    : static_cast<const LinkGoToR *>(action)->getDest();
        const GooString *named = here ? static_cast<const LinkGoTo *>(action)->getNamedDest()
                                      : static_cast<const LinkGoToR *>(action)->getNamedDest();
        std::unique_ptr<LinkDest> found;
        if (!dest && named && here) {
            found = doc->findDest(named);
            dest = found.get();
        }
        if (!dest)
            return -1;
        return (dest->isPageRef() ? doc->findPage(dest->getPageRef()) : dest->getPageNum()) - 1;
    };
    // Depth first, with a bound.
    std::vector<std::pair<OutlineItem *, int>> todo;
    for (auto it = items->rbegin(); it != items->rend(); ++it)
        todo.emplace_back(*it, 0);
    for (int seen = 0; !todo.empty() && seen < 100000; ++seen) {
        const auto [item, depth] = todo.back();
        todo.pop_back();
        if (!item)
            continue;
        if (const std::optional<int> page = pageOf(item->getAction()))
            byPage[*page].append({unicodeText(item->getTitle(), item->getTitleLength()), depth});
        if (depth < 16 && item->hasKids()) {
            item->open();
            if (const std::vector<OutlineItem *> *kids = item->getKids()) {
                for (auto it = kids->rbegin(); it != kids->rend(); ++it)
                    todo.emplace_back(*it, depth + 1);
            }
        }
    }
    return byPage;
}

GreyImage PdfDocument::renderGrey(int index, int dpi) const
{
    GreyImage image;
    if (!hasPage(index))
        return image;
    SplashColor paper;
    paper[0] = 0xff; // white paper, in the one channel of grey
    SplashOutputDev device(splashModeMono8, 4, false, paper, true);
    device.setFontAntialias(true);
    device.setFreeTypeHinting(false, false);
    device.startDoc(open_->doc.get());
    device.setVectorAntialias(true);
    // Upright, its crop box, as shown on screen.
    open_->doc->displayPageSlice(&device, index + 1, dpi, dpi, 0, false, true, false, -1, -1, -1, -1, nullptr, nullptr,
                                 nullptr, nullptr, true);
    SplashBitmap *bitmap = device.getBitmap();
    if (!bitmap || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0 || !bitmap->getDataPtr())
        return image;
    image.width = bitmap->getWidth();
    image.height = bitmap->getHeight();
    image.bytesPerLine = bitmap->getRowSize();
    const unsigned char *bits = bitmap->getDataPtr();
    image.bits.assign(bits, bits + size_t(image.bytesPerLine) * size_t(image.height));
    return image;
}
