/*
 * Splits text for a sink: stretches between control characters go out as text in the given style,
 * a line feed as a line break, a tab as a tab, a carriage return as nothing.
 */
#include "event_buffer.h"

namespace ooxml {

void giveText(DocumentSink &sink, const QString &text, const Doc::Style &style)
{
    int from = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\t') && c != QLatin1Char('\r'))
            continue;
        if (i > from)
            sink.text(text.mid(from, i - from), style);
        if (c == QLatin1Char('\n'))
            sink.lineBreak();
        else if (c == QLatin1Char('\t'))
            sink.tab();
        from = i + 1;
    }
    // Example: "a\tb\r" gives text "a", a tab, then text "b", and nothing for the final carriage
    // return.
    if (from < text.size())
        sink.text(from == 0 ? text : text.mid(from), style);
}

} // namespace ooxml
