#pragma once

// The thread library is not built with ThreadSanitizer, so the sanitizer cannot see that a task
// (or the group that waits for it), written by the handing thread, is used only after the
// hand-over. Under the sanitizer the writes of the hand-over itself go unrecorded; what a task
// reads of the walk is published through atomics of the walk's own, which the sanitizer sees.
#if defined(__SANITIZE_THREAD__)
extern "C" void AnnotateIgnoreWritesBegin(const char *file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char *file, int line);

template <typename HandOver>
void unrecordedHandOver(HandOver &&handOver)
{
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    handOver();
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
}
#else
template <typename HandOver>
void unrecordedHandOver(HandOver &&handOver)
{
    handOver();
}
#endif
