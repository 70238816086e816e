/*
 * Turns one form's result for a document into the bytes of its line, either tab-separated or a
 * JSON object, and writes such bytes to a stream. tabLine and jsonMembers take the same Job,
 * status and ConversionResult. A skipped form has no result output, so its file's path comes from
 * the skipped location. jsonLine only wraps jsonMembers in braces and a line feed, which lets
 * --serve add members of its own.
 */
#include "result_lines.h"

#include <QFile>

#include "formats.h"
#include "text_encoding.h"

void writeOut(FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

QByteArray kindName(const QString &path)
{
    // Judged from the path's name alone. A name with no known format gives the JSON literal null.
    if (const Format *format = formatFor(path))
        return '"' + format->key.toUtf8() + '"';
    return "null";
}

QByteArray tabLine(const Job &job, Status status, const ConversionResult &result, const OutputLocation &skipped)
{
    QByteArray line = CliText::lineField(job.name) + '\t';
    switch (status) {
    // A created line has three fields plus the note when there is one. A failed line has "-" for
    // its output, then "Failed", then the reason.
    case Status::Created:
        line += CliText::lineField(QFile::encodeName(result.output)) + "\tCreated";
        if (!result.note.isEmpty())
            line += '\t' + CliText::lineField(result.note.toUtf8());
        return line + '\n';
    case Status::Skipped:
        return line + CliText::lineField(QFile::encodeName(skipped.path())) + "\tSkipped\n";
    case Status::Failed:
        break;
    }
    return line + "-\tFailed\t" + CliText::lineField(result.reason.toUtf8()) + '\n';
}

QByteArray jsonMembers(const Job &job, Status status, const ConversionResult &result, const OutputLocation &skipped,
                       std::optional<double> seconds, const DocumentInfo *info)
{
    // Negative counts are written as null: a result with pages -1 gives "pages":null.
    const auto number = [](qint64 n) { return n < 0 ? QByteArray("null") : QByteArray::number(n); };
    QByteArray output = "null";
    if (status == Status::Created)
        output = CliText::jsonString(QFile::encodeName(result.output));
    else if (status == Status::Skipped)
        output = CliText::jsonString(QFile::encodeName(skipped.path()));
    const char *statusName = status == Status::Created ? "created" : status == Status::Skipped ? "skipped" : "failed";
    // With what the document says of itself: the kind its content was read
    // as, and the slides or sheets that a flowing reading counts no pages of.
    QByteArray kind = kindName(job.path);
    // The result's page count wins. A negative one is replaced by the document's own, so slides or
    // sheets still get a count.
    int pages = result.pages;
    if (info) {
        if (!info->kind.isEmpty())
            kind = CliText::jsonString(info->kind.toUtf8());
        if (pages < 0)
            pages = info->pages;
    }
    QByteArray members = "\"input\":" + CliText::jsonString(job.name) + ",\"output\":" + output + ",\"status\":\""
           + statusName + "\",\"reason\":" + (status == Status::Failed ? CliText::jsonString(result.reason.toUtf8()) : "null")
           + ",\"note\":" + (status == Status::Created && !result.note.isEmpty() ? CliText::jsonString(result.note.toUtf8()) : "null")
           + ",\"kind\":" + kind + ",\"pages\":" + number(pages)
           + ",\"characters\":" + number(status == Status::Created ? result.characters : -1)
           + ",\"seconds\":" + (seconds ? QByteArray::number(*seconds, 'f', 3) : QByteArray("null"));
    // Without info, "words" and the document's own fields are left out entirely.
    if (!info)
        return members;
    members += ",\"words\":" + number(status == Status::Created ? result.words : -1);
    // Its own fields after the run's: title ... language, without the kind
    // and pages given above.
    DocumentInfo fields = *info;
    fields.kind.clear();
    const QByteArray described = fields.jsonMembers();
    // from skips past the first comma, which drops the first member. to stops at the last
    // ",\"pages\":", which drops that member and all after it. What lies between is appended.
    const int from = described.indexOf(',') + 1, to = described.lastIndexOf(",\"pages\":");
    return members + ',' + described.mid(from, to - from);
}

QByteArray jsonLine(const Job &job, Status status, const ConversionResult &result, const OutputLocation &skipped,
                    std::optional<double> seconds, const DocumentInfo *info)
{
    return '{' + jsonMembers(job, status, result, skipped, seconds, info) + "}\n";
}
