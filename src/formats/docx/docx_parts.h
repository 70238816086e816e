#pragma once

// The parts of a Word document that refine its text: styles, numbering, the
// notes' settings.

#include <map>
#include <optional>

#include <QByteArray>
#include <QString>

#include "ExtractionError.h"
#include "numbering.h"
#include "zip_package.h"

namespace docx {

struct Style {
    QString basedOn;
    std::optional<int> numId;
    std::optional<int> level;
    std::optional<int> outlineLevel; // w:outlineLvl, 0 for the top heading
    QString name;                    // w:name: "heading 1", "Title"
};

struct Styles {
    std::map<QString, Style> byId; // paragraph and numbering styles
    QString defaultParagraph;
};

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

// A part the document may do without: nothing when it is not named.
std::optional<QByteArray> readOptionalPart(package::Package &package, const std::optional<QString> &partName);

Styles readStyles(package::Package &package, const std::optional<QString> &partName);
DocxNumbering::Lists readNumbering(package::Package &package, const std::optional<QString> &partName, const Styles &styles);
NoteFormats readSettings(package::Package &package, const std::optional<QString> &partName);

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

} // namespace docx
