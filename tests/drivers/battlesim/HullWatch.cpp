/*
 * Measures, per side and across the frames of one battle, the three least values worth checking:
 * the gap between any two of its hulls, the gap between neighbours in a column, and the spacing of
 * column neighbours in hull lengths. Hulls are each ship's collision outline moved into world x,
 * z. Gap is an edge-normal overlap test first, then the least point-to-edge distance when the
 * hulls are apart. WatchHulls is called each frame, ResetHullWatch before a new battle, and
 * HullWatchLines prints one line per side. g_formed carries from frame to frame which column pairs
 * count toward spacing.
 */
#include "HullWatch.h"

#include "engine3/core/scene/CDX9KelSceneObject.h"
#include "engine3/world/physics/CDX9KelCollisionModel.h"
#include "engine3/world/physics/CDX9KelPhysicalObjectShip.h"
#include "seabattle/battle/CVR3GAMEBattleMap.h"
#include "seabattle/battle/CVR3GAMEBattleMapPlayer.h"
#include "seabattle/battle/CVR3GAMEBattleMapShip.h"
#include "seabattle/battle/CVR3GAMEBattleMapShipsColumn.h"
#include "seabattle/battle/CVR3GAMEMovementShip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace BattleSim {

namespace {

using namespace SeaBattle;

struct Point {
    float x = 0.0f, z = 0.0f;
};

// A hull seen from above: the corners of its collision model's outline in
// world x, z, and their centre with the radius of the circle round them.
struct Hull {
    std::vector<Point> c;
    Point centre;
    float radius = 0.0f;
};

// The least value offered, with its pair of ship names and game time. The first offer is always
// kept, later ones only when strictly lower, so a tie keeps the earlier pair.
struct Least {
    bool seen = false;
    float value = 0.0f;
    std::string a, b;
    unsigned atMs = 0;
    void Offer(float v, const std::string& first, const std::string& second, unsigned ms) {
        if (seen && !(v < value)) return;
        seen = true;
        value = v;
        a = first;
        b = second;
        atMs = ms;
    }
};

// gap covers any two of a side's hulls, columnGap only column neighbours, and spacing is centre
// distance over hull length for formed pairs.
struct SideWatch {
    Least gap, columnGap, spacing;
};

// Kept in the order the sides were first seen, so the lines come out the
// same way every run.
std::vector<std::pair<std::string, SideWatch>> g_sides;
// Pairs (follower, ship ahead) of a column that have stood a hull length
// apart since they became neighbours: a column is formed from then on.
std::set<std::pair<const void*, const void*>> g_formed;

// Finds the side by name or appends it, which keeps the first-seen order.
SideWatch& Side(const std::string& name) {
    for (auto& s : g_sides)
        if (s.first == name) return s.second;
    g_sides.emplace_back(name, SideWatch{});
    return g_sides.back().second;
}

// False when the ship has no usable hull this frame: sunk, out of the physics, out of sight, no
// collision model, an outline of fewer than three corners, or any corner not finite.
bool HullOf(const CVR3GAMEBattleMapShip* ship, Hull& hull) {
    if (!ship || ship->m_bSunk || !ship->m_pSceneObject || !ship->m_pPhysicalObject) return false;
    // A ship that has left the battle is no longer on the sea: its body is
    // put out of the physics and its hull out of sight where it left.
    if (!ship->m_pPhysicalObject->IsActive() || !ship->m_pSceneObject->m_bVisible) return false;
    const Vorna3D::CDX9KelCollisionModel* model = ship->m_pPhysicalObject->GetCollisionModel();
    if (!model) return false;
    const std::vector<D3DXVECTOR2>& outline = model->GetOutline();
    if (outline.size() < 3) return false;
    const D3DXMATRIX& w = ship->m_pSceneObject->m_mWorld;
    hull.c.resize(outline.size());
    hull.centre = Point{};
    for (std::size_t i = 0; i < outline.size(); ++i) {
        // Outline x goes along the world matrix's first row and outline y along its third, plus
        // the translation; only the world x and z parts are kept.
        hull.c[i].x = outline[i].x * w._11 + outline[i].y * w._31 + w._41;
        hull.c[i].z = outline[i].x * w._13 + outline[i].y * w._33 + w._43;
        if (!std::isfinite(hull.c[i].x) || !std::isfinite(hull.c[i].z)) return false;
        hull.centre.x += hull.c[i].x / static_cast<float>(outline.size());
        hull.centre.z += hull.c[i].z / static_cast<float>(outline.size());
    }
    // The radius is the farthest corner from the mean of the corners, so the circle holds the
    // whole outline.
    hull.radius = 0.0f;
    for (const Point& p : hull.c) hull.radius = std::max(hull.radius, std::hypot(p.x - hull.centre.x, p.z - hull.centre.z));
    return true;
}

// Projects p onto segment a-b and clamps to its ends. With a (0,0), b (2,0) and p (3,1), t is 1.5,
// clamped to 1, giving a distance of √2. A zero-length segment measures to a.
float SegmentPointDistance(const Point& a, const Point& b, const Point& p) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float len2 = dx * dx + dz * dz;
    float t = len2 > 0.0f ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(a.x + t * dx - p.x, a.z + t * dz - p.z);
}

// The overlap of the two hulls' shadows on an axis (negative: apart).
float Overlap(const Hull& h, const Hull& g, float ax, float az) {
    // Each hull's corners are projected on the axis. With h on [0,2] and g on [1,5] the overlap is
    // 2-1=1; with [0,1] and [3,4] it is 1-3=-2.
    float hmin = 1e30f, hmax = -1e30f, gmin = 1e30f, gmax = -1e30f;
    for (const Point& c : h.c) {
        const float p = c.x * ax + c.z * az;
        hmin = std::min(hmin, p);
        hmax = std::max(hmax, p);
    }
    for (const Point& c : g.c) {
        const float q = c.x * ax + c.z * az;
        gmin = std::min(gmin, q);
        gmax = std::max(gmax, q);
    }
    return std::min(hmax, gmax) - std::max(hmin, gmin);
}

// The gap between two hulls; when they lie inside each other, minus the
// least depth that would part them.
float Gap(const Hull& h, const Hull& g) {
    // Each edge of both hulls gives a unit normal as an axis. One axis with no positive overlap
    // marks the hulls as apart; otherwise the least overlap is how deep they lie in each other.
    float depth = 1e30f;
    bool apart = false;
    for (const Hull* k : {&h, &g})
        for (std::size_t i = 0; i < k->c.size(); ++i) {
            const Point& a = k->c[i];
            const Point& b = k->c[(i + 1) % k->c.size()];
            const float len = std::hypot(b.x - a.x, b.z - a.z);
            // Repeated corners give a zero-length edge, which has no normal and is skipped.
            if (!(len > 0.0f)) continue;
            const float o = Overlap(h, g, -(b.z - a.z) / len, (b.x - a.x) / len);
            if (o <= 0.0f) apart = true;
            depth = std::min(depth, o);
        }
    // Overlapping hulls return the least depth as a negative gap: a depth of 0.5 gives -0.5.
    if (!apart) return -depth;
    // When apart, every corner of each hull is measured against every edge of the other. Two unit
    // squares at x 0..1 and 3..4 give 2.
    float least = 1e30f;
    for (const Hull* k : {&h, &g}) {
        const Hull* other = k == &h ? &g : &h;
        for (std::size_t i = 0; i < k->c.size(); ++i)
            for (const Point& p : other->c)
                least = std::min(least, SegmentPointDistance(k->c[i], k->c[(i + 1) % k->c.size()], p));
    }
    return least;
}

// Three decimals, so the lines compare as text between runs.
std::string Fixed(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

} // namespace

void ResetHullWatch() {
    g_sides.clear();
    g_formed.clear();
}

// -1 when there is no ship or no movement; WatchHulls then takes no spacing for that pair.
float HullLength(const CVR3GAMEBattleMapShip* ship) {
    return ship && ship->m_pMovementShip ? ship->m_pMovementShip->GetHullLength() : -1.0f;
}

void WatchHulls(const CVR3GAMEBattleMap* map) {
    if (!map) return;
    // Every new least is stamped with this frame's game time in milliseconds.
    const unsigned ms = static_cast<unsigned>(map->m_GameTimer.m_dwGameTime);
    // The column pairs that are neighbours this frame, used to prune g_formed at the end.
    std::set<std::pair<const void*, const void*>> neighbours;
    for (const CVR3GAMEBattleMapPlayer* p : map->GetPlayers()) {
        if (!p) continue;
        SideWatch& side = Side(p->m_strPlayerName);
        const auto& ships = p->m_stdvBattleShips;
        std::vector<Hull> hulls(ships.size());
        std::vector<bool> has(ships.size());
        for (std::size_t i = 0; i < ships.size(); ++i) has[i] = HullOf(ships[i], hulls[i]);
        // Only ships of the same side are paired, each pair once (i < j).
        for (std::size_t i = 0; i < ships.size(); ++i)
            for (std::size_t j = i + 1; j < ships.size(); ++j)
                if (has[i] && has[j]) {
                    // Two hulls whose circles lie farther apart than the least
                    // gap seen cannot lower it.
                    const Hull& h = hulls[i];
                    const Hull& g = hulls[j];
                    // The centre distance less both radii cannot exceed the gap. With centres 100
                    // apart and radii 30 and 20 the bound is 50, so when the least gap seen is 40
                    // the pair is skipped.
                    const float bound = std::hypot(h.centre.x - g.centre.x, h.centre.z - g.centre.z) - h.radius -
                                        g.radius;
                    if (side.gap.seen && bound >= side.gap.value) continue;
                    side.gap.Offer(Gap(h, g), ships[i]->m_strName, ships[j]->m_strName, ms);
                }
        // `ahead` is the last ship before this one in column order that is afloat and has a scene
        // object, so a sunk ship between two others makes them neighbours.
        for (const CVR3GAMEBattleMapShipsColumn* c : p->m_stdvColumns) {
            if (!c) continue;
            const CVR3GAMEBattleMapShip* ahead = nullptr;
            for (const CVR3GAMEBattleMapShip* s : c->m_stdvBattleShips) {
                if (!s || s->m_bSunk || !s->m_pSceneObject) continue;
                if (ahead) {
                    const D3DXMATRIX& m = s->m_pSceneObject->m_mWorld;
                    const D3DXMATRIX& a = ahead->m_pSceneObject->m_mWorld;
                    // Distance between the two ships' origins in x, z.
                    const float d = std::hypot(m._41 - a._41, m._43 - a._43);
                    // The longer of the two hulls; when either length is unknown (-1) the other's
                    // is used, and when both are, no spacing is taken.
                    const float length = std::max(HullLength(s), HullLength(ahead));
                    const auto key = std::make_pair(static_cast<const void*>(s), static_cast<const void*>(ahead));
                    neighbours.insert(key);
                    Hull h, g;
                    // The column gap needs both hulls, so a ship that has left the battle gives
                    // none even while it stays in the column.
                    if (HullOf(s, h) && HullOf(ahead, g))
                        side.columnGap.Offer(Gap(h, g), ahead->m_strName, s->m_strName, ms);
                    if (length > 0.0f) {
                        // A pair counts from the first frame it stands a hull length apart. With a
                        // length of 100, a distance of 120 forms it, and a later distance of 80
                        // offers a spacing of 0.8; a pair that never opened up gives no spacing.
                        if (d >= length) g_formed.insert(key);
                        if (g_formed.count(key)) side.spacing.Offer(d / length, ahead->m_strName, s->m_strName, ms);
                    }
                }
                ahead = s;
            }
        }
    }
    // Ships that are no longer neighbours form again when they next are.
    for (auto it = g_formed.begin(); it != g_formed.end();)
        it = neighbours.count(*it) ? std::next(it) : g_formed.erase(it);
}

// A measure never offered for a side prints "none" in place of its value, ships and time.
std::string HullWatchLines() {
    std::string out;
    for (const auto& [name, side] : g_sides) {
        out += "hulls " + name + " least_gap ";
        out += side.gap.seen ? Fixed(side.gap.value) + " ships " + side.gap.a + " | " + side.gap.b + " at_ms " +
                                   std::to_string(side.gap.atMs)
                             : "none";
        out += " column_gap ";
        out += side.columnGap.seen ? Fixed(side.columnGap.value) + " ships " + side.columnGap.a + " | " +
                                         side.columnGap.b + " at_ms " + std::to_string(side.columnGap.atMs)
                                   : "none";
        out += " column_spacing ";
        out += side.spacing.seen ? Fixed(side.spacing.value) + " ships " + side.spacing.a + " | " + side.spacing.b +
                                       " at_ms " + std::to_string(side.spacing.atMs)
                                 : "none";
        out += "\n";
    }
    return out;
}

} // namespace BattleSim
