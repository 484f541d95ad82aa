/*
 * Answers statvfs questions within a deadline. Each distinct pair of path and call gets one shared
 * Question, filled by a detached thread and kept in g_open until that call returns, so a later
 * asker waits on the same call. askDiskSpaces starts or joins every question first, then waits on
 * each until one shared deadline, turning block counts into bytes.
 */
#include "platform/FreeSpace.h"

#include <cerrno>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <sys/statvfs.h>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {

namespace {

// Shared by the askers and the calling thread; lock guards done, result, error and fs, and
// answered wakes the waiters once done is set.
struct Question {
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;
    int result = -1;
    int error = 0;
    struct statvfs fs = {};
};

using QuestionKey = std::pair<std::string, StatvfsCall>;

// The questions whose call has not returned yet.
std::mutex g_openLock;
std::map<QuestionKey, std::shared_ptr<Question>> g_open;

// A product past 64 bits gives UINT64_MAX instead of wrapping.
std::uint64_t bytes(std::uint64_t blocks, std::uint64_t blockSize)
{
    std::uint64_t total = 0;
    return __builtin_mul_overflow(blocks, blockSize, &total) ? UINT64_MAX : total;
}

std::shared_ptr<Question> questionFor(const std::string &path, StatvfsCall call)
{
    const std::lock_guard<std::mutex> guard(g_openLock);
    const QuestionKey key{path, call};
    if (const auto open = g_open.find(key); open != g_open.end())
        return open->second;
    auto question = std::make_shared<Question>();
    std::thread([question, key] {
        struct statvfs fs = {};
        const int result = key.second(key.first.c_str(), &fs);
        // errno is read right after the call, while it still holds that call's value.
        const int error = errno;
        {
            const std::lock_guard<std::mutex> guard(question->lock);
            question->result = result;
            question->error = error;
            question->fs = fs;
            question->done = true;
        }
        question->answered.notify_all();
        const std::lock_guard<std::mutex> guard(g_openLock);
        // The entry is removed only while it is still this question; once it is gone, the next ask
        // starts a fresh call.
        if (const auto open = g_open.find(key); open != g_open.end() && open->second == question)
            g_open.erase(open);
    }).detach();
    // The thread cannot erase the entry before this insert, as it needs g_openLock, which is held
    // here until return.
    g_open.emplace(key, question);
    return question;
}

SpaceAnswer answerOf(Question &question, std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> waiting(question.lock);
    if (!question.answered.wait_until(waiting, deadline, [&] { return question.done; }))
        return {SpaceAnswer::NotAnswering, {}, 0};
    if (question.result != 0)
        return {SpaceAnswer::Failed, {}, question.error};
    const struct statvfs &fs = question.fs;
    const std::uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    // Free blocks are capped at the total so the subtraction below cannot wrap: 100 total and 120
    // free gives 0 used.
    const std::uint64_t freeBlocks = fs.f_bfree < fs.f_blocks ? fs.f_bfree : fs.f_blocks;
    return {SpaceAnswer::Answered,
            {bytes(fs.f_blocks, unit), bytes(fs.f_blocks - freeBlocks, unit), bytes(fs.f_bavail, unit)},
            0};
}

} // namespace

SpaceAnswer askDiskSpace(const std::string &path, std::chrono::milliseconds limit, StatvfsCall call)
{
    return askDiskSpaces({path}, limit, call).front();
}

std::vector<SpaceAnswer> askDiskSpaces(const std::vector<std::string> &paths, std::chrono::milliseconds limit,
                                       StatvfsCall call)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<std::shared_ptr<Question>> questions;
    std::vector<SpaceAnswer> answers(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        try {
            // Creating the thread can throw std::system_error; only that path is marked Failed
            // with its code, and the others are still asked.
            questions.push_back(questionFor(paths[i], call ? call : &::statvfs));
        } catch (const std::system_error &e) {
            questions.push_back(nullptr);
            answers[i] = {SpaceAnswer::Failed, {}, e.code().value()};
        }
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (questions[i])
            answers[i] = answerOf(*questions[i], deadline);
    }
    return answers;
}

int usedPercent(const DiskSpace &space)
{
    const long double whole = static_cast<long double>(space.used) + static_cast<long double>(space.free);
    if (whole <= 0)
        return 0;
    const long double percent = static_cast<long double>(space.used) * 100 / whole;
    const int down = static_cast<int>(percent);
    // Any fraction rounds up: 1 used and 2 free is 33.3 percent, reported as 34.
    return percent > down ? down + 1 : down;
}

} // namespace platform
