// Resource creation, bindings, draw calls, render targets and surface copies.
//
// Draws run either the program of the effect pass in progress or the
// fixed-function program (FixedFunction.cpp): world, view and projection
// transforms, indexed or plain vertex blending with up to four weights over a
// palette of 256 world matrices, one directional light with the material,
// texture stage 0 (modulate, select) and the alpha test. Pre-transformed
// vertices (XYZRHW) are placed in pixels of the viewport.
#include <algorithm>
#include <cstring>

#include "platform/gfx/FixedFunction.h"
#include "platform/gfx/GLResources.h"

namespace Platform {

// Feeds Direct3D 9 device calls into OpenGL: creating textures, buffers, surfaces and
// declarations, keeping bound objects reference-counted in the device state, and turning draws
// into GL draws. Each draw first goes through PrepareDraw, which makes the context current, picks
// the effect or fixed-function program, binds textures and maps the declaration's elements onto
// the fixed attribute locations named here. Large draws are flushed before and after, and triangle
// lists are split into parts by ForEachPart. Render-target changes go through BindTargets, which
// keeps framebuffer, targetTopDown and target size in DeviceState for the draws and viewport that
// follow. Surface copies all read through ReadSurfacePixels.
const char* const kAttributeNames[kAttrCount] = {
    "vPosition", "vBlendWeight", "vBlendIndices", "vNormal",    "vColor",     "vSpecular",  "vTangent",
    "vBinormal", "vTexCoord0",   "vTexCoord1",    "vTexCoord2", "vTexCoord3", "vTexCoord4", "vTexCoord5",
    "vTexCoord6", "vTexCoord7"};

// False for a null device as well as for one whose state holds no GL context.
bool HasContext(IDirect3DDevice9* device) { return device && device->State().context; }

// A nonzero program is used by every later draw in place of the fixed-function program; setting 0
// sends draws back to the fixed-function path, since PrepareDraw only tests for nonzero.
void SetEffectProgram(IDirect3DDevice9* device, GLuint program) {
    if (device)
        Extras(device->State()).effectProgram = program;
}

namespace {

// Maps an element's usage to its fixed attribute slot; kAttrCount means the element has no slot,
// and PrepareDraw then skips it. Both POSITION and POSITIONT share one slot, and COLOR with any
// nonzero UsageIndex goes to the specular slot. For example, TEXCOORD with UsageIndex 3 gives
// kAttrTexCoord0 + 3, and UsageIndex 8 or more gives kAttrCount.
GLuint LocationOf(const D3DVERTEXELEMENT9& e) {
    switch (e.Usage) {
    case D3DDECLUSAGE_POSITION:
    case D3DDECLUSAGE_POSITIONT: return kAttrPosition;
    case D3DDECLUSAGE_BLENDWEIGHT: return kAttrBlendWeight;
    case D3DDECLUSAGE_BLENDINDICES: return kAttrBlendIndices;
    case D3DDECLUSAGE_NORMAL: return kAttrNormal;
    case D3DDECLUSAGE_COLOR: return e.UsageIndex ? kAttrSpecular : kAttrColor;
    case D3DDECLUSAGE_TANGENT: return kAttrTangent;
    case D3DDECLUSAGE_BINORMAL: return kAttrBinormal;
    case D3DDECLUSAGE_TEXCOORD: return e.UsageIndex < 8 ? kAttrTexCoord0 + e.UsageIndex : kAttrCount;
    default: return kAttrCount;
    }
}

// Sets up the attribute from the currently bound GL_ARRAY_BUFFER and enables it; a type not listed
// here disables the attribute instead of leaving an old pointer in use.
void AttribPointer(GLuint loc, BYTE type, GLsizei stride, const void* offset) {
    switch (type) {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_FLOAT3:
    case D3DDECLTYPE_FLOAT4:
        // FLOAT1 through FLOAT4 are consecutive values, so the distance from FLOAT1 plus one is
        // the component count: FLOAT3 gives 3.
        glVertexAttribPointer(loc, type - D3DDECLTYPE_FLOAT1 + 1, GL_FLOAT, GL_FALSE, stride, offset);
        break;
    // GL_BGRA as the size reads D3DCOLOR's bytes in their blue-green-red-alpha memory order and
    // normalises them to 0..1, so no swizzle is needed in the shader.
    case D3DDECLTYPE_D3DCOLOR: glVertexAttribPointer(loc, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset); break;
    case D3DDECLTYPE_UBYTE4: glVertexAttribPointer(loc, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, offset); break;
    case D3DDECLTYPE_UBYTE4N: glVertexAttribPointer(loc, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset); break;
    case D3DDECLTYPE_SHORT2: glVertexAttribPointer(loc, 2, GL_SHORT, GL_FALSE, stride, offset); break;
    case D3DDECLTYPE_SHORT4: glVertexAttribPointer(loc, 4, GL_SHORT, GL_FALSE, stride, offset); break;
    case D3DDECLTYPE_SHORT2N: glVertexAttribPointer(loc, 2, GL_SHORT, GL_TRUE, stride, offset); break;
    case D3DDECLTYPE_SHORT4N: glVertexAttribPointer(loc, 4, GL_SHORT, GL_TRUE, stride, offset); break;
    case D3DDECLTYPE_FLOAT16_2: glVertexAttribPointer(loc, 2, GL_HALF_FLOAT, GL_FALSE, stride, offset); break;
    case D3DDECLTYPE_FLOAT16_4: glVertexAttribPointer(loc, 4, GL_HALF_FLOAT, GL_FALSE, stride, offset); break;
    default: glDisableVertexAttribArray(loc); return;
    }
    glEnableVertexAttribArray(loc);
}

// Turns a primitive count into a vertex (or index) count for the GL mode. For example, 10
// triangles are 30 vertices as a list and 12 as a strip or fan. An unknown type yields 0 vertices,
// which every draw caller rejects.
GLenum PrimitiveMode(D3DPRIMITIVETYPE type, UINT count, GLsizei& vertices) {
    switch (type) {
    case D3DPT_POINTLIST: vertices = static_cast<GLsizei>(count); return GL_POINTS;
    case D3DPT_LINELIST: vertices = static_cast<GLsizei>(count * 2); return GL_LINES;
    case D3DPT_LINESTRIP: vertices = static_cast<GLsizei>(count + 1); return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: vertices = static_cast<GLsizei>(count * 3); return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: vertices = static_cast<GLsizei>(count + 2); return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: vertices = static_cast<GLsizei>(count + 2); return GL_TRIANGLE_FAN;
    default: vertices = 0; return GL_TRIANGLES;
    }
}

// A draw of many primitives goes to the driver in a batch of its own: what
// was queued before it is handed over first, and the draw itself right after
// it is issued. A driver that keeps every command until a flush (the
// software rasteriser bins a whole frame before any thread draws a pixel)
// then draws the earlier batch while this one is prepared, and draws this
// one while the program goes on with the rest of the frame; for others the
// two flushes only hand the work over a little earlier.
constexpr UINT kOwnBatchPrimitives = 8192;

// Used both for the flushes around a draw and by ForEachPart, so a list splits into parts exactly
// when it is flushed as a batch of its own.
bool OwnBatch(UINT primitives) { return primitives >= kOwnBatchPrimitives; }

// A list of triangles in a batch of its own goes over in parts, each handed
// over as soon as it is issued: the software rasteriser draws one part
// while the next is prepared, instead of starting on the whole only once
// all of it is. The triangles and their order are the same, and so is the
// picture.
// - A list of more than kPartPrimitives goes in equal parts of at most that
//   many, at least two (the campaign's sea, up to 66,000 small triangles
//   that take longer to prepare than to draw: its map frame a tenth to a
//   sixth shorter).
// - A shorter one goes in growing parts: kFirstPartPrimitives first, so
//   that the rasteriser starts at once, then each part 2.5 times the one
//   before, so that it is prepared while the one before is drawn (the
//   battle's sea, 11,800 triangles costly to draw, in four parts: its frame
//   an eighth shorter than in one). A part that would leave a rest shorter
//   than itself takes the rest too.
constexpr UINT kPartPrimitives = 32768;
// kFirstPartPrimitives and the 2.5 growth apply only from 8192 up to kPartPrimitives primitives;
// below 8192 a list goes whole.
constexpr UINT kFirstPartPrimitives = 500;

// Calls `part` with the length, in primitives, of each part a list of
// `primitives` goes over in, in order (one part for a list that is not a
// batch of its own). Nothing is allocated: every draw comes this way.
template <typename Part>
void ForEachPart(UINT primitives, Part part) {
    // Fewer than 8192 primitives: a single part, with no split.
    if (!OwnBatch(primitives)) {
        part(primitives);
        return;
    }
    if (primitives > kPartPrimitives) {
        // The part count is the list divided by kPartPrimitives, rounded up, and never below 2,
        // and the parts are equal but for the last. For 66,000: count is 3, each is 22,000, so
        // there are three parts of 22,000. For 40,000: count is 2, giving 20,000 and 20,000.
        const UINT count = std::max(2u, (primitives + kPartPrimitives - 1) / kPartPrimitives);
        const UINT each = (primitives + count - 1) / count;
        for (UINT at = 0; at < primitives; at += each)
            part(std::min(each, primitives - at));
        return;
    }
    // Parts grow from 500 by a factor of 2.5, rounded down by integer division. For 11,800: 500
    // leaves 11,300; 1,250 leaves 10,050; 3,125 leaves 6,925; the next size, 7,812, exceeds that
    // rest, so the last part is 6,925, four parts in all.
    UINT left = primitives, size = kFirstPartPrimitives;
    while (left > 0) {
        UINT length = std::min(size, left);
        // Folds a short remainder into this part rather than leaving a tail smaller than it. For
        // 9,000, after 500, 1,250 and 3,125, the rest of 4,125 is not shorter than 3,125, so it
        // goes as a fourth part; had it been shorter, the third part would have taken it.
        if (left - length < length)
            length = left;
        part(length);
        left -= length;
        size = size * 5 / 2;
    }
}

// Issues `count` vertices (or indices) of a list from `first` by `draw`:
// whole when it is no triangle list, else in its parts (ForEachPart) with a
// flush after each but the last.
template <typename Draw>
void DrawInParts(GLenum mode, UINT primitives, GLsizei first, GLsizei count, Draw draw) {
    // Strips, fans, lines and points go in one call: splitting them would need shared vertices
    // repeated at each cut.
    if (mode != GL_TRIANGLES) {
        draw(first, count);
        return;
    }
    GLsizei at = 0;
    ForEachPart(primitives, [&](UINT part) {
        // A part of p triangles is 3p vertices; the min keeps the last part within count, so every
        // vertex is issued exactly once.
        const GLsizei n = std::min(static_cast<GLsizei>(part) * 3, count - at);
        draw(first + at, n);
        at += n;
        // No flush after the last part; the caller's own flush after the draw covers it.
        if (at < count)
            glFlush();
    });
}

// Binds the program, its uniforms, the textures and the vertex layout.
// `upData`: vertices given by the caller for stream 0 (the *UP draws).
bool PrepareDraw(DeviceState& s, const void* upData, UINT upStride, UINT upBytes) {
    // A failure here, or any false below, makes the draw return D3DERR_INVALIDCALL without
    // drawing.
    if (!s.MakeCurrent())
        return false;
    DrawExtras& x = Extras(s);
    glBindVertexArray(s.vertexArray);
    glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);

    std::vector<D3DVERTEXELEMENT9> decl;
    // An explicit declaration takes precedence; otherwise the layout is built from the current FVF
    // (SetFVF and SetVertexDeclaration each clear the other).
    if (s.declaration)
        decl = static_cast<GLVertexDeclaration*>(s.declaration)->elements;
    else if (!DeclarationFromFvf(s.fvf, decl))
        return false;
    // Only POSITIONT and COLOR with UsageIndex 0 affect the choice of fixed-function program; an
    // effect program ignores both.
    bool pretransformed = false, hasColor = false;
    for (const auto& e : decl) {
        pretransformed |= e.Usage == D3DDECLUSAGE_POSITIONT;
        hasColor |= e.Usage == D3DDECLUSAGE_COLOR && e.UsageIndex == 0;
    }

    GLint clip = -1;
    if (GLuint program = x.effectProgram) {
        glUseProgram(program);
        // Effect programs may omit this uniform, and then clip stays -1 and it is not set.
        clip = glGetUniformLocation(program, "vorna_ClipAdjust");
    } else {
        const FixedProgram* fixed = UseFixedFunction(s, pretransformed, hasColor);
        if (!fixed)
            return false;
        clip = fixed->uniforms[kUClipAdjust];
    }
    if (clip >= 0)
        glUniform2f(clip, s.targetTopDown ? -1.0f : 1.0f, s.gl.clipControl ? 0.0f : 1.0f);

    for (DWORD i = 0; i < kD3DSamplerCount; ++i) {
        GLenum target = GL_TEXTURE_2D;
        // Stages without a texture (name 0) are skipped, leaving whatever GL had bound on that
        // unit.
        GLuint name = TextureName(s.textures[i], &target);
        if (!name)
            continue;
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(target, name);
    }
    // Restores unit 0 as active so later texture calls elsewhere act on stage 0.
    glActiveTexture(GL_TEXTURE0);

    // Vertex layout: every attribute off, then the declaration's elements on.
    for (GLuint l = 0; l < kAttrCount; ++l)
        glDisableVertexAttribArray(l);
    // Values used when the declaration lacks the element, since a disabled attribute array reads
    // these constants: white colour, zero blend weights, palette indices 0 to 3 and an up-pointing
    // normal.
    glVertexAttrib4f(kAttrColor, 1, 1, 1, 1);
    glVertexAttrib4f(kAttrBlendWeight, 0, 0, 0, 0);
    glVertexAttrib4f(kAttrBlendIndices, 0, 1, 2, 3);
    glVertexAttrib4f(kAttrNormal, 0, 1, 0, 0);
    for (const auto& e : decl) {
        GLuint loc = LocationOf(e);
        // Elements without a slot or on a stream beyond kMaxStreams are dropped rather than
        // failing the draw.
        if (loc >= kAttrCount || e.Stream >= kMaxStreams)
            continue;
        const BYTE* base = nullptr;
        UINT stride;
        // For a *UP draw, every stream-0 element reads from the shared upBuffer, created on first
        // use, with the caller's stride and offsets from its start.
        if (upData && e.Stream == 0) {
            if (!x.upBuffer)
                glGenBuffers(1, &x.upBuffer);
            glBindBuffer(GL_ARRAY_BUFFER, x.upBuffer);
            stride = upStride;
        } else {
            const StreamBinding& b = s.streams[e.Stream];
            // A declared stream with no vertex buffer bound fails the whole draw.
            if (!b.buffer)
                return false;
            static_cast<GLVertexBuffer*>(b.buffer)->Bind();
            // The offset from SetStreamSource is a byte offset into the bound buffer, added to
            // each element's own offset.
            base += b.offset;
            stride = b.stride;
        }
        AttribPointer(loc, e.Type, static_cast<GLsizei>(stride), base + e.Offset);
    }
    if (upData) {
        // The caller's vertices are uploaded after the pointers are set; each pointer refers to
        // upBuffer as a buffer object, so replacing its contents here still feeds them.
        glBindBuffer(GL_ARRAY_BUFFER, x.upBuffer);
        glBufferData(GL_ARRAY_BUFFER, upBytes, upData, GL_STREAM_DRAW);
    }
    return true;
}

// Binds the current render target and depth-stencil surface to GL.
void BindTargets(DeviceState& s) {
    // Without a current context nothing changes, including the cached framebuffer and target size.
    if (!s.MakeCurrent())
        return;
    DrawExtras& x = Extras(s);
    auto* rt = static_cast<GLSurface*>(s.renderTargets[0]);
    // A null render target stands for the back buffer: the default framebuffer, bottom-up, sized
    // from the present parameters.
    if (!rt) {
        s.framebuffer = 0;
        s.targetTopDown = false;
        s.targetWidth = s.params.BackBufferWidth;
        s.targetHeight = s.params.BackBufferHeight;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    // A single framebuffer object is reused for every texture target, created on first use.
    if (!x.fbo)
        glGenFramebuffers(1, &x.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, x.fbo);
    if (rt->kind == GLSurface::TextureLevel)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rt->parent->name,
                               static_cast<GLint>(rt->level));
    auto* ds = static_cast<GLSurface*>(s.depthStencil);
    // The depth-stencil is attached only when it has storage and covers the whole target;
    // otherwise the attachment is cleared to 0, so a smaller depth buffer leaves the target drawn
    // without one.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              ds && ds->renderbuffer && ds->width >= rt->width && ds->height >= rt->height
                                  ? ds->renderbuffer
                                  : 0);
    s.framebuffer = x.fbo;
    s.targetTopDown = true;
    s.targetWidth = rt->width;
    s.targetHeight = rt->height;
}

} // namespace

// Copies a whole surface into `out` as 32-bit pixels, top row first, and reports its size. Texture
// levels in A8R8G8B8 or X8R8G8B8 come from the texture's level bytes, offscreen surfaces come from
// their memory, and the back buffer comes from GL. Other kinds, or storage too small for width x
// height pixels, give false.
bool ReadSurfacePixels(IDirect3DSurface9* surface, std::vector<DWORD>& out, UINT& width, UINT& height) {
    auto* surf = static_cast<GLSurface*>(surface);
    if (!surf)
        return false;
    DeviceState& s = surf->device->State();
    width = surf->width;
    height = surf->height;
    // `out` is sized and zeroed even when a later check fails.
    out.assign(size_t(width) * height, 0);
    if (surf->kind == GLSurface::TextureLevel) {
        GLTexture2D* t = surf->parent;
        if (surf->format != D3DFMT_A8R8G8B8 && surf->format != D3DFMT_X8R8G8B8)
            return false;
        // Only level 0 of a render-target texture is read back from GL first; other levels use the
        // bytes already held.
        if ((t->usage & D3DUSAGE_RENDERTARGET) && surf->level == 0)
            t->ReadBack();
        const auto& bytes = t->levels[surf->level].bytes;
        if (bytes.size() < out.size() * 4)
            return false;
        std::memcpy(out.data(), bytes.data(), out.size() * 4);
        return true;
    }
    if (surf->kind == GLSurface::Offscreen) {
        if (surf->memory.size() < out.size() * 4)
            return false;
        std::memcpy(out.data(), surf->memory.data(), out.size() * 4);
        return true;
    }
    if (surf->kind != GLSurface::BackBuffer || !s.MakeCurrent())
        return false;
    // Reads the window's back buffer, then rebinds the device's framebuffer so that later draws
    // keep their target.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    std::vector<DWORD> rows(out.size());
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
    glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
    // GL returns rows bottom-up, so they are reversed: with height 4, out row 0 is GL row 3.
    for (UINT r = 0; r < height; ++r)
        std::copy_n(rows.data() + size_t(height - 1 - r) * width, width, out.data() + size_t(r) * width);
    return true;
}

} // namespace Platform

using namespace Platform;

// ---------------------------------------------------------------------------
// Creation.
namespace {
// On failure the new object is released, so the caller gets no pointer and D3DERR_NOTAVAILABLE; on
// success ownership of the one reference passes to *out.
template <class T>
HRESULT Hand(T* object, bool valid, T** out) {
    if (!valid) {
        object->Release();
        return D3DERR_NOTAVAILABLE;
    }
    *out = object;
    return D3D_OK;
}
// Both sides must lie in 1..16384.
bool SaneSize(UINT w, UINT h) { return w > 0 && h > 0 && w <= 16384 && h <= 16384; }
} // namespace

HRESULT IDirect3DDevice9::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DTexture9** texture, HANDLE*) {
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    GlFormat f;
    if (!SaneSize(width, height) || !GetGlFormat(format, f))
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    // The render-target flag is accepted only for the default pool; Valid() then decides whether
    // the texture is handed over.
    auto* t = new GLTexture2D(this, width, height, levels, usage, format, pool);
    return Hand<IDirect3DTexture9>(t, t->Valid(), texture);
}

HRESULT IDirect3DDevice9::CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, IDirect3DCubeTexture9** texture, HANDLE*) {
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    GlFormat f;
    if (!SaneSize(edgeLength, edgeLength) || !GetGlFormat(format, f))
        return D3DERR_INVALIDCALL;
    auto* t = new GLCubeTexture(this, edgeLength, levels, usage, format, pool);
    // Accepted when a GL texture name was made, or when there is no context at all, so objects can
    // be created before GL is up.
    return Hand<IDirect3DCubeTexture9>(t, t->name || !m_pState->context, texture);
}

HRESULT IDirect3DDevice9::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                              D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** texture,
                                              HANDLE*) {
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    GlFormat f;
    // Compressed formats are refused for volumes, and depth must lie in 1..2048.
    if (!SaneSize(width, height) || depth == 0 || depth > 2048 || !GetGlFormat(format, f) || f.compressed)
        return D3DERR_INVALIDCALL;
    auto* t = new GLVolumeTexture(this, width, height, depth, levels, usage, format, pool);
    return Hand<IDirect3DVolumeTexture9>(t, t->name || !m_pState->context, texture);
}

HRESULT IDirect3DDevice9::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer9** buffer, HANDLE*) {
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // Lengths from 1 byte to 512 MiB (536,870,912 bytes) are accepted.
    if (length == 0 || length > (512u << 20))
        return D3DERR_INVALIDCALL;
    // A length equal to refusedVertexBufferLength fails as out of video memory; any other length
    // in range is created.
    if (length == m_pState->refusedVertexBufferLength)
        return D3DERR_OUTOFVIDEOMEMORY;
    *buffer = new GLVertexBuffer(this, length, usage, fvf, pool);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DIndexBuffer9** buffer, HANDLE*) {
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // Only 16- and 32-bit index formats are accepted; DrawIndexedPrimitive relies on this when it
    // picks the index size.
    if (length == 0 || length > (512u << 20) || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    *buffer = new GLIndexBuffer(this, length, usage, format, pool);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD,
                                             BOOL, IDirect3DSurface9** surface, HANDLE*) {
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // A render target is the level of a texture of its own.
    IDirect3DTexture9* t = nullptr;
    // Multisampling, lockability and the shared handle are ignored; the target is a one-level
    // render-target texture in the default pool.
    HRESULT hr = CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &t, nullptr);
    if (FAILED(hr))
        return hr;
    hr = t->GetSurfaceLevel(0, surface);
    // The returned surface holds its own reference, so the texture's creation reference is dropped
    // here.
    t->Release();
    return hr;
}

HRESULT IDirect3DDevice9::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE,
                                                    DWORD, BOOL, IDirect3DSurface9** surface, HANDLE*) {
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (!SaneSize(width, height))
        return D3DERR_INVALIDCALL;
    auto* s = new GLSurface(this, GLSurface::DepthStencil, format, D3DPOOL_DEFAULT, width, height,
                            D3DUSAGE_DEPTHSTENCIL);
    // Same rule as the cube texture: a renderbuffer must exist unless there is no context yet.
    return Hand<IDirect3DSurface9>(s, s->renderbuffer || !m_pState->context, surface);
}

HRESULT IDirect3DDevice9::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                      IDirect3DSurface9** surface, HANDLE*) {
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    GlFormat f;
    if (!SaneSize(width, height) || !GetGlFormat(format, f))
        return D3DERR_INVALIDCALL;
    auto* s = new GLSurface(this, GLSurface::Offscreen, format, pool, width, height, 0);
    // Storage is held in memory only, zeroed, and sized by SurfaceBytes for the format.
    s->memory.assign(SurfaceBytes(format, width, height), 0);
    *surface = s;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                  IDirect3DVertexDeclaration9** declaration) {
    if (!declaration || !elements)
        return D3DERR_INVALIDCALL;
    *declaration = nullptr;
    size_t n = 0;
    // Counts elements up to the Stream 0xFF terminator; a list with no terminator within
    // MAXD3DDECLLENGTH is refused.
    while (n < MAXD3DDECLLENGTH && elements[n].Stream != 0xFF)
        ++n;
    if (n == MAXD3DDECLLENGTH)
        return D3DERR_INVALIDCALL;
    *declaration = new GLVertexDeclaration(this, elements, n);
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Bindings.
namespace {
template <class T>
void Rebind(T*& slot, T* value) {
    // AddRef before Release, so rebinding the object already in the slot never drops its count to
    // zero.
    if (value)
        value->AddRef();
    if (slot)
        slot->Release();
    slot = value;
}
template <class T>
HRESULT Give(T* value, T** out) {
    // A null value is handed back as null with D3D_OK; otherwise the caller gets a reference of
    // its own to release.
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = value;
    if (value)
        value->AddRef();
    return D3D_OK;
}
} // namespace

HRESULT IDirect3DDevice9::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    if (stage >= kD3DSamplerCount)
        return D3DERR_INVALIDCALL;
    Rebind(m_pState->textures[stage], texture);
    return D3D_OK;
}
HRESULT IDirect3DDevice9::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
    if (stage >= kD3DSamplerCount)
        return D3DERR_INVALIDCALL;
    return Give(m_pState->textures[stage], texture);
}
HRESULT IDirect3DDevice9::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* streamData, UINT offsetInBytes,
                                          UINT stride) {
    if (streamNumber >= kMaxStreams)
        return D3DERR_INVALIDCALL;
    StreamBinding& b = m_pState->streams[streamNumber];
    // Offset and stride are stored as given; PrepareDraw applies them to every element on this
    // stream.
    Rebind(b.buffer, streamData);
    b.offset = offsetInBytes;
    b.stride = stride;
    return D3D_OK;
}
HRESULT IDirect3DDevice9::GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9** streamData,
                                          UINT* offsetInBytes, UINT* stride) {
    // Offset and stride pointers must both be given, even if the caller wants only the buffer.
    if (streamNumber >= kMaxStreams || !offsetInBytes || !stride)
        return D3DERR_INVALIDCALL;
    *offsetInBytes = m_pState->streams[streamNumber].offset;
    *stride = m_pState->streams[streamNumber].stride;
    return Give(m_pState->streams[streamNumber].buffer, streamData);
}
HRESULT IDirect3DDevice9::SetIndices(IDirect3DIndexBuffer9* indexData) {
    Rebind(m_pState->indices, indexData);
    return D3D_OK;
}
HRESULT IDirect3DDevice9::GetIndices(IDirect3DIndexBuffer9** indexData) { return Give(m_pState->indices, indexData); }
HRESULT IDirect3DDevice9::SetFVF(DWORD fvf) {
    // The FVF is checked by building its declaration once; 0 is accepted without that check.
    std::vector<D3DVERTEXELEMENT9> check;
    if (fvf && !DeclarationFromFvf(fvf, check))
        return D3DERR_INVALIDCALL;
    m_pState->fvf = fvf;
    // Dropping the declaration makes PrepareDraw build its layout from this FVF.
    SafeReleaseCom(m_pState->declaration);
    return D3D_OK;
}
HRESULT IDirect3DDevice9::GetFVF(DWORD* fvf) {
    if (!fvf)
        return D3DERR_INVALIDCALL;
    *fvf = m_pState->fvf;
    return D3D_OK;
}
HRESULT IDirect3DDevice9::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    Rebind(m_pState->declaration, declaration);
    // FVF is cleared, so a declaration set here takes precedence until SetFVF is called.
    m_pState->fvf = 0;
    return D3D_OK;
}
HRESULT IDirect3DDevice9::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) {
    return Give(m_pState->declaration, declaration);
}

// ---------------------------------------------------------------------------
// Draws.
HRESULT IDirect3DDevice9::DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) {
    GLsizei n = 0;
    GLenum mode = PrimitiveMode(primitiveType, primitiveCount, n);
    // An unknown primitive type or a zero count is refused before any GL work.
    if (n == 0)
        return D3DERR_INVALIDCALL;
    if (!m_pState->context)
        return D3D_OK;
    if (!PrepareDraw(*m_pState, nullptr, 0, 0))
        return D3DERR_INVALIDCALL;
    const bool own = OwnBatch(primitiveCount);
    // Hands earlier queued work to the driver before a large draw, and this draw's own work right
    // after it.
    if (own)
        glFlush();
    DrawInParts(mode, primitiveCount, static_cast<GLsizei>(startVertex), n,
                [mode](GLsizei first, GLsizei count) { glDrawArrays(mode, first, count); });
    if (own)
        glFlush();
    return D3D_OK;
}

// The minimum vertex index and vertex count are not used; indices are offset by baseVertexIndex in
// GL.
HRESULT IDirect3DDevice9::DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, INT baseVertexIndex, UINT,
                                               UINT, UINT startIndex, UINT primCount) {
    GLsizei n = 0;
    GLenum mode = PrimitiveMode(primitiveType, primCount, n);
    auto* ib = static_cast<GLIndexBuffer*>(m_pState->indices);
    if (n == 0 || !ib)
        return D3DERR_INVALIDCALL;
    size_t isz = ib->format == D3DFMT_INDEX32 ? 4 : 2;
    // The index range is checked against the buffer's stored bytes. For example, 100 triangles
    // from index 30 with 16-bit indices need (30 + 300) x 2 = 660 bytes.
    if ((size_t(startIndex) + size_t(n)) * isz > ib->bytes.size())
        return D3DERR_INVALIDCALL;
    if (!m_pState->context)
        return D3D_OK;
    if (!PrepareDraw(*m_pState, nullptr, 0, 0))
        return D3DERR_INVALIDCALL;
    const bool own = OwnBatch(primCount);
    if (own)
        glFlush();
    ib->Bind();
    DrawInParts(mode, primCount, static_cast<GLsizei>(startIndex), n,
                [mode, isz, baseVertexIndex](GLsizei first, GLsizei count) {
                    // The first index becomes a byte offset into the bound index buffer: first x 2
                    // or x 4.
                    glDrawElementsBaseVertex(mode, count, isz == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                             reinterpret_cast<const void*>(size_t(first) * isz), baseVertexIndex);
                });
    if (own)
        glFlush();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount,
                                          const void* vertexStreamZeroData, UINT vertexStreamZeroStride) {
    GLsizei n = 0;
    GLenum mode = PrimitiveMode(primitiveType, primitiveCount, n);
    if (n == 0 || !vertexStreamZeroData || !vertexStreamZeroStride)
        return D3DERR_INVALIDCALL;
    if (!m_pState->context)
        return D3D_OK;
    // Uploads exactly n vertices of the given stride. *UP draws are never split or flushed by
    // size.
    if (!PrepareDraw(*m_pState, vertexStreamZeroData, vertexStreamZeroStride,
                     static_cast<UINT>(n) * vertexStreamZeroStride))
        return D3DERR_INVALIDCALL;
    glDrawArrays(mode, 0, n);
    // Direct3D unbinds stream 0 after a *UP draw.
    SetStreamSource(0, nullptr, 0, 0);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex,
                                                 UINT numVertices, UINT primitiveCount, const void* indexData,
                                                 D3DFORMAT indexDataFormat, const void* vertexStreamZeroData,
                                                 UINT vertexStreamZeroStride) {
    GLsizei n = 0;
    GLenum mode = PrimitiveMode(primitiveType, primitiveCount, n);
    if (n == 0 || !indexData || !vertexStreamZeroData || !vertexStreamZeroStride)
        return D3DERR_INVALIDCALL;
    if (!m_pState->context)
        return D3D_OK;
    if (!PrepareDraw(*m_pState, vertexStreamZeroData, vertexStreamZeroStride,
                     (minVertexIndex + numVertices) * vertexStreamZeroStride))
        return D3DERR_INVALIDCALL;
    DrawExtras& x = Extras(*m_pState);
    if (!x.upIndexBuffer)
        glGenBuffers(1, &x.upIndexBuffer);
    size_t isz = indexDataFormat == D3DFMT_INDEX32 ? 4 : 2;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, x.upIndexBuffer);
    // The caller's n indices go to a shared index buffer created on first use; any format other
    // than INDEX32 is read as 16-bit.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(isz * n), indexData, GL_STREAM_DRAW);
    glDrawElements(mode, n, isz == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
    SetStreamSource(0, nullptr, 0, 0);
    // Index buffer binding is cleared as well as stream 0.
    SetIndices(nullptr);
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Render targets and surfaces.
HRESULT IDirect3DDevice9::GetBackBuffer(UINT, UINT backBuffer, D3DBACKBUFFER_TYPE, IDirect3DSurface9** surface) {
    // Only back buffer 0 exists; the swap chain index and buffer type are ignored.
    if (!surface || backBuffer != 0)
        return D3DERR_INVALIDCALL;
    // Counted with the system pool: holding the back buffer does not block Reset.
    *surface = new GLSurface(this, GLSurface::BackBuffer, m_pState->params.BackBufferFormat == D3DFMT_UNKNOWN
                                                               ? D3DFMT_X8R8G8B8
                                                               : m_pState->params.BackBufferFormat,
                             D3DPOOL_SYSTEMMEM, m_pState->params.BackBufferWidth,
                             m_pState->params.BackBufferHeight, D3DUSAGE_RENDERTARGET);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
    if (!surface || index >= kMaxRenderTargets)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // An empty slot 0 means the back buffer is the target, so a back-buffer surface is made for
    // it.
    if (m_pState->renderTargets[index])
        return Give(m_pState->renderTargets[index], surface);
    if (index == 0)
        return GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, surface);
    return D3DERR_NOTFOUND;
}

HRESULT IDirect3DDevice9::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
    // Slot 0 cannot be cleared; other slots may be set to null.
    if (index >= kMaxRenderTargets || (index == 0 && !surface))
        return D3DERR_INVALIDCALL;
    auto* s = static_cast<GLSurface*>(surface);
    // Only back-buffer surfaces and levels of render-target textures can be targets.
    if (s && s->kind != GLSurface::BackBuffer &&
        !(s->kind == GLSurface::TextureLevel && (s->usage & D3DUSAGE_RENDERTARGET)))
        return D3DERR_INVALIDCALL;
    if (index != 0)
        return D3D_OK; // one target at a time here
    // The back buffer is kept as a null slot, which BindTargets reads as the default framebuffer.
    Rebind(m_pState->renderTargets[0], s && s->kind == GLSurface::BackBuffer ? nullptr : surface);
    BindTargets(*m_pState);
    // The viewport is reset to cover the whole new target, at depth 0..1.
    D3DVIEWPORT9 vp{0, 0, m_pState->targetWidth, m_pState->targetHeight, 0.0f, 1.0f};
    if (!s || s->kind != GLSurface::BackBuffer)
        vp = {0, 0, s->width, s->height, 0.0f, 1.0f};
    if (s && s->kind == GLSurface::BackBuffer) {
        m_pState->targetWidth = m_pState->params.BackBufferWidth;
        m_pState->targetHeight = m_pState->params.BackBufferHeight;
        vp = {0, 0, m_pState->targetWidth, m_pState->targetHeight, 0.0f, 1.0f};
    }
    m_pState->viewport = vp;
    m_pState->ApplyViewport();
    // Cull mode is applied again after the target, and with it targetTopDown, may have changed.
    m_pState->ApplyCullMode();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetDepthStencilSurface(IDirect3DSurface9** surface) {
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (m_pState->depthStencil)
        return Give(m_pState->depthStencil, surface);
    // Without an automatic depth buffer and with none set, there is nothing to return.
    if (!m_pState->params.EnableAutoDepthStencil)
        return D3DERR_NOTFOUND;
    // The window's own depth buffer, stood for by a surface without storage.
    *surface = new GLSurface(this, GLSurface::DepthStencil, m_pState->params.AutoDepthStencilFormat,
                             D3DPOOL_SYSTEMMEM, m_pState->params.BackBufferWidth,
                             m_pState->params.BackBufferHeight, D3DUSAGE_DEPTHSTENCIL);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    auto* s = static_cast<GLSurface*>(surface);
    if (s && s->kind != GLSurface::DepthStencil)
        return D3DERR_INVALIDCALL;
    // A surface without a renderbuffer, such as the storage-less one from GetDepthStencilSurface,
    // is stored as null, so the window's own depth buffer is used.
    Rebind(m_pState->depthStencil, s && s->renderbuffer ? surface : nullptr);
    BindTargets(*m_pState);
    return D3D_OK;
}

// Rectangles and filter are ignored: the whole source is copied into a texture level of exactly
// the same size, then re-uploaded to GL.
HRESULT IDirect3DDevice9::StretchRect(IDirect3DSurface9* source, const RECT*, IDirect3DSurface9* dest, const RECT*,
                                      D3DTEXTUREFILTERTYPE) {
    std::vector<DWORD> px;
    UINT w, h;
    auto* d = static_cast<GLSurface*>(dest);
    if (!d || !ReadSurfacePixels(source, px, w, h))
        return D3DERR_INVALIDCALL;
    if (d->kind != GLSurface::TextureLevel || d->width != w || d->height != h)
        return D3DERR_INVALIDCALL;
    auto& bytes = d->parent->levels[d->level].bytes;
    bytes.resize(px.size() * 4);
    // Writes 4 bytes per pixel into the level, resized to fit, whatever the level's format.
    std::memcpy(bytes.data(), px.data(), bytes.size());
    d->parent->Upload(d->level);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface) {
    std::vector<DWORD> px;
    UINT w, h;
    auto* d = static_cast<GLSurface*>(destSurface);
    // The destination must be an offscreen surface whose size matches and whose memory holds
    // exactly 4 bytes per pixel.
    if (!d || d->kind != GLSurface::Offscreen || !ReadSurfacePixels(renderTarget, px, w, h) || d->width != w ||
        d->height != h || d->memory.size() != px.size() * 4)
        return D3DERR_INVALIDCALL;
    std::memcpy(d->memory.data(), px.data(), d->memory.size());
    return D3D_OK;
}

HRESULT IDirect3DDevice9::UpdateSurface(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const POINT*) {
    return E_NOTIMPL;
}
HRESULT IDirect3DDevice9::UpdateTexture(IDirect3DBaseTexture9*, IDirect3DBaseTexture9*) { return E_NOTIMPL; }
HRESULT IDirect3DDevice9::ColorFill(IDirect3DSurface9*, const RECT*, D3DCOLOR) { return E_NOTIMPL; }
