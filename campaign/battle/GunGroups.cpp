/*
 * Judges a unit's gun groups the way the battle system fires them. Groups 0 and 1 are the tower
 * list and 2 to 7 the design parts. GetGroupPart, IsPartUsable and GetUnitGunType read only the
 * battle data. CanGroupReach and GroupFireRefusal pair the record's part with the animated model's
 * frame entry through GetGroupParts, place each gun with GunWorld and test it against the target.
 * GroupFireRefusal keeps the best outcome over the group's guns, and CanGroupFireAt reduces that
 * to a bool.
 */
#include "campaign/battle/GunGroups.h"

#include "campaign/battle/CDX9KelBattleSystem.h"
#include "campaign/data/CDX9KelAnimatedModel.h"

#include "engine2/core/resources/CDX9KelModel.h"
#include "engine2/core/scene/CDX9KelSceneObject.h"
#include "engine2/core/scene/Geometry.h"

namespace VornaCampaign {

namespace {

// The gun's placement as the battle system fires it: the frame's matrix at
// the frame's centre, in the unit's world.
bool GunWorld(const AnimatedGunFrame& gun, const D3DXMATRIX& unitWorld, D3DXMATRIX* out) {
    // With no frame the gun cannot be placed, and callers skip that gun. Otherwise the frame's
    // translation row is replaced by its centre, and the result is multiplied by the unit's world
    // matrix, gun-local first.
    if (gun.m_pFrame == nullptr) return false;
    D3DXMATRIX local = gun.m_pFrame->m_mLocal;
    local._41 = gun.m_pFrame->m_vCenter.x;
    local._42 = gun.m_pFrame->m_vCenter.y;
    local._43 = gun.m_pFrame->m_vCenter.z;
    D3DXMatrixMultiply(out, &local, &unitWorld);
    return true;
}

} // namespace

const PartRecord* GetGroupPart(const BattleDataBlock& ship, int group) {
    // For example, group 1 gives m_stdvMGTowers[1] and group 5 gives m_stdvDesignParts[3]. Group
    // -1, group 8 or an index past the list's end gives null.
    if (group < 0 || group > 7) return nullptr;
    if (group < 2) {
        const auto index = static_cast<std::size_t>(group);
        return index < ship.m_stdvMGTowers.size() ? &ship.m_stdvMGTowers[index] : nullptr;
    }
    const auto index = static_cast<std::size_t>(group - 2);
    return index < ship.m_stdvDesignParts.size() ? &ship.m_stdvDesignParts[index] : nullptr;
}

bool IsPartUsable(const PartRecord* part) {
    return part != nullptr && !part->m_stdvGuns.empty() && part->m_stdvGuns[0].m_bReady != 0 &&
           part->m_stdvGuns[0].m_bCanShoot != 0;
}

const GunRecord* GetUnitGunType(const BattleDataBlock& data) {
    // Towers are searched before design parts, and parts with no guns are skipped. The first gun
    // of the first armed part is the answer.
    for (const auto* parts : {&data.m_stdvMGTowers, &data.m_stdvDesignParts})
        for (const PartRecord& p : *parts)
            if (!p.m_stdvGuns.empty()) return &p.m_stdvGuns[0];
    return nullptr;
}

bool CanGroupReach(Vorna2::CDX9KelSceneObject* own, GameObjectRecord* record, CDX9KelAnimatedModel* model, int group,
                   Vorna2::CDX9KelSceneObject* target, bool firstGunOnly) {
    // Without its animation data a unit places no gun.
    if (own == nullptr || record == nullptr || model == nullptr || target == nullptr) return false;
    PartRecord* part = nullptr;
    AnimatedFrame* entry = nullptr;
    if (!GetGroupParts(record, group, model, &part, &entry) || part == nullptr || entry == nullptr) return false;
    // The loop stops at the shorter of the record's and the frame entry's gun lists, so mismatched
    // counts are tolerated here.
    for (std::size_t i = 0; i < part->m_stdvGuns.size() && i < entry->m_stdvGuns.size(); ++i) {
        GunRecord& gun = part->m_stdvGuns[i];
        if (gun.m_bReady != 0 && gun.m_bCanShoot != 0) {
            D3DXMATRIX world;
            if (GunWorld(entry->m_stdvGuns[i], own->m_mWorld, &world)) {
                const float angle = Vorna2::GetHeadingAngleToMatrix(&world, &target->m_mWorld);
                PartRect zone = gun.m_rBombardZone;
                // An angle of -kPi or below is refused before the zone test.
                if (angle > -CDX9KelBattleSystem::kPi && CDX9KelBattleSystem::IsAngleInZone(&zone, angle)) return true;
            }
        }
        // Only index 0 is tried. A first gun that is not ready makes the answer false.
        if (firstGunOnly) break;
    }
    return false;
}

EFireRefusal GroupFireRefusal(Vorna2::CDX9KelSceneObject* own, GameObjectRecord* record, CDX9KelAnimatedModel* model,
                              int group, Vorna2::CDX9KelSceneObject* target, const GameObjectRecord* targetRecord) {
    if (own == nullptr || record == nullptr || model == nullptr || target == nullptr || targetRecord == nullptr ||
        !record->m_pBattleData || !targetRecord->m_pBattleData)
        return FIRE_NO_GUNS;
    const BattleDataBlock& ship = *record->m_pBattleData;
    const BattleDataBlock& enemy = *targetRecord->m_pBattleData;
    // The bombardment needs the towers of the record and of the model alike.
    if (ship.m_stdvMGTowers.size() != model->m_stdvTowers.size()) return FIRE_NO_GUNS;
    PartRecord* part = nullptr;
    AnimatedFrame* entry = nullptr;
    if (!GetGroupParts(record, group, model, &part, &entry) || part == nullptr || entry == nullptr ||
        part->m_stdvGuns.empty() || part->m_stdvGuns.size() != entry->m_stdvGuns.size())
        return FIRE_NO_GUNS;
    // The distance is converted to metres once and shared by every gun's check.
    const float distance = Vorna2::GetDistanceBetweenMatrices(&own->m_mWorld, &target->m_mWorld) *
                           CDX9KelBattleSystem::kMetresPerUnit;
    EFireRefusal best = FIRE_NO_GUNS;
    for (std::size_t i = 0; i < part->m_stdvGuns.size(); ++i) {
        const GunRecord& gun = part->m_stdvGuns[i];
        D3DXMATRIX world;
        if (!GunWorld(entry->m_stdvGuns[i], own->m_mWorld, &world)) continue;
        EFireRefusal refusal = CDX9KelBattleSystem::GunRefusal(gun, world, target->m_mWorld, distance, ship, enemy);
        if (refusal == FIRE_OK) {
            // A shell count of -1 means the gun draws on the ship's gunpowder. For example, -1
            // with gunpowder 0 gives FIRE_NO_POWDER, 0 gives FIRE_NO_SHELLS, and 3 keeps FIRE_OK.
            if (gun.m_iShells == -1 ? ship.m_iGunpowder == 0 : gun.m_iShells == 0)
                refusal = gun.m_iShells == -1 ? FIRE_NO_POWDER : FIRE_NO_SHELLS;
            else
                best = FIRE_OK;
        }
        // Once FIRE_OK is found it stays. Otherwise the largest refusal value wins, which relies
        // on the enum's order. If every gun has no frame, FIRE_NO_GUNS remains.
        if (best != FIRE_OK && refusal > best) best = refusal;
    }
    if (best != FIRE_OK) return best;
    // A bombardment whose shells can strike no part of the target ends
    // before its first gun.
    if (CDX9KelBattleSystem::AspectArea(own->m_mWorld, target->m_mWorld, &enemy) == 0.0f) return FIRE_NO_CHANCE;
    return FIRE_OK;
}

bool CanGroupFireAt(Vorna2::CDX9KelSceneObject* own, GameObjectRecord* record, CDX9KelAnimatedModel* model, int group,
                    Vorna2::CDX9KelSceneObject* target, const GameObjectRecord* targetRecord) {
    return GroupFireRefusal(own, record, model, group, target, targetRecord) == FIRE_OK;
}

} // namespace VornaCampaign
