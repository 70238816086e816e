#include "helper_FileIOGUI.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include "conversion.h"

namespace {

QString comparable(const QString &path) { return QDir::cleanPath(QDir::fromNativeSeparators(path)); }

// The output paths, in form, of the documents directly in folder.
QSet<QString> outputsOfDocumentsIn(const QString &folder, const OutputForm &form)
{
    QSet<QString> outputs;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString document = dir.filePath(name);
        // Either name it may have written: txt/a.txt, or txt/a.pdf.txt
        // where names keep the extension.
        if (formatFor(document)) {
            outputs.insert(comparable(outputLocationFor(document, form, false).path()));
            outputs.insert(comparable(outputLocationFor(document, form, true).path()));
        }
    }
    return outputs;
}

// The folder above the one path is in (for an output, its document's
// folder), or empty at the top.
QString documentFolderOf(const QString &path)
{
    QDir above = QFileInfo(comparable(path)).dir();
    if (!above.cdUp())
        return QString();
    return above.path();
}

} // namespace

QStringList scanFolder(const QString &folder, const QStringList &validExtensions)
{
    QStringList kept;
    // Our own outputs: a file named as an output form's (a .txt file in a
    // folder txt) is left out when a document in the folder above writes
    // there. One listing per such folder and form, however many files the
    // form's folder holds.
    QHash<QPair<QString, int>, QSet<QString>> outputsByFolder;
    FileWalker walker = FileIO().walkFilePaths(folder);
    while (std::optional<QString> path = walker.next()) {
        // exact case: A.PDF is not a valid extension
        if (!pathHasExtension(*path, validExtensions))
            continue;
        const OutputForm *form = outputFormOfPath(*path);
        const QString above = form ? documentFolderOf(*path) : QString();
        if (!above.isEmpty()) {
            const QPair<QString, int> key(above, int(form->id));
            auto it = outputsByFolder.find(key);
            if (it == outputsByFolder.end())
                it = outputsByFolder.insert(key, outputsOfDocumentsIn(above, *form));
            if (it->contains(comparable(*path)))
                continue;
        }
        kept.append(*path);
    }
    return FileIO::natural_sort(kept);
}

FileDialogs FileDialogs::standard()
{
    FileDialogs d;
    // No preselected filter: the dialogs show the first one.
    d.getOpenFileNames = [](QWidget *parent, const QString &caption, const QString &dir,
                            const QString &filter) {
        return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
    };
    d.getOpenFileName = [](QWidget *parent, const QString &caption, const QString &dir,
                           const QString &filter) {
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    };
    d.getSaveFileName = [](QWidget *parent, const QString &caption, const QString &dir,
                           const QString &filter) {
        return QFileDialog::getSaveFileName(parent, caption, dir, filter);
    };
    d.getExistingDirectory = [](QWidget *parent, const QString &caption, const QString &dir) {
        return QFileDialog::getExistingDirectory(parent, caption, dir, QFileDialog::ShowDirsOnly);
    };
    return d;
}

FileDialogs &FileIOGUI::dialogs()
{
    static FileDialogs current = FileDialogs::standard();
    return current;
}

FileIOGUI::FileIOGUI(QWidget *, const QStringList &validExtensions, const QString &label)
    : validExtensions(validExtensions), label(label)
{
    setFileType();
}

void FileIOGUI::setFileType()
{
    QStringList patterns;
    for (const QString &ext : qAsConst(validExtensions))
        patterns.append(QLatin1Char('*') + ext);
    filterList = QStringList(QStringLiteral("%1 (%2)").arg(label, patterns.join(QLatin1Char(' '))));
    for (const QString &ext : qAsConst(validExtensions)) {
        const Format *format = formatOfExtension(ext);
        if (ext == QLatin1String(".txt"))
            filterList.append(QStringLiteral("Text Documents (*.txt *.TXT)"));
        else if (format)
            filterList.append(QStringLiteral("%1 (*%2 *%3)").arg(format->documents, ext, ext.toUpper()));
        else if (ext == QLatin1String(".zip"))
            filterList.append(QStringLiteral("ZIP Files (*.zip)"));
    }
    filterList.append(QStringLiteral("All Files (*.*)"));
}

QString FileIOGUI::filterString() const { return filterList.join(QStringLiteral(";;")); }

QStringList FileIOGUI::openFiles(QWidget *parent, const QString &caption, const QString &directory)
{
    const QStringList chosen = dialogs().getOpenFileNames(parent, caption, directory, filterString());
    return FileIO::natural_sort(chosen);
}

std::optional<QStringList> FileIOGUI::openDir(QWidget *parent, const QString &caption,
                                              const QString &directory, const QString &fileName)
{
    const QString dir = dialogs().getExistingDirectory(parent, caption, pathJoin(directory, fileName));
    // A cancelled chooser answers "", which must not stand for the working folder.
    if (dir.isEmpty() || !QFileInfo::exists(dir))
        return std::nullopt;
    return scanFolder(dir, validExtensions);
}

QString FileIOGUI::openFile(QWidget *parent, const QString &caption, const QString &directory)
{
    return dialogs().getOpenFileName(parent, caption, directory, filterString());
}

QString FileIOGUI::saveFile(QWidget *parent, const QString &caption, const QString &directory,
                            const QString &fileName)
{
    return dialogs().getSaveFileName(parent, caption, pathJoin(directory, fileName), filterString());
}

std::optional<QString> FileIOGUI::getDirectoryName(QWidget *parent, const QString &windowLabel,
                                                   const QString &directory)
{
    const QString dir = dialogs().getExistingDirectory(parent, windowLabel, directory);
    if (dir.isEmpty() || !QFileInfo::exists(dir))
        return std::nullopt;
    return dir;
}
