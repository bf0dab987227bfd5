/*
 * Replaces operator new and delete so each block's usable size joins a live sum while the block is
 * allocated, and keeps the highest sum reached as a peak.
 */
#include "bench/common/HeapCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

void* Counted(std::size_t n) {
    // A zero-byte request still gets a block of its own.
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    // The usable size, not n, is counted so that Uncounted subtracts exactly the same amount;
    // fetch_add returns the old sum, so the size is added again to get the new one.
    const long long now = g_live.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                          static_cast<long long>(malloc_usable_size(p));
    long long peak = g_peak.load();
    // A failed exchange reloads peak, and the loop stops once peak is at least now.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return p;
}
void Uncounted(void* p) {
    if (!p) return;
    g_live.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}
} // namespace

void* operator new(std::size_t n) { return Counted(n); }
void* operator new[](std::size_t n) { return Counted(n); }
// The nothrow forms turn bad_alloc into nullptr.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Counted(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Counted(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { Uncounted(p); }

namespace VornaBench {

long long LiveHeap() { return g_live.load(); }
void ResetHeapPeak() { g_peak.store(g_live.load()); }
long long HeapPeak() { return g_peak.load(); }

} // namespace VornaBench
