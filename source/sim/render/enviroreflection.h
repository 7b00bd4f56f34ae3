// Environment reflections of the cars.
#pragma once

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

namespace Vexl {
class TAR;
}

class EnviroReflection : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // Renders the surroundings of the position into the reflection.
    void Update(const float* /*position*/) { CallTrace_Note("EnviroReflection::Update"); }
    // No dynamic reflection is rendered yet.
    bool HasReflection() const { return m_texture != nullptr; }
    Vexl::TAR* GetTexture() const { return m_texture; }

private:
    Vexl::TAR* m_texture = nullptr;
};
