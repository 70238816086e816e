#pragma once

#include <QtGlobal>

// The exchange between ExtractionProcess and quodex-extract, all integers
// little-endian:
//   request: u32 size, then the path in UTF-8, then u8 threads (how many
//            threads may share the pages of a long PDF: 1 reads it alone);
//   answer:  frames of u8 kind, u32 size and that many bytes, until Done or
//            Failed: the text comes in pieces as it is read (a page, a
//            share of a paragraph list), so that neither side holds a whole
//            document's text, and Progress frames say the reader is still
//            moving, which is what the stall limit watches.
// The helper's command-line arguments carry the OCR settings
// (Ocr::helperArguments); its environment has OMP_THREAD_LIMIT=1, since
// OpenMP reads it once, when Tesseract's library is loaded.
namespace ExtractionProtocol {

enum Frame : quint8 {
    Piece = 0,    // UTF-8 text, the next piece of the document's text
    Failed = 1,   // UTF-8 reason; the last frame
    Progress = 2, // empty: a page or part read
    Done = 3,     // i32 pages read (-1 when not a PDF); the last frame
    Note = 4,     // UTF-8, how the pages were read ("pages 2-4 read by OCR (eng)"); before Done
};

constexpr quint32 kMaxPathBytes = 1 << 20;
constexpr quint32 kMaxFrameBytes = 64u << 20;
constexpr int kFrameHeaderBytes = 5;

} // namespace ExtractionProtocol
