#pragma once

// A password-protected Office Open XML document is not a zip package: Office
// wraps the encrypted package in a compound (OLE2) file, with a stream named
// "EncryptedPackage". Such a file deserves its own reason, not "not a zip".

#include <QString>

namespace package {

// True when the file at path is a compound file holding an encrypted package.
bool isEncryptedPackage(const QString &path);

// Throws "the document is locked with a password" when it is one.
void refuseEncryptedPackage(const QString &path);

} // namespace package
