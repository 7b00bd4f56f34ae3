// The track's compartments: the pieces of a track that stream in and out.
#pragma once

#include <cstdint>
#include <functional>

#include "source/game_objects/track/lightglow.h"
#include "source/game_objects/track/qquaddata.h"

class ParticleManager;
namespace Vexl {
class DynamicLoader;
class Model;
}  // namespace Vexl

// The parts of a track model, drawn by name: the opaque road, five alpha layers, and their
// low-detail versions.
enum CompartmentPart {
    kPartOpaque,
    kPartAlpha1,
    kPartAlpha5 = kPartAlpha1 + 4,
    kPartOpaqueLOD,
    kPartAlpha1LOD,
    kPartAlpha5LOD = kPartAlpha1LOD + 4,
    kNumCompartmentParts
};
// The part names of a track model, in CompartmentPart order.
extern const char* const kCompartmentPartNames[kNumCompartmentParts];

// "%s%s\<name>" in the current track's folder.
void TrackFilePath(char* out, int size, const char* name);

// A model image loaded over the graphics library's symbol pool, with the shape file's shapes
// registered while its undefined shape symbols resolve. Null when it cannot be loaded.
Vexl::DynamicLoader* LoadTrackEDL(void* image, uint32_t size, const void* shapes,
                                  void* (*resolver)(const char*, bool*));

// A compartment's fog as drvpath.ini gives it; the console values are kept for the renderer.
struct CompartmentFog {
    float density = 0.07f;
    float skyDensity = 0.004f;
    float param3 = 0.0f;
    float param4 = 0.0f;
    int32_t type = 2;
    uint32_t colour = 0xFF000000u | 133u << 16 | 131u << 8 | 123u;
    float farClip = 4000.0f;
    float nearClip = 0.0f;
    float skyFog = 100.0f;
    int32_t consoleType = 4;
    uint8_t rangeAdjust = 1;
    uint32_t consoleColour = 0;
    int32_t rampFrames = 90;
};

// One compartment slot: its archive "comp%02d.viv" read into the streamer's buffer, the ground
// (mesh.sim) attached from it, and what it draws.
class Compartment {
public:
    enum { kBufferSize = 307200, kLoadTries = 6 };

    Compartment() = default;
    ~Compartment() {
        ReleaseEffects();
        UnloadModel();
    }
    Compartment(const Compartment&) = delete;
    Compartment& operator=(const Compartment&) = delete;

    void Init(int n);
    QQuadData& GetSimData() { return m_simData; }
    const QQuadData& GetSimData() const { return m_simData; }
    // Loaded, or the asynchronous read just completed; a slot never asked for is asked for now.
    bool IsLoaded();
    // An asynchronous read of the archive into the buffer.
    void RequestLoad(uint8_t* buffer);
    // Reads go whole at level load on this platform: nothing is pending to cancel.
    void CancelLoad() {}
    // The asynchronous read asked for: -1 none, 0 collected.
    int32_t GetRequestHandle() const { return m_requestHandle; }
    // Not loaded when the logic needs it: reported, then read at once.
    void EnsureLoaded(uint8_t* buffer);
    // The glow instances the last unpack made; 0 after an unload.
    uint32_t GetGlowCount() const { return m_glows ? uint32_t(m_glows->GetInstanceCount()) : 0; }
    ParticleManager* GetParticleManager() const { return m_particles; }
    // Reads the archive whole into the buffer (up to six tries); an archive larger than the
    // buffer is refused.
    bool Load(uint8_t* buffer);
    // Attaches the ground of the loaded archive and makes its particles and light glows; a
    // dedicated server keeps only the ground.
    void Unpack(uint8_t* buffer);
    // A named file of the loaded archive: its address inside the buffer and its size.
    bool FindFile(const char* name, const uint8_t** data, uint32_t* size) const;
    // The archive's lightglow.dat; no glows when it is missing or damaged.
    LightGlowData GetLightGlowData() const;
    void Unload();
    void MakeArchivePath(char* out, int size) const;
    // Id 0 marks a slot outside the drive, never unpacked.
    int32_t GetId() const { return m_id; }
    void SetId(int32_t id) { m_id = id; }
    uint32_t GetFogColour() const { return m_fog.colour; }
    float GetFogDensity() const { return m_fog.density; }
    float GetFogSkyDensity() const { return m_fog.skyDensity; }
    int32_t GetFogRampFrames() const { return m_fog.rampFrames; }
    CompartmentFog& GetFog() { return m_fog; }
    const CompartmentFog& GetFog() const { return m_fog; }

    // The model "comp%02d.o" over the track's shapes, once per level; without either the slot
    // has no model and draws nothing.
    void LoadModel();
    void SetupModel(Vexl::DynamicLoader* edl);
    // Draw states "State::alpha1" .. "State::alpha5" get their alpha reference values.
    void SetAlphaReferences();
    void UnloadModel();
    // Waits out a read still in flight and forgets it.
    void DropRequest();
    Vexl::Model* GetModel() const { return m_model; }
    uint32_t* GetPart(int part) const { return part >= 0 && part < kNumCompartmentParts ? m_parts[part] : nullptr; }

    // A part is drawn when it exists and its bounding sphere lies in the current view; in the
    // streamer's first frame every part counts as visible.
    bool IsPartVisible(int part) const;
    // False when the part or its sphere block is missing from the model image.
    bool GetPartBoundingSphere(int part, float* centre, float* radius) const;
    void HideAllParts();

    // Draw entries of the track pass; a slot without a model is skipped.
    void DrawOpaque(bool lod);
    void DrawAlpha(bool lod);
    void DrawForReflection();
    void DrawGlows() const;
    void UpdateParticles(bool odd);

private:
    void ReleaseEffects();
    void ShowIfVisible(int part);
    void DrawShown();

    int32_t m_id = 0;
    CompartmentFog m_fog;
    int32_t m_requestHandle = -1;
    uint8_t* m_buffer = nullptr;
    uint32_t m_archiveSize = 0;
    uint8_t m_loaded = 0;
    void* m_modelImage = nullptr;
    uint32_t m_modelImageSize = 0;
    Vexl::DynamicLoader* m_edl = nullptr;
    Vexl::Model* m_model = nullptr;
    uint32_t* m_parts[kNumCompartmentParts] = {};
    QQuadData m_simData;
    ParticleManager* m_particles = nullptr;
    TrackLightGlow* m_glows = nullptr;
};

// Test seam: the archive reads of Compartment::Load go through the hook (path, buffer, room),
// which answers the bytes read or 0; none restores the file cache.
using CompartmentReadHook = std::function<int32_t(const char*, void*, int32_t)>;
void Compartment_SetReadHook(CompartmentReadHook hook);

// Resets the compartments for a front-end run.
void Compartment_ResetForFrontEnd();
