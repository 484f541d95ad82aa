#pragma once

// The name of the operation this thread entered most recently, for the error report only.
// Operations store a string literal on entry, so recording costs one pointer store and never
// allocates. A walk's worker that fails passes its name on to the thread that reports.
inline thread_local const char *LastFunctionName = "";
