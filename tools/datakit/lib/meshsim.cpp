/*
 * Builds a driving surface from quads, sorts the quads into a grid of square cells and writes both
 * as one binary block. BuildRoad makes the quads along a line of points and then calls BuildGrid,
 * which fills the cell lists and wall counts that WriteMeshSim stores. A mesh whose quads are
 * changed by hand needs BuildGrid again before it is written, since the lists hold quad indices.
 * WriteMeshSim can also damage its output in one chosen way, leaving the mesh itself as it was.
 */
#include "tools/datakit/lib/meshsim.h"

#include <algorithm>
#include <cmath>

namespace datakit {

namespace {

void Put16(Bytes* out, uint16_t v) {
    out->push_back(uint8_t(v));
    out->push_back(uint8_t(v >> 8));
}

// The unit normal of the quad's plane, upwards, times 32768 (kept inside 16 bits).
void PutNormal(Bytes* out, const MeshQuad& q) {
    const float a[3] = {q.vert[1][0] - q.vert[0][0], q.vert[1][1] - q.vert[0][1], q.vert[1][2] - q.vert[0][2]};
    const float b[3] = {q.vert[3][0] - q.vert[0][0], q.vert[3][1] - q.vert[0][1], q.vert[3][2] - q.vert[0][2]};
    float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const float sign = n[1] < 0.0f ? -1.0f : 1.0f;
    for (float& c : n) {
        // A level quad has the unit normal (0, 1, 0), and 1 x 32768 does not fit a signed 16-bit
        // number, so it is stored as 32767. A quad whose edges from corner 0 are parallel has no
        // normal and gets three zeros.
        const float v = len > 0.0f ? sign * c / len * 32768.0f : 0.0f;
        Put16(out, uint16_t(int16_t(std::lrint(std::max(-32768.0f, std::min(32767.0f, v))))));
    }
}

}  // namespace

void MeshSim::BuildGrid(float size) {
    cellSize[0] = cellSize[1] = size;
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (const MeshQuad& q : quads)
        for (const auto& v : q.vert) {
            lo[0] = std::min(lo[0], v[0]);
            hi[0] = std::max(hi[0], v[0]);
            lo[1] = std::min(lo[1], v[2]);
            hi[1] = std::max(hi[1], v[2]);
        }
    if (quads.empty()) lo[0] = lo[1] = hi[0] = hi[1] = 0.0f;
    origin[0] = lo[0] + size / 2;
    origin[1] = lo[1] + size / 2;
    // The extra column gives a quad on the far border a cell of its own. A span of 25 with cells
    // of 10 gives ceil(2.5) + 1 = 4 columns. The cell size must be above zero.
    columns = int32_t(std::ceil((hi[0] - lo[0]) / size)) + 1;
    rows = int32_t(std::ceil((hi[1] - lo[1]) / size)) + 1;
    lists.assign(size_t(columns * rows), {});
    wallCounts.assign(size_t(columns * rows), 0);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) {
            const float cx = origin[0] + c * size, cz = origin[1] + r * size;
            std::vector<uint16_t> walled, open;
            for (size_t i = 0; i < quads.size(); ++i) {
                const MeshQuad& q = quads[i];
                float qlo[2] = {1e30f, 1e30f}, qhi[2] = {-1e30f, -1e30f};
                for (const auto& v : q.vert) {
                    qlo[0] = std::min(qlo[0], v[0]);
                    qhi[0] = std::max(qhi[0], v[0]);
                    qlo[1] = std::min(qlo[1], v[2]);
                    qhi[1] = std::max(qhi[1], v[2]);
                }
                // The test compares bounding boxes, so a slanted quad may be listed in a cell that
                // its area misses. Touching a cell's border counts as overlap, which puts a quad
                // that ends on a border in the lists on both sides.
                if (qhi[0] < cx - size / 2 || qlo[0] > cx + size / 2 || qhi[1] < cz - size / 2 || qlo[1] > cz + size / 2)
                    continue;
                const bool wall = q.wall[0] | q.wall[1] | q.wall[2] | q.wall[3];
                (wall ? walled : open).push_back(uint16_t(i));
            }
            std::vector<uint16_t>& list = lists[size_t(r * columns + c)];
            // The wall count says how many entries at the front of the list have walls, so the two
            // groups must be joined in this order.
            list = walled;
            list.insert(list.end(), open.begin(), open.end());
            wallCounts[size_t(r * columns + c)] = uint16_t(walled.size());
        }
}

MeshSim BuildRoad(const std::vector<std::pair<float, float>>& points, float width, float y, uint8_t surface,
                  float cellSize, const std::vector<std::pair<float, float>>* sides) {
    MeshSim mesh;
    const float half = width / 2;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const float ax = points[i].first, az = points[i].second;
        const float bx = points[i + 1].first, bz = points[i + 1].second;
        const float len = std::sqrt((bx - ax) * (bx - ax) + (bz - az) * (bz - az));
        // Without sides, two equal neighbouring points would divide by zero here. A piece running
        // towards +z gets the side (1, 0), so right is +x.
        float sx = (bz - az) / len, sz = -(bx - ax) / len;  // to the right of the direction
        float tx = sx, tz = sz;
        if (sides && i + 1 < sides->size()) {
            sx = (*sides)[i].first;
            sz = (*sides)[i].second;
            tx = (*sides)[i + 1].first;
            tz = (*sides)[i + 1].second;
        }
        MeshQuad q;
        // The corners run start left, start right, end right, end left. Edge k leaves corner k,
        // which makes edges 1 and 3 the road's sides and 0 and 2 its cross edges; between pieces
        // those stay 0, open.
        const float corners[4][2] = {
            {ax - sx * half, az - sz * half}, {ax + sx * half, az + sz * half},
            {bx + tx * half, bz + tz * half}, {bx - tx * half, bz - tz * half}};
        for (int k = 0; k < 4; ++k) {
            q.vert[k][0] = corners[k][0];
            q.vert[k][1] = y;
            q.vert[k][2] = corners[k][1];
        }
        q.surface = surface;
        q.wall[1] = 1;
        q.wall[3] = 1;
        if (i == 0) q.wall[0] = 255;
        if (i + 2 == points.size()) q.wall[2] = 255;
        mesh.quads.push_back(q);
    }
    mesh.BuildGrid(cellSize);
    return mesh;
}

Bytes WriteMeshSim(const MeshSim& mesh, MeshCorruption corruption) {
    Bytes out;
    Put32(&out, corruption == kMeshHugeQuadCount ? 0x10000000u : uint32_t(mesh.quads.size()));
    Put32(&out, 0);
    for (const MeshQuad& q : mesh.quads) {
        for (const auto& v : q.vert)
            for (float f : v) PutF(&out, f);
        out.insert(out.end(), q.shade, q.shade + 4);
        PutNormal(&out, q);
        out.push_back(q.surface);
        // Level and attribute share a byte with four bits each, so values above 15 lose their
        // upper bits.
        out.push_back(uint8_t((q.level & 15) | q.attribute << 4));
        out.insert(out.end(), q.wall, q.wall + 4);
    }
    PutF(&out, mesh.origin[0]);
    PutF(&out, mesh.origin[1]);
    PutF(&out, mesh.cellSize[0]);
    PutF(&out, mesh.cellSize[1]);
    Put32(&out, uint32_t(mesh.columns));
    Put32(&out, uint32_t(mesh.rows));
    bool corrupted = false;
    for (size_t c = 0; c < mesh.lists.size(); ++c) {
        uint16_t walls = mesh.wallCounts[c];
        if (corruption == kMeshWallCountAboveCount && !corrupted && !mesh.lists[c].empty()) {
            // One more than the list holds, in the first cell that has quads; an empty cell would
            // not do.
            walls = uint16_t(mesh.lists[c].size() + 1);
            corrupted = true;
        }
        Put16(&out, uint16_t(mesh.lists[c].size()));
        Put16(&out, walls);
        Put32(&out, 0);
    }
    corrupted = false;
    for (const auto& list : mesh.lists)
        for (uint16_t index : list) {
            if (corruption == kMeshIndexOutOfRange && !corrupted) {
                // The quad count is the lowest index that is out of range.
                index = uint16_t(mesh.quads.size());
                corrupted = true;
            }
            Put16(&out, index);
        }
    if (corruption == kMeshTruncated) out.resize(out.size() - 2);
    return out;
}

}  // namespace datakit
