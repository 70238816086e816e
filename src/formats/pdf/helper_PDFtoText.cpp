#include "helper_PDFtoText.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>

#include <QFile>
#include <QSet>

#include <poppler-qt5.h>

#include "ExtractionError.h"
#include "document_info.h"
#include "element_join.h"
#include "pdf_ocr.h"
#include "input_file.h"
#include "pdf_text_rules.h"
#include "pdf_styled_words.h"

namespace {

// The layout settings, defined once and never changed: the words of Poppler's
// reading-order analysis (flows, then blocks, then lines: the order pdftotext
// prints), with the page as it is shown. Page::text() is not used because it
// sorts lines from top to bottom across columns, interleaving them.
constexpr Poppler::Page::Rotation kTextRotation = Poppler::Page::Rotate0;

// One page's words, in that order, handed to the text rules: Poppler says
// where a line ends (a word with no next word on its line) and where it saw
// a space; the boxes tell the rules where lines and blocks stand.
QVector<PdfTextRules::Word> wordsOf(const Poppler::Page &page)
{
    struct Words {
        QList<Poppler::TextBox *> list;
        ~Words() { qDeleteAll(list); } // the boxes are ours to delete
    } words{page.textList(kTextRotation)};
    QVector<PdfTextRules::Word> placed;
    placed.reserve(words.list.size());
    for (const Poppler::TextBox *word : qAsConst(words.list)) {
        placed.append({word->text(), word->boundingBox(), word->hasSpaceAfter(), !word->nextWord(), {}});
        // The characters' boxes only where the rules need them.
        PdfTextRules::Word &added = placed.last();
        if (PdfTextRules::hasRightToLeft(added.text)) {
            added.characters.reserve(added.text.size());
            for (int i = 0; i < added.text.size(); ++i)
                added.characters.append(word->charBoundingBox(i));
        }
    }
    return placed;
}

// Poppler writes its complaints about damaged files to stderr unless it is
// given a handler; the program has no console output of its own to mix with.
void silentPopplerHandler(const QString &, const QVariant &) {}

void silencePoppler()
{
    static std::once_flag once;
    std::call_once(once, [] { Poppler::setDebugErrorFunction(silentPopplerHandler, QVariant()); });
}

} // namespace

struct PdfPages::Open {
    // Declared before the document so that the document, which reads from it,
    // is destroyed first and the file is closed on every way out.
    QFile file;
    QString path;
    std::unique_ptr<Poppler::Document> doc;
    int pageCount = 0;
    // What OCR did to the document's pages, shared with its reopened copies.
    std::shared_ptr<OcrRecord> ocr = std::make_shared<OcrRecord>();
    // For pages wanted with their structure: the lines at the top and foot
    // of the pages beside, where a running header or footer repeats, and
    // the words of the next page, read for that and kept for its turn.
    std::map<int, QStringList> edges;
    std::map<int, QVector<PdfTextRules::Word>> wordsAhead;
    // The words with their fonts, for pages wanted with their structure;
    // made on the first such page, and let go before the document.
    std::optional<StyledWords> styled;

    // A page's words for its structure: with their fonts where Poppler's
    // own reader opens the file, else as Poppler-Qt5 gives them.
    StyledWords &styledWords()
    {
        if (!styled)
            styled.emplace(InputFile::reopen(file.handle(), path), path);
        return *styled;
    }

    // The lines pages draw (a table's rules), read with their words where
    // a form with structure is wanted, till the page is given.
    bool wantRulings = false;
    std::map<int, QVector<QLineF>> rulings;

    // Every form reads them so: their lines in the reader's order.
    QVector<PdfTextRules::Word> structureWords(int index)
    {
        styledWords();
        if (styled->isOk()) {
            if (!wantRulings)
                return PdfTextRules::readingOrder(styled->page(index));
            return PdfTextRules::readingOrder(styled->page(index, &rulings[index]));
        }
        std::unique_ptr<Poppler::Page> page(doc->page(index));
        return page ? PdfTextRules::readingOrder(wordsOf(*page)) : QVector<PdfTextRules::Word>();
    }

    QVector<PdfTextRules::Word> takeWords(int index)
    {
        const auto it = wordsAhead.find(index);
        if (it != wordsAhead.end()) {
            QVector<PdfTextRules::Word> words = std::move(it->second);
            wordsAhead.erase(it);
            return words;
        }
        return structureWords(index);
    }

    const QStringList &edgesOf(int index, bool keepWords)
    {
        auto it = edges.find(index);
        if (it == edges.end()) {
            QVector<PdfTextRules::Word> words = takeWords(index);
            it = edges.emplace(index, PdfTextRules::edgeLines(words)).first;
            if (keepWords)
                wordsAhead[index] = std::move(words);
        }
        return it->second;
    }

    // The next page's words, read now and kept for its turn.
    const QVector<PdfTextRules::Word> &wordsOfNext(int index)
    {
        auto it = wordsAhead.find(index + 1);
        if (it == wordsAhead.end())
            it = wordsAhead.emplace(index + 1, takeWords(index + 1)).first;
        return it->second;
    }

    // The lines of page index that the page before carries on its own last
    // paragraph (a paragraph cut by the page break), as that page found
    // them when it was read here.
    std::map<int, std::pair<int, int>> carriedLines;
    // The words of the page last given with its structure, for the page
    // after (a table or a paragraph cut by a page's end goes on at the next
    // one's top).
    int behind = -1;
    QVector<PdfTextRules::Word> wordsBehind;
    // The page before that one, for a page given in two forms with its
    // structure (Markdown and elements): its second reading needs what the
    // first one did.
    int behindBefore = -1;
    QVector<PdfTextRules::Word> wordsBehindBefore;

    // What the pages up to two before and after index have at their edges;
    // the pages further back are let go of.
    QSet<QString> besideEdges(int index)
    {
        QSet<QString> beside;
        // Two pages either way: left and right pages' headers differ.
        for (const int other : {index - 2, index - 1, index + 1, index + 2}) {
            if (other >= 0 && other < pageCount) {
                for (const QString &line : edgesOf(other, other > index))
                    beside.insert(line);
            }
        }
        edges.erase(edges.begin(), edges.lower_bound(index - 2));
        wordsAhead.erase(wordsAhead.begin(), wordsAhead.lower_bound(index));
        return beside;
    }

    // The outline's entries by the page they lead to, read once a page is
    // wanted with its structure.
    std::optional<std::map<int, QVector<PdfTextRules::OutlineEntry>>> outline;

    // What names page index's headings: the outline's entries that lead to
    // it, and the headings a tagged PDF's structure puts on it.
    QVector<PdfTextRules::OutlineEntry> headingsOf(int index)
    {
        return outlineOf(index) + styledWords().taggedHeadings(index);
    }

    const QVector<PdfTextRules::OutlineEntry> &outlineOf(int index)
    {
        if (!outline) {
            outline.emplace();
            // Depth first, with a bound: a damaged outline may be huge.
            std::vector<std::pair<Poppler::OutlineItem, int>> todo;
            for (const Poppler::OutlineItem &item : doc->outline())
                todo.emplace_back(item, 0);
            std::reverse(todo.begin(), todo.end());
            for (int seen = 0; !todo.empty() && seen < 100000; ++seen) {
                const auto [item, depth] = todo.back();
                todo.pop_back();
                if (const QSharedPointer<const Poppler::LinkDestination> to = item.destination())
                    (*outline)[to->pageNumber() - 1].append({item.name(), depth});
                if (depth < 16 && item.hasChildren()) {
                    const QVector<Poppler::OutlineItem> children = item.children();
                    for (auto it = children.rbegin(); it != children.rend(); ++it)
                        todo.emplace_back(*it, depth + 1);
                }
            }
        }
        static const QVector<PdfTextRules::OutlineEntry> none;
        const auto it = outline->find(index);
        return it == outline->end() ? none : it->second;
    }

    // Page index in a form with structure: its blocks from its words, the pages
    // beside judging its furniture and what it carries on. *onlyFurniture:
    // words, all of them left out.
    QString structuredPage(int index, OutputForm::Id form, QVector<PdfTextRules::Word> words, bool *onlyFurniture)
    {
        // The pages beside, read when asked for.
        QVector<PdfTextRules::Word> before;
        bool beforeRead = false;
        const auto wordsBefore = [&]() -> const QVector<PdfTextRules::Word> * {
            if (index == 0)
                return nullptr;
            if (behind == index - 1)
                return &wordsBehind;
            if (behindBefore == index - 1)
                return &wordsBehindBefore;
            if (!beforeRead) {
                beforeRead = true;
                before = takeWords(index - 1);
            }
            return &before;
        };
        const auto wordsAfter = [&]() -> const QVector<PdfTextRules::Word> * {
            return index + 1 < pageCount ? &wordsOfNext(index) : nullptr;
        };
        PdfTextRules::Neighbours neighbours{wordsBefore, wordsAfter, {}};
        if (const auto drawn = rulings.find(index); drawn != rulings.end())
            neighbours.rulings = drawn->second;
        // Kept till the next page: each form with structure (Markdown,
        // elements) lays this page out from them.
        rulings.erase(rulings.begin(), rulings.lower_bound(index));
        QSet<QString> beside;
        PdfTextRules::PageFlow flow;
        if (writerOptions().dropsFurniture(form)) {
            edges[index] = PdfTextRules::edgeLines(words); // for the page after
            beside = besideEdges(index);
            // A paragraph cut by a page break is joined again where the
            // furniture between its pieces is left out; both pages judge it
            // from the two pages alone.
            const auto known = carriedLines.find(index);
            if (known != carriedLines.end()) {
                std::tie(flow.carriedFrom, flow.carriedTo) = known->second;
            } else if (const QVector<PdfTextRules::Word> *previous = wordsBefore()) {
                const PdfTextRules::PageJoin join = PdfTextRules::pageJoin(*previous, words, headingsOf(index - 1));
                flow.carriedFrom = join.firstFrom;
                flow.carriedTo = join.firstTo;
            }
            if (const QVector<PdfTextRules::Word> *next = wordsAfter()) {
                PdfTextRules::PageJoin join = PdfTextRules::pageJoin(words, *next, headingsOf(index));
                carriedLines[index + 1] = {join.firstFrom, join.firstTo};
                if (join.joins()) {
                    flow.joinedLine = join.lastLine;
                    flow.carried = std::move(join.carried);
                    flow.carriedEmphasis = std::move(join.carriedEmphasis);
                }
            }
            carriedLines.erase(carriedLines.begin(), carriedLines.lower_bound(index));
        }
        QString fromWords = PdfTextRules::pageOutput(words, form, headingsOf(index), beside, flow, neighbours);
        // A page whose words all went elsewhere (its running header left
        // out, its rows joined to the table the page before ends with).
        *onlyFurniture = fromWords.isEmpty()
            && std::any_of(words.cbegin(), words.cend(), [](const PdfTextRules::Word &w) { return !w.text.trimmed().isEmpty(); });
        if (behind != index) {
            behindBefore = behind;
            wordsBehindBefore = std::move(wordsBehind);
        }
        behind = index;
        wordsBehind = std::move(words);
        return fromWords;
    }
};

PdfPages::PdfPages(const QString &pdf_path) : PdfPages(pdf_path, InputFile::open(pdf_path)) {}

PdfPages::PdfPages(const QString &pdf_path, int fd) : open_(new Open)
{
    silencePoppler();

    QFile &file = open_->file;
    open_->path = pdf_path;
    const bool opened = fd >= 0 ? file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)
                                : (file.setFileName(pdf_path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        if (fd >= 0)
            InputFile::close(fd);
        throw ExtractionError(QStringLiteral("cannot open the file: %1").arg(file.errorString()));
    }

    open_->doc.reset(Poppler::Document::load(&file));
    Poppler::Document *doc = open_->doc.get();
    if (!doc)
        throw ExtractionError(QStringLiteral("the file is not a readable PDF"));
    if (doc->isLocked())
        throw ExtractionError(QStringLiteral("the PDF is locked with a password"));
    if (!doc->okToCopy())
        throw ExtractionError(QStringLiteral("the PDF forbids copying its text"));
    // For the pictures OCR reads: smooth edges, as a scanner gives them.
    doc->setRenderHint(Poppler::Document::Antialiasing);
    doc->setRenderHint(Poppler::Document::TextAntialiasing);
    open_->pageCount = doc->numPages();
    if (open_->pageCount <= 0)
        throw ExtractionError(QStringLiteral("the PDF has no pages"));
}

PdfPages::~PdfPages() = default;

int PdfPages::count() const
{
    return open_->pageCount;
}

std::vector<QString> PdfPages::pageTexts(int index, const Forms &forms) const
{
    std::unique_ptr<Poppler::Page> page(open_->doc->page(index));
    if (!page)
        throw ExtractionError(QStringLiteral("page %1 of the PDF cannot be read").arg(index + 1));
    // The page's words, read once for every form (unless read ahead for
    // the page before), each form's rules then making its piece of them;
    // OCR, the costly part, reads a page once for all of them, from the
    // first form's judgement of it.
    open_->wantRulings = std::any_of(forms.begin(), forms.end(), [](OutputForm::Id f) { return f != OutputForm::Id::Text; });
    QVector<PdfTextRules::Word> words = open_->takeWords(index);
    std::vector<QString> fromWords;
    bool onlyFurniture = false;
    // The elements and chunks forms are one writer's lines, joined apart.
    size_t elementsAt = forms.size();
    for (size_t f = 0; f < forms.size(); ++f) {
        if (forms[f] == OutputForm::Id::Text) {
            fromWords.push_back(PdfTextRules::pageOutput(words, forms[f]));
        } else if (FormJoin::needed(forms[f]) && elementsAt < f) {
            fromWords.push_back(fromWords[elementsAt]);
        } else {
            if (FormJoin::needed(forms[f]))
                elementsAt = f;
            bool furnitureAlone = false;
            QVector<PdfTextRules::Word> own = f + 1 == forms.size() ? std::move(words) : words;
            fromWords.push_back(open_->structuredPage(index, forms[f], std::move(own), &furnitureAlone));
            onlyFurniture = f == 0 && furnitureAlone;
        }
    }
    // A page whose words are all furniture has a text layer: it is no scan
    // for OCR to read.
    const QString read = onlyFurniture && Ocr::settings().mode != Ocr::Mode::Always
        ? fromWords.front()
        : Ocr::pageText(*page, index, fromWords.front(), *open_->ocr);
    const bool byOcr = read != fromWords.front();
    // What the document is, for the elements' first line and the front
    // matter: read on the first page, and only for them.
    std::optional<DocumentInfo> info;
    const auto described = [&]() -> const DocumentInfo & {
        if (!info)
            info = describeDocument(open_->path, true);
        return *info;
    };
    std::vector<QString> pieces;
    pieces.reserve(forms.size());
    for (size_t f = 0; f < forms.size(); ++f) {
        QString words = byOcr ? read : fromWords[f];
        if (FormJoin::needed(forms[f])) {
            // Its page begins with where it is; the document's first, with
            // what the document is.
            if (byOcr)
                words = PdfTextRules::plainTextOutput(words, forms[f]);
            QString piece;
            if (index == 0 && forms[f] == OutputForm::Id::Elements) {
                const DocumentInfo &d = described();
                piece = elementsDocumentLine(open_->path, QStringLiteral("pdf"), open_->pageCount, d.title, d.language);
            } else if (index == 0) {
                piece = elementsDocumentLine(open_->path, QStringLiteral("pdf"), open_->pageCount, QString(), QString());
            }
            piece += QStringLiteral("{\"type\":\"page\",\"page\":%1}\n").arg(index + 1);
            pieces.push_back(piece + words);
            continue;
        }
        if (forms[f] != OutputForm::Id::Text) {
            // What OCR read comes as plain text; a page's piece ends its last
            // block, and a page without text gives nothing.
            if (byOcr)
                words = PdfTextRules::plainTextOutput(words, forms[f]);
            QString piece = words.isEmpty() ? words : words + QStringLiteral("\n\n");
            if (index == 0 && forms[f] == OutputForm::Id::Markdown && writerOptions().frontMatter)
                piece.prepend(described().frontMatter());
            pieces.push_back(std::move(piece));
            continue;
        }
        if (!words.isEmpty() && !words.endsWith(QLatin1Char('\n')))
            words += QLatin1Char('\n');
        words += QLatin1Char('\f');
        pieces.push_back(std::move(words));
    }
    return pieces;
}

std::unique_ptr<PageReader> PdfPages::reopen() const
{
    const int fd = open_->file.handle();
    // The very file this object reads, even if its name now leads elsewhere.
    std::unique_ptr<PdfPages> copy(new PdfPages(open_->path, fd >= 0 ? InputFile::reopen(fd, open_->path) : -1));
    copy->open_->ocr = open_->ocr;
    return copy;
}

QString PdfPages::note() const
{
    return open_->ocr->note();
}

Ocr::Tally PdfPages::takeTally() const
{
    return open_->ocr->take();
}

InputFile::Identity PdfPages::identity() const
{
    return InputFile::identity(open_->file.handle());
}

void installPdfDescriber(); // pdf_info.cpp

void installPdfReader()
{
    installPdfDescriber();
    PdfReader::install([](const QString &path) -> std::unique_ptr<PageReader> {
        return std::make_unique<PdfPages>(path);
    });
}

void holdPopplerTables()
{
    static const std::unique_ptr<Poppler::Document> held = [] {
        silencePoppler();
        const QByteArray content = "BT /F1 12 Tf 72 720 Td (warm) Tj ET";
        const QList<QByteArray> objects = {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
            " /Resources << /Font << /F1 5 0 R >> >> >>",
            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        };
        QByteArray pdf = "%PDF-1.4\n";
        QByteArray xref = "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
        for (int n = 0; n < objects.size(); ++n) {
            xref += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
            pdf += QByteArray::number(n + 1) + " 0 obj\n" + objects[n] + "\nendobj\n";
        }
        const int xrefAt = pdf.size();
        pdf += xref + "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
               + QByteArray::number(xrefAt) + "\n%%EOF\n";
        std::unique_ptr<Poppler::Document> doc(Poppler::Document::loadFromData(pdf));
        if (doc) {
            // The tables built on a first page read (font metrics, the text
            // rules' own) are built now too.
            if (const std::unique_ptr<Poppler::Page> page(doc->page(0)); page)
                PdfTextRules::pageText(wordsOf(*page));
        }
        return doc;
    }();
    Q_UNUSED(held);
}

QString convert_pdf_to_txt(const QString &pdf_path)
{
    return PdfReader::readAll(PdfPages(pdf_path));
}
