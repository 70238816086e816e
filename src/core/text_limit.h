#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include <QString>
#include <QtGlobal>

#include "ExtractionError.h"

// The most text one document may yield, counted in bytes of UTF-8 (the size
// of the output file). A document past it fails with a clear reason instead
// of filling the memory: a few kilobytes of PDF can draw the same text
// millions of times. The limit is process-wide so that tests can lower it.
class TextLimit {
public:
    static constexpr qint64 kDefaultMaxBytes = qint64(1) << 30;

    static qint64 maxBytes() { return limit_.load(std::memory_order_relaxed); }
    static void setMaxBytes(qint64 bytes) { limit_.store(bytes, std::memory_order_relaxed); }

    // Counts one more piece of a document's text; throws ExtractionError once
    // the pieces together are over the limit.
    void add(const QString &piece)
    {
        used_ += utf8Size(piece);
        const qint64 max = maxBytes();
        if (used_ > max)
            throw ExtractionError(QStringLiteral("the text is larger than %1").arg(sizeText(max)));
    }

    // sink, with the pieces it is given held to the limit.
    static std::function<void(const QString &)> guard(std::function<void(const QString &)> sink)
    {
        auto budget = std::make_shared<TextLimit>();
        return [budget, sink = std::move(sink)](const QString &piece) {
            budget->add(piece);
            sink(piece);
        };
    }

    static qint64 utf8Size(const QString &text)
    {
        qint64 bytes = 0;
        for (const QChar c : text) {
            const ushort u = c.unicode();
            // A surrogate pair is four bytes, two for each half.
            bytes += u < 0x80 ? 1 : u < 0x800 || c.isSurrogate() ? 2 : 3;
        }
        return bytes;
    }

    static QString sizeText(qint64 bytes)
    {
        if (bytes > 0 && bytes % (qint64(1) << 30) == 0)
            return QStringLiteral("%1 GiB").arg(bytes >> 30);
        if (bytes > 0 && bytes % (qint64(1) << 20) == 0)
            return QStringLiteral("%1 MiB").arg(bytes >> 20);
        return QStringLiteral("%1 bytes").arg(bytes);
    }

private:
    qint64 used_ = 0;
    static inline std::atomic<qint64> limit_{kDefaultMaxBytes};
};
