// Every battle-program reader of a data file against the same hostile XML
// texts: nodes that hide end tags from a naive nesting count, repeated past
// the depth that overflows the parser's stack. Each is refused at once with
// its "xml file not read" line naming the file, and nothing crashes. Also a
// battle map whose scene-tree box rounds into more leaves than counted.
#include "GameIOTestSupport.h"
#include "common/DemoData.h"
#include "common/HostileXml.h"

#include "engine3/core/scene/CDX9KelSceneObject.h"
#include "seabattle/battle/CVR3GAMEBattleMap.h"

#include <functional>
#include <memory>
#include <string>

using namespace SeaBattle;

namespace {

class HostileXmlReadersTest : public VornaGameTest::GameIOFixture {
protected:
    static void SetUpTestSuite() { VornaTest::LinkDemoData(Platform::ProgramFolder()); }
    void SetUp() override {
        GameIOFixture::SetUp();
        ASSERT_TRUE(Start());
        m_map = std::make_unique<CVR3GAMEBattleMap>();
        ASSERT_TRUE(m_map->Init(m_pScene));
        m_pIO->m_pBattleMap = m_map.get();
    }
    void TearDown() override {
        if (m_map) m_map->Clear();
        m_map.reset();
        GameIOFixture::TearDown();
    }
    std::unique_ptr<CVR3GAMEBattleMap> m_map;
};

TEST_F(HostileXmlReadersTest, EveryReaderRefusesTheHostileTextsWithItsLine) {
    Vorna3D::CDX9KelSceneObject hull;
    struct Reader {
        CVR3GAMEIO::EFolder folder;
        const char* file;
        std::function<bool(const char*)> read; // true when the file was taken
    } const readers[] = {
        {CVR3GAMEIO::FOLDER_BATTLE_MAPS, "hostile.btlmapxml",
         [&](const char* f) { return m_pIO->LoadBattleMapFromFile(f, false, nullptr); }},
        {CVR3GAMEIO::FOLDER_SCENE_OBJECTS, "hostile.scobjxml",
         [&](const char* f) { return m_pIO->CreateSceneObjectFromFile(f) != nullptr; }},
        {CVR3GAMEIO::FOLDER_MOVEMENT_OBJECTS, "hostile.movobjxml",
         [&](const char* f) { return m_pIO->CreateMovementShipFromFile(f) != nullptr; }},
        {CVR3GAMEIO::FOLDER_ANIMATED_OBJECTS, "hostile.anmobjxml",
         [&](const char* f) { return m_pIO->CreateAnimatedShipFromFile(f, &hull, false) != nullptr; }},
        {CVR3GAMEIO::FOLDER_ARTILLERY_LISTS, "hostile.artlstxml",
         [&](const char* f) { return m_pIO->LoadBattleArtilleryList(f); }},
        {CVR3GAMEIO::FOLDER_MAPS_ENVIRONMENTS, "hostile.mapenvxml",
         [&](const char* f) { return m_pIO->CreateMapEnvironmentFromFile(f) != nullptr; }},
    };
    for (const auto& h : VornaTest::HostileXmlTexts()) {
        for (const Reader& r : readers) {
            Put(r.folder, r.file, h.text);
            const size_t before = Log().size();
            EXPECT_FALSE(r.read(r.file)) << h.name << " " << r.file;
            const std::string log = Log().substr(before);
            EXPECT_NE(log.find(std::string(" : xml file not read : ") + m_pIO->MakePath(r.folder, r.file)),
                      std::string::npos)
                << h.name << " " << r.file << "\n" << log;
        }
    }
}

// The build of a box whose corners are no binary fractions rounds children
// just above the node size and splits them once more than a count of the
// halved edges expects: this 154-byte map was counted at 32,768 leaves and
// built with 74,802. It is refused.
TEST_F(HostileXmlReadersTest, MapWhoseTreeRoundsPastTheLeafCapIsRefused) {
    const std::string map =
        "<BattleMap><BaseMap><MinBorders x='0.1' y='0' z='0.1'/><MaxBorders x='12.9' y='0' z='25.7'/>"
        "<NodeSize>0.1</NodeSize></BaseMap></BattleMap>";
    m_pIO->m_strFolders[CVR3GAMEIO::FOLDER_BATTLE_MAPS] = m_dir.string() + "/Maps/";
    Put(CVR3GAMEIO::FOLDER_BATTLE_MAPS, "rounding.btlmapxml", map);
    EXPECT_FALSE(m_pIO->LoadBattleMapFromFile("rounding.btlmapxml", false, nullptr));
    EXPECT_NE(Log().find("box too large for the node size : leaves > 65536"), std::string::npos) << Log();
}

} // namespace
