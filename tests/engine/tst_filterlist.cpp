/*
 * Tests the text layer of filter lists and simple whole-file load and save. parseFilterText splits
 * bytes into entries on CR LF, LF or a lone CR; FilterName and filterPatterns split an entry at
 * its first '='; findFilter looks names up ignoring letter case; writeFilterFile and
 * loadFilterFile move entries to and from disk. A leading byte order mark stays in the entry's
 * bytes but is left out when a name is shown or matched.
 */
#include "engine/filters/ActiveFilter.h"
#include "engine/filters/FilterFile.h"
#include "engine/filters/FilterList.h"

#include "OtherUser.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class TestFilterList : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("entries");
        // Empty text gives no entries rather than one empty entry.
        QTest::newRow("empty") << QByteArray() << QStringList{};
        QTest::newRow("CR LF") << QByteArray("A=*.a\r\nB=*.b\r\n") << QStringList{"A=*.a", "B=*.b"};
        QTest::newRow("LF, no final break") << QByteArray("A=*.a\nB=*.b") << QStringList{"A=*.a", "B=*.b"};
        QTest::newRow("lone CR") << QByteArray("A=*.a\rB=*.b\r") << QStringList{"A=*.a", "B=*.b"};
        // A blank line between two breaks is kept as an empty entry, so saving again keeps it.
        QTest::newRow("empty line is an entry") << QByteArray("A=*.a\r\n\r\nB=*.b\r\n") << QStringList{"A=*.a", "", "B=*.b"};
        // 25 bytes: the NUL sits inside the second line and does not split it.
        QTest::newRow("NUL kept within its entry") << QByteArray("A=*.a\r\nB=*.b\0C=*.c\r\nD=*.d", 25)
                                                   << QStringList{"A=*.a", QString::fromUtf8("B=*.b\0C=*.c", 11), "D=*.d"};
    }

    void parse()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, entries);
        QStringList got;
        for (const std::string &e : parseFilterText(text))
            got << QString::fromStdString(e);
        QCOMPARE(got, entries);
    }

    void nameAndPatterns_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("patterns");
        QTest::newRow("plain") << QByteArray("Images=*.jpg;*.png") << QByteArray("Images") << QByteArray("*.jpg;*.png");
        // Only the first '=' splits, so any later '=' belongs to the patterns.
        QTest::newRow("later = belongs to patterns") << QByteArray("X=a=b") << QByteArray("X") << QByteArray("a=b");
        // With no '=' at all, both the name and the patterns are empty.
        QTest::newRow("no =") << QByteArray("just text") << QByteArray() << QByteArray();
        QTest::newRow("a byte order mark belongs to the name")
            << QByteArray("\xEF\xBB\xBFImages=*.jpg") << QByteArray("\xEF\xBB\xBFImages") << QByteArray("*.jpg");
    }

    void nameAndPatterns()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, patterns);
        const std::string e = entry.toStdString();
        QCOMPARE(QByteArray::fromStdString(std::string(FilterName(e))), name);
        QCOMPARE(QByteArray::fromStdString(std::string(filterPatterns(e))), patterns);
    }

    // A byte order mark before the first name, as some editors write one: it stays in the file's
    // bytes when the list is saved again, and the name shows and is found without it.
    void byteOrderMarkBeforeTheFirstName()
    {
        const QByteArray text("\xEF\xBB\xBF"
                              "Images=*.jpg\r\nDocs=*.txt\r\n");
        const FilterEntries entries = parseFilterText(text);
        QCOMPARE(entries.size(), 2u);
        QCOMPARE(entries[0], std::string("\xEF\xBB\xBF"
                                         "Images=*.jpg"));
        // filterText writes the mark back, so the saved bytes match the bytes that were read.
        QCOMPARE(filterText(entries), text);
        QCOMPARE(filterNameText(entries[0]), QStringLiteral("Images"));
        // The name is matched without the mark, and letter case is ignored.
        QCOMPARE(findFilter(entries, "images"), 0);
        // Position 1 refers to the first entry.
        QCOMPARE(filterAtPosition(entries, 1).patterns, std::string("*.jpg"));
    }

    void findIgnoresLetterCase()
    {
        const FilterEntries entries = {"Images=*.jpg", "Docs=*.doc", "docs=*.txt"};
        // Both "Docs" and "docs" match. The earlier one, index 1, is returned, and -1 means no
        // match.
        QCOMPARE(findFilter(entries, "DOCS"), 1);
        QCOMPARE(findFilter(entries, "images"), 0);
        QCOMPARE(findFilter(entries, "Music"), -1);
    }

    void findComparesNamesThatAreNotUtf8ByTheirBytes()
    {
        // The first two names are not valid UTF-8, and the third is "été" in UTF-8.
        const FilterEntries entries = {"\xFF=*.a", "\xFE=*.b", "\xC3\xA9t\xC3\xA9=*.c"};
        QCOMPARE(findFilter(entries, "\xFE"), 1);
        QCOMPARE(findFilter(entries, "\xFF"), 0);
        QCOMPARE(findFilter(entries, "\xFD"), -1);
        // The same letters in Latin-1 bytes do not match a UTF-8 name.
        QCOMPARE(findFilter(entries, "\xE9t\xE9"), -1); // the Latin-1 spelling of a UTF-8 name
        // Upper case beyond ASCII, É in UTF-8, still matches "été".
        QCOMPARE(findFilter(entries, "\xC3\x89T\xC3\x89"), 2);
    }

    void saveWritesCrLfAndLoadReadsBack()
    {
        QTemporaryDir dir;
        // The sub folder does not exist yet, and the save must create it.
        const QString path = dir.filePath(QStringLiteral("sub/DirweightFilters.txt"));
        writeFilterFile(path, {"A=*.a", "B=*.b"});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("A=*.a\r\nB=*.b\r\n"));
        QCOMPARE(loadFilterFile(path), (FilterEntries{"A=*.a", "B=*.b"}));
        // An empty list writes an empty file rather than removing it.
        writeFilterFile(path, {});
        QCOMPARE(QFileInfo(path).size(), 0);
        // A missing file loads as an empty list and does not throw.
        QVERIFY(loadFilterFile(dir.filePath(QStringLiteral("missing.txt"))).empty());
    }

    void failuresNameTheFile()
    {
        QTemporaryDir dir;
        const QString blocked = dir.filePath(QStringLiteral("blocked"));
        QVERIFY(QDir().mkpath(blocked)); // a folder where the file should be
        try {
            writeFilterFile(blocked, {"A=*"});
            QFAIL("saving over a folder succeeded");
        } catch (const std::runtime_error &e) {
            QVERIFY(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(blocked)));
        }
        const QString unreadable = dir.filePath(QStringLiteral("unreadable.txt"));
        writeFilterFile(unreadable, {"A=*"});
        // The file gets no permissions while its folder stays open to others, so a user other than
        // the owner can reach the file but cannot read it.
        QCOMPARE(chmod(QFile::encodeName(unreadable).constData(), 0), 0);
        QCOMPARE(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        if (const QString why = whyNobodyCannotReach(QFile::encodeName(dir.path()).toStdString(), X_OK); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString expected = QStringLiteral("Cannot open file \"%1\". Permission denied").arg(unreadable);
        // The lambda returns 1 when nothing was thrown and 2 when the message was wrong, so a
        // failure shows which way the load went wrong.
        const int failed = asNobody([&] {
            try {
                loadFilterFile(unreadable);
                return 1;
            } catch (const std::runtime_error &e) {
                return QString::fromUtf8(e.what()) == expected ? 0 : 2;
            }
        });
        QCOMPARE(failed, 0);
    }
};

QTEST_APPLESS_MAIN(TestFilterList)
#include "tst_filterlist.moc"
