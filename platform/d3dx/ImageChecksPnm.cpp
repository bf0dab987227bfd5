// A binary PNM's checks and its reading at more than 8 bits a sample (see
// ImageChecks.h).
#include <cstdint>
#include <cstring>

#include "platform/d3dx/ImageChecks.h"
#include "platform/d3dx/ImageDecoders.h"

namespace Platform {
namespace {

// A binary PNM's header (P5 grey, P6 RGB) as the decoder reads it: where
// its pixel bytes begin and the largest value a sample may have. Numbers
// wrap as the decoder's do, so a number of many digits gives what the
// decoder makes of it.
struct PnmHeader {
    size_t pixelsAt = 0;
    int maxval = 0;
    size_t channels = 1;
    size_t SampleBytes() const { return maxval > 255 ? 2 : 1; }
};

PnmHeader ReadPnmHeader(const BYTE* data, size_t size) {
    PnmHeader header;
    ByteReader r{data, size};
    r.Get();
    header.channels = r.Get() == '6' ? 3 : 1;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    auto skipSpaceAndComments = [&](char& c) {
        for (;;) {
            while (!r.AtEnd() && space(c))
                c = char(r.Get());
            if (r.AtEnd() || c != '#')
                break;
            while (!r.AtEnd() && c != '\n' && c != '\r')
                c = char(r.Get());
        }
    };
    auto number = [&](char& c) {
        uint32_t value = 0;
        while (!r.AtEnd() && c >= '0' && c <= '9') {
            value = value * 10 + uint32_t(c - '0');
            c = char(r.Get());
        }
        return static_cast<int32_t>(value);
    };
    char c = char(r.Get());
    skipSpaceAndComments(c);
    number(c); // the width
    skipSpaceAndComments(c);
    number(c); // the height
    skipSpaceAndComments(c);
    header.maxval = number(c);
    // The one character after the largest value was read with it.
    header.pixelsAt = r.at;
    return header;
}

} // namespace

size_t PnmLeastFileBytes(const BYTE* data, size_t size, int w, int h) {
    const PnmHeader header = ReadPnmHeader(data, size);
    return header.pixelsAt + size_t(w) * size_t(h) * header.channels * header.SampleBytes();
}

// A binary PNM of more than 8 bits a sample as RGBA of 8 bits, each sample
// scaled by the file's largest value (v * 255 / maxval, rounded; a value
// above it is taken as it). The decoder gives the samples as they stand, not
// scaled to 16 bits, so their high byte alone would draw a picture whose
// largest value is 1023 nearly black. It is asked for the file's own
// channels: asked for others, it converts the samples as if they had 8
// bits and then reads past the end of what it made. The file is long
// enough for its pixels (checked before).
std::vector<BYTE> LoadDeepPnm(const BYTE* data, size_t size, int& w, int& h, std::string& error) {
    const ImageDecoder& decoder = PnmDecoder();
    const PnmHeader header = ReadPnmHeader(data, size);
    int channels = 0;
    decoder.forget();
    unsigned short* samples = decoder.load16(data, static_cast<int>(size), &w, &h, &channels, 0);
    if (!samples) {
        error = Unreadable(decoder);
        return {};
    }
    const size_t pixels = size_t(w) * size_t(h), count = pixels * size_t(channels);
    // The samples come in the file's byte order, most significant first, as
    // this decoder copies them; a decoder that turns them into the machine's
    // own order gives other bytes, and they are read as numbers then.
    const bool fileOrder = size - header.pixelsAt >= count * 2 &&
                           std::memcmp(samples, data + header.pixelsAt, count * 2) == 0;
    const auto* bytes = reinterpret_cast<const BYTE*>(samples);
    const uint32_t maxval = uint32_t(std::max(header.maxval, 1));
    auto sample = [&](size_t i) {
        const uint32_t v = fileOrder ? uint32_t(bytes[2 * i]) << 8 | bytes[2 * i + 1] : samples[i];
        return BYTE(std::min<uint32_t>(255, (v * 255 + maxval / 2) / maxval));
    };
    std::vector<BYTE> rgba(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        for (size_t c = 0; c < 3; ++c)
            rgba[i * 4 + c] = sample(channels == 1 ? i : i * size_t(channels) + c);
        rgba[i * 4 + 3] = 0xFF;
    }
    decoder.release(samples);
    return rgba;
}

} // namespace Platform
