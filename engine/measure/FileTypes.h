#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The type of a file is its name's last extension, ASCII letters of either case taken as one
// ("JPG" and "jpg"). A name without a dot, a name whose only dot is its first character
// (".bashrc") and a name that ends in a dot have none.
std::string_view fileExtension(std::string_view name);

// One row of a list of file types.
struct FileTypeRow {
    enum Kind { Extension, NoExtension, OtherTypes };
    Kind kind = Extension;
    std::string type;                   // the extension in lower case; empty for the other kinds
    std::vector<std::string> spellings; // every spelling met, in byte order
    bool allSpellings = true;           // false when more were met than a row keeps
    std::int64_t bytes = 0;
    std::int64_t files = 0;
};

// The bytes and files of each type met, in a table of bounded size: a type already in it costs a
// hash and no allocation. When the table is full, the smaller half of its types are summed into
// the other types, so memory stays bounded however many types a tree has; a type that comes back
// after that starts from nothing, and the largest types may then come out a little low (what they
// miss stays in the other types, so the sums stay whole).
class FileTypes {
public:
    // Keeps n types for the list; the table holds a fixed multiple of that.
    explicit FileTypes(std::size_t n);

    // A file named name of bytes.
    void add(std::string_view name, std::int64_t bytes) { addExtension(fileExtension(name), bytes, 1); }
    // files files of bytes whose extension is spelled as given (empty: none).
    void addExtension(std::string_view spelling, std::int64_t bytes, std::int64_t files);
    // Adds what other holds; other is left empty.
    void merge(FileTypes &other);
    // The n largest types, largest first (equal sizes by type), then the rest as one row of the
    // kind OtherTypes when there is any.
    std::vector<FileTypeRow> take();

    // The most spellings a row keeps.
    static constexpr std::size_t MostSpellings = 32;

private:
    struct Entry {
        std::vector<std::string> spellings;
        bool allSpellings = true;
        std::int64_t bytes = 0;
        std::int64_t files = 0;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
    };
    Entry &entryOf(std::string_view spelling);
    void addSpelling(Entry &entry, std::string_view spelling);
    void foldSmallerHalf();

    std::size_t m_n;
    std::size_t m_capacity;
    std::unordered_map<std::string, Entry, Hash, std::equal_to<>> m_types; // by the lower-case extension
    std::string m_key; // the lower-case key being looked up, kept to spare an allocation per file
    std::int64_t m_otherBytes = 0;
    std::int64_t m_otherFiles = 0;
};
