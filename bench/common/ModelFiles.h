#pragma once
// The text ".x" models the model-load benchmarks of both programs load, as
// exporters write them (six decimals, a value and its separator per line):
//   - grid: one smooth mesh on a grid of quads, a position, normal and
//     texture coordinate per grid point, one material;
//   - cone: a flat-shaded cone of triangles around one tip, one normal per
//     face, so the tip and every rim point carry several normals;
//   - terse: triangles on a grid of whole-number points, nothing else, the
//     least text per vertex and face (the engine computes the normals);
// each of about the size asked for (28 MB by default); and three hand-made
// ones that a program may read or refuse, always at the sizes they were
// found at:
//   - frames: 1,000,000 sibling frames `Frame a {}` (11 MB);
//   - faces3: 2,900,000 triangles over the same 3 vertices (29 MB);
//   - fan16: 600,000 faces of 16 corners over the same 16 vertices (26 MB).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/HostileModels.h"

namespace VornaBench {

namespace fs = std::filesystem;

// A grid of `side` x `side` points as one text mesh with normals, texture
// coordinates and a material list; faces are quads.
inline bool WriteGridModel(const fs::path& path, int side) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const long points = static_cast<long>(side) * side;
    const long quads = static_cast<long>(side - 1) * (side - 1);
    auto height = [side](int x, int z) {
        return 3.0 * std::sin(x * 0.071) * std::cos(z * 0.053) + 0.37 * ((x * 7 + z * 13) % side) / side;
    };
    std::fprintf(f, "xof 0303txt 0032\n\nFrame Grid {\n FrameTransformMatrix {\n"
                    "  1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,"
                    "0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000;;\n }\n"
                    " Mesh Grid {\n  %ld;\n",
                 points);
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x)
            std::fprintf(f, "  %.6f;%.6f;%.6f;%c\n", x * 0.25 - side * 0.125, height(x, z), z * 0.25 - side * 0.125,
                         z == side - 1 && x == side - 1 ? ';' : ',');
    auto faces = [&] {
        std::fprintf(f, "  %ld;\n", quads);
        for (int z = 0; z + 1 < side; ++z)
            for (int x = 0; x + 1 < side; ++x) {
                const long a = static_cast<long>(z) * side + x;
                std::fprintf(f, "  4;%ld,%ld,%ld,%ld;%c\n", a, a + side, a + side + 1, a + 1,
                             z == side - 2 && x == side - 2 ? ';' : ',');
            }
    };
    faces();
    std::fprintf(f, "  MeshNormals {\n  %ld;\n", points);
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) {
            const double dx = height(x + 1, z) - height(x - 1, z), dz = height(x, z + 1) - height(x, z - 1);
            const double len = std::sqrt(dx * dx + 0.25 + dz * dz);
            std::fprintf(f, "  %.6f;%.6f;%.6f;%c\n", -dx / len, 0.5 / len, -dz / len,
                         z == side - 1 && x == side - 1 ? ';' : ',');
        }
    faces();
    std::fprintf(f, "  }\n  MeshTextureCoords {\n  %ld;\n", points);
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x)
            std::fprintf(f, "  %.6f;%.6f;%c\n", static_cast<double>(x) / (side - 1),
                         static_cast<double>(z) / (side - 1), z == side - 1 && x == side - 1 ? ';' : ',');
    std::fprintf(f, "  }\n  MeshMaterialList {\n  1;\n  %ld;\n", quads);
    for (long i = 0; i < quads; ++i) std::fprintf(f, "  0%s\n", i + 1 == quads ? ";" : ",");
    std::fprintf(f, "   Material {\n    0.800000;0.800000;0.800000;1.000000;;\n    8.000000;\n"
                    "    0.100000;0.100000;0.100000;;\n    0.000000;0.000000;0.000000;;\n   }\n  }\n }\n}\n");
    return std::fclose(f) == 0;
}

// A cone of `segments` triangles, flat-shaded: each face lists its own
// normal at all three corners.
inline bool WriteConeModel(const fs::path& path, int segments) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const double pi = 3.14159265358979323846;
    std::fprintf(f, "xof 0303txt 0032\n\nFrame Cone {\n Mesh Cone {\n  %d;\n  0.000000;2.000000;0.000000;,\n",
                 segments + 1);
    for (int i = 0; i < segments; ++i) {
        const double a = 2 * pi * i / segments;
        std::fprintf(f, "  %.6f;0.000000;%.6f;%c\n", std::cos(a), std::sin(a), i + 1 == segments ? ';' : ',');
    }
    auto faces = [&](bool normals) {
        std::fprintf(f, "  %d;\n", segments);
        for (int i = 0; i < segments; ++i) {
            const char end = i + 1 == segments ? ';' : ',';
            if (normals)
                std::fprintf(f, "  3;%d,%d,%d;%c\n", i, i, i, end);
            else
                std::fprintf(f, "  3;0,%d,%d;%c\n", i + 1, (i + 1) % segments + 1, end);
        }
    };
    faces(false);
    std::fprintf(f, "  MeshNormals {\n  %d;\n", segments);
    for (int i = 0; i < segments; ++i) {
        const double a = 2 * pi * (i + 0.5) / segments;
        std::fprintf(f, "  %.6f;0.447214;%.6f;%c\n", 0.894427 * std::cos(a), 0.894427 * std::sin(a),
                     i + 1 == segments ? ';' : ',');
    }
    faces(true);
    std::fprintf(f, "  }\n }\n}\n");
    return std::fclose(f) == 0;
}

// Two triangles per cell of a `side` x `side` grid of whole-number points.
inline bool WriteTerseModel(const fs::path& path, int side) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const long points = static_cast<long>(side) * side;
    const long triangles = 2L * (side - 1) * (side - 1);
    std::fprintf(f, "xof 0303txt 0032\nMesh Terse {\n%ld;\n", points);
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x)
            std::fprintf(f, "%d;%d;%d;%c\n", x, (x * 7 + z * 3) % 5, z, z == side - 1 && x == side - 1 ? ';' : ',');
    std::fprintf(f, "%ld;\n", triangles);
    for (int z = 0; z + 1 < side; ++z)
        for (int x = 0; x + 1 < side; ++x) {
            const long a = static_cast<long>(z) * side + x;
            const bool last = z == side - 2 && x == side - 2;
            std::fprintf(f, "3;%ld,%ld,%ld;,\n3;%ld,%ld,%ld;%c\n", a, a + side, a + 1, a + 1, a + side, a + side + 1,
                         last ? ';' : ',');
        }
    std::fprintf(f, "}\n");
    return std::fclose(f) == 0;
}

struct BenchModel {
    const char* name;
    std::string shape; // counts for the figure's line
    std::function<bool(const fs::path&)> write;
    bool mayBeRefused;
};

// The models, the first three about `megabytes` MB each.
inline std::vector<BenchModel> BenchModels(double megabytes) {
    // About 156 bytes of the file per grid point.
    const int side = std::max(4, static_cast<int>(std::sqrt(megabytes * 1e6 / 156.0)));
    // About 115 bytes per segment.
    const int segments = std::max(8, static_cast<int>(megabytes * 1e6 / 115.0));
    // About 60 bytes per point.
    const int terseSide = std::max(4, static_cast<int>(std::sqrt(megabytes * 1e6 / 60.0)));
    constexpr long kSiblingFrames = 1000000, kTriangles = 2900000, kFanFaces = 600000;
    return {
        {"grid",
         "vertices=" + std::to_string(static_cast<long>(side) * side) +
             " quads=" + std::to_string(static_cast<long>(side - 1) * (side - 1)),
         [side](const fs::path& p) { return WriteGridModel(p, side); }, false},
        {"cone", "vertices=" + std::to_string(segments + 1) + " triangles=" + std::to_string(segments),
         [segments](const fs::path& p) { return WriteConeModel(p, segments); }, false},
        {"terse",
         "vertices=" + std::to_string(static_cast<long>(terseSide) * terseSide) +
             " triangles=" + std::to_string(2L * (terseSide - 1) * (terseSide - 1)),
         [terseSide](const fs::path& p) { return WriteTerseModel(p, terseSide); }, false},
        {"frames", "sibling_frames=" + std::to_string(kSiblingFrames),
         [](const fs::path& p) { return VornaTest::WriteSiblingFramesModel(p, kSiblingFrames); }, true},
        {"faces3", "vertices=3 triangles=" + std::to_string(kTriangles),
         [](const fs::path& p) { return VornaTest::WriteRepeatedFacesModel(p, kTriangles, 3); }, true},
        {"fan16", "vertices=16 faces=" + std::to_string(kFanFaces) + " corners=16",
         [](const fs::path& p) { return VornaTest::WriteRepeatedFacesModel(p, kFanFaces, 16); }, true},
    };
}

} // namespace VornaBench
