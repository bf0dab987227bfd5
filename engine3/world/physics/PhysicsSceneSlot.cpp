/*
 * Connects physics to the scene. Registering sets the mesh reader that collision models use and a
 * factory that the scene calls to create a PhysicsSceneSlot for the physical manager slot.
 * GetPhysicalManager then finds that slot's manager again.
 */
#include "engine3/world/physics/PhysicsSceneSlot.h"

#include "engine3/core/CDX9KelScene.h"
#include "engine3/core/resources/CDX9KelModel.h"

#include <cstring>

namespace Vorna3D {

// Works only on a CDX9KelModel that has a mesh in its mesh frame. The path is recorded first, so a
// later failure can leave it and the positions filled while still returning false.
bool ReadModelCollisionMesh(const CDX9KelSceneUnit* pSource, CDX9KelCollisionMesh* pOut) {
    auto* model = dynamic_cast<CDX9KelModel*>(const_cast<CDX9KelSceneUnit*>(pSource));
    if (!model || !pOut) return false;
    D3DXMATRIX frameMatrix;
    const D3DXFRAME* frame = model->GetMeshFrameMatrix(&frameMatrix);
    ID3DXMesh* mesh = frame && frame->pMeshContainer ? frame->pMeshContainer->MeshData.pMesh : nullptr;
    if (!mesh) return false;
    if (model->m_pFrame) pOut->strFile = model->m_pFrame->m_strFolder + model->m_pFrame->m_strFileName;

    ID3DXMesh* clone = nullptr;
    // The system-memory clone uses 32-bit indices and positions only. This makes each vertex
    // exactly one D3DXVECTOR3 (checked just below) and lets the indices be read as unsigned.
    if (FAILED(mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT, D3DFVF_XYZ, nullptr, &clone)) || !clone)
        return false;
    const DWORD vertexCount = clone->GetNumVertices();
    const DWORD faceCount = clone->GetNumFaces();
    bool ok = vertexCount > 0 && faceCount > 0 && clone->GetNumBytesPerVertex() == sizeof(D3DXVECTOR3);
    void* vb = nullptr;
    void* ib = nullptr;
    if (ok) ok = SUCCEEDED(clone->LockVertexBuffer(D3DLOCK_READONLY, &vb)) && vb;
    if (ok) {
        pOut->stdvPositions.resize(vertexCount);
        std::memcpy(pOut->stdvPositions.data(), vb, vertexCount * sizeof(D3DXVECTOR3));
        ok = SUCCEEDED(clone->LockIndexBuffer(D3DLOCK_READONLY, &ib)) && ib;
    }
    if (ok) {
        const unsigned* indices = static_cast<const unsigned*>(ib);
        // Three indices per face, for example 12 faces give 36 entries.
        pOut->stdvIndices.assign(indices, indices + faceCount * 3u);
    }
    // Only the buffers that were locked are unlocked, and the clone is released on every path once
    // it exists.
    if (vb) clone->UnlockVertexBuffer();
    if (ib) clone->UnlockIndexBuffer();
    clone->Release();
    return ok;
}

void RegisterPhysicsSceneSlot() {
    CDX9KelCollisionModel::SetMeshReader(&ReadModelCollisionMesh);
    CDX9KelScene::RegisterManager(KEL_SCENE_PHYSICAL_MANAGER,
                                  []() -> IDX9KelSceneManager* { return new PhysicsSceneSlot(); });
}

// Returns null for a null scene, or when the physical manager slot does not hold a
// PhysicsSceneSlot.
CDX9KelPhysicalManager* GetPhysicalManager(const CDX9KelScene* pScene) {
    if (!pScene) return nullptr;
    auto* slot = dynamic_cast<PhysicsSceneSlot*>(pScene->GetManager(KEL_SCENE_PHYSICAL_MANAGER));
    return slot ? &slot->m_Manager : nullptr;
}

} // namespace Vorna3D
