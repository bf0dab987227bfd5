// ID3DXMesh: vertices, indices and attributes kept in memory; the device
// buffers are filled from them when the mesh is drawn or asked for them.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <numeric>
#include <tuple>
#include <utility>

#include "platform/d3dx/d3dx9.h"

namespace {

// Caps checked by Create. Each is 16,777,216, so the index data of the largest allowed mesh is
// 16,777,216 × 3 × 4 bytes = 192 MB at most.
constexpr DWORD kMaxMeshVertices = 16u << 20;
constexpr DWORD kMaxMeshFaces = 16u << 20;

// Byte size of one element of the given declaration type. It is 0 for any other type, so such an
// element adds nothing to D3DXGetDeclVertexSize and is not copied by ConvertElement.
UINT DeclTypeSize(BYTE type) {
    switch (type) {
    case D3DDECLTYPE_FLOAT1: return 4;
    case D3DDECLTYPE_FLOAT2: return 8;
    case D3DDECLTYPE_FLOAT3: return 12;
    case D3DDECLTYPE_FLOAT4: return 16;
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_UBYTE4N:
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N:
    case D3DDECLTYPE_FLOAT16_2: return 4;
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N:
    case D3DDECLTYPE_FLOAT16_4: return 8;
    default: return 0;
    }
}

// Number of floats in a FLOAT1 to FLOAT4 type and 0 for every other type. ConvertElement uses it
// to decide whether a conversion is possible, and FvfFromDeclaration uses it to count blend
// weights.
int FloatCount(BYTE type) {
    switch (type) {
    case D3DDECLTYPE_FLOAT1: return 1;
    case D3DDECLTYPE_FLOAT2: return 2;
    case D3DDECLTYPE_FLOAT3: return 3;
    case D3DDECLTYPE_FLOAT4: return 4;
    default: return 0;
    }
}

// Copies one element between layouts: float types convert (missing
// components 0, w 1), equal types copy, anything else stays zero.
void ConvertElement(const BYTE* src, BYTE srcType, BYTE* dst, BYTE dstType) {
    // Equal types are copied byte for byte, so non-float types such as D3DCOLOR still carry over
    // when the layout keeps them.
    if (srcType == dstType) {
        std::memcpy(dst, src, DeclTypeSize(srcType));
        return;
    }
    // Only float-to-float pairs convert. FLOAT2 (u, v) into FLOAT4 gives (u, v, 0, 1), and FLOAT3
    // into FLOAT2 drops z. Other mixed pairs leave the destination as Create zero-filled it.
    int sn = FloatCount(srcType), dn = FloatCount(dstType);
    if (sn && dn) {
        float v[4] = {0, 0, 0, 1};
        std::memcpy(v, src, sizeof(float) * sn);
        std::memcpy(dst, v, sizeof(float) * dn);
    }
}

// Counts elements up to the end marker (Stream 0xFF). It stops at MAXD3DDECLLENGTH when the array
// carries no marker.
size_t DeclLength(const D3DVERTEXELEMENT9* d) {
    size_t n = 0;
    while (n < MAXD3DDECLLENGTH && d[n].Stream != 0xFF)
        ++n;
    return n;
}

// Reads the first 12 bytes of vertex v as its position. Every caller here therefore needs the
// position to be a FLOAT3 at offset 0.
D3DXVECTOR3 Pos(ID3DXMesh* m, DWORD v) {
    D3DXVECTOR3 p;
    std::memcpy(&p, m->Vertex(v), sizeof(p));
    return p;
}

} // namespace

// ---------------------------------------------------------------------------
// Buffers.
HRESULT D3DXCreateBuffer(DWORD numBytes, ID3DXBuffer** buffer) {
    // The out pointer is cleared before anything else can fail. A request over 256 MB is refused
    // before any allocation, and the new buffer is zero-filled.
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (numBytes > (256u << 20))
        return E_OUTOFMEMORY;
    auto* b = new ID3DXBuffer();
    b->m_bytes.assign(numBytes, 0);
    *buffer = b;
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Vertex formats.
UINT D3DXGetFVFVertexSize(DWORD fvf) {
    // Goes through the declaration form. An FVF that D3DXDeclaratorFromFVF refuses gives a size of
    // 0.
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    if (FAILED(D3DXDeclaratorFromFVF(fvf, decl)))
        return 0;
    return D3DXGetDeclVertexSize(decl, 0);
}

// The size is the furthest end of any element in the stream, not the sum of the sizes, so gaps
// count. A FLOAT3 at 0 and a FLOAT2 at 12 give 20.
UINT D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* declaration, DWORD stream) {
    if (!declaration)
        return 0;
    UINT size = 0;
    for (size_t i = 0, n = DeclLength(declaration); i < n; ++i)
        if (declaration[i].Stream == stream)
            size = std::max(size, static_cast<UINT>(declaration[i].Offset + DeclTypeSize(declaration[i].Type)));
    return size;
}

// Writes the elements in FVF order, all in stream 0 and packed back to back by add: position (with
// any blend weights and indices), normal, point size, diffuse, specular, then texture sets. An end
// marker follows the last element.
HRESULT D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) {
    if (!declaration)
        return D3DERR_INVALIDCALL;
    size_t n = 0;
    WORD offset = 0;
    auto add = [&](BYTE type, BYTE usage, BYTE index) {
        declaration[n++] = {0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index};
        offset = static_cast<WORD>(offset + DeclTypeSize(type));
    };
    // XYZRHW maps to POSITIONT. The XYZB kinds only record their beta count here, and their
    // elements are added below.
    DWORD pos = fvf & D3DFVF_POSITION_MASK;
    int betas = 0;
    switch (pos) {
    case D3DFVF_XYZ: add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0); break;
    case D3DFVF_XYZRHW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0); break;
    case D3DFVF_XYZW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0); break;
    case D3DFVF_XYZB1: betas = 1; break;
    case D3DFVF_XYZB2: betas = 2; break;
    case D3DFVF_XYZB3: betas = 3; break;
    case D3DFVF_XYZB4: betas = 4; break;
    case D3DFVF_XYZB5: betas = 5; break;
    default: return D3DERR_INVALIDCALL;
    }
    // The betas follow a FLOAT3 position. With a LASTBETA flag the last beta is the blend indices.
    // XYZB3 | LASTBETA_UBYTE4 gives FLOAT3 + FLOAT2 weights + UBYTE4 = 12 + 8 + 4 = 24 bytes. Only
    // XYZB5 without a LASTBETA flag can exceed four weights.
    if (betas) {
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
        bool lastIndices = (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) != 0;
        int weights = lastIndices ? betas - 1 : betas;
        if (weights > 4)
            return D3DERR_INVALIDCALL;
        if (weights > 0)
            add(static_cast<BYTE>(D3DDECLTYPE_FLOAT1 + weights - 1), D3DDECLUSAGE_BLENDWEIGHT, 0);
        if (lastIndices)
            add((fvf & D3DFVF_LASTBETA_UBYTE4) ? D3DDECLTYPE_UBYTE4 : D3DDECLTYPE_D3DCOLOR,
                D3DDECLUSAGE_BLENDINDICES, 0);
    }
    if (fvf & D3DFVF_NORMAL)
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
    if (fvf & D3DFVF_PSIZE)
        add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
    if (fvf & D3DFVF_DIFFUSE)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    if (fvf & D3DFVF_SPECULAR)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
    // The texture-set count comes from its FVF field, and more than 8 sets is refused.
    DWORD tex = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (tex > 8)
        return D3DERR_INVALIDCALL;
    for (DWORD t = 0; t < tex; ++t) {
        // Each set's 2-bit format sits at bit 16 + 2t. TEXTUREFORMAT2 is the zero value, so a set
        // with no format bits is FLOAT2.
        DWORD f = (fvf >> (t * 2 + 16)) & 3;
        BYTE type = f == D3DFVF_TEXTUREFORMAT1   ? D3DDECLTYPE_FLOAT1
                    : f == D3DFVF_TEXTUREFORMAT3 ? D3DDECLTYPE_FLOAT3
                    : f == D3DFVF_TEXTUREFORMAT4 ? D3DDECLTYPE_FLOAT4
                                                 : D3DDECLTYPE_FLOAT2;
        add(type, D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(t));
    }
    declaration[n] = D3DDECL_END();
    return D3D_OK;
}

// The FVF that describes the declaration exactly, or 0.
static DWORD FvfFromDeclaration(const D3DVERTEXELEMENT9* decl) {
    for (DWORD candidateTex = 0; candidateTex <= 8; ++candidateTex) {
        (void)candidateTex;
    }
    // Builds a candidate FVF from the usages and then demands an exact match. Any other usage
    // (POSITIONT and PSIZE included) gives 0 at once.
    size_t n = DeclLength(decl);
    // Rebuild the FVF from the usages in order and compare declarations.
    DWORD fvf = 0;
    int weights = 0;
    bool indices = false, ubyte = false;
    DWORD tex = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto& e = decl[i];
        if (e.Usage == D3DDECLUSAGE_POSITION)
            fvf |= D3DFVF_XYZ;
        else if (e.Usage == D3DDECLUSAGE_BLENDWEIGHT)
            weights = FloatCount(e.Type);
        else if (e.Usage == D3DDECLUSAGE_BLENDINDICES) {
            indices = true;
            ubyte = e.Type == D3DDECLTYPE_UBYTE4;
        } else if (e.Usage == D3DDECLUSAGE_NORMAL)
            fvf |= D3DFVF_NORMAL;
        else if (e.Usage == D3DDECLUSAGE_COLOR)
            fvf |= e.UsageIndex ? D3DFVF_SPECULAR : D3DFVF_DIFFUSE;
        else if (e.Usage == D3DDECLUSAGE_TEXCOORD)
            tex = std::max<DWORD>(tex, e.UsageIndex + 1u);
        else
            return 0;
    }
    // The blend indices count as one more beta. The XYZB values are 2 apart, so two weights plus
    // indices give betas 3, which maps to XYZB1 + 4 = XYZB3.
    int betas = weights + (indices ? 1 : 0);
    if (betas > 0 && (fvf & D3DFVF_XYZ))
        fvf = (fvf & ~D3DFVF_POSITION_MASK) | (D3DFVF_XYZB1 + 2u * (betas - 1)) |
              (indices ? (ubyte ? D3DFVF_LASTBETA_UBYTE4 : D3DFVF_LASTBETA_D3DCOLOR) : 0u);
    fvf |= tex << D3DFVF_TEXCOUNT_SHIFT;
    // The candidate is regenerated and compared member by member, so any difference in order,
    // offset, type, stream or method gives 0. Texture indices 0 and 2 alone yield three sets on
    // regeneration, so the lengths differ and the result is 0.
    D3DVERTEXELEMENT9 check[MAX_FVF_DECL_SIZE];
    if (FAILED(D3DXDeclaratorFromFVF(fvf, check)) || DeclLength(check) != n)
        return 0;
    for (size_t i = 0; i < n; ++i)
        if (std::memcmp(&check[i], &decl[i], sizeof(D3DVERTEXELEMENT9)) != 0)
            return 0;
    return fvf;
}

// ---------------------------------------------------------------------------
// Mesh.
HRESULT ID3DXMesh::Create(DWORD faces, DWORD vertices, DWORD options, const D3DVERTEXELEMENT9* declaration,
                          IDirect3DDevice9* device, ID3DXMesh** mesh) {
    // Zero or over-cap counts are refused. Without D3DXMESH_32BIT, 16-bit indices cannot name more
    // than 0xFFFF vertices, so such a mesh is refused as invalid data.
    if (!mesh || !declaration)
        return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    if (faces == 0 || vertices == 0 || faces > kMaxMeshFaces || vertices > kMaxMeshVertices)
        return D3DERR_INVALIDCALL;
    if (!(options & D3DXMESH_32BIT) && vertices > 0xFFFF)
        return D3DXERR_INVALIDDATA;
    size_t n = DeclLength(declaration);
    UINT stride = D3DXGetDeclVertexSize(declaration, 0);
    // The stride is 0 when stream 0 holds no element of a known type.
    if (n == 0 || stride == 0)
        return D3DERR_INVALIDCALL;
    // The device gets a reference of its own, which the destructor releases. A null device is
    // allowed, but then Upload and drawing fail.
    auto* m = new ID3DXMesh();
    m->m_pDevice = device;
    if (device)
        device->AddRef();
    m->m_options = options;
    // The copy always ends with a marker, which ElementOffset, GetDeclaration and
    // CreateVertexDeclaration rely on.
    m->m_declaration.assign(declaration, declaration + n);
    m->m_declaration.push_back(D3DDECL_END());
    // m_fvf is 0 whenever the declaration has no exact FVF. Upload passes it to CreateVertexBuffer
    // as it is.
    m->m_fvf = FvfFromDeclaration(declaration);
    m->m_stride = stride;
    m->m_vertexCount = vertices;
    // All data starts zeroed. The index bytes are faces × 3 × (4 or 2), and every face starts with
    // attribute 0.
    m->m_vertices.assign(size_t(vertices) * stride, 0);
    m->m_indices.assign(size_t(faces) * 3 * ((options & D3DXMESH_32BIT) ? 4 : 2), 0);
    m->m_attributes.assign(faces, 0);
    *mesh = m;
    return D3D_OK;
}

// Thin wrapper, and all checks are done by ID3DXMesh::Create.
HRESULT D3DXCreateMesh(DWORD numFaces, DWORD numVertices, DWORD options, const D3DVERTEXELEMENT9* declaration,
                       IDirect3DDevice9* device, ID3DXMesh** mesh) {
    return ID3DXMesh::Create(numFaces, numVertices, options, declaration, device, mesh);
}

// Converts the FVF first, so an FVF that D3DXDeclaratorFromFVF refuses returns its error without
// creating anything.
HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                          ID3DXMesh** mesh) {
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    HRESULT hr = D3DXDeclaratorFromFVF(fvf, decl);
    if (FAILED(hr))
        return hr;
    return ID3DXMesh::Create(numFaces, numVertices, options, decl, device, mesh);
}

// Releases the device buffers made by Upload and the device reference taken in Create.
ID3DXMesh::~ID3DXMesh() {
    SafeReleaseCom(m_pVB);
    SafeReleaseCom(m_pIB);
    SafeReleaseCom(m_pDecl);
    SafeReleaseCom(m_pDevice);
}

// i counts corners (face × 3 + corner). Bytes are read with memcpy, so the index byte array needs
// no alignment.
DWORD ID3DXMesh::Index(size_t i) const {
    if (m_options & D3DXMESH_32BIT) {
        DWORD v;
        std::memcpy(&v, &m_indices[i * 4], 4);
        return v;
    }
    WORD v;
    std::memcpy(&v, &m_indices[i * 2], 2);
    return v;
}

// In 16-bit meshes the value is cut to its low 16 bits. Every write marks the mesh dirty so the
// next Upload copies the indices again.
void ID3DXMesh::SetIndex(size_t i, DWORD v) {
    if (m_options & D3DXMESH_32BIT) {
        std::memcpy(&m_indices[i * 4], &v, 4);
    } else {
        WORD w = static_cast<WORD>(v);
        std::memcpy(&m_indices[i * 2], &w, 2);
    }
    m_dirty = true;
}

// Returns the offset of the first element with that usage and index, or -1. The caller's type
// pointer is left untouched when nothing matches.
int ID3DXMesh::ElementOffset(BYTE usage, BYTE usageIndex, BYTE* type) const {
    for (const auto& e : m_declaration) {
        if (e.Stream == 0xFF)
            break;
        if (e.Usage == usage && e.UsageIndex == usageIndex) {
            if (type)
                *type = e.Type;
            return e.Offset;
        }
    }
    return -1;
}

// Copies the stored elements and the end marker, so the caller's array must have room for all of
// them.
HRESULT ID3DXMesh::GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) {
    if (!declaration)
        return D3DERR_INVALIDCALL;
    std::copy(m_declaration.begin(), m_declaration.end(), declaration);
    return D3D_OK;
}

// With no device, *device is set to null and the call fails. Otherwise the caller gets a reference
// it must release.
HRESULT ID3DXMesh::GetDevice(IDirect3DDevice9** device) {
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = m_pDevice;
    if (!m_pDevice)
        return D3DERR_INVALIDCALL;
    m_pDevice->AddRef();
    return D3D_OK;
}

HRESULT ID3DXMesh::CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** cloneMesh) {
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    HRESULT hr = D3DXDeclaratorFromFVF(fvf, decl);
    if (FAILED(hr))
        return hr;
    return CloneMesh(options, decl, device, cloneMesh);
}

// On failure *cloneMesh stays null. A 16-bit clone of a mesh with more than 0xFFFF vertices is
// quietly widened to 32-bit, since Create would refuse it.
HRESULT ID3DXMesh::CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                             ID3DXMesh** cloneMesh) {
    if (!cloneMesh || !declaration)
        return D3DERR_INVALIDCALL;
    *cloneMesh = nullptr;
    if (!(options & D3DXMESH_32BIT) && m_vertexCount > 0xFFFF)
        options |= D3DXMESH_32BIT;
    ID3DXMesh* out = nullptr;
    HRESULT hr = Create(GetNumFaces(), m_vertexCount, options, declaration, device, &out);
    if (FAILED(hr))
        return hr;
    // Each destination element takes the source element of the same usage and usage index,
    // converted by ConvertElement. Elements with no source stay zero.
    for (const auto& de : out->m_declaration) {
        if (de.Stream == 0xFF)
            break;
        BYTE srcType = 0;
        int so = ElementOffset(de.Usage, de.UsageIndex, &srcType);
        if (so < 0)
            continue;
        for (DWORD v = 0; v < m_vertexCount; ++v)
            ConvertElement(Vertex(v) + so, srcType, out->Vertex(v) + de.Offset, de.Type);
    }
    // Indices go through Index and SetIndex one at a time, which converts between 16-bit and
    // 32-bit widths.
    for (size_t i = 0, n = size_t(GetNumFaces()) * 3; i < n; ++i)
        out->SetIndex(i, Index(i));
    // The attributes and the table carry over unchanged, because face order and vertex numbers are
    // the same in the clone.
    out->m_attributes = m_attributes;
    out->m_attributeTable = m_attributeTable;
    *cloneMesh = out;
    return D3D_OK;
}

// Creates the declaration and the two managed buffers only once. On later calls it only refills
// them, and only when the memory copy changed or a buffer is missing.
HRESULT ID3DXMesh::Upload() {
    if (!m_pDevice)
        return D3DERR_INVALIDCALL;
    if (!m_dirty && m_pVB && m_pIB && m_pDecl)
        return D3D_OK;
    HRESULT hr;
    if (!m_pDecl && FAILED(hr = m_pDevice->CreateVertexDeclaration(m_declaration.data(), &m_pDecl)))
        return hr;
    // Sized from the memory copies, so they must not grow after creation. OptimizeInplace releases
    // both buffers whenever it changes the data.
    if (!m_pVB && FAILED(hr = m_pDevice->CreateVertexBuffer(static_cast<UINT>(m_vertices.size()), 0, m_fvf,
                                                             D3DPOOL_MANAGED, &m_pVB, nullptr)))
        return hr;
    if (!m_pIB && FAILED(hr = m_pDevice->CreateIndexBuffer(static_cast<UINT>(m_indices.size()), 0,
                                                            (m_options & D3DXMESH_32BIT) ? D3DFMT_INDEX32
                                                                                         : D3DFMT_INDEX16,
                                                            D3DPOOL_MANAGED, &m_pIB, nullptr)))
        return hr;
    // A lock of offset 0 and size 0 covers the whole buffer.
    void* p = nullptr;
    if (FAILED(hr = m_pVB->Lock(0, 0, &p, 0)))
        return hr;
    std::memcpy(p, m_vertices.data(), m_vertices.size());
    m_pVB->Unlock();
    if (FAILED(hr = m_pIB->Lock(0, 0, &p, 0)))
        return hr;
    std::memcpy(p, m_indices.data(), m_indices.size());
    m_pIB->Unlock();
    // Cleared only after both copies succeed. A failed lock leaves the mesh dirty, so the next
    // call tries again.
    m_dirty = false;
    return D3D_OK;
}

// Uploads first so the buffer exists and holds the current data. The caller gets an added
// reference.
HRESULT ID3DXMesh::GetVertexBuffer(IDirect3DVertexBuffer9** vb) {
    if (!vb)
        return D3DERR_INVALIDCALL;
    *vb = nullptr;
    HRESULT hr = Upload();
    if (FAILED(hr))
        return hr;
    m_pVB->AddRef();
    *vb = m_pVB;
    return D3D_OK;
}

// Same as GetVertexBuffer, for the index buffer.
HRESULT ID3DXMesh::GetIndexBuffer(IDirect3DIndexBuffer9** ib) {
    if (!ib)
        return D3DERR_INVALIDCALL;
    *ib = nullptr;
    HRESULT hr = Upload();
    if (FAILED(hr))
        return hr;
    m_pIB->AddRef();
    *ib = m_pIB;
    return D3D_OK;
}

// Hands out the memory copy itself and ignores the flags. The mesh is marked dirty at lock time,
// so writes made through the pointer reach the device at the next Upload. OptimizeInplace replaces
// this memory, so a pointer kept past that call no longer refers to the mesh.
HRESULT ID3DXMesh::LockVertexBuffer(DWORD, void** data) {
    if (!data)
        return D3DERR_INVALIDCALL;
    *data = m_vertices.data();
    m_dirty = true;
    return D3D_OK;
}
// Nothing to do: the data already lives in memory and was marked dirty at lock time.
HRESULT ID3DXMesh::UnlockVertexBuffer() { return D3D_OK; }
// Same as LockVertexBuffer, for the index bytes. Their width follows D3DXMESH_32BIT.
HRESULT ID3DXMesh::LockIndexBuffer(DWORD, void** data) {
    if (!data)
        return D3DERR_INVALIDCALL;
    *data = m_indices.data();
    m_dirty = true;
    return D3D_OK;
}
HRESULT ID3DXMesh::UnlockIndexBuffer() { return D3D_OK; }
// After this lock, DrawSubset draws by scanning the attributes until a new table is set.
HRESULT ID3DXMesh::LockAttributeBuffer(DWORD, DWORD** data) {
    if (!data)
        return D3DERR_INVALIDCALL;
    *data = m_attributes.data();
    // Attributes written by the caller make the table stale.
    m_attributeTable.clear();
    return D3D_OK;
}
HRESULT ID3DXMesh::UnlockAttributeBuffer() { return D3D_OK; }

// Call with a null table to learn the count, then with an array of at least that many entries.
HRESULT ID3DXMesh::GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) {
    if (!size)
        return D3DERR_INVALIDCALL;
    if (table)
        std::copy(m_attributeTable.begin(), m_attributeTable.end(), table);
    *size = static_cast<DWORD>(m_attributeTable.size());
    return D3D_OK;
}

// Ranges are summed in 64 bits so they cannot wrap. FaceStart 0xFFFFFFFF with FaceCount 2 gives
// 0x100000001, which exceeds any face count and is refused. A size of 0 clears the table.
HRESULT ID3DXMesh::SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size) {
    if (size && !table)
        return D3DERR_INVALIDCALL;
    for (DWORD i = 0; i < size; ++i)
        if (table[i].FaceStart + uint64_t(table[i].FaceCount) > GetNumFaces() ||
            table[i].VertexStart + uint64_t(table[i].VertexCount) > m_vertexCount)
            return D3DERR_INVALIDCALL;
    m_attributeTable.assign(table, table + size);
    return D3D_OK;
}

namespace {

// The edges still waiting for a neighbour, at most one for each ordered pair
// of vertices: an open-addressed table of edge numbers, each found again by
// its pair (which the caller computes from the edge). Half full at most.
// The hash takes a multiplier of its own each time, so no file can choose
// pairs that all fall on one run of places.
class WaitingEdges {
public:
    // Marks an empty slot, and is also the not-found result.
    static constexpr DWORD kNone = 0xFFFFFFFFu;

    // Mixes the clock and the object's address through a 64-bit multiply. Setting the low bit
    // makes the multiplier odd, so distinct pair keys always give distinct products.
    WaitingEdges() {
        const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        m_multiplier = ((now ^ reinterpret_cast<uintptr_t>(this)) * 0x9E3779B97F4A7C15ull) | 1u;
    }

    // The waiting edge of the pair (a, b), or kNone.
    template <class PairOf>
    DWORD Find(DWORD a, DWORD b, const PairOf& pairOf) const {
        // An empty table has no mask yet.
        if (m_slots.empty())
            return kNone;
        // Linear probing. It always reaches an empty slot because Add keeps the table at most half
        // full. Slots store only edge numbers, so each match is checked by recomputing the edge's
        // pair.
        for (size_t i = Hash(a, b) & m_mask;; i = (i + 1) & m_mask) {
            const DWORD edge = m_slots[i];
            if (edge == kNone || pairOf(edge) == std::make_pair(a, b))
                return edge;
        }
    }
    // Makes the edge the waiting one of its pair (a, b), which has none yet.
    template <class PairOf>
    void Add(DWORD a, DWORD b, DWORD edge, const PairOf& pairOf) {
        // Grows before the entry would pass half of the slots. The size stays a power of two so
        // the mask works. With 8 entries in 16 slots, a ninth makes (9) × 2 = 18 > 16, so the
        // table grows to 32 and every entry is placed again.
        if ((m_count + 1) * 2 > m_slots.size()) {
            std::vector<DWORD> old(std::max<size_t>(16, m_slots.size() * 2), kNone);
            old.swap(m_slots);
            m_mask = m_slots.size() - 1;
            for (DWORD e : old)
                if (e != kNone) {
                    const auto [ea, eb] = pairOf(e);
                    Place(ea, eb, e);
                }
        }
        Place(a, b, edge);
        ++m_count;
    }

private:
    // Packs the pair into 64 bits and multiplies. The shift and xor bring high bits down into the
    // low bits that the mask keeps.
    size_t Hash(DWORD a, DWORD b) const {
        const uint64_t h = (uint64_t(a) << 32 | b) * m_multiplier;
        return static_cast<size_t>(h ^ (h >> 29));
    }
    // Probes for the first free slot. Add has made sure one exists.
    void Place(DWORD a, DWORD b, DWORD edge) {
        size_t i = Hash(a, b) & m_mask;
        while (m_slots[i] != kNone)
            i = (i + 1) & m_mask;
        m_slots[i] = edge;
    }

    std::vector<DWORD> m_slots;
    size_t m_mask = 0;
    size_t m_count = 0;
    uint64_t m_multiplier;
};

} // namespace

// The epsilon is ignored, and the caller's array must hold three entries per face. Edges that find
// no neighbour stay 0xFFFFFFFF.
HRESULT ID3DXMesh::GenerateAdjacency(FLOAT, DWORD* adjacency) {
    if (!adjacency)
        return D3DERR_INVALIDCALL;
    constexpr DWORD kNone = WaitingEdges::kNone;
    const DWORD faces = GetNumFaces();
    const size_t edges = size_t(faces) * 3;
    // Vertices at the same position share a representative (the first of
    // them), so split vertices (hard edges, seams) still connect their
    // faces. Found by sorting the vertices by position: a large mesh needs
    // a few bytes per vertex, not a tree node.
    std::vector<DWORD> rep(m_vertexCount);
    {
        // Sorting by position, with the vertex number breaking ties, puts equal positions in one
        // run whose first entry is its lowest number. If vertices 0, 5 and 9 share a point, all
        // three get representative 0. Positions match only when their floats compare equal.
        auto key = [this](DWORD v) {
            const D3DXVECTOR3 p = Pos(this, v);
            return std::make_tuple(p.x, p.y, p.z);
        };
        std::vector<DWORD> byPosition(m_vertexCount);
        std::iota(byPosition.begin(), byPosition.end(), 0u);
        std::sort(byPosition.begin(), byPosition.end(), [&](DWORD a, DWORD b) {
            const auto ka = key(a), kb = key(b);
            return ka < kb || (!(kb < ka) && a < b);
        });
        for (size_t i = 0; i < byPosition.size(); ++i) {
            const DWORD v = byPosition[i];
            // The vector is sorted, so "previous not less than this one" means the same position.
            rep[v] = i > 0 && !(key(byPosition[i - 1]) < key(v)) ? rep[byPosition[i - 1]] : v;
        }
    }
    // Edge e of face f (from corner e to the next) is edge f * 3 + e, and
    // goes between the representatives of its two corners. Faces in order:
    // an edge joins the edge that waits on the reverse pair if that one has
    // no neighbour yet; an edge that joins none waits on its own pair, if it
    // is the first of that pair to. So when more than two faces share an
    // edge, the first two of each direction that meet are neighbours. The
    // table holds one edge per pair at most, and each edge costs one look-up
    // and at most one entry: the time grows with the edges, not with how
    // many faces share one.
    auto pairOf = [&](size_t edge) {
        // The second corner is the next one in the same face, wrapping around. Edge 5 is face 1
        // corner 2, so it runs from corner 5 to corner 3.
        return std::make_pair(rep[Index(edge)], rep[Index(edge - edge % 3 + (edge % 3 + 1) % 3)]);
    };
    std::fill(adjacency, adjacency + edges, kNone);
    WaitingEdges waiting;
    for (size_t edge = 0; edge < edges; ++edge) {
        const auto [a, b] = pairOf(edge);
        // A matched edge stays in the table. Its pair's slot then remains taken, so later edges of
        // the same direction neither wait nor join that pair.
        const DWORD reverse = waiting.Find(b, a, pairOf);
        if (reverse != kNone && adjacency[reverse] == kNone) {
            // Neighbours are stored as face numbers: edge / 3 for this edge and reverse / 3 for
            // the waiting one.
            adjacency[reverse] = static_cast<DWORD>(edge / 3);
            adjacency[edge] = reverse / 3;
            continue;
        }
        if (waiting.Find(a, b, pairOf) == kNone)
            waiting.Add(a, b, static_cast<DWORD>(edge), pairOf);
    }
    return D3D_OK;
}

// The incoming adjacency is ignored. Faces are reordered only by attribute, and vertices by first
// use.
HRESULT ID3DXMesh::OptimizeInplace(DWORD flags, const DWORD*, DWORD* adjacencyOut, DWORD* faceRemap,
                                   ID3DXBuffer** vertexRemap) {
    DWORD faces = GetNumFaces();
    std::vector<DWORD> order(faces);
    std::iota(order.begin(), order.end(), 0u);
    // The stable sort keeps the old order of faces within each attribute.
    if (flags & D3DXMESHOPT_ATTRSORT)
        std::stable_sort(order.begin(), order.end(),
                         [&](DWORD a, DWORD b) { return m_attributes[a] < m_attributes[b]; });
    // New vertex order: by first use in the new face order (compaction drops
    // the unused ones; without it they follow in their old order).
    std::vector<DWORD> newIndexOf(m_vertexCount, 0xFFFFFFFFu), oldOf;
    // COMPACT and VERTEXCACHE give the same first-use numbering. If the only face, in new order,
    // uses (2, 0, 1), then old vertex 2 becomes 0, 0 becomes 1 and 1 becomes 2, and oldOf is [2,
    // 0, 1].
    bool reorder = (flags & (D3DXMESHOPT_COMPACT | D3DXMESHOPT_VERTEXCACHE)) != 0;
    if (reorder) {
        for (DWORD f : order)
            for (int k = 0; k < 3; ++k) {
                DWORD v = Index(size_t(f) * 3 + k);
                if (newIndexOf[v] == 0xFFFFFFFFu) {
                    newIndexOf[v] = static_cast<DWORD>(oldOf.size());
                    oldOf.push_back(v);
                }
            }
        // Without COMPACT the vertices no face uses follow in their old order, so the count is
        // unchanged.
        if (!(flags & D3DXMESHOPT_COMPACT))
            for (DWORD v = 0; v < m_vertexCount; ++v)
                if (newIndexOf[v] == 0xFFFFFFFFu) {
                    newIndexOf[v] = static_cast<DWORD>(oldOf.size());
                    oldOf.push_back(v);
                }
    } else {
        oldOf.resize(m_vertexCount);
        std::iota(oldOf.begin(), oldOf.end(), 0u);
        newIndexOf = oldOf;
    }
    // Vertex data is rebuilt in the new order. With COMPACT it can hold fewer vertices than
    // before.
    std::vector<BYTE> vertices(oldOf.size() * m_stride);
    for (size_t i = 0; i < oldOf.size(); ++i)
        std::memcpy(&vertices[i * m_stride], Vertex(oldOf[i]), m_stride);
    m_vertices = std::move(vertices);
    // The faces take their new places where they are, one cycle of the
    // order at a time (new face i is old face order[i]), so a large mesh is
    // not copied; then their corners take the new vertex numbers.
    {
        const size_t indexBytes = (m_options & D3DXMESH_32BIT) ? 4 : 2;
        const size_t faceBytes = indexBytes * 3;
        std::vector<bool> placed(faces, false);
        // Holds one face's three indices, 12 bytes at the 32-bit width.
        BYTE held[12];
        for (DWORD start = 0; start < faces; ++start) {
            // Each cycle of the order is walked once. Faces already placed, and faces that do not
            // move, are skipped.
            if (placed[start] || order[start] == start)
                continue;
            std::memcpy(held, &m_indices[size_t(start) * faceBytes], faceBytes);
            const DWORD heldAttribute = m_attributes[start];
            DWORD at = start;
            // With order [2, 0, 1], the walk from 0 holds old face 0. Face 0 takes old face 2,
            // face 2 takes old face 1, and the walk stops at face 1 because order[1] is the start,
            // so face 1 takes the held old face 0. Each new face i then holds old face order[i].
            for (;;) {
                placed[at] = true;
                const DWORD from = order[at];
                if (from == start) {
                    std::memcpy(&m_indices[size_t(at) * faceBytes], held, faceBytes);
                    m_attributes[at] = heldAttribute;
                    break;
                }
                std::memcpy(&m_indices[size_t(at) * faceBytes], &m_indices[size_t(from) * faceBytes], faceBytes);
                m_attributes[at] = m_attributes[from];
                at = from;
            }
        }
    }
    m_vertexCount = static_cast<DWORD>(oldOf.size());
    if (m_vertexCount > 0xFFFF && !(m_options & D3DXMESH_32BIT)) {
        // Never more vertices than before, and a mesh of more than 0xFFFF
        // has 32-bit indices; kept for a mesh made otherwise.
        std::vector<BYTE> wide(size_t(faces) * 12);
        for (size_t i = 0, n = size_t(faces) * 3; i < n; ++i) {
            const DWORD v = Index(i);
            std::memcpy(&wide[i * 4], &v, 4);
        }
        m_indices = std::move(wide);
        m_options |= D3DXMESH_32BIT;
    }
    // Each corner reads its old vertex number before the same slot is overwritten with the new
    // one.
    for (size_t i = 0, n = size_t(faces) * 3; i < n; ++i)
        SetIndex(i, newIndexOf[Index(i)]);
    // A table is rebuilt only for ATTRSORT. Otherwise DrawSubset scans the attributes.
    m_attributeTable.clear();
    if (flags & D3DXMESHOPT_ATTRSORT) {
        for (DWORD f = 0; f < faces; ++f) {
            if (m_attributeTable.empty() || m_attributeTable.back().AttribId != m_attributes[f])
                m_attributeTable.push_back({m_attributes[f], f, 0, 0xFFFFFFFFu, 0});
            m_attributeTable.back().FaceCount++;
        }
        for (auto& r : m_attributeTable) {
            DWORD lo = 0xFFFFFFFFu, hi = 0;
            // The vertex range spans the lowest to highest number any corner of the range uses.
            // Corners 3, 7 and 5 give VertexStart 3 and VertexCount 5.
            for (DWORD f = r.FaceStart; f < r.FaceStart + r.FaceCount; ++f)
                for (int k = 0; k < 3; ++k) {
                    DWORD v = Index(size_t(f) * 3 + k);
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            r.VertexStart = lo;
            r.VertexCount = hi - lo + 1;
        }
    }
    // Entry i is the old number of new face i. The caller's array needs one entry per face.
    if (faceRemap)
        std::copy(order.begin(), order.end(), faceRemap);
    // Entry i is the old number of new vertex i. If the buffer cannot be made, *vertexRemap stays
    // null.
    if (vertexRemap) {
        *vertexRemap = nullptr;
        if (SUCCEEDED(D3DXCreateBuffer(static_cast<DWORD>(oldOf.size() * 4), vertexRemap)) && !oldOf.empty())
            std::memcpy((*vertexRemap)->GetBufferPointer(), oldOf.data(), oldOf.size() * 4);
    }
    // Adjacency is computed from the new layout, and its result is not checked.
    if (adjacencyOut)
        GenerateAdjacency(0, adjacencyOut);
    // The buffer sizes may have changed, so both buffers are dropped for Upload to make again. The
    // vertex declaration is unchanged and is kept.
    SafeReleaseCom(m_pVB);
    SafeReleaseCom(m_pIB);
    m_dirty = true;
    return D3D_OK;
}

// The work happens on a clone, so this mesh is left as it was. A failure releases the clone and
// leaves *optMesh null.
HRESULT ID3DXMesh::Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                            ID3DXBuffer** vertexRemap, ID3DXMesh** optMesh) {
    if (!optMesh)
        return D3DERR_INVALIDCALL;
    *optMesh = nullptr;
    ID3DXMesh* copy = nullptr;
    // Pool and 32-bit options of the flags apply to the new mesh.
    HRESULT hr = CloneMesh((flags & 0xFFFF) | (m_options & D3DXMESH_32BIT), m_declaration.data(), m_pDevice, &copy);
    if (FAILED(hr))
        return hr;
    hr = copy->OptimizeInplace(flags, adjacencyIn, adjacencyOut, faceRemap, vertexRemap);
    if (FAILED(hr)) {
        copy->Release();
        return hr;
    }
    *optMesh = copy;
    return D3D_OK;
}

// Needs a device, because Upload fails without one. The stream stride is the declaration's size
// for stream 0.
HRESULT ID3DXMesh::DrawSubset(DWORD attribId) {
    HRESULT hr = Upload();
    if (FAILED(hr))
        return hr;
    m_pDevice->SetVertexDeclaration(m_pDecl);
    m_pDevice->SetStreamSource(0, m_pVB, 0, m_stride);
    m_pDevice->SetIndices(m_pIB);
    // Draws every table range with this attribute. It returns the last draw's result, or Upload's
    // success when no range matches.
    if (!m_attributeTable.empty()) {
        for (const auto& r : m_attributeTable)
            if (r.AttribId == attribId && r.FaceCount)
                hr = m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, r.VertexStart, r.VertexCount,
                                                     r.FaceStart * 3, r.FaceCount);
        return hr;
    }
    // Without a table: every run of faces with that attribute.
    DWORD faces = GetNumFaces();
    // Draws each run of consecutive faces with the attribute across the whole vertex range. For
    // attributes [1, 1, 0, 1] and attribute 1, it draws 2 triangles from index 0, then 1 triangle
    // from index 9.
    for (DWORD f = 0; f < faces;) {
        if (m_attributes[f] != attribId) {
            ++f;
            continue;
        }
        DWORD start = f;
        while (f < faces && m_attributes[f] == attribId)
            ++f;
        hr = m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, m_vertexCount, start * 3, f - start);
    }
    return hr;
}

// ---------------------------------------------------------------------------
// Mesh helpers.
HRESULT D3DXComputeNormals(ID3DXMesh* mesh, const DWORD*) {
    // Needs a NORMAL element of usage index 0. The adjacency is ignored.
    if (!mesh)
        return D3DERR_INVALIDCALL;
    int no = mesh->ElementOffset(D3DDECLUSAGE_NORMAL, 0);
    if (no < 0)
        return D3DERR_INVALIDCALL;
    DWORD nv = mesh->GetNumVertices();
    // Vertices at one position share their normal, so split seams stay smooth.
    std::map<std::tuple<float, float, float>, D3DXVECTOR3> sum;
    for (DWORD f = 0; f < mesh->GetNumFaces(); ++f) {
        DWORD i0 = mesh->Index(f * 3), i1 = mesh->Index(f * 3 + 1), i2 = mesh->Index(f * 3 + 2);
        D3DXVECTOR3 p0 = Pos(mesh, i0), p1 = Pos(mesh, i1), p2 = Pos(mesh, i2);
        // The cross product of the unnormalised edges has a length of twice the face's area, so
        // larger faces weigh more. Its direction follows the corner order.
        D3DXVECTOR3 e1 = p1 - p0, e2 = p2 - p0, n;
        D3DXVec3Cross(&n, &e1, &e2);
        for (const auto& p : {p0, p1, p2}) {
            auto& s = sum[std::make_tuple(p.x, p.y, p.z)];
            s += n;
        }
    }
    // A vertex whose position no face touches gets a zero normal.
    for (DWORD v = 0; v < nv; ++v) {
        D3DXVECTOR3 p = Pos(mesh, v), n(0, 0, 0);
        auto it = sum.find(std::make_tuple(p.x, p.y, p.z));
        if (it != sum.end())
            D3DXVec3Normalize(&n, &it->second);
        std::memcpy(mesh->Vertex(v) + no, &n, sizeof(n));
    }
    // The lock only marks the mesh dirty so that Upload copies the new normals. UnlockVertexBuffer
    // does nothing, so no unlock is needed.
    void* dummy;
    mesh->LockVertexBuffer(0, &dummy);
    return D3D_OK;
}

// The three epsilons are ignored. With meshOut the work happens on a clone that the caller then
// owns; without it the mesh is changed in place.
HRESULT D3DXComputeTangentFrameEx(ID3DXMesh* mesh, DWORD textureInSemantic, DWORD textureInIndex,
                                  DWORD uPartialOutSemantic, DWORD uPartialOutIndex, DWORD vPartialOutSemantic,
                                  DWORD vPartialOutIndex, DWORD normalOutSemantic, DWORD normalOutIndex,
                                  DWORD options, const DWORD* adjacency, FLOAT, FLOAT, FLOAT, ID3DXMesh** meshOut,
                                  ID3DXBuffer** vertexMapping) {
    if (!mesh)
        return D3DERR_INVALIDCALL;
    ID3DXMesh* m = mesh;
    if (meshOut) {
        D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
        mesh->GetDeclaration(decl);
        IDirect3DDevice9* dev = nullptr;
        mesh->GetDevice(&dev);
        HRESULT hr = mesh->CloneMesh(mesh->GetOptions(), decl, dev, &m);
        SafeReleaseCom(dev);
        if (FAILED(hr))
            return hr;
    }
    // Each offset is -1 when the mesh has no element of that usage and index. That output is then
    // skipped.
    BYTE tcType = 0;
    int tc = m->ElementOffset(static_cast<BYTE>(textureInSemantic), static_cast<BYTE>(textureInIndex), &tcType);
    int to = m->ElementOffset(static_cast<BYTE>(uPartialOutSemantic), static_cast<BYTE>(uPartialOutIndex));
    int bo = m->ElementOffset(static_cast<BYTE>(vPartialOutSemantic), static_cast<BYTE>(vPartialOutIndex));
    int no = m->ElementOffset(static_cast<BYTE>(normalOutSemantic), static_cast<BYTE>(normalOutIndex));
    // Normals are recomputed only when the normal element exists and the flag asks for it.
    if (no >= 0 && (options & D3DXTANGENT_CALCULATE_NORMALS))
        D3DXComputeNormals(m, adjacency);
    DWORD nv = m->GetNumVertices();
    std::vector<D3DXVECTOR3> tan(nv, D3DXVECTOR3(0, 0, 0)), bin(nv, D3DXVECTOR3(0, 0, 0));
    // Texture coordinates need at least two floats. Otherwise every tangent sum stays zero and the
    // fallback axis below is used.
    if (tc >= 0 && FloatCount(tcType) >= 2) {
        for (DWORD f = 0; f < m->GetNumFaces(); ++f) {
            DWORD i[3] = {m->Index(f * 3), m->Index(f * 3 + 1), m->Index(f * 3 + 2)};
            D3DXVECTOR3 p[3];
            D3DXVECTOR2 t[3];
            for (int k = 0; k < 3; ++k) {
                p[k] = Pos(m, i[k]);
                std::memcpy(&t[k], m->Vertex(i[k]) + tc, sizeof(D3DXVECTOR2));
            }
            D3DXVECTOR3 e1 = p[1] - p[0], e2 = p[2] - p[0];
            float du1 = t[1].x - t[0].x, dv1 = t[1].y - t[0].y, du2 = t[2].x - t[0].x, dv2 = t[2].y - t[0].y;
            // This is the determinant of the UV edge matrix. Faces whose UVs are (nearly)
            // collinear add nothing.
            float det = du1 * dv2 - du2 * dv1;
            if (std::fabs(det) < 1e-12f)
                continue;
            float r = 1.0f / det;
            // sdir points where u grows and tdir where v grows. For positions (0,0,0), (1,0,0),
            // (0,1,0) with UVs (0,0), (1,0), (0,1), det is 1, sdir is (1,0,0) and tdir is (0,1,0).
            D3DXVECTOR3 sdir = (e1 * dv2 - e2 * dv1) * r, tdir = (e2 * du1 - e1 * du2) * r;
            for (int k = 0; k < 3; ++k) {
                tan[i[k]] += sdir;
                bin[i[k]] += tdir;
            }
        }
    }
    for (DWORD v = 0; v < nv; ++v) {
        // Without a normal element, or with a zero-length normal, the normal is taken as +Y.
        D3DXVECTOR3 n(0, 1, 0);
        if (no >= 0)
            std::memcpy(&n, m->Vertex(v) + no, sizeof(n));
        if (D3DXVec3LengthSq(&n) < 1e-12f)
            n = D3DXVECTOR3(0, 1, 0);
        D3DXVec3Normalize(&n, &n);
        // Gram-Schmidt against the normal; fall back to any perpendicular.
        D3DXVECTOR3 t = tan[v] - n * D3DXVec3Dot(&n, &tan[v]);
        // The fallback axis is X unless the normal lies near X (|n.x| ≥ 0.9), in which case it is
        // Z.
        if (D3DXVec3LengthSq(&t) < 1e-12f) {
            D3DXVECTOR3 axis = std::fabs(n.x) < 0.9f ? D3DXVECTOR3(1, 0, 0) : D3DXVECTOR3(0, 0, 1);
            t = axis - n * D3DXVec3Dot(&n, &axis);
        }
        D3DXVec3Normalize(&t, &t);
        D3DXVECTOR3 b;
        // The bitangent is flipped when it points against the summed v direction, so mirrored UVs
        // keep their handedness. A zero sum leaves it unflipped.
        D3DXVec3Cross(&b, &n, &t);
        if (D3DXVec3Dot(&b, &bin[v]) < 0)
            b = -b;
        if (no >= 0)
            std::memcpy(m->Vertex(v) + no, &n, sizeof(n));
        if (to >= 0)
            std::memcpy(m->Vertex(v) + to, &t, sizeof(t));
        if (bo >= 0)
            std::memcpy(m->Vertex(v) + bo, &b, sizeof(b));
    }
    // Marks the mesh dirty so the next Upload sends the new vectors.
    void* dummy;
    m->LockVertexBuffer(0, &dummy);
    // No vertex is ever split, so the mapping is the identity.
    if (vertexMapping) {
        *vertexMapping = nullptr;
        if (SUCCEEDED(D3DXCreateBuffer(nv * 4, vertexMapping))) {
            auto* map = static_cast<DWORD*>((*vertexMapping)->GetBufferPointer());
            std::iota(map, map + nv, 0u);
        }
    }
    if (meshOut)
        *meshOut = m;
    return D3D_OK;
}

// Tests every face with the ray-triangle method, from either side. Dist is measured in lengths of
// rayDir, which is not normalised.
HRESULT D3DXIntersect(ID3DXMesh* mesh, const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir, BOOL* hit,
                      DWORD* faceIndex, FLOAT* u, FLOAT* v, FLOAT* dist, ID3DXBuffer** allHits,
                      DWORD* countOfHits) {
    if (!mesh || !rayPos || !rayDir || !hit)
        return D3DERR_INVALIDCALL;
    *hit = FALSE;
    std::vector<D3DXINTERSECTINFO> hits;
    float best = 0;
    D3DXINTERSECTINFO bestInfo{};
    for (DWORD f = 0; f < mesh->GetNumFaces(); ++f) {
        D3DXVECTOR3 p0 = Pos(mesh, mesh->Index(f * 3)), p1 = Pos(mesh, mesh->Index(f * 3 + 1)),
                    p2 = Pos(mesh, mesh->Index(f * 3 + 2));
        D3DXVECTOR3 e1 = p1 - p0, e2 = p2 - p0, pv, tv, qv;
        D3DXVec3Cross(&pv, rayDir, &e2);
        float det = D3DXVec3Dot(&e1, &pv);
        if (std::fabs(det) < 1e-12f)
            continue;
        float inv = 1.0f / det;
        tv = *rayPos - p0;
        float bu = D3DXVec3Dot(&tv, &pv) * inv;
        // These are barycentric bounds. The hit must fall inside the triangle, edges included.
        if (bu < 0 || bu > 1)
            continue;
        D3DXVec3Cross(&qv, &tv, &e1);
        float bv = D3DXVec3Dot(rayDir, &qv) * inv;
        if (bv < 0 || bu + bv > 1)
            continue;
        float t = D3DXVec3Dot(&e2, &qv) * inv;
        // Hits behind the ray's origin are skipped.
        if (t < 0)
            continue;
        D3DXINTERSECTINFO info{f, bu, bv, t};
        hits.push_back(info);
        // Keeps the nearest hit. For equal distances the lower face number wins.
        if (!*hit || t < best) {
            *hit = TRUE;
            best = t;
            bestInfo = info;
        }
    }
    if (*hit) {
        if (faceIndex)
            *faceIndex = bestInfo.FaceIndex;
        if (u)
            *u = bestInfo.U;
        if (v)
            *v = bestInfo.V;
        if (dist)
            *dist = bestInfo.Dist;
    }
    if (countOfHits)
        *countOfHits = static_cast<DWORD>(hits.size());
    // *allHits stays null when nothing was hit. Otherwise it holds every hit in face order.
    if (allHits) {
        *allHits = nullptr;
        if (!hits.empty() &&
            SUCCEEDED(D3DXCreateBuffer(static_cast<DWORD>(hits.size() * sizeof(D3DXINTERSECTINFO)), allHits)))
            std::memcpy((*allHits)->GetBufferPointer(), hits.data(), hits.size() * sizeof(D3DXINTERSECTINFO));
    }
    return D3D_OK;
}

// Treats the first 12 bytes of each vertex as its position, stepping by the vertex size. The
// position must therefore be the first element.
HRESULT D3DXComputeBoundingBoxMesh(ID3DXMesh* mesh, D3DXVECTOR3* min, D3DXVECTOR3* max) {
    if (!mesh || !min || !max || mesh->GetNumVertices() == 0)
        return D3DERR_INVALIDCALL;
    return D3DXComputeBoundingBox(reinterpret_cast<const D3DXVECTOR3*>(mesh->Vertex(0)), mesh->GetNumVertices(),
                                  mesh->GetNumBytesPerVertex(), min, max);
}
