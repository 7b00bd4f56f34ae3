// The track's compartments: the pieces of a track that stream in and out.
#pragma once

#include <cstdint>

#include "source/game_objects/track/lightglow.h"
#include "source/game_objects/track/qquaddata.h"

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

    void Init(int n);
    QQuadData& GetSimData() { return m_simData; }
    const QQuadData& GetSimData() const { return m_simData; }
    bool IsLoaded() const { return m_loaded != 0; }
    // The glow instances the last unpack found; 0 after an unload.
    uint32_t GetGlowCount() const { return m_glowCount; }
    // Reads the archive whole into the buffer (up to six tries); an archive larger than the
    // buffer is refused.
    bool Load(uint8_t* buffer);
    // Attaches the ground of the loaded archive; a dedicated server keeps only the ground.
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

    // Draw entries of the track pass; nothing to draw until models are loaded.
    void DrawOpaque(bool lod) const;
    void DrawAlpha(bool lod) const;
    void DrawForReflection() const;
    void DrawGlows() const;

private:
    int32_t m_id = 0;
    CompartmentFog m_fog;
    int32_t m_requestHandle = -1;
    uint8_t* m_buffer = nullptr;
    uint32_t m_archiveSize = 0;
    uint8_t m_loaded = 0;
    uint32_t m_glowCount = 0;
    QQuadData m_simData;
};

// What the streamer keeps of the track across loads.
class PersistCompartment {
public:
    PersistCompartment();
    ~PersistCompartment();
    // A new drive: nothing of the track before is kept.
    void Init();
};

// Resets the compartments for a front-end run.
void Compartment_ResetForFrontEnd();
