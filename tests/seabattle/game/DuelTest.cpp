// The duel file reader, the duel's players and directors, the shop rules
// of the set-up and the duel score.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <limits>

#include "GameIOTestSupport.h"
#include "engine3/ui/screens/CVR3CIIScreen.h"
#include "engine3/ui/screens/CVR3CIIScreenManager.h"
#include "seabattle/battle/CVR3GAMEBattleMap.h"
#include "seabattle/game/CVR3GAMEDuel.h"
#include "seabattle/game/CVR3GAMEInformationShip.h"

using namespace SeaBattle;

namespace {

// Card template for an information ship. The two %s take the type name and the displacement, and
// the unit cost is fixed at 2. The expected prices are twice the displacement: 100 gives 200 and
// 300 gives 600.
const char* kInfo = "<InformationShip><ShipTypeName>%s</ShipTypeName><Displacement>%s</Displacement>"
                    "<DisplUnitCost>2</DisplUnitCost><Icon><Borders/><Texture>t</Texture><Font>f</Font>"
                    "<TextRelativePosition/><TextCoordinates/><TextColors/></Icon></InformationShip>";

// Fills the card template. snprintf cuts the text at 511 characters, and the short names these
// tests pass stay well inside that.
std::string Info(const char* name, const char* displacement) {
    char buf[512];
    std::snprintf(buf, sizeof buf, kInfo, name, displacement);
    return buf;
}

// The elements of a complete duel file, in order; a test drops one by name.
const char* kRoot[][2] = {
    {"DuelName", "Channel fight"},
    {"DuelHumanName", "Blue"},
    {"DuelComputerName", "Red"},
    {"ScreenLoad", "duel_load"},
    {"ScreenDuel", "duel_menu"},
    {"ScreenDuelEnd", "duel_end"},
    {"ScreenBattle", "battle_game"},
    {"ScreenBattleEnd", "duel_results"},
    {"BattleMap", "duel.btlmapxml"},
    {"ShipsTypesCount", "4"},
    {"Money", "$"},
};

// Builds a duel file. `drop` leaves out one root element, or ArtilleryLists or Players, by its
// name. A non-empty `players` replaces the default two players. A non-null `shipsTypesCount`
// replaces the text of ShipsTypesCount only.
std::string DuelXml(const std::string& drop = "", const std::string& players = "",
                    const char* shipsTypesCount = nullptr) {
    std::string xml = "<Duel>";
    for (const auto& e : kRoot) {
        // Only ShipsTypesCount is overridden. Every other root element keeps its text from kRoot.
        const char* text = shipsTypesCount && std::string(e[0]) == "ShipsTypesCount" ? shipsTypesCount : e[1];
        if (drop != e[0]) xml += std::string("<") + e[0] + ">" + text + "</" + e[0] + ">";
    }
    // The XML comment between the lists checks that the reader counts elements only, so three
    // lists are expected.
    if (drop != "ArtilleryLists")
        xml += "<ArtilleryLists><a>easy.artlstxml</a><!-- none --><b>mid.artlstxml</b><c>hard.artlstxml</c>"
               "</ArtilleryLists>";
    if (drop != "Players") {
        xml += "<Players>";
        // By default, Blue offers three types, one of whose card files is never written, so the
        // reader has to skip it. Red offers one type.
        xml += players.empty()
                   ? "<P><PlayerName>Blue</PlayerName><Screen>duel_player_blue</Screen><Money>1000</Money>"
                     "<ShipsTypes><!-- shop --><T><InfoObjectFile>small.infobjxml</InfoObjectFile>"
                     "<SceneObjectFile>s.scobjxml</SceneObjectFile><MovementObjectFile>s.movobjxml"
                     "</MovementObjectFile><AnimatedObjectFile>s.anmobjxml</AnimatedObjectFile>"
                     "<BattleObjectFile>s.btlobjxml</BattleObjectFile><ArtilleryObjectFile>s.artobjxml"
                     "</ArtilleryObjectFile></T><T><InfoObjectFile>missing.infobjxml</InfoObjectFile></T>"
                     "<T><InfoObjectFile>big.infobjxml</InfoObjectFile></T></ShipsTypes></P><!-- second -->"
                     "<P><PlayerName>Red</PlayerName><Screen>duel_player_red</Screen><Money>600</Money>"
                     "<ShipsTypes><T><InfoObjectFile>small.infobjxml</InfoObjectFile></T></ShipsTypes></P>"
                   : players;
        xml += "</Players>";
    }
    return xml + "</Duel>";
}

// Registers the screens the duel file names, attaches a fresh battle map and duel to the IO
// object, and writes the two cards the default shop uses before each test.
class DuelReader : public VornaGameTest::GameIOFixture {
protected:
    void SetUp() override {
        GameIOFixture::SetUp();
        ASSERT_TRUE(Start());
        m_pScreens = new Vorna3D::CVR3CIIScreenManager();
        // The battle screen and both players' screens must be findable for the default file to
        // load; tests rename them to provoke the "not found" paths.
        for (const char* name : {"battle_game", "duel_menu", "duel_player_blue", "duel_player_red"}) {
            auto* screen = new Vorna3D::CVR3CIIScreen();
            screen->m_strName = name;
            m_pScreens->m_stdvScreens.push_back(screen);
        }
        // The reader looks screens up through this manager slot of the scene.
        m_pScene->m_pManagers[Vorna3D::KEL_SCENE_SCREEN_MANAGER] = m_pScreens;
        ASSERT_TRUE(m_map.Init(m_pScene));
        m_pIO->m_pBattleMap = &m_map;
        m_pIO->m_pDuel = &m_duel;
        Put(SeaBattle::CVR3GAMEIO::FOLDER_INFORMATION_OBJECTS, "small.infobjxml", Info("Sloop", "100"));
        Put(SeaBattle::CVR3GAMEIO::FOLDER_INFORMATION_OBJECTS, "big.infobjxml", Info("Frigate", "300"));
    }
    void TearDown() override {
        m_duel.Clear();
        m_map.Clear();
        // The slot is cleared before the manager is deleted, so the scene never holds a pointer to
        // freed memory.
        if (m_pScene) m_pScene->m_pManagers[Vorna3D::KEL_SCENE_SCREEN_MANAGER] = nullptr;
        delete m_pScreens;
        GameIOFixture::TearDown();
    }
    // Every load goes through the same file name, so each call overwrites the previous test file.
    bool Load(const std::string& xml) {
        Put(SeaBattle::CVR3GAMEIO::FOLDER_DUEL, "test.duelxml", xml);
        return m_pIO->LoadDuelFromFile("test.duelxml");
    }

    Vorna3D::CVR3CIIScreenManager* m_pScreens = nullptr;
    CVR3GAMEBattleMap m_map;
    CVR3GAMEDuel m_duel;
};

TEST_F(DuelReader, ReadsNamesScreensListsAndEachPlayersShop) {
    ASSERT_TRUE(Load(DuelXml())) << Log();
    EXPECT_EQ(m_duel.m_strFileName, "test.duelxml");
    EXPECT_EQ(m_duel.m_strDuelName, "Channel fight");
    EXPECT_EQ(m_duel.m_strHumanName, "Blue");
    EXPECT_EQ(m_duel.m_strScreenBattleEnd, "duel_results");
    EXPECT_EQ(m_duel.m_strBattleMap, "duel.btlmapxml");
    EXPECT_EQ(m_duel.m_iShipsTypesCount, 4);
    EXPECT_EQ(m_duel.m_strMoney, "$");
    ASSERT_EQ(m_duel.m_stdvArtilleryLists.size(), 3u); // the comment is skipped
    EXPECT_EQ(m_duel.m_stdvArtilleryLists[2], "hard.artlstxml");
    // Loading the duel also binds the battle map to the screen named by ScreenBattle.
    EXPECT_EQ(m_map.m_pBattleScreen, m_pScreens->FindScreen("battle_game"));

    ASSERT_EQ(m_duel.m_stdvDirectors.size(), 2u);
    CVR3GAMEDuelPlayerDirector* blue = m_duel.GetPlayer("Blue");
    ASSERT_NE(blue, nullptr);
    // Directors keep the order of the players in the file, with Blue first.
    EXPECT_EQ(blue, m_duel.m_stdvDirectors[0]);
    EXPECT_EQ(blue->m_pPlayer->m_pDirector, blue);
    EXPECT_EQ(blue->m_strScreen, "duel_player_blue");
    EXPECT_EQ(blue->m_dwStartMoney, 1000u);
    EXPECT_EQ(blue->m_dwMoney, 1000u);
    // The type whose card is missing is skipped; the player is still read.
    ASSERT_EQ(blue->m_stdvShipTypes.size(), 2u);
    EXPECT_NE(Log().find("CreateDuelPayerDirectorShipTypeFromXML() failed"), std::string::npos);
    const CVR3GAMEDuelShipType* sloop = blue->m_stdvShipTypes[0];
    EXPECT_EQ(sloop->m_pInfo->ShipTypeName, "Sloop");
    EXPECT_EQ(sloop->m_strFiles[CVR3GAMEDuelShipType::FILE_INFO], "small.infobjxml");
    EXPECT_EQ(sloop->m_strFiles[CVR3GAMEDuelShipType::FILE_SCENE], "s.scobjxml");
    EXPECT_EQ(sloop->m_strFiles[CVR3GAMEDuelShipType::FILE_ARTILLERY], "s.artobjxml");
    // Price is the card's displacement times its unit cost: 100 × 2 = 200. The frigate gives 300 ×
    // 2 = 600.
    EXPECT_EQ(sloop->GetPrice(), 200u);
    EXPECT_EQ(blue->m_stdvShipTypes[1]->GetPrice(), 600u);
    EXPECT_EQ(m_duel.GetPlayer("Red")->m_dwMoney, 600u);
    EXPECT_EQ(m_duel.GetPlayer("Green"), nullptr);
}

// Each case is loaded only after a complete duel, so an empty duel afterwards shows that the
// failed load cleared the earlier one.
TEST_F(DuelReader, AnyMissingOrUnusablePartFailsAndLeavesNoHalfDuel) {
    const char* player = "<P><PlayerName>Blue</PlayerName><Screen>duel_player_blue</Screen><Money>5</Money></P>";
    struct Case {
        std::string drop;
        std::string players;
        const char* message; // null: fails without a line of its own
        const char* shipsTypesCount = nullptr; // null: the complete file's
    } cases[] = {
        {"DuelName", "", nullptr},
        {"ScreenDuel", "", nullptr},
        {"ShipsTypesCount", "", nullptr},
        {"Money", "", nullptr},
        {"ArtilleryLists", "", "not found xml node ''ArtilleryLists''"},
        {"Players", "", "not found xml node ''Players''"},
        {"", "<P><Screen>duel_player_blue</Screen><Money>5</Money></P>", "LoadDuelPlayerDataFromXML() failed"},
        {"", "<P><PlayerName>Blue</PlayerName><Money>5</Money></P>", "LoadDuelPlayerDataFromXML() failed"},
        {"", "<P><PlayerName>Blue</PlayerName><Screen>duel_player_blue</Screen></P>",
         "LoadDuelPlayerDataFromXML() failed"},
        {"", std::string(player) + player, "player with name 'Blue' already exist"},
        {"", "<P><PlayerName>Blue</PlayerName><Screen>nowhere</Screen><Money>5</Money></P>",
         "not found duel screen with name: 'nowhere'"},
        // The ship levels the end of the battle counts: 1 to 100 of them, or
        // the battle would be fought and end without its results.
        {"", "", "ShipsTypesCount out of 1..100 : 0", "0"},
        {"", "", "ShipsTypesCount out of 1..100 : 101", "101"},
        {"", "", "ShipsTypesCount out of 1..100 : -3", "-3"},
        {"", "", "ShipsTypesCount out of 1..100 : 0", "lots"},
        {"", "", "ShipsTypesCount out of 1..100 : 2147483647", "99999999999"},
    };
    // Each case names the dropped element, the players text and the count, so the failing case
    // appears in the trace.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drop + c.players + (c.shipsTypesCount ? c.shipsTypesCount : ""));
        // A good duel is loaded first, so the checks below see what the failing load removed, not
        // just what it never read.
        ASSERT_TRUE(Load(DuelXml()));
        const size_t before = Log().size();
        EXPECT_FALSE(Load(DuelXml(c.drop, c.players, c.shipsTypesCount)));
        const std::string log = Log().substr(before);
        // Every failure, including those with a message of their own, ends with this line naming
        // the full path of the file.
        EXPECT_NE(log.find("LoadDuelDataFromXML() failed for file : " +
                           m_pIO->MakePath(SeaBattle::CVR3GAMEIO::FOLDER_DUEL, "test.duelxml")),
                  std::string::npos)
            << log;
        if (c.message) {
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
        }
        // A failed load leaves no directors, no players and no file name behind.
        EXPECT_TRUE(m_duel.m_stdvDirectors.empty());
        EXPECT_TRUE(m_duel.m_stdvPlayers.empty());
        EXPECT_TRUE(m_duel.m_strFileName.empty());
    }
}

// The count as the integer reader reads it: its ends and a text that reads
// as a number within them still load. A text that is not a whole number is
// kept as read, with a warning naming the field and the file.
TEST_F(DuelReader, ShipsTypesCountWithinItsRangeLoadsWarningOfAnUncleanText) {
    // The integer reader stops at the first character that is not a digit. "2.5" reads as 2, and
    // "1e2" and "1e999" both read as 1. Surrounding spaces and a leading '+' are accepted without
    // a warning.
    const struct {
        const char* text;
        int count;
        bool warned;
    } cases[] = {
        {"1", 1, false},    {"100", 100, false}, {" 2 ", 2, false}, {"+2", 2, false},
        {"1e999", 1, true}, {"2.5", 2, true},    {"1e2", 1, true},  {"2e0", 2, true},
    };
    // The warning names the full path, so the same path built here must match.
    const std::string path = m_pIO->MakePath(SeaBattle::CVR3GAMEIO::FOLDER_DUEL, "test.duelxml");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        const size_t before = Log().size();
        ASSERT_TRUE(Load(DuelXml("", "", c.text))) << Log();
        EXPECT_EQ(m_duel.m_iShipsTypesCount, c.count);
        const std::string log = Log().substr(before);
        // The exact warning, with the original text and the value kept. It must appear exactly
        // when the case is marked as warned.
        const std::string line = std::string("CVR3GAMEIO::LoadDuelDataFromXML() : 'ShipsTypesCount' is not a whole "
                                             "32-bit number ('") +
                                 c.text + "', read as " + std::to_string(c.count) + ") in file : " + path + "\n";
        EXPECT_EQ(log.find(line) != std::string::npos, c.warned) << log;
        // A second, looser search makes sure no other wording of the warning slips in for the
        // clean texts.
        EXPECT_EQ(log.find("is not a whole 32-bit number") != std::string::npos, c.warned) << log;
    }
    // A player's money likewise.
    std::string players = DuelXml();
    // 19 is the length of "<Money>1000</Money>". Only Blue's money changes, and "1e3" reads as 1.
    players.replace(players.find("<Money>1000</Money>"), 19, "<Money>1e3</Money>");
    const size_t before = Log().size();
    ASSERT_TRUE(Load(players)) << Log();
    EXPECT_EQ(m_duel.GetPlayer("Blue")->m_dwMoney, 1u);
    // The search starts at `before`, so a warning from an earlier load cannot satisfy it.
    EXPECT_NE(Log().find("CVR3GAMEIO::LoadDuelPlayerDataFromXML() : 'Money' is not a whole 32-bit number ('1e3', "
                         "read as 1) in file : " + path + "\n", before),
              std::string::npos)
        << Log().substr(before);
}

TEST_F(DuelReader, BattleScreenMustExistAndTheNameDecidesTheReader) {
    std::string xml = DuelXml();
    // The first "battle_game" in the text is the ScreenBattle element, since it comes before the
    // players' screens. 11 is its length.
    xml.replace(xml.find("battle_game"), 11, "no_such_screen");
    EXPECT_FALSE(Load(xml));
    EXPECT_NE(Log().find("not found BattleMap screen :no_such_screen"), std::string::npos);

    // A .duelbin name is accepted without reading anything, so the duel stays without directors.
    EXPECT_TRUE(m_pIO->LoadDuelFromFile("saved.duelbin"));
    EXPECT_TRUE(m_duel.m_stdvDirectors.empty());
    // Only the file's extension decides which reader runs. An unknown extension is refused before
    // any file is opened.
    EXPECT_FALSE(m_pIO->LoadDuelFromFile("duel.txt"));
    EXPECT_NE(Log().find("CVR3GAMEIO::LoadDuelFromFile() : file expansion parser not defined"), std::string::npos);
    EXPECT_FALSE(m_pIO->LoadDuelFromFile("absent.duelxml"));
    EXPECT_NE(Log().find("CVR3GAMEIO::LoadDuelFromFile() : xml file not read : "), std::string::npos);
    EXPECT_FALSE(m_pIO->LoadDuelFromFile(""));
}

// Blue starts with 1000, so five sloops at 200 use all of it.
TEST_F(DuelReader, TheShopKeepsMoneyAndColumnLimits) {
    ASSERT_TRUE(Load(DuelXml()));
    CVR3GAMEDuelPlayerDirector& blue = *m_duel.GetPlayer("Blue");
    // Five sloops fit in column 0; a sixth is refused and clears the selection.
    for (int i = 0; i < 5; ++i) {
        // Each purchase clears the selection, so it is set again before every AddShip.
        blue.m_iSelectedShop = 0;
        ASSERT_TRUE(blue.AddShip(0));
        EXPECT_EQ(blue.m_iSelectedColumn, 0);
        EXPECT_EQ(blue.m_iSelectedIndex, i);
    }
    EXPECT_EQ(blue.m_dwMoney, 0u);
    blue.m_dwMoney = 10000;
    // The money was raised, so this refusal can only come from the column limit of five.
    blue.m_iSelectedShop = 0;
    EXPECT_FALSE(blue.AddShip(0));
    EXPECT_EQ(blue.m_iSelectedShop, -1);
    EXPECT_EQ(blue.m_stdvColumns[0].size(), 5u);
    EXPECT_EQ(blue.m_dwMoney, 10000u);
    // A ship dearer than the money is refused.
    blue.m_dwMoney = 599;
    blue.m_iSelectedShop = 1;
    EXPECT_FALSE(blue.AddShip(1));
    EXPECT_TRUE(blue.m_stdvColumns[1].empty());
    EXPECT_EQ(blue.m_dwMoney, 599u);
    // Erasing gives back exactly the price; the bought ship is a copy.
    blue.m_dwMoney = 600;
    blue.m_iSelectedShop = 1;
    ASSERT_TRUE(blue.AddShip(2));
    EXPECT_EQ(blue.m_dwMoney, 0u);
    // The bought ship holds its own card, not the pointer held by the shop type.
    EXPECT_NE(blue.m_stdvColumns[2][0]->m_pInfo, blue.m_stdvShipTypes[1]->m_pInfo);
    EXPECT_EQ(blue.m_stdvColumns[2][0]->m_pInfo->ShipTypeName, "Frigate");
    ASSERT_TRUE(blue.EraseShip());
    EXPECT_EQ(blue.m_dwMoney, 600u);
    EXPECT_TRUE(blue.m_stdvColumns[2].empty());
    // The selection is gone after the erase, so a second erase has nothing to remove.
    EXPECT_FALSE(blue.EraseShip());
    // Column 0 still holds the five sloops. Red has bought nothing.
    EXPECT_TRUE(blue.HasShips());
    EXPECT_FALSE(m_duel.GetPlayer("Red")->HasShips());
}

// The expected scores fit the mean of the human's and the computer's parts, cut towards zero. For
// example, (50 + 25) / 2 gives 37, and (-200 + 100) / 2 gives -50.
TEST(DuelScore, HumanLossesLowerItComputerLossesRaiseIt) {
    struct Case {
        uint32_t hStart, hMoney, hLost, cStart, cMoney, cLost;
        int score;
    } cases[] = {
        {1000, 0, 0, 1000, 0, 1000, 100},      // the computer lost all, the human nothing
        {1000, 0, 1000, 1000, 0, 0, 0},        // the reverse
        {1000, 0, 500, 1000, 0, 500, 50},      // even
        {1000, 200, 400, 1000, 600, 100, 37},  // 100 - 400/800*100 = 50; 100/400*100 = 25
        {1000, 1000, 0, 1000, 1000, 0, 50},    // nothing spent on either side: no division by zero
        // Losses past the spent sum: the human's part falls below 0 (it is
        // capped at 100 only), the computer's stays at 100.
        {1000, 0, 3000, 1000, 0, 3000, -50},
        {1000, 0, 1500, 1000, 0, 0, -25},
        {0xFFFFFFFFu, 0, 0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 100}, // the full unsigned range
        // A loss far past the spent sum stays a number the screen can show.
        {1, 0, 0xFFFFFFFFu, 1000, 0, 0, std::numeric_limits<int32_t>::min()},
    };
    // A fresh duel for each case, so directors from one case never affect another's score.
    for (const Case& c : cases) {
        CVR3GAMEDuel duel;
        duel.CreatePlayer("H");
        duel.CreatePlayer("C");
        CVR3GAMEDuelPlayerDirector* h = duel.CreateDirector("H", nullptr);
        CVR3GAMEDuelPlayerDirector* k = duel.CreateDirector("C", nullptr);
        ASSERT_TRUE(h && k);
        EXPECT_EQ(duel.CreateDirector("H", nullptr), nullptr); // one director per player
        // Spent money is start minus what is left; the lost sum is set directly, as the battle
        // would leave it.
        h->m_dwStartMoney = c.hStart, h->m_dwMoney = c.hMoney, h->m_dwLostMoney = c.hLost;
        k->m_dwStartMoney = c.cStart, k->m_dwMoney = c.cMoney, k->m_dwLostMoney = c.cLost;
        EXPECT_EQ(duel.GetScore(), c.score) << c.hLost << " " << c.cLost;
    }
    // A duel with a single director gives -1, and a director for a player that was never created
    // is refused.
    CVR3GAMEDuel lonely;
    lonely.CreatePlayer("H");
    lonely.CreateDirector("H", nullptr);
    EXPECT_EQ(lonely.GetScore(), -1);
    EXPECT_EQ(lonely.CreateDirector("nobody", nullptr), nullptr);
}

} // namespace
