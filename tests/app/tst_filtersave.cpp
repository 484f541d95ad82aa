/*
 * Qt Test cases for how the measurement window saves its filter file when it closes or is
 * signalled. Each case writes the filter file byte for byte into a config folder, then reads the
 * file and any backups back. Three windows open at once must each keep their added entry, and a
 * file holding a NUL byte must keep every byte. A child process started with a mode must save a
 * changed list when killed by SIGTERM or SIGHUP; the kernel's status file shows whether SIGHUP is
 * ignored there.
 */
#include "WindowFixture.h"
#include "engine/filters/FilterBackups.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <csignal>

namespace {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    // The parent folder is created first, since the config folder's subfolder need not exist yet.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray bytesAt(const QString &path)
{
    QFile file(path);
    // A missing file reads as "(no file)", so a failed comparison shows that case plainly.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

quint64 signalBit(int signal)
{
    // Signal n is bit n-1 in the masks of /proc/<pid>/status.
    return quint64(1) << (signal - 1);
}

// One of the signal masks the kernel shows for a process, such as "SigIgn:" (those ignored).
quint64 signalMask(pid_t pid, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().toULongLong(nullptr, 16);
    }
    return 0;
}

} // namespace

class TestFilterSave : public QObject {
    Q_OBJECT

private slots:
    // Three windows on one filter file each add a filter and close in turn: every filter added
    // is in the file or in a backup beside it.
    void threeWindowsLoseNoFilter()
    {
        ConfigFolder config;
        writeBytes(config.filterFile(), "Shared=*.s\r\n");
        std::vector<std::unique_ptr<TfrmDirweight>> windows;
        // All three windows are open before any closes, so each starts from the same file.
        for (int i = 0; i < 3; ++i) {
            windows.push_back(newWindow());
            windows.back()->FFilters.push_back("Added " + std::to_string(i) + "=*." + std::to_string(i));
        }
        for (const auto &window : windows)
            QVERIFY(window->close());

        const QDir folder = QFileInfo(config.filterFile()).dir();
        QList<QByteArray> kept;
        // The pattern matches the file and any backup whose name starts with the file's name.
        for (const QString &name : folder.entryList({QStringLiteral("DirweightFilters.txt*")}, QDir::Files))
            kept << bytesAt(folder.filePath(name));
        QCOMPARE(kept.size(), 3); // the file and two backups
        for (int i = 0; i < 3; ++i) {
            const QByteArray added = "Added " + QByteArray::number(i) + "=*." + QByteArray::number(i) + "\r\n";
            QVERIFY2(std::any_of(kept.begin(), kept.end(), [&](const QByteArray &text) { return text.contains(added); }),
                     added.constData());
        }
    }

    void nulFileEditedKeepsItsLaterEntries()
    {
        ConfigFolder config;
        // The explicit length 19 keeps the NUL and the entries after it; without it the literal
        // would stop at the NUL.
        const QByteArray withNul("A=1\r\nB=2\0C=3\r\nD=4\r\n", 19);
        writeBytes(config.filterFile(), withNul);
        auto w = newWindow();
        // Three entries are read, so the NUL does not end the reading.
        QCOMPARE(w->FFilters.size(), 3u);
        w->FFilters.push_back("E=5");
        QVERIFY(w->close());
        QCOMPARE(bytesAt(config.filterFile()), withNul + "E=5\r\n");
        // This save makes no backup at position 1.
        QVERIFY(!QFile::exists(filterBackupPath(config.filterFile(), 1)));
    }

    void signalSavesAChangedList_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("hangUpIgnored"); // as under nohup
        QTest::addColumn<bool>("saved");
        QTest::newRow("SIGTERM, list changed") << "changed" << SIGTERM << false << true;
        QTest::newRow("SIGHUP, list changed") << "changed" << SIGHUP << false << true;
        QTest::newRow("SIGTERM, filter editor open") << "editor" << SIGTERM << false << true;
        QTest::newRow("SIGTERM, list as read") << "unchanged" << SIGTERM << false << false;
        QTest::newRow("SIGTERM, SIGHUP left ignored under nohup") << "changed" << SIGTERM << true << true;
    }

    // The window runs in a child process of its own, so the signal ends that process only.
    void signalSavesAChangedList()
    {
        QFETCH(QString, mode);
        QFETCH(int, signal);
        QFETCH(bool, hangUpIgnored);
        QFETCH(bool, saved);
        ConfigFolder config;
        const QByteArray read("Shared=*.s\r\n");
        writeBytes(config.filterFile(), read);

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The modifier runs in the child before the program starts, so SIGHUP is ignored there as
        // nohup would leave it.
        if (hangUpIgnored)
            child.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
        child.start(QStringLiteral(FILTER_WINDOW_CHILD), {mode});
        QVERIFY(child.waitForStarted());
        // Waits for the child's "ready" line so the signal arrives only after its window is set
        // up.
        while (!child.canReadLine())
            QVERIFY2(child.waitForReadyRead(-1), "the child ended before it was ready");
        QCOMPARE(child.readLine(), QByteArray("ready\n"));
        const pid_t pid = static_cast<pid_t>(child.processId());
        // The SigIgn mask confirms whether the ignored SIGHUP reached the child.
        QCOMPARE(signalMask(pid, "SigIgn:") & signalBit(SIGHUP), hangUpIgnored ? signalBit(SIGHUP) : 0);
        QCOMPARE(::kill(pid, signal), 0);
        QVERIFY(child.waitForFinished(-1));

        // QProcess reports a process ended by a signal as CrashExit, with the signal number as its
        // exit code.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(child.exitCode(), signal); // ended by the signal, as it asked
        // Only the modes that change the list, including an open editor, append Added=*.add; an
        // unchanged list leaves the bytes as they were read.
        QCOMPARE(bytesAt(config.filterFile()), saved ? read + "Added=*.add\r\n" : read);
    }
};

QTEST_MAIN(TestFilterSave)
#include "tst_filtersave.moc"
