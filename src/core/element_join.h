#pragma once

#include <functional>
#include <memory>

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include "output_forms.h"

// The elements and chunks forms are made in two steps: the elements writer
// (src/writers/elements_writer.h) turns a document's events, or a PDF
// page's, into an object a line; what only the whole document knows is
// added here, where the pieces of a document come together in order (a
// flowing document's stream, a PDF's pages from the helpers that read
// them): each element's id, the id of its section's heading (parent), its
// section's headings (path), its page, and the element that refers to a
// note. The chunks form then cuts the elements into chunks (chunking.h).
// The other forms' pieces join as they are.
class FormJoin {
public:
    virtual ~FormJoin() = default;
    // Pieces of whole lines or not, in order.
    virtual void add(const QString &piece) = 0;
    // The document's end: what is held is handed on.
    virtual void finish() = 0;

    // The join of form, handing its lines to sink; null for a form whose
    // pieces are its bytes already.
    static std::unique_ptr<FormJoin> make(OutputForm::Id form, std::function<void(const QString &)> sink);
    static bool needed(OutputForm::Id form) { return form == OutputForm::Id::Elements || form == OutputForm::Id::Chunks; }
};

// The line a reader of the whole document puts first: its input (the path
// as read), kind (its format's key), pages (-1: not known), title and
// language (empty: not known).
QString elementsDocumentLine(const QString &input, const QString &kind, int pages, const QString &title,
                             const QString &language);

// An element as the chunks see it.
struct Element {
    QString id;
    QString type;
    QString text;
    QString parent;
    QStringList path;
    int page = 0; // 0: none
    QJsonArray rows; // a table's
    bool heading() const { return type == QLatin1String("heading") || type == QLatin1String("sheet"); }
};
