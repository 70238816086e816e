/*
 * Reads an RTF file into a DocumentSink by reopening the file for each pass, each pass with a
 * Parser of its own writing to one shared Output. The body's pass comes first, and its note counts
 * decide whether a footnotes pass and an endnotes pass follow. Output is finished after the body
 * and once more at the end.
 */
#include "rtf_reader.h"

#include <QFile>

#include "ExtractionError.h"
#include "page_reader.h"
#include "text_limit.h"
#include "readers.h"
#include "rtf_parser.h"
#include "text_writer.h"

namespace {

rtf::NoteCounts readPass(const QString &path, rtf::Output &out, rtf::Pass pass)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ExtractionError(QStringLiteral("cannot open the file: %1").arg(file.errorString()));
    rtf::Parser parser(file, out, pass);
    parser.read();
    ReaderProgress::tick();
    return parser.notes();
}

} // namespace

void read_rtf(const QString &path, DocumentSink &sink)
{
    rtf::Output out(sink);
    const rtf::NoteCounts notes = readPass(path, out, rtf::Pass::Body);
    out.finish();
    if (notes.footnotes > 0)
        readPass(path, out, rtf::Pass::Footnotes);
    if (notes.endnotes > 0)
        readPass(path, out, rtf::Pass::Endnotes);
    out.finish();
}

QString convert_rtf_to_txt(const QString &path)
{
    QString text;
    TextWriter writer(Format::Layout::Flowing, TextLimit::guard([&text](const QString &piece) { text += piece; }));
    read_rtf(path, writer);
    writer.finish();
    return text;
}

void installRtfDescriber(); // rtf_info.cpp

void installRtfReader()
{
    Readers::install(Format::Id::Rtf, read_rtf);
    installRtfDescriber();
}
