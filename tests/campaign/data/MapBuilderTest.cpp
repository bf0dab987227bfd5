// The map builder refuses descriptions the campaign could not use, and
// builds the demo maps that the campaign reads.
#include "DataTestSupport.h"
#include "campaign/data/CDX9KelDataIO.h"
#include "data/generators/mapbuild/MapBuilder.h"

using namespace VornaCampaign;

namespace {

// Fixed scene box, map area, sky and water. Statics, units and columns are put into their lists as
// given.
std::string Map(const std::string& units, const std::string& columns = "", const std::string& statics = "") {
    return R"(<Map name="M"><SceneBox min="-10 -10 -10" max="10 10 10"/><MapArea min="-5 0 -5" max="5 0 5"/>)"
           R"(<Sky texture="s.png"/><Water texture="w.png"/><Statics>)" +
           statics + "</Statics><Units>" + units + "</Units><Columns>" + columns + "</Columns></Map>";
}

// A ship of side 1 at x, z heading as the yaw in degrees gives.
std::string ShipAt(const std::string& name, float x, float z, float yaw) {
    // std::to_string writes six decimals, for example "22.000000".
    return "<Unit name=\"" + name + "\" models=\"a.x\" effects=\"m.fx\" description=\"d.xml\" side=\"SIDE1\" position=\"" +
           std::to_string(x) + " 0 " + std::to_string(z) + "\" yaw=\"" + std::to_string(yaw) + "\"/>";
}

// A column of three ships, A leading, then B, then C.
const char* const kColumnABC = "<Column><Ship>A</Ship><Ship>B</Ship><Ship>C</Ship></Column>";

// A unit at the origin with every required attribute. extra adds more attributes, such as a scale.
std::string Unit(const std::string& name, const std::string& side = "SIDE1", const std::string& extra = "") {
    return "<Unit name=\"" + name + "\" models=\"a.x\" effects=\"m.fx\" description=\"d.xml\" side=\"" + side +
           "\" position=\"0 0 0\" " + extra + "/>";
}

} // namespace

TEST(MapBuilder, RefusesWhatTheCampaignCouldNotUse) {
    // Forty characters is one over the 39-character limit.
    const std::string forty(40, 'a');
    // Each case pairs a description with a piece of the error it must give. In the line-ahead
    // cases, yaw 180 heads +z, so astern is -z. B at x 22 is beside A, not astern. Under yaw 0, B
    // at z -20 is ahead. C at yaw 150 does not head as the others do. C at z -28 is 8 behind B at
    // z -20, which is under the station of 10.
    const std::pair<std::string, std::string> cases[] = {
        {"<Map", "no XML document"},
        {"<Level name=\"x\"/>", "root element is not Map"},
        {Map(Unit(forty)), "is longer than 39"},
        {Map(Unit("Aurora") + Unit("Aurora")), "\"Aurora\" is used twice"},
        {Map(Unit("Aurora"), "", "<Static name=\"Aurora\" models=\"r.x\" effects=\"m.fx\" position=\"0 0 0\"/>"),
         "\"Aurora\" is used twice"},
        {Map(Unit("Two words")), "cannot be an XML element name"},
        {Map(Unit("9th")), "cannot be an XML element name"},
        {Map(Unit("xmlShip")), "cannot be an XML element name"},
        {Map(Unit("")), "cannot be an XML element name"},
        {Map(Unit("Aurora", "SIDE3")), "must be SIDE1, SIDE2 or UNSIDE"},
        {Map(Unit("Aurora", "side1")), "must be SIDE1, SIDE2 or UNSIDE"},
        {Map("<Unit name=\"A\" models=\"../a.x\" effects=\"m.fx\" description=\"d.xml\" side=\"SIDE1\" position=\"0 0 0\"/>"),
         "leaves its folder"},
        {Map("<Unit name=\"A\" models=\"a.x\" effects=\"m.fx\" side=\"SIDE1\" position=\"0 0 0\"/>"),
         "needs a description file"},
        {Map("<Unit name=\"A\" models=\"a.x\" effects=\"m.fx\" description=\"d.xml\" side=\"SIDE1\" position=\"0 0\"/>"),
         "position needs 3 numbers"},
        {Map(Unit("A", "SIDE1", "scale=\"0\"")), "scale must be above 0"},
        {Map(Unit("A"), "<Column><Ship>B</Ship></Column>"), "\"B\" is no unit of the map"},
        {Map(Unit("A") + Unit("M", "UNSIDE"), "<Column><Ship>M</Ship></Column>"), "belongs to no side"},
        {Map(Unit("A") + Unit("B", "SIDE2"), "<Column><Ship>A</Ship><Ship>B</Ship></Column>"), "mixes the sides"},
        {Map(Unit("A"), "<Column><Ship>A</Ship></Column><Column><Ship>A</Ship></Column>"), "stands in two columns"},
        {Map(Unit("A"), "<Column/>"), "a column has no ships"},
        {Map(""), "columns need units"},
        // Columns start in line ahead (yaw 180 heads +z, 0 heads -z).
        {Map(ShipAt("A", 0, 0, 180) + ShipAt("B", 22, 0, 180) + ShipAt("C", 44, 0, 180), kColumnABC),
         "column of A is not in line ahead: B is not astern of the ship before it"},
        {Map(ShipAt("A", 0, 0, 0) + ShipAt("B", 0, -20, 0) + ShipAt("C", 0, -40, 0), kColumnABC),
         "column of A is not in line ahead: B is not astern"},
        {Map(ShipAt("A", 0, 0, 180) + ShipAt("B", 0, -20, 180) + ShipAt("C", 0, -40, 150), kColumnABC),
         "C does not head as its leader does"},
        {Map(ShipAt("A", 0, 0, 180) + ShipAt("B", 0, -20, 180) + ShipAt("C", 0, -28, 180), kColumnABC),
         "C stands 8.00 behind the ship before it, closer than its station 10.00"},
    };
    for (const auto& [xml, reason] : cases) {
        std::string bytes, error;
        // A refusal writes its reason into error; only the expected piece of it is checked.
        EXPECT_FALSE(MapBuild::BuildMapFile(xml, bytes, error)) << xml;
        EXPECT_NE(error.find(reason), std::string::npos) << error << "\n" << xml;
    }
}

// The size covers the header and two counts, with no units or columns. Any change to the header
// layout changes this number.
TEST(MapBuilder, WritesAnEmptyMapAsHeaderAndTwoCounts) {
    std::string bytes, error;
    ASSERT_TRUE(MapBuild::BuildMapFile(
        R"(<Map name="Empty"><SceneBox min="0 0 0" max="1 1 1"/><MapArea min="0 0 0" max="1 1 1"/>)"
        R"(<Sky texture="s.png"/><Water texture="w.png"/></Map>)",
        bytes, error))
        << error;
    EXPECT_EQ(bytes.size(), 216u);
}

// With the models at hand, a ship that starts on or against the scenery's
// ground is refused (it would run aground on its first move); a ship in open
// water and a fort, which stands on the coast, pass. The island of the demo
// is 64 by 45 units, the corvette's sphere about 6 units across its middle.
TEST(MapBuilder, RefusesAShipPlacedOnOrAgainstTheGround) {
    // With these folders the builder reads the model files and tests each unit against the
    // statics' ground.
    const MapBuild::ModelFolders models{VORNA_BIN_DIR "/Models/Statics/", VORNA_BIN_DIR "/Models/Units/"};
    const std::string isle = R"(<Static name="Isle" models="c2isle.x" effects="m.fx" position="0 0 0"/>)";
    auto ship = [](const std::string& name, const std::string& at, const std::string& model = "c2corvette.x",
                   const std::string& yaw = "0") {
        return "<Unit name=\"" + name + "\" models=\"" + model +
               "\" effects=\"m.fx\" description=\"d.xml\" side=\"SIDE1\" position=\"" + at + "\" yaw=\"" + yaw + "\"/>";
    };
    // An empty refusal means the map must build.
    const struct {
        std::string units, columns, refusal; // empty: built
    } cases[] = {
        {ship("Osprey", "0 0 0"), "<Column><Ship>Osprey</Ship></Column>", "ship Osprey stands on or against the ground of Isle"},
        {ship("Osprey", "0 0 28"), "<Column><Ship>Osprey</Ship></Column>", "ship Osprey stands on or against the ground of Isle"},
        // In line ahead (heading +z), the follower on the ground.
        {ship("Osprey", "0 0 60", "c2corvette.x", "180") + ship("Petrel", "0 0 28", "c2corvette.x", "180"),
         "<Column><Ship>Osprey</Ship><Ship>Petrel</Ship></Column>", "ship Petrel stands on or against the ground of Isle"},
        {ship("Osprey", "0 0 60"), "<Column><Ship>Osprey</Ship></Column>", ""},
        {ship("Osprey", "0 0 60") + ship("Battery", "0 0 0", "c2fort.x"), "<Column><Ship>Osprey</Ship></Column>", ""},
        {ship("Osprey", "0 0 60", "nowhere.x"), "<Column><Ship>Osprey</Ship></Column>", "model nowhere.x does not read"},
    };
    for (const auto& c : cases) {
        std::string bytes, error;
        const std::string xml = Map(c.units, c.columns, isle);
        // The last argument passes the model folders, so the ground is checked.
        const bool built = MapBuild::BuildMapFile(xml, bytes, error, &models);
        EXPECT_EQ(built, c.refusal.empty()) << error << "\n" << xml;
        if (!c.refusal.empty()) {
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        }
        // Without the models the ground is not looked at.
        EXPECT_EQ(MapBuild::BuildMapFile(xml, bytes, error), true) << error;
    }
}

class DemoMaps : public CampaignDataTest::LoggedFolder {};

TEST_F(DemoMaps, BothMapsHoldTheScenarioSides) {
    // Both demo maps are read through the campaign's own reader.
    for (const char* name : {"demo_strait.map", "demo_cape.map"}) {
        SCOPED_TRACE(name);
        MapDescriptionRecord desc;
        std::vector<D3DXMATRIX> statics, places;
        std::vector<MapUnitRecord> units;
        std::vector<MapColumnRecord> columns;
        ASSERT_TRUE(g_DataIO.ReadGameMap((std::string(VORNA_BIN_DIR) + "/Maps/" + name).c_str(), &desc, &statics,
                                         &units, &places, &columns))
            << Log();
        EXPECT_GE(desc.m_stdvStaticObjects.size(), 3u);
        // Counts are kept per side. The arrays of four are indexed by GetSide.
        int ships[4] = {}, forts[4] = {}, mines = 0;
        for (const MapUnitRecord& u : units) {
            const std::string file = u.m_szDescriptionFile;
            // Units are told apart by their description file. A mine counts only if it is unsided,
            // and any other file counts as a ship.
            if (file == "fort.xml") ++forts[GetSide(u)];
            else if (file == "mine.xml") mines += GetSide(u) == SIDE_UNSIDE;
            else ++ships[GetSide(u)];
        }
        // Each side needs at least six ships and exactly one fort. The map needs two unsided mines
        // and four columns of three or four ships.
        for (int side : {SIDE_1, SIDE_2}) {
            EXPECT_GE(ships[side], 6) << side;
            EXPECT_EQ(forts[side], 1) << side;
        }
        EXPECT_EQ(mines, 2);
        ASSERT_EQ(columns.size(), 4u);
        for (const MapColumnRecord& c : columns) {
            EXPECT_GE(c.m_stdvShipNames.size(), 3u);
            EXPECT_LE(c.m_stdvShipNames.size(), 4u);
        }
        // Every unit stands inside the playing area.
        for (const D3DXMATRIX& m : places) {
            EXPECT_GE(m._41, desc.m_vMapMin.x);
            EXPECT_LE(m._41, desc.m_vMapMax.x);
            EXPECT_GE(m._43, desc.m_vMapMin.z);
            EXPECT_LE(m._43, desc.m_vMapMax.z);
        }
    }
}
