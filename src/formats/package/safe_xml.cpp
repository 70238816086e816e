/*
 * Prepares readers and raises the two XML errors as ExtractionError; DTD tokens are refused by the
 * loops that check for them and call throwDtd.
 */
#include "safe_xml.h"

#include "ExtractionError.h"

namespace package {

void prepareReader(QXmlStreamReader &xml)
{
    xml.setNamespaceProcessing(true);
    xml.setEntityExpansionLimit(0);
}

[[noreturn]] void throwXmlError(const QString &partName, const QXmlStreamReader &xml)
{
    throw ExtractionError(QStringLiteral("the part %1 is not well-formed XML: %2").arg(partName, xml.errorString()));
}

[[noreturn]] void throwDtd(const QString &partName)
{
    throw ExtractionError(QStringLiteral("the part %1 declares a DTD, which is refused").arg(partName));
}

} // namespace package
