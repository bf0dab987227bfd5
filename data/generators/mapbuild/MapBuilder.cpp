/*
 * Checks an XML map description and turns it into the little-endian bytes of a map file. Build
 * walks the Map element in a fixed order and writes each part through one Writer as soon as it is
 * checked. Any failed check calls Refuse, which throws a Refusal; BuildMapFile catches it and
 * turns it into the error text, so nothing partial is returned. A single name set keeps statics
 * and units apart, and a name-to-side map links units to the columns that name them. The ground
 * check runs last, and only when model folders are given.
 */
#include "data/generators/mapbuild/MapBuilder.h"

#include "campaign/data/DataFiles.h"
#include "campaign/routes/CDX9KelColumnMovement.h"
#include "engine2/core/scene/Geometry.h"
#include "platform/d3dx/XFileReader.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <locale>
#include <map>
#include <set>
#include <sstream>
#include <tinyxml.h>
#include <vector>

namespace MapBuild {

namespace {

// Every text field is 40 bytes. Names are held to 39 characters, so each field keeps at least one
// terminating NUL.
constexpr std::size_t kField = 40;

struct Refusal {
    std::string why;
};

[[noreturn]] void Refuse(const std::string& why) { throw Refusal{why}; }

// Accumulates the file's bytes. Numbers are written little-endian whatever the host order, and
// text goes into fixed 40-byte fields padded with NULs.
class Writer {
public:
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) m_out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void F32(float f) {
        std::uint32_t bits;
        // Copies the float's bit pattern unchanged, four bytes as U32 writes them.
        std::memcpy(&bits, &f, sizeof bits);
        U32(bits);
    }
    void Text(const std::string& s) {
        std::string field = s;
        // A longer string would be cut to 40 bytes, so callers check lengths before calling.
        field.resize(kField, '\0');
        m_out += field;
    }
    std::string& Bytes() { return m_out; }

private:
    std::string m_out;
};

// Reads exactly count blank-separated numbers. A missing attribute refuses when required and
// otherwise returns fallback; a null element counts as a missing attribute, so optional elements
// such as Sun fall back to their defaults.
std::vector<float> Floats(const TiXmlElement* e, const char* attribute, std::size_t count, bool required,
                          std::vector<float> fallback = {}) {
    const char* text = e ? e->Attribute(attribute) : nullptr;
    if (!text) {
        if (required) Refuse(std::string("missing ") + (e ? e->Value() : "element") + " " + attribute);
        return fallback;
    }
    std::istringstream in(text);
    // The classic locale makes '.' the decimal point whatever the host locale is.
    in.imbue(std::locale::classic());
    std::vector<float> values;
    float v;
    while (in >> v) values.push_back(v);
    // Parsing stops at the first non-number, so the stream has not reached its end when text
    // trails. "1 2 x" is refused, and so is "1 2" when three numbers are needed.
    if (!in.eof() || values.size() != count)
        Refuse(std::string(e->Value()) + " " + attribute + " needs " + std::to_string(count) + " numbers: \"" + text +
               "\"");
    for (float f : values)
        if (!std::isfinite(f)) Refuse(std::string(e->Value()) + " " + attribute + " is not finite");
    return values;
}

float Float(const TiXmlElement* e, const char* attribute, float fallback) {
    // Indexing [0] is always valid: the result is either one parsed number or the one-element
    // fallback.
    return Floats(e, attribute, 1, false, {fallback})[0];
}

const TiXmlElement* Child(const TiXmlElement* parent, const char* name, bool required) {
    const TiXmlElement* e = parent->FirstChildElement(name);
    if (!e && required) Refuse(std::string("missing element ") + name);
    return e;
}

std::string FileName(const TiXmlElement* e, const char* attribute, const std::string& text) {
    // Refuses names of 40 or more characters so that the field keeps its NUL.
    if (text.size() >= kField) Refuse(std::string(e->Value()) + " " + attribute + " \"" + text + "\" is longer than 39");
    if (!VornaCampaign::IsSafeDataFileName(text.c_str()))
        Refuse(std::string(e->Value()) + " " + attribute + " \"" + text + "\" leaves its folder");
    return text;
}

// Up to three blank-separated file names; the first is required.
std::vector<std::string> FileNames(const TiXmlElement* e, const char* attribute) {
    // The names are checked one by one as they are read.
    const char* text = e->Attribute(attribute);
    if (!text) Refuse(std::string(e->Value()) + " needs " + attribute);
    std::istringstream in(text);
    std::vector<std::string> names;
    std::string name;
    while (in >> name) names.push_back(FileName(e, attribute, name));
    if (names.empty() || names.size() > 3)
        Refuse(std::string(e->Value()) + " " + attribute + " needs one to three file names");
    // Pads with empty names, so "a.x b.x" becomes {"a.x", "b.x", ""}; an empty name is written as
    // 40 NULs.
    names.resize(3);
    return names;
}

// Letters, digits, '_', '-' and '.', starting with a letter or '_' and not
// with "xml" in any case: a name that an XML element may carry.
bool IsXmlElementName(const std::string& name) {
    if (name.empty()) return false;
    const auto letter = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(name[0]) && name[0] != '_') return false;
    for (unsigned char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '-' && c != '.') return false;
    // Names beginning with "xml" in any case are refused: "XmlShip" fails, while "Ship_1" passes.
    if (name.size() >= 3) {
        std::string head = name.substr(0, 3);
        for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (head == "xml") return false;
    }
    return true;
}

// A missing name reads as empty and is refused. The same set serves statics and units, so no
// static and unit may share a name.
std::string ObjectName(const TiXmlElement* e, std::set<std::string>& names) {
    const char* text = e->Attribute("name");
    const std::string name = text ? text : "";
    if (name.size() >= kField) Refuse("name \"" + name + "\" is longer than 39");
    if (!IsXmlElementName(name)) Refuse("name \"" + name + "\" cannot be an XML element name");
    if (!names.insert(name).second) Refuse("name \"" + name + "\" is used twice");
    return name;
}

// The name a unit carries on the map: the lists that name units (targets to
// destroy, the computer's purposes, the scenario's mobile units) are XML
// element names read with every "_" as a blank, so a "_" of the description
// is written as a blank and those lists can name the unit.
std::string UnitName(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (c == '_') c = ' ';
    return out;
}

// Writes the 16 floats of a row-major matrix to w as a side effect, so the order of calls fixes
// the file's layout. The rows are rotation about the vertical axis by yaw, a uniform scale, and
// the position in the last row.
D3DXMATRIX Placement(const TiXmlElement* e, Writer& w) {
    const std::vector<float> p = Floats(e, "position", 3, true);
    // Degrees to radians. With yaw 90, c = 0 and n = 1, so the first row is (0, 0, -s, 0).
    const float yaw = Float(e, "yaw", 0.0f) * 3.14159265358979f / 180.0f;
    const float s = Float(e, "scale", 1.0f);
    // A scale of zero or below is refused.
    if (!(s > 0.0f)) Refuse(std::string(e->Value()) + " scale must be above 0");
    const float c = std::cos(yaw), n = std::sin(yaw);
    const float m[16] = {c * s, 0, -n * s, 0, 0, s, 0, 0, n * s, 0, c * s, 0, p[0], p[1], p[2], 1};
    for (float f : m) w.F32(f);
    return D3DXMATRIX(m);
}

// A model file of the description, read for its geometry.
XFile::Scene ReadModel(const std::string& folder, const std::string& file) {
    XFile::Scene scene;
    std::string why;
    // folder must end in a separator, because the file name is appended directly.
    if (!XFile::ParseFile(folder + file, scene, why)) Refuse("model " + file + " does not read: " + why);
    if (scene.frames.empty()) Refuse("model " + file + " has no frame");
    return scene;
}

// The scenery's ground: the triangles of the first mesh of the model's root
// frame (or of its first child when the root holds none), placed as the
// map places the scenery, as the game's grounding test takes them.
std::vector<std::array<D3DXVECTOR3, 3>> GroundTriangles(const XFile::Scene& scene, const D3DXMATRIX& place) {
    const XFile::Frame* frame = &scene.frames.front();
    D3DXMATRIX local = frame->transform;
    // A child's transform is applied before its parent's; row-vector matrices compose left to
    // right.
    if (frame->meshes.empty() && !frame->children.empty()) {
        frame = &frame->children.front();
        local = frame->transform * local;
    }
    std::vector<std::array<D3DXVECTOR3, 3>> out;
    // A frame without a mesh yields no triangles, and that scenery then stops no ship.
    if (frame->meshes.empty()) return out;
    const D3DXMATRIX world = local * place;
    const XFile::Mesh& mesh = frame->meshes.front();
    for (const auto& t : mesh.triangles) {
        std::array<D3DXVECTOR3, 3> corners;
        for (int k = 0; k < 3; ++k) D3DXVec3TransformCoord(&corners[k], &mesh.positions[t[k]], &world);
        out.push_back(corners);
    }
    return out;
}

// The model's bounding sphere over every frame's vertices, as the game
// takes it for the unit.
void BoundingSphere(const XFile::Scene& scene, D3DXVECTOR3& centre, float& radius) {
    std::vector<D3DXVECTOR3> points;
    // A generic lambda cannot name itself, so it is passed itself as self in order to recurse.
    const auto walk = [&](const auto& self, const XFile::Frame& f, const D3DXMATRIX& parent) -> void {
        const D3DXMATRIX m = f.transform * parent;
        for (const XFile::Mesh& mesh : f.meshes)
            for (const D3DXVECTOR3& p : mesh.positions) {
                D3DXVECTOR3 q;
                D3DXVec3TransformCoord(&q, &p, &m);
                points.push_back(q);
            }
        for (const XFile::Frame& c : f.children) self(self, c, m);
    };
    // Top-level frames start from the identity, so the sphere is in the model's own space.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    for (const XFile::Frame& f : scene.frames) walk(walk, f, identity);
    centre = D3DXVECTOR3(0, 0, 0);
    // With no vertices at all, the sphere is a point at the origin.
    radius = 0.0f;
    if (!points.empty())
        D3DXComputeBoundingSphere(points.data(), static_cast<DWORD>(points.size()), sizeof(D3DXVECTOR3), &centre,
                                  &radius);
}

struct Placed {
    std::string name, model;
    D3DXMATRIX place;
};

// Refuses a ship whose sphere, grown by the sea room, meets a triangle of
// the scenery: it would run aground on its first move.
void CheckGround(const std::vector<Placed>& scenery, const std::vector<Placed>& ships, const ModelFolders& folders) {
    // Each scenery model is read once, before the ships are tested.
    std::vector<std::pair<std::string, std::vector<std::array<D3DXVECTOR3, 3>>>> ground;
    for (const Placed& s : scenery) ground.emplace_back(s.name, GroundTriangles(ReadModel(folders.statics, s.model), s.place));
    for (const Placed& ship : ships) {
        D3DXVECTOR3 centre;
        float radius = 0.0f;
        BoundingSphere(ReadModel(folders.units, ship.model), centre, radius);
        // Moves the centre by the placement's translation row (_41, _42, _43).
        centre += D3DXVECTOR3(ship.place._41, ship.place._42, ship.place._43);
        for (const auto& [name, triangles] : ground)
            for (const auto& t : triangles) {
                // Each triangle is reduced to its axis-aligned bounding box for the sphere test.
                D3DXVECTOR3 lo = t[0], hi = t[0];
                for (int k = 1; k < 3; ++k) {
                    D3DXVec3Minimize(&lo, &lo, &t[k]);
                    D3DXVec3Maximize(&hi, &hi, &t[k]);
                }
                // The sphere is grown by kSeaRoom: a radius of 10 is tested as 12. The first ship
                // found touching ground is refused.
                if (Vorna2::SphereIntersectsBox(&centre, &lo, &hi, radius + kSeaRoom))
                    Refuse("ship " + ship.name + " stands on or against the ground of " + name);
            }
    }
}

void Vector(Writer& w, const std::vector<float>& v) {
    for (float f : v) w.F32(f);
}

void Build(const TiXmlElement* map, Writer& w, const ModelFolders* models) {
    if (std::strcmp(map->Value(), "Map") != 0) Refuse("the root element is not Map");
    const char* title = map->Attribute("name");
    // The 39-character limit keeps the title's NUL in its field.
    if (!title || std::strlen(title) >= kField) Refuse("the map needs a name of at most 39 characters");
    w.Text(title);
    const TiXmlElement* scene = Child(map, "SceneBox", true);
    const TiXmlElement* area = Child(map, "MapArea", true);
    const std::vector<float> sceneMin = Floats(scene, "min", 3, true), sceneMax = Floats(scene, "max", 3, true);
    const std::vector<float> areaMin = Floats(area, "min", 3, true), areaMax = Floats(area, "max", 3, true);
    for (int i = 0; i < 3; ++i) {
        if (sceneMin[i] > sceneMax[i]) Refuse("SceneBox min is above max");
        if (areaMin[i] > areaMax[i]) Refuse("MapArea min is above max");
        // Both boxes are checked axis by axis. Equal min and max are allowed, and MapArea may
        // touch the SceneBox's faces.
        if (areaMin[i] < sceneMin[i] || areaMax[i] > sceneMax[i]) Refuse("MapArea is not inside SceneBox");
    }
    Vector(w, sceneMin);
    Vector(w, sceneMax);
    Vector(w, areaMin);
    Vector(w, areaMax);
    const TiXmlElement* sky = Child(map, "Sky", true);
    w.Text(FileName(sky, "texture", sky->Attribute("texture") ? sky->Attribute("texture") : ""));
    const TiXmlElement* sun = Child(map, "Sun", false);
    w.F32(Float(sun, "shininess", 1000.0f));
    w.F32(Float(sun, "strength", 200.0f));
    // Without a Sun element, its three values take the defaults shown.
    Vector(w, Floats(sun, "colour", 4, false, {0.3f, 0.2f, 0.1f, 0.1f}));
    const TiXmlElement* water = Child(map, "Water", true);
    w.Text(FileName(water, "texture", water->Attribute("texture") ? water->Attribute("texture") : ""));
    w.F32(Float(water, "amplitude", 2.0f));
    Vector(w, Floats(water, "colour", 3, false, {0.15f, 0.31f, 0.4f}));

    std::set<std::string> names;
    std::vector<const TiXmlElement*> statics, units;
    if (const TiXmlElement* list = Child(map, "Statics", false))
        for (const TiXmlElement* e = list->FirstChildElement("Static"); e; e = e->NextSiblingElement("Static"))
            statics.push_back(e);
    if (const TiXmlElement* list = Child(map, "Units", false))
        for (const TiXmlElement* e = list->FirstChildElement("Unit"); e; e = e->NextSiblingElement("Unit"))
            units.push_back(e);

    w.U32(static_cast<std::uint32_t>(statics.size()));
    // Every static's name and file record is written before any static's placement.
    for (const TiXmlElement* e : statics) {
        w.Text(ObjectName(e, names));
        for (const std::string& f : FileNames(e, "models")) w.Text(f);
        for (const std::string& f : FileNames(e, "effects")) w.Text(f);
    }
    std::vector<Placed> scenery;
    // The second pass writes the placements, one matrix per static, in the same order.
    for (const TiXmlElement* e : statics) {
        const D3DXMATRIX place = Placement(e, w);
        const std::vector<std::string> files = FileNames(e, "models");
        // The last model given is the one ships run aground on.
        const std::string& last = !files[2].empty() ? files[2] : !files[1].empty() ? files[1] : files[0];
        // The name is non-null here because the first pass refused statics without a valid name.
        scenery.push_back({e->Attribute("name"), last, place});
    }

    std::map<std::string, std::string> sideOf;
    // A unit record is its name with blanks for '_', three model names, three effect names, the
    // description file and the side.
    w.U32(static_cast<std::uint32_t>(units.size()));
    for (const TiXmlElement* e : units) {
        const std::string name = ObjectName(e, names);
        w.Text(UnitName(name));
        for (const std::string& f : FileNames(e, "models")) w.Text(f);
        for (const std::string& f : FileNames(e, "effects")) w.Text(f);
        const char* description = e->Attribute("description");
        if (!description || !*description) Refuse("unit " + name + " needs a description file");
        w.Text(FileName(e, "description", description));
        const char* side = e->Attribute("side");
        const std::string sideText = side ? side : "";
        if (sideText != "SIDE1" && sideText != "SIDE2" && sideText != "UNSIDE")
            Refuse("unit " + name + " has side \"" + sideText + "\"; it must be SIDE1, SIDE2 or UNSIDE");
        w.Text(sideText);
        // Keyed by the name as written in the description, with its '_' characters, which is how
        // column Ship entries must spell it.
        sideOf[name] = sideText;
    }
    // A map without units ends after its unit count, with no unit placements and no column count.
    if (units.empty()) {
        if (Child(map, "Columns", false)) Refuse("columns need units");
        return;
    }
    std::map<std::string, Placed> unitPlaces;
    // The unit placements follow all the unit records, in the same order. Each ship's model for
    // the ground test is its first model.
    for (const TiXmlElement* e : units)
        unitPlaces[e->Attribute("name")] = {e->Attribute("name"), FileNames(e, "models")[0], Placement(e, w)};
    std::vector<Placed> columnShips;

    std::vector<const TiXmlElement*> columns;
    if (const TiXmlElement* list = Child(map, "Columns", false))
        for (const TiXmlElement* e = list->FirstChildElement("Column"); e; e = e->NextSiblingElement("Column"))
            columns.push_back(e);
    w.U32(static_cast<std::uint32_t>(columns.size()));
    // Shared across columns, so a ship named in a second column is refused.
    std::set<std::string> placed;
    for (const TiXmlElement* e : columns) {
        const float speed = Float(e, "speed", 0.0f);
        if (speed < 0.0f) Refuse("a column's speed is below 0");
        std::vector<std::string> ships;
        std::string side;
        for (const TiXmlElement* s = e->FirstChildElement("Ship"); s; s = s->NextSiblingElement("Ship")) {
            const std::string ship = s->GetText() ? s->GetText() : "";
            const auto found = sideOf.find(ship);
            if (found == sideOf.end()) Refuse("column ship \"" + ship + "\" is no unit of the map");
            if (found->second == "UNSIDE") Refuse("column ship \"" + ship + "\" belongs to no side");
            // The first ship fixes the column's side, and every later ship must match it.
            if (!side.empty() && side != found->second) Refuse("column of " + ship + " mixes the sides");
            side = found->second;
            if (!placed.insert(ship).second) Refuse("ship \"" + ship + "\" stands in two columns");
            ships.push_back(ship);
        }
        // Checked after the loop, so a column without Ship elements is refused before anything of
        // it is written.
        if (ships.empty()) Refuse("a column has no ships");
        w.F32(speed);
        w.U32(static_cast<std::uint32_t>(ships.size()));
        for (const std::string& s : ships) w.Text(UnitName(s));
        // unitPlaces holds every name in sideOf, so the lookup always finds a placed unit.
        for (const std::string& s : ships) columnShips.push_back(unitPlaces[s]);
        // A column starts in line ahead: a column placed abreast swings its
        // followers into its leader at its first move. Without the hulls
        // at hand the followers keep at least the column spacing.
        std::vector<D3DXMATRIX> line;
        for (const std::string& s : ships) line.push_back(unitPlaces[s].place);
        // Every follower is given the spacing of a default-built column movement.
        const std::vector<float> stations(line.size(), VornaCampaign::CDX9KelColumnMovement().m_fSpacing);
        std::string why;
        const int out = VornaCampaign::FindShipOutOfLine(line, stations, why, false);
        // A positive result is the index of the follower found out of line; it and why make up the
        // refusal.
        if (out > 0) Refuse("column of " + ships.front() + " is not in line ahead: " + ships[static_cast<std::size_t>(out)] + " " + why);
    }
    // Only ships in columns are checked against the ground, and only when model folders are given.
    if (models) CheckGround(scenery, columnShips, *models);
}

} // namespace

bool BuildMapFile(const std::string& xml, std::string& out, std::string& error, const ModelFolders* models) {
    TiXmlDocument doc;
    // A text that does not parse, or that has no root element, is refused before any checks run.
    if (!VornaCampaign::ParseXmlText(xml, doc) || !doc.RootElement()) {
        error = "the description is no XML document";
        return false;
    }
    try {
        Writer w;
        Build(doc.RootElement(), w, models);
        // out is set only on success; a refusal leaves it untouched and drops the partial bytes.
        out = std::move(w.Bytes());
        return true;
    } catch (const Refusal& r) {
        error = r.why;
        return false;
    }
}

} // namespace MapBuild
