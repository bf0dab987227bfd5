/*
 * Resolves naval combat between units: gun bombardment, ramming and collision, damage to parts,
 * and the per-round fire, flooding, repair and death rules, along with the shot animations and
 * effects. The one global instance is driven frame by frame through m_iState. BeginBombardment
 * leads to ProcBombardment, which fires one gun per call. That hands over to ProcAttackTurn, which
 * turns the tower, plays recoil and effects for each gun that fired, turns back and restores the
 * frames. BeginCalcRoundResult leads to ProcRoundResult, which steps one unit per call through two
 * passes over both sides. The state shared across these calls is the attacker and target pointers,
 * the chosen part and model entry, the per-gun shot results and the hit candidates. SetMapLists
 * must come first so the round passes and effects have lists, a device and a particle manager.
 */
#include "campaign/battle/CDX9KelBattleSystem.h"

#include "campaign/battle/CDX9KelArmourRect.h"
#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/CDX9KelUtils.h"
#include "engine2/core/resources/CDX9KelModel.h"
#include "engine2/core/scene/CDX9KelSceneObject.h"
#include "engine2/core/scene/Geometry.h"
#include "engine2/ui/sound/COALSoundManager.h"
#include "engine2/world/particles/CDXParticleSystemManager.h"
#include "platform/os/Crt.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>

namespace VornaCampaign {

using Vorna2::CDX9KelUtils;
using Vorna2::g_Log;
using Vorna2::LOG_CONTINUE;
using Vorna2::LOG_INFO;

// Read by Trace on every call; while false, every Trace line in this file writes nothing.
bool g_bBattleSystemTrace = false;
// The single battle system; its state machine assumes only one bombardment or round result is in
// progress at a time.
CDX9KelBattleSystem g_BattleSystem;

namespace {

// The six hull parts of a ship, in their fixed order.
constexpr std::size_t kHullParts = 6;
// Ram force grows by 10 for each kRamSpeedStep above kRamSpeed; at or below kRamSpeed a ram does
// no damage.
constexpr float kRamSpeed = 2.572f;
constexpr float kRamSpeedStep = 0.514f;
// Death by roll beyond 15 degrees.
constexpr float kRollLimit = 0.2618f;
// Water that sinks a ship: its displacement less this.
constexpr float kFloodMargin = 80.0f;
// The most shots one gun fires in one bombardment.
constexpr int kMaxShotsPerGun = 1000;

// Yields 0 when rand_s fails, so every modulo draw built on it then takes its lowest value.
std::uint32_t Random32() {
    unsigned int value = 0;
    if (rand_s(&value) != 0) return 0;
    return value;
}

// a / b, or 0 when b is not above 0 (hand-made descriptions may give 0 or
// -1 for a durability, buoyancy or displacement).
float Ratio(float a, float b) { return b > 0.0f ? a / b : 0.0f; }

// Truncation toward zero that never sees a value outside int's range.
int TruncToInt(float v) {
    // NaN is the only float not equal to itself, so NaN maps to 0.
    if (!(v == v)) return 0;
    // 2147483520 is the largest float below 2^31, so anything at or above it is clamped to INT_MAX
    // rather than overflowing the cast.
    if (v >= 2147483520.0f) return 2147483647;
    if (v <= -2147483520.0f) return -2147483647;
    return static_cast<int>(v);
}

// Unlike CanFlood, a unit without a movement-state record never counts as able to sink, so forts
// cannot die by flooding or roll.
bool CanSink(const GameObjectRecord* object) {
    return object->m_pMovementState && object->m_pMovementState->m_bCanSink;
}

// Units without a movement-state record (forts), and ships whose can-sink
// flag is set, take water.
bool CanFlood(const GameObjectRecord* object) {
    return !object->m_pMovementState || object->m_pMovementState->m_bCanSink;
}

// Rows 0 to 2 are the matrix's axes; any other index gives the translation row.
D3DXVECTOR3 Row(const D3DXMATRIX& m, int row) {
    switch (row) {
    case 0: return D3DXVECTOR3(m._11, m._12, m._13);
    case 1: return D3DXVECTOR3(m._21, m._22, m._23);
    case 2: return D3DXVECTOR3(m._31, m._32, m._33);
    default: return D3DXVECTOR3(m._41, m._42, m._43);
    }
}

// Overwrites only the translation row and leaves rotation and scale untouched.
void SetPosition(D3DXMATRIX& m, const D3DXVECTOR3& p) {
    m._41 = p.x;
    m._42 = p.y;
    m._43 = p.z;
}

// A frame's local matrix placed at the frame's model-space centre, then in
// the world of the unit.
D3DXMATRIX FrameWorld(const Vorna2::CDX9KelBoundsRecord* frame, const D3DXMATRIX& unitWorld) {
    // The local matrix's own translation is replaced by the frame's bounding centre before being
    // carried into the unit's world.
    D3DXMATRIX local = frame->m_mLocal;
    SetPosition(local, frame->m_vCenter);
    D3DXMATRIX world;
    D3DXMatrixMultiply(&world, &local, &unitWorld);
    return world;
}

// The barrel's length: the longest side of the gun frame's box.
float BarrelLength(const Vorna2::CDX9KelBoundsRecord* frame) {
    // Absolute values keep the length positive even if min and max were stored swapped.
    const D3DXVECTOR3 d = frame->m_vBoxMax - frame->m_vBoxMin;
    return std::max(std::fabs(d.x), std::max(std::fabs(d.y), std::fabs(d.z)));
}

// A null frame is ignored, so animation steps can run on guns whose frame the model lacks.
void MoveFrame(Vorna2::CDX9KelBoundsRecord* frame, const D3DXVECTOR3& axis, float s) {
    if (!frame) return;
    frame->m_mLocal._41 += axis.x * s;
    frame->m_mLocal._42 += axis.y * s;
    frame->m_mLocal._43 += axis.z * s;
}

// True when the record lies below the root in the model's frame tree: such
// a frame follows every turn of the root already.
bool IsBelow(const Vorna2::CDX9KelBoundsRecord* root, const Vorna2::CDX9KelBoundsRecord* record) {
    // Depth-first walk with an explicit stack over child and sibling links, starting at the root's
    // first child. The root itself and its own siblings are therefore never counted as below it.
    if (!root || !record) return false;
    std::vector<const Vorna2::CDX9KelBoundsRecord*> open;
    if (root->m_pChild) open.push_back(root->m_pChild);
    while (!open.empty()) {
        const Vorna2::CDX9KelBoundsRecord* r = open.back();
        open.pop_back();
        if (r == record) return true;
        if (r->m_pChild) open.push_back(r->m_pChild);
        if (r->m_pSibling) open.push_back(r->m_pSibling);
    }
    return false;
}

// Used to rebuild m_fTotalReserveArea after the round recomputes each part's reserve area.
float SumReserve(const std::vector<PartRecord>& parts) {
    float sum = 0.0f;
    for (const PartRecord& p : parts) sum += p.m_fReserveArea;
    return sum;
}

} // namespace

// The saved matrix starts as identity, so it holds a valid matrix before any attack turn stores a
// frame in it.
CDX9KelBattleSystem::CDX9KelBattleSystem() { D3DXMatrixIdentity(&m_mSavedPart); }

void CDX9KelBattleSystem::Trace(const char* format, ...) {
    if (!g_bBattleSystemTrace) return;
    va_list args;
    va_start(args, format);
    g_Log.WriteV(LOG_INFO, format, args);
    va_end(args);
}

// ---- set-up ----

bool CDX9KelBattleSystem::InitArtillery() {
    // The artillery file is looked up in m_szArtilleryFolder relative to the executable's folder;
    // the loader's success is returned unchanged.
    std::string path;
    Vorna2::CDX9KelUtils::GetExeFolderPath(path, (m_szArtilleryFolder + "Artillery.xml").c_str());
    return g_DataIO.LoadArtillery(path.c_str(), &m_stdvArtillery);
}

// Installs new map lists and drops every pointer and index that referred to the previous ones. Any
// bombardment, attack turn or round result in progress is abandoned without restoring frames.
void CDX9KelBattleSystem::SetMapLists(const MapLists& lists) {
    m_MapLists = lists;
    m_iState = BATTLE_SYSTEM_IDLE;
    m_stdvHitCandidates.clear();
    m_stdvShotResults.clear();
    m_stdvSinking.clear();
    m_pAttackerScene = nullptr;
    m_pAttacker = nullptr;
    m_pAttackerModel = nullptr;
    m_pTargetScene = nullptr;
    m_pTarget = nullptr;
    m_pCurrentPart = nullptr;
    m_pCurrentEntry = nullptr;
    m_iGunGroup = -1;
    m_iGunIndex = -1;
    m_iAttackTurnStep = -1;
    m_iRoundIndex1 = -1;
    m_iRoundIndex2 = -1;
    m_fTurnSign = 0.0f;
    m_fRecoil = 0.0f;
}

// ---- rules ----

bool CDX9KelBattleSystem::IsAngleInZone(PartRect* zone, float angle) {
    // Rejects a null zone, angles above pi and NaN, but not angles below -pi; callers test angle >
    // -kPi themselves. The swaps reorder the zone in place, which is why query callers pass a
    // copy. Example: left 1.0 and top 0.5 become [0.5, 1.0], and an angle of 0.7 is inside.
    if (!zone || angle > kPi || !(angle == angle)) return false;
    // The zone is two intervals: [left, top] and [right, bottom].
    if (zone->left == zone->top) return false;
    if (zone->top < zone->left) std::swap(zone->left, zone->top);
    if (zone->bottom < zone->right) std::swap(zone->right, zone->bottom);
    if (zone->left <= angle && angle <= zone->top) return true;
    // A second interval with equal ends is treated as absent.
    if (zone->right == zone->bottom) return false;
    return zone->right <= angle && angle <= zone->bottom;
}

// Fills m_stdvHitCandidates with pointers into the target's three part vectors, in order: towers,
// hull, pipes. Those pointers stay usable only while the vectors are not resized. It returns the
// candidates' summed reserve area, which ChooseHitPart draws against, or -1 for a null target.
float CDX9KelBattleSystem::CollectHitCandidates(float angle, BattleDataBlock* target) {
    if (!target) return -1.0f;
    m_stdvHitCandidates.clear();
    float sum = 0.0f;
    // Towers and pipes join whenever they face the angle, even with zero area. Hull parts also
    // need a positive reserve area, so fully submerged hull parts cannot be struck.
    auto walk = [&](std::vector<PartRecord>& parts, bool hull) {
        for (PartRecord& part : parts) {
            if (!(angle > -kPi) || !IsAngleInZone(&part.m_rDamageReceptionZone, angle)) continue;
            if (hull && !(part.m_fReserveArea > 0.0f)) continue;
            m_stdvHitCandidates.push_back(&part);
            sum += part.m_fReserveArea;
        }
    };
    walk(target->m_stdvMGTowers, false);
    walk(target->m_stdvDesignParts, true);
    walk(target->m_stdvPipes, false);
    return sum;
}

// Base chance is 99 minus distance times fall-off times crew training, then a bonus of one point
// per 25 units of target area above 800. Example: distance 1000, fall-off 0.05, training 1 gives
// 49; area 1300 adds 20, giving 69. A base of zero or less returns 0 before any area bonus, and
// the result is clamped to 0..99.
int CDX9KelBattleSystem::CalcHitChance(float distance, float fallAccuracy, float crewTraining, float targetArea) {
    if (!(distance > 0.0f)) return 0;
    float v = 99.0f - distance * fallAccuracy * crewTraining;
    if (!(v > 0.0f)) return 0;
    v = v + (targetArea - 800.0f) / 25.0f;
    if (!(v == v)) return 0;
    if (v > 99.0f) return 99;
    if (v < 0.0f) return 0;
    return static_cast<int>(v);
}

// A draw of 0..99 passes when it is at most chance. Chance 30 therefore accepts 31 of the 100
// values; negative chances always fail.
bool CDX9KelBattleSystem::RollHit(int chance) {
    const std::uint32_t r = Random32();
    return chance >= 0 && r % 100u <= static_cast<std::uint32_t>(chance);
}

// Picks a candidate with odds in proportion to its reserve area. It draws an integer x in [0, k-1]
// and walks the running sum. Example: areas 30 and 70 give k = 100; x = 45 passes 30, reaches 100,
// and the second part is struck. The list and area must come from the same CalcDistanceAndAngle
// call.
PartRecord* CDX9KelBattleSystem::ChooseHitPart() {
    if (!(m_fCandidateArea > 0.0f) || m_stdvHitCandidates.empty()) return nullptr;
    const int k = TruncToInt(m_fCandidateArea);
    // Below one unit of area the integer draw has no room: the first
    // candidate is struck.
    if (k < 1) return m_stdvHitCandidates.front();
    // The draw uses the truncated area, so a fractional remainder of the last candidate is never
    // drawn.
    const float x = static_cast<float>(Random32() % static_cast<std::uint32_t>(k));
    float sum = 0.0f;
    for (PartRecord* part : m_stdvHitCandidates) {
        sum += part->m_fReserveArea;
        if (x <= sum) return part;
    }
    return nullptr;
}

void CDX9KelBattleSystem::HitPart(const GunRecord* gun, PartRecord* part) {
    if (!gun || !part) return;
    // The struck point is random along the part's length. Its height is random from up to one unit
    // below the waterline to the part's top, and is clamped at 0 below.
    const float x = CDX9KelUtils::GetRandomFloat(0.0f, part->m_fLength);
    const float r = CDX9KelUtils::GetRandomFloat(0.0f, 1.0f);
    float y = CDX9KelUtils::GetRandomFloat(part->m_fWaterline - r, part->m_fHeight);
    if (y < 0.0f) y = 0.0f;
    Trace("Hit point (length, height) :%f %f\n", x, y);
    Trace("Waterline :%f\n", part->m_fWaterline);

    int armour = 0;
    // An armour rectangle with a zero top is treated as not given; the first rectangle that holds
    // the point decides the armour.
    if (part->m_rArmourRect1.top != 0.0f && IsPointInArmourRect(&part->m_rArmourRect1, x, y)) {
        armour = part->m_iArmour1;
        Trace("First armored zone\n");
    } else if (part->m_rArmourRect2.top != 0.0f && IsPointInArmourRect(&part->m_rArmourRect2, x, y)) {
        armour = part->m_iArmour2;
        Trace("Second armored zone\n");
    }
    Trace("Armour :%d\n", armour);

    // Penetration falls linearly with m_fDistance, so CalcDistanceAndAngle must have run for this
    // bombardment before any hit is applied. Example: begin 300, fall-off 0.1, distance 1000 gives
    // 200.
    float p = static_cast<float>(gun->m_iBeginArmourPierce) - m_fDistance * gun->m_fFallArmourPierce;
    if (!(p > 0.0f)) p = 0.0f;
    Trace("Armour Penetration :%f\n", p);

    // Against armour, damage scales with penetration over armour times 0.4. Example: penetration
    // 200, armour 100, gun damage 50 gives 2 × 50 × 0.4 = 40. Unarmoured spots take the full gun
    // damage.
    float d = armour != 0 ? p / static_cast<float>(armour) * static_cast<float>(gun->m_iDamage) * 0.4f
                          : static_cast<float>(gun->m_iDamage);
    if (d != 0.0f) {
        // A coin flip then shifts the damage down or up by up to 10 percent of itself.
        const float spread = CDX9KelUtils::GetRandomFloat(0.0f, 10.0f);
        if (Random32() % 2u == 0u)
            d = d - d * spread / 100.0f;
        else
            d = d + spread / 100.0f * d;
        if (d < 0.0f) d = 0.0f;
    }
    Trace("Damage :%f\n", d);

    // A part close to its end takes the new hole at the waterline.
    if (part->m_fWaterline != 0.0f) {
        // Example: durability 100, damage 85 and a new hit of 10 give 0.95, above 0.9, so the hole
        // moves to the waterline. There CalcHoles, which counts holes at or below the waterline,
        // will flood it. A part with no positive durability always counts as near its end.
        const bool nearEnd =
            part->m_fDurability > 0.0f ? (part->m_fDamage + d) / part->m_fDurability > 0.9f : true;
        if (nearEnd) y = part->m_fWaterline < 0.0f ? 0.0f : part->m_fWaterline;
    }

    // Only a pierced shot (armour below penetration) leaves a hole and can start a fire; an
    // unpierced one still adds its damage.
    if (static_cast<float>(armour) < p) {
        part->m_stdvHoles.push_back(HoleEntry{y, d});
        if (part->m_fFireStrength == 0.0f) {
            // Compared as unsigned numbers: a negative ignition factor sets
            // every pierced part on fire.
            const std::uint32_t roll = static_cast<std::uint32_t>(CDX9KelUtils::GetRandomInt(100));
            // A roll of 0..99 at or below the truncated ignition factor lights the part. The
            // starting fire is 10 to 40 percent of this hit's damage.
            const std::uint32_t ignition = static_cast<std::uint32_t>(TruncToInt(part->m_fIgnitionFactor));
            if (roll <= ignition) part->m_fFireStrength = d * CDX9KelUtils::GetRandomFloat(0.1f, 0.4f);
        }
    }
    // Damage is capped at durability, so the ratios in CalcObjectRoundData never exceed 1 from
    // hits alone.
    part->m_fDamage += d;
    if (part->m_fDamage > part->m_fDurability) part->m_fDamage = part->m_fDurability;
}

// Returns false only for missing battle data or a bow angle outside ±0.39. Every other case
// returns true, even when nothing is damaged. Example: side angle pi/2 gives sin 1; ram attack 50
// and a speed two steps above kRamSpeed add 20, giving 70. Against a defence of 30, a hole of 40
// opens at the waterline of hull part 4. Damage here is not capped at durability.
bool CDX9KelBattleSystem::RamObject(GameObjectRecord* attacker, GameObjectRecord* target, float bowAngle,
                                    float sideAngle, float speed) {
    if (!attacker || !target || !attacker->m_pBattleData || !target->m_pBattleData) return false;
    if (!(bowAngle >= -0.39f && bowAngle <= 0.39f)) return false;
    if (!(speed > kRamSpeed)) return true;
    int partIndex = -1;
    // Only side angles within ±(0.78..2.35) strike a hull part, negative ones part 1 and positive
    // ones part 4; bow and stern angles do nothing.
    if (sideAngle >= -2.35f && sideAngle <= -0.78f)
        partIndex = 1;
    else if (sideAngle >= 0.78f && sideAngle <= 2.35f)
        partIndex = 4;
    if (partIndex < 0) return true;
    BattleDataBlock& t = *target->m_pBattleData;
    float f = std::fabs(std::sin(sideAngle)) * attacker->m_pBattleData->m_fRamAttack +
              (speed - kRamSpeed) / kRamSpeedStep * 10.0f;
    if (!(f > t.m_fRamDefence)) return true;
    // The target needs at least partIndex + 1 hull parts; a shorter hull takes no ram damage.
    if (t.m_stdvDesignParts.size() <= static_cast<std::size_t>(partIndex)) return true;
    f -= t.m_fRamDefence;
    PartRecord& part = t.m_stdvDesignParts[partIndex];
    part.m_stdvHoles.push_back(HoleEntry{part.m_fWaterline, f});
    part.m_fDamage += f;
    return true;
}

// Picks one of hull parts 0, 1, 3 or 4 by angle band (below -0.785, below 0, up to 0.785, above),
// so parts 2 and 5 are never struck here. That part takes the other unit's ram attack, capped at
// its durability, as both damage and a waterline hole. Only hulls of exactly six parts are
// handled.
bool CDX9KelBattleSystem::CollideObject(GameObjectRecord* object, GameObjectRecord* other, float angle) {
    if (!object || !other || !object->m_pBattleData || !other->m_pBattleData) return false;
    std::vector<PartRecord>& hull = object->m_pBattleData->m_stdvDesignParts;
    if (hull.size() != kHullParts) return false;
    int index;
    if (angle < -0.785f)
        index = 1;
    else if (angle < 0.0f)
        index = 0;
    else if (angle <= 0.785f)
        index = 3;
    else
        index = 4;
    PartRecord& part = hull[index];
    float d = other->m_pBattleData->m_fRamAttack;
    if (d > part.m_fDurability) d = part.m_fDurability;
    part.m_fDamage += d;
    part.m_stdvHoles.push_back(HoleEntry{part.m_fWaterline, d});
    return true;
}

// ---- queries ----

int CDX9KelBattleSystem::GetConditionPercent(const BattleDataBlock* data) {
    // Sums damage and durability over towers, hull and pipes together. Example: 30 damage of 120
    // durability gives 75. The result can fall below 0 if fire or rams pushed damage past
    // durability.
    if (!data) return -1;
    float damage = 0.0f, durability = 0.0f;
    for (const auto* list : {&data->m_stdvMGTowers, &data->m_stdvDesignParts, &data->m_stdvPipes})
        for (const PartRecord& p : *list) {
            damage += p.m_fDamage;
            durability += p.m_fDurability;
        }
    // A unit without durability has nothing that can be damaged.
    if (!(durability > 0.0f)) return 100;
    return TruncToInt(100.0f - damage / durability * 100.0f);
}

// Needs exactly six hull parts, else -1. Example: 300 water in a displacement of 1200 gives 25;
// the value is capped at 100 and is 0 when displacement is not given.
int CDX9KelBattleSystem::GetFloodPercent(const BattleDataBlock* data) {
    if (!data || data->m_stdvDesignParts.size() != kHullParts) return -1;
    float water = 0.0f;
    for (const PartRecord& p : data->m_stdvDesignParts) water += p.m_fWaterWeight;
    if (data->m_iDisplacement <= 0) return 0;
    const int percent = TruncToInt(water / static_cast<float>(data->m_iDisplacement) * 100.0f);
    return percent > 100 ? 100 : percent;
}

// Groups 0 and 1 name towers and groups 2 to 7 name hull parts at group - 2. Only the first gun of
// the group is used, and the map distance is converted to metres as in CalcDistanceAndAngle.
int CDX9KelBattleSystem::GetGroupHitChance(int group, const BattleDataBlock* attacker, const BattleDataBlock* target,
                                           float mapDistance) {
    if (!attacker || !target || group < 0 || group > 7) return -1;
    const PartRecord* part = nullptr;
    if (group < 2) {
        if (attacker->m_stdvMGTowers.size() > static_cast<std::size_t>(group)) part = &attacker->m_stdvMGTowers[group];
    } else if (attacker->m_stdvDesignParts.size() > static_cast<std::size_t>(group - 2)) {
        part = &attacker->m_stdvDesignParts[group - 2];
    }
    if (!part || part->m_stdvGuns.empty()) return -1;
    const GunRecord& gun = part->m_stdvGuns.front();
    return CalcHitChance(mapDistance * kMetresPerUnit, gun.m_fFallAccuracy, attacker->m_fCrewTraining,
                         target->m_fTotalReserveArea);
}

// Inverts the base formula of CalcHitChance: distance = (99 - chance) / (fall-off × training),
// with no area bonus in the result. Example: chance 90, fall-off 0.05, training 1 gives 180. It
// returns 150 when chance minus the truncated area bonus exceeds 99, and -1 for any non-positive
// input.
float CDX9KelBattleSystem::GetDistanceForHitChance(int chance, float fallAccuracy, float crewTraining,
                                                   float targetArea) {
    if (chance <= 0 || !(fallAccuracy > 0.0f) || !(crewTraining > 0.0f) || !(targetArea > 0.0f)) return -1.0f;
    if (99.0f < static_cast<float>(chance) - std::trunc((targetArea - 800.0f) / 25.0f)) return 150.0f;
    return (99.0f - static_cast<float>(chance)) / (fallAccuracy * crewTraining);
}

// ---- bombardment ----

bool CDX9KelBattleSystem::BeginBombardment(int group, Vorna2::CDX9KelSceneObject* attackerScene,
                                           GameObjectRecord* attacker, CDX9KelAnimatedModel* attackerModel,
                                           Vorna2::CDX9KelSceneObject* targetScene, GameObjectRecord* target) {
    // Starts only from idle and only records the participants. The real set-up is left to the
    // first ProcBombardment call, which m_iGunIndex = -1 selects.
    if (group > 7 || group < 0 || !attackerScene || !attacker || !targetScene || !target) return false;
    if (!attacker->m_pBattleData || !target->m_pBattleData) return false;
    if (m_iState != BATTLE_SYSTEM_IDLE) return false;
    g_Log.Write(LOG_INFO, "____________________CDX9KelBattleSystem::BeginBombardment : %s attack %s\n",
                RecordText(attacker->m_Unit.m_szName).c_str(), RecordText(target->m_Unit.m_szName).c_str());
    m_iGunGroup = group;
    m_pAttackerScene = attackerScene;
    m_pAttacker = attacker;
    m_pAttackerModel = attackerModel;
    m_pTargetScene = targetScene;
    m_pTarget = target;
    m_iGunIndex = -1;
    // The results tell of this bombardment only, also when it ends before
    // its first gun is tried.
    m_stdvShotResults.clear();
    m_iState = BATTLE_SYSTEM_BOMBARDMENT;
    return true;
}

// Returns to idle without restoring frames; callers use it only before any frame has been turned.
void CDX9KelBattleSystem::EndBombardment() {
    m_iGunGroup = -1;
    m_iGunIndex = -1;
    m_iState = BATTLE_SYSTEM_IDLE;
}

// Distance is in metres, which HitPart and GunRefusal compare against ranges and fall-offs. The
// candidate list is built from the target's bearing to the attacker. A zero area means no part
// faces the attacker, and the bombardment is then ended.
bool CDX9KelBattleSystem::CalcDistanceAndAngle() {
    if (!m_pAttackerScene || !m_pTargetScene || !m_pTarget || !m_pTarget->m_pBattleData) return false;
    const D3DXMATRIX& a = m_pAttackerScene->m_mWorld;
    const D3DXMATRIX& t = m_pTargetScene->m_mWorld;
    m_fDistance = Vorna2::GetDistanceBetweenMatrices(&a, &t) * kMetresPerUnit;
    m_fAngle = Vorna2::GetHeadingAngleToMatrix(&a, &t);
    // The part struck is found from where the shell comes: the bearing of
    // the attacker as the target sees it.
    const float aspect = Vorna2::GetHeadingAngleToMatrix(&t, &a);
    m_fCandidateArea = CollectHitCandidates(aspect, m_pTarget->m_pBattleData.get());
    return m_fCandidateArea != 0.0f;
}

// Advances the bombardment by one step per call. The first call (index -1) picks the part and
// model entry of the gun group. Each later call fires one gun. After the last gun it hands over to
// ProcAttackTurn with index -1, so the attack turn can start at its own beginning.
void CDX9KelBattleSystem::ProcBombardment() {
    if (m_iState != BATTLE_SYSTEM_BOMBARDMENT) return;
    // A bombardment without a gun group has nothing to fire: it ends rather
    // than hold the system busy.
    if (m_iGunGroup < 0) {
        EndBombardment();
        return;
    }
    if (m_iGunIndex == -1) {
        if (!CalcDistanceAndAngle()) {
            EndBombardment();
            return;
        }
        if (!m_pAttackerModel) {
            // A ship without animation data has no gun frames to fire from.
            g_Log.Write(LOG_INFO, "CDX9KelBattleSystem::ProcBombardment : no animated model : %s\n",
                        RecordText(m_pAttacker->m_Unit.m_szName).c_str());
            EndBombardment();
            return;
        }
        BattleDataBlock& data = *m_pAttacker->m_pBattleData;
        // Tower counts of the data and the model must match for every group, hull groups included,
        // or the bombardment ends.
        if (data.m_stdvMGTowers.size() != m_pAttackerModel->m_stdvTowers.size()) {
            EndBombardment();
            return;
        }
        m_pCurrentPart = nullptr;
        m_pCurrentEntry = nullptr;
        if (m_iGunGroup < 2) {
            if (data.m_stdvMGTowers.size() > static_cast<std::size_t>(m_iGunGroup)) {
                m_pCurrentPart = &data.m_stdvMGTowers[m_iGunGroup];
                m_pCurrentEntry = &m_pAttackerModel->m_stdvTowers[m_iGunGroup];
            }
        } else if (data.m_stdvDesignParts.size() == m_pAttackerModel->m_stdvDesign.size() &&
                   data.m_stdvDesignParts.size() > static_cast<std::size_t>(m_iGunGroup - 2)) {
            m_pCurrentPart = &data.m_stdvDesignParts[m_iGunGroup - 2];
            m_pCurrentEntry = &m_pAttackerModel->m_stdvDesign[m_iGunGroup - 2];
        }
        if (!m_pCurrentPart) {
            EndBombardment();
            return;
        }
        m_iGunIndex = 0;
        // Cleared again so that results line up with this group's guns from index 0.
        m_stdvShotResults.clear();
        return;
    }
    // The gun list and the model's gun frames are walked in parallel, so a count mismatch ends the
    // bombardment.
    if (!m_pCurrentPart || !m_pCurrentEntry || m_pCurrentPart->m_stdvGuns.size() != m_pCurrentEntry->m_stdvGuns.size()) {
        EndBombardment();
        return;
    }
    if (static_cast<std::size_t>(m_iGunIndex) >= m_pCurrentPart->m_stdvGuns.size()) {
        m_iGunIndex = -1;
        m_iState = BATTLE_SYSTEM_ATTACK_TURN;
        return;
    }
    // A gun that fails its checks still advances the index; only its result entry shows it did not
    // fire.
    GunBombBattleObject(&m_pCurrentPart->m_stdvGuns[m_iGunIndex], &m_pCurrentEntry->m_stdvGuns[m_iGunIndex]);
    ++m_iGunIndex;
}

// Fires one gun's full salvo at the target and records one summary entry in m_stdvShotResults. The
// entry starts as not fired, becomes missed once any ammunition is spent, and becomes hit once any
// roll succeeds. ProcAttackTurn later reads these entries by gun index. The gun is marked as fired
// even if its stock ran out mid-salvo.
bool CDX9KelBattleSystem::GunBombBattleObject(GunRecord* gun, AnimatedGunFrame* gunFrame) {
    if (!gun || !gunFrame || !gunFrame->m_pFrame || !m_pAttacker || !m_pAttacker->m_pBattleData || !m_pTarget ||
        !m_pTarget->m_pBattleData || !m_pAttackerScene || !m_pTargetScene)
        return false;
    m_stdvShotResults.push_back(SHOT_NOT_FIRED);
    // The reference stays valid because nothing else is pushed to the vector before this call
    // returns.
    int& result = m_stdvShotResults.back();
    const D3DXMATRIX gunWorld = FrameWorld(gunFrame->m_pFrame, m_pAttackerScene->m_mWorld);
    BattleDataBlock& attacker = *m_pAttacker->m_pBattleData;
    const EFireRefusal refusal =
        GunRefusal(*gun, gunWorld, m_pTargetScene->m_mWorld, m_fDistance, attacker, *m_pTarget->m_pBattleData);
    if (refusal != FIRE_OK) {
        Trace("%s", GunRefusalTrace(refusal));
        return false;
    }
    // The zone's intervals are kept in order, as the zone test leaves them.
    PartRect zone = gun->m_rBombardZone;
    IsAngleInZone(&zone, Vorna2::GetHeadingAngleToMatrix(&gunWorld, &m_pTargetScene->m_mWorld));
    gun->m_rBombardZone = zone;
    // Computed once for the whole salvo; every shot rolls against the same chance.
    const int chance = CalcHitChance(m_fDistance, gun->m_fFallAccuracy, attacker.m_fCrewTraining,
                                     m_pTarget->m_pBattleData->m_fTotalReserveArea);
    Trace("Bombard speed: %d\n", gun->m_iCurrentBombardSpeed);
    // A description may give any speed; a gun with endless powder must still
    // end its bombardment in good time.
    int shots = gun->m_iCurrentBombardSpeed;
    if (shots > kMaxShotsPerGun) {
        g_Log.Write(LOG_INFO, "CDX9KelBattleSystem::GunBombBattleObject : %d shots cut to %d : %s\n", shots,
                    kMaxShotsPerGun, RecordText(m_pAttacker->m_Unit.m_szName).c_str());
        shots = kMaxShotsPerGun;
    }
    for (int shot = 0; shot < shots; ++shot) {
        // Shells -1 means the gun draws on the unit's shared gunpowder, so several guns in one
        // bombardment drain the same stock.
        if (gun->m_iShells == -1) {
            if (attacker.m_iGunpowder == 0) {
                Trace("Gunpowder empty\n");
                break;
            }
            // A negative stock (not given) never runs out.
            if (attacker.m_iGunpowder > 0) --attacker.m_iGunpowder;
        } else {
            if (gun->m_iShells == 0) {
                Trace("No shells\n");
                break;
            }
            --gun->m_iShells;
        }
        // Once a shot hits, later misses do not lower the result; a hit roll with no part chosen
        // still counts as a hit but is traced as a miss.
        if (result == SHOT_NOT_FIRED) result = SHOT_MISSED;
        if (chance <= 100 && RollHit(chance)) {
            result = SHOT_HIT;
            if (PartRecord* part = ChooseHitPart()) {
                Trace("Hit\n");
                HitPart(gun, part);
                continue;
            }
        }
        Trace("Miss\n");
    }
    // Readiness returns only through UpdateGunState during the round result, so each gun fires
    // once per round.
    gun->m_bReady = 0;
    return true;
}

// Checks run in a fixed order and the first failure is reported. Range is compared against the
// truncated distance, so 150.9 m is in range for a range of 150. The arc test works on a copy,
// leaving the gun's zone unchanged.
EFireRefusal CDX9KelBattleSystem::GunRefusal(const GunRecord& gun, const D3DXMATRIX& gunWorld,
                                             const D3DXMATRIX& targetWorld, float distance,
                                             const BattleDataBlock& attacker, const BattleDataBlock& target) {
    if (!gun.m_bCanShoot) return FIRE_CANNOT_SHOOT;
    if (!gun.m_bReady) return FIRE_NOT_READY;
    if (!(static_cast<float>(gun.m_iBombardRange) >= std::trunc(distance))) return FIRE_OUT_OF_RANGE;
    if (gun.m_iCurrentBombardSpeed <= 0) return FIRE_NO_BOMBARD_SPEED;
    const float angle = Vorna2::GetHeadingAngleToMatrix(&gunWorld, &targetWorld);
    PartRect zone = gun.m_rBombardZone;
    if (!(angle > -kPi) || !IsAngleInZone(&zone, angle)) return FIRE_OUTSIDE_ARC;
    if (CalcHitChance(distance, gun.m_fFallAccuracy, attacker.m_fCrewTraining, target.m_fTotalReserveArea) <= 0)
        return FIRE_NO_CHANCE;
    return FIRE_OK;
}

// Maps a refusal to its trace text; an unknown value gives an empty string.
const char* CDX9KelBattleSystem::GunRefusalTrace(EFireRefusal refusal) {
    switch (refusal) {
    case FIRE_CANNOT_SHOOT: return "No opportunity to shoot\n";
    case FIRE_NOT_READY: return "Already shot\n";
    case FIRE_OUT_OF_RANGE: return "Outside of a distance\n";
    case FIRE_NO_BOMBARD_SPEED: return "Bombard Speed 0\n";
    case FIRE_OUTSIDE_ARC: return "Not angle in bombard zone\n";
    case FIRE_NO_CHANCE: return "Accuracy 0\n";
    case FIRE_NO_POWDER: return "Gunpowder empty\n";
    case FIRE_NO_SHELLS: return "No shells\n";
    default: return "";
    }
}

// Same selection as CollectHitCandidates, but it works on copies of the zones and leaves the
// candidate list alone, so it can be queried during a bombardment.
float CDX9KelBattleSystem::HitCandidateArea(float angle, const BattleDataBlock* target) {
    if (!target) return -1.0f;
    float sum = 0.0f;
    auto walk = [&](const std::vector<PartRecord>& parts, bool hull) {
        for (const PartRecord& part : parts) {
            PartRect zone = part.m_rDamageReceptionZone;
            if (!(angle > -kPi) || !IsAngleInZone(&zone, angle)) continue;
            if (hull && !(part.m_fReserveArea > 0.0f)) continue;
            sum += part.m_fReserveArea;
        }
    };
    walk(target->m_stdvMGTowers, false);
    walk(target->m_stdvDesignParts, true);
    walk(target->m_stdvPipes, false);
    return sum;
}

// Lets a caller learn the area open to an attacker at a given placement without touching
// bombardment state.
float CDX9KelBattleSystem::AspectArea(const D3DXMATRIX& attackerWorld, const D3DXMATRIX& targetWorld,
                                      const BattleDataBlock* target) {
    // The part struck is found from where the shell comes: the bearing of
    // the attacker as the target sees it.
    return HitCandidateArea(Vorna2::GetHeadingAngleToMatrix(&targetWorld, &attackerWorld), target);
}

// ---- attack turn ----

void CDX9KelBattleSystem::TurnEntry(float angle) {
    // Rotates the entry frame about its own up axis (row 1, or world up if that row is zero)
    // through its translation point. Gun frames not hung below it are rotated about the same axis
    // and point so they stay on the tower; gun frames below it follow through the hierarchy.
    if (!m_pCurrentEntry || !m_pCurrentEntry->m_pFrame) return;
    const D3DXMATRIX& local = m_pCurrentEntry->m_pFrame->m_mLocal;
    D3DXVECTOR3 up = Row(local, 1);
    if (D3DXVec3Length(&up) == 0.0f) up = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    D3DXVec3Normalize(&up, &up);
    const D3DXVECTOR3 point = Row(local, 3);
    Vorna2::RotateMatrixAroundAxis(&up, &m_pCurrentEntry->m_pFrame->m_mLocal, &point, angle);
    // Gun frames hung below the turned frame turn with it.
    for (AnimatedGunFrame& g : m_pCurrentEntry->m_stdvGuns)
        if (g.m_pFrame && !IsBelow(m_pCurrentEntry->m_pFrame, g.m_pFrame))
            Vorna2::RotateMatrixAroundAxis(&up, &g.m_pFrame->m_mLocal, &point, angle);
}

// Steps through the post-salvo animation one step per call. Step -1 prepares, step 0 turns toward
// the target, steps 1 to 4 play each fired gun through PlayGunShot, step 5 turns back, and any
// later step restores the frames and goes idle. A turn sign of 0 means the entry is not turned, so
// steps 0 and 5 do nothing.
void CDX9KelBattleSystem::ProcAttackTurn(float frameTime) {
    if (m_iState != BATTLE_SYSTEM_ATTACK_TURN) return;
    switch (m_iAttackTurnStep) {
    case -1: {
        if (!m_pCurrentEntry) {
            m_iState = BATTLE_SYSTEM_IDLE;
            return;
        }
        // If no gun fired there is nothing to animate, so the state returns straight to idle
        // without touching frames.
        const bool fired = std::any_of(m_stdvShotResults.begin(), m_stdvShotResults.end(),
                                       [](int r) { return r != SHOT_NOT_FIRED; });
        if (m_pCurrentEntry->m_stdvGuns.empty() || !fired) {
            m_iState = BATTLE_SYSTEM_IDLE;
            m_iAttackTurnStep = -1;
            return;
        }
        m_iGunIndex = 0;
        m_fTurned = 0.0f;
        if (!m_pCurrentEntry->m_pFrame || !m_pAttackerScene || !m_pTargetScene) {
            // A tower whose frame the model lacks fires without turning.
            m_fTurnSign = 0.0f;
            m_iAttackTurnStep = 1;
            return;
        }
        // The entry's matrix and centre are kept before turning; the final restore uses the
        // entry's m_mInitial.
        m_mSavedPart = m_pCurrentEntry->m_pFrame->m_mLocal;
        m_vPartPosition = m_pCurrentEntry->m_pFrame->m_vCenter;
        const D3DXMATRIX world = FrameWorld(m_pCurrentEntry->m_pFrame, m_pAttackerScene->m_mWorld);
        m_fAttackTurnAngle = Vorna2::GetHeadingAngleToMatrix(&world, &m_pTargetScene->m_mWorld);
        // The turn direction follows the sign of the heading from the entry's world matrix to the
        // target; an angle of exactly 0 turns negative.
        m_fTurnSign = m_fAttackTurnAngle > 0.0f ? 1.0f : -1.0f;
        m_iAttackTurnStep = 0;
        // A heading outside [-pi, pi], NaN included, is not turned toward; the guns fire from
        // where they stand.
        if (!(m_fAttackTurnAngle >= -kPi && m_fAttackTurnAngle <= kPi)) {
            m_fTurnSign = 0.0f;
            m_iAttackTurnStep = 1;
        }
        return;
    }
    case 0: {
        // Example: turn rate 1, frame time 0.02 gives 0.02 per step. For a target angle of 0.05,
        // the checks see 0.04 and then 0.06, so the turn stops after two steps at 0.04. The test
        // looks one step ahead and may stop up to a step short.
        const float s = m_fTurnSign * m_fTurnRate * frameTime;
        m_fTurned += s;
        TurnEntry(s);
        if (std::fabs(m_fTurned + s) > std::fabs(m_fAttackTurnAngle)) m_iAttackTurnStep = 1;
        return;
    }
    case 1:
    case 2:
    case 3:
    case 4: {
        const std::size_t guns = m_pCurrentEntry ? m_pCurrentEntry->m_stdvGuns.size() : 0;
        // Guns that did not fire stay still.
        while (m_iAttackTurnStep == 1 && static_cast<std::size_t>(m_iGunIndex) < guns &&
               (static_cast<std::size_t>(m_iGunIndex) >= m_stdvShotResults.size() ||
                m_stdvShotResults[m_iGunIndex] == SHOT_NOT_FIRED))
            ++m_iGunIndex;
        // After the last gun the turn counter is reset, so the turn back in step 5 measures from
        // zero.
        if (static_cast<std::size_t>(m_iGunIndex) >= guns) {
            m_iGunIndex = -1;
            m_fTurned = 0.0f;
            m_iAttackTurnStep = 5;
            return;
        }
        // PlayGunShot returns true only when this gun's return stroke ends; the step is then set
        // back to 1 for the next gun.
        if (PlayGunShot(m_stdvShotResults[m_iGunIndex], &m_pCurrentEntry->m_stdvGuns[m_iGunIndex], frameTime)) {
            ++m_iGunIndex;
            m_iAttackTurnStep = 1;
        }
        return;
    }
    case 5: {
        if (m_fTurnSign == 0.0f) {
            m_iAttackTurnStep = 6;
            return;
        }
        // The turn back uses the same rate and the same look-ahead stop, so it may not undo the
        // turn exactly; RestoreEntry then sets exact initial matrices.
        const float s = -m_fTurnSign * m_fTurnRate * frameTime;
        m_fTurned += s;
        TurnEntry(s);
        if (std::fabs(m_fTurned + s) > std::fabs(m_fAttackTurnAngle)) {
            m_iAttackTurnStep = 6;
            m_fTurnSign = 0.0f;
        }
        return;
    }
    // Reached at step 6, after the turn back or when no turn was made.
    default:
        m_iState = BATTLE_SYSTEM_IDLE;
        RestoreEntry();
        return;
    }
}

// A gun not below the entry is placed with FrameWorld, at its bounding centre. A gun below the
// entry is composed with the entry's turned matrix and then the unit's world. m_pAttackerScene
// must be set, since both paths read it.
D3DXMATRIX CDX9KelBattleSystem::GunWorld(const Vorna2::CDX9KelBoundsRecord* gun) const {
    const Vorna2::CDX9KelBoundsRecord* entry = m_pCurrentEntry ? m_pCurrentEntry->m_pFrame : nullptr;
    if (!IsBelow(entry, gun)) return FrameWorld(gun, m_pAttackerScene->m_mWorld);
    // The gun hangs below the turned tower or part: its barrel points along
    // its own -z as turned with it, from the gun frame's origin.
    D3DXMATRIX local, world;
    D3DXMatrixMultiply(&local, &gun->m_mLocal, &entry->m_mLocal);
    D3DXMatrixMultiply(&world, &local, &m_pAttackerScene->m_mWorld);
    return world;
}

// Resets the step first, so the next attack turn starts at -1 even when there is no entry.
// Matrices go back to the m_mInitial copies held in the model entry.
void CDX9KelBattleSystem::RestoreEntry() {
    m_iAttackTurnStep = -1;
    if (!m_pCurrentEntry) return;
    // Frames the model lacks stay null and are left alone.
    if (m_pCurrentEntry->m_pFrame) m_pCurrentEntry->m_pFrame->m_mLocal = m_pCurrentEntry->m_mInitial;
    for (AnimatedGunFrame& g : m_pCurrentEntry->m_stdvGuns)
        if (g.m_pFrame) g.m_pFrame->m_mLocal = g.m_mInitial;
}

bool CDX9KelBattleSystem::PlayGunShot(int shotResult, AnimatedGunFrame* gunFrame, float frameTime) {
    Vorna2::CDX9KelBoundsRecord* frame = gunFrame ? gunFrame->m_pFrame : nullptr;
    const float barrel = frame ? BarrelLength(frame) : 0.0f;
    switch (m_iAttackTurnStep) {
    case 1: {
        m_iAttackTurnStep = 2;
        m_fRecoil = 0.0f;
        // Without a frame the step still advances; barrel length is 0, so steps 2 and 4 end after
        // one frame each.
        if (!frame) return false;
        // The barrel points along the frame's negated third row; it recoils
        // the other way.
        D3DXVECTOR3 axis = Row(frame->m_mLocal, 2);
        if (D3DXVec3Length(&axis) > 0.0f) D3DXVec3Normalize(&axis, &axis);
        m_vRecoilAxis = axis;
        // Smoke and sound need both the particle manager and the attacker's scene object; the
        // recoil still plays without them.
        if (m_MapLists.m_pParticles && m_pAttackerScene) {
            const D3DXMATRIX world = GunWorld(frame);
            // The barrel points along the world matrix's negated third row; the muzzle is
            // barrel-length ahead of the gun frame's origin.
            D3DXVECTOR3 forward = -Row(world, 2);
            if (D3DXVec3Length(&forward) > 0.0f) D3DXVec3Normalize(&forward, &forward);
            const D3DXVECTOR3 muzzle = Row(world, 3) + forward * barrel;
            // Velocity is set on the params returned for this file before the system is created
            // from the same file, sending the smoke along the barrel at 3 units.
            if (Vorna2::CDXParticleSystemParams* params = m_MapLists.m_pParticles->LoadPSParamsFromFile(
                    m_szShotParticles.c_str(), m_MapLists.m_pDevice))
                params->vVelocity = forward * 3.0f;
            D3DXMATRIX at;
            D3DXMatrixTranslation(&at, muzzle.x, muzzle.y, muzzle.z);
            m_MapLists.m_pParticles->CreateStandalonePS(m_MapLists.m_pDevice, m_szShotParticles.c_str(), &at, nullptr);
            PlaySound(m_szShotSound, muzzle, 40.0f, 80.0f);
        }
        return false;
    }
    case 2: {
        // s is negative here, so MoveFrame with -s moves the frame along +axis, the way opposite
        // the barrel.
        const float s = m_fTurnRate * -0.5f * frameTime;
        m_fRecoil += s;
        MoveFrame(frame, m_vRecoilAxis, -s);
        if (std::fabs(m_fRecoil) > 0.8f * barrel) {
            m_fRecoil = 0.0f;
            m_iAttackTurnStep = 3;
        }
        return false;
    }
    case 3:
        m_iAttackTurnStep = 4;
        if (shotResult == SHOT_MISSED)
            PlaySplash();
        else if (shotResult == SHOT_HIT)
            PlayExplosion();
        return false;
    default: {
        // s is positive here, so the frame moves back along -axis, toward where the recoil
        // started.
        const float s = m_fTurnRate * 0.4f * frameTime;
        m_fRecoil += s;
        MoveFrame(frame, m_vRecoilAxis, -s);
        if (std::fabs(m_fRecoil) > barrel) {
            m_fRecoil = 0.0f;
            return true;
        }
        return false;
    }
    }
}

// Plays a one-shot positional sound. Nothing plays when the sound system is closed, effects are
// muted or the name is empty, and a negative id means the sound was not created.
void CDX9KelBattleSystem::PlaySound(const std::string& file, const D3DXVECTOR3& position, float referenceDistance,
                                    float maxDistance) {
    Vorna2::COALSoundManager& sound = Vorna2::g_SoundManager;
    if (!sound.IsOpen() || sound.GetEffectsVolume() == 0.0f || file.empty()) return;
    D3DXMATRIX at;
    D3DXMatrixTranslation(&at, position.x, position.y, position.z);
    const int id = sound.CreateSound(file.c_str(), Vorna2::SOUND_TYPE_ONCE, nullptr, &at,
                                     referenceDistance, maxDistance);
    if (id >= 0) sound.PlaySound(id);
}

// The splash is placed past the target, 1.5 to 20 units along the horizontal line from attacker to
// target, then scattered up to 2 units in a random direction.
void CDX9KelBattleSystem::PlaySplash() {
    if (!m_MapLists.m_pParticles || !m_pAttackerScene || !m_pTargetScene) return;
    const D3DXVECTOR3 target = Row(m_pTargetScene->m_mWorld, 3);
    D3DXVECTOR3 dir = target - Row(m_pAttackerScene->m_mWorld, 3);
    dir.y = 0.0f;
    if (D3DXVec3Length(&dir) > 0.0f) D3DXVec3Normalize(&dir, &dir);
    const float along = CDX9KelUtils::GetRandomFloat(1.5f, 20.0f);
    const D3DXVECTOR3 scatter = CDX9KelUtils::GetRandomUnitVector();
    const float spread = CDX9KelUtils::GetRandomFloat(0.0f, 2.0f);
    const D3DXVECTOR3 at = target + dir * along + scatter * spread;
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, at.x, at.y, at.z);
    m_MapLists.m_pParticles->CreateStandalonePS(m_MapLists.m_pDevice, m_szSplashParticles.c_str(), &m, nullptr);
    PlaySound(m_szSplashSound, at, 60.0f, 25.0f);
}

// The explosion lands between the target's origin and one unit toward the attacker, on the
// horizontal, lifted by 0.1.
void CDX9KelBattleSystem::PlayExplosion() {
    if (!m_MapLists.m_pParticles || !m_pAttackerScene || !m_pTargetScene) return;
    const D3DXVECTOR3 target = Row(m_pTargetScene->m_mWorld, 3);
    D3DXVECTOR3 dir = Row(m_pAttackerScene->m_mWorld, 3) - target;
    dir.y = 0.0f;
    if (D3DXVec3Length(&dir) > 0.0f) D3DXVec3Normalize(&dir, &dir);
    // 1 minus a draw in [0, 1] keeps the spot within one unit of the target toward the attacker.
    const float toward = 1.0f - CDX9KelUtils::GetRandomFloat(0.0f, 1.0f);
    D3DXVECTOR3 at = target + dir * toward;
    at.y += 0.1f;
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, at.x, at.y, at.z);
    m_MapLists.m_pParticles->CreateStandalonePS(m_MapLists.m_pDevice, m_szExplosionParticles.c_str(), &m, nullptr);
    PlaySound(m_szExplosionSound, at, 80.0f, 40.0f);
}

// ---- round result ----

bool CDX9KelBattleSystem::BeginCalcRoundResult() {
    // Needs both sides' object lists. It takes over from any state, and a bombardment or attack
    // turn in progress is cut short.
    if (!m_MapLists.m_pGameObjects[0] || !m_MapLists.m_pGameObjects[1]) return false;
    g_Log.Write(LOG_INFO, "_________________________CDX9KelBattleSystem::BeginCalcRoundResult()\n");
    // An attack cut short by the end of the round puts its frames back, so
    // the next attack starts from the beginning with the model as it was.
    if (m_iState == BATTLE_SYSTEM_BOMBARDMENT || m_iState == BATTLE_SYSTEM_ATTACK_TURN) {
        RestoreEntry();
        m_iGunGroup = -1;
        m_iGunIndex = -1;
        m_fTurnSign = 0.0f;
        m_fRecoil = 0.0f;
    }
    m_iRoundIndex1 = -1;
    m_iRoundIndex2 = -1;
    m_iState = BATTLE_SYSTEM_ROUND_RESULT_1;
    return true;
}

// Applies op to one unit per call, first every unit of side 1, then one call for the change of
// side, then side 2. It returns true on the call that finishes side 2. Example: two units on side
// 1 and one on side 2 take four calls. A scene list shorter than its object list passes a null
// scene object, which the ops reject. The op's result is ignored.
bool CDX9KelBattleSystem::StepSides(bool (CDX9KelBattleSystem::*op)(GameObjectRecord*, Vorna2::CDX9KelSceneObject*)) {
    auto count = [](const BattleGameObjectList* list) { return list ? static_cast<int>(list->size()) : 0; };
    auto sceneAt = [](const BattleSceneObjectList* list, int i) -> Vorna2::CDX9KelSceneObject* {
        return list && i < static_cast<int>(list->size()) ? (*list)[i] : nullptr;
    };
    // Both indices at -1 mark a fresh pass, set by BeginCalcRoundResult and by the end of the
    // previous pass.
    if (m_iRoundIndex1 < 0 && m_iRoundIndex2 < 0) m_iRoundIndex1 = 0;
    const BattleGameObjectList* side1 = m_MapLists.m_pGameObjects[0];
    const BattleGameObjectList* side2 = m_MapLists.m_pGameObjects[1];
    if (m_iRoundIndex1 >= 0) {
        if (m_iRoundIndex1 < count(side1)) {
            (this->*op)((*side1)[m_iRoundIndex1], sceneAt(m_MapLists.m_pSceneObjects[0], m_iRoundIndex1));
            ++m_iRoundIndex1;
            return false;
        }
        // The change of side takes a frame of its own.
        m_iRoundIndex1 = -1;
        m_iRoundIndex2 = 0;
        return false;
    }
    if (m_iRoundIndex2 < count(side2)) {
        (this->*op)((*side2)[m_iRoundIndex2], sceneAt(m_MapLists.m_pSceneObjects[1], m_iRoundIndex2));
        ++m_iRoundIndex2;
    }
    if (m_iRoundIndex2 >= count(side2)) {
        m_iRoundIndex1 = -1;
        m_iRoundIndex2 = -1;
        return true;
    }
    return false;
}

// Pass 1 computes each unit's damage, water and death. Pass 2 runs only after every unit of both
// sides has finished pass 1, and updates sinking and fire effects.
void CDX9KelBattleSystem::ProcRoundResult() {
    if (m_iState == BATTLE_SYSTEM_ROUND_RESULT_1) {
        if (StepSides(&CDX9KelBattleSystem::CalcObjectRoundData)) m_iState = BATTLE_SYSTEM_ROUND_RESULT_2;
    } else if (m_iState == BATTLE_SYSTEM_ROUND_RESULT_2) {
        if (StepSides(&CDX9KelBattleSystem::UpdateObjectEffects)) m_iState = BATTLE_SYSTEM_IDLE;
    }
}

// Every hole at or below the waterline adds to active holes and to water each time this runs, so
// water keeps growing each round the hole stays open. Example: a hole of size 27 adds 2 active
// holes and 33.75 water.
void CDX9KelBattleSystem::CalcHoles(PartRecord* part) {
    if (!part) return;
    for (const HoleEntry& hole : part->m_stdvHoles) {
        if (!(hole.m_fHeight <= part->m_fWaterline)) continue;
        part->m_fActiveHoles += hole.m_fSize / 13.5f;
        part->m_fWaterWeight += hole.m_fSize * 1.25f;
    }
}

void CDX9KelBattleSystem::GrowFire(PartRecord* part) {
    if (!part) return;
    // Fire grows to 2.2 times its strength and is capped at the durability left. Example: 5
    // becomes 11, or 8 when only 8 durability remains.
    float fire = part->m_fFireStrength + part->m_fFireStrength * 1.2f;
    const float room = part->m_fDurability - part->m_fDamage;
    if (fire > room) fire = room;
    // A part already past its durability has nothing left to burn.
    if (!(fire > 0.0f)) fire = 0.0f;
    part->m_fFireStrength = fire;
}

void CDX9KelBattleSystem::ApplyFireDamage(PartRecord* part) {
    // A tenth of the fire strength becomes damage, after GrowFire has already grown it this round.
    if (part) part->m_fDamage += part->m_fFireStrength * 0.1f;
}

// A burning part is not repaired. The repair budget is displacement × 0.00025 × efficiency;
// example: 2000 and 0.8 give 0.4. That budget is removed from damage and then patches holes above
// the waterline in order. Holes fully covered are erased, the first one too large is shrunk by
// what is left, and patching stops there.
void CDX9KelBattleSystem::RepairPart(PartRecord* part, int displacement) {
    if (!part || part->m_fFireStrength > 0.0f) return;
    float repair = static_cast<float>(displacement) * 0.00025f * part->m_fEfficiency;
    if (!(repair > 0.0f)) repair = 0.0f;
    part->m_fDamage -= repair;
    if (part->m_fDamage < 0.0f) part->m_fDamage = 0.0f;
    float left = repair;
    bool patching = true;
    float underwater = 0.0f;
    // The index advances only when no hole was erased, since erasing shifts the next hole into
    // slot i.
    for (std::size_t i = 0; i < part->m_stdvHoles.size();) {
        HoleEntry& hole = part->m_stdvHoles[i];
        if (hole.m_fHeight <= part->m_fWaterline) {
            underwater += hole.m_fSize;
            ++i;
            continue;
        }
        if (patching) {
            if (hole.m_fSize <= left) {
                left -= hole.m_fSize;
                part->m_stdvHoles.erase(part->m_stdvHoles.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            hole.m_fSize -= left;
            left = 0.0f;
            patching = false;
        }
        ++i;
    }
    // Damage cannot be repaired below what the holes under water account for.
    if (underwater > part->m_fDamage && underwater < part->m_fDurability) part->m_fDamage = underwater;
}

// Readies every gun of the part for the next round. Bombard speed is scaled by the part's
// efficiency. Example: speed 4 at efficiency 0.6 gives 2, while a speed-1 gun fires only at
// efficiency 0.5 or more. A gun at or below the waterline cannot shoot, unless both heights are
// zero.
void CDX9KelBattleSystem::UpdateGunState(PartRecord* part) {
    if (!part) return;
    for (GunRecord& gun : part->m_stdvGuns) {
        gun.m_bReady = 1;
        gun.m_bCanShoot = 1;
        if (gun.m_iBombardSpeed == 1)
            gun.m_iCurrentBombardSpeed = part->m_fEfficiency >= 0.5f ? 1 : 0;
        else
            gun.m_iCurrentBombardSpeed = TruncToInt(static_cast<float>(gun.m_iBombardSpeed) * part->m_fEfficiency);
        if (gun.m_iCurrentBombardSpeed == 0) gun.m_bCanShoot = 0;
        if (!(part->m_fWaterline == 0.0f && gun.m_fHeight == 0.0f) && gun.m_fHeight <= part->m_fWaterline)
            gun.m_bCanShoot = 0;
    }
}

float CDX9KelBattleSystem::CalcHeelAngle(int displacement, float a, float b) {
    // Without a displacement it returns 4·pi, far above kRollLimit, so a sinkable ship with no
    // displacement dies by roll.
    if (displacement <= 0) return 4.0f * kPi;
    // Half the displacement is added to both sides before comparing, so small differences give
    // small angles. Example: displacement 1000 and water 100 against 0 give acos(500/600)/2 ≈
    // 0.293, positive because the first side is heavier.
    const float half = static_cast<float>(displacement) * 0.5f;
    const float a2 = a + half, b2 = b + half;
    const float hi = std::max(a2, b2), lo = std::min(a2, b2);
    if (!(hi > 0.0f)) return 0.0f;
    const float angle = std::acos(std::clamp(lo / hi, -1.0f, 1.0f)) * 0.5f;
    return b2 > a2 ? -angle : angle;
}

// Splits the six hull parts' water into sides (parts 0 to 2 against 3 to 5) and ends (parts 0 and
// 3 against 2 and 5), and sets both heel angles from them. Each waterline is raised by rise and
// shifted by halfBeam × sin(cross heel), up on parts 0 to 2 and down on 3 to 5, then clamped to
// [0, height]. With no water, nothing is changed and 0 is returned.
float CDX9KelBattleSystem::CalcFlooding(GameObjectRecord* object, float halfBeam) {
    if (!object || !object->m_pBattleData || !object->m_pMovementState) return 0.0f;
    BattleDataBlock& data = *object->m_pBattleData;
    std::vector<PartRecord>& hull = data.m_stdvDesignParts;
    if (hull.size() != kHullParts) return 0.0f;
    const float w[6] = {hull[0].m_fWaterWeight, hull[1].m_fWaterWeight, hull[2].m_fWaterWeight,
                        hull[3].m_fWaterWeight, hull[4].m_fWaterWeight, hull[5].m_fWaterWeight};
    const float right = w[3] + w[4] + w[5], left = w[0] + w[1] + w[2];
    const float bow = w[0] + w[3], stern = w[2] + w[5];
    const float total = left + right;
    if (!(total > 0.0f)) return 0.0f;
    MovementStateRecord& state = *object->m_pMovementState;
    // rise is hull part 1's freeboard scaled by water over displacement. Example: freeboard 4,
    // displacement 1000 and water 250 give 1.
    const float freeboard = hull[1].m_fHeight - hull[1].m_fDesignWaterline;
    const float rise = data.m_iDisplacement > 0 ? freeboard / static_cast<float>(data.m_iDisplacement) * total
                                                : freeboard;
    state.m_fFloodLevel = rise * 0.054f;
    state.m_fCrossHeel = CalcHeelAngle(data.m_iDisplacement, left, right);
    state.m_fLongitudinalHeel = CalcHeelAngle(data.m_iDisplacement, bow, stern);
    const float d = halfBeam * std::sin(state.m_fCrossHeel);
    for (std::size_t i = 0; i < kHullParts; ++i) {
        PartRecord& part = hull[i];
        float line = part.m_fDesignWaterline + rise + (i < 3 ? d : -d);
        if (line > part.m_fHeight) line = part.m_fHeight;
        if (!(line >= 0.0f)) line = 0.0f;
        part.m_fWaterline = line;
    }
    return total;
}

// Applies the first matching cause, in the order flood, roll, destruction, and never sets a unit
// alive again. Example: displacement 1000 floods at 920 water. It returns true for any unit with
// battle data, dead or not.
bool CDX9KelBattleSystem::DetectDeath(GameObjectRecord* object, float waterWeight) {
    if (!object || !object->m_pBattleData) return false;
    BattleDataBlock& data = *object->m_pBattleData;
    const std::string name = RecordText(object->m_Unit.m_szName);
    if (CanSink(object) && waterWeight >= static_cast<float>(data.m_iDisplacement) - kFloodMargin) {
        g_Log.Write(LOG_CONTINUE, "CDX9KelBattleSystem::DetectDeath : BATTLE_SYSTEM_DEATH_FLOOD : %s\n", name.c_str());
        data.m_bAlive = 0;
        data.m_iDeathKind = DEATH_FLOOD;
    } else if (CanSink(object) && std::fabs(object->m_pMovementState->m_fCrossHeel) > kRollLimit) {
        g_Log.Write(LOG_CONTINUE, "CDX9KelBattleSystem::DetectDeath : BATTLE_SYSTEM_DEATH_ROLL : %s\n", name.c_str());
        data.m_bAlive = 0;
        data.m_iDeathKind = DEATH_ROLL;
    } else if (GetConditionPercent(&data) <= 0) {
        g_Log.Write(LOG_CONTINUE, "CDX9KelBattleSystem::DetectDeath : BATTLE_SYSTEM_DEATH_DESTRUCTION : %s\n",
                    name.c_str());
        data.m_bAlive = 0;
        data.m_iDeathKind = DEATH_DESTRUCTION;
    }
    return true;
}

// Runs one unit's round in three passes. The first pass sets part efficiency, grows fires and
// counts flooded holes. The second drains water with the pumps. The third suppresses fire, repairs
// parts and spreads the water over the hull by holes. Death is checked after the passes and again
// after flooding, reserve areas and speed are recomputed for ships with a hull frame.
bool CDX9KelBattleSystem::CalcObjectRoundData(GameObjectRecord* object, Vorna2::CDX9KelSceneObject* sceneObject) {
    if (!object || !sceneObject || !object->m_pBattleData) return false;
    BattleDataBlock& data = *object->m_pBattleData;
    g_Log.Write(LOG_INFO, "CDX9KelBattleSystem::CalcObjectRoundData : %s\n",
                RecordText(object->m_Unit.m_szName).c_str());
    const bool canFlood = CanFlood(object);
    const float training = data.m_fCrewTraining;

    Trace("FIRST PASS\n");
    // holesSum starts at 6, one per hull part, to match the +1 per part in the third pass. Six
    // parts then share exactly waterSum, and the divisor is never 0.
    float efficiencySum = 0.0f, fireSum = 0.0f, holesSum = 6.0f, waterSum = 0.0f;
    auto burn = [&](PartRecord& part) {
        if (part.m_fFireStrength > 0.0f) {
            GrowFire(&part);
            ApplyFireDamage(&part);
            Trace("FireStrength : %f\n", part.m_fFireStrength);
            fireSum += part.m_fFireStrength;
        }
    };
    Trace("TOWERS\n");
    for (std::size_t i = 0; i < data.m_stdvMGTowers.size(); ++i) {
        PartRecord& part = data.m_stdvMGTowers[i];
        Trace("tower num : %zu\n", i);
        // Example: training 1, damage 20 of 100 and fire 10 of 100 give 0.7; negative or NaN
        // efficiencies become 0.
        float e = training - Ratio(part.m_fDamage, part.m_fDurability) -
                  Ratio(part.m_fFireStrength, part.m_fDurability);
        if (!(e >= 0.0f)) e = 0.0f;
        part.m_fEfficiency = e;
        Trace("EfficiencyFactor : %f\n", e);
        efficiencySum += e;
        burn(part);
    }
    Trace("HULL\n");
    for (std::size_t i = 0; i < data.m_stdvDesignParts.size(); ++i) {
        PartRecord& part = data.m_stdvDesignParts[i];
        Trace("hull num : %zu\n", i);
        // Hull efficiency also loses the part's water as a fraction of its buoyancy.
        float e = training - (Ratio(part.m_fWaterWeight, part.m_fBuoyancy) + Ratio(part.m_fDamage, part.m_fDurability) +
                              Ratio(part.m_fFireStrength, part.m_fDurability));
        if (!(e >= 0.0f)) e = 0.0f;
        part.m_fEfficiency = e;
        Trace("EfficiencyFactor : %f\n", e);
        efficiencySum += e;
        burn(part);
        if (canFlood) {
            CalcHoles(&part);
            Trace("Active Holes : %f\n", part.m_fActiveHoles);
            Trace("Water Weight : %f\n", part.m_fWaterWeight);
            holesSum += part.m_fActiveHoles;
            waterSum += part.m_fWaterWeight;
        }
    }
    const std::size_t partCount = data.m_stdvMGTowers.size() + data.m_stdvDesignParts.size();
    // A unit with neither towers nor hull parts works at no efficiency.
    const float efficiency = partCount > 0 ? efficiencySum / static_cast<float>(partCount) : 0.0f;
    Trace("Sum Efficiency Factor : %f\n", efficiency);
    Trace("Sum Water Weight : %f\n", waterSum);

    // Pumps given as nothing (or less) neither drain nor put out fires.
    const float pumps = data.m_fPumps > 0.0f ? data.m_fPumps : 0.0f;
    if (canFlood) {
        Trace("SECOND PASS - drainage\n");
        Trace("Pomp : %f\n", data.m_fPumps);
        float drained = 0.0f;
        for (PartRecord& part : data.m_stdvDesignParts) {
            if (!(part.m_fWaterWeight > 0.0f)) continue;
            // Each flooded part drains its share of the pumps. Example: 60 of 200 water, pumps 50
            // and efficiency 0.8 give 12. A part never loses more water than it holds.
            const float drainage = part.m_fWaterWeight / waterSum * pumps * efficiency;
            Trace("Drainage : %f\n", drainage);
            if (part.m_fWaterWeight < drainage) {
                drained += part.m_fWaterWeight;
                part.m_fWaterWeight = 0.0f;
            } else {
                part.m_fWaterWeight -= drainage;
                drained += drainage;
            }
        }
        waterSum -= drained;
        if (!(waterSum > 0.0f)) waterSum = 0.0f;
    }

    Trace("THIRD PASS\n");
    auto suppress = [&](PartRecord& part) {
        if (part.m_fFireStrength > 0.0f) {
            // Suppression splits pumps × 0.1 × efficiency over burning parts by their share of the
            // total fire.
            const float s = Ratio(part.m_fFireStrength, fireSum) * pumps * 0.1f * efficiency;
            Trace("Suppression : %f\n", s);
            part.m_fFireStrength -= s;
            if (!(part.m_fFireStrength > 0.0f)) part.m_fFireStrength = 0.0f;
        }
        // Repair runs after suppression, so a fire put out this pass lets the part be repaired in
        // the same round.
        if (part.m_fDamage > 0.0f) RepairPart(&part, data.m_iDisplacement);
    };
    for (std::size_t i = 0; i < data.m_stdvMGTowers.size(); ++i) {
        Trace("towers num : %zu\n", i);
        suppress(data.m_stdvMGTowers[i]);
        UpdateGunState(&data.m_stdvMGTowers[i]);
    }
    Trace("Sum Water Weight : %f\n", waterSum);
    Trace("Sum Active Holes : %f\n", holesSum);
    for (PartRecord& part : data.m_stdvDesignParts) {
        suppress(part);
        if (canFlood) {
            // Example: 300 water, 10 total holes from six parts and a part with 2 active holes
            // gets 90. Water above a part's buoyancy is dropped, not passed to other parts.
            float water = (part.m_fActiveHoles + 1.0f) * (waterSum / holesSum);
            if (water > part.m_fBuoyancy) water = part.m_fBuoyancy;
            if (!(water > 0.0f)) water = 0.0f;
            part.m_fWaterWeight = water;
            Trace("water weight : %f\n", water);
        }
    }
    // This check uses the water after drainage and runs for forts too, which can die only by
    // destruction.
    DetectDeath(object, waterSum);

    // Forts stop here, keeping last round's waterlines, reserve areas and speed.
    if (!object->m_pMovementState) return true;
    // Flooding and speed need the hull's beam from the model's "hull" frame.
    Vorna2::CDX9KelModel* model = sceneObject->m_Models.empty() ? nullptr : sceneObject->m_Models.back();
    D3DXFRAME* hullFrame = nullptr;
    Vorna2::CDX9KelBoundsRecord* hullRecord = nullptr;
    if (!model || !Vorna2::CDX9KelModel::FindFrameByName("hull", model->m_pFrameRoot, model->m_pBounds, &hullFrame,
                                                           &hullRecord) ||
        !hullRecord)
        return false;
    // The hull frame's mesh may hang below it: then its first child's box
    // is the hull's, as for the physical manager.
    const Vorna2::CDX9KelBoundsRecord* box =
        hullFrame && hullFrame->pFrameFirstChild && hullRecord->m_pChild ? hullRecord->m_pChild : hullRecord;
    // Half beam is the hull box's x extent halved, in metres, and drives the cross-heel waterline
    // shift.
    const float halfBeam = (box->m_vBoxMax.x - box->m_vBoxMin.x) * 0.5f * kMetresPerUnit;
    Trace("FLOODING\n");
    waterSum = CalcFlooding(object, halfBeam);
    Trace("AFTER FLOODING\n");
    for (PartRecord& part : data.m_stdvDesignParts) {
        UpdateGunState(&part);
        if (part.m_fWaterline > part.m_fHeight) part.m_fWaterline = part.m_fHeight;
        // Reserve area is dry height times length. Example: height 6, waterline 2 and length 30
        // give 120. Next round's hit candidates and hit chance read it.
        const float reserve = (part.m_fHeight - part.m_fWaterline) * part.m_fLength;
        part.m_fReserveArea = reserve > 0.0f ? reserve : 0.0f;
    }
    data.m_fTotalReserveArea =
        SumReserve(data.m_stdvMGTowers) + SumReserve(data.m_stdvDesignParts) + SumReserve(data.m_stdvPipes);
    if (object->m_pMovement) {
        float pipeDurability = 0.0f, pipeDamage = 0.0f;
        for (std::size_t i = 0; i < data.m_stdvPipes.size(); ++i) {
            pipeDurability += data.m_stdvPipes[i].m_fDurability;
            pipeDamage += data.m_stdvPipes[i].m_fDamage;
            Trace("pipe %zu damage %f\n", i, pipeDamage);
        }
        // With no pipes the divisor becomes 1, so undamaged pipe durability gives the full pipe
        // term.
        if (!(pipeDurability > 0.0f)) pipeDurability = 1.0f;
        const float water = Ratio(waterSum, static_cast<float>(data.m_iDisplacement));
        // Water weighs 80 percent and pipe damage 20 percent. Example: a quarter of the
        // displacement flooded and pipes half damaged give 0.8 × 0.75 + 0.2 × 0.5 = 0.7 of base
        // speed.
        object->m_pMovement->m_fSpeedLimit = object->m_pMovement->m_fBaseSpeed *
                                             (0.8f * (1.0f - water) + 0.2f * (1.0f - pipeDamage / pipeDurability));
    }
    // Checked again with the flooded waterlines and heel, so a ship can now die by roll.
    DetectDeath(object, waterSum);
    return true;
}

// Lists a dead sinkable unit for sinking. For every other unit, rebuilds its fire particles: old
// fire systems are removed and one is added for each burning hull part. Dead units that cannot
// sink keep getting fire updates.
bool CDX9KelBattleSystem::UpdateObjectEffects(GameObjectRecord* object, Vorna2::CDX9KelSceneObject* sceneObject) {
    if (!object || !sceneObject || !object->m_pBattleData) return false;
    if (!object->m_pBattleData->m_bAlive && CanSink(object)) {
        // A wreck still on the map at the next round is listed once.
        if (std::find(m_stdvSinking.begin(), m_stdvSinking.end(), sceneObject) == m_stdvSinking.end())
            m_stdvSinking.push_back(sceneObject);
        return true;
    }
    if (!m_MapLists.m_pParticles) return true;
    Vorna2::CDXParticleSystemList* list = sceneObject->m_pParticleSystems;
    if (!list) {
        int index = -1;
        // The list is created on first need and tied to the scene object's visibility flag; if
        // creation fails, the unit gets no fire effects.
        list = m_MapLists.m_pParticles->CreateList(&sceneObject->m_bVisible, &index);
        sceneObject->m_pParticleSystems = list;
        if (!list) return true;
    }
    // Particle systems carry the file-name part of their INI file.
    const std::string& fireFile = m_szFireParticles;
    // When no separator is found, npos + 1 wraps to 0 and the whole name is kept.
    const std::string fireList = fireFile.substr(fireFile.find_last_of("\\/") + 1);
    // Walking from the end means an entry removed at i cannot shift any entry still to be visited.
    for (int i = static_cast<int>(list->m_Systems.size()) - 1; i >= 0; --i) {
        const Vorna2::CDXParticleSystem* ps = list->m_Systems[i];
        if (ps && ps->m_pParams && fireList == ps->m_pParams->szFileName)
            m_MapLists.m_pParticles->DeletePSFromList(list, i);
    }
    D3DXVECTOR3 offset(-1.0f, 0.1f, 1.0f);
    D3DXVec3Normalize(&offset, &offset);
    D3DXMATRIX local;
    // Every fire system sits at the same offset from the unit's origin, so several burning parts
    // stack in one spot.
    D3DXMatrixTranslation(&local, offset.x * 0.3f, offset.y, offset.z * 0.3f);
    for (const PartRecord& part : object->m_pBattleData->m_stdvDesignParts)
        if (part.m_fFireStrength > 0.0f)
            m_MapLists.m_pParticles->CreateListPSInList(m_MapLists.m_pDevice, list, m_szFireParticles.c_str(), &local,
                                                         &sceneObject->m_mWorld);
    return true;
}

} // namespace VornaCampaign
