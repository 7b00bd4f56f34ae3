// The track's persistent compartment: "persist.viv" in the track's folder, loaded for the whole
// level. It holds the shapes every compartment model and light glow refers to, a track model
// drawn everywhere, the sky and the sun glow.
#pragma once

#include <cstdint>

#include "source/game_objects/track/compartment.h"

class SSCameraDirector;
class SunLightGlow;
class TexConvOptions;
namespace Vexl {
class DynamicLoader;
class Model;
}  // namespace Vexl

class PersistCompartment {
public:
    // The sky hangs this far below the camera.
    static constexpr float kSkyDrop = 12.4f;

    PersistCompartment();
    ~PersistCompartment();
    PersistCompartment(const PersistCompartment&) = delete;
    PersistCompartment& operator=(const PersistCompartment&) = delete;

    // A new drive: the models of the track before are forgotten.
    void Init();
    // Each file the archive lacks leaves its feature out.
    void Load();
    void Unload();
    void Draw(SSCameraDirector* view);
    void DrawReflection(SSCameraDirector* view);
    void DrawSky(SSCameraDirector* view);
    void DrawTrack();
    void PreRender() {}
    void PreRenderReflection() {}
    bool IsSunRendered() const;
    // CRC-32 of the whole archive; 0 when it is missing or empty.
    uint32_t ComputeArchiveCrc() const;
    // The texture conversion of the archive's shapes: mip maps as the render capabilities say,
    // options 8 and 9, and option 7 (half size) at track detail 0.
    static void SetConversionOptions(TexConvOptions* options);

    void* GetTrackShapes() const { return m_trackShapes; }
    void* GetGlowShapes() const { return m_glowShapes; }
    Vexl::Model* GetTrackModel() const { return m_trackModel; }
    Vexl::Model* GetSkyModel() const { return m_skyModel; }
    const SunLightGlow* GetSunGlow() const { return m_sunGlow; }
    SunLightGlow* GetSunGlow() { return m_sunGlow; }
    uint32_t* GetTrackPart(int part) const {
        return part >= 0 && part < kNumCompartmentParts ? m_trackParts[part] : nullptr;
    }

private:
    void SetupTrackModel(Vexl::DynamicLoader* edl);
    void SetupSkyModel(Vexl::DynamicLoader* edl);
    Vexl::DynamicLoader* LoadModel(const char* archive, const char* imageName, void* shapes, void** image);
    void LoadSunGlow(const char* archive);

    void* m_trackImage = nullptr;
    void* m_skyImage = nullptr;
    void* m_sunShapes = nullptr;
    void* m_glowShapes = nullptr;
    void* m_skyShapes = nullptr;
    void* m_trackShapes = nullptr;
    Vexl::DynamicLoader* m_trackEdl = nullptr;
    Vexl::Model* m_trackModel = nullptr;
    uint32_t* m_trackParts[kNumCompartmentParts] = {};
    Vexl::DynamicLoader* m_skyEdl = nullptr;
    Vexl::Model* m_skyModel = nullptr;
    SunLightGlow* m_sunGlow = nullptr;
};
