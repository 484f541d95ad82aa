#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Makes levels nested folders named name below base (paths of any length) with filesPerLevel
// one-byte files beside each subfolder and a file of bottomSize bytes in the deepest; returns
// the path of each level, the first being base/name (only the first with allPaths false, as
// the paths of a deep chain take memory by the square of its depth).
std::vector<std::string> makeChain(const std::string &base, const std::string &name, int levels, int filesPerLevel,
                                   std::int64_t bottomSize, bool allPaths = true);

// Removes a chain that makeChain made at top with at most one file a level, lifting each level
// out of the one above before removing that one: removing a very deep tree by its paths takes
// time by the square of depth.
void removeChain(const std::string &top, const std::string &name);
