/*
 * Tests how a filter list file is read and saved. readFilterFile takes a snapshot of the entries
 * on disk, and saveFilterFile compares the list to save with that snapshot: it writes only a
 * change, keeps a version another program wrote in the meantime as a numbered backup beside the
 * file, and then updates the snapshot to what it saved. The rows simulate outside edits by
 * rewriting or removing the file between the read and the save. Other tests cover several windows
 * saving in turn, pruning and naming of backups, refusing anything but a regular file of at most
 * kFilterFileMaxSize bytes, and a full disk on a private tmpfs.
 */
#include "engine/filters/FilterBackups.h"
#include "engine/filters/FilterFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Marks two things: "no file should exist" in the data rows, and "could not be opened" from
// bytesAt. A row whose read column is noFile therefore writes nothing before the snapshot is
// taken.
const QByteArray noFile("(no file)");

// A failing QVERIFY or QCOMPARE returns only from this helper; the failure is still recorded, and
// the caller carries on. WriteOnly truncates, so the file ends up holding exactly these bytes.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A missing file and an unopenable file both compare equal to noFile, which is how the rows expect
// "no file" or "no backup".
QByteArray bytesAt(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : noFile;
}

// Each entry is "Filter i=*.xi". Three thousand of them add up to tens of kilobytes of text, far
// more than the 64 KiB disk has left once it is filled.
FilterEntries manyEntries(int count)
{
    FilterEntries entries;
    for (int i = 0; i < count; ++i)
        entries.push_back("Filter " + std::to_string(i) + "=*.x" + std::to_string(i));
    return entries;
}

// A 64 KiB tmpfs on a temporary folder, mounted in a mount namespace of this process's own so no
// one else sees it, and unmounted when it goes.
class SmallTmpfs {
public:
    // Skips without root. The unshare call gives the process its own mount namespace, and
    // remounting / as recursively private keeps the tmpfs from propagating to the parent
    // namespace. errno is read right after the first call that failed.
    SmallTmpfs()
    {
        if (geteuid() != 0) {
            m_whyNot = "mounting a tmpfs needs root";
            return;
        }
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, "size=64k") != 0) {
            m_whyNot = std::string("cannot mount a private tmpfs: ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
    }
    // The destructor body runs before the members are destroyed, so the tmpfs is detached before
    // m_dir removes the folder underneath it. MNT_DETACH succeeds even while something still holds
    // the mount.
    ~SmallTmpfs()
    {
        if (m_mounted)
            umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    // Null once mounted; otherwise it gives the reason passed to QSKIP.
    const char *whyNot() const { return m_mounted ? nullptr : m_whyNot.c_str(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // Hidden entries are listed as well, so a dot-named temporary file left by a failed save would
    // show up in the comparison.
    QStringList names() const { return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

    // Writes a file until the disk is full, down to the last byte.
    void fill() const
    {
        QFile filler(filePath(QStringLiteral("filler")));
        // Unbuffered, so each write reaches the file system at once and a short write shows up in
        // the return value instead of at a later flush.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        // A write that cannot be done in full ends the inner loop for its size. The next loop
        // halves the size, 4096, 2048, and so on down to 1 byte, so the last scraps of free space
        // are taken too.
        for (qsizetype chunk = 4096; chunk > 0; chunk /= 2) {
            const QByteArray bytes(chunk, 'f');
            while (filler.write(bytes) == chunk) {
            }
        }
    }

private:
    // The mount point. It is unmounted in the destructor before this member deletes the folder.
    QTemporaryDir m_dir;
    std::string m_whyNot;
    // Decides both whether the destructor unmounts and what whyNot returns.
    bool m_mounted = false;
};

} // namespace

class TestFilterFile : public QObject {
    Q_OBJECT

private slots:
    // Columns: read is what is on disk when the snapshot is taken, meanwhile is what another
    // program leaves there before the save, saved is the list to save, and file and backup are the
    // expected bytes of the file and of backup 1. noFile in any column means no such file.
    void saveWritesOnlyAChangeAndKeepsOutsideEdits_data()
    {
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<QByteArray>("meanwhile");
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("backup");

        // The length is given so the embedded NUL does not end the literal. The 16 bytes mix an LF
        // break, a NUL, a CR LF break and a last line without a break.
        const QByteArray odd("A=1\nB=2\0C=3\r\nD=4", 16);
        // Seven characters, the NUL included, which must stay inside a single entry.
        const QString withNul = QString::fromUtf8("B=2\0C=3", 7);
        QTest::newRow("unchanged: a NUL file stays as it is") << odd << odd << QStringList{"A=1", withNul, "D=4"} << odd << noFile;
        // Only a changed list is rewritten, and then all of it uses CR LF: 5 + 7 + 2 + 5 + 5 = 24
        // bytes, with the NUL kept in place.
        QTest::newRow("NUL file edited: later entries kept") << odd << odd << QStringList{"A=1", withNul, "D=4", "E=5"}
                                                             << QByteArray("A=1\r\nB=2\0C=3\r\nD=4\r\nE=5\r\n", 24) << noFile;
        // An empty list against a missing file counts as no change, so no empty file is created.
        QTest::newRow("unchanged, no file: none made") << noFile << noFile << QStringList{} << noFile << noFile;
        QTest::newRow("changed: written with CR LF") << QByteArray("A=1\n") << QByteArray("A=1\n") << QStringList{"A=1", "B=2"}
                                                     << QByteArray("A=1\r\nB=2\r\n") << noFile;
        QTest::newRow("changed, no file: made") << noFile << noFile << QStringList{"B=2"} << QByteArray("B=2\r\n") << noFile;
        // The disk moved from A=1 to A=1 plus C=3 while this list moved to B=2. The save writes
        // B=2 and keeps the disk's version as backup 1.
        QTest::newRow("both changed: the disk's version kept as a backup")
            << QByteArray("A=1\r\n") << QByteArray("A=1\r\nC=3\r\n") << QStringList{"B=2"} << QByteArray("B=2\r\n")
            << QByteArray("A=1\r\nC=3\r\n");
        QTest::newRow("made outside meanwhile: kept as a backup")
            << noFile << QByteArray("C=3\r\n") << QStringList{"B=2"} << QByteArray("B=2\r\n") << QByteArray("C=3\r\n");
        // The list to save equals the list read, so nothing is written and the outside edit
        // survives.
        QTest::newRow("changed outside only: left as it is") << QByteArray("A=1\r\n") << QByteArray("A=1\r\nC=3\r\n")
                                                             << QStringList{"A=1"} << QByteArray("A=1\r\nC=3\r\n") << noFile;
        // Nothing was on disk at the save, so there is no version to back up.
        QTest::newRow("deleted outside: written, nothing to keep")
            << QByteArray("A=1\r\n") << noFile << QStringList{"B=2"} << QByteArray("B=2\r\n") << noFile;
    }

    void saveWritesOnlyAChangeAndKeepsOutsideEdits()
    {
        QFETCH(QByteArray, read);
        QFETCH(QByteArray, meanwhile);
        QFETCH(QStringList, saved);
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, backup);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("DirweightFilters.txt"));
        // Creates the file only for rows that want one at read time.
        if (read != noFile)
            writeBytes(path, read);
        FilterFileSnapshot snapshot = readFilterFile(path);
        // Stands in for another program working between the read and the save. The file is
        // rewritten only when its bytes differ.
        if (meanwhile == noFile)
            QFile::remove(path);
        else if (meanwhile != read)
            writeBytes(path, meanwhile);

        FilterEntries entries;
        for (const QString &entry : saved)
            entries.push_back(entry.toStdString());
        // After this call the snapshot must hold the saved entries, as checked below.
        saveFilterFile(snapshot, entries);
        QCOMPARE(bytesAt(path), file);
        QCOMPARE(bytesAt(filterBackupPath(path, 1)), backup);
        QVERIFY(snapshot.entries == entries);
        // What was saved is what a later save compares with.
        QFile::remove(filterBackupPath(path, 1));
        writeBytes(path, "outside\r\n");
        saveFilterFile(snapshot, entries);
        // The entries equal the updated snapshot, so the second save writes nothing, even though
        // the file changed outside.
        QCOMPARE(bytesAt(path), QByteArray("outside\r\n"));
    }

    // Windows that read the same file each add a filter and save in turn: every list saved
    // survives, in the file or in a backup, and no backup holds the same version twice.
    void everySavedListSurvives_data()
    {
        // saveOrder gives the order in which the windows save, by index. Its length is the number
        // of windows.
        QTest::addColumn<QList<int>>("saveOrder");
        QTest::addColumn<bool>("folderAtBackup");
        QTest::newRow("three windows, in order") << QList<int>{0, 1, 2} << false;
        QTest::newRow("three windows, reversed") << QList<int>{2, 1, 0} << false;
        QTest::newRow("five windows") << QList<int>{3, 0, 4, 1, 2} << false;
        QTest::newRow("a folder named like the backup is left alone") << QList<int>{0, 1, 2} << true;
    }

    void everySavedListSurvives()
    {
        QFETCH(QList<int>, saveOrder);
        QFETCH(bool, folderAtBackup);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("DirweightFilters.txt"));
        writeBytes(path, "Shared=*.s\r\n");
        // A folder blocks the first backup name. The save must choose another name and leave the
        // folder in place.
        if (folderAtBackup)
            QVERIFY(QDir().mkpath(filterBackupPath(path, 1)));
        std::vector<FilterFileSnapshot> windows;
        // Every window reads before any window saves, so each snapshot holds only the Shared line.
        for (qsizetype i = 0; i < saveOrder.size(); ++i)
            windows.push_back(readFilterFile(path));
        // The first save finds the disk as it was read and makes no backup. Each later save finds
        // the previous window's file and keeps it as a backup. With three windows: window 0 writes
        // Added 0, window 1 backs that up and writes Added 1, and window 2 backs up Added 1, which
        // gives two backups.
        for (const int window : saveOrder) {
            FilterEntries entries = windows[window].entries;
            entries.push_back("Added " + std::to_string(window) + "=*." + std::to_string(window));
            saveFilterFile(windows[window], entries);
        }

        QList<QByteArray> backups;
        // QDir::Files leaves out the folder that was made at backup 1.
        for (const QString &name : QDir(dir.path()).entryList({QStringLiteral("DirweightFilters.txt.backup-*")}, QDir::Files))
            backups << bytesAt(dir.filePath(name));
        QCOMPARE(backups.size(), saveOrder.size() - 1);
        for (qsizetype i = 0; i < backups.size(); ++i)
            QVERIFY(!backups.mid(i + 1).contains(backups[i]));
        QVERIFY(QFileInfo(filterBackupPath(path, 1)).isDir() == folderAtBackup);
        // Appends the current file to backups and copies the result into kept, so the search below
        // covers every surviving version.
        const QList<QByteArray> kept = backups << bytesAt(path);
        for (qsizetype window = 0; window < saveOrder.size(); ++window) {
            const QByteArray added = "Added " + QByteArray::number(window) + "=*." + QByteArray::number(window) + "\r\n";
            QVERIFY2(std::any_of(kept.begin(), kept.end(), [&](const QByteArray &text) { return text.contains(added); }),
                     added.constData());
        }
    }

    // Backup 2 already holds B=2, the version found on disk at the save. The test expects no third
    // backup and expects the older backup 1 to be left alone.
    void aVersionAlreadyKeptIsNotKeptAgain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("DirweightFilters.txt"));
        writeBytes(path, "A=1\r\n");
        FilterFileSnapshot snapshot = readFilterFile(path);
        writeBytes(filterBackupPath(path, 1), "Old=0\r\n");
        writeBytes(filterBackupPath(path, 2), "B=2\r\n");
        writeBytes(path, "B=2\r\n");
        saveFilterFile(snapshot, {"C=3"});
        QCOMPARE(bytesAt(path), QByteArray("C=3\r\n"));
        QCOMPARE(bytesAt(filterBackupPath(path, 1)), QByteArray("Old=0\r\n"));
        QVERIFY(!QFile::exists(filterBackupPath(path, 3)));
    }

    // Twelve saves, each over a version changed on disk: the newest ten of those versions are
    // kept; what is not a backup of ours, an editor's own included, is left alone.
    void backupsKeepTheNewestTen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("DirweightFilters.txt"));
        // Names that look like backups but are not ones the save made: an editor's tilde copy, a
        // number with a leading zero, and a suffix that is not a number.
        const QStringList others{QStringLiteral("DirweightFilters.txt~"), QStringLiteral("DirweightFilters.txt.backup-01"),
                                 QStringLiteral("DirweightFilters.txt.backup-x")};
        for (const QString &other : others)
            writeBytes(dir.filePath(other), "not ours\r\n");
        writeBytes(path, "First=1\r\n");
        // In each round the outside write of Outside=n makes the save back up that version as
        // backup n. Twelve rounds make numbers 1 to 12, and only 3 to 12 may remain.
        for (int save = 1; save <= 12; ++save) {
            FilterFileSnapshot snapshot = readFilterFile(path);
            writeBytes(path, "Outside=" + QByteArray::number(save) + "\r\n");
            saveFilterFile(snapshot, {"Window=" + std::to_string(save)});
        }
        QCOMPARE(bytesAt(path), QByteArray("Window=12\r\n"));
        QStringList expected = others;
        for (int number = 3; number <= 12; ++number) {
            QCOMPARE(bytesAt(filterBackupPath(path, number)), "Outside=" + QByteArray::number(number) + "\r\n");
            expected << QFileInfo(filterBackupPath(path, number)).fileName();
        }
        expected << QStringLiteral("DirweightFilters.txt");
        // The list is sorted on both sides, so the check does not depend on the order of the
        // listing.
        QStringList names = QDir(dir.path()).entryList(QDir::Files);
        names.sort();
        expected.sort();
        QCOMPARE(names, expected);
    }

    // The name a backup would take cannot be used: another name is chosen, or the save fails and
    // leaves the file as it is; either way it ends.
    void backupNameChoiceEnds_data()
    {
        // obstacle chooses what blocks backup 1, and madeAs is the number the backup is expected
        // to get.
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<int>("madeAs"); // 0: no backup, the save fails
        QTest::newRow("a loop of links by the first name") << "loop" << 2;
        QTest::newRow("a file name too long for the system") << "long" << 0;
    }

    // For "loop", backup 1 is a link to its own name, so opening it fails with too many levels of
    // links; the test expects backup 2 and expects the link to stay. For "long", the file path
    // fills the 4095-byte limit, so every backup name is too long and the save must throw.
    void backupNameChoiceEnds()
    {
        QFETCH(QString, obstacle);
        QFETCH(int, madeAs);
        QTemporaryDir dir;
        QString folder = dir.path();
        const QString fileName = QStringLiteral("DirweightFilters.txt");
        if (obstacle == QStringLiteral("long")) {
            // The file's path at the longest the system takes, 4095 bytes: every backup name is
            // longer.
            for (qsizetype left = 4095 - folder.size() - 1 - fileName.size(); left > 0;) {
                // Each component is at most 200 bytes, which stays under the 255-byte limit on a
                // single name. With 250 bytes left, 201 are added and then 49, which ends at
                // exactly 0.
                const qsizetype part = std::min<qsizetype>(left - 1, 200);
                folder += QLatin1Char('/') + QString(part, QLatin1Char('d'));
                left -= part + 1;
            }
            QVERIFY(QDir().mkpath(folder));
        }
        const QString path = folder + QLatin1Char('/') + fileName;
        if (obstacle == QStringLiteral("long"))
            QCOMPARE(QFile::encodeName(path).size(), 4095);
        if (obstacle == QStringLiteral("loop"))
            QCOMPARE(symlink("DirweightFilters.txt.backup-1", QFile::encodeName(filterBackupPath(path, 1)).constData()), 0);
        writeBytes(path, "A=1\r\n");
        FilterFileSnapshot snapshot = readFilterFile(path);
        // The disk now differs from the snapshot, so a successful save must make a backup first.
        writeBytes(path, "Outside=1\r\n");
        try {
            saveFilterFile(snapshot, {"B=2"});
            QVERIFY(madeAs > 0);
        } catch (const std::runtime_error &e) {
            QVERIFY2(madeAs == 0, e.what());
            // The error names the first backup path it could not create.
            QVERIFY(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(filterBackupPath(path, 1))));
            // A failed save leaves both the file on disk and the snapshot as they were.
            QCOMPARE(bytesAt(path), QByteArray("Outside=1\r\n"));
            QVERIFY(snapshot.entries == FilterEntries{"A=1"});
            return;
        }
        QCOMPARE(bytesAt(path), QByteArray("B=2\r\n"));
        QCOMPARE(bytesAt(filterBackupPath(path, madeAs)), QByteArray("Outside=1\r\n"));
        // The looping link is skipped over and never replaced.
        QVERIFY(QFileInfo(filterBackupPath(path, 1)).isSymLink());
    }

    void onlyARegularFileIsRead_data()
    {
        QTest::addColumn<QString>("kind");
        // reason is the expected ending of the error message.
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder") << "folder" << "It is a folder, not a file.";
        // Opening a FIFO for reading with no writer blocks, so this row ends only if the file is
        // refused before such an open.
        QTest::newRow("FIFO without a writer") << "fifo" << "It is a FIFO, not a regular file.";
        QTest::newRow("socket") << "socket" << "It is a socket, not a regular file.";
        QTest::newRow("link to a device") << "device" << "It is a device, not a regular file.";
        QTest::newRow("one byte over 16 MiB") << "large" << "The file is larger than 16 MiB.";
    }

    void onlyARegularFileIsRead()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("DirweightFilters.txt"));
        const QByteArray name = QFile::encodeName(path);
        if (kind == QStringLiteral("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QStringLiteral("fifo")) {
            QCOMPARE(mkfifo(name.constData(), 0600), 0);
        } else if (kind == QStringLiteral("socket")) {
            // Binding creates a socket file at the path, and it stays after the descriptor is
            // closed.
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The address was zero-initialised, so the strictly smaller size leaves a terminating
            // NUL in sun_path.
            QVERIFY(static_cast<std::size_t>(name.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
            QCOMPARE(bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
            close(fd);
        } else if (kind == QStringLiteral("device")) {
            // readsThroughALinkAndUpTo16MiB shows that a link to a regular file is followed. Here
            // the link leads to a character device, which must be refused.
            QCOMPARE(symlink("/dev/null", name.constData()), 0);
        } else {
            writeBytes(path, "A=1\r\n");
            // One byte over the limit. The resize extends the file without writing the extra
            // bytes.
            QVERIFY(QFile::resize(path, kFilterFileMaxSize + 1));
        }
        try {
            readFilterFile(path);
            QFAIL("read");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason));
        }
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, loadFilterFile(path));
        // A snapshot that was never read holds no entries. Saving an empty list against it counts
        // as no change and does not throw, whatever the path is.
        FilterFileSnapshot unread;
        unread.path = path;
        saveFilterFile(unread, {});
        // Every kind, the oversized regular file included, makes a save that has something to
        // write throw.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, saveFilterFile(unread, {"A=1"}));
        // Only the oversized file was a regular file to begin with, and no failed save replaced
        // any path with a file.
        QCOMPARE(QFileInfo(path).isFile(), kind == QStringLiteral("large"));
        QVERIFY(!QFile::exists(filterBackupPath(path, 1)));
    }

    void readsThroughALinkAndUpTo16MiB()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("elsewhere.txt"));
        const QByteArray start("A=1\r\nB=");
        // The target is exactly kFilterFileMaxSize bytes, reached through a link.
        writeBytes(target, start + QByteArray(kFilterFileMaxSize - start.size(), 'x'));
        const QString path = dir.filePath(QStringLiteral("DirweightFilters.txt"));
        QVERIFY(QFile::link(target, path));
        const FilterEntries entries = readFilterFile(path).entries;
        QCOMPARE(entries.size(), 2u);
        QCOMPARE(entries[0], std::string("A=1"));
        // The second entry is "B=" followed by kFilterFileMaxSize - 7 x's, which is
        // kFilterFileMaxSize - 5 bytes, since "A=1\r\n" takes 5.
        QCOMPARE(static_cast<qint64>(entries[1].size()), kFilterFileMaxSize - 5);
    }

    // On a full disk the write fails at once for a list larger than the file's buffer and at the
    // flush for a smaller one; either way the old file stays whole and nothing else is left.
    void fullDiskKeepsTheOldFile_data()
    {
        // count is the number of entries from manyEntries that are saved.
        QTest::addColumn<int>("count");
        QTest::newRow("small list: fails at the flush") << 1;
        QTest::newRow("large list: fails at the write") << 3000;
    }

    void fullDiskKeepsTheOldFile()
    {
        QFETCH(int, count);
        SmallTmpfs disk;
        if (disk.whyNot())
            QSKIP(disk.whyNot());
        const QString path = disk.filePath(QStringLiteral("DirweightFilters.txt"));
        writeBytes(path, "A=1\r\n");
        FilterFileSnapshot snapshot = readFilterFile(path);
        // Once the disk is full, even the first byte of a new file cannot be stored.
        disk.fill();
        const FilterEntries entries = manyEntries(count);
        try {
            saveFilterFile(snapshot, entries);
            QFAIL("saved on a full disk");
        } catch (const std::runtime_error &e) {
            // The error names the file being saved, not any temporary name.
            QVERIFY(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(path)));
        }
        QCOMPARE(bytesAt(path), QByteArray("A=1\r\n"));
        // No temporary file is left next to the original and the filler.
        QCOMPARE(disk.names(), (QStringList{"DirweightFilters.txt", "filler"}));
        QVERIFY(snapshot.entries == FilterEntries{"A=1"});

        QVERIFY(QFile::remove(disk.filePath(QStringLiteral("filler"))));
        // The failed save left the snapshot at A=1, so once space is freed the same call has a
        // change to write.
        saveFilterFile(snapshot, entries);
        QCOMPARE(bytesAt(path), filterText(entries));
    }
};

QTEST_APPLESS_MAIN(TestFilterFile)
#include "tst_filterfile.moc"
