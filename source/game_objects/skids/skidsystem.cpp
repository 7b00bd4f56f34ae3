/*
 * Turns reported skid points into chains of quad segments and draws them. Marks and segments share
 * one static array of blobs threaded on a free list; marks are doubly linked from newest to
 * oldest, and so are the segments within a mark. A point passes from SkidSystem::AddPoint to
 * SkidMark::AddPoint, which records it, stretches the newest segment or takes a blob for another.
 * RenderView walks both lists and fills the draw array made by LevelInit, so nothing is drawn
 * before that. Wiping the pool invalidates every mark pointer, including those held by cars.
 */
#include "source/game_objects/skids/skidsystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pc/tarn/filesys.h"
#include "cmn/tarn/shape.h"
#include "source/game_objects/cameras/camera.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/special_effects/lod.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/animation/charactersystem.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/render_util/drawarray.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/dynamicloader.h"
#include "vexl/rendercontext.h"
#include "vexl/rendermethod.h"
#include "vexl/tar.h"
#include "cmn/tarn/vecmath.h"

namespace {

// kVertexBytes must match what PutVertex writes: 12 bytes of position, 4 of colour and 8 of
// texture coordinates.
enum { kCarsFolder = 8, kVertexBytes = 24, kSkidArrayFlags = daHaveCoordColourUVs | daDoubleInterleaved };

// A blob holds a mark or a segment; a free blob's first word links the free list.
union SkidBlob {
    SkidMark mark;
    SkidNode node;
    SkidBlob* next;
};
SkidBlob gBlobs[SkidSystem::kNumBlobs];

// About 0.9962: two unit directions whose dot product is larger lie within 5 degrees of each
// other.
const float kCos5Degrees = std::cos(0.087265f);
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

float HorizontalLengthSquared(const float* d) { return d[0] * d[0] + d[2] * d[2]; }

// The horizontal unit direction of d.
void Flatten(float* d) {
    d[1] = 0.0f;
    const float l = std::sqrt(HorizontalLengthSquared(d));
    // A vector with no horizontal part stays all zero instead of being divided by zero.
    if (l > 0.0f) {
        d[0] /= l;
        d[2] /= l;
    }
}


// Sets the two corners half a width either side of p. Start edges are made with sign -1 and end
// edges with +1, so the corners run round the quad: startEdge[0] and endEdge[1] lie on one side of
// the strip, startEdge[1] and endEdge[0] on the other.
void SetEdge(float edge[2][3], const float* p, const float* side, float sign) {
    for (int i = 0; i < 3; ++i) {
        edge[0][i] = p[i] - sign * side[i];
        edge[1][i] = p[i] + sign * side[i];
    }
}

// Reports a pressure outside 0 to 1 and then clamps it, so drawing can go on with a value in
// range; expression is the text shown by the assertion.
float ClampPressure(float pressure, const char* expression) {
    SSASSERT_EXPR(pressure >= 0 && pressure <= 1, expression, "Bad val");
    return pressure < 0.0f ? 0.0f : pressure > 1.0f ? 1.0f : pressure;
}

// White with the fade in the alpha byte. Pressure 1 at distance 0 gives 143; pressure 0.5 at
// distance 25 of 50 gives 35.75, cut to 35. An end past the draw distance would come out negative
// and is held at 0, which happens when only the other end of its segment is in range.
uint32_t EdgeColour(float pressure, float distance) {
    float alpha = 143.0f * pressure * (1.0f - distance / SkidSystem::kDrawDistance);
    alpha = alpha < 0.0f ? 0.0f : alpha > 255.0f ? 255.0f : alpha;
    return uint32_t(alpha) << 24 | 0x00FFFFFFu;
}

void PutVertex(uint8_t* at, const float* p, uint32_t colour, float u, float v) {
    const float words[3] = {p[0], p[1], p[2]};
    std::memcpy(at, words, 12);
    std::memcpy(at + 12, &colour, 4);
    std::memcpy(at + 16, &u, 4);
    std::memcpy(at + 20, &v, 4);
}

// The car's wheels let go of their marks without touching them: the pool is about to be wiped.
void ForgetCarMarks(Car_tObj* car) {
    for (int tire = 0; tire < 4; ++tire) {
        car->GetWheel(tire).m_skidTrail = nullptr;
        car->m_anim.skidKind[tire] = 0;
    }
}

}  // namespace

// ---- SkidMark ----------------------------------------------------------------------------------

void SkidMark::Close() {
    SSASSERT(!m_closed, "! m_closed");
    // From here on RecycleOldestClosed may delete the mark, so whoever closed it must not go on
    // using the pointer.
    m_closed = 1;
}

// True also covers points that are only recorded, ignored or used to stretch the head. On false
// nothing in the mark has changed, so the caller can free a blob and repeat the same call.
bool SkidMark::AddPoint(SkidSystem* system, const float* point, float width, uint32_t skidType, float pressure) {
    if (!head && lastPoint[0] == 0.0f && lastPoint[1] == 0.0f && lastPoint[2] == 0.0f) {
        std::memcpy(lastPoint, point, sizeof lastPoint);
        return true;
    }
    float d[3] = {lastPoint[0] - point[0], lastPoint[1] - point[1], lastPoint[2] - point[2]};
    // Closer than one width, measured horizontally.
    if (width * width > HorizontalLengthSquared(d)) return true;
    Flatten(d);
    // Going nearly straight on moves the head's end edge to the new point and costs no blob. The
    // step is compared with the direction the segment began with, not with the previous step, so a
    // slow bend starts a new segment once it has turned 5 degrees in all. A stretched segment
    // keeps its first width, pressure and type.
    if (head && v3dot(d, direction) > kCos5Degrees) {
        SetEdge(head->endEdge, point, halfWidthVector, 1.0f);
        std::memcpy(lastPoint, point, sizeof lastPoint);
        return true;
    }
    SkidNode* node = static_cast<SkidNode*>(system->TakeBlob());
    if (!node) return false;
    std::memcpy(direction, d, sizeof direction);
    // direction x (0, 1, 0), normalised, half the width long.
    float side[3] = {-direction[2], 0.0f, direction[0]};
    Flatten(side);
    for (float& s : side) s *= width * 0.5f;
    std::memcpy(halfWidthVector, side, sizeof side);
    // The start edge uses this segment's own side vector, so at a bend its corners differ from the
    // end corners of the segment before.
    SetEdge(node->startEdge, lastPoint, halfWidthVector, -1.0f);
    SetEdge(node->endEdge, point, halfWidthVector, 1.0f);
    node->pressure = pressure;
    node->skidType = skidType;
    node->older = head;
    if (head) head->newer = node;
    head = node;
    std::memcpy(lastPoint, point, sizeof lastPoint);
    return true;
}

// ---- SkidSystem: marks and the pool ------------------------------------------------------------

SkidSystem::SkidSystem() { FormatPool(); }

// The draw objects belong to a level: LevelDeInit gives them back while the device lives.
SkidSystem::~SkidSystem() {}

// Threads all blobs in address order; the memset leaves the last link null, which ends the list.
// Any mark or segment pointer handed out earlier is invalid afterwards.
void SkidSystem::FormatPool() {
    std::memset(gBlobs, 0, sizeof gBlobs);
    for (int i = 0; i + 1 < kNumBlobs; ++i) gBlobs[i].next = &gBlobs[i + 1];
    m_freeBlobs = &gBlobs[0];
}

void* SkidSystem::TakeBlob() {
    SkidBlob* blob = static_cast<SkidBlob*>(m_freeBlobs);
    if (!blob) return nullptr;
    m_freeBlobs = blob->next;
    // Callers rely on zeroed memory: a new mark needs null links, no head and an all-zero
    // lastPoint, and a new segment needs a null newer link.
    std::memset(blob, 0, sizeof *blob);
    return blob;
}

void SkidSystem::GiveBlob(void* blob) {
    SkidBlob* b = static_cast<SkidBlob*>(blob);
    // Clearing has to come before linking, because next shares the blob's first bytes.
    std::memset(b, 0, sizeof *b);
    b->next = static_cast<SkidBlob*>(m_freeBlobs);
    m_freeBlobs = b;
}

int SkidSystem::GetFreeBlobs() const {
    int n = 0;
    for (const SkidBlob* b = static_cast<const SkidBlob*>(m_freeBlobs); b; b = b->next) ++n;
    return n;
}

// Drops the list without giving any blob back, which is why LevelInit and LevelReset also call
// FormatPool.
void SkidSystem::ForgetMarks() {
    m_newestMark = nullptr;
    m_oldestMark = nullptr;
}

bool SkidSystem::RecycleOldestClosed(const SkidMark* keep) {
    for (SkidMark* m = m_oldestMark; m; m = m->newer) {
        // Open marks are passed over because a car may still be adding points to them.
        if (!m->IsClosed() || m == keep) continue;
        // The deletion clears m, so the loop cannot go on to m->newer.
        DeleteSkidMark(m);
        return true;
    }
    return false;
}

// Deleting one closed mark is enough here, since it gives back at least the mark's own blob. If
// every mark is open nothing can be freed and the result is null.
SkidMark* SkidSystem::NewSkidMark() {
    if (!m_freeBlobs) {
        SSASSERT(m_oldestMark, "error reusing skid memory");
        RecycleOldestClosed(nullptr);
    }
    SkidMark* mark = static_cast<SkidMark*>(TakeBlob());
    if (!mark) return nullptr;
    mark->older = m_newestMark;
    if (m_newestMark) m_newestMark->newer = mark;
    m_newestMark = mark;
    mark->createdAt = float(SimClock::Get().GetSeconds());
    if (!m_oldestMark) m_oldestMark = mark;
    return mark;
}

void SkidSystem::AddPoint(SkidMark* skidMark, const float* point, uint32_t, uint32_t, uint32_t, float width,
                          uint32_t skidType, float pressure) {
    SSASSERT(skidMark, "null skidmark in SkidSystem::AddPoint");
    if (!skidMark) return;
    if (skidMark->AddPoint(this, point, width, skidType, pressure)) return;
    // The mark being extended is excluded so that it is not deleted under the caller. A point
    // needs at most one blob, so the second try succeeds after any deletion; with no other closed
    // mark the point is dropped.
    if (RecycleOldestClosed(skidMark)) skidMark->AddPoint(this, point, width, skidType, pressure);
}

void SkidSystem::DeleteSkidMark(SkidMark* ptr) {
    SSASSERT(ptr, "null ptr in DeleteSkidMark");
    if (!ptr) return;
    // At either end of the list the system's own pointer moves instead of a neighbour's link.
    if (ptr->newer) ptr->newer->older = ptr->older;
    else m_newestMark = ptr->older;
    if (ptr->older) ptr->older->newer = ptr->newer;
    else m_oldestMark = ptr->newer;
    for (SkidNode* n = ptr->head; n;) {
        // GiveBlob wipes the segment, so the link is read first.
        SkidNode* older = n->older;
        GiveBlob(n);
        n = older;
    }
    GiveBlob(ptr);
}

// ---- lifecycle ---------------------------------------------------------------------------------

void SkidSystem::SystemInit() {
    ForgetMarks();
    m_drawArray = nullptr;
    m_skidPrim = nullptr;
    m_skidMethod = nullptr;
    m_SkidShapeFile = nullptr;
    m_skidTex = nullptr;
}

// Each band takes an eighth of the texture's width and ends one texel early, short of its
// neighbour. At 256 texels band 5 runs from 5/8 to (6 * 32 - 1) / 256 = 191/256.
void SkidSystem::ComputeBands(int width) {
    const float w = float(width);
    for (int i = 0; i < kNumBands; ++i) {
        m_bandStart[i] = float(i) / 8.0f;
        m_bandEnd[i] = (float(i + 1) * w / 8.0f - 1.0f) / w;
    }
}

void SkidSystem::LevelInit() {
    if (!gVexlDev) return;
    FormatPool();
    ForgetMarks();
    MemClass_PushName("SKID ARRAY", CLASS_TRACK);
    m_drawArray = new DrawArray;
    MemClass_PopName();
    MemClass_PushName("Vexl::Rendermethod new", CLASS_TRACK);
    m_skidMethod = new Vexl::RenderMethod(*DrawArray_GetInterleavedMethod());
    MemClass_PopName();
    m_skidPrim = m_skidMethod ? DrawArray_NewGlobalPrim(m_skidMethod, "SKID PRIM", CLASS_TRACK) : nullptr;

    m_state = Vexl::GeoPrimState();
    m_state.SetPrimitiveType(Vexl::PT_TRIANGLELIST);
    m_state.SetShading(Vexl::S_GOURAUD);
    m_state.SetCullEnable(true);
    m_state.SetTextureEnable(true);
    m_state.SetDepthTestMethod(Vexl::DTM_LEQUAL);
    m_state.SetTransparencyMethod(Vexl::TM_ALPHA);
    m_state.SetAlphaBlendMode(Vexl::ABM_BLEND);
    m_state.SetAlphaTestEnable(false);
    GameRules* rules = gameRules();
    // Mirroring reverses the winding of triangles on screen, so the culled side has to change with
    // it. The mode is read only here, once per level.
    m_state.SetCullDirection(rules && rules->IsMirrorMode() ? 1 : 0);

    char path[PathSystem::kPathSize + 16];
    std::snprintf(path, sizeof path, "%sskidmarks.fsh", GamePath(kCarsFolder));
    uint32_t count = 0;
    if (!VexlInit_LoadConvertedShapes(path, &m_SkidShapeFile, &count, uint32_t(CLASS_CARS)) || count == 0)
        m_SkidShapeFile = nullptr;
    SSASSERT(m_SkidShapeFile, "skid shape file missing from cars folder");
    SHAPE* shape = m_SkidShapeFile ? SHAPE_pointer(m_SkidShapeFile, 0) : nullptr;
    if (shape) {
        MemClass_PushName("skidTex", CLASS_CARS);
        m_skidTex = new Vexl::TAR(shape);
        MemClass_PopName();
    }
    ComputeBands(shape && shape->width > 0 ? shape->width : 256);
    printf_Link("%d blobs = %d verts for skids\n", kNumBlobs, kNumVerts);
    if (m_drawArray && m_skidPrim) {
        m_drawArray->Init(kNumVerts, Vexl::PT_TRIANGLELIST, m_skidPrim, &m_state, m_skidTex, kSkidArrayFlags,
                          "SKIDS DRAWARRAY VTX DATA", CLASS_TRACK);
        uint16_t* indices = m_drawArray->GetIndices();
        // Each index names its own vertex, so triangles come out in the order AddQuad writes them.
        for (int i = 0; indices && i < kNumVerts; ++i) indices[i] = uint16_t(i);
        m_drawArray->SetMatrix(kIdentity);
    }
}

// Cars may hold open marks across a restart: they let go before the pool is wiped.
void SkidSystem::LevelReset() {
    if (CarManager* cars = carManager())
        for (int i = 0; i < CarManager::kMaxCarObjs; ++i)
            if (Car_tObj* car = cars->GetCar(i)) ForgetCarMarks(car);
    ForgetMarks();
    FormatPool();
}

// The draw array goes first because it was set up with the primitive and the texture. Every
// pointer is nulled, so a second call does no harm.
void SkidSystem::DestroyDrawObjects() {
    delete m_drawArray;
    m_drawArray = nullptr;
    delete[] static_cast<uint8_t*>(m_skidPrim);
    m_skidPrim = nullptr;
    delete m_skidMethod;
    m_skidMethod = nullptr;
    delete m_skidTex;
    m_skidTex = nullptr;
    if (m_SkidShapeFile) FILESYS_freemem(m_SkidShapeFile);
    m_SkidShapeFile = nullptr;
}

void SkidSystem::LevelDeInit() { DestroyDrawObjects(); }

// ---- drawing -----------------------------------------------------------------------------------

bool SkidSystem::AddQuad(uint8_t* vertices, const SkidNode& node, float pressure0, float distance0, float pressure1,
                         float distance1) {
    // Only whole segments fit: 333 of them fill 1998 of the 2000 vertices, and the next is
    // refused.
    if (m_numVerts > kNumVerts - 6) return false;
    pressure0 = ClampPressure(pressure0, "skidPressure0 >= 0 && skidPressure0 <= 1");
    pressure1 = ClampPressure(pressure1, "skidPressure1 >= 0 && skidPressure1 <= 1");
    const uint32_t start = EdgeColour(pressure0, distance0), end = EdgeColour(pressure1, distance1);
    // Types past the six bands draw the first.
    const uint32_t band = node.skidType < uint32_t(kNumBands) ? node.skidType : 0;
    const float u0 = m_bandStart[band], u1 = m_bandEnd[band];
    uint8_t* at = vertices + size_t(m_numVerts) * kVertexBytes;
    // Two triangles, a b c and d a c in the letters of SkidNode's edges. Both wind the same way,
    // so one cull direction serves the whole quad.
    PutVertex(at + 0 * kVertexBytes, node.startEdge[0], start, u0, 0.0f);
    PutVertex(at + 1 * kVertexBytes, node.startEdge[1], start, u1, 0.0f);
    PutVertex(at + 2 * kVertexBytes, node.endEdge[0], end, u1, 1.0f);
    PutVertex(at + 3 * kVertexBytes, node.endEdge[1], end, u0, 1.0f);
    PutVertex(at + 4 * kVertexBytes, node.startEdge[0], start, u0, 0.0f);
    PutVertex(at + 5 * kVertexBytes, node.endEdge[0], end, u1, 1.0f);
    m_numVerts += 6;
    return true;
}

void SkidSystem::Render(SSCameraDirector* director) {
    CallTrace_Note("SkidSystem::Render", director ? director->m_view : -1);
    camera* cam = director ? director->GetActiveCamera() : nullptr;
    if (cam) RenderView(*cam);
}

void SkidSystem::RenderView(const camera& cam) {
    if (gLOD && !gLOD->GetSkidsDoRender()) return;
    CharacterSystem* characters = characterSystem();
    if (characters && characters->IsSequencePlaying()) return;
    if (!m_drawArray || !m_drawArray->GetCapacity()) return;
    // The early returns above leave the count of the last view drawn.
    m_numVerts = 0;
    if (gVexlDisp) gVexlDisp->SetZWritesEnable(0);
    float rows[9];
    cam.GetOrientationMatrix(rows);
    const Vec3& p = cam.GetPosition();
    // The camera works in the simulation's space, whose z runs opposite to that of the marks, so z
    // is negated for the position and for the forward row.
    const float eye[3] = {p[0], p[1], -p[2]};
    const float forward[3] = {rows[6], rows[7], -rows[8]};
    uint8_t* vertices = static_cast<uint8_t*>(m_drawArray->GetInterleavedForWrite());
    bool full = false;
    for (SkidMark* mark = m_newestMark; mark && !full; mark = mark->older) {
        for (SkidNode* node = mark->head; node; node = node->older) {
            const float* a = node->startEdge[0];
            const float* d = node->endEdge[1];
            const float ea[3] = {a[0] - eye[0], a[1] - eye[1], a[2] - eye[2]};
            const float ed[3] = {d[0] - eye[0], d[1] - eye[1], d[2] - eye[2]};
            // Two corners on the same side of the strip stand for the segment. It is skipped only
            // if both are behind the eye, or both are 50 or more away.
            if (!(v3dot(ea, forward) > 0.0f || v3dot(ed, forward) > 0.0f)) continue;
            const float da = std::sqrt(v3dot(ea, ea)), dd = std::sqrt(v3dot(ed, ed));
            if (!(da < kDrawDistance || dd < kDrawDistance)) continue;
            // A segment fades towards the starting pressure of the next newer one, so shading is
            // continuous along the strip; the newest segment keeps its own pressure throughout.
            const float endPressure = node->newer ? node->newer->pressure : node->pressure;
            if (!AddQuad(vertices, *node, node->pressure, da, endPressure, dd)) {
                // Newer marks are handled first, so a full array leaves out the older ones.
                full = true;
                break;
            }
        }
    }
    if (m_numVerts > 0) m_drawArray->Draw(m_numVerts);
    if (gVexlDisp) gVexlDisp->SetZWritesEnable(1);
}
