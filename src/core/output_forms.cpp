#include "output_forms.h"

#include <QDir>
#include <QFileInfo>

#include "helper_FileIO.h"

const std::vector<OutputForm> &outputForms()
{
    static const std::vector<OutputForm> table = {
        {OutputForm::Id::Text, QStringLiteral("text"), QStringLiteral("Plain Text (txt)"), QStringLiteral(".txt"),
         QStringLiteral("txt")},
    };
    return table;
}

const OutputForm &outputForm(OutputForm::Id id)
{
    for (const OutputForm &f : outputForms()) {
        if (f.id == id)
            return f;
    }
    Q_UNREACHABLE();
}

const OutputForm *outputFormOfPath(const QString &path)
{
    const QString extension = pathExtension(path);
    const QString folder = QFileInfo(QDir::cleanPath(QDir::fromNativeSeparators(path))).dir().dirName();
    for (const OutputForm &f : outputForms()) {
        if (extension == f.extension && folder == f.folder)
            return &f;
    }
    return nullptr;
}
