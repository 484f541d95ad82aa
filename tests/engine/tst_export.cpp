/*
 * Tests exportScan by parsing its output with a JSON reader of its own and walking the tree it
 * yields. JsonReader builds Json values, keeping string bytes as they are. rootOf checks the
 * four-item header and returns the root folder: an array whose first element is its info object
 * and whose rest are its items. itemOf and itemAt find items by name, and canonical renders a tree
 * independent of item and field order, so exports from different thread counts can be compared.
 * Each case builds a Fixture tree, exports it and checks the fields against stat results, options,
 * failures and what ncdu or gdu read back.
 */
#include "FreshProcess.h"
#include "PrivateMounts.h"
#include "Tree.h"
#include "engine/export/ExportWalk.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A JSON value as an export holds it. Strings keep their bytes: an export writes the bytes of a
// name that is not UTF-8 as they are, which a strict reader such as QJsonDocument refuses.
struct Json {
    // kind says which member carries the value: number for Number and Bool (1 or 0), text for
    // String, items for Array, fields for Object.
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    std::int64_t number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    bool has(const std::string &key) const { return fields.contains(key); }
    const Json &operator[](const std::string &key) const { return fields.at(key); }
    // A missing key reads as 0, so an absent flag and a zero look alike; operator[] throws
    // std::out_of_range instead.
    std::int64_t value(const std::string &key) const { return has(key) ? fields.at(key).number : 0; }
};

// Recursive-descent parser. m_at is the byte position, advanced by every read; failures it detects
// throw std::runtime_error naming that position.
class JsonReader {
public:
    explicit JsonReader(const std::string &text) : m_text(text) {}

    Json document()
    {
        // Only blanks may follow the top-level value.
        Json value = read();
        skipBlanks();
        if (m_at != m_text.size())
            fail("text after the value");
        return value;
    }

private:
    [[noreturn]] void fail(const char *what) const
    {
        throw std::runtime_error(std::string(what) + " at byte " + std::to_string(m_at));
    }
    void skipBlanks()
    {
        while (m_at < m_text.size() && std::string_view(" \t\r\n").find(m_text[m_at]) != std::string_view::npos)
            ++m_at;
    }
    char next()
    {
        // Throws at the end of the text, so no caller reads past it.
        if (m_at >= m_text.size())
            fail("end of text");
        return m_text[m_at++];
    }
    void expect(std::string_view word)
    {
        if (m_text.compare(m_at, word.size(), word) != 0)
            fail("unknown word");
        m_at += word.size();
    }
    // Four hex digits in either case: c | 0x20 lowers a letter, so 'B' and 'b' both give 11, and
    // "00e9" gives 233.
    unsigned hex4()
    {
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = next();
            value = value * 16 + static_cast<unsigned>(std::isdigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        return value;
    }
    // Encodes a code point in one to four bytes by its range: 0xe9 becomes 0xc3 0xa9.
    static void appendUtf8(std::string &out, unsigned code)
    {
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xc0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xe0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
        } else {
            out.push_back(static_cast<char>(0xf0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
        }
    }
    // Called after the opening quote. Unescaped bytes are copied as they are, which keeps a name
    // that is not UTF-8 intact.
    std::string string()
    {
        std::string out;
        for (;;) {
            const char c = next();
            if (c == '"')
                return out;
            // JSON requires bytes below 0x20 to be escaped, so a raw one is an error.
            if (static_cast<unsigned char>(c) < 0x20)
                fail("a control character in a string");
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            const char escaped = next();
            switch (escaped) {
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'r': out.push_back('\r'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'u': {
                unsigned code = hex4();
                if (code >= 0xd800 && code < 0xdc00) {
                    expect("\\u");
                    code = 0x10000 + ((code - 0xd800) << 10) + (hex4() - 0xdc00);
                }
                appendUtf8(out, code);
                break;
            }
            // Any other escape stands for the character itself, as with \" and \\.
            default: out.push_back(escaped);
            }
        }
    }
    Json read()
    {
        skipBlanks();
        Json value;
        const char c = next();
        if (c == '[' || c == '{') {
            value.kind = c == '[' ? Json::Array : Json::Object;
            skipBlanks();
            // An empty array or object closes at once; otherwise values and commas alternate until
            // the closing bracket.
            if (m_text[m_at] == (c == '[' ? ']' : '}')) {
                ++m_at;
                return value;
            }
            for (;;) {
                if (c == '[') {
                    value.items.push_back(read());
                } else {
                    skipBlanks();
                    if (next() != '"')
                        fail("a key that is no string");
                    const std::string key = string();
                    skipBlanks();
                    if (next() != ':')
                        fail("no colon");
                    // A repeated key keeps its last value.
                    value.fields[key] = read();
                }
                skipBlanks();
                const char after = next();
                if (after == (c == '[' ? ']' : '}'))
                    return value;
                if (after != ',')
                    fail("no comma");
            }
        }
        if (c == '"') {
            value.kind = Json::String;
            value.text = string();
        } else if (c == '-' || std::isdigit(c)) {
            value.kind = Json::Number;
            // from steps back one byte to include the minus or digit already consumed; only an
            // optional minus and digits are read, into int64.
            const std::size_t from = m_at - 1;
            while (m_at < m_text.size() && std::isdigit(m_text[m_at]))
                ++m_at;
            value.number = std::stoll(m_text.substr(from, m_at - from));
        } else if (c == 't' || c == 'f') {
            value.kind = Json::Bool;
            expect(c == 't' ? "rue" : "alse");
            value.number = c == 't';
        } else {
            // Steps back over the first character so that expect matches the whole word "null";
            // anything else fails as an unknown word.
            --m_at;
            expect("null");
        }
        return value;
    }

    // The text is borrowed, not copied, so it must outlive the reader.
    const std::string &m_text;
    std::size_t m_at = 0;
};

// The export's root folder, after checking its header.
Json rootOf(const std::string &text)
{
    Json document = JsonReader(text).document();
    // The header is a four-item array: 1, 2, an object whose progname is dirweight-report, and the
    // root folder as an array.
    if (document.kind != Json::Array || document.items.size() != 4 || document.items[0].number != 1
        || document.items[1].number != 2 || document.items[2]["progname"].text != "dirweight-report"
        || document.items[3].kind != Json::Array)
        throw std::runtime_error("not an export of ours");
    return std::move(document.items[3]);
}

// The info object of an item, a folder's or a file's.
const Json &infoOf(const Json &item)
{
    // A folder is an array whose first element is its info object; a file is its info object
    // alone.
    return item.kind == Json::Array ? item.items.front() : item;
}

// The item of folder named name; throws when there is none.
const Json &itemOf(const Json &folder, const std::string &name)
{
    // Starts at 1 to skip the folder's own info.
    for (std::size_t i = 1; i < folder.items.size(); ++i) {
        if (infoOf(folder.items[i])["name"].text == name)
            return folder.items[i];
    }
    throw std::runtime_error("no item named " + name);
}

// An item by its path of names below folder, "a/b/c".
const Json &itemAt(const Json &folder, const std::string &path)
{
    const std::size_t slash = path.find('/');
    const Json &first = itemOf(folder, path.substr(0, slash));
    // "a/b/again" finds a, then b inside it, then again inside b.
    return slash == std::string::npos ? first : itemAt(first, path.substr(slash + 1));
}

// The same text for the same tree, whatever the order of the items and of the fields.
std::string canonical(const Json &value)
{
    switch (value.kind) {
    case Json::Array: {
        std::vector<std::string> items;
        for (const Json &item : value.items)
            items.push_back(canonical(item));
        // The first element, a folder's info, stays in front; the rest are sorted by their
        // rendered text, so item order drops out. Objects come out in key order because std::map
        // iterates sorted.
        std::sort(items.begin() + (items.empty() ? 0 : 1), items.end());
        std::string out = "[";
        for (const std::string &item : items)
            out += item + ",";
        return out + "]";
    }
    case Json::Object: {
        std::string out = "{";
        for (const auto &[key, field] : value.fields)
            out += key + ":" + canonical(field) + ",";
        return out + "}";
    }
    case Json::String:
        return "\"" + value.text + "\"";
    default:
        return std::to_string(value.number);
    }
}

std::string exported(const std::string &folder, const MeasureOptions &options = {}, int threads = 1)
{
    // Runs an uncancelled export into memory with fixed program info, so two calls on the same
    // tree give comparable text.
    MemoryOutput output;
    const std::atomic<bool> cancel{false};
    exportScan(folder, options, output, {"dirweight-report", "9.9", 1700000000}, cancel, threads);
    return output.bytes();
}

bool writeData(const std::string &path, std::size_t bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string data(bytes, 'x');
    const bool written = fd >= 0 && write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    // Closes whenever the open succeeded, even after a short write; true only if open, one full
    // write and close all succeeded.
    return fd >= 0 && close(fd) == 0 && written;
}

// A folder made for one case, with the bytes of its path.
struct Fixture {
    Tree tree;
    // Initialised after tree, by declaration order, so the fixture's folder already exists.
    std::string root = tree.root();
    std::string path(const std::string &relative) const { return root + "/" + relative; }
};

// Where a case keeps an export outside the folder it exports.
bool save(const QString &path, const std::string &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.data(), qint64(text.size())) == qint64(text.size());
}

} // namespace

class TestExport : public QObject {
    Q_OBJECT

private slots:
    void foldersFilesAndTheirFields_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("one thread") << 1;
        QTest::newRow("four threads") << 4;
    }

    void foldersFilesAndTheirFields()
    {
        QFETCH(int, threads);
        Fixture t;
        QVERIFY(mkdir(t.path("a").c_str(), 0755) == 0 && mkdir(t.path("a/b").c_str(), 0755) == 0);
        QVERIFY(writeData(t.path("a/data"), 10000));
        // A hard link gives a/data a second name, so both items should report nlink 2, the same
        // inode and hlnkc.
        QVERIFY(link(t.path("a/data").c_str(), t.path("a/b/again").c_str()) == 0);
        const int fd = open(t.path("sparse").c_str(), O_WRONLY | O_CREAT, 0644);
        // Four bytes written and the file extended to 8 MiB: asize is 8 << 20 while the blocks
        // used stay far below that, checked as under 1 MiB.
        QVERIFY(fd >= 0 && write(fd, "data", 4) == 4 && ftruncate(fd, 8 << 20) == 0 && close(fd) == 0);
        QVERIFY(symlink("a/data", t.path("link").c_str()) == 0);
        QVERIFY(mkfifo(t.path("pipe").c_str(), 0644) == 0);
        QVERIFY(mkdir(t.path("empty").c_str(), 0755) == 0);

        const Json root = rootOf(exported(t.root, {}, threads));
        struct stat st;
        QVERIFY(stat(t.root.c_str(), &st) == 0);
        QCOMPARE(infoOf(root)["name"].text, t.root);
        QCOMPARE(infoOf(root).value("dev"), static_cast<std::int64_t>(st.st_dev));
        QCOMPARE(infoOf(root).value("asize"), static_cast<std::int64_t>(st.st_size));
        // Six elements: the root's info, then a, sparse, link, pipe and empty.
        QCOMPARE(root.items.size(), std::size_t(6));

        const Json &data = itemAt(root, "a/data");
        const Json &again = itemAt(root, "a/b/again");
        QVERIFY(stat(t.path("a/data").c_str(), &st) == 0);
        // Both names of the linked file report the same fields; dsize is the block count times
        // 512.
        for (const Json *name : {&data, &again}) {
            QCOMPARE(name->value("asize"), 10000);
            QCOMPARE(name->value("dsize"), static_cast<std::int64_t>(st.st_blocks) * 512);
            QCOMPARE(name->value("ino"), static_cast<std::int64_t>(st.st_ino));
            QCOMPARE(name->value("nlink"), 2);
            QVERIFY((*name)["hlnkc"].number);
            QVERIFY(!name->has("notreg") && !name->has("dev"));
        }
        const Json &sparse = itemOf(root, "sparse");
        QCOMPARE(sparse.value("asize"), 8 << 20);
        QVERIFY(sparse.value("dsize") < (1 << 20));
        // A file with a single link carries neither ino nor nlink.
        QVERIFY(!sparse.has("ino") && !sparse.has("nlink"));
        QVERIFY(itemOf(root, "link")["notreg"].number);
        // A symlink's asize is the length of its target, "a/data", which is 6 bytes.
        QCOMPARE(itemOf(root, "link").value("asize"), 6);
        QVERIFY(itemOf(root, "pipe")["notreg"].number);
        QCOMPARE(itemOf(root, "empty").kind, Json::Array);
        QCOMPARE(itemOf(root, "empty").items.size(), std::size_t(1));
        // dev is written only where the device differs from the parent's.
        QVERIFY(!infoOf(itemOf(root, "a")).has("dev")); // the same device as its parent
    }

    // Each thread writes the folders it walks whole, the large ones through a scratch file: the
    // export is the same tree as one thread writes, even when $TMPDIR cannot hold that file.
    void sameTreeOnAnyThreads_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("tmpdirMissing");
        QTest::newRow("two threads") << 2 << false;
        QTest::newRow("eight threads") << 8 << false;
        QTest::newRow("two threads, $TMPDIR missing") << 2 << true;
    }

    void sameTreeOnAnyThreads()
    {
        QFETCH(int, threads);
        QFETCH(bool, tmpdirMissing);
        Fixture t;
        const std::string longName(120, 'n');
        for (int top = 0; top < 6; ++top) {
            const std::string folder = t.path("top" + std::to_string(top));
            QVERIFY(mkdir(folder.c_str(), 0755) == 0 && mkdir((folder + "/deep").c_str(), 0755) == 0);
            // Six top folders whose deep folders hold 300, 600, up to 1800 files, with names over
            // 120 bytes and sizes 0 to 6, so the folders differ widely in size.
            for (int i = 0; i < 300 * (top + 1); ++i)
                QVERIFY(writeData(folder + "/deep/" + longName + std::to_string(i), std::size_t(i % 7)));
        }
        QVERIFY(writeData(t.path("loose"), 9));
        // The one-thread reference is taken before TMPDIR is changed.
        const std::string one = exported(t.root, {}, 1);
        const QByteArray tmpdir = qgetenv("TMPDIR");
        const bool hadTmpdir = qEnvironmentVariableIsSet("TMPDIR");
        // TMPDIR is restored, or unset again if it was unset, on every exit, including a failed
        // QCOMPARE that returns early.
        const auto restore = qScopeGuard([&] { hadTmpdir ? qputenv("TMPDIR", tmpdir) : qunsetenv("TMPDIR"); });
        if (tmpdirMissing)
            qputenv("TMPDIR", QByteArray::fromStdString(t.path("missing")));
        const std::string many = exported(t.root, {}, threads);
        // The bytes may come in another order, but size and canonical tree must match.
        QCOMPARE(many.size(), one.size());
        QCOMPARE(canonical(rootOf(many)), canonical(rootOf(one)));
    }

    void namesOfAnyBytes_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("quote") << QByteArray("say \"hi\"");
        QTest::newRow("backslash") << QByteArray("back\\slash\\");
        QTest::newRow("control characters") << QByteArray("tab\there\nline\x01\x1f\x7f");
        QTest::newRow("not UTF-8") << QByteArray("bad\xff\xfe\xc3");
        QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9 \xf0\x9f\x93\x81");
        QTest::newRow("looks like an escape") << QByteArray("\\u00ff");
    }

    void namesOfAnyBytes()
    {
        QFETCH(QByteArray, name);
        Fixture t;
        const std::string bytes = name.toStdString();
        QVERIFY(writeData(t.path(bytes), 3));
        QVERIFY(mkdir(t.path(bytes + ".d").c_str(), 0755) == 0);
        const std::string text = exported(t.root);
        const Json root = rootOf(text);
        // itemOf matches raw bytes, since the reader keeps names as written.
        QCOMPARE(itemOf(root, bytes).value("asize"), 3);
        QCOMPARE(itemOf(root, bytes + ".d").kind, Json::Array);
        // No line of the export holds a raw control character: each item is one line.
        for (const char c : text)
            QVERIFY(c == '\n' || static_cast<unsigned char>(c) >= 0x20);
    }

    void skippedFolderIsExcludedAndNotOpened()
    {
        Fixture t;
        QVERIFY(mkdir(t.path("keep").c_str(), 0755) == 0 && mkdir(t.path("keep/.git").c_str(), 0755) == 0);
        QVERIFY(writeData(t.path("keep/.git/HEAD"), 41) && writeData(t.path("keep/x"), 7));
        QVERIFY(mkdir(t.path(".git").c_str(), 0755) == 0);
        MeasureOptions options;
        // Spaces around each name separated by ";" are expected to be ignored, as both .git
        // folders must be caught.
        options.skip = " .git ; node_modules";
        const Json root = rootOf(exported(t.root, options));
        // A skipped folder is matched at any depth and keeps only its info, marked excluded
        // "pattern"; the rest of keep is still counted.
        for (const std::string path : {".git", "keep/.git"}) {
            const Json &skipped = itemAt(root, path);
            QCOMPARE(skipped.items.size(), std::size_t(1));
            QCOMPARE(skipped.items[0]["excluded"].text, std::string("pattern"));
        }
        QCOMPARE(itemAt(root, "keep/x").value("asize"), 7);
    }

    void unreadableFolderIsMarked()
    {
        if (geteuid() == 0)
            QSKIP("permissions do not stop root from reading a folder");
        Fixture t;
        QVERIFY(mkdir(t.path("locked").c_str(), 0755) == 0 && writeData(t.path("locked/x"), 5));
        // Mode 0 keeps the owner from listing the folder; root ignores this, hence the skip above.
        QVERIFY(chmod(t.path("locked").c_str(), 0) == 0);
        const std::string text = exported(t.root);
        // Permissions are restored before any check can return early.
        chmod(t.path("locked").c_str(), 0755);
        const Json root = rootOf(text);
        const Json &locked = itemOf(root, "locked");
        // A folder that cannot be read has only its info, which carries read_error.
        QCOMPARE(locked.items.size(), std::size_t(1));
        QVERIFY(locked.items[0]["read_error"].number);
    }

    // A file system mounted inside the folder: its device is written, and -x leaves it out.
    void otherFileSystem_data()
    {
        QTest::addColumn<bool>("oneFileSystem");
        QTest::newRow("entered") << false;
        QTest::newRow("one file system") << true;
    }

    void otherFileSystem()
    {
        QFETCH(bool, oneFileSystem);
        Fixture t;
        QVERIFY(mkdir(t.path("mnt").c_str(), 0755) == 0);
        QTemporaryDir saved;
        const QString out = saved.filePath(QStringLiteral("export.json"));
        // The mount exists only inside the private namespace, so the export runs there and its
        // text leaves through a file under saved. 3 marks a failed setup and 4 a failed save; a
        // negative status means no namespace could be had.
        const int status = inPrivateMounts([&] {
            if (mount("dirweight-test", t.path("mnt").c_str(), "tmpfs", 0, "size=1m") != 0
                || !writeData(t.path("mnt/inside"), 700))
                return 3;
            MeasureOptions options;
            options.oneFileSystem = oneFileSystem;
            return save(out, exported(t.root, options)) ? 0 : 4;
        });
        if (status < 0)
            QSKIP("no mount namespace can be had here");
        QCOMPARE(status, 0);
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const Json root = rootOf(file.readAll().toStdString());
        const Json &mnt = itemOf(root, "mnt");
        // The mount point carries its own dev whether or not it is entered.
        QVERIFY(infoOf(mnt).value("dev") != infoOf(root).value("dev"));
        if (oneFileSystem) {
            QCOMPARE(mnt.items.size(), std::size_t(1));
            QCOMPARE(infoOf(mnt)["excluded"].text, std::string("otherfs"));
        } else {
            QCOMPARE(itemOf(mnt, "inside").value("asize"), 700);
            QVERIFY(!infoOf(mnt).has("excluded"));
        }
    }

    // What waits in a scratch file moves on from a full $TMPDIR to /tmp, with what it held; when
    // /tmp is full too, the failure names both. In a mount namespace of its own /tmp can be made
    // full as well, and names take no room on a tmpfs, only data does: the tree fits in a full one.
    void fullScratchFolder_data()
    {
        QTest::addColumn<bool>("tmpFull");
        QTest::newRow("$TMPDIR full, /tmp with room") << false;
        QTest::newRow("both full") << true;
    }

    void fullScratchFolder()
    {
        RUN_IN_FRESH_PROCESS();
        QFETCH(bool, tmpFull);
        Fixture t;
        // A memory file, untouched by the tmpfs mounts made inside, carries the outcome out of the
        // namespace; it is read back with pread from offset 0.
        const int said = memfd_create("said", MFD_CLOEXEC);
        QVERIFY(said >= 0);
        const auto closeSaid = qScopeGuard([said] { close(said); });
        // With tmpFull, everything lives under /tmp, which becomes a 16 KiB tmpfs; otherwise only
        // scratch is a full 16 KiB tmpfs and /tmp keeps its room.
        const std::string base = tmpFull ? "/tmp" : t.root;
        const std::string scratch = base + "/scratch";
        const std::string tree = base + "/tree";
        const std::string longName(120, 'n');
        const int status = inPrivateMounts([&] {
            if ((tmpFull && mount("dirweight-test", "/tmp", "tmpfs", 0, "size=16k") != 0)
                || mkdir(scratch.c_str(), 0700) != 0
                || (!tmpFull && mount("dirweight-test", scratch.c_str(), "tmpfs", 0, "size=16k") != 0))
                return 3;
            for (const std::string top : {"/top0", "/top1"}) {
                // tree is made on the first pass and already exists on the second.
                if (mkdir(tree.c_str(), 0755) != 0 && errno != EEXIST)
                    return 3;
                if (mkdir((tree + top).c_str(), 0755) != 0 || mkdir((tree + top + "/deep").c_str(), 0755) != 0)
                    return 3;
                for (int i = 0; i < 2000; ++i) {
                    // Two tops of 2000 empty files with long names: only names, which a tmpfs
                    // stores without using its data room.
                    if (!writeData(tree + top + "/deep/" + longName + std::to_string(i), 0))
                        return 3;
                }
            }
            setenv("TMPDIR", scratch.c_str(), 1);
            std::string text;
            try {
                // The prefixes "whole " and "failed " tell the two outcomes apart outside.
                text = "whole " + exported(tree, {}, 2);
            } catch (const std::runtime_error &e) {
                text = std::string("failed ") + e.what();
            }
            return write(said, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 4;
        });
        if (status < 0)
            QSKIP("no mount namespace can be had here");
        QCOMPARE(status, 0);
        struct stat st;
        QVERIFY(fstat(said, &st) == 0);
        std::string text(static_cast<std::size_t>(st.st_size), '\0');
        QCOMPARE(pread(said, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
        if (tmpFull) {
            // The failure names the scratch folder and /tmp, each with its error.
            QCOMPARE(text, std::string("failed cannot write a temporary file in /tmp/scratch: No space left on device; "
                                       "/tmp: No space left on device"));
            return;
        }
        QVERIFY2(text.starts_with("whole "), text.c_str());
        const Json root = rootOf(text.substr(6));
        // 2001 is the deep folder's info plus its 2000 files.
        QCOMPARE(itemAt(root, "top0/deep").items.size(), std::size_t(2001));
        QCOMPARE(itemAt(root, "top1/deep").items.size(), std::size_t(2001));
    }

    void cancelledExportHasNoEnd()
    {
        Fixture t;
        QVERIFY(writeData(t.path("x"), 5));
        MemoryOutput output;
        // Cancelled before the call: the result says so and the output holds no complete document,
        // so rootOf throws.
        const std::atomic<bool> cancel{true};
        const ExportResult result = exportScan(t.root, {}, output, {"dirweight-report", "9.9", 0}, cancel, 1);
        QVERIFY(result.cancelled);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, rootOf(output.bytes()));
    }

    void failedWriteStopsTheWalk()
    {
        class FullDisk final : public ExportOutput {
        public:
            // Fails on every write; exportScan is expected to let the exception through rather
            // than go on walking.
            void write(std::string_view) override { throw std::runtime_error("cannot write 'x': No space left"); }
        };
        Fixture t;
        QVERIFY(writeData(t.path("x"), 5));
        FullDisk output;
        const std::atomic<bool> cancel{false};
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 exportScan(t.root, {}, output, {"dirweight-report", "9.9", 0}, cancel, 1));
    }

    // What the peers read back of an export: ncdu writes it again as it read it, byte for byte in
    // the names; gdu lists its folders.
    void peersReadIt_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::newRow("ncdu") << QStringLiteral("ncdu");
        QTest::newRow("gdu") << QStringLiteral("gdu");
    }

    void peersReadIt()
    {
        QFETCH(QString, peer);
        const QString program = QStandardPaths::findExecutable(peer);
        if (program.isEmpty())
            QSKIP("the peer is not installed");
        Fixture t;
        QVERIFY(mkdir(t.path("folder one").c_str(), 0755) == 0);
        // A name with byte 0xff and a quote, plus a hard link across folders.
        QVERIFY(writeData(t.path("folder one/a\xff\"b"), 5) && writeData(t.path("folder one/f"), 3000));
        QVERIFY(link(t.path("folder one/f").c_str(), t.path("f2").c_str()) == 0);
        const std::string text = exported(t.root);
        QTemporaryDir saved;
        const QString file = saved.filePath(QStringLiteral("export.json"));
        QVERIFY(save(file, text));
        QProcess p;
        // ncdu reads the file and writes an export to standard output; gdu reads it and prints a
        // listing without its interactive screen.
        p.start(program, peer == QLatin1String("ncdu") ? QStringList{"-f", file, "-o", "-"} : QStringList{"-f", file, "-n"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QByteArray read = p.readAllStandardOutput();
        if (peer == QLatin1String("gdu")) {
            QVERIFY2(read.contains("/folder one"), read.constData());
            return;
        }
        // Past its own header, what ncdu writes is what it read.
        const Json again = JsonReader(read.toStdString()).document().items[3];
        // again is taken from items[3] because ncdu's header names another program, which rootOf
        // would refuse; canonical ignores any reordering.
        QCOMPARE(canonical(again), canonical(rootOf(text)));
        QCOMPARE(itemAt(again, "folder one/a\xff\"b").value("asize"), 5);
    }
};

// Runs without a QApplication, as no test here needs one.
QTEST_APPLESS_MAIN(TestExport)
#include "tst_export.moc"
