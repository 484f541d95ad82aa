/*
 * Checks the text made from an OS version record. windowsTable builds records directly and
 * compares describeOsVersion's output. linuxRecord derives the record from a kernel release string
 * and os-release text through linuxOsVersion. runningSystem checks GetOSVersion on this machine
 * against what QSysInfo reports. Each expected description ends in " Version major.minor (Build
 * n)", preceded by a name taken from the platform id, the record's own name or PRETTY_NAME.
 */
#include "platform/OsDescription.h"
#include "platform/OsVersion.h"

#include <QFile>
#include <QSysInfo>
#include <QTest>
#include <QVersionNumber>

class TestOsDescription : public QObject {
    Q_OBJECT
private slots:
    void windowsTable_data();
    void windowsTable();
    void linuxRecord_data();
    void linuxRecord();
    void runningSystem();
};

void TestOsDescription::windowsTable_data()
{
    // Each row holds a platform id, major, minor, build, the record's own name and the expected
    // full text.
    QTest::addColumn<int>("platformId");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<unsigned>("build");
    QTest::addColumn<QString>("ownName");
    QTest::addColumn<QString>("description");

    // Places major 4 and minor 10 in the top two bytes of the build value.
    const unsigned win98HighWord = (4u << 24) | (10u << 16);
    QTest::newRow("95") << 1 << 4 << 0 << 950u << "" << "Windows 95 Version 4.0 (Build 950)";
    // For platform 1 at 4.10, build 2182 gives plain 98, while 2183 and, further down, 2222 give
    // 98 SE.
    QTest::newRow("98 at 2182") << 1 << 4 << 10 << 2182u << "" << "Windows 98 Version 4.10 (Build 2182)";
    QTest::newRow("98 SE at 2183") << 1 << 4 << 10 << 2183u << "" << "Windows 98 SE Version 4.10 (Build 2183)";
    // 67108864 + 655360 + 2182 = 67766406, yet the expected build is 2182: for platform 1 only the
    // low 16 bits are shown and decide 98 versus SE.
    QTest::newRow("98 with version in high word") << 1 << 4 << 10 << (win98HighWord | 2182u) << ""
                                                  << "Windows 98 Version 4.10 (Build 2182)";
    QTest::newRow("98 SE with version in high word") << 1 << 4 << 10 << (win98HighWord | 2222u) << ""
                                                     << "Windows 98 SE Version 4.10 (Build 2222)";
    QTest::newRow("Me") << 1 << 4 << 90 << 3000u << "" << "Windows Millennium Edition Version 4.90 (Build 3000)";
    // An unknown minor in platform 1 leaves the name empty, so the text begins with the blank
    // before Version.
    QTest::newRow("95 family, unknown minor") << 1 << 4 << 20 << 100u << "" << " Version 4.20 (Build 100)";
    QTest::newRow("NT 3.51") << 2 << 3 << 51 << 1057u << "" << "Windows NT 3.51 Version 3.51 (Build 1057)";
    QTest::newRow("NT 4.0") << 2 << 4 << 0 << 1381u << "" << "Windows NT 4.0 Version 4.0 (Build 1381)";
    QTest::newRow("2000") << 2 << 5 << 0 << 2195u << "" << "Windows 2000 Version 5.0 (Build 2195)";
    QTest::newRow("XP") << 2 << 5 << 1 << 2600u << "" << "Windows XP Version 5.1 (Build 2600)";
    QTest::newRow("2003") << 2 << 5 << 2 << 3790u << "" << "Windows Server 2003 Version 5.2 (Build 3790)";
    // Platform 2 keeps the build whole: (1<<16)|2600 is 65536 + 2600 = 68136.
    QTest::newRow("NT keeps the whole build") << 2 << 5 << 1 << ((1u << 16) | 2600u) << ""
                                              << "Windows XP Version 5.1 (Build 68136)";
    QTest::newRow("NT 6.1 unnamed") << 2 << 6 << 1 << 7601u << "" << " Version 6.1 (Build 7601)";
    // Under platform 2 the own name is ignored even when set, giving the same empty name as the
    // unnamed 6.1 row.
    QTest::newRow("NT ignores an own name") << 2 << 6 << 1 << 7601u << "Linux" << " Version 6.1 (Build 7601)";
    // Ids other than 1 and 2 read "Unknown OS" unless an own name is given, which then takes its
    // place.
    QTest::newRow("unknown platform 0") << 0 << 1 << 2 << 3u << "" << "Unknown OS Version 1.2 (Build 3)";
    QTest::newRow("unknown platform 3") << 3 << 10 << 0 << 19045u << "" << "Unknown OS Version 10.0 (Build 19045)";
    QTest::newRow("own name outside the Windows ids")
        << 0 << 6 << 1 << 0u << "Debian GNU/Linux 12 (bookworm)" << "Debian GNU/Linux 12 (bookworm) Version 6.1 (Build 0)";
}

void TestOsDescription::windowsTable()
{
    QFETCH(int, platformId);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(unsigned, build);
    QFETCH(QString, ownName);
    QFETCH(QString, description);

    // Aggregate order: platform id, major, minor, build, own name.
    const platform::OsVersionRecord record {platformId, major, minor, build, ownName.toStdString()};
    QCOMPARE(QString::fromStdString(describeOsVersion(record)), description);
}

void TestOsDescription::linuxRecord_data()
{
    QTest::addColumn<QString>("kernelRelease");
    QTest::addColumn<QString>("osRelease");
    QTest::addColumn<QString>("description");

    // 6.1.0-18-amd64 gives major 6, minor 1 and build 0 from the third number; PRETTY_NAME
    // supplies the name.
    QTest::newRow("Debian") << "6.1.0-18-amd64"
                            << "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                            << "Debian GNU/Linux 12 (bookworm) Version 6.1 (Build 0)";
    QTest::newRow("four-part kernel, bare value") << "5.15.167.4-microsoft-standard-WSL2" << "PRETTY_NAME=Ubuntu\n"
                                                  << "Ubuntu Version 5.15 (Build 167)";
    // A missing third number reads as build 0, and a last line without a newline is still read.
    QTest::newRow("kernel without patch level") << "6.8" << "PRETTY_NAME=\"Fedora Linux 40\"" << "Fedora Linux 40 Version 6.8 (Build 0)";
    // Inside single quotes the backslash and the dollar sign stay literal.
    QTest::newRow("single quotes are literal") << "6.1.5" << "PRETTY_NAME='Arch \\$Linux'\n"
                                               << "Arch \\$Linux Version 6.1 (Build 5)";
    // Inside double quotes a backslash before a quote is dropped and the quote kept.
    QTest::newRow("escaped quotes") << "6.1.5" << "PRETTY_NAME=\"My \\\"Best\\\" OS\"\n" << "My \"Best\" OS Version 6.1 (Build 5)";
    // Leading blanks are skipped and the carriage return of a CR LF ending is not part of the
    // value.
    QTest::newRow("indented, CR LF") << "6.1.5" << "  PRETTY_NAME=\"Foo\"\r\nID=foo\r\n" << "Foo Version 6.1 (Build 5)";
    // A line starting with # is skipped, and of two PRETTY_NAME lines the later one wins.
    QTest::newRow("comment ignored, last wins") << "6.1.5" << "#PRETTY_NAME=\"Old\"\nPRETTY_NAME=\"A\"\nPRETTY_NAME=\"B\"\n"
                                                << "B Version 6.1 (Build 5)";
    // The key must match exactly; PRETTY_NAME_EXTRA falls back to the name Linux, as do a missing
    // and an empty value.
    QTest::newRow("similar key is not the name") << "6.1.5" << "PRETTY_NAME_EXTRA=\"No\"\n" << "Linux Version 6.1 (Build 5)";
    QTest::newRow("no PRETTY_NAME") << "6.1.5" << "NAME=Foo\n" << "Linux Version 6.1 (Build 5)";
    QTest::newRow("empty PRETTY_NAME") << "6.1.5" << "PRETTY_NAME=\"\"\n" << "Linux Version 6.1 (Build 5)";
    // With nothing readable, numbers default to 0.0 and build 0.
    QTest::newRow("nothing readable") << "" << "" << "Linux Version 0.0 (Build 0)";
}

void TestOsDescription::linuxRecord()
{
    QFETCH(QString, kernelRelease);
    QFETCH(QString, osRelease);
    QFETCH(QString, description);

    const auto record = platform::linuxOsVersion(kernelRelease.toStdString(), osRelease.toStdString());
    QCOMPARE(QString::fromStdString(describeOsVersion(record)), description);
}

void TestOsDescription::runningSystem()
{
    const QString description = QString::fromStdString(GetOSVersion());

    // Qt reads the same sources on its own, which makes it an independent witness.
    const QVersionNumber kernel = QVersionNumber::fromString(QSysInfo::kernelVersion());
    // For a kernel version of 6.1.0, for example, this gives " Version 6.1 (Build 0)".
    const QString expectedEnd = QStringLiteral(" Version %1.%2 (Build %3)")
                                    .arg(kernel.majorVersion())
                                    .arg(kernel.minorVersion())
                                    .arg(kernel.microVersion());
    QVERIFY2(description.endsWith(expectedEnd), qPrintable(description));
    // With an os-release file present, the prefix must equal Qt's pretty product name; without one
    // the name falls back to Linux, as in linuxRecord.
    if (QFile::exists(QStringLiteral("/etc/os-release")) || QFile::exists(QStringLiteral("/usr/lib/os-release")))
        QCOMPARE(description.chopped(expectedEnd.size()), QSysInfo::prettyProductName());
    else
        QVERIFY(description.startsWith(QStringLiteral("Linux Version ")));
}

QTEST_GUILESS_MAIN(TestOsDescription)
#include "tst_osdescription.moc"
