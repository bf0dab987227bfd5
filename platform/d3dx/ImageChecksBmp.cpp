// A BMP's checks (see ImageChecks.h).
#include <algorithm>

#include "platform/d3dx/ImageChecks.h"

namespace Platform {

size_t BmpLeastFileBytes(const BYTE* data, size_t size, int w, int h) {
    const size_t headerBytes = size < 18 ? 0 : Read32(data + 14);
    if (size < (headerBytes == 12 ? 26u : 30u))
        return 30;
    const BYTE* bits = data + (headerBytes == 12 ? 24 : 28);
    const size_t bpp = std::max<size_t>(1, size_t(bits[0]) | size_t(bits[1]) << 8);
    return 14 + headerBytes + size_t(w) * bpp / 8 * size_t(h);
}

} // namespace Platform
