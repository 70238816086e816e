#pragma once

#include <vector>

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

// Notes that no attribute marks, known by their links: a reference whose
// text is a mark ("1", "[2]", "*") and which has an anchor of its own (id,
// or an <a>'s name), pointing at an element that links back to that anchor
// (pandoc's older pages, LibreOffice's and Word's web pages). Found by a
// survey of the document (or of all a book's chapters) before it is read:
// its elements are counted in the parser's order, and the walker, counting
// the same way, is told which element is a reference, which begins a note
// and which is the note's link back. A link to an element that does not link
// back (a table of contents, "back to top"), a reference of words, and a
// heading are never notes.
namespace markup {

using Attributes = std::vector<std::pair<QByteArray, QByteArray>>;

// The element a link points at, as "document#id": "../text/ch3.xhtml#fn1"
// gives ch3.xhtml#fn1, "#fn1" the same in the document being read; empty
// for a link to no element.
QString linkTarget(const QByteArray *href, const QString &document);

// Whether raw bytes of a page may hold a note's reference: an <a> with an
// id or name of its own, a href with a '#', and a short text. A quick look
// that lets a page without one skip the survey; Scan carries a tag cut
// between two pieces of the bytes over to the next.
class NoteReferenceScan {
public:
    void feed(const QByteArray &bytes);
    bool found() const { return found_; }

private:
    QByteArray carry_;
    bool found_ = false;
};

class NoteLinks {
public:
    // The survey, each document in reading order.
    void beginDocument(const QString &document);
    void start(const QByteArray &name, const Attributes &attributes);
    void end();
    void characters(const char *utf8, int length);
    // Pairs references with their notes, once every document is surveyed.
    void finish();

    bool empty() const { return found_.isEmpty(); }
    // Of an element of document, by its place among the document's start tags.
    bool isReference(const QString &document, int element) const;
    // A note's link back to its reference: left out (a mark, an arrow), or
    // unlinked (words, which stay).
    bool isBackLink(const QString &document, int element) const;
    bool isUnlinked(const QString &document, int element) const;
    // The note an element begins, by its reference's target; empty for none.
    QString noteAt(const QString &document, int element) const;

private:
    struct Element {
        int parent = -1;
        bool block = false;       // a block that may hold a note (p, div, li, aside...)
        bool outer = false;       // body, html: never a note
        bool heading = false;
        bool inlined = false;     // an inline element an anchor may stand in (a, span, sup...)
        bool first = false;       // its parent's first content
        bool hasContent = false;  // text or an element seen inside it
    };
    struct Link {
        int document = 0;
        int element = 0;
        QString target;
        std::vector<QString> own; // its anchors: its id or name, its inline parent's id
        QString text;
    };
    struct Found {
        QSet<int> references, backLinks, unlinked;
        QHash<int, QString> notes;
    };

    // The documents' elements, while surveyed (a cap on how many).
    std::vector<std::vector<Element>> elements_;
    std::vector<QString> documents_;
    std::vector<int> open_;       // the open elements, innermost last
    std::vector<QString> openIds_; // their ids, as document#id
    std::vector<Link> links_;
    int openLink_ = -1;           // the link whose text is being read
    QHash<QString, std::pair<int, int>> anchors_; // document#id -> (document, element)
    QHash<QString, Found> found_;
    bool full_ = false;           // past the cap: the rest is not surveyed
};

} // namespace markup
