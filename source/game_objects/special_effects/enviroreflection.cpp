/*
 * Renders the surroundings of the player's car into cube faces and redraws their textures as five
 * warped grids that form one sphere map. Init loads the tint, creates the targets and bakes the
 * grids in that order, because the grids take over both the tint and the textures. An active
 * Update then aims all six faces, renders a share of them chosen by the parity of a counter, and
 * composes the map from whatever the faces hold. The steps communicate through one camera member,
 * the global viewport and the vehicle manager's detail cap.
 */
#include "source/game_objects/special_effects/enviroreflection.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/special_effects/particlerenderer.h"
#include "source/game_objects/track/streamer.h"
#include "source/game_objects/ui/hud.h"
#include "source/sim/gob_manager/gobmanager.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/render_util/drawarray.h"
#include "source/utilities/render_util/rendercapabilities.h"
#include "source/utilities/render_util/rendersession.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/transform.h"

namespace {

// At 90 degrees and an aspect of 1 a picture covers exactly one side of the cube, so neighbouring
// faces meet without gap or overlap.
const float kFaceFov = 90.0f, kFaceNear = 0.35f, kFaceFar = 13000.0f;
const float kCarLodInFace = 25.0f;
// Widens the disc until the cube's back edges reach the border of the map. The middle of such an
// edge, (1, 0, -1), has n.x / m = 0.924: a radius of 118 without the factor and 130 with it,
// against a half width of 128.
const float kRimFactor = 1.1f;
// A cube side is 2 long and is cut into 7 quads.
const float kStep = 2.0f / 7.0f;
// Face 4 (the back) is left out: it lands on the rim.
const int kSideFaces[4] = {0, 5, 1, 3};
const int kComposedFaces[5] = {0, 1, 2, 3, 5};
const int kFillOrder[5] = {2, 1, 3, 0, 5};

void Set3(float* out, float a, float b, float c) {
    out[0] = a;
    out[1] = b;
    out[2] = c;
}

void Cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void Normalise(float* v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f)
        for (int i = 0; i < 3; ++i) v[i] /= length;
}

// How a face's grid runs: its corner, the axis (0 x, 1 y, 2 z) that i steps along, the axis and
// direction of j.
struct FaceGrid {
    float corner[3];
    int iAxis;
    int jAxis;
    float jSign;
};
// Row 4 is a placeholder that keeps the rows indexed by face number. In row 2, i runs right along
// x and j runs down along y from the corner (-1, 1, 1).
const FaceGrid kGrids[EnviroReflection::kNUM] = {
    {{-1, -1, -1}, 2, 0, 1.0f}, {{-1, 1, -1}, 2, 1, -1.0f}, {{-1, 1, 1}, 0, 1, -1.0f},
    {{1, 1, -1}, 2, 1, -1.0f},  {{0, 0, 0}, 0, 0, 0.0f},    {{-1, 1, -1}, 0, 2, 1.0f},
};

float Half(float c) { return c / 2.0f + 0.5f; }

// The flips on faces 3 and 5 make their pictures join face 2. On the shared edge x = 1, z = 1,
// face 2 ends at u = 1 and face 3 begins at u = 1 - 1 = 0; on y = 1, z = 1, face 2 has v = 1 and
// face 5 has v = 0.
void FaceUV(int face, const float* p, float* u, float* v) {
    switch (face) {
    case 0: *u = Half(p[0]); *v = Half(p[2]); break;
    case 1: *u = Half(p[2]); *v = Half(p[1]); break;
    case 2: *u = Half(p[0]); *v = Half(p[1]); break;
    case 3: *u = 1.0f - Half(p[2]); *v = Half(p[1]); break;
    default: *u = Half(p[0]); *v = 1.0f - Half(p[2]); break;
    }
}

}  // namespace

EnviroReflection::EnviroReflection()
    : m_active(false),
      m_tint{255, 255, 255},
      m_centre{0, 0, 0},
      m_lookAt{},
      m_up{},
      m_renderTargetList(nullptr),
      m_faceArrays(nullptr),
      m_facePrims{},
      m_updateCounter(0) {}

EnviroReflection::~EnviroReflection() { DeInit(); }

// Returns true even without a device or render-to-texture support. The system then stays inactive
// and its textures null, so IsActive, not the result, tells whether reflections run.
bool EnviroReflection::Init() {
    if (!gVexlDev || !RenderTarget::IsSupported()) return true;
    m_updateCounter = 0;
    ReadTint();
    m_renderTargetList = new ("REFLECTION RENDER TARGET LIST", CLASS_CARS) RenderTarget[kNUM];
    SSASSERT_EXPR(m_renderTargetList, "m_renderTargetList", "Render Target List Not Instantiated");
    if (!m_renderTargetList) return true;
    const int depth = gRenderCaps.Block(false).BDepth;
    m_sphereTarget.Init(RenderTarget::kViewTypeOrthographic, kTargetSize, kTargetSize, depth, kTargetSize,
                        kTargetSize);
    for (int face = 0; face < kNUM; ++face)
        m_renderTargetList[face].Init(RenderTarget::kViewTypePerspective, kTargetSize, kTargetSize, depth,
                                      kTargetSize, kTargetSize);
    // Must come after ReadTint and the target setup. The tint is baked into the vertices, so a
    // changed ini file shows only after DeInit and another Init.
    BuildSphereGeometry();
    m_active = true;
    return true;
}

void EnviroReflection::ReadTint() {
    for (int32_t& c : m_tint) c = 255;
    char path[260];
    const int written = std::snprintf(path, sizeof(path), "%s%s", GamePath(8), "reflection.ini");
    if (written < 0 || written >= int(sizeof(path))) return;
    IniLoadFile ini(path);
    ini.GetInt("brightness", "red", &m_tint[0]);
    ini.GetInt("brightness", "green", &m_tint[1]);
    ini.GetInt("brightness", "blue", &m_tint[2]);
}

// Works on an object that was never set up or is already torn down, since the pointers are null
// then. The face arrays go first because they were initialised with the primitive buffers and
// target textures released below.
void EnviroReflection::DeInit() {
    m_active = false;
    delete[] m_faceArrays;
    m_faceArrays = nullptr;
    for (uint8_t*& prim : m_facePrims) {
        delete[] prim;
        prim = nullptr;
    }
    m_sphereTarget.Release();
    if (m_renderTargetList)
        for (int face = 0; face < kNUM; ++face) m_renderTargetList[face].Release();
    delete[] m_renderTargetList;
    m_renderTargetList = nullptr;
}

bool EnviroReflection::ValidTarget(int face) const {
    const bool valid = face >= 0 && face < kNUM;
    SSASSERT_EXPR(valid, "target <= kNUM", "error.. target out of range");
    return valid;
}

Vexl::TAR* EnviroReflection::GetFaceTexture(int face) const {
    const bool valid = face >= 0 && face < kNUM;
    SSASSERT_EXPR(valid, "reflection <= kNUM", "error.. reflection out of range");
    return valid && m_renderTargetList ? m_renderTargetList[face].GetTexture() : nullptr;
}

Vexl::TAR* EnviroReflection::GetSphereTexture() const { return m_sphereTarget.GetTexture(); }

void EnviroReflection::Update(SSCameraDirector* view, const float* centre) {
    CallTrace_Note("EnviroReflection::Update");
    if (!m_active) return;
    // The caller's z has the opposite sign: (1, 2, -3) is stored as (1, 2, 3). BuildFaceFrames
    // measures from this point, so it has to be set first.
    Set3(m_centre, centre[0], centre[1], -centre[2]);
    BuildFaceFrames(view);
    gRenderSession.SetSetting(RenderSession::kSessionSettingFull);
    ++m_updateCounter;
    VehicleManager* vehicles = vehicleManager();
    // The counter is raised before the test, so the first update after Init renders face 2. Even
    // updates render the four sides, and only in environment mode 2, so no update draws more than
    // four faces.
    if (m_updateCounter & 1) {
        RenderFace(view, 2);
    } else if (vehicles && vehicles->GetEnvMapMode() == 2) {
        for (int face : kSideFaces) RenderFace(view, face);
    }
    // Runs even when no face was rendered; faces not refreshed this time contribute their earlier
    // picture.
    ComposeSphereMap();
}

void EnviroReflection::BuildFaceFrames(SSCameraDirector* view) {
    float d[3] = {0, 0, 1}, up[3] = {0, 1, 0}, side[3] = {1, 0, 0};
    Car_tObj* car = getHumanCarObj(0);
    if (HudView_MirrorActive() && car && car->m_body) {
        const float* r = Newton::GetOrientationMatrix(car->m_body);
        // Two of the three axes are negated, which turns the view round to the opposite of the
        // matrix's third row and keeps the handedness of the frame.
        Set3(d, -r[6], -r[7], -r[8]);
        Set3(up, r[3], r[4], r[5]);
        Set3(side, -r[0], -r[1], -r[2]);
    } else if (camera* eye = view ? view->GetActiveCamera() : nullptr) {
        const Vec3& p = eye->GetPosition();
        // Face 2 looks from the car towards the eye. The cross products follow the default frame:
        // d = (0, 0, 1) gives side (1, 0, 0) and up (0, 1, 0). Lengths vary with distance, but a
        // look-at point needs only the direction.
        Set3(d, p.x - m_centre[0], p.y - m_centre[1], p.z - m_centre[2]);
        const float down[3] = {0.0f, -1.0f, 0.0f};
        Cross(d, down, side);
        Cross(d, side, up);
    }
    GameRules* rules = gameRules();
    const float mirror = rules && rules->IsMirrorMode() ? -1.0f : 1.0f;
    // Face 0 aims along +up and face 5 along -up. Mirror mode swaps faces 1 and 3: in the default
    // frame around x = 1 they look at x = 0 and x = 2, mirrored at x = 2 and x = 0.
    const float* offsets[kNUM] = {up, side, d, side, d, up};
    const float signs[kNUM] = {1.0f, -mirror, 1.0f, mirror, -1.0f, -1.0f};
    for (int face = 0; face < kNUM; ++face)
        for (int i = 0; i < 3; ++i) m_lookAt[face][i] = m_centre[i] + signs[face] * offsets[face][i];

    float unitUp[3] = {up[0], up[1], up[2]};
    Normalise(unitUp);
    for (int face = 1; face <= 4; ++face) std::memcpy(m_up[face], unitUp, sizeof(unitUp));
    // Faces 0 and 5 look along the up axis, so up itself would be parallel to their view and fix
    // no roll. The cross products supply a perpendicular: (0, 0, -1) and (0, 0, 1) in the default
    // frame.
    Cross(up, side, m_up[0]);
    const float down[3] = {-up[0], -up[1], -up[2]};
    Cross(down, side, m_up[5]);
}

void EnviroReflection::SetupFaceCamera(int face) {
    m_camera.SetPosition(Vec3(m_centre[0], m_centre[1], m_centre[2]));
    m_camera.SetLookAt(Vec3(m_lookAt[face][0], m_lookAt[face][1], m_lookAt[face][2]));
    m_camera.SetUpVector(Vec3(m_up[face][0], m_up[face][1], m_up[face][2]));
    m_camera.SetFOV(kFaceFov);
    m_camera.m_aspect = 1.0f;
    m_camera.SetNearClip(kFaceNear);
    m_camera.SetFarClip(kFaceFar);
}

void EnviroReflection::RenderFace(SSCameraDirector* view, int face) {
    if (!ValidTarget(face)) return;
    CallTrace_Note("EnviroReflection::RenderFace", face);
    SetupFaceCamera(face);
    RenderTarget& target = m_renderTargetList[face];
    if (!target.IsInitialized()) return;
    // The scene is drawn through the global viewport. It has to be put back after End, or the rest
    // of the frame would use the face's viewport.
    Vexl::ViewPort* saved = gVexlView;
    gVexlView = target.GetViewPort();
    float viewMatrix[16];
    m_camera.GetViewMatrix(viewMatrix);
    target.SetCamera(viewMatrix, m_camera.GetFOV(), m_camera.GetAspect(), m_camera.GetNearClip(),
                     m_camera.GetFarClip());
    target.Begin();
    DrawFaceScene(view, face);
    target.End();
    gVexlView = saved;
}

void EnviroReflection::DrawFaceScene(SSCameraDirector* view, int face) {
    Streamer* track = Streamer::GetWorld();
    if (face != 2) {
        if (track) track->RenderReflection(view);
        return;
    }
    if (track) track->Render(view);
    if (gGOBDatabase) GOBManager::Draw(gGOBDatabase, view, gVexlView);
    VehicleManager* vehicles = vehicleManager();
    // The next frame's Cars pass sets the distance back.
    if (vehicles) {
        vehicles->SetLODCap(kCarLodInFace);
        // Off only around the AI draws, and switched on again below even when there is no AI
        // system.
        vehicles->SetRenderCameraCar(false);
    }
    if (AI::System* ai = aiSystem()) {
        ai->RenderCars(view);
        ai->RenderCarsAlpha(view);
    }
    if (vehicles) vehicles->SetRenderCameraCar(true);
}

void EnviroReflection::ComposeSphereMap() {
    if (!m_sphereTarget.IsInitialized() || !m_faceArrays) return;
    // The grids are laid out in a square 256 wide centred on 128; halving fits them to the 128
    // wide target, with the centre at 64.
    const Vexl::Transform scale(0.5f, 0.5f, 1.0f, 1.0f);
    m_sphereTarget.SetCamera(scale.Data(), kFaceFov, 1.0f, 1.0f, 15000.0f);
    m_sphereTarget.Begin();
    for (int face : kComposedFaces) m_faceArrays[face].Draw(kFaceIndices);
    m_sphereTarget.End();
}

void EnviroReflection::BuildSphereGeometry() {
    m_faceState.SetPrimitiveType(Vexl::PT_TRIANGLELIST);
    m_faceState.SetShading(Vexl::S_GOURAUD);
    m_faceState.SetTextureEnable(true);
    m_faceState.SetTransparencyMethod(Vexl::TM_ALPHA);
    m_faceState.SetAlphaBlendMode(Vexl::ABM_OFF);
    // The vertices share z = -1, so depth could not order the faces; they are painted in the order
    // of kComposedFaces.
    m_faceState.SetDepthTestMethod(Vexl::DTM_ALWAYS);
    SetAlphaTestNonZero(&m_faceState);

    m_faceArrays = new ("REFLECTION FACE ARRAY", CLASS_CARS) DrawArray[kNUM];
    if (!m_faceArrays) return;
    for (int face = 0; face < kNUM; ++face) {
        m_facePrims[face] = DrawArray_NewGlobalPrim(DrawArray_GetInterleavedMethod(), "REFLECTION FACE PRIMS",
                                                    CLASS_CARS);
        m_faceArrays[face].Init(kFaceVertices, Vexl::PT_TRIANGLELIST, m_facePrims[face], &m_faceState,
                                m_renderTargetList[face].GetTexture(), daHaveCoordColourUVs,
                                "REFLECTION DRAWARRAY VTX DATA", CLASS_CARS);
        // FillFace writes 7 * 7 * 4 = 196 of the 294 vertices and never touches face 4, so the
        // remainder has to be zeroed here.
        std::memset(m_faceArrays[face].GetInterleaved(), 0, kFaceVertices * sizeof(FaceVertex));
        std::memset(m_faceArrays[face].GetIndices(), 0, kFaceIndices * sizeof(uint16_t));
    }
    for (int face : kFillOrder) FillFace(face);
}

// Sphere mapping: m is the length of n + (0, 0, 1). The point (0, 0, 1) gives m = 2 and lands on
// the centre (128, 128); (1, 0, 0) gives m = 1.414 and x = 128 + 140.8 * 0.707 = 227.6. A point on
// the negative z axis would make m zero, which leaving out face 4 prevents.
EnviroReflection::FaceVertex EnviroReflection::SphereVertex(const float* point, const int* tint, float u, float v) {
    float n[3] = {point[0], point[1], point[2]};
    Normalise(n);
    const float m = std::sqrt(n[0] * n[0] + n[1] * n[1] + (n[2] + 1.0f) * (n[2] + 1.0f));
    FaceVertex out;
    out.x = 128.0f + kRimFactor * 128.0f * n[0] / m;
    out.y = 128.0f + kRimFactor * 128.0f * n[1] / m;
    out.z = -1.0f;
    // Only the low 8 bits of a channel count, so 256 becomes 0. A tint of 10, 20, 255 packs to
    // 0xFF0A14FF.
    out.colour = 0xFF000000u | uint32_t(tint[0] & 0xFF) << 16 | uint32_t(tint[1] & 0xFF) << 8 | uint32_t(tint[2] & 0xFF);
    out.u = u;
    out.v = v;
    return out;
}

void EnviroReflection::FillFace(int face) {
    const FaceGrid& g = kGrids[face];
    FaceVertex* vertices = static_cast<FaceVertex*>(m_faceArrays[face].GetInterleaved());
    uint16_t* indices = m_faceArrays[face].GetIndices();
    int vertsGenerated = 0;
    for (int j = 0; j < SPHEREGEOM_VERT; ++j) {
        for (int i = 0; i < SPHEREGEOM_VERT; ++i) {
            const int corners[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
            SSASSERT_EXPR(vertsGenerated + 4 <= SPHEREGEOM_VERT * SPHEREGEOM_VERT * 4,
                          "vertsGenerated <= (SPHEREGEOM_VERT*SPHEREGEOM_VERT*4)", "error.. Generating to many verts");
            for (const auto& c : corners) {
                float p[3] = {g.corner[0], g.corner[1], g.corner[2]};
                // Example: the last quad of face 2 has i = j = 6. Its fourth corner (6, 7) gives p
                // = (-1 + 12/7, 1 - 2, 1) = (0.714, -1, 1), so u = 0.857 and v = 0, stored as
                // vertex 195.
                p[g.iAxis] += float(c[0]) * kStep;
                p[g.jAxis] += g.jSign * float(c[1]) * kStep;
                float u, v;
                FaceUV(face, p, &u, &v);
                vertices[vertsGenerated++] = SphereVertex(p, m_tint, u, v);
            }
            // The four corners are already counted, hence the - 1: after 8 vertices q is 1 and the
            // indices are 4, 5, 6, 6, 7, 4.
            const int q = vertsGenerated / 4 - 1;
            const uint16_t base = uint16_t(4 * q);
            const uint16_t triangles[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                           uint16_t(base + 2), uint16_t(base + 3), base};
            std::memcpy(indices + 6 * q, triangles, sizeof(triangles));
        }
    }
}

// Returns null for a bad index without reporting it, unlike GetFaceTexture.
const EnviroReflection::FaceVertex* EnviroReflection::GetFaceVertices(int face) const {
    if (!m_faceArrays || face < 0 || face >= kNUM) return nullptr;
    return static_cast<const FaceVertex*>(m_faceArrays[face].GetInterleaved());
}

const uint16_t* EnviroReflection::GetFaceIndices(int face) const {
    if (!m_faceArrays || face < 0 || face >= kNUM) return nullptr;
    return m_faceArrays[face].GetIndices();
}
