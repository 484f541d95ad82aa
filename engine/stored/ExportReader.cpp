/*
 * Reads a JSON scan export into a StoredTree. readExport opens standard input for "-", or else a
 * regular file. Parser then streams the text in fixed blocks, tracking the line and byte offset,
 * and hands each item to a StoredTreeBuilder. The export must be a list holding major version 1, a
 * minor version, an object about the scan, and nested folder lists. Each folder list starts with
 * the folder's own object, followed by its files' objects and its subfolders' lists. Every problem
 * throws an ImportError naming the source, line and byte.
 */
#include "engine/stored/ExportReader.h"

#include "engine/stored/StoredTreeBuilder.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each fread asks for 256 KiB into the one block the Parser allocates.
constexpr std::size_t BlockBytes = 1 << 18;
// Set apart from every byte, because peek returns bytes as 0 to 255.
constexpr int EndOfFile = -1;

// A whole number as the text gave it, before the field it is for judges it.
struct Number {
    bool negative = false;
    // Set once one more digit would pass the maximum; value then keeps the digits read before
    // that.
    bool tooLarge = false; // beyond 2^64 - 1
    // Cleared by any fraction or exponent, even "1.0" or "1e0".
    bool whole = true;     // no fraction or exponent
    std::uint64_t value = 0;
};

// One pass over the text, by blocks, with the place of every byte known for the messages.
class Parser {
public:
    Parser(std::FILE *file, std::string shownName)
        : m_file(file), m_shown(std::move(shownName)), m_block(new char[BlockBytes])
    {
    }

    std::shared_ptr<const StoredTree> parse();

private:
    struct Place {
        std::uint64_t line = 1;
        std::uint64_t offset = 0;
    };

    [[noreturn]] void fail(const Place &at, const std::string &why) const;
    [[noreturn]] void failHere(const std::string &why) const { fail(place(), why); }
    // Offsets count from 0 across the whole input: bytes of earlier blocks plus the index in this
    // block.
    Place place() const { return {m_line, m_consumed + static_cast<std::uint64_t>(m_at)}; }

    int peek()
    {
        // Refills only once the current block is used up; at the end it returns EndOfFile without
        // consuming anything.
        if (m_at == m_filled && !refill())
            return EndOfFile;
        return static_cast<unsigned char>(m_block[m_at]);
    }
    int take()
    {
        const int c = peek();
        if (c != EndOfFile) {
            ++m_at;
            // Counting newlines as they are consumed keeps place() on the right line.
            if (c == '\n')
                ++m_line;
        }
        return c;
    }
    bool refill();
    int skipBlank();
    void expect(char wanted, const char *where);
    [[noreturn]] void unexpected(const char *wanted);

    void readString(std::string &into, std::size_t limit, const char *what);
    void skipString();
    void scanString(std::string *into, std::size_t limit, const char *what);
    void appendEscape(std::string &into);
    unsigned readHex4();
    Number readNumber();
    std::int64_t readSize(const char *field);
    std::uint64_t readUnsigned(const char *field);
    bool readBool(const char *field);
    void readLiteral(const char *word);
    void skipValue();
    int readVersion(const char *which);
    void readAbout();
    void readItem(bool folder);
    void readFolders();

    std::FILE *m_file;
    std::string m_shown;
    std::unique_ptr<char[]> m_block;
    std::size_t m_filled = 0;
    std::size_t m_at = 0;
    std::uint64_t m_consumed = 0; // bytes of the blocks before this one
    std::uint64_t m_line = 1;
    // Once a read returns nothing, no further fread is tried.
    bool m_ended = false;
    StoredTreeBuilder m_builder;
    std::string m_key;
    std::string m_name;
    // m_key, m_name and m_text are reused for each field, so their capacity carries over between
    // items.
    std::string m_text;
    std::string m_open;
    // Takes decoded escapes while a string is being skipped, and is cleared after each one.
    std::string m_escape;
};

void Parser::fail(const Place &at, const std::string &why) const
{
    throw ImportError(m_shown + ": line " + std::to_string(at.line) + ", byte " + std::to_string(at.offset) + ": "
                      + why);
}

bool Parser::refill()
{
    if (m_ended)
        return false;
    // The finished block's length is added first, so after one full block the next byte's offset
    // is 262144.
    m_consumed += m_filled;
    m_at = 0;
    m_filled = std::fread(m_block.get(), 1, BlockBytes, m_file);
    // A read of zero bytes is either the end or an error; ferror tells them apart, and errno gives
    // the message.
    if (m_filled == 0) {
        m_ended = true;
        if (std::ferror(m_file))
            failHere(std::string("cannot read the file: ") + std::strerror(errno));
    }
    return m_filled > 0;
}

int Parser::skipBlank()
{
    for (;;) {
        const int c = peek();
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return c;
        take();
    }
}

// What stands where something else was wanted, said as a person would look for it.
void Parser::unexpected(const char *wanted)
{
    const int c = peek();
    if (c == EndOfFile)
        failHere(std::string("the file ends in the middle of the scan (cut short?) where ") + wanted
                 + " should follow");
    char shown[16];
    // A printable ASCII byte is quoted as itself; any other byte is shown in hex, such as "byte
    // 0xff".
    if (c > ' ' && c < 0x7f)
        std::snprintf(shown, sizeof shown, "'%c'", c);
    else
        std::snprintf(shown, sizeof shown, "byte 0x%02x", c);
    failHere(std::string("not JSON of a scan export: ") + shown + " where " + wanted + " should be");
}

void Parser::expect(char wanted, const char *where)
{
    // Compares as unsigned char because skipBlank returns bytes as 0 to 255.
    if (skipBlank() != static_cast<unsigned char>(wanted))
        unexpected(where);
    take();
}

unsigned Parser::readHex4()
{
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = take();
        // Each hex digit fills the next four bits: "00e9" gives 0xE9.
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value |= static_cast<unsigned>(c - 'A' + 10);
        else if (c == EndOfFile)
            failHere("the file ends in the middle of a string (cut short?)");
        else
            failHere("not JSON: a \\u escape without four hexadecimal digits");
    }
    return value;
}

void appendUtf8(std::string &into, unsigned code)
{
    // Encodes by range: one byte below 0x80, two below 0x800, three below 0x10000, else four. For
    // example, 0xE9 becomes C3 A9.
    if (code < 0x80) {
        into.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        into.push_back(static_cast<char>(0xC0 | (code >> 6)));
        into.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        into.push_back(static_cast<char>(0xE0 | (code >> 12)));
        into.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        into.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        into.push_back(static_cast<char>(0xF0 | (code >> 18)));
        into.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        into.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        into.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

void Parser::appendEscape(std::string &into)
{
    const int c = take();
    switch (c) {
    case '"': into.push_back('"'); return;
    case '\\': into.push_back('\\'); return;
    case '/': into.push_back('/'); return;
    case 'b': into.push_back('\b'); return;
    case 'f': into.push_back('\f'); return;
    case 'n': into.push_back('\n'); return;
    case 'r': into.push_back('\r'); return;
    case 't': into.push_back('\t'); return;
    case 'u': break;
    case EndOfFile: failHere("the file ends in the middle of a string (cut short?)");
    default: failHere("not JSON: an unknown escape in a string");
    }
    unsigned code = readHex4();
    if (code >= 0xD800 && code < 0xDC00 && peek() == '\\') {
        // A pair of surrogates is one character; a lone one is none, and shows as U+FFFD.
        take();
        if (take() != 'u')
            failHere("not JSON: an unknown escape in a string");
        const unsigned low = readHex4();
        if (low >= 0xDC00 && low < 0xE000) {
            appendUtf8(into, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
            return;
        }
        // When the second escape is not a low surrogate, the high one becomes U+FFFD. The second
        // code is then handled on its own below.
        appendUtf8(into, 0xFFFD);
        code = low;
    }
    // Any surrogate left here (0xD800 to 0xDFFF) is written as U+FFFD.
    appendUtf8(into, code >= 0xD800 && code < 0xE000 ? 0xFFFD : code);
}

// Bytes that are not UTF-8 are kept as they stand: a peer writes a name that is not UTF-8 so.
// A string longer than limit bytes is refused as soon as it gets there, named as what.
void Parser::readString(std::string &into, std::size_t limit, const char *what)
{
    // Cleared first, because scanString only appends.
    into.clear();
    scanString(&into, limit, what);
}

// A string of a field this program does not read, passed over however long it is.
void Parser::skipString()
{
    // With no target, nothing is kept and no length is checked, whatever the string's size.
    scanString(nullptr, 0, nullptr);
}

void Parser::scanString(std::string *into, std::size_t limit, const char *what)
{
    skipBlank();
    // Taken before the quote, so a length error points at where the string begins.
    const Place begins = place();
    expect('"', "a string");
    for (;;) {
        if (m_at == m_filled && !refill())
            failHere("the file ends in the middle of a string (cut short?)");
        // The run of plain bytes up to the next quote, escape or control byte goes in at once.
        const char *begin = m_block.get() + m_at;
        const char *end = m_block.get() + m_filled;
        const char *stop = begin;
        // The run stops at the end of the block; a string spanning blocks carries on after the
        // refill at the top of the loop.
        while (stop != end && *stop != '"' && *stop != '\\' && static_cast<unsigned char>(*stop) >= 0x20)
            ++stop;
        m_at += static_cast<std::size_t>(stop - begin);
        if (into) {
            into->append(begin, stop);
            if (into->size() > limit)
                fail(begins, std::string(what) + " longer than " + std::to_string(limit) + " bytes");
        }
        // The block ran out mid-string, so the loop refills and goes on.
        if (stop == end)
            continue;
        if (static_cast<unsigned char>(*stop) < 0x20)
            failHere("not JSON: a control byte inside a string");
        // At this point the byte is either a quote, which ends the string, or a backslash, which
        // starts an escape.
        if (take() == '"')
            return;
        appendEscape(into ? *into : m_escape);
        m_escape.clear();
    }
}

Number Parser::readNumber()
{
    Number number;
    // "-0" reads as negative with value 0, which readSize accepts as 0.
    if (skipBlank() == '-') {
        number.negative = true;
        take();
    }
    // A digit must follow the optional minus. Leading zeros are not refused: "007" reads as 7.
    if (peek() < '0' || peek() > '9')
        unexpected("a number");
    while (peek() >= '0' && peek() <= '9') {
        const auto digit = static_cast<std::uint64_t>(take() - '0');
        // Checked before multiplying. With value 1844674407370955161, a digit of 5 still fits and
        // gives 2^64 - 1, but a 6 sets tooLarge.
        if (number.value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            number.tooLarge = true;
        else
            number.value = number.value * 10 + digit;
    }
    // Fraction digits are checked and then dropped; only whole marks that they were there.
    if (peek() == '.') {
        number.whole = false;
        take();
        if (peek() < '0' || peek() > '9')
            unexpected("a digit");
        while (peek() >= '0' && peek() <= '9')
            take();
    }
    if (peek() == 'e' || peek() == 'E') {
        number.whole = false;
        take();
        if (peek() == '+' || peek() == '-')
            take();
        if (peek() < '0' || peek() > '9')
            unexpected("a digit");
        while (peek() >= '0' && peek() <= '9')
            take();
    }
    return number;
}

std::int64_t Parser::readSize(const char *field)
{
    skipBlank();
    const Place at = place();
    const Number number = readNumber();
    const std::string name = std::string("\"") + field + "\"";
    // Refuses "1.0" and "1e3" alike, since only whole is looked at.
    if (!number.whole)
        fail(at, name + " is not a whole number of bytes");
    if (number.negative && (number.value != 0 || number.tooLarge))
        fail(at, name + " is a negative size");
    // Refuses from 9223372036854775808 upward, so the cast below always fits.
    if (number.tooLarge || number.value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        fail(at, name + " is a size beyond 2^63 - 1 bytes");
    return static_cast<std::int64_t>(number.value);
}

std::uint64_t Parser::readUnsigned(const char *field)
{
    skipBlank();
    const Place at = place();
    const Number number = readNumber();
    if (!number.whole || number.negative || number.tooLarge)
        fail(at, std::string("\"") + field + "\" is not a whole number from 0 to 2^64 - 1");
    return number.value;
}

void Parser::readLiteral(const char *word)
{
    for (const char *c = word; *c; ++c) {
        // Compares byte by byte, so "tru" followed by anything else fails at the first byte that
        // differs.
        if (peek() != static_cast<unsigned char>(*c))
            unexpected("true, false or null");
        take();
    }
}

bool Parser::readBool(const char *field)
{
    const int c = skipBlank();
    if (c == 't') {
        readLiteral("true");
        return true;
    }
    if (c == 'f') {
        readLiteral("false");
        return false;
    }
    if (c == 'n') {
        readLiteral("null");
        // null is read as false.
        return false;
    }
    // unexpected never returns, so no value is needed after it.
    unexpected((std::string("true or false for \"") + field + "\"").c_str());
}

// Passes over a value of a field this program does not read, nested to any depth, without a
// call stack per level: the open objects and lists are only a string of their brackets.
void Parser::skipValue()
{
    // The member buffer keeps its capacity between skipped values.
    std::string &open = m_open;
    open.clear();
    for (;;) {
        const int c = skipBlank();
        if (c == '{' || c == '[') {
            take();
            const char close = c == '{' ? '}' : ']';
            // A non-empty object or list pushes its closing bracket. For an object, its first key
            // and ':' are read before the loop reads the value.
            if (skipBlank() != close) {
                open.push_back(close);
                if (close == '}') {
                    skipString();
                    expect(':', "':'");
                }
                continue;
            }
            // An empty {} or [] is a complete value at once.
            take();
        } else if (c == '"') {
            skipString();
        } else if (c == 't') {
            readLiteral("true");
        } else if (c == 'f') {
            readLiteral("false");
        } else if (c == 'n') {
            readLiteral("null");
        } else {
            // Anything else must be a number; readNumber reports "a number" otherwise.
            readNumber();
        }
        // After a value: the next one of the object or list it is in, or their ends.
        for (;;) {
            // With nothing open, the value just passed was the whole skipped value.
            if (open.empty())
                return;
            const int after = skipBlank();
            if (after == ',') {
                take();
                // After a comma inside an object, the next key and ':' come before the loop reads
                // the next value.
                if (open.back() == '}') {
                    skipString();
                    expect(':', "':'");
                }
                break;
            }
            // Only the bracket matching the innermost open one may close here.
            if (after != open.back())
                unexpected("',' or the end of a list");
            take();
            open.pop_back();
        }
    }
}

int Parser::readVersion(const char *which)
{
    skipBlank();
    const Place at = place();
    const Number number = readNumber();
    // Limits versions to 0 to 10000 so the cast to int holds.
    if (!number.whole || number.negative || number.tooLarge || number.value > 10000)
        fail(at, std::string("the ") + which + " version is not a whole number from 0 to 10000");
    return static_cast<int>(number.value);
}

void Parser::readAbout()
{
    StoredTree::About &about = m_builder.about();
    expect('{', "the object about the scan");
    // An empty object leaves the builder's about fields untouched.
    if (skipBlank() == '}') {
        take();
        return;
    }
    for (;;) {
        readString(m_key, MaxExportNameBytes, "a field's name");
        expect(':', "':'");
        if (m_key == "progname")
            readString(about.program, MaxExportNameBytes, "the program's name");
        else if (m_key == "progver")
            readString(about.version, MaxExportNameBytes, "the program's version");
        else if (m_key == "timestamp")
            about.timestamp = static_cast<std::int64_t>(std::min<std::uint64_t>(
                readUnsigned("timestamp"), std::numeric_limits<std::int64_t>::max()));
        else
            skipValue();
        if (skipBlank() == '}') {
            take();
            return;
        }
        expect(',', "',' or '}'");
    }
}

StoredTree::Excluded excludedAs(const std::string &why)
{
    if (why == "pattern")
        return StoredTree::Excluded::Pattern;
    // Both "otherfs" and "othfs" mean another file system; any word not listed maps to Other.
    if (why == "otherfs" || why == "othfs")
        return StoredTree::Excluded::OtherFileSystem;
    if (why == "kernfs")
        return StoredTree::Excluded::KernelFileSystem;
    if (why == "frmlnk")
        return StoredTree::Excluded::FirmLink;
    return StoredTree::Excluded::Other;
}

// One item's object: a file's, or the first of a folder's list.
void Parser::readItem(bool folder)
{
    StoredTreeBuilder &b = m_builder;
    StoredTree::Record &record = b.record;
    record.folder = folder;
    skipBlank();
    const Place begins = place();
    expect('{', folder ? "a folder's object" : "a file's object");
    bool named = false;
    bool linked = false;
    bool linksGiven = false;
    Place nameAt;
    if (skipBlank() != '}') {
        for (;;) {
            readString(m_key, MaxExportNameBytes, "a field's name");
            expect(':', "':'");
            const std::string_view key = m_key;
            if (key == "name") {
                skipBlank();
                nameAt = place();
                // Depth 0 means this item is the scanned folder itself, so its name is a full path
                // with the larger limit.
                if (b.depth() == 0)
                    readString(m_name, MaxExportPathBytes, "the scanned folder's path");
                else
                    readString(m_name, MaxExportNameBytes, "a name");
                named = true;
            } else if (key == "asize") {
                record.apparent = readSize("asize");
            } else if (key == "dsize") {
                record.disk = readSize("dsize");
            } else if (key == "dev") {
                b.device = readUnsigned("dev");
                b.deviceGiven = true;
            } else if (key == "ino") {
                record.inode = readUnsigned("ino");
            } else if (key == "nlink") {
                // Link counts above UINT32_MAX are clamped rather than refused.
                record.links = static_cast<std::uint32_t>(std::min<std::uint64_t>(readUnsigned("nlink"), UINT32_MAX));
                linksGiven = true;
            } else if (key == "hlnkc") {
                linked = readBool("hlnkc");
            } else if (key == "read_error") {
                record.readError = readBool("read_error");
            } else if (key == "excluded") {
                readString(m_text, MaxExportNameBytes, "the reason an item is left out");
                record.excluded = excludedAs(m_text);
            } else {
                skipValue();
            }
            if (skipBlank() == '}')
                break;
            expect(',', "',' or '}'");
        }
    }
    // Consumes the '}' that skipBlank last saw.
    take();
    if (!named)
        fail(begins, "an item without a name");
    if (m_name.find('\0') != std::string::npos)
        fail(nameAt, "a name holds a NUL byte");
    if (b.depth() == 0) {
        if (!m_name.starts_with('/'))
            fail(nameAt, "the scanned folder's name is not an absolute path");
        // Trailing slashes are dropped, but "/" is kept: "/data//" becomes "/data".
        while (m_name.size() > 1 && m_name.back() == '/')
            m_name.pop_back();
    } else if (m_name.empty() || m_name == "." || m_name == ".." || m_name.find('/') != std::string::npos) {
        fail(nameAt, "a name that no file can have (empty, \".\", \"..\" or holding '/')");
    }
    // An item left out was never read: the device some peers give it is no device of the tree.
    // Peers write it as a file's object, folder or not; a walk only leaves folders out, so it is
    // taken for one, empty.
    if (record.excluded != StoredTree::Excluded::No) {
        b.deviceGiven = false;
        record.folder = true;
    }
    // A file with several names, as far as the export tells: one without its link count
    // (before minor version 2) has at least two.
    if (!linked)
        record.links = 1;
    else if (!linksGiven || record.links < 2)
        record.links = 2;
    if (!record.inode)
        record.links = 1;
    b.add(m_name, folder);
}

// The scanned folder and everything beneath it: each folder a list of its own object, then its
// files' objects and its folders' lists. Read with a count of open folders, never a call stack,
// and as deep as they nest: each level costs the item it holds and a few bytes more.
void Parser::readFolders()
{
    // The scanned folder's list opens, and its first object is read as a folder.
    expect('[', "the scanned folder's list");
    readItem(true);
    // Runs until the builder's depth is back to zero, with each ']' ending the innermost folder
    // through endFolder.
    while (m_builder.depth() > 0) {
        const int c = skipBlank();
        if (c == ']') {
            take();
            m_builder.endFolder();
            continue;
        }
        if (c != ',')
            unexpected("',' or ']'");
        take();
        const int next = skipBlank();
        // A '[' begins a subfolder's list, whose first object is the subfolder itself; a '{' is a
        // file.
        if (next == '[') {
            take();
            readItem(true);
        } else if (next == '{') {
            readItem(false);
        } else {
            unexpected("a folder's list or a file's object");
        }
    }
}

std::shared_ptr<const StoredTree> Parser::parse()
{
    if (skipBlank() == EndOfFile)
        failHere(m_consumed + m_filled == 0 ? "the file is empty" : "the file holds nothing but blanks");
    expect('[', "'[' (an export begins with it)");
    // The place is taken after the blanks, so a version error points at the number itself.
    const Place majorAt = [this] {
        skipBlank();
        return place();
    }();
    const int major = readVersion("major");
    if (major != 1)
        fail(majorAt, "major version " + std::to_string(major) + " of the format; this program reads version 1");
    expect(',', "','");
    // The minor version is read only for its range check.
    readVersion("minor"); // any minor version reads the same
    expect(',', "','");
    readAbout();
    expect(',', "','");
    readFolders();
    expect(']', "']' (the end of the export)");
    // Trailing blanks are allowed; any other byte after the closing ']' fails.
    if (skipBlank() != EndOfFile)
        failHere("more text after the end of the export");
    return m_builder.finish();
}

} // namespace

namespace {

// The export's file, opened without waiting: standard input as it is, else only a regular file.
std::FILE *openExport(const std::string &path, const std::string &shown)
{
    if (path == "-") {
        // fstat is used only to tell a closed descriptor (EBADF) from an open one.
        struct stat input {};
        if (::fstat(STDIN_FILENO, &input) != 0 && errno == EBADF)
            throw ImportError("standard input is closed");
        return stdin;
    }
    const platform::OpenedRegularFile opened = platform::openRegularFile(path.c_str());
    // instead is set when the path is something other than a regular file, and it names what that
    // is.
    if (opened.instead)
        throw ImportError(shown + ": it is " + opened.instead + ", not a regular file (give - to read standard input)");
    if (opened.fd < 0)
        throw ImportError(shown + ": " + std::strerror(opened.error));
    std::FILE *file = fdopen(opened.fd, "rb");
    if (!file) {
        // errno is saved first because close may change it.
        const int error = errno;
        ::close(opened.fd);
        throw ImportError(shown + ": " + std::strerror(error));
    }
    return file;
}

} // namespace

std::shared_ptr<const StoredTree> readExport(const std::string &path)
{
    const bool standardInput = path == "-";
    const std::string shown = standardInput ? std::string("standard input") : path;
    std::FILE *file = openExport(path, shown);
    // Closes the file on every exit, exceptions included, but never standard input.
    struct Closer {
        std::FILE *file;
        bool owned;
        ~Closer()
        {
            if (owned)
                std::fclose(file);
        }
    } closer{file, !standardInput};
    try {
        return Parser(file, shown).parse();
    } catch (const std::length_error &tooMany) {
        throw ImportError(shown + ": " + tooMany.what());
    }
}
