#pragma once
// What the move notice tells of the touches of hulls one move of the player
// brought about, from its Go until the ships are parted again: every touch
// in order, the ship that moved named first (it ran into the other when its
// column sailed, else it was pushed into it by an earlier touch), then the
// player's ships whose turn the touches used, then the columns a rammer
// left that can still sail.
#include <string>
#include <vector>

namespace VornaCampaign {

struct HullTouch {
    // The ship that moved into the other one, and that one.
    std::string m_strShip;
    std::string m_strOther;
    // The ship sailed into the other under its column's orders; false when
    // only a push moved it.
    bool m_bSailed = false;
};

class TouchNotice {
public:
    void Clear();
    bool Empty() const { return m_Touches.empty(); }
    // A touch to tell; one told already in this move (the same two ships
    // the same way) is not told twice.
    void AddTouch(const HullTouch& touch);
    // A ship of the player's whose turn a touch used; named once.
    void AddTurnUsed(const std::string& ship);
    const std::vector<HullTouch>& Touches() const { return m_Touches; }
    const std::vector<std::string>& TurnsUsed() const { return m_TurnsUsed; }
    // The notice's text; `sailOn` names the leaders of the columns that can
    // sail on with Go. Empty while no touch is told.
    std::string Text(const std::vector<std::string>& sailOn) const;

private:
    std::vector<HullTouch> m_Touches;
    std::vector<std::string> m_TurnsUsed;
};

} // namespace VornaCampaign
