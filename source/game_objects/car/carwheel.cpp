#include "source/game_objects/car/carwheel.h"

#include <cstring>

CCarWheel::CCarWheel() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    BWorldSim_InitPos(&m_worldPos);
    Init(nullptr, nullptr, 0, nullptr);
}

void CCarWheel::Init(const CCarTireSpecs* tireSpec, const CCarBrakeSpecs* brakeSpec, int index, Car_tObj* owner) {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    BWorldSim_InitPos(&m_worldPos);
    m_owner = owner;
    m_tireSpec = tireSpec;
    m_brakeSpec = brakeSpec;
    m_index = index;
    m_driveSurfaceType = 1;
}
