/*
 * Gathers the hull touches and used turns of one player move, each listed once, and builds the
 * notice text from them in the order they were added.
 */
#include "campaign/turn/TouchNotice.h"

#include <algorithm>

namespace VornaCampaign {

namespace {

// "A", "A and B", "A, B and C".
std::string NameList(const std::vector<std::string>& names) {
    // Puts ", " between names and " and " before the last one.
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return out;
}

} // namespace

void TouchNotice::Clear() {
    m_Touches.clear();
    m_TurnsUsed.clear();
}

// A touch between the same two ships counts as told only in the same direction with the same
// sailed flag; the reverse direction or the other flag is a new touch.
void TouchNotice::AddTouch(const HullTouch& touch) {
    const bool told = std::any_of(m_Touches.begin(), m_Touches.end(), [&](const HullTouch& t) {
        return t.m_strShip == touch.m_strShip && t.m_strOther == touch.m_strOther && t.m_bSailed == touch.m_bSailed;
    });
    if (!told) m_Touches.push_back(touch);
}

void TouchNotice::AddTurnUsed(const std::string& ship) {
    if (std::find(m_TurnsUsed.begin(), m_TurnsUsed.end(), ship) == m_TurnsUsed.end()) m_TurnsUsed.push_back(ship);
}

// Example: touches "A ran into B" with used turns [A] give "A ran into B and has used its turn";
// with used turns [A, C] they give "A ran into B. A and C have used their turns".
std::string TouchNotice::Text(const std::vector<std::string>& sailOn) const {
    if (m_Touches.empty()) return "";
    std::string text;
    for (std::size_t i = 0; i < m_Touches.size(); ++i) {
        const HullTouch& t = m_Touches[i];
        if (i > 0) text += "; ";
        text += t.m_strShip + (t.m_bSailed ? " ran into " : " was pushed into ") + t.m_strOther;
    }
    // One touch that used the turn of the ship that moved reads as one
    // sentence.
    if (m_Touches.size() == 1 && m_TurnsUsed.size() == 1 && m_TurnsUsed[0] == m_Touches[0].m_strShip)
        text += " and has used its turn";
    else if (m_TurnsUsed.size() == 1)
        text += ". " + m_TurnsUsed[0] + " has used its turn";
    else if (!m_TurnsUsed.empty())
        text += ". " + NameList(m_TurnsUsed) + " have used their turns";
    // Each leader is added after a "; ", even when no used turn was named.
    for (const std::string& leader : sailOn) text += "; " + leader + " sails on with Go";
    return text;
}

} // namespace VornaCampaign
