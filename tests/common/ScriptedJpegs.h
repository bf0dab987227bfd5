#pragma once
// JPEGs written scan by scan as a script gives them, by a small encoder of
// our own: a picture of flat 8 x 8 blocks (every block one value per
// component, so only its DC coefficient is not 0), 1, 3 or 4 components
// sampled alike, a quantisation table of ones, one Huffman table of each
// class. Any order of scans can be written, legal or not, with each scan's
// coded data or without it (an empty scan), so the same encoder makes the
// largest legal progressive script and the files that have the decoder go
// over the picture again and again.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace VornaTest {

// One scan: the components it names (0-based, in the frame's order), its
// band of coefficients and its bit positions (high 0: the coefficients'
// first bits, down to bit `low`; else one bit more of each, bit `low`).
struct JpegScan {
    std::vector<int> components;
    int start = 0, end = 0, high = 0, low = 0;
};

namespace detail {

// Bits written first bit first, a 0 byte after each 0xFF byte.
class JpegBits {
public:
    explicit JpegBits(std::vector<uint8_t>& out) : out_(out) {}
    void Put(uint32_t bits, int count) {
        for (int i = count - 1; i >= 0; --i) {
            byte_ = uint8_t(byte_ << 1 | ((bits >> i) & 1));
            if (++filled_ == 8) Flush();
        }
    }
    // The last byte filled up with 1 bits.
    void End() {
        while (filled_ != 0) Put(1, 1);
    }

private:
    void Flush() {
        out_.push_back(byte_);
        if (byte_ == 0xFF) out_.push_back(0);
        byte_ = 0;
        filled_ = 0;
    }
    std::vector<uint8_t>& out_;
    uint8_t byte_ = 0;
    int filled_ = 0;
};

// Both Huffman tables give each of their symbols a code of 4 bits, in the
// order of the symbols: the DC table the sizes 0 to 11, the AC table the
// ends of blocks for runs of 2^0 to 2^14 blocks (0x00, 0x10, ... 0xE0).
constexpr int kDcSymbols = 12, kAcSymbols = 15;

// A value's size and bits as a DC difference is coded (a negative value
// less 1, in as many bits as its size).
inline void PutDifference(JpegBits& bits, int value) {
    int size = 0;
    for (int magnitude = value < 0 ? -value : value; magnitude > 0; magnitude >>= 1) ++size;
    bits.Put(uint32_t(size), 4);
    if (size > 0) bits.Put(uint32_t(value < 0 ? value - 1 : value) & ((1u << size) - 1), size);
}

// `blocks` blocks that end at once: runs of ends of blocks, each at most
// 32,767 blocks long.
inline void PutEndsOfBlocks(JpegBits& bits, size_t blocks) {
    while (blocks > 0) {
        const uint32_t run = uint32_t(blocks < 32767 ? blocks : 32767);
        int r = 0;
        while ((run >> (r + 1)) != 0) ++r;
        bits.Put(uint32_t(r), 4);
        if (r > 0) bits.Put(run - (1u << r), r);
        blocks -= run;
    }
}

inline void PutSegment(std::vector<uint8_t>& out, uint8_t marker, const std::vector<uint8_t>& payload) {
    out.insert(out.end(), {0xFF, marker, uint8_t((payload.size() + 2) >> 8), uint8_t(payload.size() + 2)});
    out.insert(out.end(), payload.begin(), payload.end());
}

} // namespace detail

// The value of a block of the scripted pictures: bands of colour that
// change every block (so every DC difference and bit position has data).
inline int ScriptedBlockValue(int component, size_t bx, size_t by) {
    return int((bx * 7 + by * 13 + size_t(component) * 85) % 256);
}

// What ScriptedJpeg writes.
struct JpegScript {
    uint16_t width = 16, height = 16;
    int components = 3; // 1, 3 or 4, ids 1 up
    bool progressive = true;
    std::vector<JpegScan> scans;
    bool coded = true;            // false: no scan has coded data (empty scans)
    uint16_t restartInterval = 0; // units between restart markers (blocks of 1 x 1 sampling); 0: none
    // The first component sampled 2 x 2, the others 1 x 1 (4:2:0): a unit
    // of a scan of several components is 4 blocks of the first and one of
    // each other; a scan of one component goes over that component's blocks.
    bool subsampled = false;
};

// A JPEG as `script` gives it: a progressive frame or a sequential one
// (whose scans code the whole of each block they name, whatever their
// band says), its scans in the given order.
inline std::vector<uint8_t> ScriptedJpeg(const JpegScript& script) {
    const int components = script.components;
    std::vector<uint8_t> out = {0xFF, 0xD8};
    std::vector<uint8_t> quantisation(65, 1);
    quantisation[0] = 0; // 8 bits, table 0
    detail::PutSegment(out, 0xDB, quantisation);
    const uint16_t w = script.width, h = script.height;
    // Each component's sampling, across and down (the same both ways here).
    auto sampling = [&](int c) { return script.subsampled && c == 0 ? 2 : 1; };
    const size_t finest = script.subsampled ? 2 : 1;
    std::vector<uint8_t> frame = {8, uint8_t(h >> 8), uint8_t(h), uint8_t(w >> 8), uint8_t(w), uint8_t(components)};
    for (int c = 0; c < components; ++c) frame.insert(frame.end(), {uint8_t(c + 1), uint8_t(0x11 * sampling(c)), 0});
    detail::PutSegment(out, script.progressive ? 0xC2 : 0xC0, frame);
    std::vector<uint8_t> tables = {0x00};
    for (int length = 1; length <= 16; ++length) tables.push_back(length == 4 ? detail::kDcSymbols : 0);
    for (int s = 0; s < detail::kDcSymbols; ++s) tables.push_back(uint8_t(s));
    tables.push_back(0x10);
    for (int length = 1; length <= 16; ++length) tables.push_back(length == 4 ? detail::kAcSymbols : 0);
    for (int s = 0; s < detail::kAcSymbols; ++s) tables.push_back(uint8_t(s << 4));
    detail::PutSegment(out, 0xC4, tables);
    if (script.restartInterval > 0)
        detail::PutSegment(out, 0xDD, {uint8_t(script.restartInterval >> 8), uint8_t(script.restartInterval)});

    // A scan's units: in a scan of several components, the frame's units
    // (finest x 8 pixels a side) in rows, each holding its blocks of each
    // component in the scan's order, a component's row by row; in a scan of
    // one component, that component's own blocks in rows.
    struct Block {
        size_t scanComponent, x, y;
    };
    auto blocksOf = [&](int c) { // a component's blocks across and down
        const size_t across = (size_t(w) * sampling(c) + finest - 1) / finest;
        const size_t down = (size_t(h) * sampling(c) + finest - 1) / finest;
        return std::make_pair((across + 7) / 8, (down + 7) / 8);
    };
    for (const JpegScan& scan : script.scans) {
        std::vector<uint8_t> header = {uint8_t(scan.components.size())};
        for (int c : scan.components) header.insert(header.end(), {uint8_t(c + 1), 0x00});
        header.insert(header.end(), {uint8_t(scan.start), uint8_t(scan.end), uint8_t(scan.high << 4 | scan.low)});
        detail::PutSegment(out, 0xDA, header);
        if (!script.coded) continue;
        const bool single = scan.components.size() == 1;
        const auto [unitsAcross, unitsDown] =
            single ? blocksOf(scan.components[0])
                   : std::make_pair((size_t(w) + 8 * finest - 1) / (8 * finest), (size_t(h) + 8 * finest - 1) / (8 * finest));
        const size_t units = unitsAcross * unitsDown;
        auto unitBlocks = [&](size_t unit) {
            std::vector<Block> blocks;
            const size_t ux = unit % unitsAcross, uy = unit / unitsAcross;
            if (single) return std::vector<Block>{{0, ux, uy}};
            for (size_t i = 0; i < scan.components.size(); ++i) {
                const size_t n = size_t(sampling(scan.components[i]));
                for (size_t y = 0; y < n; ++y)
                    for (size_t x = 0; x < n; ++x) blocks.push_back({i, ux * n + x, uy * n + y});
            }
            return blocks;
        };
        detail::JpegBits bits(out);
        std::vector<int> predicted(scan.components.size(), 0);
        const size_t interval = script.restartInterval > 0 ? script.restartInterval : units;
        for (size_t from = 0, restarts = 0; from < units; from += interval, ++restarts) {
            if (from > 0) { // the restart marker; the coder starts afresh behind it
                bits.End();
                out.insert(out.end(), {0xFF, uint8_t(0xD0 + (restarts - 1) % 8)});
                predicted.assign(predicted.size(), 0);
            }
            const size_t to = std::min(units, from + interval);
            if (script.progressive && scan.start > 0) {
                // Every AC coefficient is 0: each block ends at once.
                detail::PutEndsOfBlocks(bits, to - from);
                continue;
            }
            for (size_t unit = from; unit < to; ++unit)
                for (const Block& block : unitBlocks(unit)) {
                    const size_t i = block.scanComponent;
                    // The level-shifted value times 8 (the transform's
                    // scale), shifted arithmetically to the scan's bits.
                    const int dc = (ScriptedBlockValue(scan.components[i], block.x, block.y) - 128) * 8;
                    if (script.progressive && scan.high > 0) {
                        bits.Put(uint32_t(dc >> scan.low) & 1, 1);
                        continue;
                    }
                    const int value = script.progressive ? dc >> scan.low : dc;
                    detail::PutDifference(bits, value - predicted[i]);
                    predicted[i] = value;
                    if (!script.progressive) bits.Put(0, 4); // the end of the block's AC coefficients
                }
        }
        bits.End();
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// The scans encoders commonly write for a colour picture: first DC bits of
// every component, AC bands of each component at lower precision (the
// first component's in two bands), then the last bits of each.
inline std::vector<JpegScan> CommonProgressiveScript() {
    const std::vector<int> all = {0, 1, 2};
    return {
        {all, 0, 0, 0, 1},  {{0}, 1, 5, 0, 2},  {{2}, 1, 63, 0, 1}, {{1}, 1, 63, 0, 1}, {{0}, 6, 63, 0, 2},
        {{0}, 1, 63, 2, 1}, {all, 0, 0, 1, 0},  {{2}, 1, 63, 1, 0}, {{1}, 1, 63, 1, 0}, {{0}, 1, 63, 1, 0},
    };
}

// The most scans a legal progressive frame of `components` components at
// 1 x 1 sampling can have, each naming as few coefficients as it may: a DC
// scan of every component at bit position 13 and its 13 refinements, then
// for each component each AC coefficient in a band of its own, its first
// bits at bit position 13 and 13 refinements (3,542 scans for 4 components).
inline std::vector<JpegScan> LargestProgressiveScript(int components) {
    std::vector<int> all;
    for (int c = 0; c < components; ++c) all.push_back(c);
    std::vector<JpegScan> scans = {{all, 0, 0, 0, 13}};
    for (int bit = 13; bit > 0; --bit) scans.push_back({all, 0, 0, bit, bit - 1});
    for (int c = 0; c < components; ++c)
        for (int k = 1; k < 64; ++k) {
            scans.push_back({{c}, k, k, 0, 13});
            for (int bit = 13; bit > 0; --bit) scans.push_back({{c}, k, k, bit, bit - 1});
        }
    return scans;
}

// The first scans of the largest legal script (of components at 1 x 1
// sampling) while they name at most `passes` times the frame's blocks: the
// DC scans (14 passes), then AC coefficients of one component a scan.
inline std::vector<JpegScan> ProgressiveScriptNaming(int components, size_t passes) {
    std::vector<JpegScan> scans = LargestProgressiveScript(components);
    scans.resize(std::min(scans.size(), 14 + (passes - 14) * size_t(components)));
    return scans;
}

// The first `count` scans of the largest legal script: on a 4:2:0 frame
// (the first component sampled 2 x 2) up to 896 scans, every DC bit of
// every component and then the first component's coefficients one bit a
// scan, the costliest script of that many scans.
inline std::vector<JpegScan> FirstScansOfLargestScript(int components, size_t count) {
    std::vector<JpegScan> scans = LargestProgressiveScript(components);
    scans.resize(std::min(scans.size(), count));
    return scans;
}

// A script of a 3-component frame as an encoder's scan option writes one:
// one DC scan of every component, each of the first component's 63 AC
// coefficients in a scan of its own down to bit position 1, then the last
// bit of the first `refined` of them, a scan each (64 + refined scans).
inline std::vector<JpegScan> LumaCoefficientScript(int refined) {
    std::vector<JpegScan> scans = {{{0, 1, 2}, 0, 0, 0, 0}};
    for (int k = 1; k < 64; ++k) scans.push_back({{0}, k, k, 0, 1});
    for (int k = 1; k <= refined; ++k) scans.push_back({{0}, k, k, 1, 0});
    return scans;
}

// `count` sequential scans, each naming every one of `components`
// components: the decoder decodes the whole picture for each.
inline std::vector<JpegScan> RepeatedSequentialScript(int components, size_t count) {
    JpegScan scan{{}, 0, 63};
    for (int c = 0; c < components; ++c) scan.components.push_back(c);
    return std::vector<JpegScan>(count, scan);
}

// A progressive DC scan of every one of `components` components at bit
// position 1, then `refinements` times the same refinement of its last bit.
inline std::vector<JpegScan> RepeatedRefinementScript(int components, size_t refinements) {
    JpegScan first{{}, 0, 0, 0, 1};
    for (int c = 0; c < components; ++c) first.components.push_back(c);
    JpegScan refinement = first;
    refinement.high = 1;
    refinement.low = 0;
    std::vector<JpegScan> scans(1 + refinements, refinement);
    scans[0] = first;
    return scans;
}

} // namespace VornaTest
