// Included once by each decoder's file, after the image library's switch
// that keeps that file to its one kind (STBI_ONLY_JPEG and the like): the
// library's implementation is built into that file, its functions private
// to it, so the builds stand beside each other and beside the system's
// copy of the library without clashing. The reader hands over bytes, so the
// builds have no file access.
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
