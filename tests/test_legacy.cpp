// Office 97-2003 documents through LibreOffice: Word's, Excel's and
// PowerPoint's read as the DOCX, XLSX and PPTX of the same documents read,
// by their content where the name lies; one LibreOffice per process, kept
// between documents and started again when it died; without LibreOffice a
// reason naming the package. And the compound file's directory, which says
// which program made a file.
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "compound_directory.h"
#include "conversion.h"
#include "fixtures.h"
#include "libreoffice.h"
#include "odf_fixtures.h"
#include "office_pipe.h"

namespace {

// Children of this process that are LibreOffice, by /proc.
QList<qint64> libreOfficeChildren()
{
    QList<qint64> found;
    // The parent pid in /proc/PID/stat is decimal text, so this process's pid is turned into the
    // same text for comparison.
    const QByteArray me = QByteArray::number(QCoreApplication::applicationPid());
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString dir = it.next();
        const QByteArray stat = Fixtures::readFile(dir + QStringLiteral("/stat"));
        // The command name sits in parentheses and may itself hold spaces or ")", so the fields
        // are split only after its last ")".
        const int close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        // Skipping ") " leaves the state as fields[0] and the parent pid as fields[1].
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        // A child in state Z has exited and is left out. "soffice" is looked for anywhere in the
        // stat line, including the command name.
        if (fields.size() > 1 && fields.at(1) == me && stat.contains("soffice") && fields.at(0) != "Z")
            found << QFileInfo(dir).fileName().toLongLong();
    }
    return found;
}

// A compound file of 512-byte sectors: sector 0 the sector table, the
// directory from sector 1 on, its chain as given (next sector of each).
struct Entry {
    QString name;
    int type; // 1 storage, 2 stream, 5 root
    // left, right and child are indexes into the list given to compoundFile, so a root with child
    // 1 leads to the second entry. 0xFFFFFFFF is what entries without that link keep.
    quint32 left = 0xFFFFFFFF, right = 0xFFFFFFFF, child = 0xFFFFFFFF;
};

QByteArray compoundFile(const QList<Entry> &entries, const QList<quint32> &directoryChain = {})
{
    // The header is one 512-byte sector, all zero except the little-endian fields written below.
    QByteArray header(512, '\0');
    // Every compound file starts with these eight bytes; the "bare" rows further down start with
    // them too.
    header.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    auto put16 = [](QByteArray &b, int at, quint16 v) { qToLittleEndian<quint16>(v, b.data() + at); };
    auto put32 = [](QByteArray &b, int at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); };
    put16(header, 0x18, 0x3E);
    put16(header, 0x1A, 3);
    put16(header, 0x1C, 0xFFFE);
    put16(header, 0x1E, 9);
    put16(header, 0x20, 6);
    put32(header, 0x2C, 1);          // one sector of the sector table
    put32(header, 0x30, 1);          // the directory's first sector
    put32(header, 0x38, 4096);
    put32(header, 0x3C, 0xFFFFFFFE); // no mini table
    put32(header, 0x44, 0xFFFFFFFE); // no more of the table's sectors
    // The 109 four-byte slots from 0x4C fill the header to its end (0x4C + 436 = 512). The first
    // names sector 0, and the rest hold 0xFFFFFFFF.
    for (int i = 0; i < 109; ++i)
        put32(header, 0x4C + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
    // Each entry takes 128 bytes, rounded up to whole sectors: up to 4 entries fill one sector,
    // while 40 entries take 5120 bytes, or ten sectors.
    const int directorySectors = (entries.size() * 128 + 511) / 512;
    // Sector 0 holds the sector table: its unused slots stay 0xFFFFFFFF, and slot 0, for this
    // sector itself, holds 0xFFFFFFFD.
    QByteArray fat(512, '\xFF');
    put32(fat, 0, 0xFFFFFFFD);
    // Directory sector s is file sector 1 + s, so its next-sector slot is at 4 * (1 + s). Without
    // a chain, each slot points at s + 2 and the last holds 0xFFFFFFFE. The chain {2, 1} sends
    // sector 1 to 2 and sector 2 back to 1.
    for (int s = 0; s < directorySectors; ++s)
        put32(fat, 4 * (1 + s), s < directoryChain.size() ? directoryChain.at(s)
                                                           : (s + 1 < directorySectors ? quint32(s + 2) : 0xFFFFFFFE));
    QByteArray directory(directorySectors * 512, '\0');
    for (int i = 0; i < entries.size(); ++i) {
        const Entry &e = entries.at(i);
        const int at = i * 128;
        for (int c = 0; c < e.name.size(); ++c)
            put16(directory, at + 2 * c, e.name.at(c).unicode());
        // The name's length is in bytes and counts a terminating zero unit, so "Root Entry", 10
        // units, gives 22.
        put16(directory, at + 0x40, quint16(2 * (e.name.size() + 1)));
        directory[at + 0x42] = char(e.type);
        put32(directory, at + 0x44, e.left);
        put32(directory, at + 0x48, e.right);
        put32(directory, at + 0x4C, e.child);
    }
    // The file is the header, then sector 0, then the directory; no stream holds any data, only
    // names and links.
    return header + fat + directory;
}


// A listener on a Unix socket that answers one connection as told: its
// greeting, then (after reading a line up to its NUL) its answer, or a close.
class FakePipe {
public:
    // The socket listens as soon as the object is built, so a client that connects right after
    // finds it; one thread serves the one connection.
    FakePipe(const QString &path, const QByteArray &greeting, const QByteArray &answer, bool answerAtAll)
    {
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ::unlink(name.constData());
        ::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        ::listen(listener, 1);
        // [=] copies greeting, answer and answerAtAll, and reaches listener, accepted and received
        // through this.
        worker = std::thread([=] {
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0)
                return;
            accepted = true;
            ::send(fd, greeting.constData(), size_t(greeting.size()) + 1, MSG_NOSIGNAL);
            char c;
            // Bytes go into received until the NUL, which is not kept, or until the peer closes.
            while (::recv(fd, &c, 1, 0) == 1 && c != '\0')
                received.append(c);
            // There are three endings: the answer with its NUL; for "hang", a read that waits
            // until the client closes; or otherwise an immediate close.
            if (answerAtAll)
                ::send(fd, answer.constData(), size_t(answer.size()) + 1, MSG_NOSIGNAL);
            else if (answer == "hang")
                ::recv(fd, &c, 1, 0); // until the other end gives up
            ::close(fd);
        });
    }
    // The destructor joins too, so the thread is finished before the object goes, whether or not
    // the test called join.
    ~FakePipe() { join(); }
    // Waits for the connection's end (none made: stops listening).
    void join()
    {
        if (!worker.joinable())
            return;
        // With no connection made, the worker is still waiting in accept, so the listener is shut
        // down before the join.
        if (!accepted)
            ::shutdown(listener, SHUT_RDWR);
        worker.join();
        ::close(listener);
    }
    // Only the worker thread writes this; read it after join, which waits for that thread.
    QByteArray received;

private:
    int listener = -1;
    // The worker sets this and join reads it from the other thread, hence the atomic.
    std::atomic<bool> accepted{false};
    std::thread worker;
};

} // namespace

class TestLegacy : public QObject {
    Q_OBJECT

private:
    // One folder serves the whole run: the documents made by makeLegacyDocuments and the
    // converter's profile stay there between slots and rows.
    QTemporaryDir tmp;
    QString path(const QString &name) const { return tmp.filePath(name); }

    static bool haveLibreOffice()
    {
        // Both are needed: the program that LibreOffice finds, and soffice on PATH, which
        // libreOfficeConverts starts by name.
        return !LibreOffice::program().isEmpty() && !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
    }

    // LibreOffice's own converter, as a user would run it, for the test's
    // documents: FILE in FORMAT, in the folder of FILE.
    bool libreOfficeConverts(const QString &file, const QString &format)
    {
        QProcess soffice;
        // A profile under tmp, given as a file URL, keeps the converter off the user's own
        // profile. The output lands in tmp with the source's base name and the new extension.
        soffice.start(QStringLiteral("soffice"),
                      {QStringLiteral("--headless"), QStringLiteral("-env:UserInstallation=")
                                                         + QUrl::fromLocalFile(path(QStringLiteral("profile"))).toString(),
                       QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), tmp.path(), file});
        // Fails when the conversion runs past two minutes or exits non-zero.
        return soffice.waitForFinished(120000) && soffice.exitCode() == 0;
    }

    // An OpenDocument package whose manifest names its kind, as LibreOffice
    // wants before it loads one.
    static bool writePackage(const QString &file, const QByteArray &kind, const QByteArray &body)
    {
        // The mimetype entry and the manifest's root entry carry this same type.
        const QByteArray type = "application/vnd.oasis.opendocument." + kind;
        return Fixtures::writeZip(
            file, {{QStringLiteral("mimetype"), type, 0},
                   {QStringLiteral("META-INF/manifest.xml"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:"
                    "opendocument:xmlns:manifest:1.0\"><manifest:file-entry manifest:full-path=\"/\" "
                    "manifest:media-type=\"" + type + "\"/><manifest:file-entry manifest:full-path=\"content.xml\" "
                    "manifest:media-type=\"text/xml\"/></manifest:manifest>"},
                   {QStringLiteral("content.xml"), OdfFixtures::contentXml(kind, body, QByteArray())}});
    }

    // The test's small OpenDocument files, and what LibreOffice makes of
    // them in Office 97-2003's formats (letter.doc, sheet.xls, slides.ppt)
    // and in Office Open XML (letter.docx, sheet.xlsx, slides.pptx).
    void makeLegacyDocuments()
    {
        // Once slides.ppt exists, files from an earlier row are reused, so each conversion runs
        // once per run.
        if (QFileInfo::exists(path(QStringLiteral("slides.ppt"))))
            return;
        // The letter has a heading and "Grüße", as do the sheet and the slides, and the reading
        // tests check that this text survives.
        QVERIFY(OdfFixtures::writeOdf(path(QStringLiteral("letter.fodt")),
                                      "<text:h text:outline-level=\"1\">Title</text:h><text:p>First, with "
                                      "Grüße.</text:p><text:p>Second paragraph.</text:p>"));
        const auto row = [](std::initializer_list<const char *> cells) {
            QByteArray xml = "<table:table-row>";
            for (const char *c : cells)
                xml += QByteArray("<table:table-cell office:value-type=\"string\"><text:p>") + c
                     + "</text:p></table:table-cell>";
            return xml + "</table:table-row>";
        };
        // There are two sheets; the first puts a float cell of 42 beside a text cell.
        QVERIFY(writePackage(path(QStringLiteral("sheet.ods")), "spreadsheet",
                                      "<table:table table:name=\"Prices\">" + row({"Name", "Amount"})
                                          + "<table:table-row><table:table-cell><text:p>Grüße</text:p></table:table-cell>"
                                            "<table:table-cell office:value-type=\"float\" office:value=\"42\">"
                                            "<text:p>42</text:p></table:table-cell></table:table-row></table:table>"
                                            "<table:table table:name=\"Second\">"
                                          + row({"Other sheet"}) + "</table:table>"));
        // Each slide is one page with one framed text box holding the given paragraphs.
        const auto slide = [](const char *name, const QByteArray &lines) {
            return QByteArray("<draw:page draw:name=\"") + name
                 + "\"><draw:frame svg:x=\"1cm\" svg:y=\"1cm\" svg:width=\"20cm\" svg:height=\"5cm\"><draw:text-box>"
                 + lines + "</draw:text-box></draw:frame></draw:page>";
        };
        QVERIFY(writePackage(path(QStringLiteral("slides.odp")), "presentation",
                                      slide("one", "<text:p>A slide's first line</text:p><text:p>And its second, Grüße</text:p>")
                                          + slide("two", "<text:p>The second slide</text:p>")));
        // Each source is converted twice, to the 97-2003 format and to Office Open XML, so that
        // the two can be compared.
        QVERIFY(libreOfficeConverts(path(QStringLiteral("letter.fodt")), QStringLiteral("doc")));
        QVERIFY(libreOfficeConverts(path(QStringLiteral("letter.fodt")), QStringLiteral("docx")));
        for (const char *source : {"sheet.ods", "slides.odp"}) {
            const bool sheet = QByteArray(source).startsWith("sheet");
            QVERIFY(libreOfficeConverts(path(QLatin1String(source)), sheet ? QStringLiteral("xls") : QStringLiteral("ppt")));
            QVERIFY(libreOfficeConverts(path(QLatin1String(source)), sheet ? QStringLiteral("xlsx") : QStringLiteral("pptx")));
        }
        // Every expected output must exist, and the name of a missing one shows in the failure.
        for (const char *made : {"letter.doc", "letter.docx", "sheet.xls", "sheet.xlsx", "slides.ppt", "slides.pptx"})
            QVERIFY2(QFileInfo::exists(path(QLatin1String(made))), made);
    }

private slots:
    // cleanup runs after every test function, for each data row, so the empty QUODEX_LIBREOFFICE
    // set by one row never reaches the next.
    void cleanup() { qunsetenv("QUODEX_LIBREOFFICE"); }

    void whichProgramMadeACompoundFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("program");
        using P = Compound::Program;
        // The root's child is entry 1, where each row's tree starts.
        const Entry root{QStringLiteral("Root Entry"), 5, 0xFFFFFFFF, 0xFFFFFFFF, 1};
        const auto stream = [](const char *name, quint32 left = 0xFFFFFFFF, quint32 right = 0xFFFFFFFF) {
            return Entry{QLatin1String(name), 2, left, right};
        };
        // WordDocument is reached first, and 1Table hangs off it as its left, index 2.
        QTest::newRow("word") << compoundFile({root, stream("WordDocument", 2), stream("1Table")}) << int(P::Word);
        QTest::newRow("excel") << compoundFile({root, stream("Workbook")}) << int(P::Excel);
        QTest::newRow("excel 5") << compoundFile({root, stream("Book")}) << int(P::Excel);
        // PowerPoint Document can be reached only as Current User's right (2), then as Pictures'
        // left (3).
        QTest::newRow("powerpoint, deep in the tree")
            << compoundFile({root, stream("Current User", 0xFFFFFFFF, 2), stream("Pictures", 3), stream("PowerPoint Document")})
            << int(P::PowerPoint);
        // An embedded workbook (in a storage) is not what the file is.
        QTest::newRow("embedded workbook")
            << compoundFile({root, Entry{QStringLiteral("ObjectPool"), 1, 0xFFFFFFFF, 0xFFFFFFFF, 2}, stream("Workbook")})
            << int(P::Unknown);
        QTest::newRow("no such stream") << compoundFile({root, stream("Contents")}) << int(P::Unknown);
        // A's left is B, and both of B's links lead back to A, so WordDocument at index 3 is never
        // reached. The walk has to end at the repeat, which gives Unknown.
        QTest::newRow("siblings in a loop")
            << compoundFile({root, stream("A", 2), stream("B", 1, 1), stream("WordDocument")}) << int(P::Unknown);
        // The list is the root plus 39 streams, each the left of the one before; the last is named
        // Workbook. That makes 40 entries over ten directory sectors, with the name in the tenth.
        QList<Entry> many{root};
        for (int i = 1; i < 40; ++i)
            many << stream(i == 39 ? "Workbook" : "S", i + 1 < 40 ? quint32(i + 1) : 0xFFFFFFFF);
        QTest::newRow("over several sectors") << compoundFile(many) << int(P::Excel);
        // The chain sends directory sector 1 to 2 and sector 2 back to 1, so the later sectors,
        // Workbook's among them, are never read.
        QTest::newRow("directory chain in a loop") << compoundFile(many, {2, 1}) << int(P::Unknown);
        // 1536 bytes keep the header, sector 0 and the first directory sector of four entries.
        // Workbook is out of reach, and the file counts as Unknown, not Damaged.
        QTest::newRow("cut short") << compoundFile(many).left(1024 + 512) << int(P::Unknown);
        // A header alone leaves no directory to read, and that counts as Damaged.
        QTest::newRow("header only") << compoundFile({root}).left(512) << int(P::Damaged);
        QTest::newRow("header cut short") << compoundFile({root}).left(100) << int(P::Damaged);
        QByteArray badShift = compoundFile({root, stream("Workbook")});
        // This sets byte 0x1E to 40, which the row's name calls an impossible sector size.
        badShift[0x1E] = 40;
        QTest::newRow("impossible sector size") << badShift << int(P::Damaged);
        QByteArray hugeTable = compoundFile({root, stream("Workbook")});
        uchar sectors[4];
        qToLittleEndian<quint32>(0x7FFFFFFF, sectors);
        // 0x7FFFFFFF goes into the field that otherwise gives one sector of the sector table.
        hugeTable.replace(0x2C, 4, reinterpret_cast<const char *>(sectors), 4);
        QTest::newRow("sector table larger than the file") << hugeTable << int(P::Damaged);
        // A lone stream stands where the root should be.
        QTest::newRow("no root entry") << compoundFile({Entry{QStringLiteral("Workbook"), 2}}) << int(P::Damaged);
        // Bytes without the compound signature are Unknown, not Damaged, and so are no bytes at
        // all.
        QTest::newRow("not compound") << QByteArray("PK\x03\x04 not at all") << int(P::Unknown);
        QTest::newRow("empty") << QByteArray() << int(P::Unknown);
    }
    void whichProgramMadeACompoundFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, program);
        // Reading from the bytes and reading from the written file must both give the row's
        // program.
        QCOMPARE(int(Compound::programOfBytes(bytes)), program);
        const QString file = path(QStringLiteral("compound.bin"));
        QVERIFY(Fixtures::writeFile(file, bytes));
        QCOMPARE(int(Compound::programOf(file)), program);
    }

    // Without LibreOffice every Office 97-2003 file fails with the package
    // its program needs, by content where the directory tells, else by name.
    void withoutLibreOfficeTheReasonNamesThePackage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("package");
        // This is the signature followed by 4096 zero bytes. No directory names a program, so the
        // extension decides, in either case (".DOT").
        const QByteArray bare = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(4096, '\0');
        const Entry root{QStringLiteral("Root Entry"), 5, 0xFFFFFFFF, 0xFFFFFFFF, 1};
        QTest::newRow("doc") << "old.doc" << bare << "writer";
        QTest::newRow("dot") << "old.DOT" << bare << "writer";
        QTest::newRow("xls") << "old.xls" << bare << "calc";
        QTest::newRow("xlt") << "old.xlt" << bare << "calc";
        QTest::newRow("ppt") << "old.ppt" << bare << "impress";
        QTest::newRow("pps") << "old.pps" << bare << "impress";
        QTest::newRow("pot") << "old.pot" << bare << "impress";
        // Where the directory names a program, it wins over the extension.
        QTest::newRow("workbook named .doc")
            << "book.doc" << compoundFile({root, Entry{QStringLiteral("Workbook"), 2}}) << "calc";
        QTest::newRow("presentation named .xls")
            << "talk.xls" << compoundFile({root, Entry{QStringLiteral("PowerPoint Document"), 2}}) << "impress";
    }
    void withoutLibreOfficeTheReasonNamesThePackage()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, package);
        // The variable is set empty for this row only; cleanup unsets it afterwards.
        qputenv("QUODEX_LIBREOFFICE", "");
        const QString file = path(name);
        QVERIFY(Fixtures::writeFile(file, bytes));
        const ConversionResult r = convertDocument(file);
        QVERIFY(!r.created);
        QCOMPARE(r.reason, QStringLiteral("needs LibreOffice: install libreoffice-%1-nogui").arg(package));
        // Nothing was written at the path where convertDocument puts its output.
        QVERIFY(!QFileInfo::exists(outputPathFor(file)));
    }

    // Where soffice is: the program beside it, in its own folder.
    void theProgramBesideTheLauncher()
    {
        // soffice.bin is looked for in the launcher's own folder, and an empty path gives an empty
        // result.
        QCOMPARE(LibreOffice::binaryBeside(QStringLiteral("/usr/lib/libreoffice/program/soffice")),
                 QStringLiteral("/usr/lib/libreoffice/program/soffice.bin"));
        QCOMPARE(LibreOffice::binaryBeside(QString()), QString());
        const QStringList args = LibreOffice::conversionArguments(QStringLiteral("/w/document.doc"), QStringLiteral("docx"),
                                                                  QStringLiteral("/w/out"), QStringLiteral("/w/profile"));
        QCOMPARE(args.last(), QStringLiteral("/w/document.doc")); // a path of ours, never an option
        // The profile folder is passed as a file URL.
        QVERIFY(args.contains(QStringLiteral("-env:UserInstallation=file:///w/profile")));
    }

    // The kept LibreOffice's pipe: the arguments go as one line after its
    // greeting; anything unexpected before that sends nothing, so the
    // conversion can go the long way.
    void handsTheConversionOverThePipe_data()
    {
        QTest::addColumn<QByteArray>("greeting");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("result");
        using H = LibreOffice::HandOver;
        QTest::newRow("done") << QByteArray("InternalIPC::SendArguments") << QByteArray("InternalIPC::ProcessingDone")
                              << true << "/w/document.doc" << int(H::Done);
        // Unavailable is the one result after which nothing is sent.
        QTest::newRow("another greeting") << QByteArray("Hello") << QByteArray("InternalIPC::ProcessingDone") << true
                                          << "/w/document.doc" << int(H::Unavailable);
        // The connection closes after the arguments are read, with no answer, which gives Ended.
        QTest::newRow("closed before done") << QByteArray("InternalIPC::SendArguments") << QByteArray() << false
                                            << "/w/document.doc" << int(H::Ended);
        QTest::newRow("another answer") << QByteArray("InternalIPC::SendArguments") << QByteArray("What?") << true
                                        << "/w/document.doc" << int(H::Ended);
        // "hang" keeps the connection open without answering until the 500 ms given to handOver
        // run out, which gives TooLong.
        QTest::newRow("no answer") << QByteArray("InternalIPC::SendArguments") << QByteArray("hang") << false
                                   << "/w/document.doc" << int(H::TooLong);
        // Arguments travel joined by commas, so a path holding a comma, or a character beyond
        // ASCII, is never sent, which gives Unavailable.
        QTest::newRow("a comma") << QByteArray("InternalIPC::SendArguments") << QByteArray("InternalIPC::ProcessingDone")
                                 << true << "/w/a,b.doc" << int(H::Unavailable);
        QTest::newRow("beyond ASCII") << QByteArray("InternalIPC::SendArguments")
                                      << QByteArray("InternalIPC::ProcessingDone") << true << "/w/Grüße.doc"
                                      << int(H::Unavailable);
    }
    void handsTheConversionOverThePipe()
    {
        QFETCH(QByteArray, greeting);
        QFETCH(QByteArray, answer);
        QFETCH(bool, answers);
        QFETCH(QString, argument);
        QFETCH(int, result);
        const QString pipe = path(QStringLiteral("pipe"));
        const QStringList arguments{QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                    QStringLiteral("docx:MS Word 2007 XML"), argument};
        QByteArray received;
        {
            FakePipe fake(pipe, greeting, answer, answers);
            QCOMPARE(int(LibreOffice::handOver(pipe, QStringLiteral("/w"), arguments, 500)), result);
            // join waits for the worker, so received then holds everything the client sent.
            fake.join();
            received = fake.received;
        }
        // Unavailable must have sent nothing. Every other result sent one line:
        // "InternalIPC::Arguments1", then the folder as a file URL, then each argument, all joined
        // by commas.
        if (result == int(LibreOffice::HandOver::Unavailable))
            QVERIFY(received.isEmpty());
        else
            QCOMPARE(received, "InternalIPC::Arguments1file:///w,--headless,--convert-to,docx:MS Word 2007 XML," + argument.toLatin1());
        // With the socket file gone, there is nothing to connect to, which gives Unavailable.
        QFile::remove(pipe);
        QCOMPARE(int(LibreOffice::handOver(pipe, QStringLiteral("/w"), arguments, 500)), int(LibreOffice::HandOver::Unavailable));
    }

    // A module is there when its registry file is: a LibreOffice without
    // Calc has no calc.xcd.
    void aModuleIsThereWhenItsRegistryIs()
    {
        QTemporaryDir lo;
        // program/ and share/registry sit side by side, the layout hasModule looks at from
        // soffice.bin.
        QVERIFY(QDir(lo.path()).mkpath(QStringLiteral("program")) && QDir(lo.path()).mkpath(QStringLiteral("share/registry")));
        const QString program = lo.filePath(QStringLiteral("program/soffice.bin"));
        QVERIFY(LibreOffice::hasModule(program, QStringLiteral("calc"))); // no main.xcd: not the usual layout
        // Once main.xcd exists, a module counts only with its own registry file: writer.xcd is
        // there and calc.xcd is not.
        QVERIFY(Fixtures::writeFile(lo.filePath(QStringLiteral("share/registry/main.xcd")), "<x/>"));
        QVERIFY(Fixtures::writeFile(lo.filePath(QStringLiteral("share/registry/writer.xcd")), "<x/>"));
        QVERIFY(LibreOffice::hasModule(program, QStringLiteral("writer")));
        QVERIFY(!LibreOffice::hasModule(program, QStringLiteral("calc")));
    }

    // Each file LibreOffice made reads as the same document in the format
    // we read; a name of the user's that would read as an option, and a
    // workbook named .doc, too.
    void readsWhatLibreOfficeMade_data()
    {
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("asName");
        QTest::addColumn<QString>("same");
        QTest::addColumn<int>("program");
        using P = Compound::Program;
        // "-odd name.doc" begins with a dash and holds a space, as an option would.
        QTest::newRow("doc") << "letter.doc" << "-odd name.doc" << "letter.docx" << int(P::Word);
        // Rows also cover an upper-case extension, .pps read like .ppt, and files whose extension
        // names the wrong program.
        QTest::newRow("xls") << "sheet.xls" << "sheet.XLS" << "sheet.xlsx" << int(P::Excel);
        QTest::newRow("ppt") << "slides.ppt" << "slides.pps" << "slides.pptx" << int(P::PowerPoint);
        QTest::newRow("xls named .doc") << "sheet.xls" << "sheet-as-letter.doc" << "sheet.xlsx" << int(P::Excel);
        QTest::newRow("ppt named .xls") << "slides.ppt" << "slides-as-sheet.xls" << "slides.pptx" << int(P::PowerPoint);
    }
    void readsWhatLibreOfficeMade()
    {
        if (!haveLibreOffice())
            QSKIP("LibreOffice is not installed (scripts/install-deps installs libreoffice-writer-nogui, -calc-, -impress-)");
        QFETCH(QString, made);
        QFETCH(QString, asName);
        QFETCH(QString, same);
        QFETCH(int, program);
        makeLegacyDocuments();
        // Before anything is read, the made file's directory must name the expected program.
        QCOMPARE(int(Compound::programOf(path(made))), program);
        // The Office Open XML twin's text is what the copy must match; it has to hold "Grüße", and
        // the failure prints it.
        const QString expected = extractDocumentText(path(same));
        QVERIFY2(expected.contains(QStringLiteral("Grüße")), qPrintable(expected));
        const QString file = path(asName);
        // QFile::copy does not overwrite, so a copy from an earlier row is removed first.
        QFile::remove(file);
        QVERIFY(QFile::copy(path(made), file));
        QCOMPARE(extractDocumentText(file), expected);
        // Only the kept LibreOffice is left, no conversion's.
        QCOMPARE(libreOfficeChildren(), QList<qint64>{LibreOffice::serverProcessId()});
    }

    // Tables as python-docx writes them: a frame (a table of one cell
    // holding the real table and its caption), cells merged across columns
    // and a row that starts one grid column in (w:gridBefore); then the same
    // document as LibreOffice saves it in Word 97-2003 and in OpenDocument,
    // where the merge is a span with covered cells. Every one gives the
    // same tables, in Markdown and in the elements.
    void tablesOfWordDocumentsKeepTheirCells()
    {
        if (!haveLibreOffice())
            QSKIP("LibreOffice is not installed (scripts/install-deps installs libreoffice-writer-nogui)");
        const QString python = QStringLiteral("/usr/bin/python3");
        const QString docx = path(QStringLiteral("tables.docx"));
        QProcess make;
        make.start(python, {QStringLiteral("-c"), QStringLiteral(R"PY(
import sys, docx
from docx.oxml.ns import qn
from docx.oxml import OxmlElement
d = docx.Document()
d.add_paragraph("Before the frame.")
frame = d.add_table(rows=1, cols=1).cell(0, 0)
frame.paragraphs[0].text = "Caption of the table"
inner = frame.add_table(rows=2, cols=3)
for r, row in enumerate([["k1", "k2", "k3"], ["v1", "v2", "v3"]]):
    for c, text in enumerate(row):
        inner.cell(r, c).text = text
d.add_paragraph("Between the tables.")
t = d.add_table(rows=3, cols=3)
t.style = "Table Grid"
t.cell(1, 1).text = "b1"
t.cell(1, 2).text = "b2"
for c, text in enumerate(["c1", "c2", "c3"]):
    t.cell(2, c).text = text
t.cell(0, 0).merge(t.cell(0, 1)).text = "Group"
t.cell(0, 2).text = "Other"
row = t.rows[1]._tr
row.remove(row.tc_lst[0])
props = row.get_or_add_trPr()
before = OxmlElement("w:gridBefore")
before.set(qn("w:val"), "1")
props.insert(0, before)
d.add_paragraph("After the tables.")
d.save(sys.argv[1])
)PY"), docx});
        QVERIFY(make.waitForFinished(60000));
        // A missing docx module shows up in stderr and skips the test instead of failing it.
        if (make.readAllStandardError().contains("No module named"))
            QSKIP("python3-docx is not installed (scripts/install-deps installs it)");
        QCOMPARE(make.exitCode(), 0);
        QVERIFY(libreOfficeConverts(docx, QStringLiteral("doc")));
        QVERIFY(libreOfficeConverts(docx, QStringLiteral("odt")));
        // The frame comes out as its caption, a blank line, and then the inner table.
        const QString frame = QStringLiteral("Caption of the table\n\n| k1 | k2 | k3 |\n| --- | --- | --- |\n| v1 | v2 | v3 |");
        // The merged "Group" fills the first column and leaves the second empty. The row that
        // starts one column in has an empty first cell.
        const QString merged = QStringLiteral("| Group |  | Other |\n| --- | --- | --- |\n|  | b1 | b2 |\n| c1 | c2 | c3 |");
        for (const char *name : {"tables.docx", "tables.doc", "tables.odt"}) {
            // Both forms come from one call, in the order asked: Markdown at 0 and Elements at 1.
            const std::vector<QString> forms =
                extractDocumentTexts(path(QLatin1String(name)), {OutputForm::Id::Markdown, OutputForm::Id::Elements});
            const QString &md = forms.at(0);
            QVERIFY2(md.contains(frame), qPrintable(QLatin1String(name) + QStringLiteral(":\n") + md));
            QVERIFY2(md.contains(merged), qPrintable(QLatin1String(name) + QStringLiteral(":\n") + md));
            // In the elements, the inner table's rows appear as JSON arrays of cell texts.
            QVERIFY2(forms.at(1).contains(QStringLiteral("\"rows\":[[\"k1\",\"k2\",\"k3\"],[\"v1\",\"v2\",\"v3\"]]")),
                     qPrintable(QLatin1String(name) + QStringLiteral(":\n") + forms.at(1)));
        }
    }

    // One LibreOffice for documents in a row; one killed between two is
    // started again; a file it cannot load fails alone with a reason.
    void oneLibreOfficeKeptAndStartedAgain()
    {
        if (!haveLibreOffice())
            QSKIP("LibreOffice is not installed (scripts/install-deps installs libreoffice-writer-nogui)");
        makeLegacyDocuments();
        const QString doc = path(QStringLiteral("letter.doc"));
        const QString xls = path(QStringLiteral("sheet.xls"));
        const QString docText = extractDocumentText(path(QStringLiteral("letter.docx")));
        QCOMPARE(extractDocumentText(doc), docText);
        // The first conversion started the kept LibreOffice, and the sheet read next must find the
        // same process.
        const qint64 kept = LibreOffice::serverProcessId();
        QVERIFY(kept > 0);
        QVERIFY(!extractDocumentText(xls).isEmpty());
        QCOMPARE(LibreOffice::serverProcessId(), kept);

        // Damaged files, and a compound file LibreOffice cannot load: each
        // fails with its reason, the kept one stays, and the next document reads.
        const auto damaged = [](QByteArray bytes) {
            // Every byte from 512 on becomes the low byte of at * 7 (at 513: 3591, so 0x07). The
            // header stays, and the sectors after it do not.
            for (int at = 512; at < bytes.size(); ++at)
                bytes[at] = char(at * 7);
            return bytes;
        };
        const Entry root{QStringLiteral("Root Entry"), 5, 0xFFFFFFFF, 0xFFFFFFFF, 1};
        // Said in words a user does not take for a folder.
        const QString noDirectory = QStringLiteral("the %1 97-2003 file is damaged: its table of streams cannot be read");
        // The empty workbook's directory is sound but its stream holds nothing, so its failure
        // comes from LibreOffice itself.
        const QList<std::tuple<QString, QByteArray, QString>> broken{
            {QStringLiteral("damaged.doc"), damaged(Fixtures::readFile(doc)), noDirectory.arg("Word")},
            {QStringLiteral("damaged.xls"), damaged(Fixtures::readFile(xls)), noDirectory.arg("Excel")},
            {QStringLiteral("damaged.ppt"), damaged(Fixtures::readFile(path(QStringLiteral("slides.ppt")))),
             noDirectory.arg("PowerPoint")},
            {QStringLiteral("empty-workbook.xls"), compoundFile({root, Entry{QStringLiteral("Workbook"), 2}}),
             QStringLiteral("LibreOffice could not read the document")}};
        // Each file fails on its own, with its reason and no output file.
        for (const auto &[name, bytes, reason] : broken) {
            QVERIFY(Fixtures::writeFile(path(name), bytes));
            const ConversionResult r = convertDocument(path(name));
            QVERIFY2(!r.created, qPrintable(name));
            QCOMPARE(r.reason, reason);
            QVERIFY(!QFileInfo::exists(outputPathFor(path(name))));
        }
        // None of these failures ends the kept process.
        QCOMPARE(LibreOffice::serverProcessId(), kept);
        QCOMPARE(extractDocumentText(doc), docText);

        // Killed between two documents: the next starts another, which a
        // first document it cannot load does not end.
        QCOMPARE(::kill(pid_t(kept), SIGKILL), 0);
        // QTRY_COMPARE polls until serverProcessId reports 0, which shows the killed process is
        // seen as gone.
        QTRY_COMPARE(LibreOffice::serverProcessId(), qint64(0));
        // The next document, one that LibreOffice cannot load, starts a new process; it fails with
        // its reason without ending that process.
        QCOMPARE(convertDocument(path(std::get<0>(broken.last()))).reason, std::get<2>(broken.last()));
        QCOMPARE(extractDocumentText(doc), docText);
        const qint64 again = LibreOffice::serverProcessId();
        // The new process has a pid of its own, not the killed one's.
        QVERIFY(again > 0 && again != kept);
        QCOMPARE(extractDocumentText(doc), docText);
        QCOMPARE(LibreOffice::serverProcessId(), again);
        // The new process is the only LibreOffice left among this process's children.
        QCOMPARE(libreOfficeChildren(), QList<qint64>{again});
    }
};

QTEST_MAIN(TestLegacy)
#include "test_legacy.moc"
