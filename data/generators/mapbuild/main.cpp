// mapbuild: writes a campaign map file from its readable description.
//   mapbuild <description.xml> <output file> [--models FOLDER]
// With --models, FOLDER holds the models the description names ("Statics"
// and "Units" under it) and a ship that starts on or against the ground is
// refused. Exits 1 with the reason when the description is refused or a file
// cannot be read or written.
#include "data/generators/mapbuild/MapBuilder.h"
#include "platform/os/Paths.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const bool withModels = argc == 5 && std::strcmp(argv[3], "--models") == 0;
    if (argc != 3 && !withModels) {
        std::fprintf(stderr, "usage: mapbuild <description.xml> <output file> [--models FOLDER]\n");
        return 2;
    }
    std::string text, bytes, error;
    if (!Platform::ReadTextFile(argv[1], text, 4u << 20)) {
        std::fprintf(stderr, "mapbuild: %s cannot be read\n", argv[1]);
        return 1;
    }
    MapBuild::ModelFolders models;
    if (withModels) {
        const std::string root = Platform::WithTrailingSeparator(argv[4]);
        models.statics = root + "Statics/";
        models.units = root + "Units/";
    }
    if (!MapBuild::BuildMapFile(text, bytes, error, withModels ? &models : nullptr)) {
        std::fprintf(stderr, "mapbuild: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!Platform::WriteFileAtomic(argv[2], bytes)) {
        std::fprintf(stderr, "mapbuild: %s cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}
