#pragma once

namespace platform {

// The cores this process may run on: those of its affinity mask, no more than its control
// group's CPU quota allows (rounded up), at least 1.
int usableCores();

} // namespace platform
