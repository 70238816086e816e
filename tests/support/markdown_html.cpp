/*
 * Renders Markdown to HTML through cmark-gfm, with footnotes, raw HTML and the table and
 * strikethrough extensions, then strips each footnote's back-reference link from the result.
 */
#include "markdown_html.h"

#include <cstdlib>

#include <QRegularExpression>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

QString markdownToHtml(const QString &markdown)
{
    cmark_gfm_core_extensions_ensure_registered();
    // Raw HTML as GitHub shows it: a cell's line breaks are <br>.
    const int options = CMARK_OPT_FOOTNOTES | CMARK_OPT_UNSAFE;
    cmark_parser *parser = cmark_parser_new(options);
    // An extension that cmark_find_syntax_extension cannot find is skipped, and the text is parsed
    // without it.
    for (const char *name : {"table", "strikethrough"}) {
        if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser, extension);
    }
    const QByteArray utf8 = markdown.toUtf8();
    cmark_parser_feed(parser, utf8.constData(), size_t(utf8.size()));
    cmark_node *document = cmark_parser_finish(parser);
    // The parser's attached extensions are passed in so that tables and strikethrough are rendered
    // by the same extensions that parsed them.
    char *html = cmark_render_html(document, options, cmark_parser_get_syntax_extensions(parser));
    QString out = QString::fromUtf8(html);
    // Drops the space and the footnote-backref anchor that follow each footnote's text.
    out.remove(QRegularExpression(QStringLiteral(" <a href=\"#fnref-[^\"]*\" class=\"footnote-backref\"[^>]*>[^<]*</a>")));
    std::free(html);
    cmark_node_free(document);
    cmark_parser_free(parser);
    return out;
}
