/*
 * Cuts each straight segment of a game-object path into three equal parts and stores a point, a
 * unit direction and a length for every part. Build fills the three arrays in parallel,
 * m_numPoints entries each, and the destructor releases them. Coordinates are taken over from the
 * vertices unchanged.
 */
#include "source/utilities/ai_path/pathdata.h"

#include <cstring>

#include "cmn/tarn/vecmath.h"
#include "source/sim/gob_manager/gobdefs.h"
#include "source/utilities/memory/memclass.h"

PathData::~PathData() {
    operator delete[](m_points);
    operator delete[](m_directions);
    operator delete[](m_segLengths);
}

void PathData::Build(const GOBPath* path) {
    m_points = nullptr;
    m_directions = nullptr;
    m_segLengths = nullptr;
    m_numPoints = 0;
    m_pathWord16 = path->word16;
    m_pathWord24 = path->word24;
    m_closed = path->closed != 0;
    // A path without vertices has no points, rather than a negative count.
    const int32_t verts = path->vertNum;
    if (verts <= 0 || !path->verts) return;
    // Four vertices give 10 points; a single vertex gives just 1, and the segment loop is then
    // skipped.
    const int32_t n = (verts - 1) * 3 + 1;
    m_points = static_cast<float(*)[3]>(operator new[](sizeof(float[3]) * n, "coord3 array", CLASS_LEVEL));
    m_directions = static_cast<float(*)[3]>(operator new[](sizeof(float[3]) * n, "coord3 array", CLASS_LEVEL));
    m_segLengths = static_cast<float*>(operator new[](sizeof(float) * n, "float array", CLASS_LEVEL));
    if (!m_points || !m_directions || !m_segLengths) {
        operator delete[](m_points);
        operator delete[](m_directions);
        operator delete[](m_segLengths);
        m_points = m_directions = nullptr;
        m_segLengths = nullptr;
        return;
    }
    m_numPoints = n;
    for (int32_t i = 0; i + 1 < verts; ++i) {
        // Reads x, y and z as three adjacent floats.
        const float* a = &path->verts[i].x;
        const float* b = &path->verts[i + 1].x;
        float d[3];
        v3sub(b, a, d);
        // A 9 m segment gives points at 0, 3 and 6 m, each with length 3. Two equal vertices give
        // length 0 and a zero direction, without a division by zero.
        const float third = v3length(d) / 3.0f;
        float unit[3] = {0, 0, 0};
        if (third > 0.0f) v3normalize(d, unit);
        for (int k = 0; k < 3; ++k) {
            float* p = m_points[i * 3 + k];
            const float t = float(k) / 3.0f;
            for (int c = 0; c < 3; ++c) p[c] = a[c] + d[c] * t;
            std::memcpy(m_directions[i * 3 + k], unit, sizeof unit);
            m_segLengths[i * 3 + k] = third;
        }
    }
    // The last vertex starts no segment, so it takes the direction of the point before it, or zero
    // if it is alone.
    std::memcpy(m_points[n - 1], &path->verts[verts - 1].x, sizeof(float[3]));
    if (n > 1)
        std::memcpy(m_directions[n - 1], m_directions[n - 2], sizeof(float[3]));
    else
        std::memset(m_directions[n - 1], 0, sizeof(float[3]));
    m_segLengths[n - 1] = 0.0f;
}
