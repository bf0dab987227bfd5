// A JPEG's checks: the walk of its markers and scans (see ImageChecks.h).
#include <algorithm>
#include <cstring>

#include "platform/d3dx/ImageChecks.h"

namespace Platform {
namespace {

// The most scans a JPEG may have. A progressive encoder writes about ten,
// and the decoder goes over the whole picture for each, so a file of empty
// scans (a dozen bytes each) would keep it busy for minutes.
constexpr size_t kMaxJpegScans = 4096;

// The order of a JPEG's scans, checked from their headers as they come. The
// decoder goes over every block of the components a scan names for each
// scan, and takes any order, so a file of a few kilobytes could have it
// decode the same picture thousands of times. A sequential frame decodes
// each component in one scan: no component may come in a second. In a
// progressive frame each bit of each coefficient of each component may come
// once: a scan of AC coefficients names one component whose first DC scan
// came before it; a coefficient no scan coded yet comes first with its
// high bit position 0, and one coded before is refined by exactly one bit,
// from the bit position where the scan before left it. Encoders split and
// refine bands as they like (a band 1-63 refined after its first bits came
// in bands 1-5 and 6-63), so every coefficient is followed on its own.
// That still lets a progressive frame have 14 scans for each coefficient of
// each component, which cost the decoder several times what the largest
// PNG does; so the scans of a progressive frame may together name at most
// kMaxJpegBlockPasses times the frame's blocks, each scan counting the
// blocks of the components it names (encoders' common scripts name 4.5 to 6
// times). A scan names each component's blocks once at most, and encoders
// write scripts of up to 100 scans (a luma coefficient a scan, then its
// refinements, names 66 times the blocks of a 4:2:0 frame), so with 100
// every script of 100 scans or fewer reads. Headers the decoder refuses (and
// everything after them) are left to it, so such a file keeps the
// decoder's reason.
constexpr size_t kMaxJpegBlockPasses = 100;

class JpegScanOrder {
public:
    JpegScanOrder() { std::memset(low_, -1, sizeof low_); }

    // A frame header (marker 0xC0, 0xC1 or 0xC2) and its payload.
    void Frame(BYTE marker, const BYTE* p, size_t length) {
        if (state_ != kNoFrame) { // the decoder refuses a second frame
            state_ = kLeftToDecoder;
            return;
        }
        const size_t components = length >= 6 ? p[5] : 0;
        if ((components != 1 && components != 3 && components != 4) || length != 6 + 3 * components) {
            state_ = kLeftToDecoder;
            return;
        }
        components_ = components;
        size_t widest = 1, tallest = 1;
        for (size_t c = 0; c < components; ++c) {
            const BYTE across = p[7 + 3 * c] >> 4, down = p[7 + 3 * c] & 0x0F;
            if (across < 1 || across > 4 || down < 1 || down > 4) {
                state_ = kLeftToDecoder;
                return;
            }
            widest = std::max<size_t>(widest, across);
            tallest = std::max<size_t>(tallest, down);
        }
        // A component's blocks as the decoder counts them: its samples
        // (the picture's scaled by its sampling) in 8 x 8 blocks.
        const size_t height = size_t(p[1]) << 8 | p[2], width = size_t(p[3]) << 8 | p[4];
        frameBlocks_ = 0;
        for (size_t c = 0; c < components; ++c) {
            ids_[c] = p[6 + 3 * c];
            const size_t across = p[7 + 3 * c] >> 4, down = p[7 + 3 * c] & 0x0F;
            const size_t samplesAcross = (width * across + widest - 1) / widest;
            const size_t samplesDown = (height * down + tallest - 1) / tallest;
            blocks_[c] = ((samplesAcross + 7) / 8) * ((samplesDown + 7) / 8);
            frameBlocks_ += blocks_[c];
        }
        state_ = marker == 0xC2 ? kProgressive : kSequential;
    }

    // A scan header's payload (its declared length less 2, `length` of it
    // in the file), the scan's number counted from 1. Gives why the scan
    // breaks the order or names a component the frame does not have, or an
    // empty text.
    std::string Scan(const BYTE* p, size_t length, size_t declaredLength, size_t number) {
        if (state_ == kNoFrame) // the decoder refuses a scan before the frame
            state_ = kLeftToDecoder;
        if (state_ == kLeftToDecoder)
            return {};
        const size_t count = length >= 1 ? p[0] : 0;
        if (count < 1 || count > components_ || declaredLength != 4 + 2 * count || length < declaredLength) {
            state_ = kLeftToDecoder;
            return {};
        }
        const std::string scan = "JPEG scan " + std::to_string(number) + " ";
        size_t named[4] = {};
        for (size_t i = 0; i < count; ++i) {
            const BYTE id = p[1 + 2 * i];
            size_t c = 0;
            while (c < components_ && ids_[c] != id)
                ++c;
            // The decoder refuses such a scan without a reason.
            if (c == components_)
                return scan + "names component " + std::to_string(id) + ", which is not in the frame";
            named[i] = c;
        }
        const int start = p[1 + 2 * count], end = p[2 + 2 * count];
        const int high = p[3 + 2 * count] >> 4, low = p[3 + 2 * count] & 0x0F;
        auto component = [&](size_t c) { return "component " + std::to_string(ids_[c]); };
        if (state_ == kSequential) {
            if (start != 0 || high != 0 || low != 0) {
                state_ = kLeftToDecoder;
                return {};
            }
            for (size_t i = 0; i < count; ++i) {
                if (scanned_[named[i]])
                    return scan + "names " + component(named[i]) + " again in a sequential frame";
                scanned_[named[i]] = true;
            }
            return {};
        }
        // The decoder takes no band past 63, no bit position past 13 and no
        // DC scan with AC coefficients.
        if (start > end || end > 63 || high > 13 || low > 13 || (start == 0 && end != 0)) {
            state_ = kLeftToDecoder;
            return {};
        }
        if (start > 0) {
            if (count > 1)
                return scan + "names " + std::to_string(count) +
                       " components in a band of AC coefficients, which takes one";
            if (low_[named[0]][0] < 0)
                return scan + "codes AC coefficients of " + component(named[0]) + " before its first DC scan";
        }
        for (size_t i = 0; i < count; ++i) {
            signed char* lows = low_[named[i]];
            for (int k = start; k <= end; ++k) {
                const std::string coefficient = "coefficient " + std::to_string(k) + " of " + component(named[i]);
                if (lows[k] < 0 && high != 0)
                    return scan + "refines " + coefficient + ", which no scan coded";
                if (lows[k] >= 0 && high == 0)
                    return scan + "codes " + coefficient + " again";
                if (lows[k] >= 0 && high != lows[k])
                    return scan + "refines " + coefficient + " from bit position " + std::to_string(high) +
                           ", which an earlier scan left at " + std::to_string(lows[k]);
                if (lows[k] >= 0 && low != high - 1)
                    return scan + "refines " + coefficient + " from bit position " + std::to_string(high) + " to " +
                           std::to_string(low) + ", not by one bit";
                lows[k] = static_cast<signed char>(low);
            }
            namedBlocks_ += blocks_[named[i]];
        }
        if (namedBlocks_ > kMaxJpegBlockPasses * frameBlocks_)
            return scan + "brings the blocks the scans name to more than " + std::to_string(kMaxJpegBlockPasses) +
                   " times the frame's " + std::to_string(frameBlocks_);
        return {};
    }

    // The end marker: the decoder has decoded every scan. A component that
    // no scan named (in a progressive frame: no first DC scan, which clears
    // its blocks) would keep whatever memory the decoder gave it, and
    // show it as the picture. Gives why, or an empty text.
    std::string End() const {
        if (state_ != kSequential && state_ != kProgressive)
            return {};
        for (size_t c = 0; c < components_; ++c) {
            const std::string component = "JPEG component " + std::to_string(ids_[c]);
            if (state_ == kSequential && !scanned_[c])
                return component + " is in no scan";
            if (state_ == kProgressive && low_[c][0] < 0)
                return component + " is in no first DC scan";
        }
        return {};
    }

private:
    enum State { kNoFrame, kSequential, kProgressive, kLeftToDecoder };
    State state_ = kNoFrame;
    size_t components_ = 0;
    BYTE ids_[4] = {};
    size_t blocks_[4] = {}; // of each component
    size_t frameBlocks_ = 0, namedBlocks_ = 0;
    bool scanned_[4] = {}; // of a sequential frame
    // Of a progressive frame: per component and coefficient, the low bit
    // position of the last scan that coded it; -1 before any did.
    signed char low_[4][64];
};

// Whether every table of a table segment (its length at `at`) claims at most
// 256 codes, read as the decoder reads the segment: table after table while
// the segment's length lasts, each a kind byte, 16 counts and as many values
// as they add up to, read on past the segment's end when the counts claim
// more than it holds (and as zeros past the file's end).
bool HuffmanTablesFit(const BYTE* data, size_t size, size_t at, size_t length) {
    auto byte = [&](size_t i) { return i < size ? data[i] : BYTE(0); };
    at += 2;
    for (long left = long(length) - 2; left > 0;) {
        const BYTE kind = byte(at);
        if ((kind >> 4) > 1 || (kind & 0x0F) > 3)
            return true; // the decoder refuses the segment here
        size_t codes = 0;
        for (size_t i = 1; i <= 16; ++i)
            codes += byte(at + i);
        if (codes > 256)
            return false;
        at += 17 + codes;
        left -= long(17 + codes);
    }
    return true;
}

// Notes the Huffman tables (class 0 for DC, 1 for AC; numbers 0 to 3) that
// a table segment defines; one it cannot read is left to the decoder.
void NoteHuffmanTables(const BYTE* p, size_t length, bool (&defined)[2][4]) {
    for (size_t at = 0; at + 17 <= length;) {
        const BYTE kind = p[at];
        size_t codes = 0;
        for (int i = 1; i <= 16; ++i)
            codes += p[at + i];
        if (at + 17 + codes > length)
            return;
        if ((kind >> 4) <= 1 && (kind & 0x0F) <= 3)
            defined[kind >> 4][kind & 0x0F] = true;
        at += 17 + codes;
    }
}

// Whether a scan header names only tables defined before it. A scan of a
// frame that is not progressive decodes every coefficient, with both tables
// of each component, whatever band it names. In a progressive frame a scan
// of first DC bits (spectral start 0, no earlier bits) decodes with each
// component's DC table, a scan of AC bands (spectral end above 0) with its
// AC table; a DC refinement needs neither. A header too short for its
// components is left to the decoder.
bool ScanTablesDefined(const BYTE* p, size_t length, const bool (&defined)[2][4], bool progressive) {
    if (length < 1 || length < 1 + 2 * size_t(p[0]) + 3)
        return true;
    const size_t components = p[0];
    const BYTE start = p[1 + 2 * components], end = p[2 + 2 * components];
    const BYTE earlierBits = p[3 + 2 * components] >> 4;
    for (size_t c = 0; c < components; ++c) {
        const BYTE tables = p[2 + 2 * c];
        const BYTE dc = tables >> 4, ac = tables & 0x0F;
        const bool needsDc = !progressive || (start == 0 && earlierBits == 0), needsAc = !progressive || end > 0;
        if (needsDc && (dc > 3 || !defined[0][dc]))
            return false;
        if (needsAc && (ac > 3 || !defined[1][ac]))
            return false;
    }
    return true;
}

} // namespace

// The scans (start-of-scan markers) of a JPEG, counted by walking its
// markers from `from`, just past its start marker, to the end marker (past
// any bytes between segments, as the decoder goes), or as far as they make
// sense (the decoder refuses the rest). The walk costs a look at each byte
// at most, so every scan is counted and a refusal can say how many there
// are. The walk also checks that each scan's Huffman tables were defined
// before it, and the order of the scans.
JpegScans CountJpegScans(const BYTE* data, size_t size, size_t from) {
    JpegScans scans;
    bool defined[2][4] = {};
    bool progressive = false; // as the last frame header says
    JpegScanOrder order;
    for (size_t at = from; at + 1 < size;) {
        // The decoder passes over bytes between segments to the next marker.
        if (data[at] != 0xFF) {
            const void* ff = std::memchr(data + at, 0xFF, size - at);
            if (!ff)
                break;
            at = size_t(static_cast<const BYTE*>(ff) - data);
            continue;
        }
        const BYTE marker = data[at + 1];
        if (marker == 0xFF) { // a fill byte before the marker
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0xD9) { // end of the picture
            if (scans.orderFault.empty())
                scans.orderFault = order.End();
            break;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) // markers without a length
            continue;
        if (at + 2 > size)
            break;
        const size_t length = size_t(data[at]) << 8 | data[at + 1];
        if (length < 2)
            break;
        const BYTE* payload = data + at + 2;
        const size_t payloadLength = std::min(length, size - at) - 2;
        if (marker == 0xC4 && !HuffmanTablesFit(data, size, at, length))
            scans.oversizedTable = true;
        at += length;
        if (marker == 0xC4)
            NoteHuffmanTables(payload, payloadLength, defined);
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            progressive = marker == 0xC2;
            order.Frame(marker, payload, payloadLength);
        }
        if (marker != 0xDA)
            continue;
        ++scans.count;
        if (!ScanTablesDefined(payload, payloadLength, defined, progressive))
            scans.undefinedTable = true;
        if (scans.orderFault.empty())
            scans.orderFault = order.Scan(payload, payloadLength, length - 2, scans.count);
        // The scan's coded data runs to the next marker other than a restart
        // marker; 0xFF 0x00 stands for a coded 0xFF, and the decoder passes
        // over fill bytes between the 0xFF and what follows it (0xFF 0xFF
        // 0x00 is a coded 0xFF too).
        while (at < size) {
            const void* ff = std::memchr(data + at, 0xFF, size - at);
            if (!ff) {
                at = size;
                break;
            }
            at = size_t(static_cast<const BYTE*>(ff) - data);
            size_t after = at + 1;
            while (after < size && data[after] == 0xFF)
                ++after;
            if (after >= size) {
                at = size;
                break;
            }
            const BYTE next = data[after];
            if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7)) {
                at = after - 1; // the marker's own 0xFF
                break;
            }
            at = after + 1;
        }
    }
    return scans;
}

std::string JpegScansRefusal(const JpegScans& scans) {
    if (scans.count > kMaxJpegScans)
        return "JPEG of " + std::to_string(scans.count) + " scans, at most " + std::to_string(kMaxJpegScans);
    if (scans.undefinedTable)
        return "JPEG scan decoding with a Huffman table the file does not define before it";
    return scans.orderFault;
}

// Where a JPEG's start marker ends, or 0 when the file is no JPEG. The
// decoder takes any number of 0xFF fill bytes before a marker's own 0xFF,
// the start marker's too, so a file of fill bytes and then 0xFF 0xD8 is a
// JPEG as much as one that begins with the marker.
size_t JpegStartEnd(const BYTE* data, size_t size) {
    if (size < 2 || data[0] != 0xFF)
        return 0;
    size_t at = 1;
    while (at < size && data[at] == 0xFF)
        ++at;
    return at < size && data[at] == 0xD8 ? at + 1 : 0;
}

} // namespace Platform
