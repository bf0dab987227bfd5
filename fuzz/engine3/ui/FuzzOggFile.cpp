// The Ogg Vorbis sound-file reader on arbitrary bytes: whatever the decoding
// library opens is decoded (a short file whole), the rest refused.
#include "engine3/core/CDX9KelLog.h"
#include "engine3/ui/sound/CVR3SOUNDDataOgg.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz_ogg_file_" + std::to_string(::getpid()) + ".ogg";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    if (!written) return 0;
    Vorna3D::CVR3SOUNDDataOgg sound;
    if (sound.Open(path, "fuzz.ogg")) {
        // Kept apart: a file may claim up to 2^63 - 1 samples, so their sum
        // would overflow.
        volatile int64_t samples = sound.m_llTotalSamples;
        volatile int channels = sound.m_iChannels;
        (void)samples;
        (void)channels;
    }
    sound.Close();
    std::remove(path.c_str()); // no file left behind when the run ends
    return 0;
}
