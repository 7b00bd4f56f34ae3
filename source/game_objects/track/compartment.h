// The track's compartments: the pieces of a track that stream in and out.
#pragma once

#include <cstdint>

#include "source/game_objects/track/qquaddata.h"

// One compartment slot: its ground (mesh.sim) and what it draws.
class Compartment {
public:
    QQuadData& GetSimData() { return m_simData; }
    const QQuadData& GetSimData() const { return m_simData; }
    bool IsLoaded() const { return m_loaded != 0; }
    void Unload() {
        m_simData.Unload();
        m_loaded = 0;
    }
    // Id 0 marks a slot outside the drive, never unpacked.
    int32_t GetId() const { return m_id; }
    void SetId(int32_t id) { m_id = id; }

private:
    QQuadData m_simData;
    int32_t m_id = 0;
    int32_t m_loaded = 0;
};

// What the streamer keeps of the track across loads.
class PersistCompartment {
public:
    PersistCompartment();
    ~PersistCompartment();
};

// Resets the compartments for a front-end run.
void Compartment_ResetForFrontEnd();
