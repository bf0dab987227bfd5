// The fixed-function pipeline as shader programs: one for each combination of
// the states that choose code (transformed vertices or not, blending,
// lighting, stage 0's operations, the alpha test), the states' values as
// uniforms. The software rasteriser pays for every branch on a uniform in
// every block of pixels and every vertex; programs without those branches
// draw the interface and the particles faster.
#include "platform/gfx/FixedFunction.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/gfx/GLResources.h"

namespace Platform {

// Creates the drawing code's shared record on first use and returns it. A shared_ptr<void> made
// from make_shared<DrawExtras> still destroys it as a DrawExtras. The static_cast relies on
// drawExtras holding a DrawExtras whenever it is set.
DrawExtras& Extras(DeviceState& s) {
    if (!s.drawExtras)
        s.drawExtras = std::make_shared<DrawExtras>();
    return *static_cast<DrawExtras*>(s.drawExtras.get());
}

// Turns a flexible vertex format into the matching declaration on stream 0, laying elements out in
// the FVF's fixed order with a running byte offset. Example: XYZ | NORMAL | DIFFUSE | TEX1 puts
// position at 0, normal at 12, colour at 24 and texture coordinates at 28, 36 bytes in all. It
// returns false for an unknown position type, more than four weights or more than eight texture
// sets; `out` may then hold a partial list.
bool DeclarationFromFvf(DWORD fvf, std::vector<D3DVERTEXELEMENT9>& out) {
    out.clear();
    WORD offset = 0;
    auto add = [&](BYTE type, BYTE usage, BYTE index, WORD size) {
        out.push_back({0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index});
        offset = static_cast<WORD>(offset + size);
    };
    int betas = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12); break;
    case D3DFVF_XYZRHW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0, 16); break;
    case D3DFVF_XYZW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0, 16); break;
    // The XYZBn formats carry n betas after the position; they are added below.
    case D3DFVF_XYZB1: betas = 1; break;
    case D3DFVF_XYZB2: betas = 2; break;
    case D3DFVF_XYZB3: betas = 3; break;
    case D3DFVF_XYZB4: betas = 4; break;
    case D3DFVF_XYZB5: betas = 5; break;
    default: return false;
    }
    if (betas) {
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12);
        // With a LASTBETA flag the last beta holds the blend indices. Example: XYZB3 with
        // LASTBETA_UBYTE4 gives a FLOAT2 weight pair at 12 and UBYTE4 indices at 20.
        bool lastIndices = (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) != 0;
        int weights = lastIndices ? betas - 1 : betas;
        // Only XYZB5 without indices reaches five weights.
        if (weights > 4)
            return false;
        if (weights > 0)
            add(static_cast<BYTE>(D3DDECLTYPE_FLOAT1 + weights - 1), D3DDECLUSAGE_BLENDWEIGHT, 0,
                static_cast<WORD>(weights * 4));
        if (lastIndices)
            add((fvf & D3DFVF_LASTBETA_UBYTE4) ? D3DDECLTYPE_UBYTE4 : D3DDECLTYPE_D3DCOLOR,
                D3DDECLUSAGE_BLENDINDICES, 0, 4);
    }
    if (fvf & D3DFVF_NORMAL)
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12);
    if (fvf & D3DFVF_PSIZE)
        add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0, 4);
    if (fvf & D3DFVF_DIFFUSE)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4);
    if (fvf & D3DFVF_SPECULAR)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1, 4);
    // The count field can hold up to 15, but a declaration accepts at most eight sets.
    DWORD tex = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (tex > 8)
        return false;
    for (DWORD t = 0; t < tex; ++t) {
        // Each set's size is a 2-bit code at bit 16 + 2t. Any code other than the 1-, 3- or
        // 4-component ones means two components, so an FVF without size bits gets FLOAT2 for every
        // set.
        DWORD f = (fvf >> (t * 2 + 16)) & 3;
        int n = f == D3DFVF_TEXTUREFORMAT1 ? 1 : f == D3DFVF_TEXTUREFORMAT3 ? 3 : f == D3DFVF_TEXTUREFORMAT4 ? 4 : 2;
        add(static_cast<BYTE>(D3DDECLTYPE_FLOAT1 + n - 1), D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(t),
            static_cast<WORD>(n * 4));
    }
    return true;
}

namespace {

// Compiles one shader and appends its info log to `log`, warnings as well as errors. A length of 1
// is only the terminator, so it is skipped. c_str() drops the trailing NUL, so the logs of several
// shaders join cleanly.
bool Compile(GLuint shader, const std::string& source, std::string& log) {
    const char* src = source.c_str();
    glShaderSource(shader, 1, &src, nullptr);
    glCompileShader(shader);
    GLint ok = 0, len = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &len);
    if (len > 1) {
        std::string text(static_cast<size_t>(len), '\0');
        glGetShaderInfoLog(shader, len, nullptr, text.data());
        log += text.c_str();
    }
    return ok != 0;
}

// The sources follow the choices' definitions (FixedChoice::Defines).
const char* kVertex = R"(
layout(std140) uniform Palette { mat4 u_World[256]; };
uniform mat4 u_View;
uniform mat4 u_Proj;
uniform vec4 u_Viewport;
uniform vec2 vorna_ClipAdjust;
uniform vec4 u_MatDiffuse;
uniform vec4 u_MatAmbient;
uniform vec4 u_MatEmissive;
uniform vec4 u_Ambient;
uniform vec4 u_LightDiffuse;
uniform vec4 u_LightAmbient;
uniform vec3 u_LightDir;
uniform float u_PointSize;      // by distance with u_PointScale: H x size x sqrt(1 / (A + B d + C d^2))
uniform vec2 u_PointLimits;     // minimum and maximum size in pixels
uniform vec3 u_PointABC;
in vec4 vPosition;
in vec4 vBlendWeight;
in vec4 vBlendIndices;
in vec3 vNormal;
in vec4 vColor;
in vec2 vTexCoord0;
out vec4 fColor;
out vec2 fTex;
vec4 vorna_Clip(vec4 p) {
    p.y *= vorna_ClipAdjust.x;
    if (vorna_ClipAdjust.y > 0.5) p.z = 2.0 * p.z - p.w;
    return p;
}
void main() {
    fTex = vTexCoord0;
    if (u_Pretransformed) {
        vec2 p = (vPosition.xy - u_Viewport.xy) / u_Viewport.zw * 2.0 - 1.0;
        gl_Position = vorna_Clip(vec4(p.x, -p.y, vPosition.z, 1.0));
        fColor = u_HasColor ? vColor : vec4(1.0);
        return;
    }
    vec4 pos = vec4(vPosition.xyz, 1.0);
    vec4 wp;
    vec3 wn;
#if u_Blend < 0
    wp = u_World[0] * pos;
    wn = mat3(u_World[0]) * vNormal;
#else
    {
        float w[4] = float[4](vBlendWeight.x, vBlendWeight.y, vBlendWeight.z, 0.0);
        float last = 1.0;
        for (int i = 0; i < u_Blend; ++i) last -= w[i];
        w[u_Blend] = last;
        ivec4 idx = u_Indexed ? ivec4(vBlendIndices + 0.5) : ivec4(0, 1, 2, 3);
        wp = vec4(0.0);
        wn = vec3(0.0);
        for (int i = 0; i <= u_Blend; ++i) {
            mat4 m = u_World[clamp(idx[i], 0, 255)];
            wp += w[i] * (m * pos);
            wn += w[i] * (mat3(m) * vNormal);
        }
    }
#endif
    vec4 eye = u_View * wp;
    gl_Position = vorna_Clip(u_Proj * eye);
    float size = u_PointSize;
    if (u_PointScale) {
        float d = length(eye.xyz);
        float k = u_PointABC.x + u_PointABC.y * d + u_PointABC.z * d * d;
        size = u_Viewport.w * u_PointSize * sqrt(1.0 / max(k, 1e-12));
    }
    gl_PointSize = clamp(size, u_PointLimits.x, max(u_PointLimits.x, u_PointLimits.y));
    vec4 diffuse = u_HasColor ? vColor : vec4(1.0);
    if (u_Lighting) {
        vec4 md = u_HasColor ? vColor : u_MatDiffuse;
        float nl = u_LightOn ? max(dot(normalize(wn), -u_LightDir), 0.0) : 0.0;
        vec3 c = u_MatEmissive.rgb + u_MatAmbient.rgb * (u_Ambient.rgb + (u_LightOn ? u_LightAmbient.rgb : vec3(0.0)))
                 + md.rgb * u_LightDiffuse.rgb * nl;
        diffuse = vec4(clamp(c, 0.0, 1.0), md.a);
    }
    fColor = diffuse;
}
)";

// Computes texture stage 0 and the alpha test. Like the vertex source it has no #version line;
// Defines() supplies it, with macros under uniform names, so every u_ test on a choice is a
// constant. Alpha is compared as an integer 0 to 255 against D3DRS_ALPHAREF: alpha 0.5 rounds to
// 128 and passes GREATEREQUAL with a reference of 128.
const char* kFragment = R"(
uniform sampler2D u_Tex0;
uniform float u_AlphaRef;
in vec4 fColor;
in vec2 fTex;
out vec4 outColor;
vec4 Stage(int op, vec4 t, vec4 d) {
    if (!u_TexOn || op == 1) return d;      // no texture, DISABLE
    if (op == 2) return t;                  // SELECTARG1 (texture)
    if (op == 3) return d;                  // SELECTARG2 (diffuse)
    return t * d;                           // MODULATE and the rest
}
void main() {
    vec4 t = u_TexOn ? texture(u_Tex0, u_PointSprite ? gl_PointCoord : fTex) : vec4(1.0);
    vec4 c = vec4(Stage(u_ColorOp, t, fColor).rgb, Stage(u_AlphaOp, t, fColor).a);
    float a = floor(c.a * 255.0 + 0.5);
    bool pass = true;
    if (u_AlphaFunc == 1) pass = false;
    else if (u_AlphaFunc == 2) pass = a < u_AlphaRef;
    else if (u_AlphaFunc == 3) pass = a == u_AlphaRef;
    else if (u_AlphaFunc == 4) pass = a <= u_AlphaRef;
    else if (u_AlphaFunc == 5) pass = a > u_AlphaRef;
    else if (u_AlphaFunc == 6) pass = a != u_AlphaRef;
    else if (u_AlphaFunc == 7) pass = a >= u_AlphaRef;
    if (!pass) discard;
    outColor = c;
}
)";

// Uploads a Direct3D colour value unchanged, in r, g, b, a order.
void SetVec4(GLint location, const D3DCOLORVALUE& c) { glUniform4f(location, c.r, c.g, c.b, c.a); }

// By FixedUniform.
const char* const kFixedUniformNames[kFixedUniformCount] = {
    "u_View", "u_Proj", "u_Viewport", "u_MatDiffuse", "u_MatAmbient", "u_MatEmissive", "u_Ambient",
    "u_LightDiffuse", "u_LightAmbient", "u_LightDir", "u_Tex0", "u_AlphaRef", "u_PointSize", "u_PointLimits",
    "u_PointABC", "vorna_ClipAdjust"};

// The states that choose the program's code. A choice that cannot change
// what is drawn stays at its first value (no blending or lighting for
// transformed vertices, no stage operation without a texture), so that
// fewer programs are made.
struct FixedChoice {
    // Positions already in pixels (XYZRHW). The vertex shader maps them through the viewport to
    // clip space, negating y because pixel rows grow downward: with an 800 x 600 viewport at 0, 0,
    // pixel (400, 150) lands at clip (0, 0.5).
    bool pretransformed = false;
    // The shader gives the last matrix 1 minus the other weights, so with blend 2 and weights 0.5
    // and 0.3 the third matrix gets 0.2.
    int blend = -1;       // -1: world 0 only; n >= 0: n weights, n + 1 matrices
    bool indexed = false; // the blend matrices by the vertex's indices
    bool lighting = false;
    bool lightOn = false; // a directional light is on
    // The vertex colour replaces white and, with lighting, the material's diffuse colour. ChoiceOf
    // clears this when D3DRS_COLORVERTEX is off.
    bool hasColor = false;
    bool pointScale = false; // point size by distance
    bool texOn = false;
    int colorOp = 0; // 1 DISABLE, 2 SELECTARG1, 3 SELECTARG2, 4 MODULATE and the rest
    int alphaOp = 0;
    int alphaFunc = 0;       // 1..7 the comparison; 0 no alpha test, also for ALWAYS
    bool pointSprite = false; // points take their texture coordinates across the sprite

    // Packs the choices into the program cache's key, 20 bits laid one field after another. Each
    // value must fit its width (blend + 1 in 0 to 4, ops and alpha function in 0 to 7), or two
    // choices could share a key. A new field needs a place here as well as in Defines.
    std::uint32_t Word() const {
        std::uint32_t w = 0;
        auto put = [&w](unsigned value, int bits) { w = (w << bits) | value; };
        put(pretransformed, 1);
        put(static_cast<unsigned>(blend + 1), 3);
        put(indexed, 1);
        put(lighting, 1);
        put(lightOn, 1);
        put(hasColor, 1);
        put(pointScale, 1);
        put(texOn, 1);
        put(static_cast<unsigned>(colorOp), 3);
        put(static_cast<unsigned>(alphaOp), 3);
        put(static_cast<unsigned>(alphaFunc), 3);
        put(pointSprite, 1);
        return w;
    }

    // The sources' first lines: the choices under the names the code reads.
    std::string Defines() const {
        // Writes "#version 330 core" and one #define per choice, named like the uniforms the
        // sources test, and it goes in front of both sources. Flags become true or false, while
        // blend and the ops stay numbers, which the #if on u_Blend requires.
        auto b = [](bool v) { return v ? "true" : "false"; };
        char text[512];
        std::snprintf(text, sizeof text,
                      "#version 330 core\n#define u_Pretransformed %s\n#define u_Blend %d\n#define u_Indexed %s\n"
                      "#define u_Lighting %s\n#define u_LightOn %s\n#define u_HasColor %s\n#define u_PointScale %s\n"
                      "#define u_TexOn %s\n#define u_ColorOp %d\n#define u_AlphaOp %d\n#define u_AlphaFunc %d\n"
                      "#define u_PointSprite %s\n",
                      b(pretransformed), blend, b(indexed), b(lighting), b(lightOn), b(hasColor), b(pointScale),
                      b(texOn), colorOp, alphaOp, alphaFunc, b(pointSprite));
        return text;
    }
};

// DISABLE, SELECTARG1 and SELECTARG2 keep their Direct3D values 1 to 3, which the fragment
// shader's Stage() tests. Every other operation becomes 4 and is drawn as texture times diffuse.
int StageOp(DWORD op) {
    return op >= D3DTOP_DISABLE && op <= D3DTOP_SELECTARG2 ? static_cast<int>(op) : 4;
}

// `light`: the first enabled directional light, -1 for none.
FixedChoice ChoiceOf(const DeviceState& s, bool pretransformed, bool hasColor, int light) {
    const DWORD* rs = s.renderStates;
    FixedChoice c;
    c.pretransformed = pretransformed;
    c.hasColor = hasColor && rs[D3DRS_COLORVERTEX] != 0;
    if (!pretransformed) {
        DWORD vb = rs[D3DRS_VERTEXBLEND];
        bool indexed = rs[D3DRS_INDEXEDVERTEXBLENDENABLE] != 0;
        // D3DVBF_1WEIGHTS to 3WEIGHTS are used as their own numbers, giving two to four matrices.
        // 0WEIGHTS, or indexed blending while blending is off, uses one matrix picked by the
        // vertex's first index. Anything else keeps world 0 alone.
        if (vb >= D3DVBF_1WEIGHTS && vb <= D3DVBF_3WEIGHTS)
            c.blend = static_cast<int>(vb);
        else if (vb == D3DVBF_0WEIGHTS || (indexed && vb == D3DVBF_DISABLE))
            c.blend = 0;
        // Indices count only when blending is on. Without them the shader takes matrices 0 to n in
        // order.
        c.indexed = c.blend >= 0 && indexed;
        c.lighting = rs[D3DRS_LIGHTING] != 0;
        c.lightOn = c.lighting && light >= 0;
        c.pointScale = rs[D3DRS_POINTSCALEENABLE] != 0;
    }
    // Only a 2D texture in sampler 0 turns texturing on; a cube or volume texture draws untextured
    // here.
    c.texOn = s.textures[0] && s.textures[0]->GetType() == D3DRTYPE_TEXTURE;
    if (c.texOn) {
        c.colorOp = StageOp(s.stageStates[0][D3DTSS_COLOROP]);
        c.alphaOp = StageOp(s.stageStates[0][D3DTSS_ALPHAOP]);
        c.pointSprite = rs[D3DRS_POINTSPRITEENABLE] != 0;
    }
    // With the alpha test off the function is 0. ALWAYS and out-of-range values also give 0, since
    // they would pass every pixel. NEVER (1) is kept and discards everything.
    DWORD func = rs[D3DRS_ALPHATESTENABLE] ? rs[D3DRS_ALPHAFUNC] : 0;
    c.alphaFunc = func >= D3DCMP_NEVER && func <= D3DCMP_GREATEREQUAL ? static_cast<int>(func) : 0;
    return c;
}

} // namespace

// Compiles and links a vertex and fragment pair, returning 0 on any failure with the messages in
// `log`. Both shaders are compiled even when the first fails, so the log holds the errors of both.
GLuint CompileProgram(const std::string& vertex, const std::string& fragment, std::string& log) {
    GLuint vs = glCreateShader(GL_VERTEX_SHADER), fs = glCreateShader(GL_FRAGMENT_SHADER);
    bool ok = Compile(vs, vertex, log);
    ok = Compile(fs, fragment, log) && ok;
    GLuint program = 0;
    if (ok) {
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        // Attribute and output locations take effect only at link time, so they are bound before
        // glLinkProgram. Attribute i gets kAttributeNames[i] in every program, so one vertex
        // layout serves all of them.
        for (GLuint i = 0; i < kAttrCount; ++i)
            glBindAttribLocation(program, i, kAttributeNames[i]);
        glBindFragDataLocation(program, 0, "outColor");
        glLinkProgram(program);
        GLint linked = 0, len = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &len);
        if (!linked) {
            if (len > 1) {
                std::string text(static_cast<size_t>(len), '\0');
                glGetProgramInfoLog(program, len, nullptr, text.data());
                log += text.c_str();
            }
            glDeleteProgram(program);
            program = 0;
        }
    }
    // An attached shader is freed only when its program goes. These calls release the shaders at
    // once after a failure, and together with the program after a success.
    glDeleteShader(vs);
    glDeleteShader(fs);
    return program;
}

// Chooses, builds if needed and binds the program for the current states, then uploads every
// uniform it reads. It returns null if the program cannot be built, and it needs the context
// current.
const FixedProgram* UseFixedFunction(DeviceState& s, bool pretransformed, bool hasColor) {
    DrawExtras& x = Extras(s);
    // The first enabled directional light.
    int light = -1;
    // Only the first enabled directional light feeds the program; any further lights add nothing
    // to its output.
    for (DWORD i = 0; i < kMaxLights; ++i)
        if (s.lightEnabled[i] && s.lights[i].Type == D3DLIGHT_DIRECTIONAL) {
            light = static_cast<int>(i);
            break;
        }
    const FixedChoice choice = ChoiceOf(s, pretransformed, hasColor, light);
    // try_emplace inserts an empty entry only for a new key. A failed build leaves that entry with
    // program 0, so later calls for the same choice return null at the check below without
    // compiling again.
    auto [it, made] = x.fixedPrograms.try_emplace(choice.Word());
    FixedProgram& f = it->second;
    if (made) {
        std::string log;
        const std::string defines = choice.Defines();
        f.program = CompileProgram(defines + kVertex, defines + kFragment, log);
        if (!f.program) {
            std::fprintf(stderr, "fixed-function shaders: %s\n", log.c_str());
            return nullptr;
        }
        // Every program's Palette block reads binding point 0, where the shared palette buffer is
        // bound at each use.
        GLuint block = glGetUniformBlockIndex(f.program, "Palette");
        if (block != GL_INVALID_INDEX)
            glUniformBlockBinding(f.program, block, 0);
        for (int i = 0; i < kFixedUniformCount; ++i)
            f.uniforms[i] = glGetUniformLocation(f.program, kFixedUniformNames[i]);
        // One palette buffer of 256 matrices (16384 bytes) serves every program. Marking
        // transforms dirty makes the first use fill it.
        if (!x.paletteBuffer) {
            glGenBuffers(1, &x.paletteBuffer);
            glBindBuffer(GL_UNIFORM_BUFFER, x.paletteBuffer);
            glBufferData(GL_UNIFORM_BUFFER, sizeof(s.world), nullptr, GL_DYNAMIC_DRAW);
            s.transformsDirty = true;
        }
    }
    if (!f.program)
        return nullptr;
    glUseProgram(f.program);
    const GLint* u = f.uniforms;
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, x.paletteBuffer);
    // The palette is uploaded only after a transform has changed. The uniforms below are sent at
    // every call, since each program keeps its own uniform values.
    if (s.transformsDirty) {
        glBindBuffer(GL_UNIFORM_BUFFER, x.paletteBuffer);
        glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(s.world), s.world);
        s.transformsDirty = false;
    }
    // No transpose is needed: the row-major Direct3D matrix, read column-major, is its transpose,
    // so M * v in GLSL equals Direct3D's row vector times M. A uniform a program does not use has
    // location -1, which GL ignores.
    glUniformMatrix4fv(u[kUView], 1, GL_FALSE, &s.view._11);
    glUniformMatrix4fv(u[kUProj], 1, GL_FALSE, &s.projection._11);
    const DWORD* rs = s.renderStates;
    // Width and height are at least 1 because the pretransformed path divides by them.
    glUniform4f(u[kUViewport], static_cast<float>(s.viewport.X),
                static_cast<float>(s.viewport.Y), static_cast<float>(std::max<DWORD>(1, s.viewport.Width)),
                static_cast<float>(std::max<DWORD>(1, s.viewport.Height)));
    SetVec4(u[kUMatDiffuse], s.material.Diffuse);
    SetVec4(u[kUMatAmbient], s.material.Ambient);
    SetVec4(u[kUMatEmissive], s.material.Emissive);
    DWORD amb = rs[D3DRS_AMBIENT];
    // D3DRS_AMBIENT is ARGB and is unpacked like the blend factor.
    glUniform4f(u[kUAmbient], ((amb >> 16) & 0xff) / 255.0f, ((amb >> 8) & 0xff) / 255.0f,
                (amb & 0xff) / 255.0f, ((amb >> 24) & 0xff) / 255.0f);
    // Without a light these uniforms keep their old values; a program without lightOn adds nothing
    // from them.
    if (light >= 0) {
        const D3DLIGHT9& l = s.lights[light];
        SetVec4(u[kULightDiffuse], l.Diffuse);
        SetVec4(u[kULightAmbient], l.Ambient);
        // The shader expects a unit direction. A zero vector is divided by 1 and sent as it is.
        float len = std::sqrt(l.Direction.x * l.Direction.x + l.Direction.y * l.Direction.y +
                              l.Direction.z * l.Direction.z);
        if (len <= 0)
            len = 1;
        glUniform3f(u[kULightDir], l.Direction.x / len, l.Direction.y / len,
                    l.Direction.z / len);
    }
    glUniform1i(u[kUTex0], 0);
    // Only the low 8 bits count, matching the 0 to 255 alpha that the fragment shader compares.
    glUniform1f(u[kUAlphaRef], static_cast<float>(rs[D3DRS_ALPHAREF] & 0xff));
    // Points: size states are floats stored in the state words.
    auto stateFloat = [rs](D3DRENDERSTATETYPE state) {
        float f;
        std::memcpy(&f, &rs[state], sizeof f);
        return f;
    };
    // Lets the vertex shader's gl_PointSize set the size of each point.
    glEnable(GL_PROGRAM_POINT_SIZE);
    glUniform1f(u[kUPointSize], stateFloat(D3DRS_POINTSIZE));
    glUniform2f(u[kUPointLimits], stateFloat(D3DRS_POINTSIZE_MIN),
                stateFloat(D3DRS_POINTSIZE_MAX));
    // With scaling on, A 1, B 0 and C 0 give viewport height times point size: height 600 and size
    // 0.01 make 6 pixels, before clamping to the minimum and maximum.
    glUniform3f(u[kUPointABC], stateFloat(D3DRS_POINTSCALE_A), stateFloat(D3DRS_POINTSCALE_B),
                stateFloat(D3DRS_POINTSCALE_C));
    return &f;
}

} // namespace Platform
