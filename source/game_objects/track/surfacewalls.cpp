#include "source/game_objects/track/surfacewalls.h"

#include <algorithm>
#include <cmath>

#include "source/game_objects/track/qquaddata.h"
#include "source/game_objects/track/streamer.h"
#include "source/utilities/math/mathkrv.h"

namespace {

struct WallHit {
    float t = 2.0f;
    float normal[3] = {};
    float point[3] = {};
};

// The crossing of p-q with the edge a-b in x/z, as the fraction along p-q.
float CrossingFraction(const float* a, const float* b, const float* p, const float* q) {
    const float ex = b[0] - a[0], ez = b[2] - a[2];
    const float dx = q[0] - p[0], dz = q[2] - p[2];
    const float den = dx * ez - dz * ex;
    if (den == 0.0f) return 0.0f;
    return std::clamp(((a[0] - p[0]) * ez - (a[2] - p[2]) * ex) / den, 0.0f, 1.0f);
}

void TestQuad(const QQuad* quad, const float* p, const float* q, WallHit& hit) {
    for (int e = 0; e < 4; ++e) {
        if (!quad->wall[e]) continue;
        const float* a = quad->vert[e];
        const float* b = quad->vert[(e + 1) & 3];
        if (!Math_SegmentsCrossXZ(a, b, p, q)) continue;
        const float t = CrossingFraction(a, b, p, q);
        if (t >= hit.t) continue;
        const float ex = b[0] - a[0], ez = b[2] - a[2];
        const float len = std::sqrt(ex * ex + ez * ez);
        if (len == 0.0f) continue;
        hit.t = t;
        hit.normal[0] = -ez / len;
        hit.normal[1] = 0.0f;
        hit.normal[2] = ex / len;
        for (int i = 0; i < 3; ++i) hit.point[i] = p[i] + (q[i] - p[i]) * t;
    }
}

void TestData(const QQuadData* data, const float* p, const float* q, WallHit& hit) {
    int c0, r0, c1, r1;
    data->GetCellIndexClamped(p, &c0, &r0);
    data->GetCellIndexClamped(q, &c1, &r1);
    if (c0 > c1) std::swap(c0, c1);
    if (r0 > r1) std::swap(r0, r1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const QQuadCell* cell = data->GetCellAt(float(c), float(r));
            if (!cell) continue;
            const uint16_t* list = QQuadData::GetList(cell);
            for (int i = 0; i < cell->numWallQuads; ++i) TestQuad(data->GetQuad(list[i]), p, q, hit);
        }
}

}  // namespace

int Surface_LineHitsWall(const float* from, const float* to, float* normal, float* point, float* value, int carIndex,
                         int surfaceMask) {
    (void)carIndex;
    (void)surfaceMask;
    Streamer* world = Streamer::GetWorld();
    if (!world) return 0;
    WallHit hit;
    for (int n = 0; n < Streamer::kMaxNumCompartmentInADrive; ++n) {
        const QQuadData* data = world->GetCompartmentSimData(n, 0);
        if (data && data->IsLoaded() && data->GetNumQuads()) TestData(data, from, to, hit);
    }
    if (hit.t > 1.0f) return 0;
    for (int i = 0; i < 3; ++i) {
        normal[i] = hit.normal[i];
        point[i] = hit.point[i];
    }
    *value = hit.t;
    return 1;
}
