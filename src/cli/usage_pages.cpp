/*
 * Reads the --help text by its line layout and renders it as a roff manual page and as a bash
 * completion script. lines() splits the text, isHeading and indentOf classify lines, and
 * usageOptions walks the Options section into UsageOption entries through parseOptionHead. manPage
 * builds SYNOPSIS from the leading usage lines and DESCRIPTION from the paragraph after them, then
 * one section per heading, with the Options entries rebuilt from usageOptions. bashCompletion
 * groups the option names by their argument word into case patterns.
 */
#include "usage_pages.h"

#include <QRegularExpression>

namespace {

QStringList lines(const QByteArray &usage)
{
    QStringList all = QString::fromUtf8(usage).split(QLatin1Char('\n'));
    // A trailing line feed leaves one empty last element; it is dropped so that the blank-line
    // tests see only real lines.
    if (!all.isEmpty() && all.last().isEmpty())
        all.removeLast();
    return all;
}

bool isHeading(const QString &line)
{
    // A heading starts in column zero and ends with a colon, such as "Options:"; an indented line
    // ending in a colon is not a heading.
    return !line.isEmpty() && !line.at(0).isSpace() && line.endsWith(QLatin1Char(':'));
}

int indentOf(const QString &line)
{
    int n = 0;
    // Only leading spaces are counted, so a tab stops the count.
    while (n < line.size() && line.at(n) == QLatin1Char(' '))
        ++n;
    return n;
}

// Text for roff: backslashes and minus signs escaped, a leading dot or quote
// kept from being read as a request.
QString roff(const QString &text)
{
    QString out = text;
    // Backslashes are escaped first, so the backslashes added for minus signs are not escaped a
    // second time.
    out.replace(QLatin1Char('\\'), QLatin1String("\\e"));
    out.replace(QLatin1Char('-'), QLatin1String("\\-"));
    if (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char('\'')))
        out.prepend(QLatin1String("\\&"));
    return out;
}

UsageOption parseOptionHead(const QString &head)
{
    UsageOption option;
    // For example "-j, --jobs N" splits into "-j" and "--jobs N", giving names -j and --jobs and
    // argument N; a later part with extra words replaces the argument.
    for (const QString &part : head.split(QLatin1String(", "))) {
        const QStringList words = part.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        option.names << words.first();
        if (words.size() > 1)
            option.argument = words.mid(1).join(QLatin1Char(' '));
    }
    return option;
}

} // namespace

QList<UsageOption> usageOptions(const QByteArray &usage)
{
    QList<UsageOption> options;
    bool inOptions = false;
    // Two or more blanks between non-blank characters mark where an option's head ends and its
    // description begins; capture 1 is the gap.
    static const QRegularExpression gap(QStringLiteral("\\S(\\s{2,})\\S"));
    for (const QString &line : lines(usage)) {
        if (isHeading(line)) {
            // Any other heading ends the Options section.
            inOptions = line == QLatin1String("Options:");
            continue;
        }
        if (!inOptions || line.trimmed().isEmpty())
            continue;
        // An entry has exactly two spaces before its dash; a line indented further continues the
        // previous entry's description.
        if (line.startsWith(QLatin1String("  -"))) {
            const QString body = line.mid(2);
            const QRegularExpressionMatch m = gap.match(body);
            // Without a gap the whole line is the head, and the description comes from the lines
            // that follow.
            const QString head = m.hasMatch() ? body.left(m.capturedStart(1)) : body;
            UsageOption option = parseOptionHead(head);
            if (m.hasMatch())
                option.description = body.mid(m.capturedEnd(1)).trimmed();
            options << option;
        } else if (!options.isEmpty()) {
            QString &d = options.last().description;
            d += (d.isEmpty() ? QString() : QStringLiteral(" ")) + line.trimmed();
        }
    }
    return options;
}

QByteArray manPage(const QByteArray &usage, const QString &summary, const QString &version)
{
    const QStringList all = lines(usage);
    QString out;
    out += QStringLiteral(".\\\" Made from the --help text of quodex-convert; edit that instead.\n");
    // The date field of the title line is left empty.
    out += QStringLiteral(".TH QUODEX\\-CONVERT 1 \"\" \"Quodex %1\" \"User Commands\"\n").arg(version);
    out += QStringLiteral(".SH NAME\nquodex\\-convert \\- %1\n").arg(roff(summary));
    int i = 0;
    out += QStringLiteral(".SH SYNOPSIS\n");
    // Strips "Usage:" and the program name, so each synopsis line keeps only its arguments after
    // the bold command name.
    static const QRegularExpression usagePrefix(QStringLiteral("^(Usage:)?\\s*quodex-convert\\s*"));
    // Takes the Usage: lines and the indented lines after them, stopping at the first blank line
    // or unindented line that is not a Usage: line.
    while (i < all.size() && (all.at(i).startsWith(QLatin1String("Usage:")) || (i > 0 && indentOf(all.at(i)) > 0))) {
        QString rest = all.at(i);
        rest.remove(usagePrefix);
        out += QStringLiteral(".B quodex\\-convert\n%1\n.br\n").arg(roff(rest));
        ++i;
    }
    out += QStringLiteral(".SH DESCRIPTION\n");
    // The description runs up to the first empty line; a line holding only spaces does not end it.
    for (; i < all.size() && !all.at(i).isEmpty(); ++i)
        out += roff(all.at(i)) + QLatin1Char('\n');

    bool inOptions = false;
    bool inExample = false;
    for (; i < all.size(); ++i) {
        const QString &line = all.at(i);
        const int indent = indentOf(line);
        // Outside Options, lines indented four or more spaces are examples, kept unfilled between
        // .nf and .fi with four spaces removed.
        const bool example = indent >= 4 && !inOptions;
        // An open example block is closed before any line that is not an example, including a
        // blank one.
        if (inExample && !example) {
            out += QStringLiteral(".fi\n.RE\n");
            inExample = false;
        }
        if (line.trimmed().isEmpty()) {
            // A blank line inside a section starts a new paragraph there.
            if (!inOptions && i + 1 < all.size() && !all.at(i + 1).isEmpty() && !isHeading(all.at(i + 1)))
                out += QStringLiteral(".PP\n");
            continue;
        } else if (isHeading(line)) {
            inOptions = line == QLatin1String("Options:");
            out += QStringLiteral(".SH %1\n").arg(roff(line.chopped(1).toUpper()));
            if (!inOptions)
                out += QStringLiteral(".PP\n");
        } else if (inOptions) {
            continue; // below, from the parsed entries
        } else if (example) {
            if (!inExample)
                out += QStringLiteral(".RS\n.nf\n");
            inExample = true;
            out += roff(line.mid(4)) + QLatin1Char('\n');
        } else {
            out += roff(line.trimmed()) + QLatin1Char('\n');
        }
        // Right after the Options heading, every parsed entry is written as a .TP item with bold
        // names and an italic argument; the raw option lines are skipped above.
        if (inOptions && isHeading(line)) {
            for (const UsageOption &option : usageOptions(usage)) {
                QStringList names;
                for (const QString &name : option.names)
                    names << QStringLiteral("\\fB%1\\fR").arg(roff(name));
                QString head = names.join(QStringLiteral(", "));
                if (!option.argument.isEmpty())
                    head += QStringLiteral(" \\fI%1\\fR").arg(roff(option.argument));
                out += QStringLiteral(".TP\n%1\n%2\n").arg(head, roff(option.description));
            }
        }
    }
    if (inExample)
        out += QStringLiteral(".fi\n.RE\n");
    out += QStringLiteral(".SH SEE ALSO\n.BR quodex (1)\n");
    return out.toUtf8();
}

QByteArray bashCompletion(const QByteArray &usage)
{
    QStringList all;
    QStringList folderOptions;
    QStringList fileOptions;
    QStringList valueOptions;
    for (const UsageOption &option : usageOptions(usage)) {
        all += option.names;
        // DIR arguments complete folder names, FILE arguments fall through to bash's default
        // completion, and any other argument gets no suggestions.
        if (option.argument == QLatin1String("DIR"))
            folderOptions += option.names;
        else if (option.argument == QLatin1String("FILE"))
            fileOptions += option.names;
        else if (!option.argument.isEmpty())
            valueOptions += option.names;
    }
    const auto pattern = [](const QStringList &names) {
        // An empty group becomes the pattern '', which matches only an empty previous word.
        return names.isEmpty() ? QStringLiteral("''") : names.join(QLatin1Char('|'));
    };
    QString out;
    out += QStringLiteral("# bash completion for quodex-convert, made from its --help text\n");
    out += QStringLiteral("_quodex_convert()\n{\n");
    out += QStringLiteral("    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} w\n");
    // Once a -- word comes before the cursor, no option names are offered and bash's default
    // completion applies.
    out += QStringLiteral("    for w in \"${COMP_WORDS[@]:1:COMP_CWORD-1}\"; do\n"
                          "        [[ $w == -- ]] && return 0\n"
                          "    done\n");
    out += QStringLiteral("    case $prev in\n");
    out += QStringLiteral("        %1) COMPREPLY=($(compgen -d -- \"$cur\")); return 0 ;;\n").arg(pattern(folderOptions));
    // Returning with no reply leaves file names to the -o default behaviour.
    out += QStringLiteral("        %1) return 0 ;;\n").arg(pattern(fileOptions));
    out += QStringLiteral("        %1) COMPREPLY=(); return 0 ;;\n").arg(pattern(valueOptions));
    out += QStringLiteral("    esac\n");
    // Option names are offered only for a word that starts with a dash.
    out += QStringLiteral("    if [[ $cur == -* ]]; then\n"
                          "        COMPREPLY=($(compgen -W '%1' -- \"$cur\"))\n"
                          "    fi\n}\n")
               .arg(all.join(QLatin1Char(' ')));
    // With no word offered, bash completes file and folder names itself.
    out += QStringLiteral("complete -o default -F _quodex_convert quodex-convert\n");
    return out.toUtf8();
}
