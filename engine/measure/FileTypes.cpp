/*
 * Tallies bytes and files per lower-cased extension in a hash table capped at m_capacity types.
 * When the table is full, foldSmallerHalf moves about half of the types into the other-types sums.
 * merge combines per-thread tables, emptying the source. take ranks the types, keeps n of them,
 * folds the rest into one OtherTypes row and leaves the table empty.
 */
#include "engine/measure/FileTypes.h"

#include "engine/cache/ByteSum.h"

#include <algorithm>

std::string_view fileExtension(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    // "a.tar.gz" gives "gz", while ".bashrc" (dot at 0) and "a." (dot last) give nothing.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return {};
    return name.substr(dot + 1);
}

// Room for many more types than are listed, so that on most trees nothing is ever folded and the
// list is exact.
FileTypes::FileTypes(std::size_t n) : m_n(n), m_capacity(std::max<std::size_t>(16 * n, 4096))
{
    m_key.reserve(256);
}

FileTypes::Entry &FileTypes::entryOf(std::string_view spelling)
{
    m_key.assign(spelling);
    for (char &c : m_key) {
        // Only ASCII letters are lowered; every other byte, UTF-8 letters included, keeps its
        // case, so "É" and "é" stay apart.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (const auto found = m_types.find(std::string_view(m_key)); found != m_types.end())
        return found->second;
    // Folding happens before the insert, so the new type is never folded at once.
    if (m_types.size() >= m_capacity)
        foldSmallerHalf();
    return m_types.try_emplace(m_key).first->second;
}

void FileTypes::addSpelling(Entry &entry, std::string_view spelling)
{
    if (std::find(entry.spellings.begin(), entry.spellings.end(), spelling) != entry.spellings.end())
        return;
    // At the limit a new spelling is dropped and the row is marked incomplete. Otherwise
    // lower_bound keeps the spellings in byte order.
    if (entry.spellings.size() == MostSpellings) {
        entry.allSpellings = false;
        return;
    }
    entry.spellings.emplace(std::lower_bound(entry.spellings.begin(), entry.spellings.end(), spelling), spelling);
}

void FileTypes::addExtension(std::string_view spelling, std::int64_t bytes, std::int64_t files)
{
    Entry &entry = entryOf(spelling);
    entry.bytes = addBytes(entry.bytes, bytes);
    entry.files += files;
    if (!spelling.empty())
        addSpelling(entry, spelling);
}

void FileTypes::foldSmallerHalf()
{
    std::vector<std::int64_t> sizes;
    sizes.reserve(m_types.size());
    for (const auto &[key, entry] : m_types)
        sizes.push_back(entry.bytes);
    const auto middle = sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2);
    std::nth_element(sizes.begin(), middle, sizes.end());
    // The median size. For example, sizes 1,2,3,3,3,9 give toFold 3 and cut 3. Pass 0 folds 1 and
    // 2, and pass 1 folds one of the 3s, whichever the map meets first.
    const std::int64_t cut = *middle;
    // Below the middle size first, then as many of that size as it takes to free half.
    std::size_t toFold = sizes.size() / 2;
    for (int pass = 0; pass < 2 && toFold > 0; ++pass) {
        for (auto it = m_types.begin(); it != m_types.end() && toFold > 0;) {
            if (it->second.bytes < cut || (pass == 1 && it->second.bytes == cut)) {
                m_otherBytes = addBytes(m_otherBytes, it->second.bytes);
                m_otherFiles += it->second.files;
                it = m_types.erase(it);
                --toFold;
            } else {
                ++it;
            }
        }
    }
}

void FileTypes::merge(FileTypes &other)
{
    for (auto &[key, theirs] : other.m_types) {
        // Keys are already lower case, so entryOf finds the same type. It may fold this table
        // while merging.
        Entry &mine = entryOf(key);
        for (const std::string &spelling : theirs.spellings)
            addSpelling(mine, spelling);
        mine.bytes = addBytes(mine.bytes, theirs.bytes);
        mine.files += theirs.files;
        // A row is complete only if both sides kept every spelling they met.
        mine.allSpellings = mine.allSpellings && theirs.allSpellings;
    }
    m_otherBytes = addBytes(m_otherBytes, other.m_otherBytes);
    m_otherFiles += other.m_otherFiles;
    // The source is emptied so its sums are not counted twice if it is merged again.
    other.m_types.clear();
    other.m_otherBytes = 0;
    other.m_otherFiles = 0;
}

std::vector<FileTypeRow> FileTypes::take()
{
    std::vector<FileTypeRow> rows;
    rows.reserve(m_types.size());
    for (auto &[key, entry] : m_types) {
        rows.push_back({key.empty() ? FileTypeRow::NoExtension : FileTypeRow::Extension, key,
                        std::move(entry.spellings), entry.allSpellings, entry.bytes, entry.files});
    }
    m_types.clear();
    std::sort(rows.begin(), rows.end(), [](const FileTypeRow &a, const FileTypeRow &b) {
        // Ties go by type, so the order does not depend on the hash table's order.
        return a.bytes != b.bytes ? a.bytes > b.bytes : a.type < b.type;
    });
    FileTypeRow other{FileTypeRow::OtherTypes, {}, {}, true, m_otherBytes, m_otherFiles};
    // Rows past n join the sums folded earlier.
    for (std::size_t i = m_n; i < rows.size(); ++i) {
        other.bytes = addBytes(other.bytes, rows[i].bytes);
        other.files += rows[i].files;
    }
    rows.resize(std::min(rows.size(), m_n));
    // The row is added only when at least one file falls into it.
    if (other.files > 0)
        rows.push_back(std::move(other));
    m_otherBytes = 0;
    m_otherFiles = 0;
    return rows;
}
