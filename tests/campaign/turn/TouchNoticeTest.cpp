// The move notice's account of the touches of hulls of one move.
#include "campaign/turn/TouchNotice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using VornaCampaign::HullTouch;
using VornaCampaign::TouchNotice;

// Each case feeds its touches and used turns to a fresh notice and compares the whole sentence. A
// HullTouch whose third field is true reads "ran into", one with false "was pushed into". Touches
// are joined by "; ". With one touch and one ship, the used turn follows as "and has used its
// turn"; otherwise it comes after a full stop as a list ending in "and".
TEST(TouchNotice, TellsEveryTouchInOrderAndWhoseTurnsTheyUsed) {
    const struct {
        const char* what;
        std::vector<HullTouch> touches;
        // sailOn reaches only Text, which adds "; <name> sails on with Go" for each name; with no
        // touch, as in the first case, the text stays empty though Falcon is named.
        std::vector<std::string> turnsUsed, sailOn;
        std::string text;
    } cases[] = {
        {"no touch", {}, {}, {"Falcon"}, ""},
        {"one ram", {{"Eider", "Dauntless", true}}, {"Eider"}, {}, "Eider ran into Dauntless and has used its turn"},
        {"one ram, the rammer's column sails on",
         {{"Dauntless", "Aurora", true}},
         {"Dauntless"},
         {"Eider"},
         "Dauntless ran into Aurora and has used its turn; Eider sails on with Go"},
        {"a ram and its push", {{"Eider", "Dauntless", true}, {"Dauntless", "Gannet", false}}, {"Eider", "Dauntless"}, {},
         "Eider ran into Dauntless; Dauntless was pushed into Gannet. Eider and Dauntless have used their turns"},
        {"a push into the enemy's ships",
         {{"Eider", "Harrier", true}, {"Harrier", "Ibis", false}},
         {"Eider"},
         {},
         "Eider ran into Harrier; Harrier was pushed into Ibis. Eider has used its turn"},
        {"two pushes, two columns sail on",
         {{"Dauntless", "Aurora", true}, {"Aurora", "Boreas", false}, {"Boreas", "Cygnet", false}},
         {"Dauntless", "Aurora", "Boreas"},
         {"Eider", "Cygnet"},
         "Dauntless ran into Aurora; Aurora was pushed into Boreas; Boreas was pushed into Cygnet. Dauntless, Aurora "
         "and Boreas have used their turns; Eider sails on with Go; Cygnet sails on with Go"},
        // Pushed apart and together again: the same touch is told once, a
        // ship's used turn once; pushed back into the rammer is news.
        {"a touch again",
         {{"Eider", "Dauntless", true}, {"Dauntless", "Gannet", false}, {"Dauntless", "Gannet", false},
          {"Dauntless", "Eider", false}},
         {"Eider", "Dauntless", "Dauntless"},
         {},
         "Eider ran into Dauntless; Dauntless was pushed into Gannet; Dauntless was pushed into Eider. Eider and "
         "Dauntless have used their turns"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TouchNotice notice;
        // Touches go in before used turns, so the sentence keeps the order of the touches whatever
        // order the turns are added in.
        for (const HullTouch& t : c.touches) notice.AddTouch(t);
        for (const std::string& ship : c.turnsUsed) notice.AddTurnUsed(ship);
        EXPECT_EQ(notice.Text(c.sailOn), c.text);
        EXPECT_EQ(notice.Empty(), c.touches.empty());
        // Clear must drop everything, since the check below passes a non-empty sailOn and still
        // expects an empty text.
        notice.Clear();
        EXPECT_TRUE(notice.Empty());
        EXPECT_EQ(notice.Text(c.sailOn), "");
    }
}

} // namespace
