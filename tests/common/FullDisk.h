#pragma once
// A full disk as a player meets it: a small tmpfs mounted over a folder and
// filled to its last byte by a file of its own, so that every file written
// there afterwards fails for want of space ("No space left on device").
// Mounting needs the right to mount (root, or CAP_SYS_ADMIN in a container);
// without it Mounted() is false and the test that wanted it skips, while the
// write failure seam of the platform checks the same line without a mount.
#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace VornaTest {

class FullTmpfs {
public:
    // Mounts a tmpfs of `bytes` over `folder`, which must exist (and is best
    // empty: what it holds is hidden while the tmpfs lies over it).
    explicit FullTmpfs(const std::filesystem::path& folder, size_t bytes = 256 * 1024) : m_folder(folder) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        m_mounted = ::mount("vorna-full-disk", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        if (!m_mounted) m_why = std::string("tmpfs not mounted: ") + std::strerror(errno);
    }
    ~FullTmpfs() {
        if (m_mounted) ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    FullTmpfs(const FullTmpfs&) = delete;
    FullTmpfs& operator=(const FullTmpfs&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Why() const { return m_why; }

    // Writes a filler file until the tmpfs refuses a byte more. True when it
    // ended full for want of space.
    bool Fill() {
        if (!m_mounted) return false;
        std::FILE* f = std::fopen((m_folder / "filler").c_str(), "wb");
        if (!f) return false;
        std::setvbuf(f, nullptr, _IONBF, 0);
        const std::vector<char> chunk(4096, 'f');
        int error = 0;
        for (;;) {
            if (std::fwrite(chunk.data(), 1, chunk.size(), f) != chunk.size()) {
                error = errno;
                break;
            }
        }
        // What is left of the last page, byte by byte.
        while (error == ENOSPC && std::fwrite(chunk.data(), 1, 1, f) == 1) {
        }
        std::fclose(f);
        return error == ENOSPC;
    }

private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
    std::string m_why;
};

} // namespace VornaTest
