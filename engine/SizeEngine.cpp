#include "engine/SizeEngine.h"

#include "engine/ByteSum.h"
#include "engine/Matcher.h"
#include "engine/ParallelWalk.h"
#include "engine/WalkState.h"
#include "platform/DirReader.h"
#include "platform/EventPump.h"
#include "platform/LastFunctionName.h"

namespace {

// Room for a walk of a good-sized tree before the first rehash, for a few hundred KiB.
constexpr std::size_t initialCacheBuckets = 1 << 15;

} // namespace

SizeEngine::SizeEngine() : m_threads(ParallelWalk::availableCores()) {}

std::string withTrailingDelimiter(const std::string &path)
{
    std::string result = path;
    while (result.size() > 1 && result.back() == '/' && result[result.size() - 2] == '/')
        result.pop_back();
    if (result.empty() || result.back() != '/')
        result.push_back('/');
    return result;
}

std::vector<std::string> SizeEngine::GetFolders(const std::string &path)
{
    LastFunctionName = "GetFolders";
    std::vector<std::string> folders;
    if (!platform::isExistingFolder(path.c_str()))
        return folders;
    const std::string base = withTrailingDelimiter(path);
    platform::DirReader dir(base.c_str());
    platform::DirEntry entry;
    while (!FCancelScan.load(std::memory_order_relaxed) && dir.next(entry)) {
        platform::pumpEvents();
        if (entry.isDirectory)
            folders.push_back(base + entry.name);
    }
    return folders;
}

std::int64_t SizeEngine::GetTotalFileSize(const std::string &path, std::string_view filter, std::int64_t &fileCount)
{
    LastFunctionName = "GetTotalFileSize";
    std::int64_t total = 0;
    fileCount = 0;
    if (!platform::isExistingFolder(path.c_str()))
        return 0;
    const PreparedFilter prepared(filter);
    platform::DirReader dir(withTrailingDelimiter(path).c_str());
    platform::DirEntry entry;
    while (!FCancelScan.load(std::memory_order_relaxed) && dir.next(entry)) {
        platform::pumpEvents();
        if (!entry.isDirectory && prepared.matches(entry.name)) {
            total = addBytes(total, dir.sizeOf(entry));
            ++fileCount;
        }
    }
    return total;
}

const TDirweight *SizeEngine::cachedEntry(const std::string &key, std::string_view filter) const
{
    const auto it = FFolderCache.find(key);
    if (it != FFolderCache.end() && it->second.FilterHasSizeInfo(filter))
        return &it->second;
    return nullptr;
}

std::int64_t SizeEngine::GetDirweight(const std::string &path, bool useCache, std::string_view filter)
{
    LastFunctionName = "GetDirweight";
    if (!platform::isExistingFolder(path.c_str()))
        return 0;
    std::string key = withTrailingDelimiter(path);
    const std::string sizes = sizeKey(filter, m_options);
    if (useCache) {
        if (const TDirweight *entry = cachedEntry(key, sizes))
            return entry->GetFilterSize(sizes);
    }
    if (m_threads > 1)
        return measureFolders({path}, useCache, filter, [](std::size_t) {}).front();
    platform::DescriptorBudget descriptors;
    const PreparedFilter prepared(filter);
    WalkState state(sizes, prepared, useCache && mayHoldTotalsWithin(key, sizes), descriptors);
    if (FFolderCache.empty())
        FFolderCache.reserve(initialCacheBuckets);
    m_walkRoots[sizes].insert(key);
    return walkFromTop(key, state, [this](platform::DirReader &dir, std::string &path, WalkState &s) {
        return walk(dir, path, s);
    });
}

std::vector<std::int64_t> SizeEngine::measureFolders(const std::vector<std::string> &folders, bool useCache,
                                                     std::string_view filter,
                                                     const std::function<void(std::size_t)> &firstUnmeasured)
{
    LastFunctionName = "GetDirweight";
    if (FFolderCache.empty())
        FFolderCache.reserve(initialCacheBuckets);
    const std::string sizes = sizeKey(filter, m_options);
    ParallelWalk walk(*this, filter, sizes, useCache);
    return walk.run(folders, m_threads, firstUnmeasured);
}

bool SizeEngine::mayHoldTotalsWithin(const std::string &key, std::string_view filter) const
{
    const auto roots = m_walkRoots.find(std::string(filter));
    if (roots == m_walkRoots.end())
        return false;
    const auto below = roots->second.lower_bound(key);
    if (below != roots->second.end() && below->starts_with(key))
        return true;
    for (std::size_t end = 1; end < key.size(); ++end) {
        if (key[end - 1] == '/' && roots->second.count(key.substr(0, end)))
            return true;
    }
    return false;
}

// path holds the folder's key on entry and on return; it grows and shrinks in place as the walk
// descends, so no path is built per file. A subfolder is tested for being its own ancestor
// before its cached total is looked at: a total measured from another top may have counted a
// cycle that this walk is inside.
std::int64_t SizeEngine::walk(platform::DirReader &dir, std::string &path, WalkState &state)
{
    std::int64_t total = 0;
    platform::DirEntry entry;
    while (!FCancelScan.load(std::memory_order_relaxed) && dir.next(entry)) {
        platform::pumpEvents();
        if (!entry.isDirectory) {
            total = addBytes(total, matchingBytes(dir, entry, state));
            continue;
        }
        LastFunctionName = "GetDirweight";
        const std::size_t keep = path.size();
        path.append(entry.name).push_back('/');
        std::int64_t sub = 0;
        if (const std::optional<std::int64_t> known = knownTotal(dir, entry, path, state)) {
            sub = *known;
        } else {
            platform::DirReader child(dir, entry.name, &state.descriptors);
            if (child.replacedByNonFolder()) {
                path.resize(keep);
                entry.sizeKnown = false;
                total = addBytes(total, matchingBytes(dir, entry, state));
                continue;
            }
            if (child.isOpen() && !state.chain.contains(child.id())) {
                state.chain.push(child.id());
                sub = walk(child, path, state);
                state.chain.pop();
            }
        }
        total = addBytes(total, sub);
        if (!FCancelScan.load(std::memory_order_relaxed))
            AddToFolderCache(path, state.filter, sub);
        path.resize(keep);
    }
    return total;
}

// What a walk knows of a subfolder without entering it: nothing for its own ancestor, else its
// cached total; nothing known means it is walked.
std::optional<std::int64_t> SizeEngine::knownTotal(platform::DirReader &dir, const platform::DirEntry &entry,
                                                   const std::string &key, const WalkState &state) const
{
    if (!state.lookups)
        return std::nullopt;
    if (state.chain.contains(dir.idOf(entry)))
        return 0;
    if (const TDirweight *cached = cachedEntry(key, state.filter))
        return cached->GetFilterSize(state.filter);
    return std::nullopt;
}

bool SizeEngine::FileMatchesFilter(std::string_view fileName, std::string_view filter)
{
    LastFunctionName = "FileMatchesFilter";
    std::vector<std::string> pieces;
    split(filter, ";", pieces);
    for (const std::string &piece : pieces) {
        if (MatchStrings(fileName, trimControlAndBlank(piece)))
            return true;
    }
    return false;
}

void SizeEngine::AddToFolderCache(const std::string &key, std::string_view filter, std::int64_t bytes)
{
    LastFunctionName = "AddToFolderCache";
    const auto [it, inserted] = FFolderCache.try_emplace(key, filter, bytes);
    if (!inserted)
        it->second.SetFilterSize(filter, bytes);
}

void SizeEngine::ClearFolderCache(std::string_view filter)
{
    LastFunctionName = "ClearFolderCache";
    const std::string sizes = sizeKey(filter, m_options);
    for (auto &[key, entry] : FFolderCache)
        entry.RemoveSizeInfo(sizes);
    m_walkRoots.erase(sizes);
}

void SizeEngine::ClearFolderCache()
{
    LastFunctionName = "ClearFolderCache";
    FFolderCache.clear();
    m_walkRoots.clear();
}
