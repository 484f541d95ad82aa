#pragma once

#include "platform/AddressSpace.h"

#include <string>
#include <string_view>

// The number of a "--jobs N" option: a whole number from 1 to 1024. Throws std::invalid_argument
// with a one-line reason for anything else.
int ParseThreadCount(std::string_view text);

// The threads a walk uses unless told otherwise: 1 on a single core, else four per core the
// process may run on, no more than 16 unless there are more cores than that.
int defaultThreadCount();

// What defaultThreadCount() chooses, in words: the help of both programs prints it, and the
// README and the manual pages say the same.
std::string defaultThreadCountText();

// The threads a walk starts when wanted were asked for in the address space the process has left:
// as many as fit, each with its stack and working memory, in half of the room, so that the other
// half is left for what the walk keeps; at least 1, which is the asking thread.
int threadsWithinAddressSpace(int wanted, const platform::AddressSpace &space);
