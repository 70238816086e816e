/*
 * Reads the optional Word parts (styles, numbering and note settings) into plain structs by
 * streaming each part's XML through readPart with one callback for opening tags and one for
 * closing tags. Each reader keeps pointers to the element it is inside, set when the element opens
 * and cleared when it closes, and a depth counter that skips whole subtrees. readNumbering takes
 * the Styles from readStyles to resolve lists defined through a numbering style, so styles must be
 * read first. A part that is not named gives empty results.
 */
#include "docx_parts.h"

#include "safe_xml.h"
#include "word_xml.h"

namespace docx {

using namespace package;

// A part the document may do without (styles, numbering, settings, a
// diagram): nothing when it is not named or cannot be read.
std::optional<QByteArray> readOptionalPart(Package &package, const std::optional<QString> &partName)
{
    if (!partName)
        return std::nullopt;
    return package.read(*partName);
}



// w:style elements: what each says about numbering, and what it is based on.
Styles readStyles(Package &package, const std::optional<QString> &partName)
{
    Styles styles;
    const std::optional<QByteArray> data = readOptionalPart(package, partName);
    if (!data)
        return styles;
    Style *current = nullptr;
    // Set to 1 on the opening tag of a skipped element; each nested opening tag adds one and each
    // closing tag takes one away, so it is back at 0 after that element's own closing tag.
    int skipDepth = 0; // inside tracked changes of a style's properties
    readPart(
        *data, *partName,
        [&](const QXmlStreamReader &xml) {
            // Only elements inside a skipped subtree are counted, so an element outside the Word
            // namespace is ignored on its own and its Word children are still read.
            if (skipDepth > 0 || !isWordNs(xml.namespaceUri())) {
                skipDepth += skipDepth > 0;
                return;
            }
            const QStringRef name = xml.name();
            if (name == QLatin1String("style")) {
                const QStringRef type = wordAttribute(xml.attributes(), QLatin1String("type"));
                // Cleared before the type test, so the properties of a character or table style
                // never land on the style read before it.
                current = nullptr;
                if (type != QLatin1String("paragraph") && type != QLatin1String("numbering"))
                    return;
                const QString id = wordAttribute(xml.attributes(), QLatin1String("styleId")).toString();
                // operator[] creates the entry; a repeated styleId reuses it, and later values
                // overwrite earlier ones.
                current = &styles.byId[id];
                const QStringRef isDefault = wordAttribute(xml.attributes(), QLatin1String("default"));
                // The first paragraph style marked as default wins; any later one is ignored.
                if (type == QLatin1String("paragraph") && !isDefault.isNull() && onOff(isDefault)
                    && styles.defaultParagraph.isEmpty())
                    styles.defaultParagraph = id;
            } else if (!current) {
                return;
            } else if (name == QLatin1String("pPrChange") || name == QLatin1String("rPr")) {
                // Skipped so that values inside these subtrees, such as an earlier numId in a
                // tracked change, do not overwrite the style's own.
                skipDepth = 1;
            } else if (name == QLatin1String("basedOn")) {
                current->basedOn = valueOf(xml).toString();
            } else if (name == QLatin1String("numId")) {
                current->numId = intValue(valueOf(xml));
            } else if (name == QLatin1String("ilvl")) {
                current->level = intValue(valueOf(xml));
            } else if (name == QLatin1String("outlineLvl")) {
                current->outlineLevel = intValue(valueOf(xml));
            } else if (name == QLatin1String("name")) {
                current->name = valueOf(xml).toString();
            }
        },
        [&](const QXmlStreamReader &xml) {
            // While skipping, a closing tag only lowers the depth; the style is left only when the
            // depth is 0.
            if (skipDepth > 0)
                --skipDepth;
            else if (xml.name() == QLatin1String("style"))
                current = nullptr;
        });
    return styles;
}

// word/numbering.xml: the abstract lists, their levels, and the lists (w:num)
// that use them.
DocxNumbering::Lists readNumbering(Package &package, const std::optional<QString> &partName, const Styles &styles)
{
    using namespace DocxNumbering;
    Lists lists;
    const std::optional<QByteArray> data = readOptionalPart(package, partName);
    if (!data)
        return lists;

    Levels *abstract = nullptr;
    Instance *instance = nullptr;
    Level *level = nullptr;
    std::optional<Level> overrideLevel;
    // The ilvl of the w:lvlOverride being read, or -1 outside one.
    int overrideIndex = -1;
    std::map<int, QString> styleLinks; // abstract list -> the numbering style it takes its levels from
    int abstractId = -1;
    int skipDepth = 0;

    // Gives ilvl only when it is a number from 0 to kLevels - 1, otherwise -1; a missing or
    // negative ilvl gives -1.
    auto levelIndex = [](const QXmlStreamReader &xml) {
        const std::optional<int> i = intValue(wordAttribute(xml.attributes(), QLatin1String("ilvl")));
        return i && *i >= 0 && *i < kLevels ? *i : -1;
    };
    readPart(
        *data, *partName,
        [&](const QXmlStreamReader &xml) {
            if (skipDepth > 0) {
                ++skipDepth;
                return;
            }
            if (!isWordNs(xml.namespaceUri()))
                return;
            const QStringRef name = xml.name();
            if (name == QLatin1String("abstractNum")) {
                // A missing abstractNumId files the list under -1; a repeated id reuses the same
                // entry.
                abstractId = intValue(wordAttribute(xml.attributes(), QLatin1String("abstractNumId"))).value_or(-1);
                abstract = &lists.abstracts[abstractId];
            } else if (name == QLatin1String("num")) {
                const int numId = intValue(wordAttribute(xml.attributes(), QLatin1String("numId"))).value_or(-1);
                instance = &lists.instances[numId];
            } else if (name == QLatin1String("lvl")) {
                const int i = levelIndex(xml);
                if (i < 0) {
                    // A w:lvl with an unusable ilvl is skipped with all its children.
                    skipDepth = 1;
                } else if (instance && overrideIndex >= 0) {
                    // Inside a w:num's override the level is built apart from the abstract list
                    // and is stored in the instance when its w:lvl closes.
                    overrideLevel = Level();
                    level = &*overrideLevel;
                } else if (abstract) {
                    level = &(*abstract)[size_t(i)];
                }
            } else if (name == QLatin1String("lvlOverride")) {
                overrideIndex = levelIndex(xml);
            } else if (name == QLatin1String("pPr")) {
                // The level's paragraph properties are skipped, so none of their children are read
                // as values of the level.
                skipDepth = 1;
            } else if (level) {
                const QStringRef value = valueOf(xml);
                // An unreadable start keeps the level's current start; an unreadable lvlRestart
                // below becomes -1.
                if (name == QLatin1String("start"))
                    level->start = intValue(value).value_or(level->start);
                else if (name == QLatin1String("numFmt") && value != QLatin1String("custom"))
                    level->format = value.toString(); // a custom format comes with a standard fallback
                else if (name == QLatin1String("lvlText"))
                    level->text = value.toString();
                else if (name == QLatin1String("lvlRestart"))
                    level->restart = intValue(value).value_or(-1);
                else if (name == QLatin1String("isLgl"))
                    level->legal = onOff(value);
                else if (name == QLatin1String("pStyle"))
                    level->style = value.toString();
                else if (name == QLatin1String("suff"))
                    level->suffix = value == QLatin1String("nothing") ? Level::Suffix::Nothing
                        : value == QLatin1String("space")             ? Level::Suffix::Space
                                                                      : Level::Suffix::Tab;
                else if (name == QLatin1String("rFonts")) {
                    // The ascii font is used; hAnsi only when ascii is empty.
                    const QStringRef ascii = wordAttribute(xml.attributes(), QLatin1String("ascii"));
                    level->font = (ascii.isEmpty() ? wordAttribute(xml.attributes(), QLatin1String("hAnsi")) : ascii)
                                      .toString();
                }
            } else if (instance) {
                // startOverride counts only inside a w:lvlOverride with a usable ilvl.
                if (name == QLatin1String("abstractNumId"))
                    instance->abstractId = intValue(valueOf(xml)).value_or(-1);
                else if (name == QLatin1String("startOverride") && overrideIndex >= 0)
                    instance->startOverrides[overrideIndex] = intValue(valueOf(xml)).value_or(0);
            } else if (abstract && name == QLatin1String("numStyleLink")) {
                // Kept aside because it can only be resolved once the whole part has been read.
                styleLinks[abstractId] = valueOf(xml).toString();
            }
        },
        [&](const QXmlStreamReader &xml) {
            if (skipDepth > 0) {
                --skipDepth;
                return;
            }
            if (!isWordNs(xml.namespaceUri()))
                return;
            const QStringRef name = xml.name();
            if (name == QLatin1String("abstractNum")) {
                abstract = nullptr;
            } else if (name == QLatin1String("num")) {
                instance = nullptr;
            } else if (name == QLatin1String("lvl")) {
                // The finished override level goes into the instance under the level of its
                // w:lvlOverride; the pointer is then cleared so later elements are not read into
                // it.
                if (instance && overrideIndex >= 0 && overrideLevel)
                    instance->levelOverrides[overrideIndex] = *overrideLevel;
                overrideLevel.reset();
                level = nullptr;
            } else if (name == QLatin1String("lvlOverride")) {
                overrideIndex = -1;
            }
        });

    // A list defined through a numbering style counts with the list that
    // style names.
    for (auto &i : lists.instances) {
        // Example: num 5 uses abstract 2, abstract 2 links to style "ListA", ListA has numId 7,
        // and num 7 uses abstract 3 with no link of its own, so num 5 then counts with abstract 3.
        const auto link = styleLinks.find(i.second.abstractId);
        if (link == styleLinks.end())
            continue;
        const auto style = styles.byId.find(link->second);
        if (style == styles.byId.end() || !style->second.numId)
            continue;
        const auto target = lists.instances.find(*style->second.numId);
        // A target whose abstract list has its own style link is left alone, so links are followed
        // one step only and never in a loop.
        if (target != lists.instances.end() && styleLinks.count(target->second.abstractId) == 0)
            i.second.abstractId = target->second.abstractId;
    }
    return lists;
}



NoteFormats readSettings(Package &package, const std::optional<QString> &partName)
{
    NoteFormats formats;
    const std::optional<QByteArray> data = readOptionalPart(package, partName);
    if (!data)
        return formats;
    // Points at the footnote or endnote format while inside its w:footnotePr or w:endnotePr, and
    // is null elsewhere, so a numFmt outside them is ignored.
    NoteFormat *current = nullptr;
    readPart(
        *data, *partName,
        [&](const QXmlStreamReader &xml) {
            if (!isWordNs(xml.namespaceUri()))
                return;
            const QStringRef name = xml.name();
            if (name == QLatin1String("footnotePr"))
                current = &formats.footnotes;
            else if (name == QLatin1String("endnotePr"))
                current = &formats.endnotes;
            else if (current && name == QLatin1String("numFmt"))
                current->format = valueOf(xml).toString();
            else if (current && name == QLatin1String("numStart"))
                current->start = intValue(valueOf(xml));
        },
        [&](const QXmlStreamReader &xml) {
            // The closing tag's namespace is not checked, so an element of either name in any
            // namespace ends the current format.
            if (xml.name() == QLatin1String("footnotePr") || xml.name() == QLatin1String("endnotePr"))
                current = nullptr;
        });
    return formats;
}

} // namespace docx
