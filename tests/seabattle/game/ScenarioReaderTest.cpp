// The scenario file's harbour readers on the demo ship files: the human
// director's fixed element order, ship types, and the computer's fleet
// scheme drawn, kept and clamped; and whole scenario and harbour files,
// read as a new scenario reads them, refused or warned about for values
// the game cannot use.
#include <tinyxml.h>
#include "platform/os/Paths.h"

#include "GameIOTestSupport.h"
#include "common/DemoData.h"
#include "engine3/core/SafeXml.h"
#include "engine3/ui/screens/CVR3CIIScreen.h"
#include "engine3/ui/screens/CVR3CIIScreenManager.h"
#include "seabattle/battle/CVR3GAMEBattleMap.h"
#include "seabattle/battle/CVR3GAMEBattleMapShip.h"
#include "seabattle/battle/CVR3GAMEBattleMapShipsColumn.h"
#include "seabattle/game/CVR3GAMEHarbourMap.h"
#include "seabattle/game/CVR3GAMEHarbourMapPlayer.h"
#include "seabattle/game/CVR3GAMEHarbourMapPlayerDirectorHuman.h"
#include "seabattle/game/CVR3GAMEScenario.h"
#include "seabattle/game/CVR3GAMEShipType.h"

#include <cstring>
#include <functional>

using namespace SeaBattle;
using Human = CVR3GAMEHarbourMapPlayerDirectorHuman;

namespace {

constexpr const char* kShipFiles =
    "<SceneObjectFile>cruiser.scobjxml</SceneObjectFile><MovementObjectFile>cruiser.movobjxml</MovementObjectFile>"
    "<AnimatedObjectFile>cruiser.anmobjxml</AnimatedObjectFile><BattleObjectFile>cruiser.btlobjxml</BattleObjectFile>"
    "<ArtilleryObjectFile>cruiser.artobjxml</ArtilleryObjectFile><InfoObjectFile>cruiser.infobjxml</InfoObjectFile>";

class ScenarioReader : public VornaGameTest::GameIOFixture {
protected:
    void SetUp() override {
        GameIOFixture::SetUp();
        if (!Start()) GTEST_SKIP() << "no device";
        LinkDemoData();
        m_pIO->InitFrom((m_dir / "folders.ini").string(), m_dir.string() + "/", m_dir.string() + "/");
        m_harbour.m_pScene = m_pScene;
        m_harbour.m_pGameIO = m_pIO;
        m_harbour.m_pScenario = &m_scenario;
        m_pIO->m_pHarbourMap = &m_harbour;
        m_pIO->m_pScenario = &m_scenario;
        ASSERT_NE(m_harbour.CreatePlayer("Blue"), nullptr);
        ASSERT_NE(m_harbour.CreatePlayer("Red"), nullptr);
    }
    void TearDown() override {
        m_harbour.Clear();
        GameIOFixture::TearDown();
    }
    const TiXmlElement* Parse(const std::string& text) {
        m_doc = TiXmlDocument();
        if (!Vorna3D::ParseXmlText(text, m_doc)) return nullptr;
        return m_doc.RootElement();
    }
    // A computer director element with `schemes` schemes of one step each
    // (scheme k has k + 1 ships) and the given count attribute.
    static std::string Computer(int count, int schemes) {
        std::string s = "<Computer><PlayerName>Red</PlayerName><FleetSchemes count=\"" + std::to_string(count) + "\">";
        for (int k = 0; k < schemes; ++k) {
            s += "<Scheme><Step>";
            for (int i = 0; i <= k; ++i) s += std::string("<Ship name=\"R") + std::to_string(i) + "\">" + kShipFiles + "</Ship>";
            s += "</Step></Scheme>";
        }
        return s + "</FleetSchemes></Computer>";
    }

    CVR3GAMEHarbourMap m_harbour;
    CVR3GAMEScenario m_scenario;
    TiXmlDocument m_doc;
};

} // namespace

TEST_F(ScenarioReader, HumanDirectorNeedsStartMoneyThenAddMoney) {
    const TiXmlElement* swapped = Parse(
        "<Human><PlayerName>Blue</PlayerName><AddMoney>5</AddMoney><StartMoney>10</StartMoney></Human>");
    ASSERT_NE(swapped, nullptr);
    EXPECT_FALSE(m_pIO->CreateHarbourPlayerDirectorHumanFromScenarioXML(swapped));
    EXPECT_NE(Log().find("not found 'AddMoney' node"), std::string::npos);
    m_harbour.Clear();
    m_harbour.CreatePlayer("Blue");

    const std::string good = std::string("<Human><PlayerName>Blue</PlayerName><StartMoney>10</StartMoney>"
                                         "<AddMoney>5</AddMoney><ShipsTypes>") +
                             "<T><InfoObjectFile>cruiser.infobjxml</InfoObjectFile>"
                             "<SceneObjectFile>a</SceneObjectFile><MovementObjectFile>b</MovementObjectFile>"
                             "<AnimatedObjectFile>c</AnimatedObjectFile><BattleObjectFile>d</BattleObjectFile>"
                             "<ArtilleryObjectFile>e</ArtilleryObjectFile><N>Swift</N><N>Tern</N></T>"
                             // Movement before scene: refused without a line of its own.
                             "<T><InfoObjectFile>cruiser.infobjxml</InfoObjectFile>"
                             "<MovementObjectFile>b</MovementObjectFile><SceneObjectFile>a</SceneObjectFile>"
                             "<AnimatedObjectFile>c</AnimatedObjectFile><BattleObjectFile>d</BattleObjectFile>"
                             "<ArtilleryObjectFile>e</ArtilleryObjectFile></T>"
                             "<T><InfoObjectFile></InfoObjectFile></T>"
                             "</ShipsTypes><ShipsTypesToBuy><C>1</C><C>2</C></ShipsTypesToBuy></Human>";
    const TiXmlElement* e = Parse(good);
    ASSERT_TRUE(m_pIO->CreateHarbourPlayerDirectorHumanFromScenarioXML(e));
    auto* human = dynamic_cast<CVR3GAMEHarbourMapPlayerDirectorHuman*>(m_harbour.GetDirector("Blue"));
    ASSERT_NE(human, nullptr);
    EXPECT_EQ(human->m_iMoney, 10);
    EXPECT_EQ(human->m_iAddMoney, 5);
    ASSERT_EQ(human->m_stdvShipsTypes.size(), 1u);
    EXPECT_EQ(human->m_stdvShipsTypes[0]->ArtilleryObjectFile, "e");
    EXPECT_EQ(human->m_stdvShipsTypes[0]->m_stdvNames, (std::vector<std::string>{"Swift", "Tern"}));
    ASSERT_NE(human->m_stdvShipsTypes[0]->m_pInformation, nullptr);
    EXPECT_EQ(human->m_stdviShipsToBuy, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(m_scenario.m_iShipLevelCount, 1);
    EXPECT_NE(Log().find("not found 'InfoFile' attribut"), std::string::npos);
}

TEST_F(ScenarioReader, FleetSchemeIsDrawnKeptAndClamped) {
    struct Case {
        int count, schemes, stored;
        bool ok;
        size_t ships; // in the chosen scheme's step; 0 when the read fails
    };
    const Case cases[] = {
        {3, 3, 1, true, 2},   // a stored scheme is kept
        {3, 3, 5, false, 0},  // lowered to the count, which names no scheme
        {3, 3, -2, false, 0}, // no negative index but -1
        {2, 3, 2, true, 3},   // the count may be smaller than the list
    };
    for (const Case& c : cases) {
        m_harbour.Clear();
        m_harbour.CreatePlayer("Red");
        m_scenario.m_iFleetScheme = c.stored;
        const TiXmlElement* e = Parse(Computer(c.count, c.schemes));
        EXPECT_EQ(m_pIO->CreateHarbourPlayerDirectorComputerFromScenarioXML(e), c.ok) << c.stored;
        if (!c.ok) continue;
        auto* d = dynamic_cast<CVR3GAMEHarbourMapPlayerDirectorComputer*>(m_harbour.GetDirector("Red"));
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->m_pFleetProgress, nullptr);
        ASSERT_EQ(d->m_pFleetProgress->size(), 1u);
        EXPECT_EQ((*d->m_pFleetProgress)[0].size(), c.ships);
        EXPECT_EQ((*d->m_pFleetProgress)[0][0].InfoObjectFile, "cruiser.infobjxml");
    }
    // A new scenario draws among the schemes that exist, even when the
    // count claims more, and keeps what it drew.
    for (int run = 0; run < 8; ++run) {
        m_harbour.Clear();
        m_harbour.CreatePlayer("Red");
        m_scenario.m_iFleetScheme = -1;
        ASSERT_TRUE(m_pIO->CreateHarbourPlayerDirectorComputerFromScenarioXML(Parse(Computer(9, 2))));
        EXPECT_GE(m_scenario.m_iFleetScheme, 0);
        EXPECT_LT(m_scenario.m_iFleetScheme, 2);
    }
}

TEST_F(ScenarioReader, FleetShipsAreBuiltWholeAndFormColumns) {
    m_scenario.m_iFleetScheme = 0;
    ASSERT_TRUE(m_pIO->CreateHarbourPlayerDirectorComputerFromScenarioXML(Parse(Computer(1, 1))));
    auto* d = dynamic_cast<CVR3GAMEHarbourMapPlayerDirectorComputer*>(m_harbour.GetDirector("Red"));
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->AttachHarbourMap(&m_harbour));
    ASSERT_TRUE(d->InitHarbourMap(0));
    ASSERT_TRUE(d->PrepareDataForBattleMap()) << Log();
    CVR3GAMEHarbourMapPlayer* red = m_harbour.GetPlayer("Red");
    ASSERT_EQ(red->m_stdvColumns.size(), 1u);
    ASSERT_EQ(red->m_stdvColumns[0]->m_stdvBattleShips.size(), 1u);
    EXPECT_EQ(red->m_stdvColumns[0]->m_stdvBattleShips[0]->m_strName, "R0");
    // The scheme has no second step: the next preparation fails.
    ASSERT_TRUE(d->InitHarbourMap(1));
    EXPECT_FALSE(d->PrepareDataForBattleMap());
    EXPECT_NE(Log().find("FleetProgressShipsAttachToAll() failed"), std::string::npos);
}

// A harbour file name from a scenario is joined to the harbour folder as
// given. Past the longest path the system takes, the name is refused at
// once through the reader's own line, which shows the path cut as a path
// text holds it.
TEST_F(ScenarioReader, OverlongHarbourFileNamesAreRefusedWithTheCutPath) {
    std::string manyParts;
    for (int i = 0; i < 100000; ++i) manyParts += "a/";
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"100,000 parts of 'a/' (200 KB)", manyParts + "harbour.hrbmapxml"},
        {"one name of 5,000 characters", std::string(5000, 'b') + ".hrbmapxml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vorna3D::g_Log.Open((m_dir / "Vorna3Log.log").c_str()); // a fresh log for each case
        EXPECT_FALSE(m_pIO->LoadHarbourMapFromFile(c.file.c_str(), nullptr));
        const std::string path = m_pIO->MakePath(CVR3GAMEIO::FOLDER_HARBOUR_MAPS, c.file.c_str());
        const std::string line =
            "CVR3GAMEIO::LoadHarbourMapFromFile() : xml file not read : " + path.substr(0, Platform::kMaxPathBytes) +
            "\n";
        const std::string log = Log();
        EXPECT_NE(log.find(line), std::string::npos) << log.substr(0, 2000);
        EXPECT_LT(log.size(), Platform::kMaxPathBytes + 2000u); // one cut path, not the whole name
    }
}

namespace {

// A scenario and its first harbour read from the test's own folder as a new
// scenario reads them (common part, harbour map, begin part), on the demo's
// ship, list and environment files.
class ScenarioFiles : public VornaGameTest::GameIOFixture {
protected:
    static void SetUpTestSuite() { VornaTest::LinkDemoData(Platform::ProgramFolder()); }
    void SetUp() override {
        GameIOFixture::SetUp();
        if (!Start()) GTEST_SKIP() << "no device";
        m_pIO->InitFrom(Platform::ProgramFolder() + "folders.ini", Platform::ProgramFolder(), m_dir.string() + "/");
        m_demoScenario = VornaTest::ReadText(
            Platform::NativePath(m_pIO->MakePath(CVR3GAMEIO::FOLDER_SCENARIOS, "demo_scenario.scnrxml")));
        m_demoHarbour = VornaTest::ReadText(
            Platform::NativePath(m_pIO->MakePath(CVR3GAMEIO::FOLDER_HARBOUR_MAPS, "demo_harbour.hrbmapxml")));
        ASSERT_FALSE(m_demoScenario.empty());
        ASSERT_FALSE(m_demoHarbour.empty());
        // The files under test lie in the test's own folder, never among the demo data.
        m_pIO->m_strFolders[CVR3GAMEIO::FOLDER_SCENARIOS] = m_dir.string() + "/Files/";
        m_pIO->m_strFolders[CVR3GAMEIO::FOLDER_HARBOUR_MAPS] = m_dir.string() + "/Files/";
        m_pScreens = new Vorna3D::CVR3CIIScreenManager();
        for (const char* name : {"harbour_game", "harbour_columns", "battle_game"}) {
            auto* screen = new Vorna3D::CVR3CIIScreen();
            screen->m_strName = name;
            m_pScreens->m_stdvScreens.push_back(screen);
        }
        m_pScene->m_pManagers[Vorna3D::KEL_SCENE_SCREEN_MANAGER] = m_pScreens;
        ASSERT_TRUE(m_battle.Init(m_pScene));
        m_harbour.m_pScene = m_pScene;
        m_harbour.m_pGameIO = m_pIO;
        m_harbour.m_pScenario = &m_scenario;
        m_pIO->m_pBattleMap = &m_battle;
        m_pIO->m_pHarbourMap = &m_harbour;
        m_pIO->m_pScenario = &m_scenario;
    }
    void TearDown() override {
        m_harbour.Clear();
        m_battle.Clear();
        if (m_pScene) m_pScene->m_pManagers[Vorna3D::KEL_SCENE_SCREEN_MANAGER] = nullptr;
        delete m_pScreens;
        GameIOFixture::TearDown();
    }
    std::string ScenarioPath() const { return m_pIO->MakePath(CVR3GAMEIO::FOLDER_SCENARIOS, "test.scnrxml"); }
    std::string HarbourPath() const { return m_pIO->MakePath(CVR3GAMEIO::FOLDER_HARBOUR_MAPS, "test.hrbmapxml"); }
    // The ships of the harbour player of that name, or of every player.
    size_t ShipsBuilt(const char* player = nullptr) {
        size_t n = 0;
        for (const CVR3GAMEHarbourMapPlayer* p : m_harbour.m_stdvPlayers)
            if (!player || p->m_strName == player) n += p->m_stdvHarbourShips.size();
        return n;
    }
    Human* HumanDirector() {
        return dynamic_cast<Human*>(m_harbour.GetDirector("Blue Squadron"));
    }

    Vorna3D::CVR3CIIScreenManager* m_pScreens = nullptr;
    CVR3GAMEBattleMap m_battle;
    CVR3GAMEHarbourMap m_harbour;
    CVR3GAMEScenario m_scenario;
    std::string m_demoScenario, m_demoHarbour;
};

// `text` with the first `from` after `after` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to, const std::string& after = "") {
    const size_t start = after.empty() ? 0 : text.find(after);
    const size_t at = start == std::string::npos ? std::string::npos : text.find(from, start);
    if (at == std::string::npos) return "(no '" + from + "' in the demo file)";
    return text.replace(at, from.size(), to);
}

// `count` start ships, all alike; `position` is the attributes of the first
// one's place.
std::string StartShips(int count, const std::string& position = "x=\"0\" y=\"0\" z=\"0\"") {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += std::string("<Ship name=\"S\"><SceneObjectWorld><Position ") +
             (i == 0 ? position : "x=\"0\" y=\"0\" z=\"0\"") + "/></SceneObjectWorld>" + kShipFiles + "</Ship>";
    return s;
}

} // namespace

// Values the game cannot use are refused where the file is read, before
// anything of what follows is built: the ship types the end of each battle
// counts (1 to 100), a reward factor, berth, camera value or start ship
// place that is no finite number, and more start ships than a side may have
// (100) or the human side can moor (a side at either limit begins, every
// ship of it built). Integers whose text is not a whole 32-bit number, and
// a reward factor whose text is more than its number, are kept as read,
// with a warning naming the file and the field; negative money is kept
// without one.
TEST_F(ScenarioFiles, UnusableValuesAreRefusedOrWarnedAboutNamingTheFile) {
    enum Stage { LOADS, COMMON, HARBOUR, BEGIN }; // where the file is refused
    const std::string bonus = "<DestroyEnemyBonusFactor>0.2</DestroyEnemyBonusFactor>";
    const std::string bonusTo = "<DestroyEnemyBonusFactor>";
    const std::string berth = "<Position x=\"-30\" y=\"0\" z=\"0\"/>";
    const std::string blueShips = "</StartShips>";
    const std::string redPlayer = "<PlayerName>Red Squadron</PlayerName>\n      </Player>";
    const std::string shipTypes = "<ShipsTypes>";
    std::string types101 = shipTypes;
    for (int i = 0; i < 101; ++i)
        types101 += "<T><InfoObjectFile>cruiser.infobjxml</InfoObjectFile><SceneObjectFile>a</SceneObjectFile>"
                    "<MovementObjectFile>b</MovementObjectFile><AnimatedObjectFile>c</AnimatedObjectFile>"
                    "<BattleObjectFile>d</BattleObjectFile><ArtilleryObjectFile>e</ArtilleryObjectFile><N>x</N></T>";
    const std::string& sc = m_demoScenario;
    const std::string& hb = m_demoHarbour;
    struct Row {
        const char* name;
        std::string scenario, harbour;
        Stage stage;
        const char* line; // also the file named, for all but the count lines
        std::function<void()> kept = nullptr;
        size_t blueShips = 3; // the human side's ships of a scenario that begins
    } const rows[] = {
        {"the demo", sc, hb, LOADS, nullptr,
         [this] { EXPECT_EQ(HumanDirector()->m_iMoney, 60000); }},
        {"no ship type", Replaced(Replaced(sc, shipTypes, "<ShipsTypes/><Unused>"), "</ShipsTypes>", "</Unused>"), hb,
         COMMON,
         "ship types count out of 1..100 : 0"},
        {"101 ship types", Replaced(sc, shipTypes, types101), hb, COMMON, "ship types count out of 1..100 : 101"},
        {"NaN reward factor", Replaced(sc, bonus, bonusTo + "nan</DestroyEnemyBonusFactor>"), hb, COMMON,
         "LoadCommonScenarioHarbourDataFromXML() : 'DestroyEnemyBonusFactor' is not a finite number in file : "},
        {"infinite reward factor", Replaced(sc, bonus, bonusTo + "1e999</DestroyEnemyBonusFactor>"), hb, COMMON,
         "LoadCommonScenarioHarbourDataFromXML() : 'DestroyEnemyBonusFactor' is not a finite number in file : "},
        // A reward factor with text after its number: kept as the float
        // reader reads it, with a warning.
        {"text after the reward factor", Replaced(sc, bonus, bonusTo + "0.5x</DestroyEnemyBonusFactor>"), hb, LOADS,
         "LoadCommonScenarioHarbourDataFromXML() : 'DestroyEnemyBonusFactor' is not a plain number ('0.5x', read as "
         "0.5) in file : ",
         [this] { EXPECT_FLOAT_EQ(m_scenario.DestroyEnemyBonusFactor, 0.5f); }},
        {"no number for the reward factor", Replaced(sc, bonus, bonusTo + "half</DestroyEnemyBonusFactor>"), hb,
         LOADS,
         "LoadCommonScenarioHarbourDataFromXML() : 'DestroyEnemyBonusFactor' is not a plain number ('half', read as "
         "0) in file : ",
         [this] { EXPECT_FLOAT_EQ(m_scenario.DestroyEnemyBonusFactor, 0.0f); }},
        {"reward factor among blanks", Replaced(sc, bonus, bonusTo + " 5e-1 </DestroyEnemyBonusFactor>"), hb, LOADS,
         nullptr, [this] { EXPECT_FLOAT_EQ(m_scenario.DestroyEnemyBonusFactor, 0.5f); }},
        {"NaN berth", sc, Replaced(hb, berth, "<Position x=\"nan\" y=\"0\" z=\"0\"/>"), HARBOUR,
         "LoadHarbourMapFromXML() : 'ShipsPositions berth 2 of Blue Squadron' is not a finite number in file : "},
        {"infinite berth", sc,
         Replaced(hb, "<Direction x=\"0\" y=\"0\" z=\"1\"/>", "<Direction x=\"0\" y=\"-inf\" z=\"1\"/>"), HARBOUR,
         "LoadHarbourMapFromXML() : 'ShipsPositions berth 1 of Blue Squadron' is not a finite number in file : "},
        {"NaN camera distance", sc, Replaced(hb, "<Distance>110</Distance>", "<Distance>NAN</Distance>"), HARBOUR,
         "LoadBaseMapFromXML() : 'ActiveCamera Distance' is not a finite number in file : "},
        {"infinite camera look-at", sc, Replaced(hb, "<StartLookAt x=\"45\"", "<StartLookAt x=\"1e40\""), HARBOUR,
         "LoadBaseMapFromXML() : 'ActiveCamera StartLookAt' is not a finite number in file : "},
        {"as many start ships as berths", Replaced(sc, blueShips, StartShips(3) + blueShips), hb, LOADS, nullptr,
         nullptr, 6},
        {"more start ships than berths", Replaced(sc, blueShips, StartShips(4) + blueShips), hb, BEGIN,
         "start ships more than berths (7 > 6) : Blue Squadron"},
        {"NaN start ship position", Replaced(sc, blueShips, StartShips(1, "x=\"0\" y=\"nan\" z=\"0\"") + blueShips),
         hb, BEGIN,
         "BeginScenarioHarbourFromXML() : 'SceneObjectWorld of start ship 4 of Blue Squadron' is not a finite number "
         "in file : "},
        {"infinite start ship direction",
         Replaced(sc, "<Direction x=\"0\" y=\"0\" z=\"1\"/>", "<Direction x=\"0\" y=\"0\" z=\"inf\"/>", "Blue Ram"),
         hb, BEGIN,
         "BeginScenarioHarbourFromXML() : 'SceneObjectWorld of start ship 3 of Blue Squadron' is not a finite number "
         "in file : "},
        {"text start money", Replaced(sc, "<StartMoney>60000", "<StartMoney>lots"), hb, LOADS,
         "CreateHarbourPlayerDirectorHumanFromScenarioXML() : 'StartMoney' is not a whole 32-bit number ('lots', "
         "read as 0) in file : ",
         [this] { EXPECT_EQ(HumanDirector()->m_iMoney, 0); }},
        {"exponent start money", Replaced(sc, "<StartMoney>60000", "<StartMoney>1e999"), hb, LOADS,
         "'StartMoney' is not a whole 32-bit number ('1e999', read as 1) in file : ",
         [this] { EXPECT_EQ(HumanDirector()->m_iMoney, 1); }},
        {"negative start money", Replaced(sc, "<StartMoney>60000", "<StartMoney>-60000"), hb, LOADS, nullptr,
         [this] { EXPECT_EQ(HumanDirector()->m_iMoney, -60000); }},
        {"too large added money", Replaced(sc, "<AddMoney>20000", "<AddMoney>99999999999"), hb, LOADS,
         "'AddMoney' is not a whole 32-bit number ('99999999999', read as 2147483647) in file : ",
         [this] { EXPECT_EQ(HumanDirector()->m_iAddMoney, 2147483647); }},
        {"fraction money total", Replaced(sc, "<HumanSumMoney>150000", "<HumanSumMoney>2.5e5"), hb, LOADS,
         "LoadCommonScenarioDataFromXML() : 'HumanSumMoney' is not a whole 32-bit number ('2.5e5', read as 2) in "
         "file : ",
         [this] { EXPECT_EQ(m_scenario.HumanSumMoney, 2u); }},
        {"text ships to buy", Replaced(sc, "<Count>2</Count>", "<Count>two</Count>"), hb, LOADS,
         "'ShipsTypesToBuy' is not a whole 32-bit number ('two', read as 0) in file : ",
         [this] { EXPECT_EQ(HumanDirector()->m_stdviShipsToBuy, (std::vector<int32_t>{1, 0})); }},
        {"text scheme count", Replaced(sc, "<FleetSchemes count=\"2\">", "<FleetSchemes count=\"two\">"), hb, LOADS,
         "CreateHarbourPlayerDirectorComputerFromScenarioXML() : 'FleetSchemes count' is not a whole 32-bit number "
         "('two', read as 0) in file : "},
        {"text camera flag", sc, Replaced(hb, "<ProcMove>1</ProcMove>", "<ProcMove>yes</ProcMove>"), LOADS,
         "LoadBaseMapFromXML() : 'ActiveCamera ProcMove' is not a whole 32-bit number ('yes', read as 0) in file : ",
         [this] { EXPECT_FALSE(m_harbour.m_BaseMap.m_bProcMove); }},
        {"100 start ships of the computer side",
         Replaced(sc, redPlayer,
                  "<PlayerName>Red Squadron</PlayerName><StartShips>" + StartShips(100) + "</StartShips></Player>"),
         hb, LOADS, nullptr, [this] { EXPECT_EQ(ShipsBuilt("Red Squadron"), 100u); }},
        {"101 start ships of the computer side",
         Replaced(sc, redPlayer,
                  "<PlayerName>Red Squadron</PlayerName><StartShips>" + StartShips(101) + "</StartShips></Player>"),
         hb, BEGIN, "start ships more than 100 : Red Squadron"},
        // About 600 KB asking for some 5 GB of ships.
        {"1800 start ships", Replaced(sc, redPlayer, "<PlayerName>Red Squadron</PlayerName><StartShips>" +
                                                         StartShips(1800) + "</StartShips></Player>"),
         hb, BEGIN, "start ships more than 100 : Red Squadron"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Put(CVR3GAMEIO::FOLDER_SCENARIOS, "test.scnrxml", r.scenario);
        Put(CVR3GAMEIO::FOLDER_HARBOUR_MAPS, "test.hrbmapxml", r.harbour);
        const size_t before = Log().size();
        m_scenario.BeginNew();
        const bool common = m_pIO->LoadCommonScenarioFromFile("test.scnrxml");
        const bool harbour = common && m_pIO->LoadHarbourMapFromFile("test.hrbmapxml", nullptr);
        const bool begin = harbour && m_pIO->BeginScenarioFromScenarioFile();
        const std::string log = Log().substr(before);
        EXPECT_EQ(common, r.stage != COMMON) << log;
        EXPECT_EQ(harbour, r.stage != COMMON && r.stage != HARBOUR) << log;
        if (r.stage == LOADS) {
            // Begun with every start ship, whatever the warnings said.
            EXPECT_TRUE(begin) << log;
            EXPECT_EQ(ShipsBuilt("Blue Squadron"), r.blueShips) << log;
            EXPECT_EQ(log.find("start ships more than"), std::string::npos) << log;
            EXPECT_EQ(log.find("is not a finite number"), std::string::npos) << log;
        } else {
            EXPECT_FALSE(begin) << log;
        }
        if (r.stage == COMMON) {
            EXPECT_NE(log.find("LoadCommonScenarioDataFromXML() failed for file : " + ScenarioPath()),
                      std::string::npos)
                << log;
        }
        if (r.stage == BEGIN) {
            EXPECT_NE(log.find("BeginScenarioFromXML() failed for file : " + ScenarioPath()), std::string::npos) << log;
            // Refused before a single ship was built.
            EXPECT_EQ(ShipsBuilt(), 0u) << log;
        }
        if (r.line) {
            const size_t at = log.find(r.line);
            EXPECT_NE(at, std::string::npos) << log;
            // The line goes on with the path of the file that holds the value.
            const std::string rest = at == std::string::npos ? "" : log.substr(at + std::strlen(r.line));
            const std::string file = r.stage == HARBOUR || r.harbour != hb ? HarbourPath() : ScenarioPath();
            if (at != std::string::npos && std::string(r.line).find("in file : ") != std::string::npos) {
                EXPECT_EQ(rest.substr(0, rest.find('\n')), file) << log;
            }
        } else {
            EXPECT_EQ(log.find("is not a whole 32-bit number"), std::string::npos) << log;
            EXPECT_EQ(log.find("is not a plain number"), std::string::npos) << log;
        }
        if (r.kept) r.kept();
        m_harbour.Clear();
        m_battle.Clear();
    }
}
