#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

#include "element_join.h"
#include "output_forms.h"

// The chunks form: a document's elements, in order, cut into pieces for
// retrieval, each {"id","text","path","pages","elements","characters"}.
// A chunk holds whole elements of one section up to the limit
// (WriterOptions::chunkSize characters, its heading path included); a
// section under the limit is one chunk, and neighbouring small sections of
// one parent share one while they fit. An element over the limit is cut at
// its sentences' ends (a sentence over it at its words), a table between
// its rows with its header row first in every part (a row over it between
// its cells); a word or cell over the limit alone makes a chunk over it,
// which says so ("note"). The overlap repeats the last whole sentences of
// a chunk, up to that many characters, at the start of the next one of its
// section.
class Chunker {
public:
    Chunker(const WriterOptions &options, std::function<void(const QString &line)> sink);

    void add(const Element &element);
    void finish();

    // text cut at its sentences' ends, each piece with the blanks after it.
    static QStringList sentences(const QString &text);
    static qint64 characters(const QString &text);

private:
    struct Item {
        QString id;   // the element its text is of
        QString text;
        int page = 0;
        bool over = false; // a word or cell over the limit
        bool table = false; // a table's rows: their header row begins them, not an overlap
    };
    struct Section {
        QString id;     // its heading's; empty before the first heading
        QString parent; // its heading's parent
        QStringList path;
        QString heading; // its heading's text
        int headingPage = 0;
        std::vector<Item> items;
        qint64 size = 0; // of its items' texts and their separators
    };
    struct Chunk {
        QStringList path;
        std::vector<Item> items;
        QStringList ids;
        QString note;
        QString overlap; // the previous chunk's last sentences
        QString overlapId;
    };

    void startSection(const Element &heading);
    void endSection();
    // The section held so far is too big to merge: it goes out as chunks.
    void spill();
    void flushMerged();
    void emitChunk(Chunk &chunk);
    QString prefix(const QStringList &path) const;
    qint64 chunkSize(const Chunk &chunk, const QString &more) const;
    void putItem(Chunk &chunk, const Item &item, const QStringList &path);
    void itemParts(const Element &element, std::vector<Item> &into) const;
    QStringList pieces(const QString &text, qint64 room, bool *over) const;

    const int limit_;
    const int overlap_;
    const bool headings_;
    std::function<void(const QString &)> sink_;
    int count_ = 0;

    Section section_;
    bool sectionSpilled_ = false; // its chunks go out as they fill
    Chunk open_;                  // the chunk being filled while spilled
    // Small sections held to share a chunk: all of one parent.
    std::vector<Section> merged_;
    qint64 mergedSize_ = 0;
};
