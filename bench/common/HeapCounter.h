#pragma once
// The heap a benchmark's process holds: every operator new and delete of the
// program is counted (HeapCounter.cpp replaces them), so a measurement can
// give the highest sum of live blocks reached while it ran.
#include <sys/resource.h>

namespace VornaBench {

// The bytes of operator new blocks alive now.
long long LiveHeap();
// Starts a measurement: the peak from now on starts at the live sum.
void ResetHeapPeak();
// The highest live sum since the last ResetHeapPeak.
long long HeapPeak();

// The process's peak resident size so far, in kB.
inline long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace VornaBench
