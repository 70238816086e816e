#pragma once

#include <QStringList>

#include "document_sink.h"

// Document events as short words, for tests that check what a reader says
// ("block", "text:Hello", "br", "tab", "/block", "notes", "page 1"...).
class RecordingSink : public DocumentSink {
public:
    QStringList events;
    // Also what the plainer words leave out: italic, links and equations
    // in a text's marks, " (ordered)" after an ordered list's item.
    bool everything = false;

    void beginPage(int n) override { events << QStringLiteral("page %1").arg(n); }
    void endPage(int n) override { events << QStringLiteral("/page %1").arg(n); }
    void beginBlock(const Doc::Block &b) override
    {
        QString e = QStringLiteral("block");
        if (b.kind == Doc::BlockKind::Heading)
            e = QStringLiteral("heading %1").arg(b.level);
        else if (b.kind == Doc::BlockKind::ListItem)
            e = QStringLiteral("item %1 %2").arg(b.depth).arg(b.label);
        else if (b.kind == Doc::BlockKind::Equation && everything)
            e = QStringLiteral("equation");
        if (b.ordered && everything)
            e += QStringLiteral(" (ordered)");
        if (b.kind == Doc::BlockKind::Heading && !b.label.isEmpty() && everything)
            e += QStringLiteral(" ") + b.label;
        events << e;
    }
    void endBlock() override { events << QStringLiteral("/block"); }
    void text(const QString &t, const Doc::Style &s = Doc::Style()) override
    {
        // Marks of its style before the text: * bold, / italic, <address>
        // a link, $ an equation in the line, $$ one shown apart.
        QString e = QStringLiteral("text:");
        if (s.bold)
            e += QLatin1Char('*');
        if (s.italic && everything)
            e += QLatin1Char('/');
        if (!s.link.isEmpty() && everything)
            e += QLatin1Char('<') + s.link + QLatin1Char('>');
        if (s.math == Doc::Style::Math::Inline && everything)
            e += QLatin1Char('$');
        else if (s.math == Doc::Style::Math::Display && everything)
            e += QLatin1String("$$");
        events << e + t;
    }
    void lineBreak() override { events << QStringLiteral("br"); }
    void tab() override { events << QStringLiteral("tab"); }
    void beginTable(const Doc::Table &t = Doc::Table()) override
    {
        events << (t.grid ? QStringLiteral("grid") : QStringLiteral("table"));
    }
    void endTable() override { events << QStringLiteral("/table"); }
    void beginRow() override { events << QStringLiteral("row"); }
    void endRow() override { events << QStringLiteral("/row"); }
    void beginCell(int c, int r) override { events << QStringLiteral("cell %1 %2").arg(c).arg(r); }
    void endCell() override { events << QStringLiteral("/cell"); }
    void noteReference(const QString &m) override { events << QStringLiteral("ref:") + m; }
    void beginNotes() override { events << QStringLiteral("notes"); }
    void endNotes() override { events << QStringLiteral("/notes"); }
    void beginNote(const QString &m) override { events << QStringLiteral("note:") + m; }
    void endNote() override { events << QStringLiteral("/note"); }
    void notice(const QString &n) override { events << QStringLiteral("notice:") + n; }
};
