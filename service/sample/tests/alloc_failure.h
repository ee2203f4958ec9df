// Allocation failure injection for the sample tests. The test executable is linked with
// -Wl,--wrap=malloc,--wrap=calloc,--wrap=free, so the library's heap calls pass through here.
#pragma once

#include <cstddef>

namespace alloc_failure {

// From now on, count the allocations; the one with index i_failIndex (0-based) returns null,
// i_failIndex < 0 fails none. Tracks which of the counted blocks are still live.
void arm(int i_failIndex);
// Stops counting; returns how many counted blocks were never freed.
size_t disarm();
// Allocations counted since arm().
int count();

}  // namespace alloc_failure
