// Included once by each decoder's file, after the image library's switch
// that keeps that file to its one kind (STBI_ONLY_JPEG and the like): the
// library's implementation is built into that file, its functions private
// to it, so the builds stand beside each other and beside the system's
// copy of the library without clashing. The reader hands over bytes, so the
// builds have no file access.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
// Every block the library takes starts zeroed, and the part a block grows
// by is zeroed too. A decoder that stops early and still reports success
// (a scan that meets another marker where a restart marker should be, a
// file cut short) leaves what it did not reach as zeros, the same in every
// run, never what the memory held before. Each block carries its size in a
// header in front of it, so a grown block knows where its new part begins
// whatever the library says the old size was; the header keeps the block as
// aligned as the allocator's own (16 bytes, which the library's vector
// code relies on).
constexpr std::size_t kZeroedBlockHeader = 16;
static_assert(kZeroedBlockHeader >= sizeof(std::size_t) && kZeroedBlockHeader % alignof(std::max_align_t) == 0);

void* ZeroedAlloc(std::size_t size) {
    if (size > SIZE_MAX - kZeroedBlockHeader)
        return nullptr;
    auto* block = static_cast<unsigned char*>(std::calloc(1, kZeroedBlockHeader + size));
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    return block + kZeroedBlockHeader;
}

[[maybe_unused]] void* ZeroedRealloc(void* pointer, std::size_t size) {
    if (!pointer)
        return ZeroedAlloc(size);
    if (size > SIZE_MAX - kZeroedBlockHeader)
        return nullptr;
    unsigned char* block = static_cast<unsigned char*>(pointer) - kZeroedBlockHeader;
    std::size_t old = 0;
    std::memcpy(&old, block, sizeof old);
    auto* grown = static_cast<unsigned char*>(std::realloc(block, kZeroedBlockHeader + size));
    if (!grown)
        return nullptr;
    if (size > old)
        std::memset(grown + kZeroedBlockHeader + old, 0, size - old);
    std::memcpy(grown, &size, sizeof size);
    return grown + kZeroedBlockHeader;
}

void ZeroedFree(void* pointer) {
    if (pointer)
        std::free(static_cast<unsigned char*>(pointer) - kZeroedBlockHeader);
}
} // namespace

#define STBI_MALLOC(size) ZeroedAlloc(size)
#define STBI_REALLOC(pointer, size) ZeroedRealloc(pointer, size)
#define STBI_FREE(pointer) ZeroedFree(pointer)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "platform/d3dx/ImageDecoders.h"

namespace {
void ForgetFailure() { stbi__g_failure_reason = nullptr; }

const Platform::ImageDecoder& BuiltDecoder(const char* kind, D3DXIMAGE_FILEFORMAT format) {
    static const Platform::ImageDecoder decoder{kind,
                                                format,
                                                &stbi_info_from_memory,
                                                &stbi_load_from_memory,
                                                &stbi_is_16_bit_from_memory,
                                                &stbi_load_16_from_memory,
                                                &stbi_image_free,
                                                &stbi_failure_reason,
                                                &ForgetFailure};
    return decoder;
}
} // namespace
