#pragma once

#include <QtGlobal>

// The exchange between ExtractionProcess and quodex-extract, all integers
// little-endian:
//   request: u32 size, then the path in UTF-8, then u8 threads (how many
//            threads may share the pages of a long PDF: 1 reads it alone);
//   answer:  u8 status (0: text, 1: failure), u64 size, then the text or the
//            failure's reason in UTF-8.
namespace ExtractionProtocol {

constexpr quint32 kMaxPathBytes = 1 << 20;
constexpr quint64 kMaxAnswerBytes = 0x7fffff00; // what one QByteArray holds

} // namespace ExtractionProtocol
