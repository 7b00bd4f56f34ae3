// The "mesh.sim" writer: a compartment's simulation quads (64 bytes each: corners, corner shades,
// normal x 32768, surface, overpass level and attribute, per-edge wall flags) and the cell grid
// over them (origin at the centre of cell 0, cell sizes, W x H cells of quad count, wall-quad
// count and a list word, then the u16 lists in cell order).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/datakit/lib/io.h"

namespace datakit {

struct MeshQuad {
    float vert[4][3] = {};  // inside lies left of each edge seen from above with z up the page
    uint8_t shade[4] = {200, 200, 200, 200};
    uint8_t surface = 1;
    uint8_t level = 0;      // overpass level, 0 for none
    uint8_t attribute = 0;
    uint8_t wall[4] = {};   // 0 open, 1..254 wall, 255 exit
};

struct MeshSim {
    std::vector<MeshQuad> quads;
    float origin[2] = {};    // x, z of the centre of cell 0
    float cellSize[2] = {10.0f, 10.0f};
    int32_t columns = 0, rows = 0;
    std::vector<std::vector<uint16_t>> lists;  // per cell, row by row; walled quads first
    std::vector<uint16_t> wallCounts;

    // Lists every quad in each cell its outline overlaps, over a grid that covers them all.
    void BuildGrid(float cellSize);
};

// A road of the given width along the points (x, z) at height y: one quad per piece, side edges
// flagged 1, the two ends of the road 255 (the compartment's exits). The road's edges lie square
// to each piece, or, given `sides` (a unit vector to the right at each point), across each point
// along its side, so that the pieces of a bend meet.
MeshSim BuildRoad(const std::vector<std::pair<float, float>>& points, float width, float y, uint8_t surface,
                  float cellSize, const std::vector<std::pair<float, float>>* sides = nullptr);

enum MeshCorruption {
    kMeshIntact,
    kMeshIndexOutOfRange,
    kMeshWallCountAboveCount,
    kMeshTruncated,
    kMeshHugeQuadCount,
};

Bytes WriteMeshSim(const MeshSim& mesh, MeshCorruption corruption = kMeshIntact);

}  // namespace datakit
