// A particle manager: the effects and emitters of one particle file over its shape bank. The
// level has one; each track compartment has another, read from its archive.
#pragma once

#include <cstdint>

#include "source/utilities/debug/calltrace.h"

class ParticleManager {
public:
    ParticleManager(void* shapeBank, uint32_t memoryClass) : m_shapeBank(shapeBank), m_memoryClass(memoryClass) {}
    // Reads the emitters of a particle file image; the image stays the caller's.
    void Parse(const void* image) { CallTrace_Note("ParticleManager::Parse", image != nullptr); }
    void ActivateAll() { m_active = true; }
    bool IsActive() const { return m_active; }
    // Every simulation step; the odd-step flag lets the emitters run.
    void Update(bool odd) { CallTrace_Note("ParticleManager::Update", odd); }
    void* GetShapeBank() const { return m_shapeBank; }

private:
    void* m_shapeBank;
    uint32_t m_memoryClass;
    bool m_active = false;
};
