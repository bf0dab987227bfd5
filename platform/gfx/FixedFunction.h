#pragma once
// The fixed-function emulation and the drawing code's per-device objects.
#include "platform/gfx/DeviceState.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Platform {

// The fixed-function program's uniforms, looked up once after linking: a
// name lookup per uniform and draw cost the main thread more than the
// uniforms themselves.
enum FixedUniform {
    kUView, kUProj, kUViewport, kUMatDiffuse, kUMatAmbient, kUMatEmissive, kUAmbient, kULightDiffuse,
    kULightAmbient, kULightDir, kUTex0, kUAlphaRef, kUPointSize, kUPointLimits, kUPointABC, kUClipAdjust,
    kFixedUniformCount
};

// One variant of the fixed-function program. `program` 0: it did not compile.
struct FixedProgram {
    GLuint program = 0;
    GLint uniforms[kFixedUniformCount] = {};
};

struct DrawExtras {
    std::unordered_map<std::uint32_t, FixedProgram> fixedPrograms; // by FixedChoice's word
    GLuint paletteBuffer = 0;
    GLuint effectProgram = 0; // the effect pass in progress, 0 for none
    GLuint fbo = 0;
    GLuint upBuffer = 0;
    GLuint upIndexBuffer = 0;
};
DrawExtras& Extras(DeviceState& s);

// Binds the fixed-function program for the device's states and uploads its
// transforms, material, light, stage-0 and alpha-test values. Null when that
// program cannot compile.
const FixedProgram* UseFixedFunction(DeviceState& s, bool pretransformed, bool hasColor);

// The elements of a flexible vertex format, in Direct3D's order.
bool DeclarationFromFvf(DWORD fvf, std::vector<D3DVERTEXELEMENT9>& out);

// Compiles and links GLSL 330 sources. Vertex inputs get the locations of
// AttributeLocation by name; fragment output 0 is `outColor`. On failure
// returns 0 and `log` holds the compiler's and linker's text.
GLuint CompileProgram(const std::string& vertex, const std::string& fragment, std::string& log);

} // namespace Platform
