#pragma once
// Ogg files built around a valid sound, for the sound readers' tests and
// benchmarks: junk that looks like page headers after the sound, a sound
// spread to an exact size, a sound cut at a page for growing it later.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace HostileSounds {

// An Ogg page header with no segments and a wrong checksum: the decoding
// library stops at each one to check it.
inline std::string FakePageHeader() {
    std::string header(27, '\0');
    header.replace(0, 4, "OggS");
    return header;
}

// Bytes this process has read from files so far (the kernel's count).
inline int64_t ProcessBytesRead() {
    long long chars = -1;
    if (FILE* f = std::fopen("/proc/self/io", "r")) {
        if (std::fscanf(f, "rchar: %lld", &chars) != 1) chars = -1;
        std::fclose(f);
    }
    return chars;
}

inline std::string ReadAll(const std::filesystem::path& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char block[65536];
        size_t got = 0;
        while ((got = std::fread(block, 1, sizeof block, f)) > 0) bytes.append(block, got);
        std::fclose(f);
    }
    return bytes;
}

// Appends fake page headers to the file until it holds `total` bytes.
inline bool AppendFakePages(const std::filesystem::path& path, int64_t total) {
    std::error_code ec;
    const auto size = static_cast<int64_t>(std::filesystem::file_size(path, ec));
    if (ec || size > total) return false;
    FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) return false;
    std::string block;
    const std::string header = FakePageHeader();
    while (block.size() < (size_t{1} << 20)) block += header;
    bool ok = true;
    for (int64_t left = total - size; ok && left > 0;) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(block.size())));
        ok = std::fwrite(block.data(), 1, n, f) == n;
        left -= static_cast<int64_t>(n);
    }
    return std::fclose(f) == 0 && ok;
}

// Appends bytes to the file, as a writer that is still at work would.
inline bool Append(const std::filesystem::path& path, const char* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// Where the page that holds `offset` (or the last one before it) starts;
// npos when none does.
inline size_t PageStartBefore(const std::string& sound, size_t offset) {
    return sound.rfind("OggS", offset);
}

// The sound's pages with its last page moved to the end of a file of exactly
// `total` bytes; zeros (a hole, no disk) lie between. The decoder finds the
// last page at once and skips the zeros while it plays. The sound needs audio
// pages before its last one: the open reads up to the first of them.
inline bool WriteSpread(const std::string& sound, const std::filesystem::path& path, int64_t total) {
    const size_t last = PageStartBefore(sound, sound.size() - 1);
    if (last == std::string::npos || last == 0 || static_cast<int64_t>(sound.size()) > total) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const std::string tail = sound.substr(last);
    bool ok = std::fwrite(sound.data(), 1, last, f) == last;
    ok = ok && ::ftruncate(::fileno(f), static_cast<off_t>(total - static_cast<int64_t>(tail.size()))) == 0;
    ok = ok && std::fseek(f, 0, SEEK_END) == 0 && std::fwrite(tail.data(), 1, tail.size(), f) == tail.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace HostileSounds
