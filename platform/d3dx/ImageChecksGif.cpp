// A GIF's checks (see ImageChecks.h).
#include "platform/d3dx/ImageChecks.h"

namespace Platform {

// The blocks are walked as the decoder reads them for the first picture:
// past the header and its colour table, extension after extension until an
// image descriptor. The decoder refuses a file whose end block comes first
// without a reason. Whatever else the decoder refuses (an unknown block, a
// file cut short: it reads zeros past the end, and a zero is no block) is
// left to it, so such a file keeps the decoder's reason.
bool GifHasImage(const BYTE* data, size_t size, std::string& error) {
    auto byte = [&](size_t i) { return i < size ? data[i] : BYTE(0); };
    const BYTE flags = byte(10);
    size_t at = 13 + ((flags & 0x80) ? size_t(3) * (size_t(2) << (flags & 7)) : 0);
    while (at < size) {
        const BYTE block = data[at++];
        if (block == 0x2C) // an image
            return true;
        if (block == 0x3B) { // the end of the file's pictures
            error = "GIF without an image";
            return false;
        }
        if (block != 0x21) // the decoder refuses any other block
            return true;
        // An extension: its kind, then sub-blocks up to one of length 0. A
        // graphic control extension of any length but 4 is passed over by
        // its first sub-block's length alone, as the decoder does.
        const BYTE kind = byte(at++);
        if (kind == 0xF9) {
            const size_t length = byte(at++);
            at += length;
            if (length != 4)
                continue;
        }
        for (size_t length = byte(at++); length != 0; length = byte(at++))
            at += length;
    }
    return true;
}

} // namespace Platform
