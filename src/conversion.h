#pragma once

#include <QString>

// The outcome of converting one listed document, shared by the window's worker
// and the command-line converter so that both follow the same rules.
struct ConversionResult {
    QString input;     // the path exactly as listed
    QString output;    // the written .txt file, empty when the document failed
    bool created = false;
    QString reason;    // why it failed, empty when created
};

// Converts one document by its extension (.pdf or .docx, any case) and writes
// folder/txt/stem.txt beside it. Never throws.
ConversionResult convertDocument(const QString &path);
