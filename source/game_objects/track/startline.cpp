/*
 * Lays a chequered, translucent strip on the ground at each lap locator of the level. StartLine
 * owns a linked list of glows, made in LevelInit and freed in LevelDeInit or the destructor. Each
 * glow probes the ground to both sides, then bakes two rows of cells into a vertex array. A build
 * that cannot be done yet is tried again on each Update, and Draw passes over glows that have no
 * array.
 */
#include "source/game_objects/track/startline.h"

#include <cmath>
#include <cstring>

#include "cmn/tarn/memstd.h"
#include "cmn/tarn/vec3.h"
#include "cmn/tarn/vecmath.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/render_util/gouraudarray.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/geoprimstate.h"
#include "vexl/rendercontext.h"

namespace {

// Vertices are baked in the renderer's world space, so no further transform is needed.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const uint32_t kWhite = 79u << 24 | 255u << 16 | 255u << 8 | 255u;  // translucent white
const uint32_t kBlack = 159u << 24 | 15u << 16 | 15u << 8 | 31u;    // translucent near black

// Works on a copy, because putting a point on the ground may move it and the caller's point must
// stay as it is.
bool OnGround(const float* point) {
    float p[3] = {point[0], point[1], point[2]};
    SimPos pos;
    BWorldSim_InitPos(&pos);
    return BWorldSim_PutOnGround(&pos, p) != 0;
}

// Points on ground from the position along the step, the position included, up to the limit.
int CountOnGround(const float* position, const float* step) {
    // Stops at the first miss, so ground beyond a gap is not counted. Five hits and then a miss
    // give 5, the starting point being one of them.
    float p[3] = {position[0], position[1], position[2]};
    int n = 0;
    while (n < StartLineGlow::kMaxProbes && OnGround(p)) {
        ++n;
        for (int i = 0; i < 3; ++i) p[i] += step[i];
    }
    return n;
}

void SetupState(Vexl::GeoPrimState* state) {
    state->SetPrimitiveType(Vexl::PT_TRIANGLELIST);
    state->SetTextureEnable(false);
    state->SetShading(Vexl::S_GOURAUD);
    state->SetAlphaTestEnable(false);
    state->SetAlphaBlendMode(Vexl::ABM_BLEND);
    state->SetTransparencyMethod(Vexl::TM_ALPHA);
    state->SetCullEnable(false);
    // Unlike an overlay, the strip is hidden by nearer geometry.
    state->SetDepthTestMethod(Vexl::DTM_LEQUAL);
}

}  // namespace

// Takes ownership of next, so a new glow is put in front of the existing list. Position and
// orientation are copied, as a later Build needs them again.
StartLineGlow::StartLineGlow(StartLineGlow* next, const float* position, const float orientation[3][3])
    : m_next(next), m_colourA(kWhite), m_colourB(kBlack) {
    std::memcpy(m_position, position, sizeof(m_position));
    std::memcpy(m_orientation, orientation, sizeof(m_orientation));
    Build();
}

StartLineGlow::~StartLineGlow() {
    // Deleting the head frees the whole list, one destructor calling the next.
    delete m_next;
    m_next = nullptr;
    delete m_triangleArray;
    m_triangleArray = nullptr;
}

// The rows of the orientation are the local axes in world space. The ground result is not checked:
// with no hit, the point is used as the call left it. The z turns round last, after the ground
// query in game coordinates.
void StartLineGlow::PlaceOnGround(const float* local, float* out) const {
    float world[3];
    for (int c = 0; c < 3; ++c)
        world[c] = local[0] * m_orientation[0][c] + local[1] * m_orientation[1][c] + local[2] * m_orientation[2][c] +
                   m_position[c];
    SimPos pos;
    BWorldSim_InitPos(&pos);
    BWorldSim_PutOnGround(&pos, world);
    out[0] = world[0];
    out[1] = world[1] + kLift;
    out[2] = -world[2];
}

void StartLineGlow::Build() {
    // Makes Build cheap to repeat: a finished glow returns at once, and one without a device or
    // ground stays unbuilt for the next try.
    if (!gVexlDev || m_triangleArray || !OnGround(m_position)) return;
    float step[3], back[3];
    for (int i = 0; i < 3; ++i) {
        step[i] = m_orientation[0][i] * kCellSize;
        back[i] = -step[i];
    }
    // Both counts include the starting point. With 6 hits ahead and 4 behind, the strip runs from
    // -4 to 6 cells, 10 cells wide.
    const float forward = kCellSize * float(CountOnGround(m_position, step));
    float backward = -kCellSize * float(CountOnGround(m_position, back));
    float width = std::fabs(forward - backward);
    if (width <= kMinWidth) return;
    // Pulls both ends in by 2 units: the start moves up by 2 and the width loses 4.
    backward += 2.0f;
    width -= 4.0f;
    // Only whole cells are laid. A trimmed width of 7.6 cells gives 7, and the rest stays bare at
    // the forward end.
    const int cells = int(width / kCellSize);
    if (cells <= 0) return;

    // Each cell has a front and a rear quad, and each quad two triangles: 2 * 2 * 3 = 12 vertices.
    m_triangleArray = new ("StartLine", CLASS_RENDER | MEM_CLASSALIGN)
        GouraudArray(uint32_t(12 * cells), CLASS_RENDER, Vexl::PT_TRIANGLELIST);
    if (!m_triangleArray) return;
    Vexl::GeoPrimState state;
    SetupState(&state);
    m_triangleArray->SetPrimState(&state);
    m_triangleArray->SetMatrix(kIdentity);

    const float a[3] = {kCellSize, 0, 0}, b[3] = {0, 0, kCellSize};
    float c[3] = {backward, 0, 0};
    for (int k = 0; k < cells; ++k) {
        // Points 0 to 3 are the front quad, 4 to 7 the rear. Both use c and c + a for their common
        // edge, so they meet without a gap. Every corner is grounded separately, which lets the
        // strip follow the road's shape.
        float local[8][3];
        for (int i = 0; i < 3; ++i) {
            local[0][i] = c[i] + b[i];
            local[1][i] = c[i] + b[i] + a[i];
            local[2][i] = c[i] + a[i];
            local[3][i] = c[i];
            local[4][i] = c[i] - b[i];
            local[5][i] = c[i] - b[i] + a[i];
            local[6][i] = c[i] + a[i];
            local[7][i] = c[i];
        }
        float p[8][3];
        for (int i = 0; i < 8; ++i) PlaceOnGround(local[i], p[i]);
        // Cell 0 has B in front and A behind, cell 1 the reverse, which makes the chequer.
        const uint32_t front = k % 2 ? m_colourA : m_colourB;
        const uint32_t rear = k % 2 ? m_colourB : m_colourA;
        static const int kOrder[6] = {0, 1, 2, 2, 3, 0};
        // Cell 1 fills vertices 12 to 17 with its front quad and 18 to 23 with its rear.
        const uint32_t base = uint32_t(12 * k);
        for (int v = 0; v < 6; ++v) {
            m_triangleArray->SetVertex(base + uint32_t(v), p[kOrder[v]], front);
            m_triangleArray->SetVertex(base + 6 + uint32_t(v), p[4 + kOrder[v]], rear);
        }
        for (int i = 0; i < 3; ++i) c[i] += a[i];
    }
    m_triangleArray->Flush();
}

void StartLineGlow::BuildAll() {
    for (StartLineGlow* g = this; g; g = g->m_next) g->Build();
}

void StartLineGlow::Draw(const float* cameraPosition) {
    // Recursing before the early returns keeps a missing or distant glow from hiding the rest of
    // the list; the tail is drawn first.
    if (m_next) m_next->Draw(cameraPosition);
    if (!m_triangleArray) return;
    const float d[3] = {cameraPosition[0] - m_position[0], cameraPosition[1] - m_position[1],
                        cameraPosition[2] - m_position[2]};
    if (v3length(d) > kDrawDistance) return;
    // Without depth writes the translucent strip cannot block what is drawn after it; they are
    // turned on again below.
    if (gVexlDisp) gVexlDisp->SetZWritesEnable(0);
    m_triangleArray->SetMatrix(kIdentity);
    m_triangleArray->Draw();
    if (gVexlDisp) gVexlDisp->SetZWritesEnable(1);
}

StartLine::~StartLine() { DeleteList(); }

void StartLine::DeleteList() {
    // The pointer is cleared so that a second call, such as the destructor's after LevelDeInit,
    // deletes nothing.
    delete m_list;
    m_list = nullptr;
}

void StartLine::LevelInit() {
    // Drops the old list first, so running LevelInit again does not add to the previous level's
    // glows.
    DeleteList();
    LevelManager* level = levelManager();
    if (!level) return;
    const int count = level->getNumLocators(locatorTypeLap);
    for (int i = 0; i < count; ++i) {
        const LevelLocator* locator = level->GetLocator(locatorTypeLap, i);
        if (!locator) continue;
        float m[3][3];
        q4tom3(locator->orientation, &m[0][0]);
        // The level data's z runs the other way.
        m[0][2] = -m[0][2];
        m[1][2] = -m[1][2];
        m[2][0] = -m[2][0];
        m[2][1] = -m[2][1];
        StartLineGlow* glow = new ("StartLine", CLASS_RENDER) StartLineGlow(m_list, locator->position, m);
        // The head moves only once the new glow exists, so a failed allocation leaves the earlier
        // list intact.
        if (glow) m_list = glow;
    }
}

void StartLine::LevelDeInit() { DeleteList(); }

void StartLine::Update() {
    CallTrace_Note("StartLine::Update");
    if (m_list) m_list->BuildAll();
}

void StartLine::Draw(SSCameraDirector* view) {
    CallTrace_Note("StartLine::Draw");
    if (!m_list) return;
    Vec3 at;
    if (view) view->GetActiveCameraPosition(at);
    const float camera[3] = {at.x, at.y, at.z};
    m_list->Draw(camera);
}
