// Render programs: each technique of a render method is a code segment of 32-bit words that
// the interpreter runs for every draw. An instruction word holds the opcode in its top 16 bits
// and its length in words (itself included) in the low 16; a 0 word ends a segment, and the
// program block ends with one more. Every top-level instruction after the segment header takes
// the next parameter entry of the drawn primitive. Main thread only; the state is global.
#pragma once

#include <cstdint>

namespace Vexl {

class GeoPrimState;
class TAR;
class VertexBuffer;
struct VariableSlot;

enum { kNumTextureSlots = 8 };
// Cleared at the start of every draw; an effect's texture assignment binds the slot's TAR.
extern TAR* gTextureSlots[kNumTextureSlots];
// The instance of the model being drawn: picks its stream data, textures and skinned segments.
extern uint32_t gCurrentModelInstance;
// The primitive state the draws apply: the interpreter's own record, or the primitive's.
extern GeoPrimState* gpCurrentState;

namespace PCode {

enum Opcode : uint32_t {
    kNop = 1,
    kSetVertexConstants = 2,
    kSetStream = 4,
    kSetHandBuiltStream = 5,
    kSetIndexBuffer = 7,
    kSetHandBuiltIndexStream = 8,
    kSetTexture = 9,
    kSetStatePointer = 10,
    kSetVertexMatrix = 12,
    kRender = 16,
    kRenderIndexed = 17,
    kRenderBlendIndexed = 18,
    kSetPaletteConstants = 19,
    kBuildSkinningPalette = 22,
    kSetMatrixPalette = 28,
    kSetState = 33,
    kRenderCounted = 47,
    kRenderIndexedCounted = 48,
    kSetLights = 50,
    kSetWorldMatrix = 51,
    kSetViewMatrix = 52,
    kSetTextureMatrix = 53,  // .. 60, one per stage
    kSetProjectionMatrix = 61,
    kSetScreenWorldMatrix = 62,
    kRenderWithSetup = 64,
    kRenderIndexedWithSetup = 65,
    kRenderCountedWithSetup = 66,
    kRenderIndexedCountedWithSetup = 67,
    kEndSetup = 68,
    kBeginTechnique = 69,
    kSetPixelMatrix = 70,
    kSetPixelConstants = 72,
    kSetHandBuiltSkinnedStream = 74,
    kSetSkinnedStream = 75,
    kSetHandBuiltStreamByIndex = 76,
    kSetTextureFactor = 77,
    kNumOpcodes = 78,
};

inline uint32_t OpcodeOf(uint32_t word) { return word >> 16; }
inline uint32_t LengthOf(uint32_t word) { return word & 0xFFFF; }
inline uint32_t Word(uint32_t opcode, uint32_t length) { return opcode << 16 | length; }

// The draw instructions that end a segment.
bool IsDraw(uint32_t opcode);

// The primitive to draw: its parameter entries (entry 0 holds the four counts).
void SetPrimitive(VariableSlot* parameters);
// Runs the segment whose header is at pc.
void Run(uint32_t* pc);
// Forgets the fog distances and ambient colour the device last got: a rebuilt device starts
// from its defaults, so the next draw sends them again.
void ForgetDeviceState();

// Null when the program block (at most `words` long) is one the interpreter can run for a
// primitive of `parameters` entries, else why not: every segment ends inside the block, every
// instruction has the operands its opcode reads and names only existing entries, slots and
// stages, and embedded instructions stay inside their draw.
const char* CheckProgram(const uint32_t* block, uint32_t words, uint32_t parameters);

}  // namespace PCode

namespace VexlInternal {
// A static stream's buffer for one model instance.
struct JumpTableEntry {
    uint32_t mStartVertex;
    VertexBuffer* mpBuffer;
};
}  // namespace VexlInternal
}  // namespace Vexl
