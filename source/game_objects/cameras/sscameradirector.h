// The camera director of a player view: its thirteen cameras, a small stack of camera ids whose
// top is the camera shown, the car the view follows and the view's focus point.
//
// Camera ids: 0 low chase, 1 high chase, 2 bird, 3 bumper, 4 jump, 5 debug, 6 actor, 7 car edit,
// 8 pause, 9 results, 10 matrix (360), 11 front end, 12 network set-up.
#pragma once

#include <cstdint>

#include "cmn/tarn/vec3.h"
#include "source/game_objects/cameras/cameracontroller.h"
#include "source/sim/race/carslot.h"
#include "source/utilities/debug/calltrace.h"

namespace Vexl {
class ViewPort;
}

// What the frame renderer fills in for the view each frame.
struct SceneConstants {
    float cameraPosition[3] = {};
    float orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float inverseOrientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float viewTranslation[3] = {};
    float fov = 50.0f;
    float screenInfo[9] = {};
};

class Car_tObj;
struct Newton;

enum CameraId {
    kCamLow = 0,
    kCamHigh = 1,
    kCamBird = 2,
    kCamBumper = 3,
    kCamJump = 4,
    kCamDebug = 5,
    kCamActor = 6,
    kCamCarEdit = 7,
    kCamPause = 8,
    kCamResults = 9,
    kCamMatrix = 10,
    kCamFrontEnd = 11,
    kCamNetSetup = 12,
};

// The [jump] tuning: three variants of clock speed, field of view, lead and height.
struct JumpCameraSettings {
    float threshold = 16.0f;
    float minimumHold = 0.75f;
    float maximumHold = 2.75f;
    float clockSpeed[3] = {0.5f, 0.5f, 0.5f};
    float fov[3] = {45.0f, 45.0f, 45.0f};
    float leadCar[3] = {5.0f, 5.0f, 5.0f};
    float height[3] = {3.0f, 3.0f, 3.0f};
};

class SSCameraDirector : public CameraDirector {
public:
    enum { kMaxControllers = 13, kStackSize = 10 };

    explicit SSCameraDirector(int player = 0);
    ~SSCameraDirector() override;

    void Update() override;
    camera* GetActiveCamera() override;
    void CreateControllers() override;
    void DestroyControllers() override;
    void CreateFrontEndCamera();

    // The stack.
    void PushCamera(int id);
    // The popped id; -1 for an empty stack, which is left as it was.
    int PopCamera();
    // -1 for an empty stack.
    int GetActiveCameraID() const;
    // Where the view hears from: the car while the camera is inside it, else the camera.
    void GetListenerPosition(float out[3]);
    void OnCameraChanged();

    bool IsCarCamera() const;
    bool IsDrivingView() const;
    bool ShowHUD() const { return IsDrivingView(); }
    bool ShowRearView() const;
    bool IsCarCameraActive() const { return IsCarCamera(); }
    void GetActiveCameraPosition(Vec3& out);
    // The point the view looks at; track streaming loads around it.
    void GetFocusPoint(float out[3]) const {
        for (int i = 0; i < 3; ++i) out[i] = m_focus[i];
    }
    void SetFocusPoint(const float* p) { m_focus = Vec3(p); }
    Car_tObj* GetCar() const { return m_car; }
    void SetCar(Car_tObj* car) { m_car = car; }
    int GetPlayerIndex() const { return m_view; }

    // The car-control handler holds these while the player looks around.
    void SetLookingBack(bool on) { m_lookBack = on; }
    void SetLookingLeft(bool on) { m_lookLeft = on; }
    void SetLookingRight(bool on) { m_lookRight = on; }
    bool IsLookingBack() const { return m_lookBack; }
    bool IsLookingLeft() const { return m_lookLeft; }
    bool IsLookingRight() const { return m_lookRight; }

    // The active camera's view and perspective into the viewport.
    void ApplyToViewPort(Vexl::ViewPort* view, float aspectScale, float clipOffset);
    // The view's rectangle in pixels.
    void GetRect(float* x, float* y, float* width, float* height) const {
        *x = m_rect[0];
        *y = m_rect[1];
        *width = m_rect[2];
        *height = m_rect[3];
    }
    float GetAspectScale() const { return m_aspectScale; }
    // 0 one player; 1 two players side by side; 2 one above the other.
    int GetSplitScreenSet() const;
    void ApplySplitScreenSets();

    // Switching.
    void AttachToCar(Car_tObj* car);
    void AttachControllersToCar(Car_tObj* car);
    void ToggleCamera();
    void SetResultsCamera(bool on);
    void SetFinalResultsCamera(bool on);
    void SetNetSetupCamera(bool on);
    void SetDebugCamera(int mode);
    // The 360 shot around the target body (the current one for null) after countdown steps.
    void StartMatrixCamera(Newton* target, int countdown);
    void ActivateMatrixCamera() { PushCamera(kCamMatrix); }
    void EndMatrixCamera();
    void ShakeCamera(const Vec3& direction, float strength);
    void StartActorCamera();
    void HookActorCamera();
    void SelectViewCar(int player);
    void UpdateFocusPoint();
    // Back to a fresh race view; the Cameras.ini values and the jump-suppressed, debug-pushed
    // and shake-on-look-right flags stay.
    void Reset();
    void OnAIEvent() {}

    // Settings and the jump shot.
    void ReadMasterSettings();
    void CreateLowCamera();
    void CreateHighCamera();
    void CreateBirdCamera();
    void CreateBumperCamera();
    void CreateMatrixCamera();
    void CreateJumpCamera();
    void SetJumpCameraMode(int mode);
    int GetJumpCameraMode() const { return m_jumpMode; }
    void SetLookBackTarget() { m_lookBackTarget = true; }
    void ClearLookBackTarget() { m_lookBackTarget = false; }
    bool GetLookBackTarget() const { return m_lookBackTarget; }
    void ApplyLowCameraSet();
    void ApplyHighCameraSet();
    void ApplyBirdCameraSet();
    void ApplyBumperCameraSet();
    void UpdateJumpCamera();
    void EndJumpCamera();
    const JumpCameraSettings& GetJumpSettings() const { return m_jump; }
    JumpCameraSettings& GetJumpSettings() { return m_jump; }
    float GetMatrixRadius() const { return m_matrixRadius; }
    void SetMatrixRadius(float radius) { m_matrixRadius = radius; }

    // Debug console switches.
    void SetMatrixOnLookLeft(bool on) { m_matrixOnLookLeft = on; }
    bool GetMatrixOnLookLeft() const { return m_matrixOnLookLeft; }
    void SetShakeOnLookRight(bool on) { m_shakeOnLookRight = on; }
    bool GetShakeOnLookRight() const { return m_shakeOnLookRight; }
    // The debug overlay: 0 pitch and yaw, 1 speed enhancement, 2 look-back positioning, 3 positions.
    int GetDebugMode() const { return m_debugMode; }
    void SetDebugMode(int mode) { m_debugMode = mode; }
    // Test seam: a jump mode that SetJumpCameraMode would refuse.
    void ForceJumpCameraMode(int mode) { m_jumpMode = mode; }

    int GetStackCount() const { return m_stackCounter; }
    int GetStackEntry(int i) const { return i >= 0 && i < m_stackCounter ? m_stack[i] : -1; }
    int GetMatrixCountdown() const { return m_matrixCountdown; }
    bool IsJumpSuppressed() const { return m_jumpSuppressed; }
    bool IsDebugCameraPushed() const { return m_debugPushed; }

    int m_view;
    float m_rect[4] = {0, 0, 800, 600};
    float m_aspectScale = 1.0f;
    SceneConstants m_scene;

private:
    int TopId() const { return m_stackCounter > 0 ? m_stack[m_stackCounter - 1] : -1; }
    CameraController* NewController(int id, bool worldUp = true);
    CameraController* MustFind(int id);
    void CreateFollowCamera(int id, const char* section, bool bird);
    void CreatePauseCamera(int id, bool results);
    void CreateActorCamera();
    void CreateDebugCamera();
    void CreateCarEditCamera();
    void CreateNetSetupCamera();
    void AttachFollowCamera(int id, Car_tObj* car, const char* name);
    void AttachBumperCamera(Car_tObj* car);
    void AttachPointCamera(int id, Car_tObj* car, bool positionToo);
    void ApplyFollowCameraSet(int id, const char* name, bool withFOV);
    void AttachAll(Car_tObj* car);

    Car_tObj* m_car = nullptr;
    Vec3 m_focus;
    int32_t m_stack[kStackSize] = {};
    int32_t m_stackCounter = 0;
    int32_t m_matrixCountdown = -1;
    int32_t m_jumpMode = 2;
    bool m_jumpActive = false;
    bool m_jumpSuppressed = true;
    bool m_jumpLandingWait = false;
    float m_savedTimeScale = 1.0f;
    float m_jumpHoldTimer = 0.0f;
    JumpCameraSettings m_jump;
    bool m_debugPushed = false;
    bool m_lookBack = false;
    bool m_lookLeft = false;
    bool m_lookRight = false;
    bool m_matrixOnLookLeft = false;
    bool m_shakeOnLookRight = false;
    bool m_lookBackTarget = false;
    int32_t m_debugMode = 0;
    float m_matrixRadius = 0.0f;
};

// Pauses the race and its sound while the 360 shot circles the car.
class MatrixCameraController : public CameraController {
public:
    void OnActivate() override;
    void OnDeactivate() override;
    void Update() override;
};

// The network set-up view: a slow circle around the focus point on the platform timer.
class PositionSetup : public CameraBehavior {
public:
    PositionSetup() {}
    void Update(camera& cam) override;
    void Activate(camera& cam) override { Update(cam); }
    void SetRadii(float x, float height, float z) {
        m_radiusX = x;
        m_height = height;
        m_radiusZ = z;
    }

private:
    float m_angle = 0.0f;
    float m_angularSpeed = 0.0005f;
    float m_radiusX = 0.0f;
    float m_height = 1.0f;
    float m_radiusZ = 0.0f;
};

// The car a view without its own car follows, over the 24 car slots (null where empty): the
// human car running second, else the human leader, else the last human car, else the last car.
Car_tObj* Camera_PickViewCar(Car_tObj* const cars[], const bool human[], const int positions[]);

void SSCameraDirector_SetResultsCameraAll(bool on);
void SSCameraDirector_SetFinalResultsCameraAll(bool on);

// The shared default field of view in degrees (the mirror and the reflections read it).
void Camera_SetDefaultFOV(float degrees);
float Camera_GetDefaultFOV();

// The directors of the two player views; null for a view without one.
extern SSCameraDirector* gCameraDirectors[2];
