#pragma once

#include <QString>

// Markdown as GitHub's parser (cmark-gfm, with its tables and footnotes)
// renders it, so that tests check the elements a reader of the output gets
// rather than the bytes alone. The footnotes' links back to their
// references are left out: they say nothing of the document.
QString markdownToHtml(const QString &markdown);
