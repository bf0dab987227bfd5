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

bool PnmLargestValueValid(const BYTE* data, size_t size, std::string& error) {
    const int maxval = ReadPnmHeader(data, size).maxval;
    if (maxval >= 1)
        return true;
    // A number past the decoder's int reads as below 0.
    error = std::string("PNM largest value ") + (maxval == 0 ? "0" : "above 65535") + ", not 1 to 65535";
    return false;
}

// The samples of either width are scaled by the file's largest value
// (v * 255 / maxval, rounded; a value above it is taken as it): the decoder
// gives them as they stand, so a picture whose largest value is 15 would
// show at a sixteenth of its brightness, and one of 16 bits whose largest
// is 1023 nearly black. The decoder is asked for the file's own channels:
// asked for others, it converts 16-bit samples as if they had 8 bits and
// then reads past the end of what it made.
std::vector<BYTE> LoadPnm(const BYTE* data, size_t size, int& w, int& h, std::string& error) {
    const ImageDecoder& decoder = PnmDecoder();
    const PnmHeader header = ReadPnmHeader(data, size);
    const int len = static_cast<int>(size);
    const bool deep = decoder.sixteenBits(data, len) != 0;
    int channels = 0;
    decoder.forget();
    void* samples = deep ? static_cast<void*>(decoder.load16(data, len, &w, &h, &channels, 0))
                         : static_cast<void*>(decoder.load(data, len, &w, &h, &channels, 0));
    if (!samples) {
        error = Unreadable(decoder);
        return {};
    }
    const size_t pixels = size_t(w) * size_t(h), count = pixels * size_t(channels);
    const auto* bytes = static_cast<const BYTE*>(samples);
    // 16-bit samples come in the file's byte order, most significant first,
    // as this decoder copies them; a decoder that turns them into the
    // machine's own order gives other bytes, and they are read as numbers
    // then.
    const bool fileOrder = deep && size - header.pixelsAt >= count * 2 &&
                           std::memcmp(samples, data + header.pixelsAt, count * 2) == 0;
    const uint32_t maxval = uint32_t(std::max(header.maxval, 1));
    auto sample = [&](size_t i) {
        const uint32_t v = !deep       ? bytes[i]
                           : fileOrder ? uint32_t(bytes[2 * i]) << 8 | bytes[2 * i + 1]
                                       : static_cast<const unsigned short*>(samples)[i];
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
