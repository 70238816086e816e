#pragma once

#include <QtGlobal>

// The exchange between a program and its helper zygote (quodex-extract
// --zygote): a helper process that loads the libraries and warms Poppler
// once, then forks each new helper instead of the program starting one
// afresh. It talks on its standard input, one end of a SOCK_SEQPACKET
// socket pair, one datagram per message, integers little-endian:
//   request: u32 kRequestMagic, then the new helper's arguments (the OCR
//            settings, Ocr::helperArguments), each in UTF-8 and NUL-ended;
//            with it, as SCM_RIGHTS, two descriptors: the read end of the
//            helper's input pipe and the write end of its output pipe;
//   answer:  u32 kAnswerMagic, then i32 the new helper's pid, or -errno
//            when the zygote made none (it then serves no more requests).
// The zygote ends when the socket closes or the program that started it
// dies; its helpers die with it.
namespace ZygoteProtocol {

constexpr const char *kArgument = "--zygote";
constexpr quint32 kRequestMagic = 0x51445a31; // "QDZ1"
constexpr quint32 kAnswerMagic = 0x51445a41;  // "QDZA"
constexpr int kAnswerBytes = 8;
constexpr int kMaxRequestBytes = 64 * 1024;
constexpr int kDescriptors = 2;

} // namespace ZygoteProtocol
