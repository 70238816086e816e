#include "jobs.h"

#include <iterator>

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include "helper_FileIO.h"
#include "output_claims.h"
#include "text_encoding.h"

namespace {

// The folders a path relative to the current folder keeps below an output
// folder: none for a path that is absolute or climbs out with "..".
QStringList keptFolders(const QString &path)
{
    if (QDir::isAbsolutePath(path))
        return {};
    const QString clean = QDir::cleanPath(path);
    if (clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")))
        return {};
    QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.removeLast();
    parts.removeAll(QStringLiteral("."));
    return parts;
}

Job makeJob(const QString &path, const QStringList &folders, const std::optional<QString> &outputDir,
            const Forms &forms)
{
    Job job;
    job.name = QFile::encodeName(path);
    job.path = path;
    const QString stem = outputStem(path, keepExtension());
    for (const OutputForm::Id id : forms) {
        const OutputForm &form = outputForm(id);
        // Under DIR every form's file shares the document's folder: a form
        // whose extension an earlier form of the table has too (chunks',
        // after the elements') names itself in its file's name.
        QString name = stem + form.extension;
        for (const OutputForm &other : outputForms()) {
            if (other.id == form.id)
                break;
            if (other.extension == form.extension) {
                name = stem + QLatin1Char('.') + form.key + form.extension;
                break;
            }
        }
        job.wheres.push_back(outputDir ? OutputLocation{*outputDir, folders, name} : outputLocationFor(path, form));
    }
    // Without the extension even where names keep it: a.docx and a.pdf
    // always fall into one share, so their clash is decided in one run.
    job.shardKey = (QStringList(folders) << pathStem(path)).join(QLatin1Char('/')).toUtf8();
    return job;
}

} // namespace

std::vector<Job> collectJobs(const std::vector<Argument> &arguments, const std::optional<QString> &outputDir,
                             const Forms &forms)
{
    std::vector<Job> jobs;
    JobCollector collector(outputDir, forms);
    for (const Argument &argument : arguments) {
        std::vector<Job> found = collector.jobsOf(argument);
        std::move(found.begin(), found.end(), std::back_inserter(jobs));
    }
    return jobs;
}

JobCollector::JobCollector(const std::optional<QString> &outputDir, const Forms &forms)
    : outputDir_(outputDir), forms_(forms)
{
}

std::vector<Job> JobCollector::jobsOf(const Argument &argument)
{
    const std::optional<QString> &outputDir = outputDir_;
    const Forms &forms = forms_;
    std::vector<Job> jobs;
    if (!CliText::isLosslessName(argument.bytes)) {
        Job job;
        job.name = argument.bytes;
        job.path = CliText::decodeName(argument.bytes); // for its kind only
        job.failure = QStringLiteral("the file name is not valid UTF-8");
        job.shardKey = argument.bytes;
        jobs.push_back(job);
        return jobs;
    }
    const QString path = CliText::decodeName(argument.bytes);
    const QFileInfo info(path);
    const QStringList listFolders = argument.fromList ? keptFolders(path) : QStringList();
    if (info.isDir()) {
        FileIO io;
        QStringList found;
        FileWalker walker = io.walkFilePaths(path);
        while (const std::optional<QString> file = walker.next()) {
            if (formatFor(*file))
                found << *file;
        }
        const QString prefix = pathJoin(path, QString());
        for (const QString &file : FileIO::natural_sort(found)) {
            const QString relative = file.startsWith(prefix) ? file.mid(prefix.size())
                                                             : QDir(path).relativeFilePath(file);
            QStringList folders = listFolders;
            QStringList below = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            below.removeLast();
            folders += below;
            Job job = makeJob(file, folders, outputDir, forms);
            // The folder scan's names come decoded: one that lost bytes
            // to replacement characters names no file any more.
            if (file.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(file))
                job.failure = QStringLiteral("the file name is not valid UTF-8");
            jobs.push_back(job);
        }
    } else {
        Job job = makeJob(path, listFolders, outputDir, forms);
        if (!info.exists() && !info.isSymLink())
            job.failure = QStringLiteral("no such file or folder");
        jobs.push_back(job);
    }

    if (!outputDir) {
        // No silent overwrite among this run's own files: of two documents
        // that write one file, the first in the run's order keeps it,
        // across arguments and lines of a list as within a folder.
        for (Job &job : jobs) {
            if (!job.failure.isEmpty())
                continue;
            FormOutputs mine;
            for (size_t f = 0; f < forms.size() && f < job.wheres.size(); ++f)
                mine.push_back({forms[f], job.wheres[f]});
            if (const std::optional<QString> other = claims_.claim(job.path, mine)) {
                job.writtenBy = *other;
                job.failure = job.failureOf(0);
            }
        }
    } else {
        // No silent overwrite among this run's own files.
        for (Job &job : jobs) {
            if (!job.failure.isEmpty())
                continue;
            const QString output = QDir::cleanPath(job.wheres.front().path());
            const QString document = QDir::cleanPath(QFileInfo(job.path).absoluteFilePath());
            if (const auto earlier = byDocument_.constFind(document); earlier != byDocument_.constEnd()) {
                job.failure = QStringLiteral("the same document as %1").arg(*earlier);
            } else if (const auto other = byOutput_.constFind(output); other != byOutput_.constEnd()) {
                job.failure = QStringLiteral("the same text file as %1").arg(*other);
            } else {
                byOutput_.insert(output, job.path);
                byDocument_.insert(document, job.path);
            }
        }
    }
    return jobs;
}

QString Job::failureOf(size_t form) const
{
    if (!writtenBy.isEmpty() && form < wheres.size())
        return writtenByEarlierReason(wheres[form], writtenBy);
    return failure;
}

int shardOf(const QByteArray &key, int n)
{
    quint64 h = 14695981039346656037ull;
    for (const char c : key) {
        h ^= uchar(c);
        h *= 1099511628211ull;
    }
    return int(h % quint64(n)) + 1;
}
