/*
 * Turns a list of short event strings into calls on a DocumentSink, so a test can write a document
 * in a few words and feed it to any writer. Each string is split once into a word and an argument,
 * a fresh block and style are filled from them, and the matching sink method is called, in list
 * order. Nothing checks that begins and ends pair up, and unknown words are skipped.
 */
#pragma once

#include <QStringList>

#include "document_sink.h"

// Document events as a test writes them, played into a sink:
//   "block" "/block" "heading:N" "item:DEPTH:LABEL" (ordered when LABEL
//   ends with "." or ")": "2.", "a)", "iv.") "quote" "equation" "code"
//   "text:x" "bold:x" "italic:x" "bolditalic:x" "link:ADDRESS|x" "math:x"
//   "display:x" "br" "tab" "ref:MARK"
//   "table" "grid" "/table" "row" "/row" "cell" "cell:SPAN" "/cell"
//   "notes" "/notes" "note:MARK" "/note" "page" "/page"
inline void play(const QStringList &events, DocumentSink &sink)
{
    // Pages count from 1: each "page" raises the number and "/page" ends the page with the latest
    // one, so a "/page" before any "page" ends page 0.
    int page = 0;
    for (const QString &e : events) {
        const int colon = e.indexOf(QLatin1Char(':'));
        const QString word = colon < 0 ? e : e.left(colon);
        const QString arg = colon < 0 ? QString() : e.mid(colon + 1);
        // Made afresh for each event, so a heading level or a link never carries into a later
        // event.
        Doc::Block block;
        Doc::Style style;
        if (word == QLatin1String("block")) {
            sink.beginBlock(block);
        } else if (word == QLatin1String("heading")) {
            block.kind = Doc::BlockKind::Heading;
            block.level = arg.toInt();
            sink.beginBlock(block);
        } else if (word == QLatin1String("item")) {
            block.kind = Doc::BlockKind::ListItem;
            const int second = arg.indexOf(QLatin1Char(':'));
            block.depth = arg.left(second).toInt();
            block.label = arg.mid(second + 1);
            const QString l = block.label.trimmed();
            // A one-character label is never ordered, so "." alone or a bullet stays unordered
            // while "2.", "a)" and "iv." count.
            block.ordered = l.size() > 1 && (l.endsWith(QLatin1Char('.')) || l.endsWith(QLatin1Char(')')));
            sink.beginBlock(block);
        } else if (word == QLatin1String("quote") || word == QLatin1String("equation") || word == QLatin1String("code")) {
            block.kind = word == QLatin1String("quote") ? Doc::BlockKind::Quote
                : word == QLatin1String("code")         ? Doc::BlockKind::Code
                                                        : Doc::BlockKind::Equation;
            sink.beginBlock(block);
        } else if (word == QLatin1String("/block")) {
            sink.endBlock();
        } else if (word == QLatin1String("text")) {
            sink.text(arg);
        } else if (word == QLatin1String("bold") || word == QLatin1String("italic")
                   || word == QLatin1String("bolditalic")) {
            // Each word sets the flag the other lacks: "bold" gives bold only, "italic" italic
            // only, "bolditalic" both.
            style.bold = word != QLatin1String("italic");
            style.italic = word != QLatin1String("bold");
            sink.text(arg, style);
        } else if (word == QLatin1String("link")) {
            // Without a bar, indexOf gives -1, and left(-1) and mid(0) both return the whole
            // argument, so it becomes both the address and the text.
            const int bar = arg.indexOf(QLatin1Char('|'));
            style.link = arg.left(bar);
            sink.text(arg.mid(bar + 1), style);
        } else if (word == QLatin1String("math") || word == QLatin1String("display")) {
            style.math = word == QLatin1String("math") ? Doc::Style::Math::Inline : Doc::Style::Math::Display;
            sink.text(arg, style);
        } else if (word == QLatin1String("br")) {
            sink.lineBreak();
        } else if (word == QLatin1String("tab")) {
            sink.tab();
        } else if (word == QLatin1String("ref")) {
            sink.noteReference(arg);
        } else if (word == QLatin1String("table")) {
            sink.beginTable();
        } else if (word == QLatin1String("grid")) {
            sink.beginTable(Doc::Table{true});
        } else if (word == QLatin1String("/table")) {
            sink.endTable();
        } else if (word == QLatin1String("row")) {
            sink.beginRow();
        } else if (word == QLatin1String("/row")) {
            sink.endRow();
        } else if (word == QLatin1String("cell")) {
            // A bare "cell" spans one column; the second count is always 1.
            sink.beginCell(arg.isEmpty() ? 1 : arg.toInt(), 1);
        } else if (word == QLatin1String("/cell")) {
            sink.endCell();
        } else if (word == QLatin1String("notes")) {
            sink.beginNotes();
        } else if (word == QLatin1String("/notes")) {
            sink.endNotes();
        } else if (word == QLatin1String("note")) {
            sink.beginNote(arg);
        } else if (word == QLatin1String("/note")) {
            sink.endNote();
        } else if (word == QLatin1String("page")) {
            sink.beginPage(++page);
        } else if (word == QLatin1String("/page")) {
            sink.endPage(page);
        }
    }
}
