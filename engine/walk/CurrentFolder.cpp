/*
 * Passes the folder a walking thread kept to the display thread under a lock; take and reset set
 * m_wanted again so offer keeps a next folder.
 */
#include "engine/walk/CurrentFolder.h"

void CurrentFolder::keep(std::string_view path)
{
    const std::lock_guard lock(m_lock);
    m_path.assign(path);
    m_fresh = true;
}

bool CurrentFolder::take(std::string &path)
{
    bool taken = false;
    {
        const std::lock_guard lock(m_lock);
        if (m_fresh) {
            path = m_path;
            m_fresh = false;
            taken = true;
        }
    }
    // This is set even when nothing was taken, so the next offer always keeps its path.
    m_wanted.store(true, std::memory_order_release);
    return taken;
}

void CurrentFolder::reset()
{
    const std::lock_guard lock(m_lock);
    m_path.clear();
    m_fresh = false;
    m_wanted.store(true, std::memory_order_release);
}
