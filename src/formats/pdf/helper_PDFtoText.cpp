#include "helper_PDFtoText.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>

#include <QFile>
#include <QSet>

#include "ExtractionError.h"
#include "document_info.h"
#include "element_join.h"
#include "pdf_document.h"
#include "pdf_ocr.h"
#include "input_file.h"
#include "pdf_text_rules.h"
#include "pdf_styled_words.h"


struct PdfPages::Open {
    // Declared before the document so that the document, which reads from it,
    // is destroyed first and the file is closed on every way out.
    QFile file;
    QString path;
    std::unique_ptr<PdfDocument> doc;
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

    // The words of the pages, with their fonts.
    StyledWords &styledWords()
    {
        if (!styled)
            styled.emplace(*doc->doc());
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
        if (!wantRulings)
            return PdfTextRules::readingOrder(styled->page(index));
        return PdfTextRules::readingOrder(styled->page(index, &rulings[index]));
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
        if (!outline)
            outline = doc->outline();
        static const QVector<PdfTextRules::OutlineEntry> none;
        const auto it = outline->find(index);
        return it == outline->end() ? none : it->second;
    }

    // Page index in forms with structure (Markdown, elements), from one
    // reading of its events: its blocks from its words, the pages beside
    // judging its furniture and what it carries on. *onlyFurniture: words,
    // all of them left out.
    std::vector<QString> structuredPage(int index, const std::vector<OutputForm::Id> &forms,
                                        QVector<PdfTextRules::Word> words, bool *onlyFurniture)
    {
        const OutputForm::Id form = forms.front(); // they agree on furniture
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
                    flow.carriedBoxes = std::move(join.carriedBoxes);
                }
            }
            carriedLines.erase(carriedLines.begin(), carriedLines.lower_bound(index));
        }
        std::vector<QString> fromWords =
            PdfTextRules::pageOutputs(words, forms, headingsOf(index), beside, flow, neighbours);
        // A page whose words all went elsewhere (its running header left
        // out, its rows joined to the table the page before ends with).
        *onlyFurniture = fromWords.front().isEmpty()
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
    QFile &file = open_->file;
    open_->path = pdf_path;
    const bool opened = fd >= 0 ? file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)
                                : (file.setFileName(pdf_path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        if (fd >= 0)
            InputFile::close(fd);
        throw ExtractionError(QStringLiteral("cannot open the file: %1").arg(file.errorString()));
    }
    // Poppler reads a descriptor of its own of the very file held here.
    open_->doc = std::make_unique<PdfDocument>(InputFile::reopen(file.handle(), pdf_path), pdf_path);
    open_->pageCount = open_->doc->pageCount();
}

PdfPages::~PdfPages() = default;

int PdfPages::count() const
{
    return open_->pageCount;
}

std::vector<QString> PdfPages::pageTexts(int index, const Forms &forms) const
{
    if (!open_->doc->hasPage(index))
        throw ExtractionError(QStringLiteral("page %1 of the PDF cannot be read").arg(index + 1));
    // The page's words, read once for every form (unless read ahead for
    // the page before), each form's rules then making its piece of them;
    // OCR, the costly part, reads a page once for all of them, from the
    // first form's judgement of it.
    open_->wantRulings = std::any_of(forms.begin(), forms.end(), [](OutputForm::Id f) { return f != OutputForm::Id::Text; });
    QVector<PdfTextRules::Word> words = open_->takeWords(index);
    std::vector<QString> fromWords(forms.size());
    bool onlyFurniture = false;
    // The forms with structure from one reading of the page's events; the
    // elements and chunks forms are one writer's lines, joined apart.
    std::vector<OutputForm::Id> structured;
    std::vector<size_t> structuredAt(forms.size(), forms.size());
    size_t elementsAt = forms.size();
    for (size_t f = 0; f < forms.size(); ++f) {
        if (forms[f] == OutputForm::Id::Text) {
            fromWords[f] = PdfTextRules::pageOutput(words, forms[f]);
        } else if (!FormJoin::needed(forms[f]) || elementsAt == forms.size()) {
            if (FormJoin::needed(forms[f]))
                elementsAt = f;
            structuredAt[f] = structured.size();
            structured.push_back(forms[f]);
        }
    }
    // OCR judges the page by its text or Markdown, never by the elements'
    // JSON lines (whose names and marks are no words of the page): with only
    // those forms asked for, by the page's plain text.
    QString judged;
    const auto prose = std::find_if(forms.begin(), forms.end(), [](OutputForm::Id f) { return !FormJoin::needed(f); });
    if (prose == forms.end())
        judged = PdfTextRules::pageOutput(words, OutputForm::Id::Text);
    if (!structured.empty()) {
        bool furnitureAlone = false;
        const std::vector<QString> pieces =
            open_->structuredPage(index, structured, std::move(words), &furnitureAlone);
        onlyFurniture = forms.front() != OutputForm::Id::Text && furnitureAlone;
        for (size_t f = 0; f < forms.size(); ++f) {
            if (structuredAt[f] < forms.size())
                fromWords[f] = pieces[structuredAt[f]];
            else if (FormJoin::needed(forms[f]))
                fromWords[f] = pieces[structuredAt[elementsAt]];
        }
    }
    // A page whose words are all furniture has a text layer: it is no scan
    // for OCR to read.
    if (prose != forms.end())
        judged = fromWords[size_t(prose - forms.begin())];
    const QString read = onlyFurniture && Ocr::settings().mode != Ocr::Mode::Always
        ? judged
        : Ocr::pageText([this, index](int dpi) { return open_->doc->renderGrey(index, dpi); }, index,
                        judged, *open_->ocr);
    const bool byOcr = read != judged;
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
    static const std::unique_ptr<PdfDocument> held = [] {
        static const QByteArray pdf = [] {
            const QByteArray content = "BT /F1 12 Tf 72 720 Td (warm) Tj ET";
            const QList<QByteArray> objects = {
                "<< /Type /Catalog /Pages 2 0 R >>",
                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
                " /Resources << /Font << /F1 5 0 R >> >> >>",
                "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
            };
            QByteArray made = "%PDF-1.4\n";
            QByteArray xref = "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
            for (int n = 0; n < objects.size(); ++n) {
                xref += QByteArray::number(made.size()).rightJustified(10, '0') + " 00000 n \n";
                made += QByteArray::number(n + 1) + " 0 obj\n" + objects[n] + "\nendobj\n";
            }
            const int xrefAt = made.size();
            made += xref + "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
                    + QByteArray::number(xrefAt) + "\n%%EOF\n";
            return made;
        }();
        auto doc = std::make_unique<PdfDocument>(pdf.constData(), pdf.size());
        // The tables built on a first page read (font metrics, the text
        // rules' own) are built now too.
        if (doc->doc())
            PdfTextRules::pageText(StyledWords(*doc->doc()).page(0));
        return doc;
    }();
    Q_UNUSED(held);
}

QString convert_pdf_to_txt(const QString &pdf_path)
{
    return PdfReader::readAll(PdfPages(pdf_path));
}
