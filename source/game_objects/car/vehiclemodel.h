// The drawable body of one car: the car model and its shadow model, the geometry database that
// says which geometry shows in which pass, the paint's specular settings, the level of detail,
// the lighting level of the ground under the car and the splat shadow. The platform's model
// binds the textures, fills the shader constants and draws the passes. Main thread only.
#pragma once

#include <cstdint>

#include "source/game_objects/car/vehiclegeomdb.h"

namespace Vexl {
class DynamicLoader;
class GeoPrimState;
class Model;
class TAR;
}  // namespace Vexl
class Car_tObj;
class SSCameraDirector;
class VehicleDamage;
struct VehicleVivFiles;

// Where a model comes from: the shapes registered while its loader is made, the object file a
// loader may be made over, and the loader.
struct VehicleFileInfo {
    void* m_shapeFile = nullptr;
    void* m_objectFile = nullptr;
    uint32_t m_objectFileSize = 0;
    Vexl::DynamicLoader* m_loader = nullptr;
};

class VehicleModel {
public:
    enum { kAddOnNum = 2 };
    // The draw masks of the passes.
    enum { kDrawOpaque = 1, kDrawAlpha = 2, kDrawAdditive = 4, kDrawAddOn = 8 };

    VehicleModel();
    virtual ~VehicleModel() = default;
    VehicleModel(const VehicleModel&) = delete;
    VehicleModel& operator=(const VehicleModel&) = delete;

    virtual void Load(const VehicleVivFiles* files, Vexl::DynamicLoader* carDynamicLoaderFile,
                      Vexl::DynamicLoader* shadowDynamicLoaderFile, void* skinFile, int unused, int variation) = 0;
    virtual void Render(const float* worldMatrix, const float* position) = 0;
    virtual void ReleaseDamageTAR() = 0;
    virtual void GetBounds(float* boundsMin, float* boundsMax) = 0;

    // The model symbol ("car", or "car.variation1" and so on) of the file's loader, or null.
    Vexl::Model* LoadModel(VehicleFileInfo* fileInfo, const char* modelName, int variation, bool makeLoader);
    void LoadGeometryDB(const char* vehicleName);
    void ShowAddOns(const char* addOnTag);
    void ShowAllGeometries();
    void SetPaint(int vehicleId, int paintIndex);
    void SetShadowSize(int vehicleId, const float* dimensions);
    void UpdateLighting(bool smooth);
    void ComputeLOD(SSCameraDirector* camDir, const float* position);
    void DrawShadow(int pass);
    void Draw(uint32_t drawMask);
    void SetupState(Vexl::Model* model, Vexl::GeoPrimState* state, uint32_t blendMode);
    void SetAllPartsVisible(Vexl::Model* model, bool visible);
    void SetComputationIndex(Vexl::Model* model, int index);
    void ResetLighting();
    void SetSpecularColour(const float* colour);

    static const char* GetAddOnTag(int id);
    static int FindAddOnId(const char* addOnTag);
    static Vexl::TAR* GetFirstTAR(Vexl::Model* model);

    float GetPaintExponent() const { return m_paintExponent; }
    float GetGlassExponent() const { return m_glassExponent; }
    float GetRubberExponent() const { return m_rubberExponent; }
    float GetSunIntensity() const { return m_sunIntensity; }
    float GetFresnelScaler() const { return m_fresnelScaler; }
    float GetHotspotExponent() const { return m_hotspotExponent; }
    const float* GetLightingLevel() const { return m_lightingLevel; }
    const float* GetSpecularColour() const { return m_specularColour; }
    const float* GetShadowSize() const { return m_shadowSize; }
    const float* GetShadowNormal() const { return m_shadowNormal; }
    float GetLOD() const { return m_lod; }
    void SetLOD(float lod) { m_lod = lod; }
    VehicleDamage* GetDamage() const { return m_damage; }
    void SetDamage(VehicleDamage* damage) { m_damage = damage; }
    Car_tObj* GetCarObj() const { return m_physics; }
    void SetCarObj(Car_tObj* car) { m_physics = car; }
    int GetPaintIndex() const { return m_paintIndex; }
    void SetPaintIndex(int index) { m_paintIndex = index; }
    void SetCameraPosition(const float* position);
    Vexl::Model* GetModel() const { return m_model; }
    Vexl::Model* GetShadowModel() const { return m_shadowModel; }
    const VehicleGeomDB& GetGeomDB() const { return m_geomDB; }

protected:
    float m_paintExponent = 40.0f;
    float m_glassExponent = 1.0f;
    float m_rubberExponent = 40.0f;
    Vexl::Model* m_model = nullptr;
    Vexl::Model* m_shadowModel = nullptr;
    VehicleGeomDB m_geomDB;
    float m_position[3] = {};
    float m_cameraPosition[3] = {};
    float m_worldMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float m_shadowSize[2] = {1.2f, 4.5f};
    float m_fresnelScaler = 3.0f;
    float m_hotspotExponent = 40.0f;
    float m_lightingLevel[4] = {};
    bool m_lightingStarted = false;
    float m_specularColour[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    float m_sunIntensity = 0.0f;
    VehicleDamage* m_damage = nullptr;
    uint32_t m_drawMask = 0;
    float m_lod = 100.0f;
    Car_tObj* m_physics = nullptr;
    int32_t m_paintIndex = 0;
    float m_shadowNormal[3] = {0.0f, 1.0f, 0.0f};
};
