// A TGA's checks (see ImageChecks.h).
#include <algorithm>

#include "platform/d3dx/ImageChecks.h"

namespace Platform {

size_t TgaLeastFileBytes(const BYTE* data, size_t size, int w, int h) {
    const size_t pixels = size_t(w) * size_t(h);
    if (size < 18)
        return 18;
    const size_t pixelBytes = std::max<size_t>(1, (size_t(data[16]) + 7) / 8);
    const BYTE type = data[2];
    if (type >= 9 && type <= 11) // run-length packets of at most 128 pixels
        return 18 + (pixels + 127) / 128 * (1 + pixelBytes);
    return 18 + pixels * pixelBytes;
}

} // namespace Platform
