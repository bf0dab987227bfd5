// Scenario and duel saves between the running game and the save image: the
// writers gather every block from the game, the file is written whole under
// a temporary name and renamed over the save; the first load call reads and
// checks the whole file before anything of the running game changes, the
// second applies it.
#include <tinyxml.h>

#include <algorithm>
#include <cstring>

#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/CDX9KelScene.h"
#include "engine3/core/CDX9KelUtils.h"
#include "engine3/core/SafeXml.h"
#include "engine3/core/XMLReaders.h"
#include "engine3/core/scene/CDX9KelSceneObject.h"
#include "engine3/world/physics/CDX9KelPhysicalObjectShip.h"
#include "platform/os/Paths.h"
#include "seabattle/battle/CVR3GAMEAnimatedShip.h"
#include "seabattle/battle/CVR3GAMEArtilleryShip.h"
#include "seabattle/battle/CVR3GAMEBattleMap.h"
#include "seabattle/battle/CVR3GAMEBattleMapPlayer.h"
#include "seabattle/battle/CVR3GAMEBattleMapPlayerDirector.h"
#include "seabattle/battle/CVR3GAMEBattleMapShip.h"
#include "seabattle/battle/CVR3GAMEBattleMapShipsColumn.h"
#include "seabattle/battle/CVR3GAMEBattleSystemShip.h"
#include "seabattle/battle/CVR3GAMEComputerPlayerBaseBehaviour.h"
#include "seabattle/battle/CVR3GAMEComputerPlayerBehaviourOne.h"
#include "seabattle/battle/CVR3GAMEMovementShip.h"
#include "seabattle/game/CVR3GAMEBaseMap.h"
#include "seabattle/game/CVR3GAMEDuel.h"
#include "seabattle/game/CVR3GAMEHarbourMap.h"
#include "seabattle/game/CVR3GAMEHarbourMapPlayer.h"
#include "seabattle/game/CVR3GAMEHarbourMapPlayerDirectorHuman.h"
#include "seabattle/game/CVR3GAMEIO.h"
#include "seabattle/game/CVR3GAMEInformationShip.h"
#include "seabattle/game/CVR3GAMESaveImage.h"
#include "seabattle/game/CVR3GAMEScenario.h"
#include "seabattle/game/CVR3GAMEShipType.h"

using namespace Vorna3D;

namespace SeaBattle {

namespace {

// Moves the running game's battle and harbour state to and from save records: the Write functions
// fill records from ships, columns, behaviours and directors, and the Read functions rebuild the
// live objects from them. Columns refer to ships by names cut to kShipNameLength, and behaviour
// records refer to columns by their index in the player's column list. Columns must therefore be
// rebuilt in saved order before the records are read back. A load is two calls: one with a name
// checks everything and keeps a pending save, and one without a name applies it. kNone marks an
// absent index or selection.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// The float's bits go into the word unchanged, and WordFloat reverses it, so column values survive
// the save exactly.
uint32_t FloatWord(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return u;
}
float WordFloat(uint32_t u) {
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

// The line of a save file that was not written: a temporary file that could
// not be made keeps the line of a file not opened; a write that failed after
// the open (a full disk) or a finished file not renamed over the save says so,
// with the system's reason.
void LogSaveNotWritten(const char* caller, const std::string& path, const Platform::WriteFailure& failure) {
    using Step = Platform::WriteFailure::Step;
    // Any step other than Write or Rename, such as Open, is logged as a file that was not opened.
    if (failure.step != Step::Write && failure.step != Step::Rename) {
        g_Log.Write(3, "%s%s%s%s", caller, " : not open file : ", path.c_str(), " \n");
        return;
    }
    g_Log.Write(3, "%s%s%s%s%s%s", caller,
                failure.step == Step::Write ? " : write failed in file : " : " : not renamed over file : ",
                path.c_str(), " : ", Platform::WriteFailureReason(failure).c_str(), " \n");
}

std::string SaveTime() {
    // The buffer starts zeroed, so if nothing is written into it the time is an empty string.
    char buffer[64] = {};
    CDX9KelUtils::GetDateTimeString(buffer);
    return buffer;
}

std::string EnvironmentName(const CVR3GAMEBaseMap& map) {
    // An empty name makes the loaders pass no imposed environment, so the map picks one of its own
    // at random.
    return map.m_pEnvironment ? map.m_pEnvironment->m_strName : std::string();
}

CVR3GAMEHarbourMapPlayerDirectorHuman* HarbourHuman(CVR3GAMEHarbourMap* map, const std::string& name) {
    CVR3GAMEHarbourMapPlayerDirector* d = map ? map->GetDirector(name.c_str()) : nullptr;
    // Kind 0 marks a human director; the dynamic cast still gives null if the object is of another
    // class.
    return d && d->m_iKind == 0 ? dynamic_cast<CVR3GAMEHarbourMapPlayerDirectorHuman*>(d) : nullptr;
}

CVR3GAMEHarbourMapPlayerDirectorComputer* HarbourComputer(CVR3GAMEHarbourMap* map, const std::string& name) {
    CVR3GAMEHarbourMapPlayerDirector* d = map ? map->GetDirector(name.c_str()) : nullptr;
    // Kind 1 marks a computer director, checked the same way.
    return d && d->m_iKind == 1 ? dynamic_cast<CVR3GAMEHarbourMapPlayerDirectorComputer*>(d) : nullptr;
}

CVR3GAMEComputerPlayerBaseBehaviour* BehaviourOf(CVR3GAMEBattleMapPlayerDirector* d) {
    // The director must not be null. A human's current behaviour and a computer's behaviour are
    // both read as the base behaviour type.
    if (d->IsHuman()) return static_cast<CVR3GAMEBattleMapPlayerDirectorHuman*>(d)->m_pCurrentBehaviour;
    return static_cast<CVR3GAMEBattleMapPlayerDirectorComputer*>(d)->m_pBehaviour;
}

CVR3GAMEBattleMapPlayerDirectorComputer* BattleComputer(CVR3GAMEBattleMap* map, const std::string& name) {
    CVR3GAMEBattleMapPlayerDirector* d = map ? map->GetPlayerDirector(&name) : nullptr;
    // The cast is static, resting on IsHuman alone.
    return d && !d->IsHuman() ? static_cast<CVR3GAMEBattleMapPlayerDirectorComputer*>(d) : nullptr;
}

int ColumnNumber(const CVR3GAMEBattleMapPlayer* player, const CVR3GAMEBattleMapShipsColumn* column) {
    const auto& list = player->m_stdvColumns;
    const auto it = std::find(list.begin(), list.end(), column);
    // A column not in the list gives the list's size. With three columns, a column that is not
    // found is written as 3, which ReadRecords then leaves unlinked.
    return it == list.end() ? static_cast<int>(list.size()) : static_cast<int>(it - list.begin());
}

SVR3SaveBehaviourRecord RecordOf(const CVR3GAMEBattleMapPlayer* player, const BehaviourColumnRecord* r) {
    SVR3SaveBehaviourRecord out;
    // A record without a column, or whose column has no ships left, is written as empty, and its
    // other fields keep their defaults.
    out.Empty = !r->m_pColumn || r->m_pColumn->m_stdvBattleShips.empty() ? 1 : 0;
    if (out.Empty) return out;
    out.Column = static_cast<uint32_t>(ColumnNumber(player, r->m_pColumn));
    out.Strength = r->m_fStrength;
    out.Kind = static_cast<uint32_t>(r->m_iKind);
    return out;
}

bool WriteRecords(const CVR3GAMEBattleMapPlayer* player, const std::vector<BehaviourColumnRecord*>& list,
                  std::vector<SVR3SaveBehaviourRecord>& out) {
    for (const BehaviourColumnRecord* r : list) {
        // A null record stops the write, and the records already pushed stay in out.
        if (!r) return false;
        out.push_back(RecordOf(player, r));
    }
    return true;
}

// The saved records replace the behaviour's lists: every record goes back
// to the pool first, then each saved one takes a record from it. A column
// number past the player's list leaves the record unlinked.
void ReadRecords(CVR3GAMEComputerPlayerBaseBehaviour* b, const CVR3GAMEBattleMapPlayer* player,
                 const SVR3SaveBattleSide& side) {
    // Both lists give their records back to the free pool before any saved record is taken, so
    // records are reused rather than allocated afresh.
    for (auto* list : {&b->m_stdvColumns, &b->m_stdvWithdrawnColumns}) {
        for (BehaviourColumnRecord* r : *list)
            if (r) b->m_stdvFreeColumns.push_back(r);
        list->clear();
    }
    const auto take = [&](const SVR3SaveBehaviourRecord& saved) {
        BehaviourColumnRecord* r = b->GetFreeIntellColumn();
        // An empty saved record still takes a pool record, but sets none of its fields.
        if (!saved.Empty) {
            r->m_iKind = static_cast<int32_t>(saved.Kind);
            r->m_fStrength = saved.Strength;
            r->m_pColumn = saved.Column < player->m_stdvColumns.size() ? player->m_stdvColumns[saved.Column] : nullptr;
        }
        return r;
    };
    // Records go back in saved order, so positions saved as role indices point at the same records
    // again.
    for (const auto& saved : side.Records) b->m_stdvColumns.push_back(take(saved));
    for (const auto& saved : side.WithdrawnRecords) b->m_stdvWithdrawnColumns.push_back(take(saved));
}

} // namespace

// ---- ships ----

bool CVR3GAMEIO::WriteBattleMapShip(const CVR3GAMEBattleMapShip* pShip, SVR3SaveShip& out) {
    // Every part pointer is required, because each part gives one of the six file names.
    if (!pShip || !pShip->m_pSceneObject || !pShip->m_pAnimatedShip || !pShip->m_pMovementShip ||
        !pShip->m_pBattleShip || !pShip->m_pArtilleryShip || !pShip->m_pInfoShip)
        return false;
    out.Files[SVR3SaveShip::FILE_SCENE] = pShip->m_pSceneObject->m_strName;
    out.Files[SVR3SaveShip::FILE_ANIMATED] = pShip->m_pAnimatedShip->m_strName;
    out.Files[SVR3SaveShip::FILE_MOVEMENT] = pShip->m_pMovementShip->m_strName;
    out.Files[SVR3SaveShip::FILE_BATTLE] = pShip->m_pBattleShip->Name;
    out.Files[SVR3SaveShip::FILE_ARTILLERY] = pShip->m_pArtilleryShip->m_strName;
    out.Files[SVR3SaveShip::FILE_INFO] = pShip->m_pInfoShip->m_strName;
    out.Name = pShip->m_strName;
    // The world matrix is copied as 16 floats starting at _11; ReadBattleMapShip copies them back
    // the same way.
    std::memcpy(out.World.data(), &pShip->m_pSceneObject->m_mWorld._11, sizeof(float) * 16);
    if (const CDX9KelPhysicalObjectShip* body = pShip->m_pPhysicalObject) {
        // Slot 0 holds the main body and slots 1 to 4 hold auxiliary bodies 0 to 3. A missing body
        // leaves its slot as the record's default.
        for (size_t i = 0; i < 5; ++i) {
            const CDX9KelPhysicalBody* b = i == 0 ? body->GetMainBody() : body->GetAuxBody(i - 1);
            if (!b) continue;
            out.Bodies[i] = {b->m_vVelocity.x, b->m_vVelocity.y, b->m_vVelocity.z, b->m_fExtraMass};
        }
    }
    const CVR3GAMEMovementShip& m = *pShip->m_pMovementShip;
    // The 16 movement values go in a fixed order, which the pointer table in ReadBattleMapShip
    // must follow.
    out.Movement = {m.m_fMaxForce,      m.m_fTargetForce,  m.m_fForce,        m.m_fForceRate,
                    m.m_fMaxSpeed,      m.m_fMinSpeed,     m.m_fSpeed,        m.m_fOrderedSpeed,
                    m.m_fMaxRudderAngle, m.m_fMaxRotAngle, m.m_fRudderAngle,  m.m_fOrderedRudderAngle,
                    m.m_fRudderRate,    m.m_fRouteSpeed,   m.m_fTurnLimit,    m.m_fHandRudderAngle};
    const CVR3GAMEBattleSystemShip& d = *pShip->m_pBattleShip;
    out.Gunpowder = d.Gunpowder;
    out.Damage = {d.CrewTraining,  d.CrewExperience, d.AboveWaterArea, d.Efficiency,   d.TotalFire,
                  d.ActiveHoles,   d.TotalWater,     d.TotalDamage,    d.DamagePercent, d.FirePercent,
                  d.WaterPercent,  d.Heel,           d.Trim,           d.ArmourRating, d.ArtilleryRating};
    using S = CVR3GAMEBattleSystemShip;
    // Only seven named entries of the gun count table are saved, and they are restored to the same
    // entries.
    const int counts[7] = {S::PORT_MAIN_CURRENT, S::STARBOARD_MAIN_CURRENT, S::PORT_OTHER_CURRENT,
                           S::STARBOARD_OTHER_CURRENT, S::PART6_CURRENT, S::PART7_CURRENT, S::PART8_CURRENT};
    for (size_t i = 0; i < 7; ++i) out.GunCounts[i] = d.GunCounts[counts[i]];
    // Without a battle map the time is 0, so landing times are measured from 0.
    const DWORD now = m_pBattleMap ? m_pBattleMap->m_GameTimer.m_dwGameTime : 0;
    // A null part fails the whole ship.
    for (const CBattleSystemShipPart* p : d.Parts) {
        if (!p) return false;
        SVR3SavePart part;
        part.Area = p->Area;
        part.Efficiency = p->Efficiency;
        part.DamageTaken = p->DamageTaken;
        part.Fire = p->Fire;
        part.Active = p->Active ? 1 : 0;
        part.Reloading = p->Reloading ? 1 : 0;
        part.Waterline = p->Waterline;
        part.Water = p->Water;
        for (const CBattleSystemShipGun& g : p->Guns) {
            SVR3SaveGun gun;
            gun.Shells = g.Shells;
            gun.CurrentRecharge = g.CurrentRecharge;
            // The gap since landing is stored rather than the time itself: a game time of 12000
            // and a landing at 11500 give 500. A landing time of 0, or a landing at this exact
            // time, is stored as 0.
            gun.SinceLanding = g.LandingTime == 0 ? 0 : static_cast<uint32_t>(now - g.LandingTime);
            gun.DamageDealt = g.DamageDealt;
            gun.Active = g.Active ? 1 : 0;
            gun.Reloading = g.Reloading ? 1 : 0;
            part.Guns.push_back(gun);
        }
        for (const ShipHole& h : p->Holes) part.Holes.push_back({h.Height, h.Size, h.WaterFactor});
        out.Parts.push_back(std::move(part));
    }
    return true;
}

bool CVR3GAMEIO::WriteBattleMapShipsVector(const std::vector<CVR3GAMEBattleMapShip*>& ships,
                                           std::vector<SVR3SaveShip>& out, bool skipLost) {
    for (const CVR3GAMEBattleMapShip* s : ships) {
        // A null ship is not skipped, so it reaches WriteBattleMapShip and fails.
        if (s && skipLost && (s->m_bSunk || s->m_bSold)) continue;
        // The entry is added before it is filled, so a failure leaves a partly filled last entry
        // in out.
        out.emplace_back();
        if (!WriteBattleMapShip(s, out.back())) {
            g_Log.Write(3, "CVR3GAMEIO::WriteBattleMapShipsVector() : failed WriteBattleMapShip() \n");
            return false;
        }
    }
    return true;
}

CVR3GAMEBattleMapShip* CVR3GAMEIO::ReadBattleMapShip(const SVR3SaveShip& saved, bool inBattle) {
    // The builder takes the files in the ship element's order.
    const std::string files[6] = {saved.Files[SVR3SaveShip::FILE_SCENE],     saved.Files[SVR3SaveShip::FILE_MOVEMENT],
                                  saved.Files[SVR3SaveShip::FILE_ANIMATED],  saved.Files[SVR3SaveShip::FILE_BATTLE],
                                  saved.Files[SVR3SaveShip::FILE_ARTILLERY], saved.Files[SVR3SaveShip::FILE_INFO]};
    D3DXMATRIX world;
    std::memcpy(&world._11, saved.World.data(), sizeof(float) * 16);
    // The ship is made at the saved world matrix; its saved dynamic values are applied afterwards.
    CVR3GAMEBattleMapShip* ship = CreateBattleShipFromFiles(files, world, inBattle);
    if (!ship) {
        g_Log.Write(3, "CVR3GAMEIO::ReadBattleMapShip() : pBattleMapShip->Init() failed\n");
        return nullptr;
    }
    ship->m_strName = saved.Name;
    CVR3GAMEBattleSystemShip& d = *ship->m_pBattleShip;
    // The record must fit the ship its files make: the same parts and guns.
    bool fits = saved.Parts.size() == d.Parts.size();
    for (size_t i = 0; fits && i < d.Parts.size(); ++i)
        fits = d.Parts[i] && d.Parts[i]->Guns.size() == saved.Parts[i].Guns.size();
    if (!fits) {
        g_Log.Write(3, "CVR3GAMEIO::ReadBattleMapShip() : damage record does not fit the ship's files : %s\n",
                    saved.Name.c_str());
        DeleteBattleShip(ship);
        return nullptr;
    }
    if (CDX9KelPhysicalObjectShip* body = ship->m_pPhysicalObject) {
        for (size_t i = 0; i < 5; ++i) {
            CDX9KelPhysicalBody* b = i == 0 ? body->GetMainBody() : body->GetAuxBody(i - 1);
            if (!b) continue;
            b->m_vVelocity = D3DXVECTOR3(saved.Bodies[i][0], saved.Bodies[i][1], saved.Bodies[i][2]);
            // The previous velocity is set equal to the restored one, so both hold the saved
            // value.
            b->m_vPrevVelocity = b->m_vVelocity;
            b->m_fExtraMass = saved.Bodies[i][3];
        }
    }
    CVR3GAMEMovementShip& m = *ship->m_pMovementShip;
    float* movement[16] = {&m.m_fMaxForce,       &m.m_fTargetForce,  &m.m_fForce,        &m.m_fForceRate,
                           &m.m_fMaxSpeed,       &m.m_fMinSpeed,     &m.m_fSpeed,        &m.m_fOrderedSpeed,
                           &m.m_fMaxRudderAngle, &m.m_fMaxRotAngle,  &m.m_fRudderAngle,  &m.m_fOrderedRudderAngle,
                           &m.m_fRudderRate,     &m.m_fRouteSpeed,   &m.m_fTurnLimit,    &m.m_fHandRudderAngle};
    // The same 16-entry order as in WriteBattleMapShip.
    for (size_t i = 0; i < 16; ++i) *movement[i] = saved.Movement[i];
    m.m_bForceResend = true;
    d.Gunpowder = saved.Gunpowder;
    float* damage[15] = {&d.CrewTraining, &d.CrewExperience, &d.AboveWaterArea, &d.Efficiency,   &d.TotalFire,
                         &d.ActiveHoles,  &d.TotalWater,     &d.TotalDamage,    &d.DamagePercent, &d.FirePercent,
                         &d.WaterPercent, &d.Heel,           &d.Trim,           &d.ArmourRating, &d.ArtilleryRating};
    for (size_t i = 0; i < 15; ++i) *damage[i] = saved.Damage[i];
    using S = CVR3GAMEBattleSystemShip;
    const int counts[7] = {S::PORT_MAIN_CURRENT, S::STARBOARD_MAIN_CURRENT, S::PORT_OTHER_CURRENT,
                           S::STARBOARD_OTHER_CURRENT, S::PART6_CURRENT, S::PART7_CURRENT, S::PART8_CURRENT};
    for (size_t i = 0; i < 7; ++i) d.GunCounts[counts[i]] = saved.GunCounts[i];
    const DWORD now = m_pBattleMap ? m_pBattleMap->m_GameTimer.m_dwGameTime : 0;
    for (size_t i = 0; i < d.Parts.size(); ++i) {
        CBattleSystemShipPart& p = *d.Parts[i];
        const SVR3SavePart& sp = saved.Parts[i];
        p.Area = sp.Area;
        p.Efficiency = sp.Efficiency;
        p.DamageTaken = sp.DamageTaken;
        p.Fire = sp.Fire;
        p.Active = sp.Active != 0;
        p.Reloading = sp.Reloading != 0;
        p.Waterline = sp.Waterline;
        p.Water = sp.Water;
        for (size_t k = 0; k < p.Guns.size(); ++k) {
            CBattleSystemShipGun& g = p.Guns[k];
            const SVR3SaveGun& sg = sp.Guns[k];
            g.Shells = sg.Shells;
            g.CurrentRecharge = sg.CurrentRecharge;
            g.DamageDealt = sg.DamageDealt;
            g.Active = sg.Active != 0;
            g.Reloading = sg.Reloading != 0;
            // A gun reloads once its shot has landed. The shot queue is not
            // saved: a gun that was reloading finishes its reload, counted
            // from its landing or, for a shell still in flight, from now.
            g.ShotLanded = g.Reloading;
            // With a game time of 20000 and 500 saved, the landing becomes 19500; with 0 saved, a
            // reloading gun lands now and any other gun gets 0.
            g.LandingTime = sg.SinceLanding != 0 ? now - sg.SinceLanding : (g.Reloading ? now : 0);
        }
        // Saved holes replace every hole the new ship was built with.
        p.Holes.clear();
        for (const auto& h : sp.Holes) p.Holes.push_back(ShipHole{h[0], h[1], h[2]});
    }
    d.DamageStateValid = false;
    // The animated ship's damage level follows the restored damage percent.
    if (ship->m_pAnimatedShip) ship->m_pAnimatedShip->UpdateDamageLevel(d.DamagePercent);
    return ship;
}

bool CVR3GAMEIO::ReadBattleMapShipsVector(const std::vector<SVR3SaveShip>& ships, bool inBattle,
                                          std::vector<CVR3GAMEBattleMapShip*>& out) {
    for (const SVR3SaveShip& saved : ships) {
        CVR3GAMEBattleMapShip* ship = ReadBattleMapShip(saved, inBattle);
        if (!ship) {
            g_Log.Write(3, "CVR3GAMEIO::ReadBattleMapShipsVector() : failed ReadBattleMapShip() \n");
            // Every ship in out is deleted, so the callers pass an empty vector and get either all
            // ships or none.
            for (CVR3GAMEBattleMapShip* made : out) DeleteBattleShip(made);
            out.clear();
            return false;
        }
        out.push_back(ship);
    }
    return true;
}

bool CVR3GAMEIO::SaveShipFilesExist(const std::vector<SVR3SaveShip>& ships) const {
    static const EFolder folders[SVR3SaveShip::FILE_COUNT] = {FOLDER_SCENE_OBJECTS,    FOLDER_ANIMATED_OBJECTS,
                                                              FOLDER_MOVEMENT_OBJECTS, FOLDER_BATTLE_OBJECTS,
                                                              FOLDER_ARTILLERY_OBJECTS, FOLDER_INFORMATION_OBJECTS};
    for (const SVR3SaveShip& s : ships)
        for (int i = 0; i < SVR3SaveShip::FILE_COUNT; ++i) {
            const std::string& f = s.Files[i];
            // Object files lie inside their folders.
            const bool confined = !f.empty() && f[0] != '/' && f[0] != '\\' && f.find("..") == std::string::npos &&
                                  f.find(':') == std::string::npos;
            if (!confined || !Platform::FileExists(Platform::NativePath(MakePath(folders[i], f.c_str())))) {
                g_Log.Write(3, "CVR3GAMEIO::LoadScenario() : object file of a saved ship not found : %s\n",
                            CDX9KelUtils::CutPath(f).c_str());
                return false;
            }
        }
    return true;
}

// ---- columns and battle sides ----

bool CVR3GAMEIO::WriteBattleMapColumnsVector(const CVR3GAMEBattleMapPlayer* pPlayer, SVR3SaveBattleSide& side) {
    // Columns are written in list order, because behaviour records save positions in that list.
    for (const CVR3GAMEBattleMapShipsColumn* c : pPlayer->m_stdvColumns) {
        SVR3SaveColumn column;
        // A missing column is kept as an empty one, so the behaviour's
        // column numbers still point where they did.
        if (c) {
            for (const CVR3GAMEBattleMapShip* s : c->m_stdvBattleShips) {
                if (!s) {
                    g_Log.Write(3, "CVR3GAMEIO::WriteBattleMapColumnsVector() : failed WriteBattleShipsColumn() \n");
                    return false;
                }
                // Ships are saved by name, cut to kShipNameLength; ReadBattleShipsColumn looks
                // them up by that key.
                column.Ships.push_back(s->m_strName.substr(0, CVR3GAMEBattleMapPlayer::kShipNameLength));
            }
            // The five stepping values are stored as raw float bits.
            column.Values = {FloatWord(c->m_fOrderedSpeed), FloatWord(c->m_fSpeedStep), FloatWord(c->m_fStepTarget),
                             FloatWord(c->m_fStepTimer), FloatWord(c->m_fStepHoldTime)};
        }
        // A null column, or a column without ships, is written with no ships, and reading turns it
        // back into a null slot.
        side.Columns.push_back(std::move(column));
    }
    return true;
}

namespace {

// The speed orders of a ship's movement part, kept across a column's own
// speed order.
struct MovementOrderState {
    float targetForce, force, orderedSpeed, routeSpeed;
    bool forceChanging, speedChanged;
};

MovementOrderState MovementOrders(const CVR3GAMEBattleMapShip& ship) {
    const CVR3GAMEMovementShip& m = *ship.m_pMovementShip;
    return {m.m_fTargetForce, m.m_fForce, m.m_fOrderedSpeed, m.m_fRouteSpeed, m.m_bForceChanging, m.m_bSpeedChanged};
}

void RestoreMovementOrders(const MovementOrderState& o, CVR3GAMEBattleMapShip& ship) {
    CVR3GAMEMovementShip& m = *ship.m_pMovementShip;
    m.m_fTargetForce = o.targetForce;
    m.m_fForce = o.force;
    m.m_fOrderedSpeed = o.orderedSpeed;
    m.m_fRouteSpeed = o.routeSpeed;
    m.m_bForceChanging = o.forceChanging;
    m.m_bSpeedChanged = o.speedChanged;
}

} // namespace

// The rebuilt columns are appended to the player's list, so the caller empties it first. On
// failure the columns added so far stay in the list.
bool CVR3GAMEIO::ReadBattleShipsColumn(const SVR3SaveBattleSide& side, CVR3GAMEBattleMapPlayer* pPlayer) {
    for (const SVR3SaveColumn& saved : side.Columns) {
        // An empty saved column becomes a null slot, so later column positions match the saved
        // indices.
        if (saved.Ships.empty()) {
            pPlayer->m_stdvColumns.push_back(nullptr);
            continue;
        }
        auto* column = new CVR3GAMEBattleMapShipsColumn();
        for (const std::string& name : saved.Ships) {
            bool ambiguous = false;
            CVR3GAMEBattleMapShip* ship = pPlayer->FindShipByKey(name, &ambiguous);
            // Each name must give exactly one ship that is not yet in a column; the log line says
            // whether the name matched several ships or none.
            if (!ship || ship->m_pColumn) {
                g_Log.Write(3, "%s%s%s",
                            ambiguous ? "CVR3GAMEIO::ReadBattleShipsColumn() : ship name not unique : "
                                      : "CVR3GAMEIO::ReadBattleShipsColumn() : not found battle map ship : ",
                            name.c_str(), "\n");
                delete column;
                return false;
            }
            // If adding the ship fails, only the unregistered column is deleted; the ships stay
            // with the player.
            if (!column->AddShip(ship, -1, true)) {
                g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::ReadBattleShipsColumn() : failed AddShip() for name : ",
                            name.c_str(), "\n");
                delete column;
                return false;
            }
        }
        // The column is linked and its limits updated only after the player accepts it.
        if (!pPlayer->AddBattleMapShipsColumn(column)) {
            delete column;
            return false;
        }
        column->LinkShipsInLine();
        column->UpdateSpeedLimits();
        // The speed goes through the column's own order; the stepping state
        // and the ships' own orders then stand as they were saved, so the
        // column goes on exactly where it was.
        std::vector<MovementOrderState> orders;
        // Orders are captured in column order, so entry i is restored to ship i below.
        for (const CVR3GAMEBattleMapShip* ship : column->m_stdvBattleShips) orders.push_back(MovementOrders(*ship));
        column->SetSpeed(WordFloat(saved.Values[0]), true);
        column->m_fSpeedStep = WordFloat(saved.Values[1]);
        column->m_fStepTarget = WordFloat(saved.Values[2]);
        column->m_fStepTimer = WordFloat(saved.Values[3]);
        column->m_fStepHoldTime = WordFloat(saved.Values[4]);
        for (size_t i = 0; i < orders.size(); ++i) RestoreMovementOrders(orders[i], *column->m_stdvBattleShips[i]);
    }
    // Null columns keep their places; the others know theirs.
    for (size_t i = 0; i < pPlayer->m_stdvColumns.size(); ++i)
        if (pPlayer->m_stdvColumns[i]) pPlayer->m_stdvColumns[i]->m_iPlayerIndex = static_cast<int32_t>(i);
    // Positions are numbered last, once every slot, null ones included, is in place.
    return true;
}

namespace {

// The losses by level as the save holds them: an empty list is written as
// zeros for every level.
std::vector<uint32_t> LossesForSave(const CVR3GAMEBattleMapPlayer* p, uint32_t levels) {
    if (!p->m_stdvLossesByLevel.empty()) return p->m_stdvLossesByLevel;
    // For five levels the list is five zeros, capped at kLevels entries.
    return std::vector<uint32_t>(std::min(levels, SVR3SaveLimits::kLevels), 0);
}

} // namespace

bool CVR3GAMEIO::WriteBattle(SVR3SaveBattle& battle, const std::string& humanName, const std::string& computerName,
                             uint32_t levelCount) {
    // Saving needs a battle map; without one nothing is written.
    if (!m_pBattleMap) return false;
    // The human's side is usually a human director; a game whose both sides
    // the computer plays (the headless demo) writes the same layout for it.
    CVR3GAMEBattleMapPlayerDirector* human = m_pBattleMap->GetPlayerDirector(&humanName);
    // The computer side must be a computer director, while the human side may be either kind.
    CVR3GAMEBattleMapPlayerDirectorComputer* computer = BattleComputer(m_pBattleMap, computerName);
    if (!human || !computer || !human->m_pPlayer || !computer->m_pPlayer) {
        g_Log.Write(3, "CVR3GAMEIO::WriteBattle() : no human or computer battle director of the save's names\n");
        return false;
    }
    CVR3GAMEComputerPlayerBaseBehaviour* humanBehaviour = BehaviourOf(human);
    if (!humanBehaviour || !computer->m_pBehaviour) {
        g_Log.Write(3, "CVR3GAMEIO::WriteBattle() : pHuman->m_pCurrentBehaviour == NULL \n");
        return false;
    }
    battle.Environment = EnvironmentName(m_pBattleMap->m_BaseMap);
    battle.TimeMs = m_pBattleMap->m_GameTimer.m_dwGameTime;
    // The stage is clamped to 0 to 3 before it is stored.
    battle.TimeLimitStage = static_cast<uint32_t>(std::clamp(m_pBattleMap->m_iTimeLimitStage, 0, 3));

    const auto side = [&](CVR3GAMEBattleMapPlayerDirector* director, CVR3GAMEComputerPlayerBaseBehaviour* behaviour,
                          SVR3SaveBattleSide& out) {
        const CVR3GAMEBattleMapPlayer* p = director->m_pPlayer;
        // Sunk and sold ships are left out of the ship list; sunk ships still in the battle list
        // are added to the withdrawn losses below.
        if (!WriteBattleMapShipsVector(p->m_stdvBattleShips, out.Ships, true)) return false;
        out.LossesByLevel = LossesForSave(p, levelCount);
        out.LostValue = p->m_uLostValue;
        out.LostShips = p->m_uLostShips;
        out.LostDurability = p->m_fLostDurability;
        for (const auto& e : p->m_stdvEarlierLosses) out.Withdrawn.push_back({e.m_uLevel, e.m_uPrice, e.m_fDurability});
        for (const CVR3GAMEBattleMapShip* s : p->m_stdvBattleShips) {
            if (!s || !s->m_bSunk) continue;
            SVR3SaveWithdrawn w;
            if (s->m_pInfoShip) w.Level = static_cast<uint32_t>(s->m_pInfoShip->ShipTypeLevel);
            if (s->m_pInfoShip && s->m_pBattleShip)
                w.Price = static_cast<uint32_t>(static_cast<int64_t>(s->m_pInfoShip->DisplUnitCost) *
                                                static_cast<int64_t>(s->m_pBattleShip->Displacement));
            if (s->m_pBattleShip) w.Durability = s->m_pBattleShip->TotalDurability;
            out.Withdrawn.push_back(w);
        }
        // Columns are written after the ships, and the records after the columns, because records
        // store column positions.
        if (!WriteBattleMapColumnsVector(p, out)) return false;
        if (WriteRecords(p, behaviour->m_stdvColumns, out.Records) &&
            WriteRecords(p, behaviour->m_stdvWithdrawnColumns, out.WithdrawnRecords))
            return true;
        g_Log.Write(3, "CVR3GAMEIO::WriteBattle() : null behaviour record\n");
        return false;
    };
    // All three selection values stay kNone unless the human side is a human director.
    battle.Human.Values = {kNone, kNone, kNone};
    if (human->IsHuman()) {
        const auto* h = static_cast<const CVR3GAMEBattleMapPlayerDirectorHuman*>(human);
        battle.Human.Values = {static_cast<uint32_t>(h->m_iSelectedShip), static_cast<uint32_t>(h->m_iSelectedPage),
                               static_cast<uint32_t>(h->m_iSelectedPosition)};
    }
    if (!side(human, humanBehaviour, battle.Human)) return false;
    if (!side(computer, computer->m_pBehaviour, battle.Computer)) return false;

    CVR3GAMEComputerPlayerBehaviourOne* b = computer->m_pBehaviour;
    SVR3SaveBattleSide& c = battle.Computer;
    c.BehaviourKind = static_cast<uint32_t>(b->m_iKind);
    // Roles and enemies are saved only for behaviour kind 1.
    if (c.BehaviourKind == 1) {
        const BehaviourColumnRecord* roles[3] = {b->m_pRole1, b->m_pRole2, b->m_pRole3};
        for (size_t i = 0; i < 3; ++i) {
            const auto it = std::find(b->m_stdvColumns.begin(), b->m_stdvColumns.end(), roles[i]);
            // A role counts only when it is found in the column records; its index is its position
            // there.
            c.HasRole[i] = roles[i] && it != b->m_stdvColumns.end();
            c.Roles[i] = c.HasRole[i] ? static_cast<uint32_t>(it - b->m_stdvColumns.begin()) : 0;
        }
        const EnemyColumnRecord* enemies[3] = {b->m_pEnemy1, b->m_pEnemy2, b->m_pEnemy3};
        for (size_t i = 0; i < 3; ++i) {
            c.HasEnemy[i] = enemies[i] != nullptr;
            if (!enemies[i]) continue;
            SVR3SaveBehaviourRecord& r = c.Enemies[i];
            r.Empty = enemies[i]->m_pColumn ? 0 : 1;
            if (r.Empty) continue;
            // The enemy's column is saved as its position in the enemy player's list, or as kNone
            // when the behaviour has no enemy player.
            r.Column = b->m_pEnemy ? static_cast<uint32_t>(ColumnNumber(b->m_pEnemy, enemies[i]->m_pColumn)) : kNone;
            r.Strength = enemies[i]->m_fStrength;
            r.Kind = 0;
        }
    }
    return true;
}

bool CVR3GAMEIO::ReadBattle(const SVR3SaveBattle& battle, const std::string& humanName,
                            const std::string& computerName, const char* battleMapFile, bool playersExist) {
    // The saved environment name is passed on as the imposed environment; an empty name lets the
    // map pick its own.
    if (!m_pBattleMap || !battleMapFile ||
        !LoadBattleMapFromFile(battleMapFile, playersExist,
                               battle.Environment.empty() ? nullptr : battle.Environment.c_str())) {
        g_Log.Write(3, "CVR3GAMEIO::ReadBattle() : LoadBattleMapFromFile() failed \n");
        return false;
    }
    // Time and stage are restored right after the map is loaded and before any ship is added.
    m_pBattleMap->m_GameTimer.m_dwGameTime = battle.TimeMs;
    m_pBattleMap->m_iTimeLimitStage = static_cast<int32_t>(battle.TimeLimitStage);
    CVR3GAMEBattleMapPlayerDirector* human = m_pBattleMap->GetPlayerDirector(&humanName);
    CVR3GAMEBattleMapPlayerDirectorComputer* computer = BattleComputer(m_pBattleMap, computerName);
    if (!human || !computer || !human->m_pPlayer || !computer->m_pPlayer) return false;

    const auto side = [&](CVR3GAMEBattleMapPlayerDirector* director, const SVR3SaveBattleSide& saved,
                          const char* addFailed) {
        CVR3GAMEBattleMapPlayer* p = director->m_pPlayer;
        std::vector<CVR3GAMEBattleMapShip*> ships;
        // The saved ships come back with the in-battle flag set.
        if (!ReadBattleMapShipsVector(saved.Ships, true, ships)) return false;
        for (size_t i = 0; i < ships.size(); ++i)
            if (!p->AddBattleMapShip(ships[i])) {
                g_Log.Write(3, addFailed);
                // Ships before index i already belong to the player, so only ship i and the ones
                // after it are deleted here.
                for (size_t k = i; k < ships.size(); ++k) DeleteBattleShip(ships[k]);
                return false;
            }
        p->m_stdvLossesByLevel = saved.LossesByLevel;
        p->m_uLostValue = saved.LostValue;
        p->m_uLostShips = saved.LostShips;
        p->m_fLostDurability = saved.LostDurability;
        p->m_stdvEarlierLosses.clear();
        for (const SVR3SaveWithdrawn& w : saved.Withdrawn)
            p->m_stdvEarlierLosses.push_back({w.Level, w.Price, w.Durability});
        // Columns the map load made are deleted and replaced by the saved ones, so positions match
        // the saved records.
        for (CVR3GAMEBattleMapShipsColumn* c : p->m_stdvColumns) delete c;
        p->m_stdvColumns.clear();
        return ReadBattleShipsColumn(saved, p);
    };
    if (!side(human, battle.Human, "CVR3GAMEIO::ReadBattle() : pHuman->m_pPlayer->AddBattleMapShip() failed \n") ||
        !side(computer, battle.Computer,
              "CVR3GAMEIO::ReadBattle() : pComputer->m_pPlayer->AddBattleMapShip() failed \n"))
        return false;
    if (!BehaviourOf(human)) {
        g_Log.Write(3, "CVR3GAMEIO::ReadBattle() : pHuman->m_pCurrentBehaviour == NULL \n");
        return false;
    }
    if (!computer->m_pBehaviour) {
        g_Log.Write(3, "CVR3GAMEIO::ReadBattle() : pComputer->m_pCurrentBehaviour == NULL \n");
        return false;
    }
    // The behaviours are set up as for a new battle (the human's starts the
    // battle on the map), then take the saved records.
    if (!m_pBattleMap->InitDirectorsBehaviours()) {
        g_Log.Write(3, "CVR3GAMEIO::ReadBattle() : pHuman->InitBattleMap() failed \n");
        return false;
    }
    // A computer on the human's side keeps the roles its set-up gave, by
    // their places in the list.
    CVR3GAMEComputerPlayerBehaviourOne* humanOne =
        human->IsHuman() ? nullptr : static_cast<CVR3GAMEBattleMapPlayerDirectorComputer*>(human)->m_pBehaviour;
    // Roles are kept by position because ReadRecords puts the records back into the pool and takes
    // new ones, which changes the record pointers.
    int rolePlaces[3] = {-1, -1, -1};
    if (humanOne) {
        BehaviourColumnRecord* roles[3] = {humanOne->m_pRole1, humanOne->m_pRole2, humanOne->m_pRole3};
        for (int i = 0; i < 3; ++i) {
            const auto& list = humanOne->m_stdvColumns;
            const auto it = std::find(list.begin(), list.end(), roles[i]);
            if (roles[i] && it != list.end()) rolePlaces[i] = static_cast<int>(it - list.begin());
        }
    }
    // The human side's records are read even when a computer plays that side.
    ReadRecords(BehaviourOf(human), human->m_pPlayer, battle.Human);
    if (humanOne) {
        BehaviourColumnRecord** roles[3] = {&humanOne->m_pRole1, &humanOne->m_pRole2, &humanOne->m_pRole3};
        for (int i = 0; i < 3; ++i)
            *roles[i] = rolePlaces[i] >= 0 && static_cast<size_t>(rolePlaces[i]) < humanOne->m_stdvColumns.size()
                            ? humanOne->m_stdvColumns[static_cast<size_t>(rolePlaces[i])]
                            : nullptr;
        humanOne->SetColumnsAvoidance();
    }
    CVR3GAMEComputerPlayerBehaviourOne* b = computer->m_pBehaviour;
    ReadRecords(b, computer->m_pPlayer, battle.Computer);
    const SVR3SaveBattleSide& c = battle.Computer;
    // Roles and enemies are restored only when the save and the live behaviour are both of kind
    // one.
    if (c.BehaviourKind == 1 && b->m_iKind == CVR3GAMEComputerPlayerBehaviourOne::kKindOne) {
        BehaviourColumnRecord** roles[3] = {&b->m_pRole1, &b->m_pRole2, &b->m_pRole3};
        // Each saved role position points at the record now in that place of the rebuilt list.
        for (size_t i = 0; i < 3; ++i) *roles[i] = c.HasRole[i] ? b->m_stdvColumns[c.Roles[i]] : nullptr;
        EnemyColumnRecord* enemies[3] = {b->m_pEnemy1, b->m_pEnemy2, b->m_pEnemy3};
        const CVR3GAMEBattleMapPlayer* enemy = b->m_pEnemy;
        for (size_t i = 0; i < 3; ++i) {
            if (!c.HasEnemy[i] || !enemies[i]) continue;
            const SVR3SaveBehaviourRecord& r = c.Enemies[i];
            EnemyColumnRecord& e = *enemies[i];
            // Each enemy record is first cleared, so an empty or out-of-range saved column leaves
            // it unlinked.
            e.m_pColumn = nullptr;
            e.m_pLeadShip = nullptr;
            if (r.Empty || !enemy || r.Column >= enemy->m_stdvColumns.size()) continue;
            e.m_fStrength = r.Strength;
            e.m_pColumn = enemy->m_stdvColumns[r.Column];
            // The lead ship is the first ship of the linked column.
            if (e.m_pColumn && !e.m_pColumn->m_stdvBattleShips.empty())
                e.m_pLeadShip = e.m_pColumn->m_stdvBattleShips.front();
        }
        b->SetColumnsAvoidance();
    }
    if (human->IsHuman())
        static_cast<CVR3GAMEBattleMapPlayerDirectorHuman*>(human)->SelectShip(
            static_cast<int32_t>(battle.Human.Values[0]), true);
    return true;
}

// ---- the scenario save ----

bool CVR3GAMEIO::WriteScenario(SVR3ScenarioSave& save) {
    // The scenario must exist; SaveScenario checks this before calling.
    const CVR3GAMEScenario& s = *m_pScenario;
    save.ScenarioFile = s.m_strFileName;
    save.ScenarioName = s.ScenarioName;
    save.HumanName = s.HumanPlayerName;
    save.ComputerName = s.ComputerPlayerName;
    save.Step = static_cast<uint32_t>(s.m_iStep);
    // Phase 1 means in battle and 0 means in harbour; the later writers and readers branch on it.
    save.Phase = s.m_iInBattle ? 1 : 0;
    save.FleetScheme = static_cast<uint32_t>(s.m_iFleetScheme);
    save.HumanLosses = s.m_uHumanLosses;
    save.ComputerLosses = s.m_uComputerLosses;
    return true;
}

// Must follow WriteScenario, which sets the names and the phase used here.
bool CVR3GAMEIO::WriteHarbour(SVR3ScenarioSave& save) {
    CVR3GAMEHarbourMapPlayerDirectorHuman* human = HarbourHuman(m_pHarbourMap, save.HumanName);
    if (!human || !human->m_pPlayer) {
        g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::WriteHarbour() : Not fount player player director for name: ",
                    save.HumanName.c_str(), "\n");
        return false;
    }
    CVR3GAMEHarbourMapPlayerDirectorComputer* computer = HarbourComputer(m_pHarbourMap, save.ComputerName);
    if (!computer || !computer->m_pPlayer) {
        g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::WriteHarbour() : Not fount computer player director for name: ",
                    save.ComputerName.c_str(), "\n");
        return false;
    }
    // The harbour environment is saved only in the harbour phase.
    if (save.Phase == 0) save.HarbourEnvironment = EnvironmentName(m_pHarbourMap->m_BaseMap);
    save.Money = static_cast<uint32_t>(human->m_iMoney);
    for (const CVR3GAMEShipType* t : human->m_stdvShipsTypes)
        save.Bought.push_back(t ? static_cast<uint32_t>(t->m_iCount) : 0);
    const bool harbour = save.Phase == 0;
    // In the harbour phase the players' harbour ships are saved; in battle the directors' reserves
    // are saved instead.
    if (!WriteBattleMapShipsVector(harbour ? human->m_pPlayer->m_stdvHarbourShips : human->m_stdvReserve,
                                   save.HumanShips, true)) {
        g_Log.Write(3, harbour ? "CVR3GAMEIO::WriteHarbour() : Human harbour ships writing failed \n"
                               : "CVR3GAMEIO::WriteHarbour() : Human reserve ships writing failed \n");
        return false;
    }
    if (!WriteBattleMapShipsVector(harbour ? computer->m_pPlayer->m_stdvHarbourShips : computer->m_stdvReserve,
                                   save.ComputerShips, true)) {
        g_Log.Write(3, harbour ? "CVR3GAMEIO::WriteHarbour() : Computer harbour ships writing failed \n"
                               : "CVR3GAMEIO::WriteHarbour() : Computer reserve ships writing failed \n");
        return false;
    }
    return true;
}

bool CVR3GAMEIO::ReadHarbour(const SVR3ScenarioSave& save) {
    const bool harbour = save.Phase == 0;
    // Only the harbour phase reloads the harbour map; in battle the directors are looked up on the
    // map as it stands.
    if (harbour) {
        const std::string* file = m_pScenario->GetHarbourMapFile();
        if (!file || !LoadHarbourMapFromFile(file->c_str(), save.HarbourEnvironment.empty()
                                                               ? nullptr
                                                               : save.HarbourEnvironment.c_str())) {
            g_Log.Write(3, "CVR3GAMEIO::ReadHarbour() LoadHarbourMapFromFile() failed\n ");
            return false;
        }
    }
    CVR3GAMEHarbourMapPlayerDirectorHuman* human = HarbourHuman(m_pHarbourMap, save.HumanName);
    CVR3GAMEHarbourMapPlayerDirectorComputer* computer = HarbourComputer(m_pHarbourMap, save.ComputerName);
    if (!human || !computer || !human->m_pPlayer || !computer->m_pPlayer) return false;
    human->m_iMoney = static_cast<int32_t>(save.Money);
    // Counts are restored only when the list sizes match, so each count lands on the same type.
    if (save.Bought.size() != human->m_stdvShipsTypes.size()) {
        g_Log.Write(3, "CVR3GAMEIO::ReadHarbour() size != pHuman->m_stdvShipsTypes.size()\n ");
        return false;
    }
    for (size_t i = 0; i < save.Bought.size(); ++i)
        if (human->m_stdvShipsTypes[i]) human->m_stdvShipsTypes[i]->m_iCount = static_cast<int32_t>(save.Bought[i]);

    std::vector<CVR3GAMEBattleMapShip*> ships;
    if (!ReadBattleMapShipsVector(save.HumanShips, false, ships)) {
        g_Log.Write(3, harbour ? "CVR3GAMEIO::ReadHarbour() : Human harbour ships reading failed \n"
                               : "CVR3GAMEIO::ReadHarbour() : Human harbour reserve reading failed \n");
        return false;
    }
    for (size_t i = 0; i < ships.size(); ++i) {
        // Reserve ships stay off the player and only join the director's reserve.
        if (!harbour) {
            human->m_stdvReserve.push_back(ships[i]);
        } else if (!human->m_pPlayer->AddBattleMapShip(ships[i])) {
            g_Log.Write(3, "CVR3GAMEIO::ReadHarbour() : pHuman->m_pPlayer->AddBattleMapShip() failed \n");
            // Ships before index i already belong to the player, so only the remaining ones are
            // deleted.
            for (size_t k = i; k < ships.size(); ++k) DeleteBattleShip(ships[k]);
            return false;
        }
    }
    ships.clear();
    if (!ReadBattleMapShipsVector(save.ComputerShips, false, ships)) {
        g_Log.Write(3, harbour ? "CVR3GAMEIO::ReadHarbour() : Computer harbour ships reading failed \n"
                               : "CVR3GAMEIO::ReadHarbour() : Computer reserve ships writing failed \n");
        return false;
    }
    for (size_t i = 0; i < ships.size(); ++i) {
        if (!harbour) {
            computer->m_stdvReserve.push_back(ships[i]);
        } else if (!computer->m_pPlayer->AddBattleMapShip(ships[i])) {
            g_Log.Write(3, "CVR3GAMEIO::ReadHarbour() : Computer->m_pPlayer->AddBattleMapShip() failed \n");
            for (size_t k = i; k < ships.size(); ++k) DeleteBattleShip(ships[k]);
            return false;
        }
    }
    // Common director setup runs in both phases, after every ship is placed.
    if (!m_pHarbourMap->InitDirectorsCommon(m_pHarbourMap)) {
        g_Log.Write(3, "CVR3GAMEIO::ReadHarbour() : m_pHarbourMap->InitDirectorsCommon() failed\n ");
        return false;
    }
    if (harbour) {
        // The saved money already holds the step's money: the step the load
        // starts grants it no second time, and shows the money as saved.
        human->m_bStepMoneyHeld = true;
        const bool started = m_pHarbourMap->InitDirectorsHarbour(static_cast<int32_t>(save.Step));
        // The flag is cleared again whether the step started or not.
        human->m_bStepMoneyHeld = false;
        if (!started) {
            g_Log.Write(3, "CVR3GAMEIO::ReadHarbour() : m_pHarbourMap->InitDirectorsHarbour() failed\n ");
            return false;
        }
    }
    return true;
}

namespace {

// The one saved ship whose name, cut as a column keeps it, is the key.
bool SavedShipFound(const std::vector<SVR3SaveShip>& ships, const std::string& key) {
    size_t found = 0;
    // A saved name matches when its first kShipNameLength characters equal the key and its cut
    // length equals the key's length. A name shorter than the cut length matches only itself.
    for (const SVR3SaveShip& s : ships)
        if (s.Name.compare(0, CVR3GAMEBattleMapPlayer::kShipNameLength, key) == 0 &&
            std::min(s.Name.size(), CVR3GAMEBattleMapPlayer::kShipNameLength) == key.size())
            ++found;
    // Exactly one match is needed: two saved ships sharing the same cut name make the key fail, as
    // the column reader would find it ambiguous.
    return found == 1;
}

} // namespace

bool CVR3GAMEIO::SavedColumnsFound(const SVR3SaveBattleSide& side, std::string& error) {
    std::vector<std::string> placed;
    for (const SVR3SaveColumn& column : side.Columns)
        for (const std::string& name : column.Ships) {
            // A name placed in a second column, or placed twice in one column, is refused just
            // like an unknown one.
            if (!SavedShipFound(side.Ships, name) || std::find(placed.begin(), placed.end(), name) != placed.end()) {
                error = "a column names a ship the save does not hold once: " + name;
                return false;
            }
            placed.push_back(name);
        }
    return true;
}

bool CVR3GAMEIO::ScenarioSaveFitsItsFile(const SVR3ScenarioSave& save, std::string& error) const {
    const char* file = save.ScenarioFile.c_str();
    TiXmlDocument doc;
    // Only a scenario in text form that loads as XML is accepted.
    if (GetFileForm(VR3_KIND_SCENARIO, file) != VR3_FORM_TEXT || !LoadXmlFile(MakePath(FOLDER_SCENARIOS, file), doc)) {
        error = "scenario file not read: " + save.ScenarioFile;
        return false;
    }
    const TiXmlElement* root = doc.FirstChildElement("Scenario");
    const TiXmlElement* harbour = root ? root->FirstChildElement("Harbour") : nullptr;
    const TiXmlElement* battle = root ? root->FirstChildElement("BattleMap") : nullptr;
    if (!harbour || !battle) {
        error = "scenario file without its harbour or battle part: " + save.ScenarioFile;
        return false;
    }
    // The step count is the shortest of four lists. With harbour lists of 3 and 3 and battle lists
    // of 2 and 4, there are 2 steps, so step 2 is refused.
    size_t steps = SIZE_MAX;
    for (const TiXmlElement* part : {harbour, battle})
        for (const char* list : {"MapFiles", "LoadMapScreens"})
            steps = std::min(steps, VR3ListEntries(part->FirstChildElement(list)).size());
    if (save.Step >= steps) {
        error = "step index " + std::to_string(static_cast<int32_t>(save.Step)) + " outside the scenario's " +
                std::to_string(steps) + " steps";
        return false;
    }
    std::string human, computer;
    ReadXMLString(root->FirstChildElement("HumanPlayerName"), true, human);
    ReadXMLString(root->FirstChildElement("ComputerPlayerName"), true, computer);
    if (human != save.HumanName || computer != save.ComputerName) {
        error = "the scenario's players are not the save's";
        return false;
    }
    // The harbour directors of the two sides, as the scenario reader finds
    // them.
    const TiXmlElement* humanDirector = nullptr;
    const TiXmlElement* computerDirector = nullptr;
    for (const VR3ListEntry& e : VR3ListEntries(harbour->FirstChildElement("Directors"))) {
        if (!e.element) continue;
        std::string name;
        ReadXMLString(e.element->FirstChildElement("PlayerName"), true, name);
        const std::string kind = e.element->Value();
        // The first director of each kind whose player name matches is taken; later ones are
        // ignored.
        if (kind == "Human" && name == human && !humanDirector) humanDirector = e.element;
        if (kind == "Computer" && name == computer && !computerDirector) computerDirector = e.element;
    }
    if (!humanDirector || !computerDirector) {
        error = "the scenario has no harbour director for a side";
        return false;
    }
    if (VR3ListEntries(humanDirector->FirstChildElement("ShipsTypes")).size() != save.Bought.size()) {
        error = "the count of ship types differs from the scenario's";
        return false;
    }
    // In the harbour phase, the ships-for-sale list must also reach the saved step.
    if (save.Phase == 0 && save.Step >= VR3ListEntries(humanDirector->FirstChildElement("ShipsTypesToBuy")).size()) {
        error = "no ships for sale at the saved step";
        return false;
    }
    // The stored fleet scheme is taken as the scenario reader takes it.
    if (save.FleetScheme != kNone) {
        const TiXmlElement* schemes = computerDirector->FirstChildElement("FleetSchemes");
        const int count = schemes ? ReadXMLAttributeInt(schemes, "count") : -1;
        // The index is capped by the count attribute. A saved 7 with a count of 3 becomes 3 and
        // passes only if the list holds at least 4 entries. A missing count reads as -1.
        const int64_t index = std::min<int64_t>(save.FleetScheme, count);
        if (!schemes || index < 0 || static_cast<size_t>(index) >= VR3ListEntries(schemes).size()) {
            error = "fleet scheme index " + std::to_string(save.FleetScheme) + " not in the scenario";
            return false;
        }
    }
    if (save.Phase == 1 &&
        (!SavedColumnsFound(save.Battle.Human, error) || !SavedColumnsFound(save.Battle.Computer, error)))
        return false;
    return true;
}

bool CVR3GAMEIO::WriteSaveFile(const std::string& path, const std::string& bytes, Platform::WriteFailure* failure) {
    // The tests' failure comes before any file is made.
    if (s_bFailSaveWritesForTests) {
        if (failure) *failure = Platform::WriteFailure{Platform::WriteFailure::Step::Open, 0};
        return false;
    }
    // The saves folder tree is created before each write, so a missing folder does not fail the
    // first save.
    Platform::CreateFolderTree(Platform::NativePath(m_strFolders[FOLDER_USER_SAVES]));
    return Platform::WriteFileAtomic(path, bytes, failure);
}

bool CVR3GAMEIO::SaveScenario(const char* saveName, ESaveFailure* pFailure, std::string* pReason) {
    const std::string name = saveName ? saveName : "";
    const std::string path = MakeSavePath(name, GetScenarioSaveKey());
    if (pReason) pReason->clear();
    // The failure kind is set before each stage, so an early return reports the stage it stopped
    // at.
    if (pFailure) *pFailure = ESaveFailure::NameRefused;
    if (CheckNewSaveName(name) != ESaveNameFault::None) {
        g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::SaveScenario() : save name not allowed : ", name.c_str(), " \n");
        return false;
    }
    if (pFailure) *pFailure = ESaveFailure::NotWritten;
    // Saving needs a running scenario with both maps.
    if (!m_pScenario || !m_pHarbourMap || !m_pBattleMap || !m_pScenario->IsRunning()) {
        g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::SaveScenario() : failed WriteScenario() in file : ", path.c_str(),
                    " \n");
        return false;
    }
    SVR3ScenarioSave save;
    save.Time = SaveTime();
    if (!WriteScenario(save)) {
        g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::SaveScenario() : failed WriteScenario() in file : ", path.c_str(),
                    " \n");
        return false;
    }
    if (!WriteHarbour(save)) {
        g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::SaveScenario() : failed WriteHarbour() in file : ", path.c_str(),
                    " \n");
        return false;
    }
    // The battle part is written only in phase 1; the level count comes from the scenario, floored
    // at 0.
    if (save.Phase == 1 &&
        !WriteBattle(save.Battle, save.HumanName, save.ComputerName,
                     static_cast<uint32_t>(std::max(m_pScenario->m_iShipLevelCount, 0)))) {
        g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::SaveScenario() : failed WriteBattle() in file : ", path.c_str(), " \n");
        return false;
    }
    Platform::WriteFailure failure;
    if (!WriteSaveFile(path, WriteScenarioSave(save), &failure)) {
        LogSaveNotWritten("CVR3GAMEIO::SaveScenario()", path, failure);
        // The reason is also returned as a sentence for the caller to show.
        if (pReason) *pReason = Platform::WriteFailureReasonInSentence(failure);
        return false;
    }
    if (pFailure) *pFailure = ESaveFailure::None;
    return true;
}

bool CVR3GAMEIO::LoadScenario(const char* saveName) {
    if (!m_pScenario || !m_pHarbourMap || !m_pBattleMap) return false;
    if (!saveName || !*saveName) {
        // The second call: the kept image goes into the game.
        if (!m_pPendingScenario) return false;
        // The pending save is moved out first, so a second call without a name after this one
        // finds nothing, whether the load worked or not.
        const std::unique_ptr<SVR3ScenarioSave> save = std::move(m_pPendingScenario);
        bool ok = ReadHarbour(*save);
        if (!ok) g_Log.Write(3, "CVR3GAMEIO::LoadScenario() : failed ReadHarbour() \n");
        if (ok && save->Phase == 1) {
            const std::string* file = m_pScenario->GetBattleMapFile();
            ok = file && ReadBattle(save->Battle, save->HumanName, save->ComputerName, file->c_str(), true);
            if (!ok) g_Log.Write(3, "CVR3GAMEIO::LoadScenario() : failed ReadBattle() \n");
        }
        if (!ok) {
            // Half a game is no game: the world is emptied and no scenario
            // runs.
            ClearGameWorld();
            m_pScenario->Reset();
            m_pScenario->m_strFileName.clear();
        }
        return ok;
    }

    // The first call: nothing of the running game changes until the whole
    // file has been read and checked.
    m_pPendingScenario.reset();
    m_pPendingDuel.reset();
    const std::string name = saveName;
    const std::string path = MakeSavePath(name, GetScenarioSaveKey());
    std::string bytes;
    // The read is capped at kMaxSaveFileBytes.
    if (!IsSaveNameAllowed(name) || !Platform::ReadFile(Platform::NativePath(path), bytes, kMaxSaveFileBytes)) {
        g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::LoadScenario() : not open file : ", path.c_str(), " \n");
        return false;
    }
    auto save = std::make_unique<SVR3ScenarioSave>();
    std::string error;
    bool ok = ReadScenarioSave(bytes, *save, error);
    ok = ok && ScenarioSaveFitsItsFile(*save, error);
    ok = ok && SaveShipFilesExist(save->HumanShips) && SaveShipFilesExist(save->ComputerShips) &&
         (save->Phase == 0 ||
          (SaveShipFilesExist(save->Battle.Human.Ships) && SaveShipFilesExist(save->Battle.Computer.Ships)));
    if (!ok) {
        g_Log.Write(3, "%s%s%s%s%s", "CVR3GAMEIO::LoadScenario() : failed ReadScenario() from file : ", path.c_str(),
                    " : ", error.c_str(), " \n");
        return false;
    }
    // From here on the running game gives way to the saved one.
    CVR3GAMEScenario& s = *m_pScenario;
    // These fields are set before LoadCommonScenarioFromFile, which sees them, the fleet scheme
    // included.
    s.m_iStep = static_cast<int32_t>(save->Step);
    s.m_iInBattle = static_cast<int32_t>(save->Phase);
    s.m_iFleetScheme = static_cast<int32_t>(save->FleetScheme);
    s.m_uHumanLosses = save->HumanLosses;
    s.m_uComputerLosses = save->ComputerLosses;
    if (!LoadCommonScenarioFromFile(save->ScenarioFile.c_str()) || s.HumanPlayerName != save->HumanName ||
        s.ComputerPlayerName != save->ComputerName) {
        g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::LoadScenario() : failed ReadScenario() from file : ", path.c_str(),
                    " \n");
        // From here the running game has changed, so a failure empties the world instead of
        // leaving it half loaded.
        ClearGameWorld();
        s.Reset();
        s.m_strFileName.clear();
        return false;
    }
    // Step, phase and losses are set again so they hold the saved values whatever the file load
    // left in them; the fleet scheme is not set again.
    s.m_iStep = static_cast<int32_t>(save->Step);
    s.m_iInBattle = static_cast<int32_t>(save->Phase);
    s.m_uHumanLosses = save->HumanLosses;
    s.m_uComputerLosses = save->ComputerLosses;
    m_pPendingScenario = std::move(save);
    return true;
}

// ---- the duel save ----

bool CVR3GAMEIO::SaveDuel(const char* saveName, ESaveFailure* pFailure, std::string* pReason) {
    const std::string name = saveName ? saveName : "";
    const std::string path = MakeSavePath(name, GetDuelSaveKey());
    if (pReason) pReason->clear();
    if (pFailure) *pFailure = ESaveFailure::NameRefused;
    if (CheckNewSaveName(name) != ESaveNameFault::None) {
        g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::SaveDuel() : save name not allowed : ", name.c_str(), " \n");
        return false;
    }
    if (pFailure) *pFailure = ESaveFailure::NotWritten;
    // Saving needs a duel with a file name and a battle map.
    if (!m_pDuel || !m_pBattleMap || m_pDuel->m_strFileName.empty()) {
        g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::SaveDuel() : failed WriteDuel() in file : ", path.c_str(), " \n");
        return false;
    }
    SVR3DuelSave save;
    save.Time = SaveTime();
    save.DuelFile = m_pDuel->m_strFileName;
    save.DuelName = m_pDuel->m_strDuelName;
    save.HumanName = m_pDuel->m_strHumanName;
    save.ComputerName = m_pDuel->m_strComputerName;
    save.ArtilleryList = m_pDuel->m_strArtilleryList;
    // The level count is the duel's ship type count, floored at 0.
    if (!WriteBattle(save.Battle, save.HumanName, save.ComputerName,
                     static_cast<uint32_t>(std::max(m_pDuel->m_iShipsTypesCount, 0)))) {
        g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::SaveDuel() : failed WriteBattle() in file : ", path.c_str(), " \n");
        return false;
    }
    Platform::WriteFailure failure;
    if (!WriteSaveFile(path, WriteDuelSave(save), &failure)) {
        LogSaveNotWritten("CVR3GAMEIO::SaveDuel()", path, failure);
        if (pReason) *pReason = Platform::WriteFailureReasonInSentence(failure);
        return false;
    }
    if (pFailure) *pFailure = ESaveFailure::None;
    return true;
}

bool CVR3GAMEIO::LoadDuel(const char* saveName) {
    if (!m_pDuel || !m_pBattleMap) return false;
    if (!saveName || !*saveName) {
        if (!m_pPendingDuel) return false;
        const std::unique_ptr<SVR3DuelSave> save = std::move(m_pPendingDuel);
        // The battle map comes from the duel. The false flag is passed on as playersExist, where
        // the scenario load passes true.
        if (ReadBattle(save->Battle, save->HumanName, save->ComputerName, m_pDuel->m_strBattleMap.c_str(), false)) {
            // The shops are not saved: each side has spent what its ships
            // in the battle and its lost ships cost.
            for (CVR3GAMEDuelPlayerDirector* d : m_pDuel->m_stdvDirectors) {
                const CVR3GAMEBattleMapPlayer* p =
                    d && d->m_pPlayer ? m_pBattleMap->GetPlayer(&d->m_pPlayer->m_strName) : nullptr;
                if (!p) continue;
                uint64_t spent = 0;
                for (const CVR3GAMEBattleMapShip* s : p->m_stdvBattleShips)
                    if (s && s->m_pInfoShip && s->m_pBattleShip)
                        spent += static_cast<uint64_t>(std::max<int64_t>(
                            0, static_cast<int64_t>(s->m_pInfoShip->DisplUnitCost) * s->m_pBattleShip->Displacement));
                for (const auto& e : p->m_stdvEarlierLosses) spent += e.m_uPrice;
                // Money never goes below zero: a start of 10000 with 12000 spent leaves 0.
                d->m_dwMoney = d->m_dwStartMoney - static_cast<uint32_t>(std::min<uint64_t>(spent, d->m_dwStartMoney));
            }
            return true;
        }
        g_Log.Write(3, "CVR3GAMEIO::LoadDuel() : failed ReadBattle() \n");
        ClearGameWorld();
        m_pDuel->Clear();
        return false;
    }
    m_pPendingScenario.reset();
    m_pPendingDuel.reset();
    const std::string name = saveName;
    const std::string path = MakeSavePath(name, GetDuelSaveKey());
    std::string bytes;
    if (!IsSaveNameAllowed(name) || !Platform::ReadFile(Platform::NativePath(path), bytes, kMaxSaveFileBytes)) {
        g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::LoadDuel() : not open file : ", path.c_str(), " \n");
        return false;
    }
    auto save = std::make_unique<SVR3DuelSave>();
    std::string error;
    bool ok = ReadDuelSave(bytes, *save, error);
    // The duel file must be in text form and exist before it is read for its player names.
    if (ok && (GetFileForm(VR3_KIND_DUEL, save->DuelFile.c_str()) != VR3_FORM_TEXT ||
               !Platform::FileExists(Platform::NativePath(MakePath(FOLDER_DUEL, save->DuelFile.c_str()))))) {
        error = "duel file not found: " + save->DuelFile;
        ok = false;
    }
    if (ok && !Platform::FileExists(
                  Platform::NativePath(MakePath(FOLDER_ARTILLERY_LISTS, save->ArtilleryList.c_str())))) {
        error = "artillery list not found: " + save->ArtilleryList;
        ok = false;
    }
    if (ok) {
        // The duel file's players must be the save's before the running
        // game gives way.
        TiXmlDocument doc;
        std::string human, computer;
        const TiXmlElement* root = LoadXmlFile(MakePath(FOLDER_DUEL, save->DuelFile.c_str()), doc) ? doc.RootElement()
                                                                                                   : nullptr;
        if (root) {
            ReadXMLString(root->FirstChildElement("DuelHumanName"), true, human);
            ReadXMLString(root->FirstChildElement("DuelComputerName"), true, computer);
        }
        if (!root || human != save->HumanName || computer != save->ComputerName) {
            error = "the duel's players are not the save's";
            ok = false;
        }
    }
    // Columns are checked before ship files, so a broken column is reported as such.
    ok = ok && SavedColumnsFound(save->Battle.Human, error) && SavedColumnsFound(save->Battle.Computer, error);
    ok = ok && SaveShipFilesExist(save->Battle.Human.Ships) && SaveShipFilesExist(save->Battle.Computer.Ships);
    if (!ok) {
        g_Log.Write(3, "%s%s%s%s%s", "CVR3GAMEIO::LoadDuel() : failed ReadDuel() from file : ", path.c_str(), " : ",
                    error.c_str(), " \n");
        return false;
    }
    // The duel file and artillery list are loaded only after every check has passed; a failure
    // here clears the duel and the world.
    if (!LoadDuelFromFile(save->DuelFile.c_str()) || !LoadBattleArtilleryList(save->ArtilleryList.c_str()) ||
        m_pDuel->m_strHumanName != save->HumanName || m_pDuel->m_strComputerName != save->ComputerName) {
        g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::LoadDuel() : failed ReadDuel() from file : ", path.c_str(), " \n");
        ClearGameWorld();
        m_pDuel->Clear();
        return false;
    }
    // The list name is stored after loading, for the next save to write.
    m_pDuel->m_strArtilleryList = save->ArtilleryList;
    m_pPendingDuel = std::move(save);
    return true;
}

// ---- the duel's columns into the battle ----

namespace {

// Takes a ship off every list of the player; the ship itself stays.
void TakeShipFromPlayer(CVR3GAMEBattleMapPlayer* p, CVR3GAMEBattleMapShip* ship) {
    // The ship leaves the ship, battle-ship and model lists. The remaining battle ships are
    // numbered again, so their indices stay dense.
    std::erase(p->m_stdvShips, ship);
    std::erase(p->m_stdvBattleShips, ship);
    if (ship->m_pSceneObject) std::erase(p->m_stdvShipModels, ship->m_pSceneObject);
    ship->m_iPlayerIndex = -1;
    for (size_t i = 0; i < p->m_stdvBattleShips.size(); ++i)
        if (p->m_stdvBattleShips[i]) p->m_stdvBattleShips[i]->m_iPlayerIndex = static_cast<int32_t>(i);
}

} // namespace

bool CVR3GAMEIO::CreateBattlePlayerColumnFromDuel(const std::vector<CVR3GAMEDuelShipType*>& choice,
                                                  CVR3GAMEBattleMapShipsColumn* pColumn,
                                                  CVR3GAMEBattleMapPlayer* pPlayer) {
    if (!pColumn || !pPlayer) return false;
    // Holds only ships that the player accepted, which are the ones undo must take back.
    std::vector<CVR3GAMEBattleMapShip*> made;
    // A column that cannot be filled leaves nothing behind: its ships leave
    // the player and are deleted.
    const auto undo = [&] {
        for (CVR3GAMEBattleMapShip* ship : made) {
            // Only ships that joined this column are taken out of it before they leave the player.
            if (ship->m_pColumn == pColumn) pColumn->RemoveShip(ship);
            TakeShipFromPlayer(pPlayer, ship);
            DeleteBattleShip(ship);
        }
        return false;
    };
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    for (const CVR3GAMEDuelShipType* type : choice) {
        if (!type) return undo();
        using T = CVR3GAMEDuelShipType;
        // The files go in the builder's order, the same one ReadBattleMapShip uses.
        const std::string files[6] = {type->m_strFiles[T::FILE_SCENE],  type->m_strFiles[T::FILE_MOVEMENT],
                                      type->m_strFiles[T::FILE_ANIMATED], type->m_strFiles[T::FILE_BATTLE],
                                      type->m_strFiles[T::FILE_ARTILLERY], type->m_strFiles[T::FILE_INFO]};
        // Each ship starts at the identity matrix; SetDuelDataToBattleMap places the columns
        // afterwards.
        CVR3GAMEBattleMapShip* ship = CreateBattleShipFromFiles(files, identity, true);
        if (!ship) {
            g_Log.Write(3, "CVR3GAMEIO::CreateBattlePlayerColumnFromDuel() : pBattleMapShip->Init() failed\n");
            return undo();
        }
        // The ship's kind word stays 0: the computer's target search finds
        // only ships of kind 0.
        ship->m_strName = ship->m_pInfoShip ? ship->m_pInfoShip->ShipTypeName : std::string();
        if (!pPlayer->AddBattleMapShip(ship)) {
            g_Log.Write(3, "CVR3GAMEIO::CreateBattlePlayerColumnFromDuel() : m_pPlayer->AddBattleMapShip() failed\n");
            // The player refused this ship, so it is not in made and is deleted here directly.
            DeleteBattleShip(ship);
            return undo();
        }
        made.push_back(ship);
        if (!pColumn->AddShip(ship, -1, true)) {
            g_Log.Write(3, "CVR3GAMEIO::CreateBattlePlayerColumnFromDuel() : p_BattleMapShipsColumn->AddShip() failed\n");
            return undo();
        }
    }
    return true;
}

bool CVR3GAMEIO::SetDuelDataToBattleMap() {
    if (!m_pDuel || !m_pBattleMap) return false;
    for (CVR3GAMEDuelPlayerDirector* director : m_pDuel->m_stdvDirectors) {
        const std::string name = director && director->m_pPlayer ? director->m_pPlayer->m_strName : std::string();
        CVR3GAMEBattleMapPlayer* player = m_pBattleMap->GetPlayer(&name);
        if (!player) {
            g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::SetDuelDataToBattleMap() : m_pBattleMap->GetPlayer() failed : ",
                        name.c_str(), "\n");
            return false;
        }
        for (const auto& choice : director->m_stdvColumns) {
            // An empty choice makes no column.
            if (choice.empty()) continue;
            auto* column = new CVR3GAMEBattleMapShipsColumn();
            if (!CreateBattlePlayerColumnFromDuel(choice, column, player)) {
                g_Log.Write(3, "CVR3GAMEIO::SetDuelDataToBattleMap() : CreateBattlePlayerFromDuel() failed \n");
                delete column;
                return false;
            }
            if (!player->AddBattleMapShipsColumn(column)) {
                g_Log.Write(3, "CVR3GAMEIO::CopyBattlePlayerFromHarbourPlayer() : pBattlePlayer->AddBattleMapShipsColumn() failed\n");
                // A copy of the ship list is walked, because RemoveShip changes the column's own
                // list.
                for (CVR3GAMEBattleMapShip* ship : std::vector<CVR3GAMEBattleMapShip*>(column->m_stdvBattleShips)) {
                    column->RemoveShip(ship);
                    TakeShipFromPlayer(player, ship);
                    DeleteBattleShip(ship);
                }
                // Columns added before this one stay with the player.
                delete column;
                return false;
            }
            column->LinkShipsInLine();
            column->UpdateSpeedLimits();
        }
        // Start positions are set once all of a player's columns are built.
        if (!player->SetColumnsOnStartPositions()) {
            g_Log.Write(3, "%s%s%s",
                        "CVR3GAMEIO::SetDuelDataToBattleMap() : pBattlePlayer->SetColumnsOnStartPositions() failed : ",
                        name.c_str(), "\n");
            return false;
        }
    }
    return true;
}

} // namespace SeaBattle
