// The camera director of a player view: its cameras, which one is shown, and what it follows.
#pragma once

#include <cstdint>

#include "cmn/tarn/vec3.h"
#include "source/game_objects/cameras/cameracontroller.h"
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

class SSCameraDirector : public CameraDirector {
public:
    enum { kMaxControllers = 13, kStackSize = 10 };

    SSCameraDirector() {}
    ~SSCameraDirector() override {}

    // Per step, and once per frame while the simulation is paused.
    void Update() override { CallTrace_Note("SSCameraDirector::Update", m_view); }
    // The camera of the controller whose id is on top of the stack; null when none.
    camera* GetActiveCamera() override;
    void CreateControllers() override {}
    void DestroyControllers() override { DeactivateAll(); }

    // The id on top of the stack, -1 when the stack is empty.
    int GetActiveCameraID() const;
    // 0 one player; 1 two players side by side; 2 one above the other.
    int GetSplitScreenSet() const;
    // The matrix camera's sweep ended: its camera leaves the stack when it is on top.
    void EndMatrixCamera() {}

    // Gives the view the director's rectangle and camera (aspect scaled, near moved out).
    void ApplyToViewPort(Vexl::ViewPort* view, float aspectScale, float nearOffset);
    // The view's rectangle in pixels.
    void GetRect(float* x, float* y, float* width, float* height) const {
        *x = m_rect[0];
        *y = m_rect[1];
        *width = m_rect[2];
        *height = m_rect[3];
    }
    float GetAspectScale() const { return m_aspectScale; }
    // The point the view looks at.
    void GetFocusPoint(float out[3]) const {
        for (int i = 0; i < 3; ++i) out[i] = m_focus[i];
    }

    int GetPlayerIndex() const { return m_view; }
    // The car the director follows, null for a view without one.
    Car_tObj* GetCar() const { return m_car; }
    void SetCar(Car_tObj* car) { m_car = car; }
    void SetFocusPoint(const float* p) {
        for (int i = 0; i < 3; ++i) m_focus[i] = p[i];
    }
    // Switches between the two car cameras.
    void ToggleCamera() { ++m_cameraToggles; }
    // The car-control handler holds these while the player looks around.
    void SetLookingBack(bool on) { m_lookBack = on; }
    void SetLookingLeft(bool on) { m_lookLeft = on; }
    void SetLookingRight(bool on) { m_lookRight = on; }
    bool IsLookingBack() const { return m_lookBack; }
    bool IsLookingLeft() const { return m_lookLeft; }
    bool IsLookingRight() const { return m_lookRight; }
    // The view's cameras follow the car from here on.
    void AttachToCar(Car_tObj* car) { m_car = car; }

    int m_view = 0;
    Car_tObj* m_car = nullptr;
    float m_focus[3] = {};
    int m_cameraToggles = 0;
    bool m_lookBack = false;
    bool m_lookLeft = false;
    bool m_lookRight = false;
    int32_t m_stack[kStackSize] = {};
    int32_t m_stackCounter = 0;
    float m_rect[4] = {0, 0, 800, 600};
    float m_aspectScale = 1.0f;
    SceneConstants m_scene;
};

// The field of view of cameras that ask for none, in degrees.
void SetDefaultFieldOfView(float degrees);
float GetDefaultFieldOfView();

// The directors of the two player views; null for a view without one.
extern SSCameraDirector* gCameraDirectors[2];
