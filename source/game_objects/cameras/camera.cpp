/*
 * Holds a camera as a position, a look-at point and an up vector, and derives its axes and view
 * matrix from these on demand. The view matrix is built in coordinates with z negated, mirrored
 * when the race is shown mirrored, and remembered, so that a camera without a usable direction
 * repeats its last good view. Field-of-view values can be stored in three sets and brought back.
 */
#include "source/game_objects/cameras/camera.h"

#include <cstring>

#include "libs/plexa/include/gui/gui.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/fe/fe.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

const float kIdentity4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The front end's car display draws unmirrored, except behind the track-select screen, which
// shows the track as it will be raced.
bool ShowMirrored() {
    GameRules* rules = gameRules();
    if (!rules || !rules->IsMirrorMode()) return false;
    VehicleManager* vehicles = vehicleManager();
    if (vehicles && vehicles->IsSimpleModelMode()) {
        FE* fe = frontEnd();
        GUI* root = fe ? fe->GetRootGUI() : nullptr;
        // Without a root screen the view stays mirrored; it takes a root that is some other screen
        // to turn mirroring off.
        if (root && !root->IsKindOf("TrackSelectScreen")) return false;
    }
    return true;
}

}  // namespace

camera::camera()
    : m_director(nullptr),
      m_position(0.0f, 0.0f, 1.0f),
      m_lookAt(0.0f, 0.0f, 0.0f),
      m_fov(50.0f),
      m_baseFOV(50.0f),
      m_storedBaseFOV{50.0f, 50.0f, 50.0f},
      m_aspect(1.3333334f),
      m_nearClip(1.0f),
      m_farClip(15000.0f),
      m_upVector(0.0f, 1.0f, 0.0f),
      m_cameraID(-1) {
    // A camera that has no usable direction at its first view matrix then returns the identity.
    std::memcpy(m_lastView, kIdentity4, sizeof(m_lastView));
}

camera::~camera() { m_director = nullptr; }

void camera::StoreBaseFOV(int set) {
    if (set >= 0 && set < 3) m_storedBaseFOV[set] = m_baseFOV;
}

// Sets the current angle as well as the base, so a zoom in progress ends at once. A set outside 0
// to 2 changes nothing.
void camera::RestoreBaseFOV(int set) {
    if (set < 0 || set >= 3) return;
    m_baseFOV = m_storedBaseFOV[set];
    m_fov = m_baseFOV;
}

// The axes are read from the columns, up from column 1 and forward from column 2, but the position
// from the last row. This is not the inverse of GetViewMatrix, whose last row holds dot products.
// The look-at point lies one axis length ahead.
void camera::SetFromMatrix(const float* m) {
    m_position = Vec3(m[12], m[13], m[14]);
    m_lookAt = m_position + Vec3(m[2], m[6], m[10]);
    m_upVector = Vec3(m[1], m[5], m[9]);
}

// Up is rebuilt from the other two axes, so the three are at right angles even if m_upVector is
// tilted. The view direction must not be parallel to m_upVector, or right has no length.
void camera::GetAxes(Vec3& right, Vec3& up, Vec3& forward) const {
    forward = m_lookAt - m_position;
    forward.Normalize();
    right = Vec3_Cross(m_upVector, forward);
    right.Normalize();
    up = Vec3_Cross(forward, right);
}

void camera::GetOrientationMatrix(float* out) const {
    Vec3 r, u, f;
    GetAxes(r, u, f);
    const Vec3 rows[3] = {r, u, f};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i * 3 + j] = rows[i][j];
}

// f points from the look-at point back to the camera, so what is looked at has a negative view z.
// For a new camera, at (0, 0, 1) and looking at the origin, the look-at point comes out at z = -1.
void camera::GetViewMatrix(float* out) const {
    Vec3 p = m_position, l = m_lookAt, u = m_upVector;
    p.NegateZ();
    l.NegateZ();
    u.NegateZ();
    Vec3 f = p - l;
    Vec3 r;
    // There is no direction when position and look-at coincide, and no right axis when the view
    // runs along the up vector.
    bool degenerate = f.Normalize() == 0.0f;
    if (!degenerate) {
        r = Vec3_Cross(u, f);
        degenerate = r.Normalize() == 0.0f;
    }
    if (degenerate) {
        std::memcpy(out, m_lastView, sizeof(m_lastView));
        return;
    }
    const Vec3 up = Vec3_Cross(f, r);
    const float m[16] = {r.x, up.x, f.x, 0.0f, r.y, up.y, f.y, 0.0f, r.z, up.z, f.z, 0.0f,
                         -Vec3_Dot(p, r), -Vec3_Dot(p, up), -Vec3_Dot(p, f), 1.0f};
    std::memcpy(out, m, sizeof(m));
    // Negating the first column flips view x, translation included. The copy is kept after this,
    // so a repeated view is already mirrored and must not be flipped again.
    if (ShowMirrored())
        for (int row = 0; row < 4; ++row) out[row * 4] = -out[row * 4];
    std::memcpy(m_lastView, out, sizeof(m_lastView));
}

// Camera 3 hears from the car of the first director, whichever director this camera belongs to.
// Without that director or its car the camera's own position stands.
void camera::GetHearingPosition(Vec3& out) const {
    out = m_position;
    if (m_cameraID != 3) return;
    SSCameraDirector* director = gCameraDirectors[0];
    if (Car_tObj* car = director ? director->GetCar() : nullptr) car->GetPosition(out.data());
}

void camera::SetOrientationMatrix(const float*) {
    SSASSERT(false, "function camera::SetOrientationMatrix not implemented");
}

void camera::SetEulerAngles(float, float, float) {
    SSASSERT(false, "function camera::SetEulerAngles not implemented");
}

void camera::GetQuaternion(float* out) const {
    SSASSERT(false, "function camera::GetQuaternion not implemented");
    for (int i = 0; i < 4; ++i) out[i] = 0.0f;
}

void camera::GetEulerAngler(float*, float*, float*) const {
    SSASSERT(false, "function camera::GetEulerAngler not implemented");
}

void camera::GetOrientationMatrix4(float* out) const {
    SSASSERT(false, "function camera::GetOrientationMatrix4 not implemented");
    std::memcpy(out, kIdentity4, sizeof(kIdentity4));
}

void camera::GetProjectionMatrix(float* out) const {
    SSASSERT(false, "function camera::GetProjectionMatrix not implemented");
    std::memcpy(out, kIdentity4, sizeof(kIdentity4));
}

void camera::GetViewProjectionMatrix(float* out) const {
    SSASSERT(false, "function camera::GetViewProjectionMatrix not implemented");
    std::memcpy(out, kIdentity4, sizeof(kIdentity4));
}
