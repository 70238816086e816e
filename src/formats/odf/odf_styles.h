#pragma once

// What the reader needs of a document's styles (styles.xml, and the
// automatic styles before the body of content.xml): list styles for the
// labels of list items, text styles for bold and italic.

#include <array>
#include <map>
#include <optional>
#include <set>

#include <QString>
#include <QXmlStreamReader>

namespace odf {

// OpenDocument's namespaces, as the reader compares them.
namespace ns {
extern const QString office, style, text, table, draw, presentation, fo, svg, xlink, manifest;
}

// One level of a list style.
struct ListLevel {
    bool defined = false;
    bool bullet = true;
    QString bulletChar;
    QString format;   // style:num-format: "1", "a", "A", "i", "I"; empty: no number
    QString prefix;
    QString suffix;
    bool letterSync = false;
    int start = 1;
    int displayLevels = 1;
    // What follows the label: a tab stop's gap reads as one space, as a Word
    // document's label does.
    QString separator = QStringLiteral(" ");
    QString font;                              // the bullet's
};

struct ListStyle {
    std::array<ListLevel, 10> levels;
};

struct TextStyle {
    std::optional<bool> bold;
    std::optional<bool> italic;
    QString parent;
};

class Styles {
public:
    // Inside office:styles or office:automatic-styles: each element there.
    void start(const QXmlStreamReader &xml);
    void end(const QXmlStreamReader &xml);

    // Null when there is no such list style.
    const ListStyle *list(const QString &name) const;
    // The headings' numbering (text:outline-style), or null.
    const ListStyle *outline() const { return outline_ ? &*outline_ : nullptr; }
    // A level's bullet as it shows: a symbol font's character is no
    // character of its own (Word's bullets, U+F0B7 in Symbol), so a bullet.
    QString bullet(const ListLevel &level) const;
    // What a style of that family ("text", "paragraph") or its parents
    // say, if anything.
    std::optional<bool> bold(const QString &family, const QString &name) const
    {
        return resolve(family, name, &TextStyle::bold);
    }
    std::optional<bool> italic(const QString &family, const QString &name) const
    {
        return resolve(family, name, &TextStyle::italic);
    }
    // The presentation class ("title", "subtitle", "outline", "notes") that a
    // shape's presentation style inherits from its master's style
    // ("Default-title", "Default-outline2"), for a shape that names none.
    QString presentationClass(const QString &styleName) const;

private:
    std::optional<bool> resolve(const QString &family, const QString &name,
                                std::optional<bool> TextStyle::*property) const;

    std::map<QString, ListStyle> lists_;
    std::map<QString, TextStyle> texts_; // by "family/name"
    std::map<QString, QString> presentationParents_;
    std::optional<ListStyle> outline_;
    std::set<QString> symbolFonts_;
    ListStyle *openList_ = nullptr;
    ListLevel *openLevel_ = nullptr;
    TextStyle *openText_ = nullptr;
};

// A number as a list label shows it in a style:num-format.
QString formatNumber(int n, const QString &format, bool letterSync);

} // namespace odf
