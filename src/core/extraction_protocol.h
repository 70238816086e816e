#pragma once

#include <QtGlobal>

// The exchange between ExtractionProcess and quodex-extract, all integers
// little-endian. Each request starts with a u8 Request kind:
//   Whole:  u32 size, then the path in UTF-8, then u8 threads (how many
//           threads may share the pages of a long PDF: 1 reads it alone),
//           then u8 forms (formMask: the forms to write, from one reading);
//           the document's text in each form as it is read.
//   Open:   u32 size, the path, then u8 1 or 0, u8 forms as for Whole, and
//           after a 1 a FileIdentity (u64 device, inode, size, modification
//           time in ns) that the file must still have; the PDF stays open
//           in the helper for Read requests of its pages in those forms,
//           and the answer is one Opened frame (or Failed).
//           Several helpers read pages of one long PDF this way, each with
//           its own copy, and a copy whose file is no longer the one the
//           first helper opened fails instead of mixing two documents.
//   Read:   i32 first page, i32 end page (past the last one to read), of
//           the PDF last opened; each page's own piece of text (see
//           PageReader::pageTexts) in Piece frames and then a PageDone frame
//           (of the elements and chunks forms, the page's element lines,
//           which the reading side completes in page order: FormJoin),
//           then an OcrTally frame, then Done (i32 pages read), or Failed
//           for the page after the last PageDone.
//   Close:  the PDF last opened is let go of; no answer.
//   Describe: u32 size, the path, then u8 1 to find the language from the
//           text or 0 not to; what the document says of itself in an Info
//           frame, then Done (i32 -1), or Failed.
// Answers are frames of u8 Frame kind, u32 size and that many bytes, until
// Done or Failed: the text comes in pieces as it is read (a page, a share of
// a paragraph list), so that neither side holds a whole document's text, and
// Progress frames say the reader is still moving, which is what the stall
// limit watches.
// The helper's command-line arguments carry the OCR settings
// (Ocr::helperArguments); its environment has OMP_THREAD_LIMIT=1, since
// OpenMP reads it once, when Tesseract's library is loaded.
namespace ExtractionProtocol {

enum Request : quint8 {
    Whole = 0,
    Open = 1,
    Read = 2,
    Close = 3,
    Describe = 4,
};

enum Frame : quint8 {
    Piece = 0,    // u8 form (OutputForm::Id), then UTF-8 text: the next piece of the document's
                  // (or the page's) text in that form
    Failed = 1,   // UTF-8 reason; the last frame
    Progress = 2, // empty: a page or part read
    Done = 3,     // i32 pages read (-1 for a flowing format); the last frame
    Note = 4,     // UTF-8, how the pages were read ("pages 2-4 read by OCR (eng)"); before Done
    Opened = 5,   // i32 pages, then the FileIdentity of what was opened; the last frame
    PageDone = 6, // empty: the page's pieces are all sent
    OcrTally = 7, // Ocr::Tally of the pages of this Read (Ocr::Tally::toBytes)
    Info = 8,     // a JSON object: DocumentInfo::jsonMembers in braces
};
constexpr quint8 kLastFrame = Info;

constexpr quint32 kMaxPathBytes = 1 << 20;
constexpr quint32 kMaxFrameBytes = 64u << 20;
constexpr int kFrameHeaderBytes = 5;
constexpr int kFileIdentityBytes = 32;

} // namespace ExtractionProtocol
