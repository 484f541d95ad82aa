#include "engine/request/MeasureRequest.h"

#include "engine/cache/FolderCache.h"
#include "platform/DeviceOf.h"
#include "platform/DirReader.h"

MeasureRequest::MeasureRequest(const std::string &folder, ActiveFilter filter, MeasureOptions options)
    : m_key(withTrailingDelimiter(folder)),
      m_folder(m_key.size() > 1 ? m_key.substr(0, m_key.size() - 1) : m_key),
      // An empty path names nothing, though its key would be "/".
      m_exists(!folder.empty() && platform::isExistingFolder(m_key.c_str(), &m_error)),
      m_device(m_exists ? platform::deviceOf(m_key.c_str()).value_or(0) : 0),
      m_filter(std::move(filter)),
      m_options(std::move(options))
{
    if (!m_exists)
        return;
    m_prepared.emplace(m_filter.patterns);
    m_policy.emplace(m_options);
    m_sizeKey = ::sizeKey(m_filter.patterns, m_options);
}
