/*
 * Reads WordPerfect, Works, classic Mac, iWork, AbiWord and e-book files through the librevenge
 * importers, and recognizes such files by their content. read_revenge checks that the file opens,
 * maps the format to one library, and probes the stream to learn whether that library takes the
 * file and as which interface (text, spreadsheet or presentation). It then parses into a
 * revenge::Adapter built over the DocumentSink. recognizeRevenge probes several libraries in turn
 * and returns the first format one of them takes. Probing and parsing both hold one process-wide
 * mutex and rewind the stream first, so one stream serves a probe and then a parse.
 */
#include "revenge_reader.h"

#include <algorithm>
#include <vector>

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <libabw/libabw.h>
#include <libe-book/libe-book.h>
#include <libetonyek/libetonyek.h>
#include <libmwaw/libmwaw.hxx>
#include <librevenge-stream/librevenge-stream.h>
#include <libwpd/libwpd.h>
#include <libwps/libwps.h>

#include "ExtractionError.h"
#include "page_reader.h"
#include "readers.h"
#include "revenge_adapter.h"

namespace {

// One per importer library; libraryOf maps several formats onto one, such as Pages, Keynote and
// Numbers onto libetonyek.
enum class Library { Wpd, Wps, Mwaw, Etonyek, Abw, Ebook };

// What a library makes of a file: whether it takes it, and as what.
enum class Interface { None, Text, Sheets, Slides };
// A default Probe (None, not locked, Doc) means the library does not take the file; every probe
// returns Probe() on rejection, so callers test only as.
struct Probe {
    Interface as = Interface::None;
    bool locked = false;
    // The exact format found, which for libetonyek depends on the document's type;
    // recognizeRevenge returns this format.
    Format::Id format = Format::Id::Doc;
};

const char *const kLocked = "the document is locked with a password";

// The two error messages of one library: one for a file its probe rejects, one for a parse that
// fails.
struct Names {
    const char *notOne;  // "not a WordPerfect document"
    const char *failed;  // "the WordPerfect reader could not read the document"
};

Names names(Library library)
{
    switch (library) {
    case Library::Wpd: return {"not a WordPerfect document", "the WordPerfect reader could not read the document"};
    case Library::Wps: return {"not a Works document", "the Works reader could not read the document"};
    case Library::Mwaw: return {"not a Classic Mac document", "the Classic Mac reader could not read the document"};
    case Library::Etonyek:
        return {"not a Pages, Keynote or Numbers document", "the iWork reader could not read the document"};
    case Library::Abw: return {"not an AbiWord document", "the AbiWord reader could not read the document"};
    case Library::Ebook: return {"not an e-book document", "the e-book reader could not read the document"};
    }
    // Every enumerator returns above, so only a value outside the enum reaches here.
    Q_UNREACHABLE();
}

// Formats not listed, EBook among them, fall to libe-book; recognizeRevenge calls this only for
// formats isRevenge accepts.
Library libraryOf(Format::Id format)
{
    switch (format) {
    case Format::Id::WordPerfect: return Library::Wpd;
    case Format::Id::Works: return Library::Wps;
    case Format::Id::Mac: return Library::Mwaw;
    case Format::Id::Pages:
    case Format::Id::Keynote:
    case Format::Id::Numbers: return Library::Etonyek;
    case Format::Id::AbiWord: return Library::Abw;
    default: return Library::Ebook;
    }
}

// The same eight formats that installRevengeReaders installs readers for.
bool isRevenge(Format::Id format)
{
    switch (format) {
    case Format::Id::WordPerfect:
    case Format::Id::Works:
    case Format::Id::Mac:
    case Format::Id::Pages:
    case Format::Id::Keynote:
    case Format::Id::Numbers:
    case Format::Id::AbiWord:
    case Format::Id::EBook:
        return true;
    default:
        return false;
    }
}

Probe probeWpd(librevenge::RVNGInputStream &in)
{
    Probe p;
    p.format = Format::Id::WordPerfect;
    switch (libwpd::WPDocument::isFileFormatSupported(&in)) {
    case libwpd::WPD_CONFIDENCE_NONE: return Probe();
    case libwpd::WPD_CONFIDENCE_EXCELLENT: p.as = Interface::Text; return p;
    // Any confidence other than none and excellent is taken as a text document that is locked,
    // which read_revenge then refuses without parsing.
    default: p.as = Interface::Text; p.locked = true; return p;
    }
}

Probe probeWps(librevenge::RVNGInputStream &in)
{
    libwps::WPSKind kind = libwps::WPS_TEXT;
    libwps::WPSCreator creator = libwps::WPS_MSWORKS;
    bool encoding = false;
    // libwps fills kind, creator and encoding through the references; only kind decides the
    // interface here.
    const libwps::WPSConfidence confidence = libwps::WPSDocument::isFileFormatSupported(&in, kind, creator, encoding);
    if (confidence == libwps::WPS_CONFIDENCE_NONE)
        return Probe();
    Probe p;
    p.format = Format::Id::Works;
    // Every kind other than text is read through the spreadsheet interface.
    p.as = kind == libwps::WPS_TEXT ? Interface::Text : Interface::Sheets;
    p.locked = confidence == libwps::WPS_CONFIDENCE_SUPPORTED_ENCRYPTION;
    return p;
}

Probe probeMwaw(librevenge::RVNGInputStream &in)
{
    MWAWDocument::Type type = MWAWDocument::MWAW_T_UNKNOWN;
    MWAWDocument::Kind kind = MWAWDocument::MWAW_K_UNKNOWN;
    const MWAWDocument::Confidence confidence = MWAWDocument::isFileFormatSupported(&in, type, kind);
    if (confidence == MWAWDocument::MWAW_C_NONE)
        return Probe();
    Probe p;
    p.format = Format::Id::Mac;
    // Any confidence below excellent marks the file locked, so read_revenge refuses it instead of
    // parsing.
    p.locked = confidence != MWAWDocument::MWAW_C_EXCELLENT;
    switch (kind) {
    case MWAWDocument::MWAW_K_TEXT: p.as = Interface::Text; break;
    case MWAWDocument::MWAW_K_SPREADSHEET:
    case MWAWDocument::MWAW_K_DATABASE: p.as = Interface::Sheets; break;
    case MWAWDocument::MWAW_K_PRESENTATION: p.as = Interface::Slides; break;
    default: return Probe(); // a drawing or a painting: no text of ours
    }
    return p;
}

Probe probeEtonyek(librevenge::RVNGInputStream &in)
{
    libetonyek::EtonyekDocument::Type type = libetonyek::EtonyekDocument::TYPE_UNKNOWN;
    // Only excellent confidence is accepted; the type then tells Pages, Keynote and Numbers apart.
    if (libetonyek::EtonyekDocument::isSupported(&in, &type) != libetonyek::EtonyekDocument::CONFIDENCE_EXCELLENT)
        return Probe();
    Probe p;
    switch (type) {
    case libetonyek::EtonyekDocument::TYPE_PAGES: p.format = Format::Id::Pages; p.as = Interface::Text; break;
    case libetonyek::EtonyekDocument::TYPE_KEYNOTE: p.format = Format::Id::Keynote; p.as = Interface::Slides; break;
    case libetonyek::EtonyekDocument::TYPE_NUMBERS: p.format = Format::Id::Numbers; p.as = Interface::Sheets; break;
    default: return Probe();
    }
    return p;
}

Probe probeAbw(librevenge::RVNGInputStream &in)
{
    if (!libabw::AbiDocument::isFileFormatSupported(&in))
        return Probe();
    Probe p;
    p.format = Format::Id::AbiWord;
    p.as = Interface::Text;
    return p;
}

Probe probeEbook(librevenge::RVNGInputStream &in)
{
    using Doc = libebook::EBOOKDocument;
    Doc::Type type = Doc::TYPE_UNKNOWN;
    const Doc::Confidence confidence = Doc::isSupported(&in, &type);
    // A file libe-book supports only in part is rejected outright.
    if (confidence == Doc::CONFIDENCE_NONE || confidence == Doc::CONFIDENCE_SUPPORTED_PART)
        return Probe();
    Probe p;
    // Unknown types and the kinds listed below are rejected, leaving them to this program's other
    // readers.
    switch (type) {
    case Doc::TYPE_UNKNOWN:
    // Our own readers read web pages and EPUB books.
    case Doc::TYPE_EPUB:
    case Doc::TYPE_HTML:
    case Doc::TYPE_XHTML:
    case Doc::TYPE_OPENEBOOK:
    case Doc::TYPE_HTMLHELP:
    // and FictionBook books (formats/fb2/), as the XML they are.
    case Doc::TYPE_FICTIONBOOK2:
        return Probe();
    default: p.format = Format::Id::EBook; break;
    }
    p.as = Interface::Text;
    // Both encryption confidences count as locked, whether or not libe-book could decrypt the
    // file.
    p.locked = confidence == Doc::CONFIDENCE_SUPPORTED_ENCRYPTION || confidence == Doc::CONFIDENCE_UNSUPPORTED_ENCRYPTION;
    return p;
}

// libe-book and libetonyek tag languages with liblangtag, whose lists are
// not safe across threads, and the others hold state of their own: one
// document at a time (a helper process reads one anyway).
QMutex &libraryLock()
{
    // A function-local static is built once, on first use, and its construction is thread-safe in
    // C++11.
    static QMutex lock;
    return lock;
}

// Runs one library's probe under the lock; an earlier probe may have left the stream anywhere, so
// it rewinds first.
Probe probe(Library library, librevenge::RVNGInputStream &in)
{
    QMutexLocker locked(&libraryLock());
    in.seek(0, librevenge::RVNG_SEEK_SET);
    try {
        switch (library) {
        case Library::Wpd: return probeWpd(in);
        case Library::Wps: return probeWps(in);
        case Library::Mwaw: return probeMwaw(in);
        case Library::Etonyek: return probeEtonyek(in);
        case Library::Abw: return probeAbw(in);
        case Library::Ebook: return probeEbook(in);
        }
    } catch (...) {
        // A library that throws at a file does not take it.
    }
    // Reached when the probe threw, as the switch returns for every enumerator.
    return Probe();
}

// Parses with the interface the probe chose; false when the library failed.
bool parse(Library library, const Probe &p, librevenge::RVNGInputStream &in, revenge::Adapter &adapter)
{
    // The probe read from this same stream, so parsing must restart at offset 0; the caller holds
    // the lock.
    in.seek(0, librevenge::RVNG_SEEK_SET);
    // The adapter implements all three interfaces; these typed pointers pick each library's
    // matching parse overload.
    librevenge::RVNGTextInterface *text = &adapter;
    librevenge::RVNGSpreadsheetInterface *sheets = &adapter;
    librevenge::RVNGPresentationInterface *slides = &adapter;
    switch (library) {
    case Library::Wpd:
        // No password is passed; locked files were refused before parsing.
        return libwpd::WPDocument::parse(&in, text, nullptr) == libwpd::WPD_OK;
    case Library::Wps:
        return (p.as == Interface::Text ? libwps::WPSDocument::parse(&in, text)
                                        : libwps::WPSDocument::parse(&in, sheets)) == libwps::WPS_OK;
    case Library::Mwaw:
        return (p.as == Interface::Text     ? MWAWDocument::parse(&in, text)
                : p.as == Interface::Sheets ? MWAWDocument::parse(&in, sheets)
                                            : MWAWDocument::parse(&in, slides)) == MWAWDocument::MWAW_R_OK;
    case Library::Etonyek:
        // libetonyek and libabw report success as a bool rather than a result code.
        return p.as == Interface::Text     ? libetonyek::EtonyekDocument::parse(&in, text)
               : p.as == Interface::Sheets ? libetonyek::EtonyekDocument::parse(&in, sheets)
                                           : libetonyek::EtonyekDocument::parse(&in, slides);
    case Library::Abw:
        return libabw::AbiDocument::parse(&in, text);
    case Library::Ebook:
        return libebook::EBOOKDocument::parse(&in, text) == libebook::EBOOKDocument::RESULT_OK;
    }
    return false;
}

// Throws ExtractionError with Qt's reason when the file cannot be opened for reading; the QFile
// closes as it goes out of scope.
void openable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ExtractionError(QStringLiteral("cannot open the file: %1").arg(file.errorString()));
}

void readFormat(Format::Id format, const QString &path, DocumentSink &sink)
{
    read_revenge(format, path, sink);
}

// Binds the format at compile time, giving one plain (path, sink) function per format for
// Readers::install.
template <Format::Id F> void readAs(const QString &path, DocumentSink &sink)
{
    readFormat(F, path, sink);
}

} // namespace

void read_revenge(Format::Id format, const QString &path, DocumentSink &sink)
{
    // Opening with QFile first gives an unreadable file Qt's error message before librevenge sees
    // it.
    openable(path);
    const Library library = libraryOf(format);
    const Names said = names(library);
    librevenge::RVNGFileStream in(QFile::encodeName(path).constData());
    const Probe p = probe(library, in);
    if (p.as == Interface::None)
        throw ExtractionError(QString::fromLatin1(said.notOne));
    if (p.locked)
        throw ExtractionError(QString::fromLatin1(kLocked));
    revenge::Adapter adapter(sink);
    bool ok = false;
    try {
        // The lock lives inside the try block, so it is released before rethrow, finish and the
        // progress tick run.
        QMutexLocker locked(&libraryLock());
        ok = parse(library, p, in, adapter);
    } catch (...) {
        ok = false;
    }
    // Called before the failure check, so whatever rethrow raises is raised in place of the
    // library's generic failure message.
    adapter.rethrow();
    if (!ok)
        throw ExtractionError(QString::fromLatin1(said.failed));
    adapter.finish();
    adapter.rethrow();
    // Progress is counted only after a read that raised nothing.
    ReaderProgress::tick();
}

// Returns null for formats this reader has nothing to say about and for files that cannot be
// opened, instead of throwing.
const Format *recognizeRevenge(const QString &path, const Format &named, ContentKind kind)
{
    // Word's names hold older word processors' files too, and so do
    // FictionBook's (an XML file of another kind); another format's name is
    // left to its own reader.
    if (named.id != Format::Id::Doc && named.id != Format::Id::FictionBook && !isRevenge(named.id))
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    file.close();
    // Every probe in the loop below shares this one stream, as each probe rewinds it.
    librevenge::RVNGFileStream in(QFile::encodeName(path).constData());
    // The name's library first; Mac files last, as libmwaw takes the most.
    std::vector<Library> order;
    if (isRevenge(named.id))
        order.push_back(libraryOf(named.id));
    // Duplicates are dropped, so each library is probed once; named WordPerfect with a non-zip
    // kind gives Wpd, Wps, Abw, Ebook, Etonyek, Mwaw, while named Doc with a zip kind gives
    // Etonyek, Wps, Abw, Ebook, Wpd, Mwaw.
    const Library byKind[] = {kind == ContentKind::Zip ? Library::Etonyek : Library::Wpd,
                              Library::Wps, Library::Abw, Library::Ebook, Library::Wpd, Library::Etonyek,
                              Library::Mwaw};
    for (const Library l : byKind) {
        if (std::find(order.begin(), order.end(), l) == order.end())
            order.push_back(l);
    }
    for (const Library l : order) {
        const Probe p = probe(l, in);
        // The first library in the order that takes the file decides the format, even if a later
        // one would take it too.
        if (p.as != Interface::None)
            return &format(p.format);
    }
    return nullptr;
}

// Each installed reader goes through read_revenge with its own format; the recognizer is installed
// with them.
void installRevengeReaders()
{
    Readers::install(Format::Id::WordPerfect, readAs<Format::Id::WordPerfect>);
    Readers::install(Format::Id::Works, readAs<Format::Id::Works>);
    Readers::install(Format::Id::Mac, readAs<Format::Id::Mac>);
    Readers::install(Format::Id::Pages, readAs<Format::Id::Pages>);
    Readers::install(Format::Id::Keynote, readAs<Format::Id::Keynote>);
    Readers::install(Format::Id::Numbers, readAs<Format::Id::Numbers>);
    Readers::install(Format::Id::AbiWord, readAs<Format::Id::AbiWord>);
    Readers::install(Format::Id::EBook, readAs<Format::Id::EBook>);
    Detection::installRecognizer(recognizeRevenge);
}
