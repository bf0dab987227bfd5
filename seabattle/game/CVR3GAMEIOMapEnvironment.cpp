// Map environments ("mapenvxml": ocean water, sky arch, sun light and the
// sea's sound) and the "BaseMap" block that every map begins with.
#include <cstring>

#include <tinyxml.h>

#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/CDX9KelScene.h"
#include "engine3/core/CDX9KelUtils.h"
#include "engine3/core/SafeXml.h"
#include "engine3/core/XMLReaders.h"
#include "engine3/core/render/CDX9KelBaseCamera.h"
#include "engine3/core/render/CDX9KelBaseCameraManager.h"
#include "engine3/core/render/CDX9KelLightManager.h"
#include "engine3/core/render/CDX9KelRenderSystem.h"
#include "engine3/core/resources/CDX9KelGraphicResources.h"
#include "engine3/core/resources/CDX9KelGraphicsResManager.h"
#include "engine3/ui/sound/CVR3SOUNDManager.h"
#include "engine3/world/ocean/CDX9KelOceanWater.h"
#include "engine3/world/ocean/CVR3SkyArch.h"
#include "seabattle/game/CVR3GAMEBaseMap.h"
#include "seabattle/game/CVR3GAMEIO.h"
#include "seabattle/game/FileValues.h"

using namespace Vorna3D;

namespace SeaBattle {

namespace {

// Builds a map's scene tree, camera limits and environment from XML, and sets the map's borders.
// LoadBaseMapFromXML reads the BaseMap block, then takes an imposed environment file if one loads,
// or else a random entry of its Environment list. CreateMapEnvironmentFromFile reads that file,
// and LoadMapEnvironmentFromXML allocates the environment. CreateMapBaseEnvironmentFromXML then
// fills it: it creates the ocean water and the sky arch as graphic objects of the scene's resource
// manager, copies the light values and keeps one "sea" sound. Water and sky start disabled.
// kDefaultNodeSize is the scene tree's node size when the map gives no NodeSize.
constexpr float kDefaultNodeSize = 100.0f;

// A text child, when present, replaces `field`. Folders are relative to the
// program's folder, as every data folder of the game.
void ReadOverride(const TiXmlElement* parent, const char* name, std::string& field, bool folder) {
    // A missing child leaves the field as it was; the callers set each field to its default, with
    // folders already resolved against the program's folder, before calling.
    const TiXmlElement* e = parent->FirstChildElement(name);
    if (!e)
        return;
    ReadXMLString(e, true, field);
    // Only folders are resolved; file names stay as read, relative to their folder.
    if (folder)
        field = g_Utils.GetExeFolderPathString(field.c_str());
}

} // namespace

SoundHandle CVR3GAMEIO::CreateSound3DFromXML(const TiXmlElement* pElement, const D3DXMATRIX* pOwner) {
    // A null element, a missing required child, a silent sound manager or a failed creation all
    // give the same empty handle, so callers only test the handle.
    if (!pElement)
        return {};
    const TiXmlElement* type = pElement->FirstChildElement("SoundType");
    const TiXmlElement* minDistance = pElement->FirstChildElement("MinDistance");
    const TiXmlElement* maxDistance = pElement->FirstChildElement("MaxDistance");
    // The file path is not among the required children: a missing FilePathAfterExeFolder leaves
    // the name empty and it still goes to CreateSoundB.
    if (!type || !minDistance || !maxDistance)
        return {};
    // Without a sound device the game runs silent; the sound manager has
    // said so once.
    if (!CVR3SOUNDManager::Get().IsRunning())
        return {};
    std::string file;
    ReadXMLString(pElement->FirstChildElement("FilePathAfterExeFolder"), false, file);
    SoundHandle h = CVR3SOUNDManager::Get().CreateSoundB(file, ReadXMLInt(type));
    if (!h) {
        g_Log.Write(3, "CVR3GAMEIO::CreateSound3DFromXML() : CVR3SOUNDManager::Get().CreateSound() failed\n");
        return {};
    }
    // With an owner the sound gets an identity local transform under the owner's matrix; without
    // one no transform is set.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    if (pOwner)
        h.SetTransform(&identity, pOwner);
    h.SetDistance(ReadXMLFloat(minDistance), ReadXMLFloat(maxDistance));
    // Priority and Volume are optional; without them the handle keeps whatever CreateSoundB gave
    // it.
    if (const TiXmlElement* e = pElement->FirstChildElement("Priority"))
        h.SetPriority(ReadXMLInt(e));
    if (const TiXmlElement* e = pElement->FirstChildElement("Volume"))
        h.SetVolume(ReadXMLFloat(e));
    return h;
}

// Steps run in a fixed order: name, borders, scene tree, camera, environment. Any false return
// leaves the map with the values read so far.
bool CVR3GAMEIO::LoadBaseMapFromXML(CVR3GAMEBaseMap* pMap, const TiXmlElement* pBaseMap, const char* imposedFile) {
    if (!pMap || !pBaseMap || !m_pScene)
        return false;
    ReadXMLString(pBaseMap->FirstChildElement("Name"), true, pMap->m_strName);
    // The name also names the scene tree below, so an empty one gets a fixed placeholder.
    if (pMap->m_strName.empty())
        pMap->m_strName = "NONAME";
    // Missing borders keep the map's current values, which then size the scene tree.
    if (const TiXmlElement* e = pBaseMap->FirstChildElement("MinBorders"))
        pMap->m_vMinBorders = ReadXMLAttributeVector3(e);
    if (const TiXmlElement* e = pBaseMap->FirstChildElement("MaxBorders"))
        pMap->m_vMaxBorders = ReadXMLAttributeVector3(e);
    float nodeSize = kDefaultNodeSize;
    if (const TiXmlElement* e = pBaseMap->FirstChildElement("NodeSize"))
        nodeSize = ReadXMLFloat(e);

    // The tree may take a slot an earlier map freed: its own index is kept,
    // not the table's last one (which may be another map's tree).
    int index = -1;
    // The scene's own draw flag is passed on, so the new tree is drawn or hidden like the others.
    if (!m_pScene->CreateSceneTree(pMap->m_strName.c_str(), &pMap->m_vMinBorders, &pMap->m_vMaxBorders,
                                   m_pScene->m_bDrawSceneTree, nodeSize, &index)) {
        // -1 marks a map without a tree.
        pMap->m_iSceneTreeIndex = -1;
        g_Log.Write(3, "CVR3GAMEIO::LoadBaseMapFromXML() : scene tree creation failed\n");
        return false;
    }
    pMap->m_iSceneTreeIndex = index;

    // The whole camera block is optional; within it each value is optional too and keeps the map's
    // current value when absent.
    if (const TiXmlElement* camera = pBaseMap->FirstChildElement("ActiveCamera")) {
        static const char* const kOp = "CVR3GAMEIO::LoadBaseMapFromXML()";
        // A camera value that is no number would leave the view nowhere:
        // the map is refused.
        const auto finite = [](const TiXmlElement* e, bool ok) {
            if (!ok) LogNotFinite(e, kOp, std::string("ActiveCamera ") + e->Value());
            return ok;
        };
        if (const TiXmlElement* e = camera->FirstChildElement("MinMaxHeight"))
            if (!finite(e, IsFinite(pMap->m_vMinMaxHeight = ReadXMLAttributeVector2(e)))) return false;
        if (const TiXmlElement* e = camera->FirstChildElement("MinMaxHeightAngle"))
            if (!finite(e, IsFinite(pMap->m_vMinMaxHeightAngle = ReadXMLAttributeVector2(e)))) return false;
        if (const TiXmlElement* e = camera->FirstChildElement("StartLookAt"))
            if (!finite(e, IsFinite(pMap->m_vStartLookAt = ReadXMLAttributeVector3(e)))) return false;
        if (const TiXmlElement* e = camera->FirstChildElement("Distance"))
            if (!finite(e, IsFinite(pMap->m_fDistance = ReadXMLFloat(e)))) return false;
        if (const TiXmlElement* e = camera->FirstChildElement("StartAngles"))
            if (!finite(e, IsFinite(pMap->m_vStartAngles = ReadXMLAttributeVector2(e)))) return false;
        // Any nonzero integer switches the camera behaviour on; these three flags never refuse the
        // map.
        if (const TiXmlElement* e = camera->FirstChildElement("ProcMove"))
            pMap->m_bProcMove = ReadCheckedInt(e, kOp, "ActiveCamera ProcMove") != 0;
        if (const TiXmlElement* e = camera->FirstChildElement("ProcRotate"))
            pMap->m_bProcRotate = ReadCheckedInt(e, kOp, "ActiveCamera ProcRotate") != 0;
        if (const TiXmlElement* e = camera->FirstChildElement("ProcScale"))
            pMap->m_bProcScale = ReadCheckedInt(e, kOp, "ActiveCamera ProcScale") != 0;
    }

    // The imposed file wins over the map's own list. If it does not load, the list is used without
    // a second log line.
    if (imposedFile && *imposedFile) {
        if (CVR3GAMEMapBaseEnvironment* env = CreateMapEnvironmentFromFile(imposedFile)) {
            // The old environment is released only once the new one exists, so a failed load keeps
            // the map's current environment.
            ReleaseMapEnvironment(pMap);
            pMap->m_pEnvironment = env;
            return true;
        }
    }
    const TiXmlElement* list = pBaseMap->FirstChildElement("Environment");
    // The list must exist and have at least one child node; a list whose children give no names
    // fails just below.
    if (!list || !list->FirstChild()) {
        g_Log.Write(3, "CVR3GAMEIO::LoadBaseMapFromXML() : not found Environment node\n");
        return false;
    }
    std::vector<std::string> files;
    for (const VR3ListEntry& e : VR3ListEntries(list)) {
        // Entries with no element, and elements with empty text, are not candidates.
        if (!e.element)
            continue;
        std::string file;
        ReadXMLString(e.element, true, file);
        if (!file.empty())
            files.push_back(file);
    }
    if (files.empty()) {
        g_Log.Write(3, "CVR3GAMEIO::LoadBaseMapFromXML() : environments files list not loaded\n");
        return false;
    }
    // One of the listed names is picked at random. A pick that fails to load is not retried with
    // another name.
    const unsigned pick = CDX9KelUtils::GetRandomInt(static_cast<unsigned>(files.size()));
    CVR3GAMEMapBaseEnvironment* env = CreateMapEnvironmentFromFile(files[pick].c_str());
    if (!env) {
        g_Log.Write(3, "CVR3GAMEIO::LoadBaseMapFromXML() : CreateMapEnvironmentFromFile() failed\n");
        return false;
    }
    ReleaseMapEnvironment(pMap);
    pMap->m_pEnvironment = env;
    return true;
}

CVR3GAMEMapBaseEnvironment* CVR3GAMEIO::CreateMapEnvironmentFromFile(const char* fileName) {
    // Without a scene none of the graphic objects can be made, so nothing is read.
    if (!m_pScene)
        return nullptr;
    TiXmlDocument doc;
    // The binary kind gives no environment either.
    if (ReadKindFile(VR3_KIND_MAP_ENVIRONMENT, FOLDER_MAPS_ENVIRONMENTS, fileName,
                     "CVR3GAMEIO::CreateMapEnvironmentFromFile()", doc) != READ_DOCUMENT)
        return nullptr;
    CVR3GAMEMapBaseEnvironment* env = LoadMapEnvironmentFromXML(doc);
    if (!env) {
        g_Log.Write(3, "CVR3GAMEIO::CreateMapEnvironmentFromFile() : LoadMapEnvironmentFromXML() failed\n");
        return nullptr;
    }
    // The name is the file name as passed in, not a resolved path; the save code stores this name
    // and passes it back as the imposed file.
    env->m_strName = fileName;
    return env;
}

CVR3GAMEMapBaseEnvironment* CVR3GAMEIO::LoadMapEnvironmentFromXML(const TiXmlDocument& doc) {
    // Only a root named BaseEnvironment is accepted; any other document gives null without a log
    // line.
    const TiXmlElement* root = doc.FirstChildElement("BaseEnvironment");
    if (!root)
        return nullptr;
    auto* env = new CVR3GAMEMapBaseEnvironment();
    // On failure, anything this environment already holds (a sound, a water or sky object) goes
    // away with it: the sound is deleted, then the environment is released and freed.
    if (!CreateMapBaseEnvironmentFromXML(root, env)) {
        g_Log.Write(3, "CVR3GAMEIO::LoadMapEnvironmentFromXML() : CreateMapBaseEnvironmentFromXML() failed\n");
        env->m_AmbientSound.Delete();
        env->Release();
        delete env;
        return nullptr;
    }
    // The environment shares the scene's first light and does not own it; it is null without a
    // light manager.
    env->m_pLight = m_pScene && m_pScene->m_pLightManager ? m_pScene->m_pLightManager->GetFirstLight() : nullptr;
    return env;
}

bool CVR3GAMEIO::CreateMapBaseEnvironmentFromXML(const TiXmlElement* pRoot, CVR3GAMEMapBaseEnvironment* pEnv) {
    if (!pRoot || !pEnv || !m_pScene)
        return false;
    const TiXmlElement* water = pRoot->FirstChildElement("Water");
    const TiXmlElement* sky = pRoot->FirstChildElement("Sky");
    const TiXmlElement* light = pRoot->FirstChildElement("Light");
    // All three blocks are required; a missing one fails before anything is created.
    if (!water || !sky || !light)
        return false;
    CDX9KelGraphicsResManager* grm = m_pScene->GetGraphicsResManager();
    if (!grm)
        return false;
    // The environment keeps the manager's graphic object list that its water and sky are added to.
    pEnv->m_pGraphicObjects = grm->m_pGraphObjectManager;

    // Water comes first; if the sky then fails, the water already stored in the environment is
    // left for the caller's failure path.
    if (!CreateOceanWaterFromXML(water, pEnv))
        return false;
    if (const TiXmlElement* e = water->FirstChildElement("UnderWaterFogDistance"))
        pEnv->m_fUnderWaterFogDistance = ReadXMLFloat(e);
    if (const TiXmlElement* e = water->FirstChildElement("ReflectionFogDistance"))
        pEnv->m_fReflectionFogDistance = ReadXMLFloat(e);
    if (!CreateSkyArchFromXML(sky, pEnv))
        return false;

    // Each light value is optional and keeps the environment's default when absent.
    if (const TiXmlElement* e = light->FirstChildElement("Direction"))
        pEnv->m_vDirection = ReadXMLAttributeVector3(e);
    if (const TiXmlElement* e = light->FirstChildElement("Diffuse"))
        pEnv->m_Diffuse = ReadXMLAttributeColor(e);
    if (const TiXmlElement* e = light->FirstChildElement("Ambient"))
        pEnv->m_Ambient = ReadXMLAttributeColor(e);
    if (const TiXmlElement* e = light->FirstChildElement("SunColor"))
        pEnv->m_SunColor = ReadXMLAttributeColor(e);
    if (const TiXmlElement* e = light->FirstChildElement("SunPosAlpha"))
        pEnv->m_fSunPosAlpha = ReadXMLFloat(e);
    if (const TiXmlElement* e = light->FirstChildElement("SunPosTheta"))
        pEnv->m_fSunPosTheta = ReadXMLFloat(e);
    if (const TiXmlElement* e = light->FirstChildElement("SunShininess"))
        pEnv->m_fSunShininess = ReadXMLFloat(e);
    if (const TiXmlElement* e = light->FirstChildElement("SunStrength"))
        pEnv->m_fSunStrength = ReadXMLFloat(e);

    // The sea is heard around the viewer: its source follows the camera.
    CDX9KelBaseCamera* camera = m_pScene->m_pCameraManager ? m_pScene->m_pCameraManager->m_pActiveCamera : nullptr;
    // Without an active camera the sound gets no owner, and so no transform.
    const D3DXMATRIX* follow = camera ? &camera->m_mViewInverse : nullptr;
    for (const VR3ListEntry& e : VR3ListEntries(pRoot->FirstChildElement("Sound"))) {
        if (!e.element)
            continue;
        const char* name = ReadXMLAttributeString(e.element, "name", true);
        // Only sounds whose name attribute contains "sea" are made; others, and sounds without a
        // name, are skipped.
        if (!name || !std::strstr(name, "sea"))
            continue;
        SoundHandle h = CreateSound3DFromXML(e.element, follow);
        if (!h)
            continue;
        // Each later "sea" sound that is created replaces the one before, which is deleted, so the
        // last one created is kept.
        pEnv->m_AmbientSound.Delete();
        pEnv->m_AmbientSound = h;
    }
    return true;
}

bool CVR3GAMEIO::CreateOceanWaterFromXML(const TiXmlElement* pWater, CVR3GAMEMapBaseEnvironment* pEnv) {
    CDX9KelGraphicsResManager* grm = m_pScene->GetGraphicsResManager();
    auto* water = new CDX9KelOceanWater();
    water->m_pResManager = grm;
    // The defaults that the object holds are made absolute before any override, so a missing
    // TextureFolder or EffectFolder still points into the program's folder.
    water->m_strTextureFolder = g_Utils.GetExeFolderPathString(water->m_strTextureFolder.c_str());
    water->m_strEffectFolder = g_Utils.GetExeFolderPathString(water->m_strEffectFolder.c_str());
    ReadOverride(pWater, "TextureFolder", water->m_strTextureFolder, true);
    ReadOverride(pWater, "EffectFolder", water->m_strEffectFolder, true);
    ReadOverride(pWater, "SkyTexture", water->m_strSkyTextureFile, false);
    ReadOverride(pWater, "FrenelTexture", water->m_strFresnelTextureFile, false);
    ReadOverride(pWater, "HeightMapEffect", water->m_strHeightEffectFile, false);
    ReadOverride(pWater, "NormalMapEffect", water->m_strNormalEffectFile, false);
    ReadOverride(pWater, "HardwareNMWaterEffect", water->m_strHWWaterEffectFile, false);
    ReadOverride(pWater, "SoftwareNMWaterEffect", water->m_strSWWaterEffectFile, false);
    if (const TiXmlElement* e = pWater->FirstChildElement("WavesStrength"))
        water->SetAmplitude(ReadXMLFloat(e));
    if (const TiXmlElement* e = pWater->FirstChildElement("WaterColor")) {
        const D3DXCOLOR c = ReadXMLAttributeColor(e);
        water->m_vWaterColor = D3DXVECTOR3(c.r, c.g, c.b);
        // The colour is pushed to the effect only if a water effect already exists; otherwise it
        // stays in m_vWaterColor.
        if (water->m_pWaterEffect)
            water->ApplyWaterColor();
    }
    CDX9KelRenderSystem* rs = m_pScene->m_pRenderSystem;
    // The software water is the choice of "engine.ini"'s water type.
    const bool software = rs && !rs->m_bWaterType;
    // The count is set to one before Init and registration, so the Release on the failure path and
    // the manager both see one owner.
    water->m_dwRefCount = 1;
    // Registration is tried only after Init succeeds; either failure releases and frees the object
    // before anything holds it.
    if (!water->Init(m_pScene->GetDevice(), rs, software) || !grm->AddGraphicObject(water)) {
        water->Release();
        delete water;
        return false;
    }
    // The map switches it on when it becomes the current map.
    water->m_bEnabled = false;
    pEnv->m_pWater = water;
    return true;
}

bool CVR3GAMEIO::CreateSkyArchFromXML(const TiXmlElement* pSky, CVR3GAMEMapBaseEnvironment* pEnv) {
    CDX9KelGraphicsResManager* grm = m_pScene->GetGraphicsResManager();
    // Built like the water: folder defaults made absolute, overrides read, then Init and
    // registration.
    auto* sky = new CVR3SkyArch();
    sky->m_pResManager = grm;
    sky->m_strTextureFolder = g_Utils.GetExeFolderPathString(sky->m_strTextureFolder.c_str());
    sky->m_strEffectFolder = g_Utils.GetExeFolderPathString(sky->m_strEffectFolder.c_str());
    ReadOverride(pSky, "TextureFolder", sky->m_strTextureFolder, true);
    ReadOverride(pSky, "EffectFolder", sky->m_strEffectFolder, true);
    ReadOverride(pSky, "SkyTexture", sky->m_strTextureFile, false);
    ReadOverride(pSky, "SkyEffect", sky->m_strEffectFile, false);
    sky->m_dwRefCount = 1;
    // The sky is initialised with the camera manager, which is not null-checked here.
    if (!sky->Init(m_pScene->m_pCameraManager, m_pScene->GetDevice()) || !grm->AddGraphicObject(sky)) {
        sky->Release();
        delete sky;
        return false;
    }
    // Disabled like the water until its map becomes the current one.
    sky->m_bEnabled = false;
    pEnv->m_pSky = sky;
    return true;
}

} // namespace SeaBattle
