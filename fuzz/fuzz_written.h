#pragma once

// A flowing reader's events through the writer of an output form, as the
// text it writes, the text limit holding.

#include <memory>

#include <QString>

#include "formats.h"
#include "text_limit.h"
#include "output_forms.h"

namespace fuzzinput {

// read(sink) emits a document's events into sink.
template <typename Read>
QString written(Read &&read, OutputForm::Id form = OutputForm::Id::Text, Format::Layout layout = Format::Layout::Flowing)
{
    QString text;
    const std::unique_ptr<DocumentWriter> writer =
        Writers::make(form, layout, TextLimit::guard([&text](const QString &piece) { text += piece; }));
    read(*writer);
    writer->finish();
    return text;
}

} // namespace fuzzinput
