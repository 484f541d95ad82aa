#include "engine/request/MeasureRequest.h"

#include "engine/cache/FolderCache.h"
#include "engine/stored/StoredTree.h"
#include "platform/DeviceOf.h"
#include "platform/DirReader.h"

MeasureRequest::MeasureRequest(const std::string &folder, ActiveFilter filter, MeasureOptions options,
                               std::shared_ptr<const StoredTree> stored)
    : m_key(withTrailingDelimiter(folder)),
      m_folder(m_key.size() > 1 ? m_key.substr(0, m_key.size() - 1) : m_key),
      m_exists(false),
      m_filter(std::move(filter)),
      m_options(std::move(options)),
      m_stored(std::move(stored))
{
    // A scan without devices cannot tell what lies on another file system: measured across them,
    // the request does not claim to keep to one.
    if (m_stored && !m_stored->hasDevices())
        m_options.oneFileSystem = false;
    // An empty path names nothing, though its key would be "/".
    if (folder.empty())
        return;
    if (m_stored) {
        const StoredTree::Item item = m_stored->folderAt(m_key);
        m_exists = item != StoredTree::None;
        m_device = m_exists ? static_cast<dev_t>(m_stored->device(item)) : 0;
    } else {
        m_exists = platform::isExistingFolder(m_key.c_str(), &m_error);
        m_device = m_exists ? platform::deviceOf(m_key.c_str()).value_or(0) : 0;
    }
    if (!m_exists)
        return;
    m_prepared.emplace(m_filter.patterns);
    m_policy.emplace(m_options);
    m_sizeKey = ::sizeKey(m_filter.patterns, m_options);
    // Apart from the live folder of the same path and from other scans of it.
    if (m_stored)
        m_sizeKey += std::string(1, '\0') + "scan " + std::to_string(m_stored->serial());
}

const char *MeasureRequest::leftOut(const std::string &path) const
{
    const char *name = path.c_str() + path.rfind('/') + 1;
    if (!m_stored)
        return policy().leftOut(name, m_device,
                                [&] { return platform::deviceOf(path.c_str()).value_or(m_device); });
    const StoredTree::Item item = m_stored->folderAt(path);
    if (item == StoredTree::None)
        return nullptr;
    const char *left = policy().leftOut(name, m_device, [&] { return static_cast<dev_t>(m_stored->device(item)); });
    return left ? left : m_stored->leftOutAs(item);
}
