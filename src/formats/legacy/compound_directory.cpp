#include "compound_directory.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <set>
#include <vector>

namespace Compound {

namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kLastRegular = 0xFFFFFFFA; // above it: free, end, FAT or DIFAT marks
constexpr quint32 kNoStream = 0xFFFFFFFF;
// A directory of this many sectors is far beyond any real document's, and
// the walk of its top level visits at most this many entries.
constexpr int kMaxDirectorySectors = 4096;
constexpr int kMaxVisited = 100000;

class Reader {
public:
    explicit Reader(QIODevice &file) : file(file) {}

    Program program()
    {
        const QByteArray header = read(0, 512);
        if (!header.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
            return Program::Unknown;
        if (header.size() < 512)
            return Program::Damaged;
        const quint16 shift = u16(header, 0x1E);
        if (shift != 9 && shift != 12)
            return Program::Damaged;
        sectorSize = 1u << shift;
        const quint32 fatSectors = u32(header, 0x2C);
        if (qint64(fatSectors) > file.size() / sectorSize + 1)
            return Program::Damaged;
        for (int i = 0; i < 109 && quint32(difat.size()) < fatSectors; ++i)
            difat.push_back(u32(header, 0x4C + 4 * i));
        // Larger files list the rest of their sector table's sectors in a chain.
        quint32 next = u32(header, 0x44);
        for (int steps = 0; quint32(difat.size()) < fatSectors && next <= kLastRegular; ++steps) {
            if (steps > kMaxDirectorySectors * 4)
                return Program::Damaged;
            const QByteArray sector = readSector(next);
            if (sector.size() != int(sectorSize))
                return Program::Damaged;
            const int perSector = int(sectorSize / 4) - 1;
            for (int i = 0; i < perSector && quint32(difat.size()) < fatSectors; ++i)
                difat.push_back(u32(sector, 4 * i));
            next = u32(sector, 4 * perSector);
        }
        if (!readDirectory(u32(header, 0x30)))
            return Program::Damaged;
        return topLevel();
    }

private:
    QIODevice &file;
    quint32 sectorSize = 512;
    std::vector<quint32> difat; // where each sector of the sector table is
    QByteArray directory;

    static quint16 u16(const QByteArray &b, int at) { return qFromLittleEndian<quint16>(b.constData() + at); }
    static quint32 u32(const QByteArray &b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }

    QByteArray read(qint64 at, qint64 n)
    {
        if (at < 0 || !file.seek(at))
            return QByteArray();
        return file.read(n);
    }

    QByteArray readSector(quint32 sector) { return read((qint64(sector) + 1) * sectorSize, sectorSize); }

    // The sector after sector in its chain, or kEndOfChain when that cannot be read.
    quint32 nextOf(quint32 sector)
    {
        const quint32 perSector = sectorSize / 4;
        const quint32 index = sector / perSector;
        if (index >= difat.size() || difat[index] > kLastRegular)
            return kEndOfChain;
        const QByteArray entry = read((qint64(difat[index]) + 1) * sectorSize + 4 * (sector % perSector), 4);
        return entry.size() == 4 ? u32(entry, 0) : kEndOfChain;
    }

    bool readDirectory(quint32 first)
    {
        std::set<quint32> seen;
        for (quint32 s = first; s <= kLastRegular; s = nextOf(s)) {
            if (!seen.insert(s).second || int(seen.size()) > kMaxDirectorySectors)
                break; // a loop, or beyond reason: what was read so far
            const QByteArray sector = readSector(s);
            if (sector.size() != int(sectorSize))
                break;
            directory += sector;
        }
        return directory.size() >= 128;
    }

    QString nameOf(int entry) const
    {
        const int at = entry * 128;
        const int bytes = std::min<int>(u16(directory, at + 0x40), 64);
        if (bytes < 2)
            return QString();
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(directory.constData() + at), bytes / 2 - 1);
    }

    // The streams that are the root storage's children: its child's tree of
    // siblings. A stream of the same name inside a storage is an embedded
    // object's (a workbook in a letter), not the document's own.
    Program topLevel() const
    {
        const int entries = directory.size() / 128;
        if (directory.at(0x42) != 5) // the root entry
            return Program::Damaged;
        bool word = false, excel = false, powerPoint = false;
        std::vector<quint32> stack{u32(directory, 0x4C)};
        std::set<quint32> seen;
        while (!stack.empty() && int(seen.size()) < kMaxVisited) {
            const quint32 id = stack.back();
            stack.pop_back();
            if (id == kNoStream || id >= quint32(entries) || id == 0 || !seen.insert(id).second)
                continue;
            const int at = int(id) * 128;
            if (directory.at(at + 0x42) == 2) {
                const QString name = nameOf(int(id));
                word |= name == QLatin1String("WordDocument");
                excel |= name == QLatin1String("Workbook") || name == QLatin1String("Book");
                powerPoint |= name == QLatin1String("PowerPoint Document");
            }
            stack.push_back(u32(directory, at + 0x44));
            stack.push_back(u32(directory, at + 0x48));
        }
        if (word)
            return Program::Word;
        if (powerPoint)
            return Program::PowerPoint;
        return excel ? Program::Excel : Program::Unknown;
    }
};

} // namespace

Program programOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Program::Unknown;
    return Reader(file).program();
}

Program programOfBytes(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return Reader(buffer).program();
}

} // namespace Compound
