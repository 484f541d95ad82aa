/*
 * Checks the report's --devices listing from inside a private mount namespace, where the tmpfs
 * mounts made by the test are seen only by it and the children it starts. Each test body runs as a
 * function whose int is its verdict: 0 passes, 77 or -1 skip the test, and any other value fails
 * it. fail returns that other value after naming the mismatch on stderr. Numbers are checked
 * against df run on the same mount points, and names against the type and device given when
 * mounting.
 */
#include "PrivateMounts.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

namespace {

// What command prints on standard output; run by the shell from inside the private mounts, where
// a QProcess's threads are not to be had.
std::string outputOf(const std::string &command)
{
    // popen hands the command to the shell, and its output is read in 4096-byte blocks until fread
    // gives 0. The exit status from pclose is dropped. When popen itself fails the result is
    // empty, which callers then see as no devices or no df lines.
    std::string out;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, got);
        pclose(pipe);
    }
    return out;
}

struct Space {
    qint64 size, used, free;
};

// df's numbers, by mount point.
std::map<std::string, Space> dfOf(const std::string &paths)
{
    std::map<std::string, Space> space;
    // -B1 makes df print bytes, so they compare exactly with the report's JSON, and --output fixes
    // the column order that the extraction below reads.
    std::istringstream lines(outputOf("df -B1 --output=target,size,used,avail " + paths));
    std::string line;
    std::getline(lines, line); // the heading
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string target;
        Space s{};
        fields >> target >> s.size >> s.used >> s.free;
        space[target] = s;
    }
    return space;
}

// Returning 1 makes the body's verdict nonzero, so QCOMPARE(result, 0) fails; the message on
// stderr is the only trace of which check it was.
int fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

} // namespace

class TestDevices : public QObject {
    Q_OBJECT
private slots:
    void sameNumbersAsDf();
    void homeFirstAndTmpfsOnlyWhenAsked();
};

// Two tmpfs of known sizes, one holding 200 KiB: the report and df agree on each.
void TestDevices::sameNumbersAsDf()
{
    QTemporaryDir dir;
    const std::string small = dir.filePath(QStringLiteral("small")).toStdString();
    const std::string large = dir.filePath(QStringLiteral("large")).toStdString();
    const int result = inPrivateMounts([&] {
        // Failing to mount either tmpfs or to write the 200 KiB file gives 77, a skip rather than
        // a failure. The second argument to mountTmpfs is what the report must show as the device.
        if (!mountTmpfs(small, "dwtest", "1m") || !mountTmpfs(large, "dwtest", "3m")
            || !writeFilledFile(small + "/data", 200 * 1024))
            return 77;
        const std::string report = std::string(DIRWEIGHT_REPORT " --devices --json ") + small + " " + large;
        const QJsonArray devices = QJsonDocument::fromJson(QByteArray::fromStdString(outputOf(report)))
                                       .object()
                                       .value(QStringLiteral("devices"))
                                       .toArray();
        const std::map<std::string, Space> df = dfOf(small + " " + large);
        // Both the report and df must name exactly the two mounts; an empty or unparsable report
        // gives an empty array and fails here.
        if (devices.size() != 2 || df.size() != 2)
            return fail("not two file systems");
        for (const QJsonValue &value : devices) {
            const QJsonObject device = value.toObject();
            const auto known = df.find(device.value(QStringLiteral("mountPoint")).toString().toStdString());
            if (known == df.end() || device.value(QStringLiteral("type")).toString() != QStringLiteral("tmpfs")
                || device.value(QStringLiteral("device")).toString() != QStringLiteral("dwtest"))
                return fail("a file system df does not name, or its type or device is wrong");
            if (device.value(QStringLiteral("size")).toInteger() != known->second.size
                || device.value(QStringLiteral("used")).toInteger() != known->second.used
                || device.value(QStringLiteral("free")).toInteger() != known->second.free)
                return fail("numbers other than df's");
        }
        // Confirms that df sees the mounts that were made: at least 200 * 1024 = 204800 bytes used
        // on the small one, and exactly 3 * 1024 * 1024 = 3145728 bytes on the large one.
        if (df.at(small).used < 200 * 1024 || df.at(large).size != 3 * 1024 * 1024)
            return fail("the file systems are not the ones made");
        // The text says the same in the report's sizes, one line each under a heading.
        const std::string text = outputOf(std::string(DIRWEIGHT_REPORT " --devices ") + large);
        // The line for large gives mount point, tmpfs, device and 3145728 bytes shown as "3.00
        // Mb", with two blanks between columns.
        if (!text.starts_with("Mounted on") || text.find(large + "  tmpfs  dwtest  3.00 Mb") == std::string::npos)
            return fail(("the text is not as expected:\n" + text).c_str());
        return 0;
    });
    if (result == -1 || result == 77)
        QSKIP("no private mount namespace with tmpfs mounts can be had here");
    QCOMPARE(result, 0);
}

// Without folders: the home folder's file system first, and a tmpfs that holds nothing asked for
// is left out.
void TestDevices::homeFirstAndTmpfsOnlyWhenAsked()
{
    QTemporaryDir dir;
    const std::string home = dir.filePath(QStringLiteral("home")).toStdString();
    const std::string other = dir.filePath(QStringLiteral("other")).toStdString();
    const int result = inPrivateMounts([&] {
        if (!mountTmpfs(home, "dwhome", "1m") || !mountTmpfs(other, "dwother", "1m"))
            return 77;
        // HOME is set for the report alone through the shell command, and no folder is given.
        const std::string report = "HOME=" + home + " " DIRWEIGHT_REPORT " --devices --json";
        const QJsonArray devices = QJsonDocument::fromJson(QByteArray::fromStdString(outputOf(report)))
                                       .object()
                                       .value(QStringLiteral("devices"))
                                       .toArray();
        // An empty array fails here too, as does any other mount point in first place.
        if (devices.isEmpty() || devices.first().toObject().value(QStringLiteral("mountPoint")).toString().toStdString() != home)
            return fail("the home folder's file system is not first");
        for (const QJsonValue &device : devices) {
            if (device.toObject().value(QStringLiteral("device")).toString() == QStringLiteral("dwother"))
                return fail("a tmpfs that holds neither home nor a folder asked for is listed");
        }
        return 0;
    });
    if (result == -1 || result == 77)
        QSKIP("no private mount namespace with tmpfs mounts can be had here");
    QCOMPARE(result, 0);
}

QTEST_GUILESS_MAIN(TestDevices)
#include "tst_devices.moc"
