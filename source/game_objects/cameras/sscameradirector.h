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

    // The view's cameras follow the car from here on.
    void AttachToCar(Car_tObj* car) { m_car = car; }
    Car_tObj* GetCar() const { return m_car; }

    int m_view = 0;
    Car_tObj* m_car = nullptr;
    float m_focus[3] = {};
};

// The directors of the two player views; null for a view without one.
extern SSCameraDirector* gCameraDirectors[2];
