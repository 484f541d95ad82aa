#pragma once

// The name of the operation entered most recently, for the error report only. Operations store
// a string literal on entry, so recording costs one pointer store and never allocates.
inline const char *LastFunctionName = "";
