/*
 * Exercises moving items to the trash and deleting them for good on real folders that Tree builds
 * in a temporary place. init gives each test a fresh tree, with XDG_DATA_HOME aimed at its data
 * folder so the home trash lands inside the tree; cleanup restores HOME, unsets XDG_DATA_HOME and
 * drops the tree. Items are measured with measuredNow, sometimes changed afterwards, then passed
 * to moveToTrash or removeMeasured. Results are checked through lstat identities, entry counts and
 * the decoded Path of the .trashinfo. Work that needs mounts or dropped capabilities runs in a
 * child process and reports through small exit codes, and those tests skip where no mount
 * namespace can be had.
 */
#include "PrivateMounts.h"
#include "Tree.h"
#include "platform/RemoveTree.h"
#include "platform/Trash.h"
#include "platform/TrashFolder.h"

#include <QTest>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/capability.h>
#include <sstream>
#include <atomic>
#include <thread>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The tree's root as the kernel sees it: a link in the temporary folder's path would make
// every item unreachable by a walk that follows none.
std::string realRoot(const Tree &t)
{
    // When realpath fails the root is used as given.
    char real[PATH_MAX];
    return realpath(t.root().c_str(), real) ? real : t.root();
}

bool exists(const std::string &path)
{
    // lstat does not follow links, so a dangling link still counts as existing.
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Device and inode identify an item across renames, letting tests tell a move from a copy; a
// missing path gives a default FolderId.
platform::FolderId idOf(const std::string &path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return {};
    return {st.st_dev, st.st_ino};
}

// The names in folder; none when it is missing.
int entriesIn(const std::string &folder)
{
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    // Every entry other than . and .. adds one, the comparison's bool counting as 0 or 1.
    int count = 0;
    while (const dirent *entry = readdir(dir))
        count += std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
    closedir(dir);
    return count;
}

int trashedIn(const std::string &trash)
{
    // Counts both halves of a trash, so a leftover .trashinfo without its file still shows.
    return entriesIn(trash + "/files") + entriesIn(trash + "/info");
}

std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The Path of a .trashinfo, decoded to bytes.
std::string restorePath(const std::string &info)
{
    // Yields empty unless the text opens with the [Trash Info] header and carries both a Path= and
    // a DeletionDate= line.
    const std::string text = readAll(info);
    const std::size_t begin = text.find("\nPath=");
    if (!text.starts_with("[Trash Info]\n") || begin == std::string::npos
        || text.find("\nDeletionDate=") == std::string::npos)
        return {};
    const std::size_t end = text.find('\n', begin + 1);
    // begin sits on the newline before Path=, so adding 6 skips "\nPath="; if no newline follows,
    // end is npos and substr takes the rest. Decoding gives raw bytes, so names that are not UTF-8
    // compare exactly.
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(text.substr(begin + 6, end - begin - 6)))
        .toStdString();
}

mode_t modeOf(const std::string &path)
{
    struct stat st;
    // Keeps the permission bits together with setuid, setgid and sticky; gives 0 for a missing
    // path.
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A folder on a small file system of its own, for the length of work, in a child with a mount
// namespace of its own: -1 when none can be had.
int onSmallDisk(const std::string &disk, const std::function<int()> &work)
{
    return inPrivateMounts([&] {
        // 256 KiB fills quickly. 77 marks a failed mount, apart from the work's own codes.
        if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
            return 77;
        return work();
    });
}

// Runs work in a child that folder modes bind as they bind an ordinary user, root included.
int withoutPermissionOverride(const std::function<int()> &work)
{
    const pid_t child = fork();
    if (child == 0) {
        // Capabilities 0 to 31 live in data[0], which holds all three cleared here; only the
        // effective set changes.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
        // Exit codes 3 and 4 mark a failed capget or capset.
        if (syscall(SYS_capget, &header, data) != 0)
            _exit(3);
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            data[0].effective &= ~(1u << capability);
        if (syscall(SYS_capset, &header, data) != 0)
            _exit(4);
        _exit(work());
    }
    int status = 0;
    // Gives -1 when fork or waitpid fails or the child ends by a signal; otherwise the child's
    // exit status, of which only the low 8 bits survive.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Fills the file system that holds folder to its last byte.
void fill(const std::string &folder)
{
    const int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    static const char block[4096] = {};
    // Whole blocks until a write fails, then single bytes to use up space too small for a block.
    while (write(fd, block, sizeof block) > 0) {}
    while (write(fd, block, 1) > 0) {}
    close(fd);
}

} // namespace

class TestTrash : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A fresh tree per test. The data folder itself is made only by tests that need it.
        m_tree = std::make_unique<Tree>();
        m_root = realRoot(*m_tree);
        m_data = m_root + "/data";
        // Aims the home trash into the tree, so no test touches the user's own trash.
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(m_data));
    }

    // HOME is saved once, because some rows replace it.
    void initTestCase() { m_home = qgetenv("HOME"); }

    void cleanup()
    {
        qputenv("HOME", m_home);
        qunsetenv("XDG_DATA_HOME");
        m_tree.reset();
    }

    void homeTrashTakesAnyItem_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("dataHome"); // XDG_DATA_HOME: "existing", "missing", "empty" or "unset"
        QTest::newRow("file") << QByteArray("report.txt") << false << QStringLiteral("existing");
        QTest::newRow("folder with its contents") << QByteArray("photos") << true << QStringLiteral("existing");
        QTest::newRow("data folder missing") << QByteArray("report.txt") << false << QStringLiteral("missing");
        QTest::newRow("data folder empty, no ~/.local") << QByteArray("report.txt") << false << QStringLiteral("empty");
        QTest::newRow("data folder unset, no ~/.local") << QByteArray("photos") << true << QStringLiteral("unset");
        // Bytes that are not UTF-8, a percent sign and a newline in the name must survive into the
        // .trashinfo. restorePath sees the whole Path only if the newline was percent-encoded.
        QTest::newRow("name that is not UTF-8") << QByteArray("caf\xE9-\xFF\xFE") << true << QStringLiteral("existing");
        QTest::newRow("blank, percent and line break") << QByteArray("50% off\nnow") << false << QStringLiteral("existing");
    }

    void homeTrashTakesAnyItem()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, folder);
        QFETCH(QString, dataHome);
        if (dataHome == "existing")
            m_tree->folder("data");
        // The folders the trash has to create, which must come out with mode 0700 when the data
        // home was not prepared.
        std::vector<std::string> made = {m_data, m_data + "/Trash"};
        // An empty or unset XDG_DATA_HOME falls back to .local/share under a HOME without .local,
        // so all three levels must be created.
        if (dataHome == "empty" || dataHome == "unset") {
            m_tree->folder("me");
            qputenv("HOME", QByteArray::fromStdString(m_root + "/me"));
            m_data = m_root + "/me/.local/share";
            made = {m_root + "/me/.local", m_data, m_data + "/Trash"};
            if (dataHome == "empty")
                qputenv("XDG_DATA_HOME", "");
            else
                qunsetenv("XDG_DATA_HOME");
        }
        if (folder)
            m_tree->file("home/" + name + "/inside.bin", 10);
        else
            m_tree->file("home/" + name, 10);
        const std::string item = m_root + "/home/" + name.toStdString();
        const platform::FolderId id = idOf(item);

        const platform::TrashedItem trashed = platform::moveToTrash(platform::measuredNow(item));

        const std::string trash = m_data + "/Trash";
        // The item keeps its own name inside files and info.
        QCOMPARE(trashed.file, trash + "/files/" + name.toStdString());
        QCOMPARE(trashed.info, trash + "/info/" + name.toStdString() + ".trashinfo");
        QVERIFY(!exists(item));
        // The same inode: moved, not copied.
        QVERIFY(idOf(trashed.file) == id);
        QCOMPARE(restorePath(trashed.info), item);
        if (dataHome != "existing") {
            for (const std::string &folder : made)
                QCOMPARE(modeOf(folder), mode_t(0700));
        }
    }

    void nameAlreadyInTrash()
    {
        m_tree->file("one/a.txt", 1);
        m_tree->file("two/a.txt", 2);
        const std::string first = m_root + "/one/a.txt";
        const std::string second = m_root + "/two/a.txt";
        platform::moveToTrash(platform::measuredNow(first));
        const platform::TrashedItem trashed = platform::moveToTrash(platform::measuredNow(second));
        // The second a.txt gets the suffix .2 rather than replacing the first.
        QCOMPARE(trashed.file, m_data + "/Trash/files/a.txt.2");
        QCOMPARE(restorePath(trashed.info), second);
        QCOMPARE(restorePath(m_data + "/Trash/info/a.txt.trashinfo"), first);
        // The first file, 1 byte long, stays under the bare name.
        QCOMPARE(readAll(m_data + "/Trash/files/a.txt").size(), 1u);
    }

    void changedSinceMeasured_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("parent swapped for a link") << QStringLiteral("parent");
        QTest::newRow("item swapped for a link") << QStringLiteral("link");
        QTest::newRow("item swapped for another folder of the same name") << QStringLiteral("folder");
        QTest::newRow("item gone") << QStringLiteral("gone");
    }

    // Whatever stands at the measured path now, nothing moves anywhere.
    void changedSinceMeasured()
    {
        QFETCH(QString, change);
        // Two trees with the same inner names, so a swapped parent or item leads to a look-alike.
        m_tree->file("top/parent/item/measured.bin", 10);
        m_tree->file("elsewhere/parent/item/other.bin", 20);
        const std::string parent = m_root + "/top/parent";
        const std::string item = parent + "/item";
        const platform::MeasuredItem measured = platform::measuredNow(item);
        // parent turns the item's parent into a link to the look-alike parent; link turns the item
        // into a link to the look-alike item; folder puts the look-alike item in its place; gone
        // just moves the item aside.
        if (change == "parent") {
            QCOMPARE(rename(parent.c_str(), (parent + "-old").c_str()), 0);
            QCOMPARE(symlink((m_root + "/elsewhere/parent").c_str(), parent.c_str()), 0);
        } else if (change == "link") {
            QCOMPARE(rename(item.c_str(), (item + "-old").c_str()), 0);
            QCOMPARE(symlink((m_root + "/elsewhere/parent/item").c_str(), item.c_str()), 0);
        } else if (change == "folder") {
            QCOMPARE(rename(item.c_str(), (item + "-old").c_str()), 0);
            QCOMPARE(rename((m_root + "/elsewhere/parent/item").c_str(), item.c_str()), 0);
        } else {
            QCOMPARE(rename(item.c_str(), (item + "-old").c_str()), 0);
        }

        try {
            platform::moveToTrash(measured);
            QFAIL("moved although it changed");
        } catch (const platform::TrashRefusal &refusal) {
            QVERIFY2(std::string(refusal.what()).starts_with("it changed since it was measured"), refusal.what());
        }
        QCOMPARE(trashedIn(m_data + "/Trash"), 0);
        // In every case except parent the measured item now sits at item-old; with the parent
        // swapped it sits under parent-old.
        const bool movedAside = change != "parent";
        QVERIFY(exists((movedAside ? item + "-old" : parent + "-old/item") + "/measured.bin"));
        // The look-alike stays where it was, which for the folder case is now the item's path.
        if (change != "folder")
            QVERIFY(exists(m_root + "/elsewhere/parent/item/other.bin"));
        else
            QVERIFY(exists(item + "/other.bin"));
    }

    void readOnlyParent()
    {
        m_tree->file("locked/item.bin", 10);
        const std::string locked = m_root + "/locked";
        // Measured while the parent is still writable, so only the move meets the lock.
        const platform::MeasuredItem measured = platform::measuredNow(locked + "/item.bin");
        QCOMPARE(chmod(locked.c_str(), 0555), 0);
        // With the override capabilities dropped, the mode binds even for root. The codes are 0
        // for a refusal with exactly the EACCES reason, 1 for no refusal, 2 for another reason.
        const int failed = withoutPermissionOverride([&] {
            try {
                platform::moveToTrash(measured);
                return 1;
            } catch (const platform::TrashRefusal &refusal) {
                return refusal.what() == platform::systemReason(EACCES) ? 0 : 2;
            }
        });
        // Write permission comes back before the QCOMPAREs, which leave the test on failure.
        chmod(locked.c_str(), 0755);
        QCOMPARE(failed, 0);
        QVERIFY(exists(locked + "/item.bin"));
        QCOMPARE(trashedIn(m_data + "/Trash"), 0);
    }

    void otherDevice_data()
    {
        QTest::addColumn<QString>("shared");
        QTest::addColumn<QString>("expected");
        // %1 becomes the uid. A missing, non-sticky or linked .Trash leads to .Trash-uid at the
        // top, while a sticky .Trash gets a uid folder inside it.
        QTest::newRow("no .Trash there") << QString() << QStringLiteral(".Trash-%1");
        QTest::newRow("sticky .Trash") << QStringLiteral("sticky") << QStringLiteral(".Trash/%1");
        QTest::newRow(".Trash not sticky") << QStringLiteral("plain") << QStringLiteral(".Trash-%1");
        QTest::newRow(".Trash a link to a sticky folder") << QStringLiteral("link") << QStringLiteral(".Trash-%1");
    }

    // The item's own file system holds its trash; the home trash stays untouched.
    void otherDevice()
    {
        QFETCH(QString, shared);
        QFETCH(QString, expected);
        m_tree->folder("disk");
        m_tree->folder("data");
        const std::string disk = m_root + "/disk";
        const std::string home = m_data + "/Trash";
        const int failed = onSmallDisk(disk, [&] {
            const std::string item = disk + "/sub/item";
            if (mkdir((disk + "/sub").c_str(), 0755) != 0 || mkdir(item.c_str(), 0755) != 0)
                return 2;
            // For link, the sticky folder gets another name and .Trash is made a link to it.
            const std::string sticky = shared == "link" ? disk + "/real-trash" : disk + "/.Trash";
            // mkdir's mode is cut by the umask, so chmod sets 0777 or 01777 exactly.
            if (!shared.isEmpty() && (mkdir(sticky.c_str(), 0777) != 0
                                      || chmod(sticky.c_str(), shared == "plain" ? 0777 : 01777) != 0))
                return 3;
            if (shared == "link" && symlink(sticky.c_str(), (disk + "/.Trash").c_str()) != 0)
                return 4;
            const platform::FolderId id = idOf(item);
            try {
                const platform::TrashedItem trashed = platform::moveToTrash(platform::measuredNow(item));
                const std::string trash = disk + "/" + expected.arg(getuid()).toStdString();
                if (trashed.file != trash + "/files/item" || !(idOf(trashed.file) == id))
                    return 5;
                // Relative to the file system's top, so it holds wherever that is mounted.
                if (restorePath(trashed.info) != "sub/item" || modeOf(trash) != 0700)
                    return 6;
            } catch (const platform::TrashRefusal &refusal) {
                std::fprintf(stderr, "refused: %s\n", refusal.what());
                return 7;
            }
            // Nothing may reach the home trash, and the item must be gone from its place.
            return exists(home) || exists(disk + "/sub/item") ? 8 : 0;
        });
        // -1 means no mount namespace could be had.
        if (failed < 0)
            QSKIP("no mount namespace here");
        QCOMPARE(failed, 0);
    }

    // A bind mount shows the home trash's device, but nothing can be renamed out of it: the item
    // goes to the trash at the top of the bind mount instead, never copied.
    void bindMountOfTheHomeFileSystem()
    {
        m_tree->file("shown/sub/item/inside.bin", 10);
        m_tree->folder("bind");
        m_tree->folder("data");
        const std::string bind = m_root + "/bind";
        const std::string shown = m_root + "/shown";
        const int failed = inPrivateMounts([&] {
            // Binds a folder of the tree's own file system, so the device matches the home
            // trash's.
            if (mount(shown.c_str(), bind.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return 77;
            const std::string item = bind + "/sub/item";
            const platform::FolderId id = idOf(item);
            try {
                const platform::TrashedItem trashed = platform::moveToTrash(platform::measuredNow(item));
                const std::string trash = bind + "/.Trash-" + std::to_string(getuid());
                if (trashed.file != trash + "/files/item" || !(idOf(trashed.file) == id))
                    return 2;
                if (restorePath(trashed.info) != "sub/item")
                    return 3;
            } catch (const platform::TrashRefusal &refusal) {
                std::fprintf(stderr, "refused: %s\n", refusal.what());
                return 4;
            }
            // The bind mount's folder holds it, as seen from where it is bound.
            if (!exists(shown + "/.Trash-" + std::to_string(getuid()) + "/files/item/inside.bin"))
                return 5;
            // Code 6 when the item stayed or the home trash received anything.
            return exists(item) || trashedIn(m_data + "/Trash") != 0 ? 6 : 0;
        });
        if (failed < 0 || failed == 77)
            QSKIP("no bind mount here");
        QCOMPARE(failed, 0);
    }

    // Without room for its restore information, the item stays where it is.
    void fullFileSystem()
    {
        m_tree->folder("disk");
        m_tree->folder("data");
        const std::string disk = m_root + "/disk";
        const int failed = onSmallDisk(disk, [&] {
            const std::string item = disk + "/item.bin";
            // An empty item is created before filling, so its own creation cannot fail for space.
            close(open(item.c_str(), O_WRONLY | O_CREAT, 0644));
            const platform::MeasuredItem measured = platform::measuredNow(item);
            // Filled after measuring, so the refusal must come from writing the restore
            // information.
            fill(disk);
            try {
                platform::moveToTrash(measured);
                return 1;
            } catch (const platform::TrashRefusal &refusal) {
                const std::string expected = "its restore information cannot be written: " + platform::systemReason(ENOSPC);
                if (refusal.what() != expected) {
                    std::fprintf(stderr, "refused: %s\n", refusal.what());
                    return 2;
                }
            }
            const std::string trash = disk + "/.Trash-" + std::to_string(getuid());
            // The item must remain, and the disk's trash must hold no half entry.
            return exists(item) && trashedIn(trash) == 0 ? 0 : 3;
        });
        if (failed < 0)
            QSKIP("no mount namespace here");
        QCOMPARE(failed, 0);
    }

    void deleteRemovesTheWholeItem_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<int>("depth"); // folders nested inside it
        QTest::newRow("file") << QByteArray("item.bin") << 0;
        QTest::newRow("nested folders") << QByteArray("item") << 3;
        // Deeper than the folders held open at once, so those above are found again.
        QTest::newRow("deep tree") << QByteArray("item") << 200;
        QTest::newRow("name that is not UTF-8") << QByteArray("caf\xE9-\xFF") << 2;
    }

    // Everything beneath goes, links as themselves: their targets stay.
    void deleteRemovesTheWholeItem()
    {
        QFETCH(QByteArray, item);
        QFETCH(int, depth);
        m_tree->file("outside/kept.bin", 7);
        m_tree->folder("outside/folder");
        // Each level below adds a folder d with one f.bin; for depth 3 that is item, item/d and
        // item/d/d.
        QByteArray path = "W/" + item;
        if (depth == 0) {
            m_tree->file(path, 5);
        } else {
            m_tree->file(path + "/top.bin", 5);
            // Links to a file and a folder outside W: the delete removes the links and leaves
            // their targets.
            m_tree->symlink(path + "/to-file", QByteArray::fromStdString(m_root + "/outside/kept.bin"));
            m_tree->symlink(path + "/to-folder", QByteArray::fromStdString(m_root + "/outside/folder"));
            for (int level = 1; level < depth; ++level) {
                path += "/d";
                m_tree->file(path + "/f.bin", 1);
            }
        }
        const std::string target = m_root + "/W/" + item.toStdString();
        const platform::Removed removed = platform::removeMeasured(platform::measuredNow(target));
        // The item plus depth-1 nested d folders, e.g. 3 for depth 3; the single file counts no
        // folder.
        QCOMPARE(removed.folders, std::uint64_t(depth));
        // top.bin, the two links and one file in each folder below.
        QCOMPARE(removed.files, std::uint64_t(depth == 0 ? 1 : depth + 2));
        QVERIFY(!exists(target));
        // Only the item goes; its parent W stays.
        QVERIFY(exists(m_root + "/W"));
        QVERIFY(exists(m_root + "/outside/kept.bin"));
        QVERIFY(exists(m_root + "/outside/folder"));
    }

    void deleteRefusesWhatChanged_data()
    {
        QTest::addColumn<bool>("flipping"); // on a thread of its own; else swapped once
        QTest::newRow("parent swapped for a link") << false;
        QTest::newRow("parent flipping with a link") << true;
    }

    // The item whose parent is swapped for a link to another folder of the same name: the other
    // folder's item never goes, and the measured one only as itself.
    void deleteRefusesWhatChanged()
    {
        QFETCH(bool, flipping);
        m_tree->file("other/P/item/other.bin", 6);
        m_tree->folder("W/P");
        const std::string parent = m_root + "/W/P";
        // P.link points at the look-alike other/P. RENAME_EXCHANGE swaps the two names atomically,
        // so P is always either the real folder or the link.
        const std::string link = m_root + "/W/P.link";
        QCOMPARE(symlink((m_root + "/other/P").c_str(), link.c_str()), 0);
        const auto flip = [&] { renameat2(AT_FDCWD, parent.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE); };
        // Flipping races 200 removals against the swap; otherwise a single swap comes before the
        // one removal.
        const int attempts = flipping ? 200 : 1;
        int removed = 0;
        int refused = 0;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            // Recreated every round, since a successful removal took it away.
            m_tree->file("W/P/item/measured.bin", 50);
            const platform::MeasuredItem measured = platform::measuredNow(parent + "/item");
            // Atomic because the flipper thread reads it while this thread sets it.
            std::atomic<bool> stop = false;
            std::thread flipper;
            if (flipping)
                flipper = std::thread([&] {
                    while (!stop)
                        flip();
                });
            else
                flip();
            bool gone = false;
            try {
                platform::removeMeasured(measured);
                gone = true;
                ++removed;
            } catch (const platform::TrashRefusal &refusal) {
                QVERIFY2(std::string(refusal.what()).starts_with("it changed since it was measured"), refusal.what());
                ++refused;
            }
            stop = true;
            if (flipper.joinable())
                flipper.join();
            // If the round ended with P as the link, one more swap puts the real folder back under
            // its name for the checks and the next round.
            struct stat st;
            if (lstat(parent.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
                flip();
            // Removed means measured.bin went; refused means it stayed.
            QCOMPARE(exists(parent + "/item/measured.bin"), !gone);
            QVERIFY(exists(m_root + "/other/P/item/other.bin"));
        }
        QCOMPARE(removed + refused, attempts);
        // A single swap made before removal must always be refused.
        if (!flipping)
            QCOMPARE(refused, 1);
    }

    // A mount inside is not entered: the delete stops there and says so, and the mount keeps
    // what it holds. The item itself a mount point is refused.
    void deleteStopsAtAMountPoint_data()
    {
        QTest::addColumn<bool>("itemMounted");
        QTest::newRow("mount point inside") << false;
        QTest::newRow("the item a mount point") << true;
    }

    void deleteStopsAtAMountPoint()
    {
        QFETCH(bool, itemMounted);
        m_tree->file("W/item/mnt/.keep", 0);
        m_tree->folder("W/item/mnt");
        const std::string item = m_root + "/W/item";
        const std::string mounted = itemMounted ? item : item + "/mnt";
        const int failed = inPrivateMounts([&] {
            // The tmpfs covers either the item itself or mnt inside it; 77 reports a failed mount.
            if (mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=64k") != 0)
                return 77;
            // inside.bin lives in the mount, so its survival shows the delete did not enter it.
            const int fd = open((mounted + "/inside.bin").c_str(), O_WRONLY | O_CREAT, 0644);
            close(fd);
            try {
                platform::removeMeasured(platform::measuredNow(item));
                return 1;
            } catch (const platform::TrashRefusal &) {
                // A TrashRefusal is right only when the item itself is the mount point.
                if (!itemMounted)
                    return 2;
            } catch (const platform::RemovalStopped &stopped) {
                // A stop is right only for the inner mount; it must name that mount point and
                // begin with the expected reason.
                if (itemMounted || stopped.at != mounted || !std::string(stopped.what()).starts_with("it is a mount point"))
                    return 3;
            }
            return exists(mounted + "/inside.bin") ? 0 : 4;
        });
        if (failed < 0 || failed == 77)
            QSKIP("no mount namespace here");
        QCOMPARE(failed, 0);
    }

    // The first failure stops the delete; what went and what stayed are told.
    void deleteStopsAtTheFirstFailure()
    {
        // locked holds deeper, which holds d.bin.
        m_tree->file("W/item/locked/deeper/d.bin", 3);
        const std::string item = m_root + "/W/item";
        const platform::MeasuredItem measured = platform::measuredNow(item);
        // Measured before the lock. deeper stays writable, so d.bin can go, but removing deeper
        // needs write permission on locked.
        QCOMPARE(chmod((item + "/locked").c_str(), 0555), 0);
        const int failed = withoutPermissionOverride([&] {
            try {
                platform::removeMeasured(measured);
                return 1;
            } catch (const platform::RemovalStopped &stopped) {
                // The stop must name deeper, the first item that could not go, with the EACCES
                // reason.
                if (stopped.at != item + "/locked/deeper" || stopped.what() != platform::systemReason(EACCES))
                    return 2;
                // Exactly d.bin, and no folder, went before the stop.
                return stopped.removed.files == 1 && stopped.removed.folders == 0 ? 0 : 3;
            }
        });
        // Write permission comes back before the checks, which leave the test on failure.
        chmod((item + "/locked").c_str(), 0755);
        QCOMPARE(failed, 0);
        QVERIFY(exists(item + "/locked/deeper"));
        QVERIFY(!exists(item + "/locked/deeper/d.bin"));
    }

private:
    // HOME as it was when the test case started.
    QByteArray m_home;
    std::unique_ptr<Tree> m_tree;
    // The tree's root with links resolved.
    std::string m_root;
    // Where XDG_DATA_HOME points; rows without a data home repoint it under the substitute HOME.
    std::string m_data;
};

QTEST_GUILESS_MAIN(TestTrash)
#include "tst_trash.moc"
