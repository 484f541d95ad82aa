#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A scan read from an export file: every folder and file it lists, held compactly (the names in
// one shared block, each item a fixed record linked to its siblings), with what the export said
// of the scan itself. Built once by the reader; nothing in it changes afterwards, so the threads
// of a measure may share it.
class StoredTree {
public:
    using Item = std::uint32_t;
    static constexpr Item None = UINT32_MAX;

    // Why the scanning program left an item out; its size was never read.
    enum class Excluded : std::uint8_t { No, Pattern, OtherFileSystem, KernelFileSystem, FirmLink, Other };

    struct Record {
        std::int64_t apparent = 0;
        std::int64_t disk = 0;
        std::uint64_t inode = 0; // 0 when the export did not say
        std::uint32_t name = 0;  // where its name begins in the name block
        Item next = None;        // the next item of the same folder
        Item firstChild = None;
        std::uint32_t links = 1;  // names the file has, as far as the export tells
        std::uint16_t device = 0; // its device's place in devices()
        bool folder = false;
        bool readError = false;
        Excluded excluded = Excluded::No; // only ever a folder's: an item left out is taken for one
    };

    // What the export said of the scan.
    struct About {
        std::string program; // "ncdu", "gdu", ... as the file names it; empty when it does not
        std::string version;
        std::int64_t timestamp = 0; // seconds since the epoch; 0 when unknown
    };

    // The folder that was scanned, as the export names it ("/srv/data"), and its item.
    const std::string &rootPath() const { return m_rootPath; }
    Item root() const { return 0; }
    const About &about() const { return m_about; }
    // A number of its own in this process, which keeps totals cached for it apart from those of
    // the live file system and of any other scan loaded.
    std::uint64_t serial() const { return m_serial; }

    const Record &operator[](Item item) const { return m_items[item]; }
    const char *name(Item item) const { return m_names.data() + m_items[item].name; }
    std::uint64_t device(Item item) const { return m_devices[m_items[item].device]; }
    std::size_t size() const { return m_items.size(); }
    // Whether the export gives devices at all; without them (as gdu writes it) every item seems
    // to lie on one device, so nothing tells which lie on another file system.
    bool hasDevices() const { return m_hasDevices; }

    // The folder at path (absolute, with or without its trailing "/"); None when the scan holds
    // no such folder.
    Item folderAt(std::string_view path) const;
    // The subfolder name of folder; None when it has none. Folders of one name in one folder,
    // which an export can hold although a disk cannot, are read as one holding all their items.
    Item subfolder(Item folder, std::string_view name) const;
    // Why the program that scanned it left an item out, in the words the measuring options use
    // ("skipped", "other file system"); null when it did not, or for no reason those words cover.
    const char *leftOutAs(Item item) const;

private:
    friend class StoredTreeBuilder;
    struct ChildKey {
        Item parent;
        std::string_view name;
        bool operator==(const ChildKey &) const = default;
    };
    struct ChildHash {
        std::size_t operator()(const ChildKey &key) const;
    };

    std::vector<Record> m_items;
    std::vector<char> m_names; // each name ends in '\0'
    std::vector<std::uint64_t> m_devices;
    // Every folder by the folder above it and its name, filled once the names no longer move.
    std::unordered_map<ChildKey, Item, ChildHash> m_subfolders;
    std::string m_rootPath;
    About m_about;
    std::uint64_t m_serial = 0;
    bool m_hasDevices = false;
};
