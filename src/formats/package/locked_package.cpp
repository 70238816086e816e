#include "locked_package.h"

#include <QByteArray>
#include <QFile>

#include "ExtractionError.h"

namespace package {

bool isEncryptedPackage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray compoundMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (file.read(8) != compoundMagic)
        return false;
    // The directory may be anywhere in the file: read it in chunks that
    // overlap by the name's length, never whole.
    QByteArray utf16; // UTF-16LE, as the directory names its streams
    for (const char c : QByteArray("EncryptedPackage"))
        utf16.append(c).append('\0');
    QByteArray window;
    while (true) {
        const QByteArray chunk = file.read(1 << 16);
        if (chunk.isEmpty())
            return false;
        window += chunk;
        if (window.contains(utf16))
            return true;
        window = window.right(utf16.size() - 1);
    }
}

void refuseEncryptedPackage(const QString &path)
{
    if (isEncryptedPackage(path))
        throw ExtractionError(QStringLiteral("the document is locked with a password"));
}

} // namespace package
