#include "helper_FileIOGUI.h"

#include <QFileDialog>
#include <QFileInfo>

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
        if (ext == QLatin1String(".txt"))
            filterList.append(QStringLiteral("Text Documents (*.txt *.TXT)"));
        else if (ext == QLatin1String(".docx"))
            filterList.append(QStringLiteral("Word Documents (*.docx *.DOCX)"));
        else if (ext == QLatin1String(".pdf"))
            filterList.append(QStringLiteral("PDF Documents (*.pdf *.PDF)"));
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
    QStringList kept;
    FileWalker walker = fileIO.walkFilePaths(dir);
    while (std::optional<QString> path = walker.next()) {
        // exact case: A.PDF is not a valid extension
        if (pathHasExtension(*path, validExtensions))
            kept.append(*path);
    }
    return FileIO::natural_sort(kept);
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
