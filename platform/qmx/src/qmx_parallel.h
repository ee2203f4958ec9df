// Work split over the library's threads: the count set by ippSetNumThreads (1 by default).
#pragma once

namespace qmx {

// The count ippSetNumThreads set.
int NumThreads();

// Runs i_body(i_context, i, i + 1) for every i in [0, i_count), on up to NumThreads() threads
// (the caller's among them), and returns when all have run. Each index runs exactly once, so a
// body whose indices write disjoint outputs gives the same result on any number of threads.
// A call made while another call is using the workers runs on the caller's thread alone.
void ParallelFor(int i_count, void (*i_body)(void* i_context, int i_begin, int i_end),
                 void* i_context);

}  // namespace qmx
