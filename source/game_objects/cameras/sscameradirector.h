// The camera director of a player view: picks and drives the view's cameras.
#pragma once

#include "source/utilities/debug/calltrace.h"

class Car_tObj;

class SSCameraDirector {
public:
    virtual ~SSCameraDirector() {}
    // Per step, and once per frame while the simulation is paused.
    virtual void Update() { CallTrace_Note("SSCameraDirector::Update", m_view); }
    // The point the view looks at.
    void GetFocusPoint(float out[3]) const {
        for (int i = 0; i < 3; ++i) out[i] = m_focus[i];
    }

    int GetPlayerIndex() const { return m_view; }
    // The car the director follows, null for a view without one.
    Car_tObj* GetCar() const { return m_car; }
    void SetCar(Car_tObj* car) { m_car = car; }
    // Switches between the two car cameras.
    void ToggleCamera() { ++m_cameraToggles; }
    void SetLookBehind(bool on) { m_lookBehind = on; }
    void SetLookLeft(bool on) { m_lookLeft = on; }
    void SetLookRight(bool on) { m_lookRight = on; }

    int m_view = 0;
    float m_focus[3] = {};
    Car_tObj* m_car = nullptr;
    int m_cameraToggles = 0;
    bool m_lookBehind = false;
    bool m_lookLeft = false;
    bool m_lookRight = false;
};

// The directors of the two player views; null for a view without one.
extern SSCameraDirector* gCameraDirectors[2];
