// The converter's parts that need no process: the escaping of names and
// reasons, the command line, the --update record, and the pages made from
// the help text (which must agree with the README).

#include <QtTest>

#include "formats.h"

#include "fixtures.h"
#include "options.h"
#include "text_encoding.h"
#include "update_record.h"
#include "usage_pages.h"
#include "usage_text.h"

// A QtTest case: each private slot is a test, run in declaration order, and a slot named X_data
// fills the table of rows that the slot X then runs once per row.
class CliUnitsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives raw name bytes, the exact text CliText::lineField must make of them, and the
    // string a JSON parser must read back from CliText::jsonString; valid UTF-8 passes through
    // both unchanged.
    void escaping_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("jsonValue"); // what a JSON parser reads back
        QTest::newRow("plain") << QByteArray("docs/a.pdf") << QByteArray("docs/a.pdf") << "docs/a.pdf";
        QTest::newRow("non-ASCII kept") << QByteArray("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x84.docx")
                                        << QByteArray("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x84.docx")
                                        << QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x84.docx");
        // In the line form tab, line feed and carriage return become two-character escapes, while
        // the JSON value holds the real characters again, so jsonString escapes them in a way the
        // parser undoes.
        QTest::newRow("tab, line feed, carriage return") << QByteArray("a\tb\nc\rd") << QByteArray("a\\tb\\nc\\rd")
                                                         << "a\tb\nc\rd";
        // ESC, BEL and DEL reach neither output raw: the line form shows them as \xNN, and the
        // JSON value still parses back to the original bytes.
        QTest::newRow("terminal controls") << QByteArray("\x1b]0;x\x07\x7f") << QByteArray("\\x1b]0;x\\x07\\x7f")
                                           << "\x1b]0;x\x07\x7f";
        // The line form leaves quote and backslash alone; the JSON value still reads back as q"b\,
        // so jsonString must escape both or the array would not parse.
        QTest::newRow("quote and backslash") << QByteArray("q\"b\\") << QByteArray("q\"b\\") << "q\"b\\";
        // Bytes that are not valid UTF-8 turn into \xNN text in both forms, so the JSON value is
        // literal backslash text; for example the byte e9 reads back as the four characters \xe9,
        // not as é.
        QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9.docx") << QByteArray("caf\\xe9.docx") << "caf\\xe9.docx";
        QTest::newRow("truncated sequence at the end") << QByteArray("a\xe2\x82") << QByteArray("a\\xe2\\x82")
                                                       << "a\\xe2\\x82";
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QByteArray("\\xc0\\xaf") << "\\xc0\\xaf";
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QByteArray("\\xed\\xa0\\x80")
                                           << "\\xed\\xa0\\x80";
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QByteArray("\\xf4\\x90\\x80\\x80")
                                       << "\\xf4\\x90\\x80\\x80";
        // The explicit length 3 keeps the NUL inside the array; QString::fromLatin1 with a length
        // keeps it in the expected value too.
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << QByteArray("a\\x00b") << QString::fromLatin1("a\0b", 3);
    }
    void escaping()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, line);
        QFETCH(QString, jsonValue);
        QCOMPARE(CliText::lineField(bytes), line);
        const QByteArray json = CliText::jsonString(bytes);
        for (const char c : json)
            QVERIFY2(uchar(c) >= 0x20 && c != 0x7f, json.constData());
        QJsonParseError error;
        // The string is wrapped in brackets because QJsonDocument parses only an array or an
        // object at the top level.
        const QJsonDocument doc = QJsonDocument::fromJson("[" + json + "]", &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc.array().at(0).toString(), jsonValue);
    }

    // The rows expect a name to count as lossless only when its bytes are valid UTF-8.
    void losslessNames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("lossless");
        QTest::newRow("ASCII") << QByteArray("a.pdf") << true;
        QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9.pdf") << true;
        QTest::newRow("Latin-1") << QByteArray("caf\xe9.pdf") << false;
        QTest::newRow("a lone continuation byte") << QByteArray("\x80.docx") << false;
    }
    void losslessNames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, lossless);
        QCOMPARE(CliText::isLosslessName(bytes), lossless);
    }

    // The settings column is compared with a string built in a fixed order: threads first, then
    // time limit, list, nul, output dir, shard, json, update.
    void arguments_data()
    {
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QList<QByteArray>>("paths");
        QTest::addColumn<QString>("settings"); // the parsed options that matter, as text
        using L = QList<QByteArray>;
        // j8 is the default of 8 threads that arguments() passes to parseArguments, used whenever
        // -j is absent.
        QTest::newRow("defaults") << L{"a.pdf"} << "" << L{"a.pdf"} << "j8";
        QTest::newRow("every value form")
            << L{"-j3", "--time-limit=9", "--files-from", "l", "-0", "--output-dir=o", "--shard", "2/5", "--json", "--update"}
            << "" << L{} << "j3 t9 from:l nul out:o shard2/5 json update";
        QTest::newRow("separate values") << L{"--jobs", "2", "--files-from=-", "--shard=5/5", "x"} << "" << L{"x"}
                                         << "j2 from:- shard5/5";
        // After -- every word is a path, even one that looks like an option.
        QTest::newRow("-- ends the options") << L{"--", "--json", "-0"} << "" << L{"--json", "-0"} << "j8";
        QTest::newRow("- is a path") << L{"-"} << "" << L{"-"} << "j8";
        QTest::newRow("a list alone is enough") << L{"--null", "--files-from", "-"} << "" << L{} << "j8 from:- nul";
        // Rows with an error still fill paths and settings, but arguments() returns before
        // checking them.
        QTest::newRow("value missing at the end") << L{"a", "--shard"} << "--shard needs K/N" << L{"a"} << "j8";
        // The message quotes the value as given; N of 0 fails because K must satisfy 1 <= K <= N.
        QTest::newRow("shard of nothing") << L{"--shard", "1/0", "a"}
                                          << "--shard needs K/N with whole numbers 1 <= K <= N, not \"1/0\"" << L{} << "j8";
        // A sign, a plus or a space fails the same check as an out-of-range number: the value has
        // to be bare digits.
        QTest::newRow("shard with a sign") << L{"--shard", "-1/2", "a"}
                                           << "--shard needs K/N with whole numbers 1 <= K <= N, not \"-1/2\"" << L{} << "j8";
        QTest::newRow("jobs with a plus") << L{"-j", "+2", "a"}
                                          << "-j needs a whole number from 1 up, not \"+2\"" << L{} << "j8";
        QTest::newRow("shard with spaces") << L{"--shard", "1/ 2", "a"}
                                           << "--shard needs K/N with whole numbers 1 <= K <= N, not \"1/ 2\"" << L{} << "j8";
    }
    void arguments()
    {
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(QString, error);
        QFETCH(QList<QByteArray>, paths);
        QFETCH(QString, settings);
        const CliOptions o = parseArguments(std::vector<QByteArray>(arguments.begin(), arguments.end()), 8);
        QCOMPARE(o.error, error);
        // On an error only the message is compared; the other fields are left unchecked.
        if (!error.isEmpty())
            return;
        QCOMPARE(QList<QByteArray>(o.paths.begin(), o.paths.end()), paths);
        // For example --jobs 2 --files-from=- --shard=5/5 x gives "j2 from:- shard5/5", since
        // unset options add nothing.
        QStringList s{QStringLiteral("j%1").arg(o.threads)};
        if (o.timeLimitSeconds)
            s << QStringLiteral("t%1").arg(*o.timeLimitSeconds);
        if (o.filesFrom)
            s << QStringLiteral("from:") + QString::fromUtf8(*o.filesFrom);
        if (o.nullSeparated)
            s << QStringLiteral("nul");
        if (o.outputDir)
            s << QStringLiteral("out:") + QString::fromUtf8(*o.outputDir);
        if (o.shard)
            s << QStringLiteral("shard%1/%2").arg(o.shard->k).arg(o.shard->n);
        if (o.json)
            s << QStringLiteral("json");
        if (o.update)
            s << QStringLiteral("update");
        QCOMPARE(s.join(QLatin1Char(' ')), settings);
    }

    void fileLists()
    {
        using V = std::vector<QByteArray>;
        // Line mode drops empty lines, keeps spaces inside names and keeps a last name that has no
        // line feed after it.
        QCOMPARE(splitFileList("a\n\nb c\nlast", false), (V{"a", "b c", "last"}));
        // The length 8 takes in the literal's own terminating NUL, so the input ends in three
        // NULs: a line feed stays part of a name and the empty entries are dropped.
        QCOMPARE(splitFileList(QByteArray("a\nb\0c\0\0", 8), true), (V{"a\nb", "c"}));
        QCOMPARE(splitFileList("", false), V{});
    }

    // What one run records, the next reads back, names with the record's
    // own separators included; a damaged line is left out, not misread.
    void recordRoundTrip()
    {
        // The record is keyed by output name; each entry holds a version, the source document and
        // two stamps whose 64-bit nanosecond values must survive as text.
        std::map<QString, RecordEntry> entries;
        entries[QStringLiteral("a.txt")] = {"2.0.2", QStringLiteral("a.pdf"), {10, 1700000000123456789}, {5, 1700000000987654321}};
        // This name holds the record's tab and line feed separators and a percent sequence, which
        // must come back as the three characters %41 and not be decoded.
        entries[QStringLiteral("t\tab\nline %41.txt")] = {"2.0.2", QStringLiteral("t\tab\nline %41.docx"), {1, 2}, {3, 4}};
        QByteArray text = encodeRecord(entries);
        // Three lines are the first line plus one per entry, so the line feed inside the second
        // name must be escaped, or there would be four.
        QCOMPARE(text.count('\n'), 3);
        const std::map<QString, RecordEntry> back = decodeRecord(text);
        QCOMPARE(back.size(), size_t(2));
        for (const auto &[name, e] : entries) {
            const RecordEntry &b = back.at(name);
            QCOMPARE(b.version, e.version);
            QCOMPARE(b.document, e.document);
            QCOMPARE(b.documentStamp.modifiedNs, e.documentStamp.modifiedNs);
            QCOMPARE(b.textStamp.size, e.textStamp.size);
        }
        // Only a.txt's line holds a tab-delimited 5, so this damages that entry alone, which must
        // then be missing rather than read with a wrong number.
        text.replace("\t5\t", "\tfive\t");
        QCOMPARE(decodeRecord(text).count(QStringLiteral("a.txt")), size_t(0));
        // Replacing only the first line makes the whole record decode to nothing, so that line is
        // checked before any entry is read.
        QCOMPARE(decodeRecord("not a record\n" + text.mid(text.indexOf('\n') + 1)).size(), size_t(0));
    }

    // The command-line page shows the help text: it must be the help text;
    // and every option the README and the docs pages name is one of it.
    void docsShowTheHelpText()
    {
        const QByteArray page = Fixtures::readFile(QStringLiteral(QUODEX_SOURCE_DIR "/docs/command-line.md"));
        const int start = page.indexOf("```\nUsage: quodex-convert ");
        QVERIFY2(start >= 0, "no usage block in docs/command-line.md (scripts/sync-usage writes it)");
        // The search starts past the opening fence, four bytes of backticks and line feed, so it
        // finds the closing fence.
        const int end = page.indexOf("```\n", start + 4);
        // The text between the fences, its last line feed included, must equal kUsageText byte for
        // byte.
        QCOMPARE(page.mid(start + 4, end - start - 4), QByteArray(kUsageText));

        QSet<QString> known;
        for (const UsageOption &entry : usageOptions(kUsageText)) {
            for (const QString &name : entry.names)
                known.insert(name);
        }
        QStringList pages{QStringLiteral(QUODEX_SOURCE_DIR "/README.md")};
        const QDir docs(QStringLiteral(QUODEX_SOURCE_DIR "/docs"));
        for (const QString &name : docs.entryList({QStringLiteral("*.md")}, QDir::Files))
            pages << docs.filePath(name);
        // An option of quodex-convert as the pages write it: a span in
        // backticks that starts with it ("`--update`", "`--to markdown`"), or
        // any on a line after "quodex-convert" (other programs' options, as
        // GNU parallel's, come before it).
        const QRegularExpression span(QStringLiteral("`(--[a-z][a-z0-9-]*)"));
        // The match needs a start of text or whitespace before the dashes, so dashes in the middle
        // of a word are not taken for an option.
        const QRegularExpression option(QStringLiteral("(?:^|\\s)(--[a-z][a-z0-9-]*)"));
        for (const QString &file : pages) {
            const QString text = QString::fromUtf8(Fixtures::readFile(file));
            QVERIFY2(!text.isEmpty(), qPrintable(file));
            QStringList named;
            for (auto it = span.globalMatch(text); it.hasNext();)
                named << it.next().captured(1);
            for (const QString &line : text.split(QLatin1Char('\n'))) {
                // lastIndexOf means only what follows the last mention counts, and the usage line
                // itself is skipped.
                const int at = line.lastIndexOf(QLatin1String("quodex-convert"));
                if (at < 0 || line.startsWith(QLatin1String("Usage:")))
                    continue;
                for (auto it = option.globalMatch(line.mid(at)); it.hasNext();)
                    named << it.next().captured(1);
            }
            for (const QString &name : qAsConst(named))
                QVERIFY2(known.contains(name), qPrintable(QStringLiteral("%1 names %2, which --help does not have")
                                                              .arg(QFileInfo(file).fileName(), name)));
        }
    }

    // The help names every format the converter reads: its name, its
    // extensions and its kind in --json.
    void helpNamesEveryFormat()
    {
        const QString usage = QString::fromUtf8(kUsageText);
        for (const Format &format : formats()) {
            // The trailing space means the name must appear as a whole word, not only as the start
            // of a longer one.
            QVERIFY2(usage.contains(format.name + QLatin1Char(' ')), qPrintable(format.name));
            for (const QString &extension : format.extensions)
                QVERIFY2(usage.contains(extension), qPrintable(extension));
            QVERIFY2(usage.contains(QLatin1Char('"') + format.key + QLatin1Char('"')), qPrintable(format.key));
        }
    }

    // The window's help document names every extension too.
    void helpDocumentNamesEveryExtension()
    {
        const QString help = QString::fromUtf8(Fixtures::readFile(QStringLiteral(QUODEX_SOURCE_DIR "/to_include/help.html")));
        QVERIFY(!help.isEmpty());
        // One of four following characters is required, so an extension that occurs only as the
        // start of a longer one does not count.
        for (const QString &extension : documentExtensions())
            QVERIFY2(help.contains(extension + QLatin1Char(' ')) || help.contains(extension + QLatin1Char(')'))
                         || help.contains(extension + QLatin1Char(',')) || help.contains(extension + QLatin1Char('\n')),
                     qPrintable(extension));
    }

    // Every option of the help text, with its words, is in the manual page
    // and the completion; the page is made, not written by hand.
    void pagesFollowTheHelpText()
    {
        const QList<UsageOption> options = usageOptions(kUsageText);
        QStringList names;
        for (const UsageOption &o : options)
            names += o.names;
        // The exact list in help-text order: adding, removing or reordering an option in the help
        // text means updating it here.
        QCOMPARE(names, (QStringList{"-j", "--jobs", "--to", "--elements-text", "--chunk-size", "--chunk-overlap",
                                     "--chunk-headings", "--headers-footers", "--front-matter", "--reflow", "--sheet-values", "--stdout", "--time-limit",
                                     "--files-from", "-0", "--null", "--json", "--update", "--output-dir", "--keep-extension", "--ocr",
                                     "--ocr-lang", "--shard", "--serve", "--ordered", "-h", "--help", "--version", "--"}));
        QCOMPARE(options.at(0).argument, QStringLiteral("N"));
        // Index 16 counts entries, not names: -j/--jobs and -0/--null are one entry each, which
        // puts --output-dir at 16.
        QCOMPARE(options.at(16).names, QStringList{"--output-dir"});
        QCOMPARE(options.at(16).argument, QStringLiteral("DIR"));
        QVERIFY(options.at(16).description.endsWith(QLatin1String("of two documents that would write the same file the later one fails")));

        const QByteArray man = Fixtures::readFile(QStringLiteral(QUODEX_MAN_DIR "/quodex-convert.1"));
        // The page is rebuilt from the help text, and the version is taken from the page itself:
        // the text after the eight characters "Quodex up to the next quote.
        QCOMPARE(man, manPage(kUsageText, QStringLiteral("convert documents into UTF-8 text and Markdown files"),
                              man.mid(man.indexOf("\"Quodex ") + 8).split('"').first()));
        for (const UsageOption &o : options) {
            // The last name of each entry is its long form; it is copied because replace changes
            // the array in place, and roff writes a dash as \- inside \fB…\fR.
            QByteArray name = o.names.last().toUtf8();
            QVERIFY2(man.contains("\\fB" + name.replace("-", "\\-") + "\\fR"), name.constData());
        }
        QVERIFY(man.contains(".SH EXIT STATUS\n"));
        QVERIFY(man.contains(".SH SYNOPSIS\n"));
        QVERIFY(!man.contains("\n-")); // no line a formatter would misread
        QVERIFY(QFileInfo(QStringLiteral(QUODEX_MAN_DIR "/quodex.1")).isFile());
    }

    // The completion, run by bash as it completes a command line.
    void completionOffersTheOptions_data()
    {
        QTest::addColumn<QString>("line"); // the words; the last is completed
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("long options") << "quodex-convert --s" << QStringList{"--serve", "--shard", "--sheet-values", "--stdout"};
        QTest::newRow("after other options") << "quodex-convert -j 2 --j" << QStringList{"--jobs", "--json"};
        // The working folder holds dir and doc.pdf, so "d" offering only dir shows that folders,
        // not files, follow --output-dir.
        QTest::newRow("a folder after --output-dir") << "quodex-convert --output-dir d" << QStringList{"dir"};
        // A line ending in a space completes an empty new word; see the script below.
        QTest::newRow("nothing after a number's option") << "quodex-convert --shard " << QStringList{};
        QTest::newRow("the OCR options") << "quodex-convert --oc" << QStringList{"--ocr", "--ocr-lang"};
        QTest::newRow("nothing after --ocr-lang") << "quodex-convert --ocr-lang " << QStringList{};
        // Nothing in the folder starts with --j, so an empty list shows that options stop after
        // --.
        QTest::newRow("paths after --") << "quodex-convert -- --j" << QStringList{};
    }
    void completionOffersTheOptions()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, offered);
        if (QStandardPaths::findExecutable(QStringLiteral("bash")).isEmpty())
            QSKIP("bash is not installed");
        QTemporaryDir tmp;
        QVERIFY(QDir(tmp.path()).mkdir(QStringLiteral("dir")));
        QVERIFY(Fixtures::writeFile(tmp.filePath(QStringLiteral("doc.pdf")), "x"));
        // Exit 3 when the completion file cannot be sourced makes the exit-code check fail.
        // COMP_WORDS and COMP_CWORD are set as bash sets them, and the reply is sorted so the
        // order is fixed.
        const QString script = QStringLiteral(
            "source '%1' || exit 3\n"
            "read -ra COMP_WORDS <<< \"$LINE\"\n"
            "[[ $LINE == *' ' ]] && COMP_WORDS+=('')\n"
            "COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n"
            "_quodex_convert\n"
            "printf '%s\\n' \"${COMPREPLY[@]}\" | sort\n").arg(QStringLiteral(QUODEX_MAN_DIR "/quodex-convert.bash"));
        QProcess bash;
        bash.setWorkingDirectory(tmp.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LINE"), line);
        // LC_ALL=C makes sort order byte by byte, matching the order of the expected lists.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        bash.setProcessEnvironment(env);
        bash.start(QStringLiteral("bash"), {QStringLiteral("--norc"), QStringLiteral("-c"), script});
        QVERIFY(bash.waitForFinished(-1));
        QCOMPARE(bash.exitCode(), 0);
        // With an empty COMPREPLY, printf still prints a single line feed; SkipEmptyParts turns
        // that into an empty list.
        QStringList got = QString::fromUtf8(bash.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(got, offered);
    }
};

// QTEST_MAIN supplies main, which runs every slot; the moc include after it is needed because a
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(CliUnitsTest)
#include "test_cli_units.moc"
