#pragma once

#include <cstdint>

namespace platform {

// How much address space this process may still map: under an address-space limit (ulimit -v)
// every byte reserved counts, used or not, so a thread's stack and a malloc arena count whole.
struct AddressSpace {
    bool limited = false;
    std::uint64_t room = 0; // bytes the limit leaves beyond what is mapped now; 0 when unlimited
};

AddressSpace addressSpace();

// Threads started from now on allocate from at most arenas malloc arenas, the first included.
// Each further arena reserves 64 MiB of address space the first time a thread takes it.
void limitMallocArenas(int arenas);

} // namespace platform
