// battlesim motion [--seed S] [--seconds T] [--step-ms 16] [--tracks FILE.csv]
//                  [--out DIR] [--dump] [--wake KNOTS]
// The battle program's game with a battle on the animated sea: one player
// with a lone ship and a column of three demo cruisers, read by the game's
// readers, formed by the player's director from where they stand,
// the battle started on the demo's battle screen as the game manager starts
// it (game speed 1.0, the battle clock from now), and the real physics on
// the virtual clock. Orders on the battle clock: the lone ship goes full
// ahead, at 60 s puts its rudder over to starboard, at 75 s steers a course
// due west; the column is given a route speed and a target point at once.
// Prints the facts of the run (speeds reached, the turn, the course held,
// the column's closest approach to its point and its gaps, whether every
// value stayed a number) and the hash of the tracks; --tracks writes them as
// CSV, one line a second: t, then x, z, heading and speed of each ship.
// With --wake the lone ship is ordered KNOTS instead and given no turn and
// no course: once its speed has come within 0.1 m/s of the order it runs
// 20 s more and the run ends (at T at the latest). Its wake is watched from
// the start: every live particle's height against the height it was born
// at, frame by frame; at the end, how far astern of the stern the particles
// of alpha 0.3 or more reach without a gap of a quarter unit.
// Exit 0 when the battle ran and everything stayed a number.
#include "DataFolder.h"
#include "LogReport.h"
#include "Options.h"
#include "Registry.h"

#include "common/GameSession.h"
#include "engine3/core/CDX9KelEngine.h"
#include "engine3/core/scene/CDX9KelSceneObject.h"
#include "engine3/world/particles/CDX9KelBasePSEmitter.h"
#include "engine3/world/particles/CDX9KelParticlesSystem.h"
#include "engine3/world/physics/CDX9KelCollisionModel.h"
#include "engine3/world/physics/CDX9KelPhysicalObjectShip.h"
#include "platform/os/Paths.h"
#include "seabattle/battle/CVR3GAMEAnimatedShip.h"
#include "seabattle/battle/CVR3GAMEBattleMap.h"
#include "seabattle/battle/CVR3GAMEBattleMapPlayer.h"
#include "seabattle/battle/CVR3GAMEBattleMapShip.h"
#include "seabattle/battle/CVR3GAMEBattleMapShipsColumn.h"
#include "seabattle/battle/CVR3GAMEMovementShip.h"
#include "seabattle/game/CVR3GAMEIO.h"
#include "seabattle/game/CVR3GAMEManager.h"
#include "seabattle/shell/CScene.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace BattleSim {

namespace {

using namespace SeaBattle;

constexpr const char* kBattleScreen = "battle_game";
constexpr const char* kGunList = "demo_guns.artlstxml";
// The battle map as a file would give it: its base (octree, camera start,
// the demo sea) and four demo cruisers where they stand.
constexpr const char* kMapText = R"(<BattleMap>
  <BaseMap>
    <Name>Motion</Name>
    <MinBorders x="-400" y="-60" z="-400"/>
    <MaxBorders x="400" y="60" z="400"/>
    <NodeSize>50</NodeSize>
    <ActiveCamera><StartLookAt x="0" y="0" z="10"/><Distance>60</Distance></ActiveCamera>
    <Environment><File>demo_sea.mapenvxml</File></Environment>
  </BaseMap>
  <Ship name="Lone"><SceneObjectWorld><Position x="-40" y="0" z="0"/></SceneObjectWorld>
    <SceneObjectFile>cruiser.scobjxml</SceneObjectFile><MovementObjectFile>cruiser.movobjxml</MovementObjectFile>
    <AnimatedObjectFile>cruiser.anmobjxml</AnimatedObjectFile><BattleObjectFile>cruiser.btlobjxml</BattleObjectFile>
    <ArtilleryObjectFile>cruiser.artobjxml</ArtilleryObjectFile><InfoObjectFile>cruiser.infobjxml</InfoObjectFile></Ship>
  <Ship name="Van"><SceneObjectWorld><Position x="40" y="0" z="0"/></SceneObjectWorld>
    <SceneObjectFile>cruiser.scobjxml</SceneObjectFile><MovementObjectFile>cruiser.movobjxml</MovementObjectFile>
    <AnimatedObjectFile>cruiser.anmobjxml</AnimatedObjectFile><BattleObjectFile>cruiser.btlobjxml</BattleObjectFile>
    <ArtilleryObjectFile>cruiser.artobjxml</ArtilleryObjectFile><InfoObjectFile>cruiser.infobjxml</InfoObjectFile></Ship>
  <Ship name="Centre"><SceneObjectWorld><Position x="40" y="0" z="-12"/></SceneObjectWorld>
    <SceneObjectFile>cruiser.scobjxml</SceneObjectFile><MovementObjectFile>cruiser.movobjxml</MovementObjectFile>
    <AnimatedObjectFile>cruiser.anmobjxml</AnimatedObjectFile><BattleObjectFile>cruiser.btlobjxml</BattleObjectFile>
    <ArtilleryObjectFile>cruiser.artobjxml</ArtilleryObjectFile><InfoObjectFile>cruiser.infobjxml</InfoObjectFile></Ship>
  <Ship name="Rear"><SceneObjectWorld><Position x="40" y="0" z="-24"/></SceneObjectWorld>
    <SceneObjectFile>cruiser.scobjxml</SceneObjectFile><MovementObjectFile>cruiser.movobjxml</MovementObjectFile>
    <AnimatedObjectFile>cruiser.anmobjxml</AnimatedObjectFile><BattleObjectFile>cruiser.btlobjxml</BattleObjectFile>
    <ArtilleryObjectFile>cruiser.artobjxml</ArtilleryObjectFile><InfoObjectFile>cruiser.infobjxml</InfoObjectFile></Ship>
</BattleMap>)";
constexpr const char* kPlayer = "Red";
constexpr float kFullSpeed = 9.0f;      // m/s, the demo cruiser's top speed
constexpr float kTurnRudder = 0.35f;    // rad, to starboard
constexpr float kColumnSpeed = 6.0f;    // m/s
constexpr float kTargetX = 55.0f, kTargetZ = 30.0f;
constexpr DWORD kTurnAt = 60000, kCourseAt = 75000;
constexpr float kPi = 3.14159265f;
constexpr float kKnotsPerMetreSecond = 1.944f;
// The wake run: the speed counts as reached within this of the order, and
// the wake is measured this long after; the reach is counted in stretches
// of this length, each of which must hold a particle of this alpha or more.
constexpr float kWakeSpeedTolerance = 0.1f; // m/s
constexpr DWORD kWakeHeldMs = 20000;
constexpr float kWakeStretch = 0.25f;
constexpr float kWakeAlpha = 0.3f;

int Fail(const std::string& message) {
    std::fprintf(stderr, "battlesim motion: %s\n", message.c_str());
    return 2;
}

float Heading(const CVR3GAMEMovementShip* m) {
    const D3DXMATRIX* w = m->GetWorldMatrix();
    return w ? std::atan2(w->_31, w->_33) : 0.0f;
}

float AngleDiff(float a, float b) {
    float d = std::fmod(a - b, 2.0f * kPi);
    if (d > kPi) d -= 2.0f * kPi;
    if (d < -kPi) d += 2.0f * kPi;
    return d;
}

// A ship's wake particles, looked at after every frame. A particle's birth
// height is its emitter's height in the update that bore it (a point emitter
// places its newborns at its own origin); a particle first seen later than
// the update that bore it is counted as unwatched.
class WakeWatch {
public:
    void Observe(const CVR3GAMEBattleMapShip* ship) {
        if (!ship || !ship->m_pAnimatedShip) return;
        const auto& links = ship->m_pAnimatedShip->m_vPropellerWakes;
        m_slots.resize(links.size());
        for (std::size_t k = 0; k < links.size(); ++k) {
            const AnimatedModelLink* l = links[k];
            if (!l || !l->m_pUnit || !l->m_pEmitter) continue;
            Vorna3D::CDX9KelBasePSEmitter* e = l->m_pEmitter;
            // The emitter steps its particles lazily; bring them up to date.
            e->Settle();
            e->ApplyLook();
            std::vector<Slot>& slots = m_slots[k];
            slots.resize(e->m_vParticles.size());
            for (std::size_t i = 0; i < e->m_vParticles.size(); ++i) {
                const Vorna3D::PSParticle& p = e->m_vParticles[i];
                if (!p.bAlive) continue;
                Slot& s = slots[i];
                if (!s.known || s.birthTime != p.fBirthTime) {
                    s.known = true;
                    s.birthTime = p.fBirthTime;
                    if (p.fBirthTime == l->m_pUnit->m_fClock) {
                        s.birthY = e->m_mWorld._42;
                        ++m_births;
                    } else {
                        s.birthY = p.mWorld._42;
                        ++m_unwatched;
                    }
                }
                const float off = std::fabs(p.mWorld._42 - s.birthY);
                m_heightError = std::isfinite(off) ? std::fmax(m_heightError, off) : 1e30f;
            }
        }
    }

    // How far astern of the stern the particles of kWakeAlpha or more lie
    // without a gap longer than kWakeStretch, and how many are alive.
    void Measure(const CVR3GAMEBattleMapShip* ship) {
        m_reach = 0.0f;
        m_live = 0;
        if (!ship || !ship->m_pAnimatedShip || !ship->m_pSceneObject || !ship->m_pPhysicalObject) return;
        const Vorna3D::CDX9KelCollisionModel* model = ship->m_pPhysicalObject->GetCollisionModel();
        if (!model || model->GetOutline().empty()) return;
        float sternZ = 0.0f;
        for (const D3DXVECTOR2& c : model->GetOutline()) sternZ = std::fmin(sternZ, c.y);
        const D3DXMATRIX& w = ship->m_pSceneObject->m_mWorld;
        const float len = std::hypot(w._31, w._33);
        if (!(len > 0.0f)) return;
        const float fx = w._31 / len, fz = w._33 / len;
        const float sx = w._41 + w._31 * sternZ, sz = w._43 + w._33 * sternZ;
        std::vector<bool> covered(256, false);
        for (const AnimatedModelLink* l : ship->m_pAnimatedShip->m_vPropellerWakes) {
            if (!l || !l->m_pEmitter) continue;
            l->m_pEmitter->Settle();
            l->m_pEmitter->ApplyLook();
            for (const Vorna3D::PSParticle& p : l->m_pEmitter->m_vParticles) {
                if (!p.bAlive) continue;
                ++m_live;
                if (!(p.Color.a >= kWakeAlpha)) continue;
                const float astern = (sx - p.mWorld._41) * fx + (sz - p.mWorld._43) * fz;
                if (astern >= 0.0f && astern < kWakeStretch * static_cast<float>(covered.size()))
                    covered[static_cast<std::size_t>(astern / kWakeStretch)] = true;
            }
        }
        const auto gap = std::find(covered.begin(), covered.end(), false);
        m_reach = kWakeStretch * static_cast<float>(gap - covered.begin());
    }

    void Print() const {
        std::printf("wake_births %ld\n", m_births);
        std::printf("wake_unwatched %ld\n", m_unwatched);
        std::printf("wake_height_error %.4f\n", m_heightError);
        std::printf("wake_live %ld\n", m_live);
        std::printf("wake_reach %.3f\n", m_reach);
    }

private:
    struct Slot {
        bool known = false;
        float birthTime = 0.0f;
        float birthY = 0.0f;
    };
    std::vector<std::vector<Slot>> m_slots; // per wake emitter, per pool slot
    long m_births = 0, m_unwatched = 0, m_live = 0;
    float m_heightError = 0.0f, m_reach = 0.0f;
};

// The battle set up in the running game.
class MotionBattle {
public:
    // wakeKnots > 0: the lone ship steams straight at that speed and its
    // wake is watched.
    MotionBattle(VornaTest::GameSession& session, float wakeKnots)
        : m_session(session), m_fWakeSpeed(wakeKnots / kKnotsPerMetreSecond), m_bWake(wakeKnots > 0.0f) {}

    bool Build(std::string& error) {
        CScene* scene = m_session.Scene();
        CVR3GAMEManager& manager = CVR3GAMEManager::Get();
        m_pMap = manager.GetBattleMap();
        if (!scene || !m_pMap || manager.GetScene() != scene) return Err(error, "the game manager has no battle map");
        // The map and its ships come through the game's readers from the
        // demo's own files, as a battle map file would name them.
        m_io.m_pScene = scene;
        m_io.m_pBattleMap = m_pMap;
        m_io.InitFrom(Platform::ProgramFolder() + "folders.ini", Platform::ProgramFolder(), m_session.DataFolder());
        if (!m_io.LoadBattleArtilleryList(kGunList)) return Err(error, "the gun list did not load");
        TiXmlDocument doc;
        doc.Parse(kMapText);
        const TiXmlElement* root = doc.RootElement();
        if (!root || !m_io.LoadBaseMapFromXML(&m_pMap->m_BaseMap, root->FirstChildElement("BaseMap"), nullptr))
            return Err(error, "the map's base did not load");
        m_pMap->ActivateMapScene();
        // One player: a lone ship to port, a column of three in line ahead
        // to starboard, all heading north.
        m_pPlayer = m_pMap->CreatePlayer(&m_strPlayer);
        if (!m_pPlayer) return Err(error, "no player");
        for (const TiXmlElement* e = root->FirstChildElement("Ship"); e; e = e->NextSiblingElement("Ship"))
            if (!m_io.CreateBattleShipForPlayerFromXML(e, m_pPlayer)) return Err(error, "a ship did not load");
        m_order = m_pPlayer->m_stdvBattleShips;
        if (!m_pMap->CreateComputer(&m_strPlayer)) return Err(error, "no director");
        for (CVR3GAMEBattleMapShipsColumn* c : m_pPlayer->m_stdvColumns) {
            if (!c || c->m_stdvBattleShips.empty()) continue;
            if (c->m_stdvBattleShips.size() == 1) m_pLone = c;
            else m_pLine = c;
        }
        if (m_order.size() != 4 || !m_pLone || !m_pLine || m_pLine->m_stdvBattleShips.size() != 3)
            return Err(error, "the ships did not form a lone ship and a column of three");
        if (!manager.StartBattle(kBattleScreen)) return Err(error, "the battle did not start on its screen");
        m_pLone->SetSpeed(m_bWake ? m_fWakeSpeed : kFullSpeed, false);
        m_pLine->SetRouteSpeed(kColumnSpeed);
        m_pLine->SetTargetPoint(kTargetX, kTargetZ);
        return true;
    }

    // One frame of the game, with the orders due on the battle clock.
    void Frame() {
        const DWORD now = m_pMap->m_GameTimer.m_dwGameTime;
        CVR3GAMEMovementShip* lone = m_pLone->GetLeader();
        if (m_bWake) {
            WakeFrame();
            return;
        }
        if (!m_bTurned && now >= kTurnAt) {
            m_bTurned = true;
            m_fMaxLoneSpeed = m_fMaxLoneSpeedSoFar;
            m_pLone->SetRudder(kTurnRudder);
        }
        if (!m_bCourse && now >= kCourseAt) {
            m_bCourse = true;
            m_pLone->SetRudder(0.0f);
            m_pLone->SetRouteSpeed(kFullSpeed);
            m_pLone->SetCourse(-1.0f, 0.0f);
        }
        const float before = Heading(lone);
        m_session.Frame(false);
        if (!m_bTurned) m_fMaxLoneSpeedSoFar = std::fmax(m_fMaxLoneSpeedSoFar, lone->m_fSpeed);
        // The turn, summed frame by frame so a turn past half a circle reads
        // as what it is (positive to starboard).
        if (m_bTurned && !m_bCourse) m_fTurned += AngleDiff(Heading(lone), before);
        const DWORD after = m_pMap->m_GameTimer.m_dwGameTime;
        if (after / 1000 != m_dwLastTrackSecond || m_tracks.empty()) {
            m_dwLastTrackSecond = after / 1000;
            Track(after);
        }
        const D3DXMATRIX* van = m_pLine->GetLeader()->GetWorldMatrix();
        if (van) m_fClosest = std::fmin(m_fClosest, std::hypot(van->_41 - kTargetX, van->_43 - kTargetZ));
        if (after >= 120000) {
            const auto& line = m_pLine->m_stdvBattleShips;
            for (std::size_t i = 1; i < line.size(); ++i) {
                const D3DXMATRIX& a = line[i - 1]->m_pSceneObject->m_mWorld;
                const D3DXMATRIX& b = line[i]->m_pSceneObject->m_mWorld;
                const float gap = std::hypot(a._41 - b._41, a._43 - b._43);
                m_fMinGap = std::fmin(m_fMinGap, gap);
                m_fMaxGap = std::fmax(m_fMaxGap, gap);
            }
        }
    }

    void PrintFacts() const {
        const CVR3GAMEMovementShip* lone = m_pLone->GetLeader();
        std::printf("battle_clock_ms %u\n", static_cast<unsigned>(m_pMap->m_GameTimer.m_dwGameTime));
        std::printf("lone_ordered_speed %.3f\n", kFullSpeed);
        std::printf("lone_top_speed %.3f\n", m_fMaxLoneSpeed);
        std::printf("lone_turned %.3f\n", m_fTurned);
        std::printf("lone_course_error %.3f\n", std::fabs(AngleDiff(Heading(lone), -kPi / 2.0f)));
        std::printf("lone_speed %.3f\n", lone->m_fSpeed);
        std::printf("column_closest_approach %.3f\n", m_fClosest);
        std::printf("column_gap %.3f %.3f\n", m_fMinGap, m_fMaxGap);
        std::printf("finite %d\n", m_bFinite ? 1 : 0);
    }

    bool Finite() const { return m_bFinite; }
    bool WakeMeasured() const { return m_dwWakeMeasuredAt != 0; }

    void PrintWakeFacts() const {
        std::printf("battle_clock_ms %u\n", static_cast<unsigned>(m_pMap->m_GameTimer.m_dwGameTime));
        std::printf("wake_ordered_kn %.3f\n", m_fWakeSpeed * kKnotsPerMetreSecond);
        std::printf("wake_measured %d\n", WakeMeasured() ? 1 : 0);
        std::printf("wake_steady_ms %u\n", static_cast<unsigned>(m_dwWakeSteadyAt));
        std::printf("wake_held_ms %u\n",
                    static_cast<unsigned>(WakeMeasured() ? m_dwWakeMeasuredAt - m_dwWakeSteadyAt : 0));
        std::printf("wake_speed_kn %.3f %.3f\n", m_fWakeMinSpeed * kKnotsPerMetreSecond,
                    m_fWakeMaxSpeed * kKnotsPerMetreSecond);
        std::printf("wake_heading_change %.4f\n", m_fWakeHeadingChange);
        m_wake.Print();
        std::printf("finite %d\n", m_bFinite ? 1 : 0);
    }
    std::string TracksCsv() const { return m_tracks; }

private:
    static bool Err(std::string& error, const char* what) {
        error = what;
        return false;
    }

    // One frame of the wake run: the lone ship straight at the wake speed;
    // the wake watched every frame and measured kWakeHeldMs after the speed
    // was reached.
    void WakeFrame() {
        const CVR3GAMEMovementShip* lone = m_pLone->GetLeader();
        const CVR3GAMEBattleMapShip* ship = m_pLone->m_stdvBattleShips.front();
        const float before = Heading(lone);
        m_session.Frame(false);
        const DWORD after = m_pMap->m_GameTimer.m_dwGameTime;
        m_wake.Observe(ship);
        const float speed = lone->m_fSpeed;
        m_bFinite = m_bFinite && std::isfinite(speed) && std::isfinite(Heading(lone));
        if (m_dwWakeSteadyAt == 0 && std::fabs(speed - m_fWakeSpeed) <= kWakeSpeedTolerance) {
            m_dwWakeSteadyAt = after == 0 ? 1 : after;
            m_fWakeMinSpeed = m_fWakeMaxSpeed = speed;
        }
        if (m_dwWakeSteadyAt != 0 && m_dwWakeMeasuredAt == 0) {
            m_fWakeMinSpeed = std::fmin(m_fWakeMinSpeed, speed);
            m_fWakeMaxSpeed = std::fmax(m_fWakeMaxSpeed, speed);
            m_fWakeHeadingChange += std::fabs(AngleDiff(Heading(lone), before));
            if (after - m_dwWakeSteadyAt >= kWakeHeldMs) {
                m_dwWakeMeasuredAt = after;
                m_wake.Measure(ship);
            }
        }
    }

    void Track(DWORD ms) {
        std::ostringstream line;
        line.precision(3);
        line << std::fixed << ms / 1000.0;
        for (const CVR3GAMEBattleMapShip* s : m_order) {
            const D3DXMATRIX& w = s->m_pSceneObject->m_mWorld;
            const CVR3GAMEMovementShip* m = s->m_pMovementShip;
            const float values[4] = {w._41, w._43, Heading(m), m->m_fSpeed};
            for (float v : values) {
                m_bFinite = m_bFinite && std::isfinite(v);
                line << ',' << v;
            }
        }
        m_tracks += line.str() + "\n";
    }

    VornaTest::GameSession& m_session;
    CVR3GAMEIO m_io;
    CVR3GAMEBattleMap* m_pMap = nullptr;
    CVR3GAMEBattleMapPlayer* m_pPlayer = nullptr;
    const std::string m_strPlayer = kPlayer;
    std::vector<CVR3GAMEBattleMapShip*> m_order; // the player's ships as read
    CVR3GAMEBattleMapShipsColumn* m_pLone = nullptr;
    CVR3GAMEBattleMapShipsColumn* m_pLine = nullptr;
    bool m_bTurned = false, m_bCourse = false, m_bFinite = true;
    float m_fMaxLoneSpeedSoFar = 0.0f, m_fMaxLoneSpeed = 0.0f, m_fTurned = 0.0f;
    float m_fClosest = 1e30f, m_fMinGap = 1e30f, m_fMaxGap = 0.0f;
    DWORD m_dwLastTrackSecond = 0;
    std::string m_tracks;
    // The wake run.
    float m_fWakeSpeed = 0.0f;
    bool m_bWake = false;
    WakeWatch m_wake;
    DWORD m_dwWakeSteadyAt = 0, m_dwWakeMeasuredAt = 0;
    float m_fWakeMinSpeed = 0.0f, m_fWakeMaxSpeed = 0.0f, m_fWakeHeadingChange = 0.0f;
};

int RunMotion(const std::vector<std::string>& args) {
    Options options;
    std::string error;
    if (!options.Parse(args,
                       {{"--seed", true},
                        {"--seconds", true},
                        {"--step-ms", true},
                        {"--tracks", true},
                        {"--out", true},
                        {"--dump", false},
                        {"--wake", true}},
                       error))
        return Fail(error);
    long seed = 1, seconds = 240, step = 16, wakeKnots = 0;
    if (!options.GetLong("--seed", 0, 0xFFFFFFFFL, 1, seed, error) ||
        !options.GetLong("--seconds", 100, 3600, 240, seconds, error) ||
        !options.GetLong("--step-ms", 1, 60, 16, step, error) ||
        !options.GetLong("--wake", 0, 30, 0, wakeKnots, error))
        return Fail(error);

    VornaTest::GameSession::Options start;
    start.dataFolder = DataFolderOption(options);
    start.stepMs = static_cast<DWORD>(step);
    start.seed = static_cast<std::uint32_t>(seed);
    VornaTest::GameSession session;
    bool ok = session.Start(start);
    std::string csv, dump;
    {
        MotionBattle battle(session, static_cast<float>(wakeKnots));
        if (ok && !battle.Build(error)) ok = false;
        if (ok) {
            const long frames = seconds * 1000 / step;
            for (long f = 0; f < frames && !battle.WakeMeasured(); ++f) battle.Frame();
            if (wakeKnots > 0)
                battle.PrintWakeFacts();
            else
                battle.PrintFacts();
            csv = battle.TracksCsv();
            ok = battle.Finite() && (wakeKnots == 0 || battle.WakeMeasured());
            if (options.Has("--dump")) dump = StateDump(session);
        }
    }
    const LogReport report = ReadLogReport();
    session.Stop();
    for (const std::string& line : report.lines) std::printf("%s\n", line.c_str());
    if (!csv.empty()) std::printf("tracks_hash %s\n", TextHash(csv).c_str());
    if (!dump.empty()) std::printf("%shash %s\n", dump.c_str(), TextHash(dump).c_str());
    std::fflush(stdout);
    if (options.Has("--tracks") && !csv.empty()) {
        std::ofstream out(options.Get("--tracks"), std::ios::binary);
        out << "t";
        for (const char* n : {"lone", "van", "centre", "rear"})
            for (const char* f : {"x", "z", "heading", "speed"}) out << ',' << n << '_' << f;
        out << "\n" << csv;
        if (!out) return Fail("cannot write " + options.Get("--tracks"));
    }
    if (!error.empty()) return Fail(error);
    if (!ok) return Fail("the battle did not run cleanly");
    return report.errors ? 1 : 0;
}

const CommandRegistration kMotion("motion",
                                  "[--seed S] [--seconds T] [--step-ms 16] [--tracks FILE.csv] [--out DIR] [--dump] "
                                  "[--wake KNOTS]",
                                  &RunMotion);

} // namespace

} // namespace BattleSim
