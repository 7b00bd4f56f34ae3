// Effects of render methods: techniques, each usable on this device or not. So far: what the
// loader asks of a loaded method's effect.
#pragma once

#include <cstdint>

namespace Vexl {

class ETTObject {
public:
    uint32_t* mVertexShaderDecl;
    uint32_t mVertexShaderDeclCount;
    uint32_t mNumTechniques;
    uint8_t* mpTechniqueValid;  // one byte per technique, non-zero when the device can run it
};

class Effect {
public:
    // 0 for no effect.
    static int32_t GetTechniqueCount(const ETTObject* effect);
    // The technique itself when the device can run it, else a negative value.
    static int32_t FindValidTechnique(const ETTObject* effect, int32_t technique);
};

}  // namespace Vexl
