#pragma once

#include <QString>

// The text of a Word (Office Open XML) document, one paragraph a line.
// Throws ExtractionError.
QString convert_docx_to_txt(const QString &path);
