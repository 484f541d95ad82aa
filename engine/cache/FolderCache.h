#pragma once

#include "engine/cache/TDirweight.h"
#include "engine/cache/Unreadable.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

// Sizes measured so far, keyed by folder path ending in "/" and by filter string. Paths are held
// as a tree of names, each folder knowing the one above it, so memory grows with the number of
// folders and the length of their own names, never with the length of their paths, however deep
// the tree goes. A folder is found by the folder above it and its name through one hash, so a
// walk descending the tree finds each subfolder at constant cost. The engine alone writes it.
class FolderCache {
public:
    FolderCache() = default;
    // The index points into the folders it indexes.
    FolderCache(const FolderCache &) = delete;
    FolderCache &operator=(const FolderCache &) = delete;

    // A folder's place in the tree; valid until clear().
    using Node = std::uint32_t;
    static constexpr Node None = UINT32_MAX;
    // Every entry by its full path, made when asked for.
    using Entries = std::unordered_map<std::string, TDirweight>;

    // The folder of key, None when the cache has never held it.
    Node nodeOf(std::string_view key) const;
    // The subfolder name of parent, None when the cache has never held it (or parent is None).
    Node child(Node parent, std::string_view name) const;
    // The folder of key or the subfolder name of parent, made if new.
    Node make(std::string_view key);
    Node make(Node parent, std::string_view name);

    // The cache's own copy of a filter string (a size key), which its entries refer to: each key
    // is held once however many folders have a size for it.
    std::string_view keyOf(std::string_view filter);

    // The entry of a folder when it holds a size for filter.
    const TDirweight *find(Node node, std::string_view filter) const;
    const TDirweight *find(std::string_view key, std::string_view filter) const { return find(nodeOf(key), filter); }
    // The entry of key whatever sizes it holds; null when there is none.
    const TDirweight *entryAt(std::string_view key) const;
    void add(Node node, std::string_view filter, std::int64_t bytes, Unreadable unreadable);
    void add(std::string_view key, std::string_view filter, std::int64_t bytes, Unreadable unreadable)
    {
        add(make(key), filter, bytes, std::move(unreadable));
    }
    // Forgets the sizes of key and of every folder above it, for every filter.
    void eraseWithAncestors(std::string_view key);
    void clear(std::string_view filter);
    void clear();

    // A walk from key began, for filter: its totals may lie below it from now on.
    void noteWalkRoot(std::string_view key, std::string_view filter);
    // Whether a total for filter may lie at or below key; a walk that finds none needs no lookups.
    bool mayHoldTotalsWithin(std::string_view key, std::string_view filter) const;

    Entries entries() const;
    // The path of a folder, ending in "/".
    std::string pathOf(Node node) const;
    // Folders are numbered as they were made, each after the folder above it: a pass in order
    // meets every folder after its parent.
    std::size_t folderCount() const { return m_folders.size(); }
    // The folder above node; None for a key's first name.
    Node parentOf(Node node) const { return m_folders[node].parent == Above ? None : m_folders[node].parent; }
    std::string_view nameOf(Node node) const { return m_folders[node].name; }
    // The bytes the cache holds: its folders with their names, entries and index.
    std::size_t bytesHeld() const;

private:
    // The parent of a key's first name.
    static constexpr Node Above = UINT32_MAX - 1;

    struct Folder {
        Node parent;      // Above for a key's first name
        std::string name; // a key's first name is empty when the key begins with "/"
        std::optional<TDirweight> entry;
    };

    // A folder as the index sees it: by the folder above and its name, or as stored.
    struct Probe {
        Node parent;
        std::string_view name;
    };
    struct Hash {
        using is_transparent = void;
        const std::deque<Folder> *folders;
        std::size_t operator()(Probe probe) const;
        std::size_t operator()(Node node) const;
    };
    struct Equal {
        using is_transparent = void;
        const std::deque<Folder> *folders;
        bool operator()(Node a, Node b) const { return a == b; }
        bool operator()(Probe a, Node b) const;
        bool operator()(Node a, Probe b) const { return (*this)(b, a); }
    };
    // Where walks began, per filter string: every total lies below one of them.
    struct WalkRoots {
        std::unordered_set<Node> roots;
        std::unordered_set<Node> aboveRoots;
    };

    // A deque: the index's views of names stay valid as it grows.
    std::deque<Folder> m_folders;
    std::unordered_set<Node, Hash, Equal> m_index{0, Hash{&m_folders}, Equal{&m_folders}};
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
    };
    // Looked up by a view: a long key is not copied per walk.
    std::unordered_map<std::string, WalkRoots, KeyHash, std::equal_to<>> m_walkRoots;
    // Every size key an entry refers to; a node-based set, so its strings never move.
    std::unordered_set<std::string, KeyHash, std::equal_to<>> m_keys;
    // The one handed out last: a walk hands it back for each folder it keeps, and a key thousands
    // of bytes long is then not hashed once per folder.
    std::string_view m_lastKey;
};

// The path with exactly one trailing "/" (a root "/" stays as it is): the form of a cache key.
std::string withTrailingDelimiter(const std::string &path);
