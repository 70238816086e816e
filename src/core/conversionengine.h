#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "conversion.h"

// Converts a list of documents on several threads while handing them back
// strictly in list order. Worker threads only extract text, running ahead of
// the caller by a bounded number of documents; every output file is written
// by the caller's thread inside convertNext, one document at a time, so a
// caller that stops taking documents leaves nothing written for the rest.
// A PDF with many pages is shared out in page ranges: each thread that helps
// opens its own Poppler document from its own file handle (or, with helper
// processes, its helper opens the same file again), and the pages are joined
// in page order into the text the sequential path gives. A thread takes a
// range of a PDF already started only when it may not start a document of
// its own, so a long PDF no longer leaves the other threads idle once the
// look-ahead is full.
//
// With one thread nothing runs in the background: convertNext converts the
// document in the calling thread, exactly as convertDocument does.
class ConversionEngine {
public:
    struct Options {
        int threads = defaultThreads();
        // Documents that may be extracted ahead of the next one taken.
        int lookAhead = -1; // -1: twice the threads
        // Text held for documents not yet taken; past it no new document is
        // started (the one the caller waits for always is).
        qint64 bufferedBytes = qint64(256) << 20;
        // Whether a document whose output file no other listed document
        // shares may be written by the thread that extracted it, ahead of
        // convertNext. For callers that never stop early (the command line):
        // a caller that stops would find later files already written.
        bool writeAhead = false;
        // The forms each document is written in, all from one reading of
        // it; empty: the process's form (currentOutputForm).
        Forms forms;
        // A document's outputs, some or all of forms in their order (an
        // up-to-date form left out), each with where it goes; unset: each
        // of forms at outputLocationFor.
        std::function<FormOutputs(const QString &path)> outputsFor;
        // For takeNextText: the text is kept in memory even where a helper
        // process reads it (otherwise it goes straight to the output file).
        bool keepText = false;
        // For one document: its text handed on in pieces as they are read,
        // in order, instead of held whole (takeNextText then gives what was
        // not handed on: the text of a flowing document).
        FormPieces pieces;
    };

    explicit ConversionEngine(const QStringList &paths);
    ConversionEngine(const QStringList &paths, const Options &options);
    // A run whose documents are added one at a time, as a list is read:
    // it holds a small window of them (a few times the look-ahead), never
    // the whole list. With writeAhead, a document is written ahead unless
    // an earlier one still has to write one of its files.
    explicit ConversionEngine(const Options &options);
    // The next document of a fed run; waits while the window is full (for
    // convertNextForms, on another thread). Safe from one thread besides
    // the caller's.
    void add(const QString &path);
    // The same with its outputs given (for one document, instead of
    // Options::outputsFor).
    void add(const QString &path, const FormOutputs &outputs);
    // No more documents: the threads end once the last is read.
    void close();
    // Drops whatever was not taken and waits for the threads.
    ~ConversionEngine();
    ConversionEngine(const ConversionEngine &) = delete;
    ConversionEngine &operator=(const ConversionEngine &) = delete;

    // The number of cores, at least 1.
    static int defaultThreads();

    bool atEnd() const;
    // The next document in list order, converted and written (see
    // finishConversion): a result for each of its outputs, in their order.
    // Never throws.
    std::vector<ConversionResult> convertNextForms();
    // The same for a run of one form: its one result.
    ConversionResult convertNext();
    // The next document's text without writing it, in its first form.
    // Throws its failure.
    QString takeNextText();

    // Documents after the next one whose extraction has finished and whose
    // text waits to be taken. Safe from any thread.
    int readyAhead() const;

    // What the reading of document index (in list order) found, once it is
    // done: its pages (-1 for a flowing format) and its note.
    int pagesRead(int index) const;
    QString noteOf(int index) const;

private:
    struct State;
    std::unique_ptr<State> d;
};

// The text of one document, a long PDF shared out over threads; the same
// text and the same failures as extractDocumentText.
QString extractDocumentTextParallel(const QString &path, int threads = ConversionEngine::defaultThreads());

// The same text in each of forms, from one reading, handed to sink in
// pieces, each form's in order, as it is read, so that a long PDF is never
// held whole. Returns the pages read (-1 when not a PDF). Throws
// ExtractionError. What the helper process answers with.
// *note, when given, gets ConversionResult::note's text.
int streamDocumentText(const QString &path, int threads, const Forms &forms, const FormPieces &sink,
                       QString *note = nullptr);
