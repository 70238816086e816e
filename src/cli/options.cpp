/*
 * Turns the program's arguments into CliOptions in one pass. Each argument is a path, a flag, or
 * an option whose value comes as the next argument, after "=", or glued to -j. The first bad value
 * sets error and returns at once, so later arguments are never looked at. After the loop,
 * combinations are checked in a fixed order and only the first conflict is reported. parseShard
 * and splitFileList serve the same checks for a shard given alone and for a list already held
 * whole.
 */
#include "options.h"

#include <algorithm>

#include <QList>

namespace {

// A whole number from 1 up.
std::optional<int> positive(const QByteArray &text)
{
    // Digits only: toInt would take " 2" and "+2" as well.
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // The text is all digits by now, so toInt fails only on overflow: "99999999999" gives ok
    // false.
    bool ok = false;
    const int n = text.toInt(&ok);
    // "0" and "000" pass the digit check but give 0, so this bound is what refuses them.
    if (!ok || n < 1)
        return std::nullopt;
    return n;
}

QString text(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

} // namespace

std::optional<Shard> parseShard(const QByteArray &text)
{
    // Only the first slash splits. "2/3" gives k 2 and n 3. "3/2" fails on k > n. "2/3/4" fails
    // because "3/4" is not all digits, and "/3" fails because an empty text is refused.
    const int slash = text.indexOf('/');
    if (slash < 0)
        return std::nullopt;
    const std::optional<int> k = positive(text.left(slash));
    const std::optional<int> n = positive(text.mid(slash + 1));
    if (!k || !n || *k > *n)
        return std::nullopt;
    return Shard{*k, *n};
}

std::vector<QByteArray> splitFileList(const QByteArray &list, bool nullSeparated)
{
    std::vector<QByteArray> paths;
    // "a\n\nb\n" splits into "a", "", "b", "", and the empties are dropped, so blank lines and a
    // final separator name nothing. A "\r" before the line feed stays part of its entry.
    for (const QByteArray &entry : list.split(nullSeparated ? '\0' : '\n')) {
        if (!entry.isEmpty())
            paths.push_back(entry);
    }
    return paths;
}

CliOptions parseArguments(const std::vector<QByteArray> &arguments, int defaultThreads)
{
    CliOptions o;
    // Kept unless --jobs gives another count.
    o.threads = defaultThreads;
    bool optionsEnded = false;
    const size_t count = arguments.size();
    for (size_t a = 0; a < count; ++a) {
        const QByteArray &arg = arguments[a];
        // After "--", every argument is a path. A lone "-" is also a path, not an option.
        if (optionsEnded || arg == "-" || !arg.startsWith('-')) {
            o.paths.push_back(arg);
            continue;
        }
        // An option with a value: NAME VALUE or NAME=VALUE (-jN for -j).
        // Empty when arg is not this option; false after a usage error.
        auto valueOf = [&](const char *name, const char *shortName, const char *needs,
                           QByteArray *value) -> std::optional<bool> {
            // The long name matches exactly or as NAME=VALUE. The short name, given only for -j,
            // also matches as a prefix.
            const QByteArray n(name);
            if (arg == n || (shortName && arg == shortName)) {
                // The option is the last argument and has no value. The error is set, and false
                // tells the caller to return.
                if (a + 1 == count) {
                    o.error = QStringLiteral("%1 needs %2").arg(text(arg), QLatin1String(needs));
                    return false;
                }
                *value = arguments[++a];
                return true;
            }
            // "--jobs=4" gives "4". "--jobs=" gives an empty value, which --files-from and
            // --output-dir refuse with their own message.
            if (arg.startsWith(n + '=')) {
                *value = arg.mid(n.size() + 1);
                return true;
            }
            // "-j4" gives "4". Any other argument that begins with -j, such as "-jx", also lands
            // here and is refused by positive.
            if (shortName && arg.startsWith(shortName)) {
                *value = arg.mid(int(qstrlen(shortName)));
                return true;
            }
            return std::nullopt;
        };
        QByteArray value;
        // got is empty when the argument is some other option. A false value means valueOf has
        // already set the usage error.
        if (const std::optional<bool> got = valueOf("--jobs", "-j", "a number", &value)) {
            if (!*got)
                return o;
            const std::optional<int> n = positive(value);
            if (!n) {
                o.error = QStringLiteral("%1 needs a whole number from 1 up, not \"%2\"").arg(text(arg), text(value));
                return o;
            }
            o.threads = *n;
        } else if (const std::optional<bool> got = valueOf("--time-limit", nullptr, "a number", &value)) {
            if (!*got)
                return o;
            const std::optional<int> seconds = positive(value);
            if (!seconds) {
                o.error = QStringLiteral("%1 needs a whole number from 1 up, not \"%2\"").arg(text(arg), text(value));
                return o;
            }
            o.timeLimitSeconds = *seconds;
        } else if (const std::optional<bool> got = valueOf("--files-from", nullptr, "a file name", &value)) {
            if (!*got)
                return o;
            if (value.isEmpty()) {
                o.error = QStringLiteral("--files-from needs a file name");
                return o;
            }
            o.filesFrom = value;
        } else if (const std::optional<bool> got = valueOf("--output-dir", nullptr, "a folder name", &value)) {
            if (!*got)
                return o;
            if (value.isEmpty()) {
                o.error = QStringLiteral("--output-dir needs a folder name");
                return o;
            }
            o.outputDir = value;
        } else if (const std::optional<bool> got = valueOf("--shard", nullptr, "K/N", &value)) {
            if (!*got)
                return o;
            // Kept even when invalid, because error then stops the run anyway.
            o.shard = parseShard(value);
            if (!o.shard) {
                o.error = QStringLiteral("--shard needs K/N with whole numbers 1 <= K <= N, not \"%1\"").arg(text(value));
                return o;
            }
        } else if (const std::optional<bool> got = valueOf("--ocr", nullptr, "auto, off or always", &value)) {
            if (!*got)
                return o;
            // Compared as bytes: exact and case-sensitive, so "Auto" is refused.
            if (value != "auto" && value != "off" && value != "always") {
                o.error = QStringLiteral("--ocr needs auto, off or always, not \"%1\"").arg(text(value));
                return o;
            }
            o.ocrMode = text(value);
        } else if (arg == "--keep-extension") {
            o.keepExtension = true;
        } else if (arg == "--reflow") {
            o.writing.reflow = true;
        } else if (arg == "--front-matter") {
            o.writing.frontMatter = true;
        } else if (const std::optional<bool> got = valueOf("--headers-footers", nullptr, "keep or drop", &value)) {
            if (!*got)
                return o;
            if (value != "keep" && value != "drop") {
                o.error = QStringLiteral("--headers-footers needs keep or drop, not \"%1\"").arg(text(value));
                return o;
            }
            o.writing.furniture = value == "drop" ? WriterOptions::Furniture::Drop : WriterOptions::Furniture::Keep;
        } else if (const std::optional<bool> got = valueOf("--sheet-values", nullptr, "shown or raw", &value)) {
            if (!*got)
                return o;
            if (value != "shown" && value != "raw") {
                o.error = QStringLiteral("--sheet-values needs shown or raw, not \"%1\"").arg(text(value));
                return o;
            }
            o.writing.rawSheetValues = value == "raw";
        } else if (const std::optional<bool> got = valueOf("--elements-text", nullptr, "plain or markdown", &value)) {
            if (!*got)
                return o;
            if (value != "plain" && value != "markdown") {
                o.error = QStringLiteral("--elements-text needs plain or markdown, not \"%1\"").arg(text(value));
                return o;
            }
            o.writing.elementsMarkdown = value == "markdown";
        } else if (const std::optional<bool> got = valueOf("--chunk-size", nullptr, "a number", &value)) {
            if (!*got)
                return o;
            const std::optional<int> n = positive(value);
            // The value must first be a plain positive number. Only then is it held to
            // kMinChunkSize..kMaxChunkSize.
            if (!n || *n < kMinChunkSize || *n > kMaxChunkSize) {
                o.error = QStringLiteral("--chunk-size needs a whole number from %1 to %2, not \"%3\"")
                              .arg(kMinChunkSize).arg(kMaxChunkSize).arg(text(value));
                return o;
            }
            o.writing.chunkSize = *n;
        } else if (const std::optional<bool> got = valueOf("--chunk-overlap", nullptr, "a number", &value)) {
            if (!*got)
                return o;
            // Zero is accepted only as the exact text "0". "00" goes to positive, which refuses
            // it.
            const std::optional<int> n = value == "0" ? std::optional<int>(0) : positive(value);
            if (!n || *n > kMaxChunkSize) {
                o.error = QStringLiteral("--chunk-overlap needs a whole number from 0 up, not \"%1\"").arg(text(value));
                return o;
            }
            o.writing.chunkOverlap = *n;
        } else if (const std::optional<bool> got = valueOf("--chunk-headings", nullptr, "on or off", &value)) {
            if (!*got)
                return o;
            if (value != "on" && value != "off") {
                o.error = QStringLiteral("--chunk-headings needs on or off, not \"%1\"").arg(text(value));
                return o;
            }
            o.writing.chunkHeadings = value == "on";
        } else if (const std::optional<bool> got = valueOf("--to", nullptr, "text, markdown, elements or chunks", &value)) {
            if (!*got)
                return o;
            // The default text form is replaced, not added to. A later --to replaces an earlier
            // one.
            o.forms.clear();
            for (const QByteArray &key : value.split(',')) {
                const OutputForm *form = outputFormOfKey(text(key));
                if (!form) {
                    o.error = QStringLiteral("--to needs text, markdown, elements or chunks, or several joined by commas, not \"%1\"")
                                  .arg(text(value));
                    return o;
                }
                // Repeats are dropped and first mentions keep their order:
                // "markdown,text,markdown" gives markdown, then text.
                if (std::find(o.forms.begin(), o.forms.end(), form->id) == o.forms.end())
                    o.forms.push_back(form->id);
            }
        } else if (const std::optional<bool> got = valueOf("--ocr-lang", nullptr, "languages", &value)) {
            if (!*got)
                return o;
            o.ocrLanguages = text(value);
            // Returning here leaves later arguments, even bad ones, unchecked, and the checks
            // below see "help" and do nothing.
            if (value == "help")
                return o; // the list of languages, whatever else was asked
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            // Help and version return at once. A usage error in an earlier argument has already
            // returned first.
            o.help = true;
            return o;
        } else if (arg == "--version") {
            o.version = true;
            return o;
        } else if (arg == "--stdout") {
            o.toStdout = true;
        } else if (arg == "-0" || arg == "--null") {
            o.nullSeparated = true;
        } else if (arg == "--serve") {
            o.serve = true;
        } else if (arg == "--ordered") {
            o.ordered = true;
        } else if (arg == "--json") {
            o.json = true;
        } else if (arg == "--update") {
            o.update = true;
        } else {
            o.error = QStringLiteral("unknown option %1").arg(text(arg));
            return o;
        }
    }
    // The combination checks run only once every argument has been read, so an option's place on
    // the line does not matter here.
    if (o.ocrLanguages == QLatin1String("help")) {
        // nothing to convert: the installed languages are listed
    } else if (o.serve) {
        // Requests name their documents; the rest is a run's, not a worker's.
        const char *other = !o.paths.empty() ? "a PATH"
                            : o.filesFrom    ? "--files-from"
                            : o.toStdout     ? "--stdout"
                            : o.update       ? "--update"
                            : o.shard        ? "--shard"
                            : o.nullSeparated ? "-0"
                                             : nullptr;
        // The first option in the order above is the one the message names.
        if (other)
            o.error = QStringLiteral("--serve cannot be combined with %1").arg(QLatin1String(other));
    } else if (o.ordered) {
        // Reached only without --serve.
        o.error = QStringLiteral("--ordered needs --serve");
    } else if (o.paths.empty() && !o.filesFrom) {
        // A --files-from list alone is enough, even before it is read.
        o.error = QStringLiteral("no PATH given");
    } else if (o.nullSeparated && !o.filesFrom) {
        // Reached only with no --serve and some PATH or --files-from.
        o.error = QStringLiteral("%1 needs --files-from").arg(QStringLiteral("-0"));
    } else if (o.toStdout) {
        // Like --serve, the first conflicting option in this order is named. The count checks come
        // only when none conflicts.
        const char *other = o.filesFrom ? "--files-from"
                            : o.json    ? "--json"
                            : o.update  ? "--update"
                            : o.outputDir ? "--output-dir"
                            : o.shard   ? "--shard"
                                        : nullptr;
        // The count of paths and forms is checked only once no option conflicts.
        if (other)
            o.error = QStringLiteral("--stdout cannot be combined with %1").arg(QLatin1String(other));
        else if (o.paths.size() != 1)
            o.error = QStringLiteral("--stdout takes exactly one document");
        else if (o.forms.size() != 1)
            o.error = QStringLiteral("--stdout takes one output form");
    }
    // A caller must test error before using any other field.
    return o;
}
