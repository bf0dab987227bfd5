#pragma once
// The rams of a campaign map counted as the drivers play it: each pair of
// ships whose hulls touch is counted once, when the physical manager has
// recorded the touch and before the game map acts on it, as a ram of two
// ships of one side (a column running into itself or into a ship of its own
// side) or of ships of both sides. Looked at once a frame, between the
// physical manager's step and the game map's.
#include "campaign/map/CDX9KelGameMap.h"
#include "engine2/world/physics/CDX9KelPhysicalManager.h"
#include "engine2/world/physics/PhysicsSceneSlot.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace CampaignSim {

struct RamTally {
    int m_iOwnSide[2] = {0, 0}; // rams within side 1, within side 2
    int m_iEnemy = 0;           // rams between the sides

    int OwnSide() const { return m_iOwnSide[0] + m_iOwnSide[1]; }

    void Look(const VornaCampaign::CDX9KelGameMap& map, const Vorna2::CDX9KelPhysicalManager* physics) {
        std::vector<std::pair<const void*, const void*>> now;
        if (physics != nullptr)
            for (const Vorna2::CDX9KelContact& c : physics->m_Contacts) {
                if (c.m_iKind != Vorna2::KEL_CONTACT_HULLS) continue;
                const std::pair<const void*, const void*> pair = std::minmax<const void*>(c.m_pObjectA, c.m_pObjectB);
                now.push_back(pair);
                // A contact the map has not acted on yet is seen again in
                // the next frame: it is one ram.
                if (std::find(m_Seen.begin(), m_Seen.end(), pair) != m_Seen.end()) continue;
                const int a = map.FindSideObject(c.m_pObjectA).side, b = map.FindSideObject(c.m_pObjectB).side;
                if (a < 1 || b < 1 || a > 2 || b > 2) continue;
                if (a == b)
                    ++m_iOwnSide[a - 1];
                else
                    ++m_iEnemy;
            }
        m_Seen = std::move(now);
    }

    // "rams own-side N (side 1 A, side 2 B) enemy E"
    std::string Text() const {
        return "rams own-side " + std::to_string(OwnSide()) + " (side 1 " + std::to_string(m_iOwnSide[0]) +
               ", side 2 " + std::to_string(m_iOwnSide[1]) + ") enemy " + std::to_string(m_iEnemy);
    }

private:
    std::vector<std::pair<const void*, const void*>> m_Seen;
};

} // namespace CampaignSim
