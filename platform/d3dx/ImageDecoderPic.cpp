// The image library's PIC decoder alone (see ImageDecoders.h).
#define STBI_ONLY_PIC
#include "platform/d3dx/ImageDecoderBuild.h"

namespace Platform {
const ImageDecoder& PicDecoder() { return BuiltDecoder("PIC", D3DXIFF_TGA); }
} // namespace Platform
