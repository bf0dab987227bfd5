#pragma once
// The process's resident memory from /proc/self/status, and its peak, which
// ResetPeakResident sets back to the present size (Linux 4.0 and later), so
// that the peak of one step alone can be read: everything the step touched,
// the heap, the decoders' own blocks and the GL driver's storage alike.
#include <cstdio>
#include <cstring>

namespace VornaBench {

// A "Vm..." line of /proc/self/status in kB; -1 when it cannot be read.
inline long StatusKb(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            std::sscanf(line + n + 1, "%ld", &kb);
            break;
        }
    std::fclose(f);
    return kb;
}

inline long ResidentKb() { return StatusKb("VmRSS"); }
inline long PeakResidentKb() { return StatusKb("VmHWM"); }

// False where the kernel does not let the peak be reset.
inline bool ResetPeakResident() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

} // namespace VornaBench
