#pragma once

// The zip package of an Office document (DOCX, and next PPTX, XLSX, ODF):
// its parts, each inflated as it is read and never past the limits below,
// so that a small hostile file cannot make us inflate gigabytes.

#include <algorithm>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <zip.h>

#include "ExtractionError.h"

namespace package {


// Limits on one part of the package, so that a small hostile file cannot make
// us inflate gigabytes: a hard cap, and a ratio cap for anything sizeable.
constexpr zip_uint64_t kMaxPartSize = zip_uint64_t(256) << 20;
constexpr zip_uint64_t kRatioCheckedAbove = zip_uint64_t(1) << 20;
constexpr zip_uint64_t kMaxCompressionRatio = 1000;

// One part of the package, inflated as it is read, never past the size its
// header declares: a story of hundreds of megabytes is never held whole.
class PartDevice : public QIODevice {
public:
    PartDevice(zip_file_t *file, zip_uint64_t size, const QString &partName)
        : file_(file), size_(size), partName_(partName)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~PartDevice() override { zip_fclose(file_); }

    bool isSequential() const override { return true; }
    qint64 size() const override { return qint64(size_); }
    // Nothing more once the part has ended or failed: a reader that waits
    // for bytes said to be on their way would wait for ever.
    qint64 bytesAvailable() const override
    {
        return (failed_ ? 0 : qint64(size_ - done_)) + QIODevice::bytesAvailable();
    }
    bool atEnd() const override { return bytesAvailable() == 0; }

    // After the last read: throws when the part ended early or goes on past
    // its declared size (the headers lie).
    void finish()
    {
        char extra;
        if (!failed_ && (done_ < size_ || zip_fread(file_, &extra, 1) != 0))
            failed_ = true;
        if (failed_)
            throw ExtractionError(QStringLiteral("the part %1 is damaged").arg(partName_));
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (failed_ || done_ >= size_ || maxSize <= 0)
            return 0; // the end, for the XML reader; finish() says which
        const zip_int64_t n = zip_fread(file_, data, std::min<zip_uint64_t>(zip_uint64_t(maxSize), size_ - done_));
        if (n <= 0) {
            failed_ = true;
            return 0;
        }
        done_ += zip_uint64_t(n);
        return qint64(n);
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    zip_file_t *file_;
    zip_uint64_t size_;
    zip_uint64_t done_ = 0;
    bool failed_ = false;
    QString partName_;
};

class Package {
public:
    // shouldBe names what the file should have been ("a DOCX"), for when it
    // is no zip.
    explicit Package(const QString &path, const QString &shouldBe = QStringLiteral("a DOCX"))
    {
#ifdef Q_OS_WIN
        const QByteArray name = path.toUtf8(); // libzip takes UTF-8 names on Windows
#else
        const QByteArray name = QFile::encodeName(path);
#endif
        int code = 0;
        archive_ = zip_open(name.constData(), ZIP_RDONLY, &code);
        if (!archive_) {
            if (code == ZIP_ER_NOZIP)
                throw ExtractionError(QStringLiteral("the file is not %1 document (not a zip package)").arg(shouldBe));
            if (code == ZIP_ER_INCONS)
                throw ExtractionError(QStringLiteral("the file is damaged: its zip archive cannot be read"));
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            const QString message = QString::fromLocal8Bit(zip_error_strerror(&error));
            zip_error_fini(&error);
            throw ExtractionError(QStringLiteral("cannot open the file: %1").arg(message));
        }
    }
    ~Package() { zip_discard(archive_); }
    Package(const Package &) = delete;
    Package &operator=(const Package &) = delete;

    // A part as a device that inflates it as it is read, or null when the
    // package has no such part. Its limits are checked first.
    std::unique_ptr<PartDevice> open(const QString &partName)
    {
        const QByteArray name = partName.toUtf8();
        zip_int64_t index = zip_name_locate(archive_, name.constData(), 0);
        if (index < 0) // part names are case-insensitive in a package
            index = zip_name_locate(archive_, name.constData(), ZIP_FL_NOCASE);
        if (index < 0)
            return nullptr;

        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive_, zip_uint64_t(index), 0, &st) != 0
            || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
            throw ExtractionError(QStringLiteral("the part %1 cannot be read").arg(partName));
        if (st.size > kMaxPartSize)
            throw ExtractionError(QStringLiteral("the part %1 is too large (over 256 MiB uncompressed)").arg(partName));
        if (st.size > kRatioCheckedAbove && st.size > st.comp_size * kMaxCompressionRatio)
            throw ExtractionError(QStringLiteral("the part %1 is compressed more than 1000:1 (a zip bomb)").arg(partName));

        zip_file_t *file = zip_fopen_index(archive_, zip_uint64_t(index), 0);
        if (!file)
            throw ExtractionError(QStringLiteral("the part %1 cannot be read: %2")
                                      .arg(partName, QString::fromLocal8Bit(zip_strerror(archive_))));
        return std::make_unique<PartDevice>(file, st.size, partName);
    }

    // The bytes of a part, or nothing when the package has no such part.
    std::optional<QByteArray> read(const QString &partName)
    {
        const std::unique_ptr<PartDevice> part = open(partName);
        if (!part)
            return std::nullopt;
        QByteArray data(int(part->size()), Qt::Uninitialized);
        qint64 done = 0;
        while (done < data.size()) {
            const qint64 n = part->read(data.data() + done, data.size() - done);
            if (n <= 0)
                break;
            done += n;
        }
        part->finish();
        return data;
    }

private:
    zip_t *archive_ = nullptr;
};

} // namespace package
