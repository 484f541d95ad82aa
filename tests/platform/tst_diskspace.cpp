/*
 * Checks that the platform disk-space queries report size, used and free bytes from statvfs, give
 * up on a path whose call never returns, and turn used and free into a percentage. fakeStatvfs
 * replaces statvfs: it passes every path except /mnt/dead to smallDisk, and blocks /mnt/dead until
 * g_deadReleased is set. The blocked call outlives deadMountDoesNotHang, so cleanupTestCase has to
 * release it at the end.
 */
#include "platform/FreeSpace.h"

#include <QTest>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <sys/statvfs.h>

using namespace std::chrono_literals;
using platform::SpaceAnswer;

namespace {

// A network mount whose server has gone: the call returns only when the test lets it.
std::mutex g_deadLock;
std::condition_variable g_deadWakes;
bool g_deadReleased = false;
std::atomic<int> g_deadCalls{0};

// Declared ahead because fakeStatvfs, above its definition, calls it.
int smallDisk(const char *, struct statvfs *fs);

// "/mnt/dead" hangs; anything else is a small disk.
int fakeStatvfs(const char *path, struct statvfs *fs)
{
    if (std::string_view(path) != "/mnt/dead")
        return smallDisk(path, fs);
    // Counted before blocking, so the test can prove a second ask made no new call.
    ++g_deadCalls;
    std::unique_lock<std::mutex> waiting(g_deadLock);
    // The predicate keeps a spurious wakeup from ending the wait before the release.
    g_deadWakes.wait(waiting, [] { return g_deadReleased; });
    errno = EIO;
    return -1;
}

int smallDisk(const char *, struct statvfs *fs)
{
    *fs = {};
    fs->f_frsize = 4096;
    fs->f_blocks = 1000;
    fs->f_bfree = 300;
    fs->f_bavail = 250; // 50 blocks kept for root
    return 0;
}

} // namespace

class TestDiskSpace : public QObject {
    Q_OBJECT
private slots:
    void answers();
    void deadMountDoesNotHang();
    void usedPercent_data();
    void usedPercent();
    void cleanupTestCase();
};

void TestDiskSpace::answers()
{
    const SpaceAnswer small = platform::askDiskSpace("/small", 10s, smallDisk);
    QCOMPARE(small.state, SpaceAnswer::Answered);
    QCOMPARE(small.space.size, 4096000u);
    // Used comes from f_bfree (1000 - 300 = 700 blocks) and free from f_bavail (250), so the 50
    // reserved blocks count as neither.
    QCOMPARE(small.space.used, 700u * 4096);
    QCOMPARE(small.space.free, 250u * 4096);

    struct statvfs direct = {};
    QCOMPARE(statvfs("/", &direct), 0);
    const SpaceAnswer root = platform::askDiskSpace("/", 60s);
    QCOMPARE(root.state, SpaceAnswer::Answered);
    // Root's size differs between machines, so it is checked against a direct statvfs call.
    QCOMPARE(root.space.size, std::uint64_t(direct.f_blocks) * direct.f_frsize);

    const SpaceAnswer missing = platform::askDiskSpace("/nonexistent/folder", 60s);
    QCOMPARE(missing.state, SpaceAnswer::Failed);
    QCOMPARE(missing.error, ENOENT);
}

void TestDiskSpace::deadMountDoesNotHang()
{
    const SpaceAnswer first = platform::askDiskSpace("/mnt/dead", 50ms, fakeStatvfs);
    // The 50 ms run out while fakeStatvfs is still blocked.
    QCOMPARE(first.state, SpaceAnswer::NotAnswering);
    // Asked again, with others, it waits for the call already made rather than leaving one more
    // thread stuck, and the others answer meanwhile.
    const std::vector<SpaceAnswer> again = platform::askDiskSpaces({"/small", "/mnt/dead", "/other"}, 500ms, fakeStatvfs);
    QCOMPARE(again.size(), 3u);
    QCOMPARE(again[0].state, SpaceAnswer::Answered);
    QCOMPARE(again[1].state, SpaceAnswer::NotAnswering);
    QCOMPARE(again[2].state, SpaceAnswer::Answered);
    QCOMPARE(g_deadCalls.load(), 1);
}

void TestDiskSpace::usedPercent_data()
{
    QTest::addColumn<quint64>("used");
    QTest::addColumn<quint64>("free");
    QTest::addColumn<int>("percent");

    QTest::newRow("empty file system") << quint64(0) << quint64(0) << 0;
    QTest::newRow("nothing used") << quint64(0) << quint64(100) << 0;
    QTest::newRow("a little rounds up") << quint64(1) << quint64(1000) << 1;
    QTest::newRow("exact") << quint64(1) << quint64(3) << 25;
    QTest::newRow("full") << quint64(100) << quint64(0) << 100;
    // The size passed in wraps around, yet the row expects 50, which is used over used plus free.
    QTest::newRow("huge") << quint64(UINT64_MAX) << quint64(UINT64_MAX) << 50;
}

void TestDiskSpace::usedPercent()
{
    QFETCH(quint64, used);
    QFETCH(quint64, free);
    QTEST(platform::usedPercent({used + free, used, free}), "percent");
}

void TestDiskSpace::cleanupTestCase()
{
    {
        // Set under the lock so the waiting predicate cannot miss it before the notify.
        const std::lock_guard<std::mutex> guard(g_deadLock);
        g_deadReleased = true;
    }
    g_deadWakes.notify_all();
}

QTEST_GUILESS_MAIN(TestDiskSpace)
#include "tst_diskspace.moc"
