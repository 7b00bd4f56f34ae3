// Effects: how a kind of primitive may be drawn. An effect description (little-endian words,
// written by the asset pipeline) lists techniques grouped by the computation they serve, best
// first; each has head state assignments and passes of assignments (shaders, blend states,
// textures, primitive-state overrides). Built once per render method: every technique is
// validated on the device, and per computation the first valid one is selected. Draws only run
// the selected technique's assignments. Main thread only.
//
// Description layout: K computations, a word not read, D declaration words and the words,
// T techniques, then the technique records:
//   technique: kind (1), computation index, A, B, A + B assignments, P, P passes
//   pass:      kind (2), A, B, 548 (the blend record's size), A + 3 + B assignments
//   assignment: type, then by type 3 stage slot | 4 the 548-byte blend record |
//               5 byte position value | 6, 7, 8 n then n token words
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/d3d8/d3d8.h"

namespace Vexl {

class GeoPrimState;
class TextureBlendState;

class ETTStateAssignment {
public:
    enum Type : uint32_t {
        kTexture = 3,
        kBlendState = 4,
        kPrimStateOverride = 5,
        kVertexShader = 6,
        kPixelShader = 7,
        kFixedVertexShader = 8,
    };
    // The pixel-shader value of a shader newer than the device's version.
    static constexpr uintptr_t kPixelShaderTooNew = ~uintptr_t(0);

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block, size_t size);
    ~ETTStateAssignment();

    bool IsSupported(const D3DCAPS8& caps) const;
    // Runs the assignment; head is true for a technique's head assignments (their messages
    // differ, and blend states are not set from there).
    void Execute(GeoPrimState* state, bool head) const;

    uintptr_t mPosition;  // byte position (type 5) or the inline blend record (type 4)
    uint32_t mStage;      // type 3
    uint32_t mType;
    uintptr_t mValue;     // slot, override value or shader object
};

class ETTPass {
public:
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block, size_t size);
    ~ETTPass();

    bool Validate(const D3DCAPS8& caps) const;
    void ExecuteForValidation(const D3DCAPS8& caps) const;
    void Execute(GeoPrimState* state) const;

    uint32_t mNumStateAssignments;
    ETTStateAssignment** mpStateAssignments;
};

class ETTTechnique {
public:
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block, size_t size);
    ~ETTTechnique();

    bool Validate(const D3DCAPS8& caps) const;
    void Execute(GeoPrimState* state) const;

    uint32_t mNumStateAssignments;
    ETTStateAssignment** mpStateAssignments;
    uint32_t mNumPasses;
    ETTPass** mpPasses;
    uint32_t mComputation;
};

class ETTObject {
public:
    // Builds every technique of the description (bytes long), validates them on the current
    // device and selects one per computation. A description whose counts run past its end,
    // or with a byte position or texture slot out of range, is refused with a message and
    // leaves the effect without techniques.
    ETTObject(const uint32_t* description, uint32_t bytes);
    ~ETTObject();
    ETTObject(const ETTObject&) = delete;
    ETTObject& operator=(const ETTObject&) = delete;
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block, size_t size);

    uint32_t GetNumComputations() const { return mNumComputations; }
    // -1 (after a message) outside the computations or when none was selected.
    int32_t GetSelectedTechniqueIndex(uint32_t computation) const;
    void SetCurrentComputation(uint32_t computation) { mCurrentComputation = computation; }
    uint32_t GetCurrentComputation() const { return mCurrentComputation; }
    static void SetCurrentETT(ETTObject* effect);
    static ETTObject* GetCurrentETT();

    // The selected technique of the current computation: its pass count, and its head run.
    void Begin(uint32_t* passes, GeoPrimState* state);
    void Pass(uint32_t pass, GeoPrimState* state);
    void End() {}

    uint32_t GetNumTechniques() const { return mNumTechniques; }
    bool IsTechniqueValid(uint32_t technique) const {
        return technique < mNumTechniques && mpTechniqueValid && mpTechniqueValid[technique];
    }

    uint32_t* mVertexShaderDecl;
    uint32_t mVertexShaderDeclCount;
    uint32_t mNumTechniques;
    uint8_t* mpTechniqueValid;  // one byte per technique, non-zero when the device can run it
    ETTTechnique** mpTechniques;
    ETTTechnique** mppSelectedTechnique;
    int32_t* mpSelectedTechniqueIndex;
    uint32_t mNumComputations;
    uint32_t mCurrentComputation;

private:
    void SelectTechniques(uint32_t start);
    // The current computation's technique, or null.
    ETTTechnique* Selected() const;
    void Clear();
};

// The device capabilities the effects validate against (copied from the device information
// at each effect construction).
const D3DCAPS8& ETTCaps();

}  // namespace Vexl
