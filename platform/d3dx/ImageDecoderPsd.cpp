// The image library's PSD decoder alone (see ImageDecoders.h).
#define STBI_ONLY_PSD
#include "platform/d3dx/ImageDecoderBuild.h"

namespace Platform {
const ImageDecoder& PsdDecoder() { return BuiltDecoder("PSD", D3DXIFF_TGA); }
} // namespace Platform
