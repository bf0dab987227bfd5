#pragma once
// Turns the readable description of a campaign map (XML) into the binary map
// file the campaign reads. The description is checked first: every name fits
// its 40-byte field and is unique, unit names can serve as XML element names
// (scenario files list units that way), sides are known, file names stay in
// their folders, columns name ships of one side, each ship once, in line
// ahead (each follower heading as its leader, astern of the ship before it
// at no less than the column spacing), and (when the models are at hand) no
// ship starts on or against the ground.
//
//   <Map name="...">
//     <SceneBox min="x y z" max="x y z"/>   <MapArea min="x y z" max="x y z"/>
//     <Sky texture="..."/>
//     <Sun shininess="f" strength="f" colour="r g b a"/>
//     <Water texture="..." amplitude="f" colour="r g b"/>
//     <Statics><Static name="..." models="m1 [m2 [m3]]" effects="e1 [e2 [e3]]"
//                      position="x y z" [yaw="degrees"] [scale="s"]/>...</Statics>
//     <Units><Unit ... description="file.xml" side="SIDE1|SIDE2|UNSIDE"/>...</Units>
//     <Columns><Column [speed="f"]><Ship>name</Ship>...</Column>...</Columns>
//   </Map>
#include <string>

namespace MapBuild {

// The folders of the models that the description names. Given to the
// builder, it refuses a ship (a unit of a column) that starts on or against
// the ground: its model's bounding sphere, grown by a little sea room, at
// its start place meets a triangle of the scenery's last model (the one
// ships run aground on) at the scenery's place.
struct ModelFolders {
    std::string statics; // the scenery's models, ending in a separator
    std::string units;   // the units' models, ending in a separator
};

// Open water a ship needs around its sphere at its start place.
constexpr float kSeaRoom = 2.0f;

// The file's bytes from the description's text; false with a one-line reason
// in `error` when the description is refused. Without `models` the ground
// is not looked at.
bool BuildMapFile(const std::string& xml, std::string& out, std::string& error, const ModelFolders* models = nullptr);

} // namespace MapBuild
