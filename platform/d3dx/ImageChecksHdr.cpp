// An HDR file's checks (see ImageChecks.h).
#include <cstdlib>
#include <cstring>

#include "platform/d3dx/ImageChecks.h"
#include "platform/d3dx/ImageFile.h"

namespace Platform {
namespace {

// A line of an HDR file's header as the decoder reads it: up to its line
// end, at most 1023 characters (the rest of a longer line is passed over),
// without the file's last byte when no line end follows it.
std::string HdrToken(ByteReader& r) {
    std::string token;
    char c = char(r.Get());
    while (!r.AtEnd() && c != '\n') {
        token += c;
        if (token.size() == 1023) {
            while (!r.AtEnd() && r.Get() != '\n') {
            }
            break;
        }
        c = char(r.Get());
    }
    return token;
}

} // namespace

// Whether an HDR file holds every byte the decoder reads for its pixels.
// Past the file's end the decoder reads zeros, and in a run-length row a
// zero is a count that adds no pixel, so a file cut inside its rows keeps
// the decoder reading for good; a flat file cut short leaves pixels the
// decoder never wrote. The rows are walked as the decoder reads them, a
// look at each byte at most; what the decoder itself refuses (a header it
// cannot read, a row of the wrong length or running past its end) is left
// to it.
bool HdrPixelsWithinFile(const BYTE* data, size_t size, std::string& error) {
    ByteReader r{data, size};
    const std::string id = HdrToken(r);
    if (std::strcmp(id.c_str(), "#?RADIANCE") != 0 && std::strcmp(id.c_str(), "#?RGBE") != 0)
        return true;
    bool known = false;
    for (;;) {
        const std::string line = HdrToken(r);
        if (line.c_str()[0] == 0)
            break;
        if (std::strcmp(line.c_str(), "FORMAT=32-bit_rle_rgbe") == 0)
            known = true;
    }
    if (!known)
        return true;
    const std::string sizeLine = HdrToken(r);
    const char* p = sizeLine.c_str();
    if (std::strncmp(p, "-Y ", 3) != 0)
        return true;
    char* end = nullptr;
    const int height = static_cast<int>(std::strtol(p + 3, &end, 10));
    for (p = end; *p == ' ';)
        ++p;
    if (std::strncmp(p, "+X ", 3) != 0)
        return true;
    const int width = static_cast<int>(std::strtol(p + 3, nullptr, 10));
    if (width <= 0 || height <= 0 || UINT(width) > kMaxImageSide || UINT(height) > kMaxImageSide)
        return true;
    const size_t w = size_t(width), h = size_t(height);
    auto endsInside = [&](size_t row) {
        error = "HDR pixel data ending inside row " + std::to_string(row + 1) + " of " + std::to_string(h);
        return false;
    };
    // Pictures narrower than 8 are stored flat, four bytes a pixel.
    if (w < 8)
        return r.Left() / 4 >= w * h || endsInside(r.Left() / 4 / w);
    for (size_t row = 0; row < h; ++row) {
        if (r.Left() < 4)
            return endsInside(row);
        const BYTE first = r.Get(), second = r.Get(), high = r.Get();
        if (first != 2 || second != 2 || (high & 0x80)) {
            // Not a run-length row: these four bytes are the first pixel
            // and the decoder reads the rest of the picture flat from there.
            r.Get();
            return r.Left() / 4 >= w * h - 1 || endsInside((1 + r.Left() / 4) / w);
        }
        if ((size_t(high) << 8 | r.Get()) != w)
            return true;
        for (int channel = 0; channel < 4; ++channel) {
            for (size_t x = 0; x < w;) {
                if (r.AtEnd())
                    return endsInside(row);
                size_t count = r.Get();
                if (count > 128) { // a run: one value for count - 128 pixels
                    count -= 128;
                    if (r.AtEnd())
                        return endsInside(row);
                    r.Get();
                    if (count > w - x)
                        return true;
                } else { // count values
                    if (count > w - x)
                        return true;
                    if (r.Left() < count)
                        return endsInside(row);
                    r.at += count;
                }
                x += count;
            }
        }
    }
    return true;
}

} // namespace Platform
