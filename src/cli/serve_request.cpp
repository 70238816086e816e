/*
 * Turns one request line into a ServeRequest. It starts from the worker's command-line defaults
 * and lets each recognised key override one setting. The first invalid or unknown key refuses the
 * whole request with a message. Whatever id and input were read before the refusal are kept, so
 * the answer can still name them.
 */
#include "serve_request.h"

#include <algorithm>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QByteArray compactJson(const QJsonValue &value)
{
    // QJsonDocument holds only arrays and objects, so the value is wrapped in an array and the
    // brackets are cut off. For example, 5 gives [5] and then 5.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

ParsedRequest parseServeRequest(const QByteArray &line, const ServeDefaults &defaults)
{
    ParsedRequest parsed;
    ServeRequest &r = parsed.request;
    r.forms = defaults.forms;
    r.ocr = defaults.ocr;
    r.writing = defaults.writing;
    r.outputRoot = defaults.outputDir;
    // Stores the reason and returns a copy of parsed, so each refusal is a single return
    // statement.
    const auto refuse = [&parsed](const QString &why) {
        parsed.error = why;
        return parsed;
    };

    QJsonParseError problem;
    const QJsonDocument document = QJsonDocument::fromJson(line, &problem);
    if (problem.error != QJsonParseError::NoError)
        return refuse(QStringLiteral("the request is not valid JSON: %1").arg(problem.errorString()));
    if (!document.isObject())
        return refuse(QStringLiteral("the request is not a JSON object"));
    const QJsonObject object = document.object();
    // Without an "id" key, the id keeps its default JSON text.
    if (object.contains(QLatin1String("id")))
        r.id = compactJson(object.value(QLatin1String("id")));
    const QJsonValue input = object.value(QLatin1String("input"));
    if (input.isString())
        r.input = input.toString();
    // The input is set before this check, so an empty string is refused here. A non-string input
    // stays null, and the answer shows it as null.
    if (!input.isString() || r.input.isEmpty())
        return refuse(QStringLiteral("the request names no input (a path)"));

    // Keys are handled in the object's iteration order, and the first invalid key ends parsing.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        if (key == QLatin1String("id") || key == QLatin1String("input")) {
            continue;
        } else if (key == QLatin1String("to")) {
            QStringList keys;
            if (value.isString()) {
                // A comma-separated string such as "text,md" yields two keys. An empty string
                // yields one empty key, which is looked up like any other name.
                keys = value.toString().split(QLatin1Char(','));
            } else if (value.isArray()) {
                for (const QJsonValue &item : value.toArray())
                    keys << (item.isString() ? item.toString() : QStringLiteral("?"));
            } else {
                return refuse(QStringLiteral("\"to\" needs a form or a list of forms"));
            }
            r.forms.clear();
            for (const QString &name : keys) {
                const OutputForm *form = outputFormOfKey(name);
                if (!form)
                    return refuse(QStringLiteral("unknown output form \"%1\"").arg(name));
                // Duplicate forms are dropped, and each form keeps the position where it first
                // appeared.
                if (std::find(r.forms.begin(), r.forms.end(), form->id) == r.forms.end())
                    r.forms.push_back(form->id);
            }
            // Reached only by an empty array.
            if (r.forms.empty())
                return refuse(QStringLiteral("\"to\" needs a form or a list of forms"));
        } else if (key == QLatin1String("stdout")) {
            if (!value.isBool())
                return refuse(QStringLiteral("\"stdout\" needs true or false"));
            r.inline_ = value.toBool();
        } else if (key == QLatin1String("ocr")) {
            // A non-string value is still converted to a string for parseMode, but the check below
            // refuses it either way.
            const std::optional<Ocr::Mode> mode = Ocr::parseMode(value.toString());
            if (!value.isString() || !mode)
                return refuse(QStringLiteral("\"ocr\" needs auto, off or always"));
            r.ocr.mode = *mode;
        } else if (key == QLatin1String("ocr-lang")) {
            if (!value.isString() || value.toString().isEmpty())
                return refuse(QStringLiteral("\"ocr-lang\" needs languages joined by +"));
            // An empty string from languageProblem means the languages can be read. Without a
            // checker, any non-empty string is accepted.
            if (defaults.languageProblem) {
                if (const QString why = defaults.languageProblem(value.toString()); !why.isEmpty())
                    return refuse(why);
            }
            r.ocr.languages = value.toString();
        } else if (key == QLatin1String("headers-footers")) {
            // A non-string value converts to an empty string and is refused here.
            if (value.toString() != QLatin1String("keep") && value.toString() != QLatin1String("drop"))
                return refuse(QStringLiteral("\"headers-footers\" needs keep or drop"));
            r.writing.furniture = value.toString() == QLatin1String("drop") ? WriterOptions::Furniture::Drop
                                                                            : WriterOptions::Furniture::Keep;
        } else if (key == QLatin1String("reflow")) {
            if (!value.isBool())
                return refuse(QStringLiteral("\"reflow\" needs true or false"));
            r.writing.reflow = value.toBool();
        } else if (key == QLatin1String("output-dir")) {
            // A folder below the worker's own: a request never chooses
            // where on the system its files go.
            if (!defaults.outputDir)
                return refuse(QStringLiteral("\"output-dir\" needs a worker started with --output-dir"));
            // The value is converted to a string before the type check, so a non-string value
            // gives an empty folder and fails the same test.
            const QString folder = value.toString();
            const QString clean = QDir::cleanPath(folder);
            // Backslashes are rejected anywhere in the name, and cleaned paths that climb above
            // the worker's folder are refused. For example, "a/../.." cleans to ".." and is
            // refused, while "a/./b/../c" cleans to "a/c".
            if (!value.isString() || folder.isEmpty() || QDir::isAbsolutePath(folder) || folder.startsWith(QLatin1Char('\\'))
                || clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")) || folder.contains(QChar(0))
                || folder.contains(QLatin1Char('\\')))
                return refuse(QStringLiteral("\"output-dir\" needs a relative folder inside the worker's --output-dir"));
            // Splitting the cleaned path gives one folder per level, so "a/c" becomes a and c.
            r.outputFolders = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            // A request for "." cleans to ".", so removing it leaves no folders and files go to
            // the worker's own folder.
            r.outputFolders.removeAll(QStringLiteral("."));
        } else {
            // Any key not listed above refuses the request, so a misspelled option never goes
            // unnoticed.
            return refuse(QStringLiteral("unknown option \"%1\"").arg(key));
        }
    }
    return parsed;
}
