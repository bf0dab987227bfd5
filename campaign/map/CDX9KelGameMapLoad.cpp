// The game map's loading: the map file, the view (scene tree, sun, water,
// sky, camera limits), the scenery, the units with their descriptions and
// animation data, the columns and the funnel smoke; and the rebuild from a
// save.
#include "campaign/battle/CDX9KelBattleSystem.h"
#include "campaign/map/CDX9KelGameMap.h"
#include "campaign/data/CDX9KelDataIO.h"

#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/CDX9KelScene.h"
#include "engine2/core/CDX9KelUtils.h"
#include "engine2/core/render/CDX9KelBaseCamera.h"
#include "engine2/core/render/CDX9KelBaseCameraManager.h"
#include "engine2/core/render/CDX9KelLightManager.h"
#include "engine2/core/render/CDX9KelRender.h"
#include "engine2/core/resources/CDX9KelGraphicsResManager.h"
#include "engine2/core/resources/CDX9KelModel.h"
#include "engine2/core/scene/CDX9KelSceneObject.h"
#include "engine2/world/particles/ParticleSceneSlot.h"
#include "engine2/world/physics/PhysicsSceneSlot.h"
#include "engine2/world/water/CDX9KelActiveWater.h"
#include "engine2/world/water/CDX9KelSkyWall.h"
#include "platform/window/FrameInput.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace VornaCampaign {

using Vorna2::g_Log;

// The unit's movement-state record is its float record in the physical
// manager: the two records have the same fields in the same places.
static_assert(sizeof(MovementStateRecord) == sizeof(Vorna2::CDX9KelFloatRecord));
// These checks back the cast in FloatRecordOf: the physical manager writes the flood level through
// the height offset and reads the can-sink flag as the float record's active flag, so if either
// struct gains or moves a field the build stops here instead of the physics writing into the wrong
// member.
static_assert(offsetof(MovementStateRecord, m_fFloodLevel) == offsetof(Vorna2::CDX9KelFloatRecord, m_fHeightOffset));
static_assert(offsetof(MovementStateRecord, m_bCanSink) == offsetof(Vorna2::CDX9KelFloatRecord, m_bActive));

namespace {

// A map load is a screen set once it is done, however it ended: the map
// shows what it loaded, and what was given meanwhile reaches none of it.
struct ScreenSetWhenDone {
    // The guard is a local, so this runs on every way out of the function, the early false returns
    // included. LoadMap declares it before its argument check, so even an empty name ends in a
    // screen set; LoadFromSave declares it after its null check, so a null save returns without
    // one.
    ~ScreenSetWhenDone() { Platform::ScreenSet(); }
};

// A unit with no movement state gets no float record and is never handed to the physical manager,
// both when first created and when rebuilt from a save.
Vorna2::CDX9KelFloatRecord* FloatRecordOf(GameObjectRecord* object) {
    return object && object->m_pMovementState ? reinterpret_cast<Vorna2::CDX9KelFloatRecord*>(object->m_pMovementState.get())
                                              : nullptr;
}

// The scene takes the sixteen matrix elements one by one, row by row from _11 to _44.
Vorna2::CDX9KelSceneObject* PlaceModel(Vorna2::CDX9KelScene* scene, Vorna2::CDX9KelModel* model, const D3DXMATRIX& m) {
    return scene->CreateSceneObject(model, m._11, m._12, m._13, m._14, m._21, m._22, m._23, m._24, m._31, m._32, m._33,
                                    m._34, m._41, m._42, m._43, m._44);
}

// The frame's matrix relative to the model's root, when a frame of that
// name exists below `frame` (depth first).
bool FindFrameMatrix(const D3DXFRAME* frame, const char* name, const D3DXMATRIX& parent, D3DXMATRIX* out) {
    // Each frame's matrix is its own transformation times the accumulated parent matrix, so
    // started with the identity the result is relative to the model's root. For example, a frame
    // translated by (1,0,0) under a parent translated by (0,2,0) yields a translation of (1,2,0).
    // Children are searched before the next sibling, and the first match wins.
    for (; frame; frame = frame->pFrameSibling) {
        D3DXMATRIX m;
        D3DXMatrixMultiply(&m, &frame->TransformationMatrix, &parent);
        // A frame without a name is never matched, but its children are still searched.
        if (frame->Name && std::strcmp(frame->Name, name) == 0) {
            *out = m;
            return true;
        }
        // The child search starts from this frame's accumulated matrix, not from the parent's.
        if (FindFrameMatrix(frame->pFrameFirstChild, name, m, out)) return true;
    }
    return false;
}

// A null list means no unit of that kind was lost.
bool NameInList(const std::vector<std::string>* list, const char* name) {
    if (!list) return false;
    for (const std::string& n : *list)
        if (n == name) return true;
    return false;
}

} // namespace

// A null or empty model name gives null without touching the scene. The two callers rely on this
// for the optional second and third levels of detail. The effect path stays empty when no effect
// is named. Frame matrices and bounding boxes are brought up to date against the model's own world
// matrix before the model is placed.
Vorna2::CDX9KelModel* CDX9KelGameMap::LoadUpdatedModel(const std::string& modelFolder, const char* model,
                                                      const char* effect) {
    if (!model || !model[0]) return nullptr;
    const std::string modelPath = modelFolder + model;
    const std::string effectPath = effect && effect[0] ? m_szEffectsFolder + effect : std::string();
    Vorna2::CDX9KelModel* loaded = m_pScene->LoadModel(modelPath.c_str(), effectPath.c_str());
    if (!loaded) return nullptr;
    loaded->UpdateFrameMatrices(loaded->m_pFrameRoot, loaded->m_pBounds, &loaded->m_mWorld);
    loaded->UpdateFrameBoundingBoxes(loaded->m_pFrameRoot, loaded->m_pBounds);
    return loaded;
}

// Lost units count only while the player holds side 1 or 2. The player's side is looked up in the
// lost player list, the other playing side in the lost AI list, and any other side is never lost.
bool CDX9KelGameMap::IsLostUnit(int side, const char* name) const {
    if (m_iPlayerSide != 1 && m_iPlayerSide != 2) return false;
    if (side == m_iPlayerSide) return NameInList(m_pLostPlayerUnits, name);
    if (side == 1 || side == 2) return NameInList(m_pLostAIUnits, name);
    return false;
}

// The steps are ordered. InitView needs the scene and map bounds set just before it, and columns
// look up their ships by name, so they need the units. Of the later steps, only the parameters,
// the icons and the global map can fail the load.
bool CDX9KelGameMap::LoadMap(const char* name) {
    const ScreenSetWhenDone screenSet;
    g_Log.Write(7, "CDX9KelGameMap::LoadMap() : %s\n", name ? name : "");
    if (!name || !name[0] || !m_pScene) return false;
    std::string path;
    // The map file is looked up under the executable's folder.
    Vorna2::CDX9KelUtils::GetExeFolderPath(path, (m_szMapsFolder + name).c_str());

    MapDescriptionRecord description;
    std::vector<D3DXMATRIX> staticMatrices;
    std::vector<MapUnitRecord> units;
    std::vector<D3DXMATRIX> unitMatrices;
    std::vector<MapColumnRecord> columns;
    if (!g_DataIO.ReadGameMap(path.c_str(), &description, &staticMatrices, &units, &unitMatrices, &columns)) {
        g_Log.Write(10, "Error : CDX9KelGameMap::LoadMap() : ReadGameMap == false\n");
        return false;
    }
    SetRecordText(m_szMapName, name);
    SetRecordText(m_szMapTitle, description.m_szName);
    m_vSceneMin = description.m_vSceneMin;
    m_vSceneMax = description.m_vSceneMax;
    m_vMapMin = description.m_vMapMin;
    m_vMapMax = description.m_vMapMax;

    // The bounds are copied before this call because InitView builds the scene tree and the camera
    // limits from the members, not from the description.
    if (!InitView(description)) return false;

    // Records and matrices are paired by index, and extra entries on either side are dropped. A
    // static object that fails to load is skipped, and the load goes on.
    for (std::size_t i = 0; i < description.m_stdvStaticObjects.size() && i < staticMatrices.size(); ++i)
        CreateStaticObject(&description.m_stdvStaticObjects[i], &staticMatrices[i]);
    // A unit that fails to build is left out in the same way; a lost unit is skipped by
    // CreateDynamicObject itself.
    for (std::size_t i = 0; i < units.size() && i < unitMatrices.size(); ++i) CreateDynamicObject(&units[i], &unitMatrices[i]);
    // This must come after the units, because CreateColumn finds each ship by name among the units
    // already created.
    for (const MapColumnRecord& column : columns) CreateColumn(&column);

    if (!LoadMapParameters()) {
        g_Log.Write(10, "Error : CDX9KelGameMap::LoadMap() : LoadMapParameters == false\n");
        return false;
    }
    if (!CreateIcons()) {
        g_Log.Write(10, "Error : CDX9KelGameMap::LoadMap() : CreateIcons == false\n");
        return false;
    }
    if (!CreateGlobalMap()) {
        g_Log.Write(10, "Error : CDX9KelGameMap::LoadMap() : CreateGlobalMap == false\n");
        return false;
    }
    // A ship whose smoke fails is only logged; the result here is not checked.
    CreateInitParticleSystems();
    // On a fresh map, the first player unit becomes the active one.
    FinishLoading(0);
    StopLoopSounds();

    // A missing or failing save writer is only logged, and the load still reports success.
    if (!m_SystemSaveWriter || !m_SystemSaveWriter(*this))
        g_Log.Write(10, "Error : CDX9KelGameMap::LoadMap() : Not create system map save\n");
    g_Log.Write(7, "CDX9KelGameMap::LoadMap() : OK\n");
    return true;
}

void CDX9KelGameMap::FinishLoading(int activeObject) {
    SetActivePlayerObject(activeObject);
    SetMapControlDlgData();
    SetIconsFlagsDlg();
    HandListsToBattleSystem();
}

// The battle system receives pointers to the sides' own lists, so it sees later additions and
// removals. The particle manager and device are set only when both exist; otherwise they stay as
// MapLists builds them.
void CDX9KelGameMap::HandListsToBattleSystem() {
    CDX9KelBattleSystem::MapLists lists;
    for (int s = 0; s < MAP_PLAYING_SIDES; ++s) {
        lists.m_pGameObjects[s] = &m_Sides[s].m_GameObjects;
        lists.m_pSceneObjects[s] = &m_Sides[s].m_SceneObjects;
        lists.m_pAnimatedModels[s] = &m_Sides[s].m_AnimatedModels;
    }
    Vorna2::CDXParticleSystemManager* particles = m_pScene ? Vorna2::GetParticleSystemManager(m_pScene) : nullptr;
    IDirect3DDevice9* device = m_pScene ? m_pScene->GetD3DDevice() : nullptr;
    if (particles && device) {
        lists.m_pParticles = particles;
        lists.m_pDevice = device;
    }
    g_BattleSystem.SetMapLists(lists);
}

bool CDX9KelGameMap::InitView(const MapDescriptionRecord& description) {
    // It fails whenever a water object is already set, so the view can be set up only while
    // m_pWater is empty.
    if (!m_pScene || !m_pScene->m_pRender || !m_pScene->m_pGrahResManager || m_pWater) return false;
    if (!m_pScene->CreateSceneTree(m_vSceneMin, m_vSceneMax, kSceneTreeNodeSize, false)) {
        g_Log.Write(10, "Error : CDX9KelGameMap::InitView() : m_pScene->CreateSceneTree == false\n");
        return false;
    }
    // The sun colour is always taken from the map, but a negative shininess or strength keeps the
    // light's current value. m_bChanged is raised so the new values are picked up.
    if (m_pScene->m_pLightManager) {
        if (Vorna2::CDX9KelLight* light = m_pScene->m_pLightManager->GetFirstLight()) {
            const D3DXVECTOR4& c = description.m_vSunColor;
            light->m_SunColor = D3DXCOLOR(c.x, c.y, c.z, c.w);
            if (description.m_fSunShininess >= 0.0f) light->m_fSunShininess = description.m_fSunShininess;
            if (description.m_fSunStrength >= 0.0f) light->m_fSunStrength = description.m_fSunStrength;
            light->m_bChanged = true;
        }
    }

    // Normals on the graphics card where the adapter is known to manage it.
    const Vorna2::CDX9KelRender* render = m_pScene->m_pRender;
    // The vendor names are compared exactly. "RADEON" always gets hardware normals; for "NVIDIA"
    // they depend on the first character of the model number; any other vendor gets software
    // normals with no log line.
    bool hardwareNormals = false;
    if (std::strcmp(render->m_szVendor, "RADEON") == 0) {
        hardwareNormals = true;
    } else if (std::strcmp(render->m_szVendor, "NVIDIA") == 0) {
        hardwareNormals = render->m_szModelNumber[0] >= '8' && render->m_szModelNumber[0] <= '9';
        if (!hardwareNormals) g_Log.Write(7, "CDX9KelGameMap::InitView() : software water normal generation\n");
    }
    if (hardwareNormals) g_Log.Write(7, "CDX9KelGameMap::InitView() : hardware water normal generation\n");

    // The last Init argument asks for software normal generation when the hardware test above
    // failed. On failure the water is released and deleted here, so nothing is left half
    // registered.
    auto* water = new Vorna2::CDX9KelActiveWater();
    water->SetAmplitude(description.m_fWaterAmplitude);
    water->SetWaterColor(description.m_vWaterColor.x, description.m_vWaterColor.y, description.m_vWaterColor.z);
    const std::string waterTexture = m_szTexturesFolder + RecordText(description.m_szWaterTexture);
    if (!water->Init(m_pScene->m_pGrahResManager, m_pScene->m_pCameraManager, m_pScene->m_pRenderSystem,
                     D3DMULTISAMPLE_NONE, m_pScene->GetD3DDevice(), waterTexture.c_str(), m_szFresnelTexture.c_str(),
                     m_szWaterHeightEffect.c_str(), m_szWaterNormalEffect.c_str(), m_szWaterSurfaceEffect.c_str(),
                     m_szWaterNormalSoftEffect.c_str(), !hardwareNormals)) {
        water->Release();
        delete water;
        g_Log.Write(10, "Error : CDX9KelGameMap::InitView() : m_pWater->Init == false\n");
        return false;
    }
    g_Log.Write(7, "CDX9KelGameMap::InitView() : m_pWater->Init\n");
    water->SetName(kWaterName);
    // Only after a successful Init is the water registered with the resource manager, stored in
    // m_pWater and given to the physical manager, if there is one.
    m_pScene->m_pGrahResManager->AddGrapRes(water);
    m_pWater = water;
    if (Vorna2::CDX9KelPhysicalManager* physics = Vorna2::GetPhysicalManager(m_pScene)) physics->SetWater(water);

    auto* sky = new Vorna2::CDX9KelSkyWall();
    if (!sky->Init(m_pScene->m_pGrahResManager, m_pScene->m_pCameraManager, m_szTexturesFolder.c_str(),
                   description.m_szSkyTexture, nullptr, m_pScene->GetD3DDevice())) {
        sky->Release();
        delete sky;
        g_Log.Write(10, "Error : CDX9KelGameMap::InitView() : pSky->Init == false\n");
        return false;
    }
    g_Log.Write(7, "CDX9KelGameMap::InitView() : pSky->Init\n");
    sky->SetName(kSkyName);
    m_pScene->m_pGrahResManager->AddGrapRes(sky);

    // A missing camera manager is logged, but the view still counts as set up.
    if (!m_pScene->m_pCameraManager) {
        g_Log.Write(-1, "Error : CDX9KelGameMap::InitView : GetCameraManager() == NULL\n");
        return true;
    }
    // Only a global camera gets limits. Min and max are taken per axis, so reversed corners still
    // give ordered bounds: for example, m_vMapMin.x = 100 and m_vMapMax.x = -50 give the limits
    // -50 and 100.
    if (auto* global = dynamic_cast<Vorna2::CDX9KelGlobalCamera*>(m_pScene->m_pCameraManager->GetActiveCamera())) {
        // The camera's target stays over the map area: between its minimum
        // and its maximum (a map area around the origin keeps the camera
        // free to pan both ways).
        global->m_fMinX = std::min(m_vMapMin.x, m_vMapMax.x);
        global->m_fMinZ = std::min(m_vMapMin.z, m_vMapMax.z);
        global->m_fMaxX = std::max(m_vMapMin.x, m_vMapMax.x);
        global->m_fMaxZ = std::max(m_vMapMin.z, m_vMapMax.z);
    }
    return true;
}

// The first model is required; the second and third are optional, and their failure is not logged.
// Scenery switches its level of detail farther out than units do.
bool CDX9KelGameMap::CreateStaticObject(const MapStaticObjectRecord* record, const D3DXMATRIX* matrix) {
    if (!m_pScene || !m_pScene->m_pSceneTree || !record || !matrix) return false;
    Vorna2::CDX9KelModel* model1 = LoadUpdatedModel(m_szStaticModelsFolder, record->m_szModel1, record->m_szEffect1);
    if (!model1) {
        g_Log.Write(10, "Error : CDX9KelGameMap::CreateStaticObject() :\nModel : %s%s\nEffect : %s%s\n",
                    m_szStaticModelsFolder.c_str(), record->m_szModel1, m_szEffectsFolder.c_str(), record->m_szEffect1);
        return false;
    }
    Vorna2::CDX9KelModel* model2 = LoadUpdatedModel(m_szStaticModelsFolder, record->m_szModel2, record->m_szEffect2);
    Vorna2::CDX9KelModel* model3 = LoadUpdatedModel(m_szStaticModelsFolder, record->m_szModel3, record->m_szEffect3);
    Vorna2::CDX9KelSceneObject* object = PlaceModel(m_pScene, model1, *matrix);
    if (!object) {
        g_Log.Write(-1, "Error : CEditorView::CreateObject : pSceneObject == NULL\n");
        return false;
    }
    if (model2) object->AddModel(model2);
    if (model3) object->AddModel(model3);
    object->SetLODDistances(300.0f, 700.0f);
    return true;
}

// The unit's scene object with its three levels of detail and, for the two
// playing sides, its animated model (left empty when the ".amd" file fails,
// as the unit still stands on the map). `operation` names the caller in the
// log lines.
Vorna2::CDX9KelSceneObject* CDX9KelGameMap::BuildUnitObject(const MapUnitRecord& unit, int side, const D3DXMATRIX& matrix,
                                                            const char* operation,
                                                            std::unique_ptr<CDX9KelAnimatedModel>* animated) {
    // Without its first model a unit cannot be placed, so the unit and its animated model are both
    // given up.
    Vorna2::CDX9KelModel* model1 = LoadUpdatedModel(m_szUnitModelsFolder, unit.m_szModel1, unit.m_szEffect1);
    if (!model1) {
        g_Log.Write(10, "Error : CDX9KelGameMap::%s() :\nModel : %s%s\nEffect : %s%s\n", operation,
                    m_szUnitModelsFolder.c_str(), unit.m_szModel1, m_szEffectsFolder.c_str(), unit.m_szEffect1);
        return nullptr;
    }
    // Only the two playing sides get an animated model. Its file name comes from the first model's
    // name.
    if (side == SIDE_1 || side == SIDE_2) {
        *animated = std::make_unique<CDX9KelAnimatedModel>();
        std::string amd;
        Vorna2::CDX9KelUtils::GetExeFolderPath(
            amd, (m_szAnimatedModelsFolder + CDX9KelAnimatedModel::FileNameFor(unit.m_szModel1)).c_str());
        if (!CDX9KelAnimatedModel::CreateAnimatedModel(model1, animated->get(), amd.c_str())) {
            g_Log.Write(10, "Error : CDX9KelGameMap::%s() : pAnimatedModel->CreateAnimatedModel : %s\n", operation,
                        amd.c_str());
            animated->reset();
        }
    }
    Vorna2::CDX9KelModel* model2 = LoadUpdatedModel(m_szUnitModelsFolder, unit.m_szModel2, unit.m_szEffect2);
    Vorna2::CDX9KelModel* model3 = LoadUpdatedModel(m_szUnitModelsFolder, unit.m_szModel3, unit.m_szEffect3);
    // If placing fails after the animated model was made, the caller's unique_ptr still owns that
    // model and frees it when the caller returns.
    Vorna2::CDX9KelSceneObject* object = PlaceModel(m_pScene, model1, matrix);
    if (!object) {
        g_Log.Write(-1, "Error : CDX9KelGameMap::%s : pSceneObject == NULL\n", operation);
        return nullptr;
    }
    if (model2) object->AddModel(model2);
    if (model3) object->AddModel(model3);
    object->SetLODDistances(80.0f, 160.0f);
    return object;
}

// Entry i of a side's scene objects, game objects and animated models is
// one unit; the units of no side keep no animated model.
void CDX9KelGameMap::AppendUnit(int side, Vorna2::CDX9KelSceneObject* object, std::unique_ptr<GameObjectRecord> record,
                                std::unique_ptr<CDX9KelAnimatedModel> animated) {
    // A unit of no side drops its animated model when this function returns. For the playing
    // sides, all three lists grow together, which keeps them the same length so that one index
    // names one unit. The records move into raw pointer vectors.
    if (side == SIDE_UNSIDE) {
        m_NoSideSceneObjects.push_back(object);
        m_NoSideGameObjects.push_back(record.release());
        return;
    }
    GameMapSide& lists = Side(side);
    lists.m_SceneObjects.push_back(object);
    lists.m_GameObjects.push_back(record.release());
    lists.m_AnimatedModels.push_back(animated.release());
}

// The side is decided first, and a unit on a lost list returns true so that the map load treats it
// as handled. The XML description fills in the rest of the record after the map file's unit data
// has been copied in.
bool CDX9KelGameMap::CreateDynamicObject(const MapUnitRecord* unit, const D3DXMATRIX* matrix) {
    if (!m_pScene || !m_pScene->m_pSceneTree || !unit || !matrix) return false;
    const int side = GetSide(*unit);
    if (side == SIDE_NONE) {
        g_Log.Write(10, "Error : CDX9KelGameMap::CreateDynamicObject() : not detect game side for unit : %s\n",
                    unit->m_szName);
        return false;
    }
    if (IsLostUnit(side, unit->m_szName)) {
        g_Log.Write(5, "CDX9KelGameMap::CreateDynamicObject() : unit destroyed during scenario : %s\n", unit->m_szName);
        return true;
    }
    std::unique_ptr<CDX9KelAnimatedModel> animated;
    Vorna2::CDX9KelSceneObject* object = BuildUnitObject(*unit, side, *matrix, "CreateDynamicObject", &animated);
    if (!object) return false;

    auto record = std::make_unique<GameObjectRecord>();
    record->m_Unit = *unit;
    std::string description;
    Vorna2::CDX9KelUtils::GetExeFolderPath(description, (m_szUnitParamsFolder + unit->m_szDescriptionFile).c_str());
    // The artillery list is handed to the loader along with the record.
    if (!g_DataIO.LoadGameObjectXML(description.c_str(), record.get(), g_BattleSystem.m_stdvArtillery)) {
        g_Log.Write(-1, "Error : CEditorView::CreateObject : LoadGameObjectXML == false\n");
        // The scene object goes too, so no object stands on the map without
        // its record.
        m_pScene->DeleteSceneObject(object, true);
        return false;
    }
    // Physics registration happens before the append, through the float record view of the
    // movement state.
    if (Vorna2::CDX9KelPhysicalManager* physics = Vorna2::GetPhysicalManager(m_pScene))
        if (Vorna2::CDX9KelFloatRecord* floatRecord = FloatRecordOf(record.get())) physics->AddObject(object, floatRecord);
    AppendUnit(side, object, std::move(record), std::move(animated));
    return true;
}

// Used for a save. The record comes filled in, so no XML is read and there is no lost-unit check,
// and the physics entry is made afterwards by LoadFromSave. On success the record is moved out,
// leaving the caller's pointer null; on failure the caller keeps it.
bool CDX9KelGameMap::CreateSceneObject(std::unique_ptr<GameObjectRecord>& record, const D3DXMATRIX* matrix) {
    if (!m_pScene || !m_pScene->m_pSceneTree || !record || !matrix) return false;
    const int side = GetSide(record->m_Unit);
    if (side == SIDE_NONE) {
        g_Log.Write(10, "Error : CDX9KelGameMap::CreateSceneObject() : not detect game side for unit : %s\n",
                    record->m_Unit.m_szName);
        return false;
    }
    std::unique_ptr<CDX9KelAnimatedModel> animated;
    Vorna2::CDX9KelSceneObject* object = BuildUnitObject(record->m_Unit, side, *matrix, "CreateSceneObject", &animated);
    if (!object) return false;
    AppendUnit(side, object, std::move(record), std::move(animated));
    return true;
}

// A zero speed in the record falls back to kDefaultColumnSpeed. The column's side is the side of
// its first ship that is found. A name that is missing, from the other side, immovable or already
// in a column is skipped with a log line.
bool CDX9KelGameMap::CreateColumn(const MapColumnRecord* record) {
    if (!record || record->m_stdvShipNames.empty()) return false;
    auto column = std::make_unique<GameColumnRecord>();
    InitColumnRecord(column.get());
    column->m_fStoredSpeed = record->m_fSpeed == 0.0f ? kDefaultColumnSpeed : record->m_fSpeed;
    column->m_fTimeUsed = record->m_fMovementUsed;
    int columnSide = -1;
    for (const std::string& name : record->m_stdvShipNames) {
        const GameMapPlace place = FindGameObjectByName(name.c_str());
        if (place.side < 0) {
            g_Log.Write(5, "Warning : CDX9KelGameMap::CreateColumn : not found column ship : %s\n", name.c_str());
            continue;
        }
        if (columnSide < 0) columnSide = place.side;
        if (place.side != columnSide) {
            g_Log.Write(10, "Error : CDX9KelGameMap::CreateColumn : ships column consists of the different sides\n");
            continue;
        }
        GameMapSide& side = Side(place.side);
        Vorna2::CDX9KelSceneObject* object = side.m_SceneObjects[place.index];
        GameObjectRecord* ship = side.m_GameObjects[place.index];
        // A unit that cannot move (a fort) sails in no column.
        if (!ship->m_pMovement) {
            g_Log.Write(10, "Warning : CDX9KelGameMap::CreateColumn : unit cannot move : %s\n", name.c_str());
            continue;
        }
        // A ship stands in one column: a later column naming it again
        // leaves it in the earlier one.
        if (ship->m_pColumn) {
            g_Log.Write(10, "Error : CDX9KelGameMap::CreateColumn : ship already in a column : %s\n", name.c_str());
            continue;
        }
        ColumnShip entry;
        entry.m_pWorld = &object->m_mWorld;
        entry.m_pMovement = ship->m_pMovement.get();
        entry.m_pSceneObject = object;
        entry.m_pObject = ship;
        // Each ship in a column gets a new id from the running counter, so ids stay unique across
        // all columns built on this map.
        column->m_Ids.push_back(m_iNextUnitId++);
        column->m_Ships.push_back(entry);
        ship->m_pColumn = column.get();
    }
    // No ship points at an empty column, so releasing it here leaves no dangling m_pColumn.
    if (column->m_Ships.empty()) {
        ReleaseColumnRecord(column.get());
        return false;
    }
    // The clamp and the reduced speed below read m_fSpeedLimit after UpdateColumnLimits has run on
    // the ships just added. For example, a limit of 20 and a stored speed of 25 give a stored
    // speed of 20 and a reduced speed of 15.
    UpdateColumnLimits(column.get());
    if (column->m_fStoredSpeed > column->m_fSpeedLimit) column->m_fStoredSpeed = column->m_fSpeedLimit;
    column->m_fReducedSpeed = 0.75f * column->m_fSpeedLimit;
    // Ownership passes to the side's raw pointer column list.
    Side(columnSide).m_Columns.push_back(column.release());
    return true;
}

// The particle list is created once per object and tied to its visibility flag. Emitters go on
// frames "pipe1", "pipe2" and so on in the first model, and the search stops at the first missing
// number. So pipe1, pipe2 and pipe4 give two emitters, and a model with no pipe1 returns true with
// no smoke.
bool CDX9KelGameMap::CreatePipeSmoke(Vorna2::CDX9KelSceneObject* object) {
    Vorna2::CDXParticleSystemManager* particles = m_pScene ? Vorna2::GetParticleSystemManager(m_pScene) : nullptr;
    if (!particles || !object || object->m_Models.empty() || !object->m_Models[0]) return false;
    if (!object->m_pParticleSystems) object->m_pParticleSystems = particles->CreateList(&object->m_bVisible, nullptr);
    if (!object->m_pParticleSystems) return false;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    for (int n = 1;; ++n) {
        // The local matrix is relative to the model root, and the object's world matrix is passed
        // by pointer so the emitter is placed from it.
        const std::string name = "pipe" + std::to_string(n);
        D3DXMATRIX local;
        // Running out of pipe frames is the normal end of the loop; only a failed emitter returns
        // false.
        if (!FindFrameMatrix(object->m_Models[0]->m_pFrameRoot, name.c_str(), identity, &local)) return true;
        if (particles->CreateListPSInList(m_pScene->GetD3DDevice(), object->m_pParticleSystems,
                                          m_szPipeSmokeFile.c_str(), &local, &object->m_mWorld) < 0)
            return false;
    }
}

// Only the playing sides get smoke, so units of no side never smoke. A failure is logged with a
// one-based side number and the unit's index, and the function still returns true.
bool CDX9KelGameMap::CreateInitParticleSystems() {
    if (!m_pScene || !Vorna2::GetParticleSystemManager(m_pScene)) return false;
    for (int s = 0; s < MAP_PLAYING_SIDES; ++s) {
        const std::vector<Vorna2::CDX9KelSceneObject*>& list = m_Sides[s].m_SceneObjects;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (!CreatePipeSmoke(list[i]))
                g_Log.Write(-1, "Error : CDX9KelGameMap::CreateInitParticleSystems : Side %d num in list :%zu\n", s + 1,
                            i);
    }
    return true;
}

// Without a map change, the view, the scenery and the global map already built are kept. With one,
// the map file is read again for its description and scenery only. In both cases the units and the
// columns come from the save.
bool CDX9KelGameMap::LoadFromSave(GameMapSaveData* save, bool mapChanged) {
    if (!save || !m_pScene) return false;
    const ScreenSetWhenDone screenSet;
    SetRecordText(m_szMapName, save->m_szMapName);
    m_Turn.m_uRound = save->m_uRound;
    g_Log.Write(7, "CDX9KelGameMap::LoadFromSave() : %s\n", m_szMapName);
    if (mapChanged) {
        std::string path;
        Vorna2::CDX9KelUtils::GetExeFolderPath(path, (m_szMapsFolder + m_szMapName).c_str());
        MapDescriptionRecord description;
        std::vector<D3DXMATRIX> staticMatrices;
        // The null pointers leave the map file's units and columns unread; the save supplies them.
        if (!g_DataIO.ReadGameMap(path.c_str(), &description, &staticMatrices, nullptr, nullptr, nullptr)) {
            g_Log.Write(10, "Error : CDX9KelGameMap::LoadFromSave() : ReadGameMap == false\n");
            return false;
        }
        SetRecordText(m_szMapTitle, description.m_szName);
        m_vSceneMin = description.m_vSceneMin;
        m_vSceneMax = description.m_vSceneMax;
        m_vMapMin = description.m_vMapMin;
        m_vMapMax = description.m_vMapMax;
        if (!InitView(description)) return false;
        for (std::size_t i = 0; i < description.m_stdvStaticObjects.size() && i < staticMatrices.size(); ++i)
            CreateStaticObject(&description.m_stdvStaticObjects[i], &staticMatrices[i]);
    }
    // The parameters are read again also for the same map: the round count,
    // the computer's tasks and the destruction targets belong to the map
    // and were emptied with it.
    if (!LoadMapParameters()) {
        g_Log.Write(10, "Error : CDX9KelGameMap::LoadFromSave() : LoadMapParameters == false\n");
        return false;
    }
    if (mapChanged && !CreateGlobalMap()) {
        g_Log.Write(10, "Error : CDX9KelGameMap::LoadFromSave() : CreateGlobalMap == false\n");
        return false;
    }
    // The units are rebuilt in this order: no side, side 1, then side 2. Empty entries are
    // skipped.
    for (std::vector<GameMapSavedObject>* list : {&save->m_NoSide, &save->m_Side1, &save->m_Side2})
        for (GameMapSavedObject& saved : *list)
            if (saved.m_pObject && !CreateSceneObject(saved.m_pObject, &saved.m_mWorld))
                // Its game object stays with the save data: no record is kept
                // without its ship.
                g_Log.Write(10, "Error : CDX9KelGameMap::LoadFromSave() : unit left out : %s\n",
                            saved.m_pObject->m_Unit.m_szName);
    // Every unit now in the lists that has a float record is registered here in one pass, because
    // CreateSceneObject does not do it.
    if (Vorna2::CDX9KelPhysicalManager* physics = Vorna2::GetPhysicalManager(m_pScene)) {
        for (std::size_t i = 0; i < m_NoSideSceneObjects.size(); ++i)
            if (Vorna2::CDX9KelFloatRecord* r = FloatRecordOf(m_NoSideGameObjects[i]))
                physics->AddObject(m_NoSideSceneObjects[i], r);
        for (GameMapSide& side : m_Sides)
            for (std::size_t i = 0; i < side.m_SceneObjects.size(); ++i)
                if (Vorna2::CDX9KelFloatRecord* r = FloatRecordOf(side.m_GameObjects[i]))
                    physics->AddObject(side.m_SceneObjects[i], r);
    }
    // As in LoadMap, the columns come after the units because they find their ships by name.
    for (const MapColumnRecord& column : save->m_Side1Columns) CreateColumn(&column);
    for (const MapColumnRecord& column : save->m_Side2Columns) CreateColumn(&column);
    if (!CreateIcons()) {
        g_Log.Write(10, "Error : CDX9KelGameMap::LoadFromSave() : CreateIcons == false\n");
        return false;
    }
    CreateInitParticleSystems();
    // The unit that was active when the game was saved becomes active again.
    FinishLoading(save->m_iActiveObject);
    g_Log.Write(7, "CDX9KelGameMap::LoadFromSave() : OK\n");
    return true;
}

} // namespace VornaCampaign
