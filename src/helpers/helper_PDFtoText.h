#pragma once

#include <QString>

// The text of every page of a PDF, in page order. Throws ExtractionError.
QString convert_pdf_to_txt(const QString &pdf_path);
