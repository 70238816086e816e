#include "html_reader.h"

#include <exception>
#include <memory>
#include <vector>

#include <QTextCodec>
#include <QTextDecoder>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include "ExtractionError.h"
#include "html_charset.h"
#include "html_walker.h"

// libxml2's HTML parser rather than Gumbo's HTML5 tree builder, measured on
// the pages at hand: both read a 20 KB page in 2 to 3 ms, but Gumbo needs the
// whole page as a tree, and its scope checks walk the stack of open elements
// for each start tag, so that 20,000 nested divs take 0.9 s and 100,000 over
// ten seconds; libxml2 hands out SAX events as it reads, in time linear in
// the page however nested (100,000 divs: a few ms). Its recovery is the
// older browsers' (a misnested </b> closes the <i> inside it and the rest
// goes on plain; a table closes an open <p>), which keeps every word in its
// place. It knows HTML 4's named entities, not the ones HTML5 added.

namespace markup {

namespace {

constexpr qint64 kChunk = 64 * 1024;

struct Parse {
    std::unique_ptr<HtmlWalker> walker; // or, for a survey of its links, survey
    NoteLinks *survey = nullptr;
    htmlParserCtxtPtr context = nullptr;
    std::exception_ptr failure;
    std::vector<std::pair<QByteArray, QByteArray>> attributes;
    // The input, decoded to UTF-8 as the parser asks for it.
    QIODevice *in = nullptr;
    QTextDecoder *decoder = nullptr;
    QByteArray pending;
    int pendingAt = 0;

    Parse(DocumentSink &sink, Notes *notes) : walker(std::make_unique<HtmlWalker>(sink, notes)) {}
    explicit Parse(NoteLinks &links) : survey(&links) {}
};

// The parse of this thread: libxml2 hands its SAX callbacks its own context
// once htmlCtxtReadIO has reset it.
thread_local Parse *current = nullptr;

// No exception may cross libxml2's C frames: the first stops the parser and
// waits for the parse to return.
template <typename F>
void guarded(F f)
{
    Parse *p = current;
    if (!p || p->failure)
        return;
    try {
        f(*p);
    } catch (...) {
        p->failure = std::current_exception();
        xmlStopParser(p->context);
    }
}

void onStart(void *, const xmlChar *name, const xmlChar **attrs)
{
    guarded([&](Parse &p) {
        p.attributes.clear();
        for (const xmlChar **a = attrs; a && a[0]; a += 2)
            p.attributes.emplace_back(QByteArray(reinterpret_cast<const char *>(a[0])).toLower(),
                                      a[1] ? QByteArray(reinterpret_cast<const char *>(a[1])) : QByteArray());
        const QByteArray element = QByteArray(reinterpret_cast<const char *>(name)).toLower();
        if (p.survey)
            p.survey->start(element, p.attributes);
        else
            p.walker->start(element, p.attributes);
    });
}

void onEnd(void *, const xmlChar *name)
{
    guarded([&](Parse &p) {
        if (p.survey)
            p.survey->end();
        else
            p.walker->end(QByteArray(reinterpret_cast<const char *>(name)).toLower());
    });
}

void onCharacters(void *, const xmlChar *text, int length)
{
    guarded([&](Parse &p) {
        if (p.survey)
            p.survey->characters(reinterpret_cast<const char *>(text), length);
        else
            p.walker->characters(QString::fromUtf8(reinterpret_cast<const char *>(text), length));
    });
}

int readInput(void *context, char *buffer, int length)
{
    Parse &p = *static_cast<Parse *>(context);
    if (p.failure)
        return -1;
    while (p.pendingAt >= p.pending.size()) {
        const QByteArray bytes = p.in->read(kChunk);
        if (bytes.isEmpty())
            return 0;
        p.pending = p.decoder->toUnicode(bytes).toUtf8();
        p.pendingAt = 0;
    }
    const int n = qMin(length, p.pending.size() - p.pendingAt);
    memcpy(buffer, p.pending.constData() + p.pendingAt, size_t(n));
    p.pendingAt += n;
    return n;
}

void quiet(void *, const char *, ...) {}
void quietStructured(void *, xmlErrorPtr) {}

struct ContextFree {
    void operator()(htmlParserCtxtPtr c) const
    {
        if (c->myDoc)
            xmlFreeDoc(c->myDoc);
        htmlFreeParserCtxt(c);
    }
};

} // namespace

namespace {

void parse(QIODevice &in, bool xhtml, Parse &parse)
{
    static const bool initialised = (xmlInitParser(), true);
    Q_UNUSED(initialised);

    // The first bytes name the charset.
    QByteArray head;
    while (head.size() < 1024) {
        const QByteArray more = in.read(1024 - head.size());
        if (more.isEmpty())
            break;
        head += more;
    }
    Charset charset = sniffCharset(head, xhtml);
    if (!charset.declared) {
        // Nothing names it: the bytes tell, as many of them as a guess needs.
        while (head.size() < kGuessBytes) {
            const QByteArray more = in.read(qMin(kGuessBytes - head.size(), 64 * 1024));
            if (more.isEmpty())
                break;
            head += more;
        }
        charset.name = guessCharset(head, charset.name);
    }
    QTextCodec *codec = QTextCodec::codecForName(charset.name);
    if (!codec)
        codec = QTextCodec::codecForName("windows-1252");
    // The mark is the decoder's to skip, as it does when it knows the codec.
    const std::unique_ptr<QTextDecoder> decoder(codec->makeDecoder(QTextCodec::IgnoreHeader));
    head.remove(0, charset.bomLength);

    htmlSAXHandler sax;
    memset(&sax, 0, sizeof sax);
    sax.startElement = onStart;
    sax.endElement = onEnd;
    sax.characters = onCharacters;
    sax.ignorableWhitespace = onCharacters;
    // cdataBlock (a script's or style's content) and comments: nothing.
    sax.warning = quiet;
    sax.error = quiet;
    sax.fatalError = quiet;
    sax.serror = quietStructured;
    sax.initialized = XML_SAX2_MAGIC; // for serror; the HTML parser calls startElement all the same

    parse.in = &in;
    parse.decoder = decoder.get();
    parse.pending = decoder->toUnicode(head).toUtf8();
    const std::unique_ptr<htmlParserCtxt, ContextFree> context(htmlNewParserCtxt());
    if (!context)
        throw ExtractionError(QStringLiteral("cannot start the HTML parser"));
    *context->sax = sax;
    parse.context = context.get();
    current = &parse;
    // Read through a callback, so that the page is parsed as it is read;
    // libxml2's push parser would drop what comes after an early </html>.
    // The bytes are UTF-8 once decoded: a <meta> naming another charset
    // must not make libxml2 decode them again (HTML_PARSE_IGNORE_ENC). No
    // depth limit of libxml2's (XML_PARSE_HUGE), which would drop everything
    // past 256 levels: the walker has its own.
    const htmlDocPtr tree = htmlCtxtReadIO(context.get(), readInput, nullptr, &parse, nullptr, "UTF-8",
                                           HTML_PARSE_RECOVER | HTML_PARSE_NONET | XML_PARSE_HUGE
                                               | HTML_PARSE_IGNORE_ENC | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    current = nullptr;
    if (tree)
        xmlFreeDoc(tree);
    if (parse.failure)
        std::rethrow_exception(parse.failure);
}

} // namespace

void readHtml(QIODevice &in, DocumentSink &sink, bool xhtml, Notes *notes)
{
    Parse p(sink, notes);
    parse(in, xhtml, p);
    p.walker->finish();
}

bool mayHaveNoteLinks(QIODevice &in)
{
    NoteReferenceScan scan;
    for (;;) {
        const QByteArray bytes = in.read(kChunk);
        if (bytes.isEmpty())
            break;
        scan.feed(bytes);
        if (scan.found())
            return true;
    }
    return false;
}

void surveyHtml(QIODevice &in, bool xhtml, NoteLinks &links)
{
    Parse p(links);
    parse(in, xhtml, p);
}

} // namespace markup
