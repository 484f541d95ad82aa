#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

// The folder a walk is reading now, for a progress display on another thread. The walking
// threads offer each folder they come to; only the first one offered after the display asked is
// kept, so a walk pays one relaxed load per folder and the display alone decides how often.
class CurrentFolder {
public:
    // On a walking thread, as it comes to path.
    void offer(std::string_view path)
    {
        if (m_wanted.load(std::memory_order_relaxed) && m_wanted.exchange(false, std::memory_order_acquire))
            keep(path);
    }

    // On the display's thread: puts the folder kept since the last call into path and asks for the
    // next one; false, path untouched, when none was kept.
    bool take(std::string &path);

    // A new walk begins: nothing kept, the first folder wanted.
    void reset();

private:
    void keep(std::string_view path);

    std::atomic<bool> m_wanted{true};
    std::mutex m_lock;
    std::string m_path;
    bool m_fresh = false;
};
