// The camera director of a player view: picks and drives the view's cameras.
#pragma once

#include "source/utilities/debug/calltrace.h"

namespace Vexl {
class ViewPort;
}

// A camera a director drives: where it is, how it is turned (rows) and its field of view.
struct SSCamera {
    float m_position[3] = {};
    float m_orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float m_fov = 50.0f;
};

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

class SSCameraDirector {
public:
    virtual ~SSCameraDirector() {}
    // Per step, and once per frame while the simulation is paused.
    virtual void Update() { CallTrace_Note("SSCameraDirector::Update", m_view); }
    // The camera the view looks through; null when none is active.
    virtual SSCamera* GetActiveCamera() { return m_camera; }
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
    // The id of the camera on top of the view's stack (3: inside the car).
    int GetActiveCameraID() const { return m_activeCameraId; }
    // Where the view hears from: the car while the camera is inside it, else the camera.
    void GetListenerPosition(float out[3]) const;
    // The car the director follows, null for a view without one.
    Car_tObj* GetCar() const { return m_car; }
    void SetCar(Car_tObj* car) { m_car = car; }
    void SetFocusPoint(const float* p) {
        for (int i = 0; i < 3; ++i) m_focus[i] = p[i];
    }
    // Switches between the two car cameras.
    void ToggleCamera() { ++m_cameraToggles; }
    void SetLookBehind(bool on) { m_lookBehind = on; }
    void SetLookLeft(bool on) { m_lookLeft = on; }
    void SetLookRight(bool on) { m_lookRight = on; }
    // The view's cameras follow the car from here on.
    void AttachToCar(Car_tObj* car) { m_car = car; }

    int m_view = 0;
    Car_tObj* m_car = nullptr;
    float m_focus[3] = {};
    int m_cameraToggles = 0;
    bool m_lookBehind = false;
    bool m_lookLeft = false;
    bool m_lookRight = false;
    SSCamera* m_camera = nullptr;
    int m_activeCameraId = 0;
    float m_rect[4] = {0, 0, 800, 600};
    float m_aspectScale = 1.0f;
    SceneConstants m_scene;
};

// The field of view of cameras that ask for none, in degrees.
void SetDefaultFieldOfView(float degrees);
float GetDefaultFieldOfView();

// The directors of the two player views; null for a view without one.
extern SSCameraDirector* gCameraDirectors[2];
