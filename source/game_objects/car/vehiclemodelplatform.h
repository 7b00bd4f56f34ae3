// The car model as the PC draws it: binds a car's skin and shape textures to its model, picks
// the environment and damage textures, fills the shader constants the cars' render programs
// read and draws the car's passes. The constants are module globals at fixed addresses,
// registered by name in the graphics library's symbol pool while a level or front-end run
// lasts, and rewritten for each car just before it is drawn. Main thread only.
#pragma once

#include <cstdint>

#include "source/game_objects/car/vehiclemodel.h"
#include "vexl/geoprimstate.h"

class Car_tObj;

class VehicleModelPlatform : public VehicleModel {
public:
    enum { kDamageZoneVectors = 16, kLightBlockVectors = 7, kTitleSkin = 16 };

    VehicleModelPlatform();
    ~VehicleModelPlatform() override;

    // The resources every car model shares, made at the start of a level or front-end run and
    // freed at its end.
    static void InitShared();
    static void ReleaseShared();

    void Load(const VehicleVivFiles* files, Vexl::DynamicLoader* carDynamicLoaderFile,
              Vexl::DynamicLoader* shadowDynamicLoaderFile, void* skinFile, int unused, int variation) override;
    void Render(const float* worldMatrix, const float* position) override;
    void ReleaseDamageTAR() override;
    void GetBounds(float* boundsMin, float* boundsMax) override;

    int GetComputationIndex() const { return m_computationIndex; }
    Vexl::TAR* GetDamageTAR() const { return m_tarDamage; }
    const Vexl::GeoPrimState& GetCarState() const { return m_carState; }

private:
    void SetShaderConstants();
    void DrawPasses();

    VehicleFileInfo m_carFile;
    VehicleFileInfo m_shadowFile;
    Vexl::GeoPrimState m_carState;
    Vexl::GeoPrimState m_shadowState;
    Vexl::TAR* m_tarDamage = nullptr;
    void* m_carShapeFile = nullptr;
    void* m_damageShapeFile = nullptr;
    float m_paintSpecular[4] = {};
    float m_rubberSpecular[4] = {};
    float m_glassSpecular[4] = {};
    float m_hotTarget[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_hotValue[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    bool m_hotStarted = false;
    int32_t m_computationIndex = 0;
};

// One row of the car's physics to "car.txt" (its header first when the file is new), once the
// race has started.
void DumpCarTelemetry(Car_tObj* car);
