#pragma once
// Text ".x" models made at test time as a modder or an attacker could write
// them: small files that ask a model reader for many frames or for many
// faces on the same few edges.
//   - sibling frames: `Frame a {}` again and again, 11 bytes a frame;
//   - faces over three vertices: the same triangle listed again and again,
//     so that every edge is shared by every face;
//   - fan faces: faces of many corners on one ring of vertices, each
//     becoming a fan of triangles over the same edges;
//   - many meshes: one frame holding the same small mesh again and again.
// HostileModels() names the files one more frame, mesh or triangle than a
// model may have, as the reader's limits say, with the limit each breaks.
// HostileHulls() names models that load but cannot serve as a ship's
// collision hull: flat meshes whose faces each span the whole hull, and a
// compact one whose single octree leaf holds thousands of faces.
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/d3dx/XFileReader.h"

namespace VornaTest {

inline bool WriteSiblingFramesModel(const std::filesystem::path& path, long frames) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fputs("xof 0303txt 0032\n", f);
    for (long i = 0; i < frames; ++i) std::fputs("Frame a {}\n", f);
    return std::fclose(f) == 0;
}

// `faces` faces of `corners` corners each (3 for plain triangles), all on
// the vertices 0 to corners - 1, which lie on a ring.
inline bool WriteRepeatedFacesModel(const std::filesystem::path& path, long faces, int corners) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "xof 0303txt 0032\nMesh {\n%d;\n", corners);
    for (int i = 0; i < corners; ++i) {
        const double a = 6.283185307179586 * i / corners;
        std::fprintf(f, "%.3f;%.3f;0;%c\n", std::cos(a), std::sin(a), i + 1 == corners ? ';' : ',');
    }
    std::string face = std::to_string(corners) + ";";
    for (int i = 0; i < corners; ++i) face += std::to_string(i) + (i + 1 == corners ? ";" : ",");
    std::fprintf(f, "%ld;\n", faces);
    for (long i = 0; i < faces; ++i) std::fprintf(f, "%s%c\n", face.c_str(), i + 1 == faces ? ';' : ',');
    std::fputs("}\n", f);
    return std::fclose(f) == 0;
}

inline bool WriteManyMeshesModel(const std::filesystem::path& path, long meshes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fputs("xof 0303txt 0032\nFrame a {\n", f);
    for (long i = 0; i < meshes; ++i) std::fputs("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n", f);
    std::fputs("}\n", f);
    return std::fclose(f) == 0;
}

struct HostileModel {
    const char* file;
    bool (*write)(const std::filesystem::path&);
    std::string limit; // as the refusal gives it
};

inline std::vector<HostileModel> HostileModels() {
    return {
        {"one_frame_more.x",
         [](const std::filesystem::path& p) { return WriteSiblingFramesModel(p, XFile::kMaxFrames + 1); },
         "more than " + std::to_string(XFile::kMaxFrames) + " frames"},
        {"one_mesh_more.x", [](const std::filesystem::path& p) { return WriteManyMeshesModel(p, XFile::kMaxMeshes + 1); },
         "more than " + std::to_string(XFile::kMaxMeshes) + " meshes"},
        // Faces of 64 corners make 62 triangles each.
        {"triangles_beyond.x",
         [](const std::filesystem::path& p) { return WriteRepeatedFacesModel(p, XFile::kMaxTriangles / 62 + 1, 64); },
         "more than " + std::to_string(XFile::kMaxTriangles) + " triangles"},
    };
}

// A flat square of side x side on the ground, two triangles.
inline bool WriteFlatSquareModel(const std::filesystem::path& path, int side) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "xof 0303txt 0032\nMesh {\n4;\n0;0;0;,\n%d;0;0;,\n%d;0;%d;,\n0;0;%d;;\n2;\n3;0,1,2;,\n3;0,2,3;;\n}\n",
                 side, side, side, side);
    return std::fclose(f) == 0;
}

// Distinct triangles in a grid of cellsX x cellsZ cells, each cell
// cellX x height x cellZ holding `facesPerCell` triangles of three vertices
// of their own: the corners, three a triangle, cell by cell. Corners are
// scattered over the cell (a fixed sequence), so most triangles are large
// and cross each other; they keep a twentieth of the cell from its inner
// sides, so each lies in its cell alone, and the first and last corners lie
// on the grid's outer corners, so its box is the whole grid. One cell of a
// cube is a compact hull: one octree leaf holding every face. A grid whose
// cells are the octree's makes a leaf of each cell.
inline std::vector<std::array<float, 3>> ScatteredTriangleCorners(int cellsX, int cellsZ, int facesPerCell,
                                                                  float cellX, float height, float cellZ) {
    std::vector<std::array<float, 3>> corners;
    corners.reserve(size_t(3) * cellsX * cellsZ * facesPerCell);
    unsigned long state = 12345;
    auto unit = [&state] {
        state = (state * 1103515245ul + 12345ul) & 0x7FFFFFFFul;
        return double(state >> 8) / double(0x7FFFFFul);
    };
    for (int i = 0; i < cellsX; ++i)
        for (int k = 0; k < cellsZ; ++k) {
            const double mx = 0.05 * cellX, mz = 0.05 * cellZ;
            const double x0 = i * double(cellX) + (i > 0 ? mx : 0.0);
            const double x1 = (i + 1) * double(cellX) - (i + 1 < cellsX ? mx : 0.0);
            const double z0 = k * double(cellZ) + (k > 0 ? mz : 0.0);
            const double z1 = (k + 1) * double(cellZ) - (k + 1 < cellsZ ? mz : 0.0);
            for (int n = 0; n < 3 * facesPerCell; ++n) {
                // Four decimals, as the file writes them.
                auto round = [](double v) { return float(std::round(v * 1e4) / 1e4); };
                corners.push_back({round(x0 + (x1 - x0) * unit()), round(height * unit()),
                                   round(z0 + (z1 - z0) * unit())});
            }
        }
    if (!corners.empty()) {
        corners.front() = {0.0f, 0.0f, 0.0f};
        corners.back() = {cellsX * cellX, height, cellsZ * cellZ};
    }
    return corners;
}

inline bool WriteScatteredTrianglesModel(const std::filesystem::path& path, int cellsX, int cellsZ, int facesPerCell,
                                         float cellX, float height, float cellZ) {
    const auto corners = ScatteredTriangleCorners(cellsX, cellsZ, facesPerCell, cellX, height, cellZ);
    if (corners.empty()) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "xof 0303txt 0032\nMesh {\n%zu;\n", corners.size());
    for (size_t v = 0; v < corners.size(); ++v)
        std::fprintf(f, "%.4f;%.4f;%.4f;%c\n", corners[v][0], corners[v][1], corners[v][2],
                     v + 1 == corners.size() ? ';' : ',');
    const size_t faces = corners.size() / 3;
    std::fprintf(f, "%zu;\n", faces);
    for (size_t t = 0; t < faces; ++t)
        std::fprintf(f, "3;%zu,%zu,%zu;%c\n", 3 * t, 3 * t + 1, 3 * t + 2, t + 1 == faces ? ';' : ',');
    std::fputs("}\n", f);
    return std::fclose(f) == 0;
}

// A compact hull: a cube of `side` metres holding `faces` distinct
// triangles, one octree leaf.
inline bool WriteCompactHullModel(const std::filesystem::path& path, int faces, float side) {
    return WriteScatteredTrianglesModel(path, 1, 1, faces, side, side, side);
}

struct HostileHull {
    const char* file;
    bool (*write)(const std::filesystem::path&);
    // The collision model's limit it breaks, as the refusal gives it.
    const char* limit;
};

// The limits are the collision model's: 64 octree leaves, 2,048 face
// copies, 256 faces in a leaf. A flat hull is split into a 64 x 64 grid of
// leaves, and a face is copied into each leaf its box meets.
inline std::vector<HostileHull> HostileHulls() {
    return {
        {"flat_square_hull.x", [](const std::filesystem::path& p) { return WriteFlatSquareModel(p, 64); },
         "more than 64 octree leaves"},
        // Each copy lies in all 4,096 leaves, the first of which already
        // holds all 512.
        {"repeated_triangle_hull.x", [](const std::filesystem::path& p) { return WriteRepeatedFacesModel(p, 512, 3); },
         "more than 256 faces in an octree leaf"},
        // A 16 m cube of 2,048 distinct triangles (170 KB): one leaf.
        {"compact_cube_hull.x", [](const std::filesystem::path& p) { return WriteCompactHullModel(p, 2048, 16.0f); },
         "more than 256 faces in an octree leaf"},
        {"million_faces_hull.x",
         [](const std::filesystem::path& p) { return WriteRepeatedFacesModel(p, 1048575, 3); },
         "more than 2048 face copies"},
    };
}

} // namespace VornaTest
