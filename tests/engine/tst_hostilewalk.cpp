#include "FreshProcess.h"
#include "Patience.h"
#include "PrivateMounts.h"
#include "Tree.h"
#include "engine/measure/MeasureBeneath.h"
#include "engine/measure/SizeEngine.h"
#include "platform/DirReader.h"

#include <QTest>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Makes top with `wide` subfolders, each the top of a tree in which every folder has `branches`
// subfolders, `depth` levels down, and a file of 3 bytes in every folder. Returns how many
// folders it made, top included.
int makeWideTree(const Tree &t, const QByteArray &top, int wide, int branches, int depth)
{
    int folders = 0;
    const std::function<void(const QByteArray &, int, int)> make = [&](const QByteArray &path, int subfolders,
                                                                     int levels) {
        t.file(path + "/f", 3);
        ++folders;
        for (int i = 0; levels > 0 && i < subfolders; ++i)
            make(path + "/" + QByteArray::number(i), branches, levels - 1);
    };
    make(top, wide, depth + 1);
    return folders;
}

// Runs work in a child process, which a hang cannot keep from ending: it dies of its alarm.
// Returns what work returned, or -1 when the child did not end by itself.
int inChild(const std::function<int()> &work)
{
    const pid_t child = fork();
    if (child == 0) {
        alarm(PatienceMs / 1000);
        _exit(work());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The sanitizers reserve far more address space than a limit on it would leave.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
constexpr bool Sanitized = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool Sanitized = false;
#endif

// The bytes this process maps now.
std::uint64_t mappedBytes()
{
    std::uint64_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// Makes links l0, l1 ... in folder, and a hook that, the first time it is told of a file, puts a
// folder in each link's place.
MatchingFileHook linksBecomingFolders(const Tree &t, const QByteArray &folder, int links, std::once_flag &once)
{
    for (int i = 0; i < links; ++i) {
        t.symlink(folder + "/l" + QByteArray::number(i), "x");
        t.folder("spare/d" + QByteArray::number(i));
    }
    return [&t, folder, links, &once](std::size_t, std::string_view, const char *, const platform::FileStat &,
                                      platform::FolderId) {
        std::call_once(once, [&] {
            for (int i = 0; i < links; ++i) {
                const std::string link = t.path(folder + "/l" + QByteArray::number(i));
                unlink(link.c_str());
                rename(t.path("spare/d" + QByteArray::number(i)).c_str(), link.c_str());
            }
        });
    };
}

// What walkThrough() returns when this system cannot make the case.
constexpr int CannotRunHere = -2;

enum class Hostile {
    InheritedDescriptors,
    AddressSpaceLimited,
    SelfBindMount,
    FolderSwappedForLink,
    LooseLinkSwappedForFolder,
    FoldersVanish,
    LinkAndFolderFlip
};

// What a walk meets in each case, and what it must measure all the same. 0 when it did.
int walkThrough(Hostile hostile, int threads, QByteArray &why)
{
    Tree t;
    SizeEngine engine;
    engine.setThreadCount(threads);
    switch (hostile) {
    case Hostile::InheritedDescriptors: {
        // The process holds 31 of its 32 descriptors before the walk begins, as one started by a
        // program that leaks them would: the walk has one to go from folder to folder with.
        const int folders = makeWideTree(t, "W", 6, 3, 5);
        return inChild([&] {
            // The sanitizers' check of a thread's start-up state needs a descriptor of its own the
            // first time it meets that type; met here, it is known before the descriptors run out.
            SizeEngine first;
            first.setThreadCount(threads);
            first.measureFolder(t.path("W"), false, "*");
            const struct rlimit limit = {32, 32};
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
                return 97;
            for (int fd = dup(0); fd >= 0 && fd < 30; fd = dup(0)) {
            }
            const std::uint64_t waits = Walker::descriptorWaits();
            const FolderMeasure measured = engine.measureFolder(t.path("W"), true, "*");
            if (measured.bytes != 3 * folders || measured.unreadable.count != 0)
                return 1;
            // The one descriptor left goes from folder to folder of one thread, which gives it
            // back to itself at once: none other could.
            return Walker::descriptorWaits() == waits ? 0 : 3;
        });
    }
    case Hostile::AddressSpaceLimited: {
        // The process may map 64 MiB beyond what it maps already, as under "ulimit -v" when the
        // libraries take most of it: less than 16 threads' default stacks and malloc arenas.
        if (Sanitized) {
            why = "the sanitizers need more address space than a limit leaves";
            return CannotRunHere;
        }
        const int folders = makeWideTree(t, "W", 16, 4, 4);
        return inChild([&] {
            const rlim_t bytes = mappedBytes() + 64 * 1024 * 1024;
            const struct rlimit limit = {bytes, bytes};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                return 97;
            try {
                ScanProgress quiet;
                const MeasureRequest request(t.path("W"), {QStringLiteral("All files"), "*", {}}, {});
                const Beneath beneath = measureBeneath(engine, request, false, quiet);
                return beneath.total == 3 * folders && beneath.unreadable.count == 0 ? 0 : 1;
            } catch (const std::bad_alloc &) {
                return 4;
            }
        });
    }
    case Hostile::SelfBindMount: {
        // A is bound onto its own subfolder b: measured from b or from A, A counts once.
        t.file("A/ten.bin", 10);
        t.folder("A/b");
        const std::string a = t.path("A");
        const int result = inPrivateMounts([&] {
            if (mount(a.c_str(), (a + "/b").c_str(), nullptr, MS_BIND, nullptr) != 0)
                return 77;
            if (engine.GetDirweight(a + "/b", true, "*") != 0)
                return 1;
            return engine.GetDirweight(a, false, "*") == 10 ? 0 : 2;
        });
        if (result < 0 || result == 77)
            why = "no mount namespace here";
        return result < 0 || result == 77 ? CannotRunHere : result;
    }
    case Hostile::FolderSwappedForLink: {
        // As the first file of S is counted, each link listed beside it becomes a folder.
        constexpr int Links = 50;
        t.file("A/S/one.bin", 1000);
        std::once_flag swap;
        const MatchingFileHook swapping = linksBecomingFolders(t, "A/S", Links, swap);
        WalkObserver quiet;
        const MeasureRequest request(t.path("A"), {QStringLiteral("All files"), "*", {}}, {});
        const FolderMeasure measured = engine.measureFolders(request, {t.path("A")}, false, quiet, swapping).front();
        // Only a link counted before the swap adds anything beside the file: its one byte.
        why = QByteArray::number(measured.bytes);
        return measured.bytes >= 1000 && measured.bytes <= 1001 && measured.unreadable.count == 0 ? 0 : 1;
    }
    case Hostile::LooseLinkSwappedForFolder: {
        // As the first file lying directly in A is counted, each link beside it becomes a folder;
        // A's subfolders were listed before.
        constexpr int Links = 20;
        for (int i = 0; i < 20; ++i)
            t.file("A/f" + QByteArray::number(i), 50);
        std::once_flag swap;
        const MatchingFileHook swapping = linksBecomingFolders(t, "A", Links, swap);
        ScanProgress quiet;
        const MeasureRequest request(t.path("A"), {QStringLiteral("All files"), "*", {}}, {});
        const Beneath beneath = measureBeneath(engine, request, false, quiet, swapping);
        // Only the links counted before the swap add anything beside the files: a byte each.
        why = QByteArray::number(beneath.total);
        return beneath.total >= 1000 && beneath.total <= 1000 + Links && beneath.unreadable.count == 0 ? 0 : 1;
    }
    case Hostile::FoldersVanish: {
        // As the first file is counted, half of the folders are removed, wherever the walk is.
        int kept = 0;
        for (int i = 0; i < 20; ++i) {
            kept += makeWideTree(t, "A/k" + QByteArray::number(i), 3, 2, 1);
            makeWideTree(t, "A/v" + QByteArray::number(i), 3, 2, 1);
        }
        std::once_flag removal;
        const MatchingFileHook removing = [&](std::size_t, std::string_view, const char *, const platform::FileStat &,
                                                  platform::FolderId) {
            std::call_once(removal, [&] {
                for (int i = 0; i < 20; ++i)
                    std::filesystem::remove_all(t.path("A/v" + QByteArray::number(i)));
            });
        };
        WalkObserver quiet;
        const MeasureRequest request(t.path("A"), {QStringLiteral("All files"), "*", {}}, {});
        const FolderMeasure measured = engine.measureFolders(request, {t.path("A")}, false, quiet, removing).front();
        why = QByteArray::number(measured.unreadable.count) + " unreadable, "
              + QByteArray::number(measured.bytes) + " bytes";
        return measured.unreadable.count == 0 && measured.bytes >= 3 * kept && measured.bytes <= 6 * kept ? 0 : 1;
    }
    case Hostile::LinkAndFolderFlip: {
        // While A is measured again and again, links and empty folders keep trading places under
        // a few names beside 3000 bytes of files. Whatever a name is when the walk lists it, opens
        // it or reads its status, it adds the link's one byte, once among the loose files and once
        // as a subfolder at most, or nothing; never a folder's own size.
        constexpr int Rounds = 1000;
        constexpr int Names = 8;
        t.file("A/one.bin", 1000);
        t.file("A/S/two.bin", 2000);
        std::vector<std::pair<std::string, std::string>> places;
        for (int i = 0; i < Names; ++i) {
            const QByteArray name = "x" + QByteArray::number(i);
            t.folder("A/" + name);
            t.symlink("spare/" + name, ".");
            places.emplace_back(t.path("A/" + name), t.path("spare/" + name));
        }
        const auto trade = [](const std::pair<std::string, std::string> &place) {
            return renameat2(AT_FDCWD, place.first.c_str(), AT_FDCWD, place.second.c_str(), RENAME_EXCHANGE) == 0;
        };
        if (!trade(places.front())) {
            why = "no exchanging rename here";
            return CannotRunHere;
        }
        std::atomic<bool> stop{false};
        std::thread flipper([&] {
            while (!stop.load(std::memory_order_relaxed)) {
                for (const auto &place : places)
                    trade(place);
            }
        });
        const MeasureRequest request(t.path("A"), {QStringLiteral("All files"), "*", {}}, {});
        ScanProgress quiet;
        const auto right = [](std::int64_t total) { return total >= 3000 && total <= 3000 + 2 * Names; };
        int round = 0;
        std::int64_t total = 3000;
        for (; round < Rounds && right(total); ++round)
            total = measureBeneath(engine, request, false, quiet).total;
        stop = true;
        flipper.join();
        why = QByteArray::number(total) + " bytes in round " + QByteArray::number(round);
        return right(total) ? 0 : 1;
    }
    }
    return 2;
}

} // namespace

Q_DECLARE_METATYPE(Hostile)

class TestHostileWalk : public QObject {
    Q_OBJECT

private slots:
    // With room in the descriptor budget, every folder is opened once, by the thread that walks
    // it: none is handed over closed and opened again by its path.
    void eachFolderOpenedOnce_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("1 thread") << 1;
        QTest::newRow("4 threads") << 4;
    }

    void eachFolderOpenedOnce()
    {
        QFETCH(int, threads);
        Tree t;
        const int folders = makeWideTree(t, "W", 8, 3, 4);
        SizeEngine engine;
        engine.setThreadCount(threads);
        const std::uint64_t before = platform::DirReader::openedCount();
        QCOMPARE(engine.GetDirweight(t.path("W"), false, "*"), 3 * folders);
        QCOMPARE(platform::DirReader::openedCount() - before, std::uint64_t(folders));
    }

    // What a hostile system does to a walk neither hangs it nor changes what it counts, on one
    // thread or on many.
    void hostileCases_data()
    {
        QTest::addColumn<Hostile>("hostile");
        QTest::addColumn<int>("threads");
        const std::pair<const char *, Hostile> cases[] = {
            {"descriptors inherited", Hostile::InheritedDescriptors},
            {"address space limited", Hostile::AddressSpaceLimited},
            {"folder bound onto its own subfolder", Hostile::SelfBindMount},
            {"folder swapped in for a link after the listing", Hostile::FolderSwappedForLink},
            {"folder swapped in for a loose link after the listing", Hostile::LooseLinkSwappedForFolder},
            {"folders removed during the walk", Hostile::FoldersVanish},
            {"link and folder trading places", Hostile::LinkAndFolderFlip},
        };
        for (const auto &[name, hostile] : cases) {
            for (const int threads : {1, 16}) {
                const QByteArray row = QByteArray(name) + ", " + QByteArray::number(threads)
                                       + (threads == 1 ? " thread" : " threads");
                QTest::newRow(row.constData()) << hostile << threads;
            }
        }
    }

    void hostileCases()
    {
        RUN_IN_FRESH_PROCESS();
        QFETCH(Hostile, hostile);
        QFETCH(int, threads);
        QByteArray why;
        const int result = walkThrough(hostile, threads, why);
        if (result == CannotRunHere)
            QSKIP(why.constData());
        QVERIFY2(result == 0, (QByteArray::number(result) + ": " + why).constData());
    }
};

QTEST_APPLESS_MAIN(TestHostileWalk)
#include "tst_hostilewalk.moc"
