#pragma once

// The reader of one story part of a Word document (the body, the footnotes,
// the endnotes): paragraphs with their list labels, tables, text boxes,
// fields, notes' marks, SmartArt and equations, each paragraph as a line.

#include <functional>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <QString>
#include <QXmlStreamReader>

#include "document_sink.h"
#include "docx_parts.h"
#include "numbering.h"
#include "symbol_fonts.h"
#include "relationships.h"
#include "zip_package.h"

namespace docx {

using ooxml::Relationship;
using package::Package;
using package::PartDevice;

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

// Where a paragraph's text changes how it is set, the reader puts one of
// these in it: C0 controls, which XML does not allow in text either. The
// text form drops them; the others read them as styles, links, equations
// and note marks (a link's start is followed by its address and
// LinkAddressEnd).
namespace Marker {
constexpr ushort BoldOn = 0x01, BoldOff = 0x02, ItalicOn = 0x03, ItalicOff = 0x04, LinkOn = 0x05,
                 LinkAddressEnd = 0x06, LinkOff = 0x07, MathOn = 0x0E, MathOff = 0x0F, DisplayOn = 0x10,
                 DisplayOff = 0x11, NoteOn = 0x12, NoteOff = 0x13;
inline bool is(QChar c) { return c.unicode() < 0x20 && c.unicode() != '\t' && c.unicode() != '\n'; }
// The text's last character that is not a marker, or a null QChar.
QChar lastShown(const QString &text);
// Where the first character at or after from that is not a marker is, or -1.
int nextShown(const QString &text, int from);
} // namespace Marker

// What a story gives, in reading order: its paragraphs, and where its
// tables, rows, cells and notes begin and end.
struct Line {
    enum class Kind { Paragraph, TableBegin, TableEnd, RowBegin, RowEnd, CellBegin, CellEnd, NoteBegin, NoteEnd };
    Kind kind = Kind::Paragraph;
    QString text;    // a paragraph's, with its markers; a note's mark
    Doc::Block block; // a paragraph's kind, level and label
    int span = 1;    // a cell's columns
    bool grid = false; // a table's: records of cells (a chart's data), not boxes of paragraphs
};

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

// The paragraphs of one story part (the body, the footnotes or the endnotes),
// in reading order, each as one line of text.
class StoryReader {
public:
    StoryReader(Document &document, std::vector<Relationship> relationships);

    // Each paragraph's line goes to out as soon as it is complete, with the
    // marks of its note references still as placeholders.
    void read(PartDevice &part, const QString &partName, const std::function<void(Line &&line)> &out);

private:
    struct Paragraph {
        QString text;
        // Paragraphs of text boxes and diagrams anchored here. A list, so that
        // handing them to the enclosing paragraph is a splice: nesting is not
        // quadratic.
        std::list<Line> after;
        QString style;
        QString label;
        bool ordered = false;
        std::optional<int> outline; // its own w:outlineLvl
        bool equation = false;      // an equation outside any paragraph
        int listLevel = 0;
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
        MathPara, MathFrame, MathPart, MathInline, Hyperlink, Table, Row, RowProps, Cell, CellProps, Note,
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
    QString *target();
    // The same for a marker, which starts no line of its own.
    void mark(ushort marker);
    // Where a table's, a row's or a cell's marker goes.
    std::list<Line> &lines() { return paragraphs_.empty() ? output_ : paragraphs_.back().after; }
    void structure(Line::Kind kind, const QString &text = QString());
    // The paragraph's kind, level and label as its block.
    Doc::Block blockOf(const Paragraph &p) const;
    // Its outline level: its own, its style's, or a built-in heading's.
    std::optional<int> outlineOf(const Paragraph &p) const;
    // A w:hyperlink's start: its address marked where the page has one.
    Kind hyperlink(const QXmlStreamReader &xml);
    void append(QChar c);
    void append(const QString &s);

    // Text between a complex field's begin and separate is its instruction.
    bool textVisible() const { return fieldsInInstruction_ == 0; }

    void skip() { skipDepth_ = 1; }

    void startElement(const QXmlStreamReader &xml);

    // Inside w:pPr, w:rPr and w:sectPr: only what numbering, drop caps, note
    // numbers and symbol fonts need.
    void propertyElement(const QXmlStreamReader &xml, const QStringRef &ns, const QStringRef &name);

    void beginProps(Kind kind);

    void endElement(const QXmlStreamReader &);

    void beginParagraph();

    void endParagraph();

    // The lines complete at the top level, handed on.
    void flush();

    // ------------------------------------------------------------ numbering

    // Starts the paragraph with its list label, once its properties are known.
    void number(Paragraph &p);

    // ---------------------------------------------------------------- notes

    void noteReference(const QXmlStreamReader &xml, bool endnote);

    void noteMark(bool endnote);

    static bool onOffAttribute(const QXmlStreamReader &xml, QLatin1String name);

    // -------------------------------------------------------------- fields

    Kind fieldChar(const QXmlStreamReader &xml);

    // The form field data (w:ffData) of a field's begin.
    void formFieldElement(const QXmlStreamReader &xml, const QStringRef &ns, const QStringRef &name);

    void endFieldChar();

    // ------------------------------------------------------------- diagrams

    void diagram(const QXmlStreamReader &xml);
    void chart(const QXmlStreamReader &xml);

    // ----------------------------------------------------------------- math

    Kind mathElement(const QXmlStreamReader &xml, const QStringRef &name);

    // m:begChr, m:endChr, m:sepChr and m:chr say which characters a
    // delimiter or an n-ary operator shows (an empty value: none).
    void mathCharacter(const QXmlStreamReader &xml, const QStringRef &name);

    Kind beginMathPart(const QStringRef &name);

    void endMathPart();

    void endMathFrame();

private:
    Document &document_;
    const std::vector<Relationship> relationships_;

    const std::function<void(Line &&line)> *out_ = nullptr;
    std::list<Line> output_;            // lines complete at the top level, not yet handed on
    // Per open run: whether it is bold or italic, and which markers it opened.
    static constexpr uchar kBold = 1, kItalic = 2, kBoldShown = 4, kItalicShown = 8;
    std::vector<uchar> runMarks_;
    std::vector<bool> links_;           // per open w:hyperlink: whether it marked a link
    int mathInline_ = 0;                // open m:oMath inside a paragraph's text
    Line *openCell_ = nullptr;          // the marker of the cell whose properties are read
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
    bool inCellProps_ = false;
    bool inRowProps_ = false;
};

} // namespace docx
