/*
 * Interprets render programs made of 32-bit words, where an instruction's first word gives its
 * opcode and length and the words after it are operands. SetPrimitive loads a primitive's
 * parameter entries and counts; Run then executes the header and steps gPC through the
 * instructions up to a 0 word, moving gParam on by one entry per instruction. Handlers looked up
 * by opcode set constants, streams, textures, matrices, lights and state, and the draw handlers
 * run an effect's passes over the result. They share file-level variables, so order inside a
 * program matters: blend table, then palette, then skinned stream, then draw. CheckProgram walks
 * the same layout without running it.
 */
#include "vexl/pcode.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "cmn/tarn/print.h"
#include "pc/tarn/cpu.h"
#include "pc/tarn/devinfo.h"
#include "vexl/buffermanager.h"
#include "vexl/device.h"
#include "vexl/ettobject.h"
#include "vexl/geoprimstate.h"
#include "vexl/immediate.h"
#include "vexl/print.h"
#include "vexl/rendercontext.h"
#include "vexl/rendercontrol.h"
#include "vexl/rendermethod.h"
#include "vexl/skinnedvertexbuffer.h"
#include "vexl/tar.h"
#include "vexl/transform.h"
#include "vexl/viewport.h"

namespace Vexl {

// Filled by SetTexture with pointers into the parameter data and cleared by SetPrimitive, so a
// primitive does not inherit the textures of the one before it.
TAR* gTextureSlots[kNumTextureSlots] = {};
// Selects the instance in SetStream, SetTexture and SetSkinnedStream. It is only read here, so it
// has to be set before Run.
uint32_t gCurrentModelInstance = 0;

namespace {

// The interpreter's own state record, made before the program's main code.
GeoPrimState gStateRecord;

}  // namespace

// Points at the interpreter's own record or, after SetStatePointer, at a record owned by the
// parameter data, which must then stay alive. SetPrimitive and Run do not reset it, so the choice
// carries over to later primitives.
GeoPrimState* gpCurrentState = &gStateRecord;

namespace PCode {

namespace {

// Points at the current instruction's first word, so a handler finds its operands from gPC[1] on.
uint32_t* gPC;
// gParam moves with the instructions; gParamBase stays at entry 0 for handlers that name their
// entry by index.
VariableSlot* gParam;
VariableSlot* gParamBase;
// Copied from the four words behind parameter entry 0. A nonzero gStaticFlag keeps the hand-built
// streams from copying their data again.
uint32_t gVertexCount, gIndexCount, gPrimitiveCount, gStaticFlag;
uint32_t gFixedFunction;
// Where SetSkinnedStream's vertices begin in their buffer. Indexed draws add it as the base
// vertex; BeginTechnique sets it back to 0 so that other streams are indexed from their start.
uint32_t gSkinnedBase;
// True while view and projection hold the identity that SetScreenWorldMatrix loaded, which lets
// further screen-space matrices skip those two calls.
bool gWorldOnly;
float gScratch[16];
D3DLIGHT8 gLights[3];
uint32_t gAmbient = 0;
bool gAmbientKnown = false;
float gFogStart = -1.0f, gFogEnd = -1.0f;
// Near, far, aspect, field of view, fog start and end the fixed-function fog came from.
float gFogInputs[6] = {-1, -1, -1, -1, -1, -1};

// The stream instruction's operand words.
enum { kStream = 1, kStride = 2, kFormat = 3, kBuffer = 4, kCapacity = 5, kData = 6, kVertices = 7, kInstances = 8,
       // This word has two uses: a parameter index for SetHandBuiltStreamByIndex, and the address
       // of the source vertices for SetSkinnedStream.
       kByIndex = 10 };
// Marks an operand that holds no buffer or address yet.
const uint32_t kNone = 0xFFFFFFFFu;

// Programs keep addresses in 32-bit words, so AsPointer and AsWord are inverse only for addresses
// that fit in 32 bits; the upper half of a wider one is lost.
template <typename T>
T* AsPointer(uint32_t word) {
    return reinterpret_cast<T*>(uintptr_t(word));
}
uint32_t AsWord(const void* p) { return uint32_t(uintptr_t(p)); }

void CheckTransform(HRESULT r) {
    if (FAILED(r)) SYS_printf("SetTransform call failed\n");
}

// A null matrix leaves the transform that is already on the device.
void SetTransform(uint32_t state, const void* matrix) {
    if (!gD3DDevice || !matrix) return;
    CheckTransform(gD3DDevice->SetTransform(D3DTRANSFORMSTATETYPE(state), static_cast<const D3DMATRIX*>(matrix)));
}

// Turns rows into columns so that each four-float constant register receives one column of the
// source: m[3] lands in element 12 and m[12] in element 3. The result lives in the shared gScratch
// and lasts until the next call.
const float* Transposed(const void* data) {
    const float* m = static_cast<const float*>(data);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) gScratch[c * 4 + r] = m[r * 4 + c];
    return gScratch;
}

// Packs to Direct3D's alpha, red, green, blue order. Fractions are cut off, so (1, 0.5, 0, 1)
// gives 0xFFFF7F00. The mask wraps instead of clamping: 1.1 becomes 280 and then 24, so channels
// are expected in 0 to 1.
uint32_t PackColour(const float* rgba) {
    auto channel = [](float f) { return uint32_t(int32_t(f * 255.0f)) & 0xFF; };
    return channel(rgba[3]) << 24 | channel(rgba[0]) << 16 | channel(rgba[1]) << 8 | channel(rgba[2]);
}

const D3DCAPS8* Caps() {
    const DEVINFO* info = RenderContext::GetDeviceInfo();
    return info ? &info->caps : nullptr;
}

// ---- handlers ----------------------------------------------------------------------------------

void Invalid() { SYS_printf("Invalid PCode called\n"); }
void Nop() {}

void SetVertexConstants() {
    // The operand counts floats while the call takes registers of four, so 16 becomes 4. Without
    // data the constants keep their earlier values.
    if (gParam->mpData) RenderControl::SetVertexShaderConstant(gPC[1], gParam->mpData, gPC[2] >> 2);
}

void SetPixelConstants() {
    if (gParam->mpData) RenderControl::SetPixelShaderConstant(gPC[1], gParam->mpData, gPC[2] >> 2);
}

void SetVertexMatrix() {
    if (gParam->mpData) RenderControl::SetVertexShaderConstant(gPC[1], Transposed(gParam->mpData), 4);
}

void SetPixelMatrix() {
    if (gParam->mpData) RenderControl::SetPixelShaderConstant(gPC[1], Transposed(gParam->mpData), 4);
}

// A static stream: the buffer of the current instance's entry (one buffer for all when the
// stream has no instances of its own).
void SetStream() {
    if (gPC[kBuffer] == kNone || !gPC[kBuffer]) return;
    const VexlInternal::JumpTableEntry* table = AsPointer<VexlInternal::JumpTableEntry>(gPC[kBuffer]);
    // Read as signed, so a count of 0 or below means one shared buffer. An instance past the count
    // also falls back to entry 0: with 4 instances, instance 6 uses table[0].
    const int32_t instances = int32_t(gPC[kInstances]);
    const uint32_t entry = instances > 0 && gCurrentModelInstance < uint32_t(instances) ? gCurrentModelInstance : 0;
    RenderControl::SetStreamSource(gPC[kStream], table[entry].mpBuffer);
}

// The buffer-manager generation in which each program word's hand-built buffer was made. The
// programs of the built-in methods outlive the device: a buffer from before the last buffer
// clean-up is gone and must not be written or freed.
std::unordered_map<const uint32_t*, uint32_t> gHandBuiltGeneration;

// A word that was never noted counts as not current, so whatever a freshly loaded program holds
// there is not taken for a buffer.
bool IsCurrentHandBuilt(const uint32_t* word) {
    const auto found = gHandBuiltGeneration.find(word);
    return found != gHandBuiltGeneration.end() && found->second == BufferManager::GetGeneration();
}

// The key is the address of the operand word inside the program, so a program has to stay where it
// is in memory for its buffer to be recognised on the next run.
void NoteHandBuilt(const uint32_t* word) { gHandBuiltGeneration[word] = BufferManager::GetGeneration(); }

// A stream built from the primitive's own vertices; its buffer grows to four times the most
// vertices seen and stays with the program.
void HandBuiltStream(uint32_t* in, const VariableSlot* param) {
    const int32_t v = param->mCount;
    const uint32_t stride = in[kStride];
    // Worked out in 64 bits so the limit below sees the true size instead of a wrapped one; a
    // negative count gives 0.
    const uint64_t b = v > 0 ? uint64_t(v) * stride : 0;
    if (b > 0x3FFFFFFFu) return;  // four times it would not fit the buffer's size
    // A buffer from an earlier generation is forgotten, not freed, and the capacity goes to 0 with
    // it so that the next test asks for a new one.
    if (in[kBuffer] != kNone && !IsCurrentHandBuilt(&in[kBuffer])) {
        in[kBuffer] = kNone;
        in[kCapacity] = 0;
    }
    // Capacity is counted in vertices. 100 vertices of 32 bytes need 3200 bytes, get a buffer of
    // 12800 and record 400; a later 300 reuses it, while 401 frees it and records 1604.
    if (int32_t(in[kCapacity]) < v) {
        VertexBuffer* old = in[kBuffer] == kNone ? nullptr : AsPointer<VertexBuffer>(in[kBuffer]);
        if (old) BufferManager::FreeVertexBuffer(&old, in[kStream]);
        VertexBuffer* grown = BufferManager::GetVertexBuffer(uint32_t(b), stride, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                                            in[kFormat], gFixedFunction != 0, uint32_t(4 * b));
        in[kBuffer] = grown ? AsWord(grown) : kNone;
        in[kCapacity] = uint32_t(4 * v);
        NoteHandBuilt(&in[kBuffer]);
    }
    VertexBuffer* buffer = in[kBuffer] == kNone ? nullptr : AsPointer<VertexBuffer>(in[kBuffer]);
    if (!buffer) {
        SYS_printf("PCodeSET_HANDBUILTSTREAM -- Unable to get a new vertex buffer\n");
        return;
    }
    // With the static flag set, the buffer is bound with the contents it already has.
    if (gStaticFlag == 0 && param->mpData && b) buffer->InsertData(param->mpData, uint32_t(b));
    RenderControl::SetStreamSource(in[kStream], buffer);
}

void SetHandBuiltStream() { HandBuiltStream(gPC, gParam); }
void SetHandBuiltStreamByIndex() { HandBuiltStream(gPC, &gParamBase[gPC[kByIndex]]); }

void SetIndexBuffer() {
    if (gPC[3] != kNone && gPC[3]) RenderControl::SetIndexStream(AsPointer<IndexBuffer>(gPC[3]));
}

void SetHandBuiltIndexStream() {
    const int32_t n = gParam->mCount;
    const uint32_t size = gPC[1];
    // The first operand is the size of one index in bytes: 300 indices of 2 bytes need 600, and a
    // new buffer is asked for with 2400.
    const uint64_t b = n > 0 ? uint64_t(n) * size : 0;
    // This only reports; the stream is still built.
    if (n > 16383) SYS_printf("The maximum number of elements allowed in a handbuilt geoprim is 16384!\n");
    if (b > 0x3FFFFFFFu) return;
    if (gPC[2] != kNone && !IsCurrentHandBuilt(&gPC[2])) gPC[2] = kNone;
    IndexBuffer* buffer = gPC[2] == kNone ? nullptr : AsPointer<IndexBuffer>(gPC[2]);
    // Growth is judged by the buffer's own length here, so no capacity word is kept in the program
    // as it is for vertices.
    if (!buffer || buffer->mLength < b) {
        if (buffer) BufferManager::FreeIndexBuffer(&buffer);
        buffer = BufferManager::GetIndexBuffer(uint32_t(4 * b), gFixedFunction != 0,
                                               D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY);
        gPC[2] = buffer ? AsWord(buffer) : kNone;
        NoteHandBuilt(&gPC[2]);
    }
    if (!buffer) {
        SYS_printf("PCodeSET_HANDBUILTINDEXSTREAM -- Unable to get a new index buffer\n");
        return;
    }
    uint8_t* into = nullptr;
    // D3DLOCK_DISCARD gives up the old contents, so the device need not finish draws that still
    // read them before the copy starts. A failed lock skips the copy but still binds the buffer.
    if (gStaticFlag == 0 && gParam->mpData && b && buffer->Lock(0, uint32_t(b), &into, D3DLOCK_DISCARD)) {
        std::memcpy(into, gParam->mpData, size_t(b));
        buffer->Unlock();
    }
    RenderControl::SetIndexStream(buffer);
}

void SetTexture() {
    // The second operand is the distance in bytes between instances: instance 3 with a distance of
    // 64 reads 192 bytes in. The modulo keeps the slot inside the array, and missing data empties
    // the slot.
    gTextureSlots[gPC[1] % kNumTextureSlots] =
        gParam->mpData ? reinterpret_cast<TAR*>(static_cast<uint8_t*>(gParam->mpData) +
                                                 uint64_t(gCurrentModelInstance) * gPC[2])
                       : nullptr;
}

void SetStatePointer() {
    if (gParam->mpData) gpCurrentState = static_cast<GeoPrimState*>(gParam->mpData);
}

void SetState() {
    // Takes a copy, so unlike SetStatePointer the source may change afterwards. Without data the
    // switch to the own record still happens, with the contents it last had.
    if (gParam->mpData) gStateRecord = *static_cast<const GeoPrimState*>(gParam->mpData);
    gpCurrentState = &gStateRecord;
}

// The block holds directions in floats 0 to 11, three diffuse colours in 12 to 23 and one ambient
// colour from 24. Directions are stored by component: light 1 reads floats 1, 5 and 9, and its
// colour is in 16 to 19.
void SetLights() {
    const uint32_t p = gPC[1], enable = gPC[2];
    SetLightingEnable(enable != 0);
    if (!enable) return;
    const float* block = static_cast<const float*>(gParamBase[p].mpData);
    if (!block) {
        SYS_printf("Error -- Missing data for lightblock\n");
        return;
    }
    const D3DCAPS8* caps = Caps();
    const uint32_t active = caps ? caps->MaxActiveLights : 0;
    const float* ambient = block + 24;
    // With no hardware lights, or no caps to tell, only the ambient colour is used, and it is sent
    // again only when it differs from the last one.
    if (active < 1) {
        const uint32_t colour = PackColour(ambient);
        if (!gAmbientKnown || colour != gAmbient) {
            gAmbient = colour;
            gAmbientKnown = true;
            if (!gD3DDevice || FAILED(gD3DDevice->SetRenderState(D3DRS_AMBIENT, colour)))
                SYS_printf("Set ambient light call failed\n");
        }
        return;
    }
    for (uint32_t i = 0; i < active && i < 3; ++i) {
        D3DLIGHT8& light = gLights[i];
        // Clears the fields that are not assigned below, so nothing from an earlier use reaches
        // the device.
        std::memset(&light, 0, sizeof(light));
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {block[12 + 4 * i], block[13 + 4 * i], block[14 + 4 * i], block[15 + 4 * i]};
        light.Ambient = {ambient[0], ambient[1], ambient[2], ambient[3]};
        // The sign is turned because a Direct3D direction points the way the light travels, so the
        // block's vectors point towards the light.
        light.Direction = {-block[i], -block[4 + i], -block[8 + i]};
        if (!gD3DDevice || FAILED(gD3DDevice->SetLight(i, &light))) SYS_printf("SetLight call failed\n");
    }
}

// Like the view and projection handlers, this ends the screen-space shortcut, so the next
// SetScreenWorldMatrix loads both identities again.
void SetWorldMatrix() {
    SetTransform(D3DTS_WORLD, gParamBase[gPC[1]].mpData);
    gWorldOnly = false;
}
void SetViewMatrix() {
    SetTransform(D3DTS_VIEW, gParamBase[gPC[1]].mpData);
    gWorldOnly = false;
}
void SetProjectionMatrix() {
    SetTransform(D3DTS_PROJECTION, gParamBase[gPC[1]].mpData);
    gWorldOnly = false;
}
void SetTextureMatrix() {
    // The eight texture matrix opcodes are consecutive, as are Direct3D's texture transform
    // states, so the distance from the first opcode is the texture stage.
    SetTransform(D3DTS_TEXTURE0 + (OpcodeOf(gPC[0]) - kSetTextureMatrix), gParamBase[gPC[1]].mpData);
}
// World = the given matrix in screen space: view and projection become identity once.
void SetScreenWorldMatrix() {
    SetTransform(D3DTS_WORLD, gParamBase[gPC[1]].mpData);
    if (!gWorldOnly) {
        SetTransform(D3DTS_PROJECTION, gIdentityTransform.Data());
        SetTransform(D3DTS_VIEW, gIdentityTransform.Data());
    }
    gWorldOnly = true;
}

void SetTextureFactor() {
    const float* rgba = static_cast<const float*>(gParamBase[gPC[1]].mpData);
    if (rgba) RenderControl::SetTextureFactor(PackColour(rgba));
}

void NotHandBuiltSkinning() { SYS_printf("Not implemented -- never will be -- DO NOT DO HANDBUILT SKINNING!!!\n"); }

// Fog of a fixed-function technique: start and end as the device wants them.
void FixedFunctionFog(RenderContext* rc, bool software) {
    const D3DCAPS8* caps = Caps();
    if (!caps) {
        SYS_printf("Vexl Error -- No Device Caps available\n");
        return;
    }
    uint32_t vertexMode = 0, tableMode = 0;
    rc->GetFogVertexMode(&vertexMode);
    rc->GetFogTableMode(&tableMode);
    gD3DDevice->SetRenderState(D3DRS_FOGVERTEXMODE, vertexMode);
    gD3DDevice->SetRenderState(D3DRS_FOGTABLEMODE, tableMode);
    if (vertexMode && tableMode)
        LevelPrintf(0, "\nVexl WARNING -- Setting both table and vertex fog mode has undefined results\n\n");
    float start = 0, end = 0;
    rc->GetFogStart(&start);
    rc->GetFogEnd(&end);
    // W-based fog takes distances, so they need only a change of sign. With software vertex
    // processing, or without that capability, the distances are turned into projected depth
    // instead.
    if (!software && (caps->RasterCaps & D3DPRASTERCAPS_WFOG)) {
        start = -start;
        end = -end;
    } else {
        float inputs[6] = {0, 0, 0, 0, start, end};
        // Without a current view the four view values stay 0, so the near distance subtracted
        // below is 0 too.
        if (ViewPort* view = rc->GetCurrentView()) {
            view->GetNear(&inputs[0]);
            view->GetFar(&inputs[1]);
            view->GetAspect(&inputs[2]);
            view->GetFieldOfView(&inputs[3]);
        }
        if (std::memcmp(inputs, gFogInputs, sizeof(inputs)) != 0) {
            std::memcpy(gFogInputs, inputs, sizeof(inputs));
        }
        // Points on the axis at the fog distances, through the projection: z / w.
        const float* p = ViewPort::gpProjectionMatrix.Data();
        // With p[10] = 1.25, p[14] = -1.25, p[11] = 1 and p[15] = 0, a fog distance of 3 and a
        // near distance of 1 give z = 2, cz = 1.25, cw = 2 and a depth of 0.625. A cw of 0 gives 0
        // instead of dividing.
        auto depth = [&](float z) {
            const float cz = z * p[10] + p[14], cw = z * p[11] + p[15];
            return cw != 0.0f ? cz / cw : 0.0f;
        };
        start = depth(gFogInputs[4] - gFogInputs[0]);
        end = depth(gFogInputs[5] - gFogInputs[0]);
    }
    if (start != gFogStart) {
        gFogStart = start;
        uint32_t bits;
        // Render states are passed as 32-bit words, so the float's bits are copied; a cast would
        // convert the value to an integer.
        std::memcpy(&bits, &start, 4);
        if (FAILED(gD3DDevice->SetRenderState(D3DRS_FOGSTART, bits))) SYS_printf("Set fog start call failed\n");
    }
    if (end != gFogEnd) {
        gFogEnd = end;
        uint32_t bits;
        std::memcpy(&bits, &end, 4);
        if (FAILED(gD3DDevice->SetRenderState(D3DRS_FOGEND, bits))) SYS_printf("Set fog end call failed\n");
    }
}

// Runs as the header of each code segment. It stores the fixed-function flag first because the
// hand-built streams pass it on when they ask for buffers, then picks hardware or software vertex
// processing and sets up fog. A missing device or render context ends it before the fog part.
void BeginTechnique() {
    SetLightingEnable(0);
    gFixedFunction = gPC[1];
    // Fixed-function techniques depend on hardware transform and light, the others on hardware
    // vertex shaders; whichever is missing switches to software.
    const bool hardware = gFixedFunction ? RenderContextExtension::HasHardwareTransformAndLight() != 0
                                         : RenderContextExtension::HasHardwareVertexShaders() != 0;
    RenderContextExtension::SetSoftwareVertexProcessing(hardware ? 0 : 1);
    gSkinnedBase = 0;
    Device* device = Device::Get();
    if (!gD3DDevice || !device) {
        SYS_printf("Vexl Error -- must have a device to draw\n");
        return;
    }
    RenderContext* rc = device->GetCurrentRenderContext();
    if (!rc) {
        SYS_printf("ERROR -- PCode requires there be a current rendercontext\n");
        return;
    }
    uint8_t fog = 0;
    rc->GetFogEnable(&fog);
    SetFogEnable(fog);
    if (!fog) return;
    if (gFixedFunction) {
        FixedFunctionFog(rc, !hardware);
        return;
    }
    float start = 0, end = 0, density = 0;
    uint32_t mode = 0;
    rc->GetFogStart(&start);
    rc->GetFogEnd(&end);
    rc->GetFogDensity(&density);
    rc->GetFogVertexMode(&mode);
    float* fp = RenderMethodConstants::gFogParameters;
    // Linear fog becomes distance * fp[0] + fp[1]. Start 10 and end 50 give -0.025 and 1.25, which
    // is 1 at distance 10, 0.5 at 30 and 0 at 50. Equal distances would divide by 0, so they leave
    // the earlier values in place.
    if (end != start) {
        fp[0] = -1.0f / (end - start);
        fp[1] = end / (end - start);
    }
    if (mode == D3DFOG_EXP) fp[3] = density * 1.442695f;
    if (mode == D3DFOG_EXP2) fp[3] = density * 1.2011224f;
    // The fog values went to the shader constants, so the device's own fog modes are turned off.
    gD3DDevice->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    gD3DDevice->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
}

// ---- draws -------------------------------------------------------------------------------------

enum DrawKind { kPlain, kIndexed, kCounted, kIndexedCounted };

// Decides whether the draw goes through the index buffer, and whether its primitive count comes
// from the parameters or is worked out from the vertex or index count.
DrawKind KindOf(uint32_t opcode) {
    switch (opcode) {
        case kRenderIndexed:
        case kRenderBlendIndexed:
        case kRenderIndexedWithSetup:
            return kIndexed;
        case kRenderCounted:
        case kRenderCountedWithSetup:
            return kCounted;
        case kRenderIndexedCounted:
        case 49:
        case kRenderIndexedCountedWithSetup:
            return kIndexedCounted;
        default:
            return kPlain;
    }
}

void DrawCall(DrawKind kind) {
    const uint32_t type = uint32_t(gCurrentPrimitiveType);
    switch (kind) {
        case kPlain:
            RenderControl::RenderPrimitive(0, gVertexCount, gPrimitiveCount);
            break;
        case kCounted:
            RenderControl::RenderPrimitive(0, gVertexCount, RenderControl::GetPrimitiveCount(type, gVertexCount));
            break;
        case kIndexed:
        case kIndexedCounted:
            // The index stream is uploaded just before the draw that reads it.
            RenderControl::UploadIndexStream();
            RenderControl::RenderIndexedPrimitive(
                0, gIndexCount, 0, 0,
                kind == kIndexed ? gPrimitiveCount : RenderControl::GetPrimitiveCount(type, gIndexCount));
            break;
    }
}

ETTObject* Effect() {
    ETTObject* effect = ETTObject::GetCurrentETT();
    if (!effect) SYS_printf("Vexl::RenderMethod::Draw() Shader was not initialized!!!\n");
    return effect;
}

void Draw() {
    ETTObject* effect = Effect();
    if (!effect) return;
    const uint32_t opcode = OpcodeOf(gPC[0]);
    const DrawKind kind = KindOf(opcode);
    uint32_t passes = 0;
    effect->Begin(&passes, gpCurrentState);
    // The base is nonzero only when a skinned stream was set since the header, and it makes the
    // indices count from that stream's first vertex.
    if (kind == kIndexed || kind == kIndexedCounted) RenderControl::SetBaseVertexIndex(gSkinnedBase);
    for (uint32_t i = 0; i < passes; ++i) {
        effect->Pass(i, gpCurrentState);
        // Comes after Pass so that the record has the last word on the states it sets before the
        // draw.
        if (gpCurrentState) gpCurrentState->Apply();
        if (opcode == kRenderBlendIndexed && gPC[1] == 0) SYS_printf("PCode renderblendindexed error\n");
        DrawCall(kind);
    }
    effect->End();
}

void RunOne();

// The embedded instructions run in the first pass only: later passes find the program counter
// at the end mark. They all see the draw's parameter entry.
void DrawWithSetup() {
    ETTObject* effect = Effect();
    if (!effect) return;
    // Kept so gPC can be put back at the end: Run steps on by the length of the word at gPC, which
    // has to be the whole draw and not its end mark.
    uint32_t* const instruction = gPC;
    const DrawKind kind = KindOf(OpcodeOf(instruction[0]));
    uint32_t passes = 0;
    effect->Begin(&passes, gpCurrentState);
    // Moved once, before the loop, so only the first pass meets the embedded instructions. An
    // effect with no passes never runs them.
    gPC = instruction + 1;
    for (uint32_t i = 0; i < passes; ++i) {
        effect->Pass(i, gpCurrentState);
        while (*gPC && OpcodeOf(*gPC) != kEndSetup) {
            RunOne();
            gPC += LengthOf(*gPC);
        }
        // State and base vertex are applied after the embedded instructions because those may
        // replace gpCurrentState or set gSkinnedBase.
        if (gpCurrentState) gpCurrentState->Apply();
        if (kind == kIndexed || kind == kIndexedCounted) RenderControl::SetBaseVertexIndex(gSkinnedBase);
        DrawCall(kind);
    }
    effect->End();
    gPC = instruction;
}

// ---- matrix palettes and skinning ------------------------------------------------------------

// 129 blended bone matrices, each on 16 bytes; at most 128 are used.
alignas(16) float gMatrixPalette[129][16];
// Set by SetMatrixPalette and read by later palette instructions. Only the pointer is kept, so the
// table must outlive them.
const uint32_t* gBlendTable;
uint32_t gBlendEntries;
uint32_t gBlendCounts[3];  // from three matrices, from two, copied from one

// Palette entries a + b + c from the bone matrices of the current parameter. A blend entry's
// weights carry their bone index in their lowest 8 bits; an index past the bones reads the
// last bone rather than memory after them.
uint32_t BuildPalette() {
    const float* bones = static_cast<const float*>(gParam->mpData);
    const uint32_t numBones = gParam->mCount > 0 ? uint32_t(gParam->mCount) : 0;
    if (uintptr_t(bones) % 16 != 0) SYS_printf("Error -- Skinning output buffer must be 16 byte aligned\n");
    uint32_t total = gBlendCounts[0] + gBlendCounts[1] + gBlendCounts[2];
    total = std::min({total, gBlendEntries, 128u});
    if (!bones || !gBlendTable || numBones == 0) return 0;
    for (uint32_t i = 0; i < total; ++i) {
        const uint32_t* entry = gBlendTable + 4 * i;
        const uint32_t weights = i < gBlendCounts[0] ? 3 : i < gBlendCounts[0] + gBlendCounts[1] ? 2 : 1;
        float* out = gMatrixPalette[i];
        // The word 0x3F800005 names bone 5 and, read as a float, weighs about 1.0000006. The index
        // bits stay in the weight because they sit at the low end of the mantissa and hardly
        // change it.
        auto bone = [&](uint32_t w) { return bones + 16 * std::min(entry[w] & 0xFFu, numBones - 1); };
        if (weights == 1) {
            std::memcpy(out, bone(0), 64);
            continue;
        }
        float w[3];
        std::memcpy(w, entry, sizeof(w));
        for (int e = 0; e < 16; ++e) {
            float v = w[0] * bone(0)[e] + w[1] * bone(1)[e];
            if (weights == 3) v += w[2] * bone(2)[e];
            out[e] = v;
        }
    }
    return total;
}

// Matrices to use: the register count over 4, no more than the blend table holds.
uint32_t PaletteSize() {
    // A matrix takes four registers, so an operand of 80 asks for 20 matrices.
    uint32_t m = std::min(gPC[2] >> 2, gBlendEntries);
    if (m > 128) {
        SYS_printf("Exceeded max of 128 matrix pallets!\n");
        m = 128;
    }
    return m;
}

void SetMatrixPalette() {
    gBlendTable = static_cast<const uint32_t*>(gParam->mpData);
    gBlendEntries = gParam->mCount > 0 ? uint32_t(gParam->mCount) : 0;
    gBlendCounts[0] = gPC[1];
    gBlendCounts[1] = gPC[2];
    gBlendCounts[2] = gPC[3];
}

void SetPaletteConstants() {
    // The smaller of the two counts is used, so rows that this call did not build are not sent.
    const uint32_t m = std::min(PaletteSize(), BuildPalette());
    if (m) RenderControl::SetVertexShaderConstant(gPC[1], gMatrixPalette, 4 * m);
}

// For the processor: each matrix transposed so a point is (x, y, z, 1) times it.
void BuildSkinningPalette() {
    const uint32_t m = std::min(PaletteSize(), BuildPalette());
    for (uint32_t i = 0; i < m; ++i) {
        float* x = gMatrixPalette[i];
        // Starting at r + 1 swaps each pair once; going over the whole matrix would swap it back.
        for (int r = 0; r < 4; ++r)
            for (int c = r + 1; c < 4; ++c) std::swap(x[r * 4 + c], x[c * 4 + r]);
    }
}

// Transforms positions, and normals when lit, on the processor using the palette left by
// BuildSkinningPalette, which must therefore come earlier in the program. The source records are
// shared by all instances; only the vertex data handed to Lock depends on the instance.
void SetSkinnedStream() {
    const uint32_t stride = gPC[kStride], v = gPC[kVertices];
    const int32_t n = int32_t(gPC[kInstances]);
    auto* buffer = gPC[kBuffer] == kNone ? nullptr : AsPointer<SkinnedVertexBuffer>(gPC[kBuffer]);
    const uint32_t* source = gPC[kByIndex] == kNone ? nullptr : AsPointer<const uint32_t>(gPC[kByIndex]);
    if (!buffer || !source) return;
    // This bit of the vertex format tells whether there is a normal to transform; it also decides
    // the length of a source record and the shortest stride accepted.
    const bool lit = (gPC[kFormat] & 0x10) != 0;
    // A vertex too short for what is written is reported and left alone, vertex by vertex.
    if ((!lit && stride < 16) || (lit && stride <= 28)) {
        for (uint32_t i = 0; i < v; ++i)
            SYS_printf(lit ? "Vexl failed skinned lit sanity check\n" : "Vexl failed skinned sanity check\n");
        return;
    }
    // Instance 2 of 100 vertices with a stride of 32 starts 6400 bytes in. A negative instance
    // count means the data is not repeated per instance.
    const uint8_t* data = AsPointer<const uint8_t>(gPC[kData]) + (n < 0 ? 0 : uint64_t(gCurrentModelInstance) * v * stride);
    uint8_t* out = nullptr;
    const int32_t base = buffer->Lock(0, v * stride, &out, data);
    if (!out) return;
    gSkinnedBase = uint32_t(base);
    // Three components on every path: a fourth would overwrite the word after the position
    // (and the colour after the normal).
    const int components = 3;
    const uint32_t record = lit ? 8 : 4;
    for (uint32_t i = 0; i < v; ++i, source += record, out += stride) {
        float p[3];
        std::memcpy(p, source, sizeof(p));
        // The fourth word of a source record is the matrix index, not a coordinate.
        const float* m = gMatrixPalette[std::min(source[3], 128u)];
        float r[4];
        // The last row is added unscaled because the point's fourth component is 1. The normal
        // below leaves it out, since a direction must not be moved by the translation.
        for (int c = 0; c < 4; ++c) r[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
        std::memcpy(out, r, 4 * components);
        if (lit) {
            float nrm[3], q[4];
            std::memcpy(nrm, source + 4, sizeof(nrm));
            for (int c = 0; c < 4; ++c) q[c] = nrm[0] * m[c] + nrm[1] * m[4 + c] + nrm[2] * m[8 + c];
            // The normal sits at byte 16 and ends at byte 28, which is why a lit vertex needs a
            // stride above 28.
            std::memcpy(out + 16, q, 4 * components);
        }
    }
    buffer->Unlock();
    RenderControl::SetStreamSource(gPC[kStream], buffer);
}

typedef void (*Handler)();
Handler gHandlers[kNumOpcodes];

// Fills gHandlers while static objects are constructed, so Run must not be called from a static
// constructor that may come earlier; the entries would still be null.
struct HandlerTable {
    HandlerTable() {
        // Every entry starts as Invalid, so an opcode not named below prints a message instead of
        // calling through a null pointer.
        for (Handler& h : gHandlers) h = Invalid;
        for (uint32_t op : {1u, 3u, 14u, 15u}) gHandlers[op] = Nop;
        for (uint32_t op : {2u, 30u, 31u, 46u}) gHandlers[op] = SetVertexConstants;
        gHandlers[kSetStream] = SetStream;
        gHandlers[kSetHandBuiltStream] = SetHandBuiltStream;
        gHandlers[kSetIndexBuffer] = SetIndexBuffer;
        gHandlers[kSetHandBuiltIndexStream] = SetHandBuiltIndexStream;
        gHandlers[9] = gHandlers[32] = SetTexture;
        gHandlers[kSetStatePointer] = SetStatePointer;
        gHandlers[12] = gHandlers[35] = SetVertexMatrix;
        for (uint32_t op : {16u, 17u, 18u, 47u, 48u, 49u}) gHandlers[op] = Draw;
        for (uint32_t op : {19u, 20u, 21u, 37u, 38u, 39u}) gHandlers[op] = SetPaletteConstants;
        for (uint32_t op : {22u, 23u, 24u, 40u, 41u, 42u}) gHandlers[op] = BuildSkinningPalette;
        gHandlers[kSetMatrixPalette] = SetMatrixPalette;
        gHandlers[kSetSkinnedStream] = SetSkinnedStream;
        gHandlers[kSetState] = SetState;
        gHandlers[kSetLights] = SetLights;
        gHandlers[kSetWorldMatrix] = SetWorldMatrix;
        gHandlers[kSetViewMatrix] = SetViewMatrix;
        for (uint32_t op = 53; op <= 60; ++op) gHandlers[op] = SetTextureMatrix;
        gHandlers[kSetProjectionMatrix] = SetProjectionMatrix;
        gHandlers[kSetScreenWorldMatrix] = SetScreenWorldMatrix;
        for (uint32_t op = 64; op <= 67; ++op) gHandlers[op] = DrawWithSetup;
        gHandlers[kBeginTechnique] = BeginTechnique;
        gHandlers[70] = gHandlers[71] = SetPixelMatrix;
        gHandlers[72] = gHandlers[73] = SetPixelConstants;
        gHandlers[kSetHandBuiltSkinnedStream] = NotHandBuiltSkinning;
        gHandlers[kSetHandBuiltStreamByIndex] = SetHandBuiltStreamByIndex;
        gHandlers[kSetTextureFactor] = SetTextureFactor;
    }
} gHandlerTable;

void RunOne() {
    const uint32_t opcode = OpcodeOf(*gPC);
    (opcode < kNumOpcodes ? gHandlers[opcode] : Invalid)();
}

// ---- program checks ----------------------------------------------------------------------------

// Operand words each opcode reads (0 for those that read none or any).
uint32_t OperandsOf(uint32_t op) {
    switch (op) {
        case 2: case 30: case 31: case 46: case 72: case 73: case 9: case 32:
        case 19: case 20: case 21: case 37: case 38: case 39: case 22: case 23: case 24: case 40: case 41: case 42:
        case kSetLights:
            return 2;
        case 12: case 35: case 70: case 71: case kSetWorldMatrix: case kSetViewMatrix: case kSetProjectionMatrix:
        case kSetScreenWorldMatrix: case kSetTextureFactor: case 16: case 17: case 18: case 47: case 48: case 49:
            return 1;
        case kSetMatrixPalette:
            return 3;
        case kSetStream: case kSetHandBuiltStream: case kSetSkinnedStream:
            return 8;
        case kSetHandBuiltStreamByIndex:
            return 10;
        case kSetIndexBuffer:
            return 5;
        case kSetHandBuiltIndexStream:
            return 2;
        case kBeginTechnique:
            return 2;
        default:
            return (op >= 53 && op <= 60) ? 1 : 0;
    }
}

// Whether the instruction reads the current parameter entry.
bool ReadsCurrent(uint32_t op) {
    switch (op) {
        case 2: case 30: case 31: case 46: case 72: case 73: case 70: case 71: case 12: case 35: case 9: case 32:
        case kSetStatePointer: case kSetState: case kSetHandBuiltStream: case kSetHandBuiltIndexStream:
        case 19: case 20: case 21: case 37: case 38: case 39: case 22: case 23: case 24: case 40: case 41: case 42:
        case kSetMatrixPalette:
            return true;
        default:
            return false;
    }
}

// The parameter index the instruction names, or -1.
int64_t IndexOperand(const uint32_t* in) {
    const uint32_t op = OpcodeOf(in[0]);
    switch (op) {
        case kSetLights: case kSetWorldMatrix: case kSetViewMatrix: case kSetProjectionMatrix:
        case kSetScreenWorldMatrix: case kSetTextureFactor:
            return in[1];
        case kSetHandBuiltStreamByIndex:
            return in[kByIndex];
        default:
            return (op >= 53 && op <= 60) ? int64_t(in[1]) : -1;
    }
}

// Returns null when the instruction passes, otherwise the reason as text. The room is the number
// of words left in the enclosing program or draw, and entry is the parameter entry it would see,
// or -1 for a header.
const char* CheckInstruction(const uint32_t* in, uint32_t room, uint32_t parameters, int64_t entry) {
    const uint32_t length = LengthOf(in[0]), op = OpcodeOf(in[0]);
    // A length of 0 must be refused because the walk, here and in Run, would never move on. The
    // length tests come first since the later ones read operand words.
    if (length == 0 || length > room) return "an instruction runs past the program";
    if (op >= kNumOpcodes) return "an instruction has an unknown opcode";
    if (length < 1 + OperandsOf(op)) return "an instruction is shorter than its operands";
    if (ReadsCurrent(op) && (entry < 0 || entry >= int64_t(parameters)))
        return "an instruction reads a parameter the primitive does not have";
    const int64_t index = IndexOperand(in);
    if (index >= int64_t(parameters)) return "an instruction names a parameter the primitive does not have";
    if ((op == 9 || op == 32) && in[1] >= kNumTextureSlots) return "a texture instruction names a slot out of range";
    return nullptr;
}

}  // namespace

bool IsDraw(uint32_t opcode) {
    switch (opcode) {
        case 16: case 17: case 47: case 48: case 64: case 65: case 66: case 67:
            return true;
        default:
            return false;
    }
}

// Must be called before every Run, because Run leaves gParam moved on. The entries are not copied,
// so they have to stay valid until Run returns.
void SetPrimitive(VariableSlot* parameters) {
    gParamBase = gParam = parameters;
    for (TAR*& slot : gTextureSlots) slot = nullptr;
    // Entry 0 supplies the counts and is also the entry paired with the first instruction after
    // the header. Without data all counts are 0.
    const uint32_t* counts = parameters ? static_cast<const uint32_t*>(parameters[0].mpData) : nullptr;
    gVertexCount = counts ? counts[0] : 0;
    gIndexCount = counts ? counts[1] : 0;
    gPrimitiveCount = counts ? counts[2] : 0;
    gStaticFlag = counts ? counts[3] : 0;
}

// Drops what is remembered about values already sent. With gAmbientKnown false, the next ambient
// colour goes to the device even if it equals the last one.
void ForgetDeviceState() {
    gFogStart = gFogEnd = -1.0f;
    for (float& f : gFogInputs) f = -1.0f;
    gAmbientKnown = false;
}

// Executes one code segment. Lengths, operand counts and parameter indices are not tested here, so
// the program has to keep the rules CheckProgram looks for.
void Run(uint32_t* pc) {
    if (!pc || !gParamBase) return;
    gPC = pc;
    // The header runs outside the loop because it uses up no parameter entry: the first
    // instruction after it sees entry 0, the third sees entry 2.
    RunOne();
    gPC += LengthOf(*gPC);
    while (*gPC) {
        RunOne();
        gPC += LengthOf(*gPC);
        // Moves on for every instruction, even a draw that reads no parameter, so entries are
        // matched by position.
        ++gParam;
    }
}

// Expects segments of a header, instructions and a 0, with one more 0 after the last segment; a
// block holding a single 0 passes as empty. Returns null on success, otherwise the first problem
// found.
const char* CheckProgram(const uint32_t* block, uint32_t words, uint32_t parameters) {
    uint32_t at = 0;
    while (true) {
        if (at >= words) return "its program has no end";
        if (block[at] == 0) return nullptr;  // the block's closing 0
        if (OpcodeOf(block[at]) != kBeginTechnique) return "a code segment does not start with its header";
        if (const char* why = CheckInstruction(&block[at], words - at, parameters, -1)) return why;
        at += LengthOf(block[at]);
        // Counts entries the way Run moves gParam, one per instruction and starting again at 0 in
        // each segment.
        for (int64_t entry = 0;; ++entry) {
            if (at >= words) return "a code segment has no end";
            if (block[at] == 0) break;
            const uint32_t op = OpcodeOf(block[at]);
            if (op == kBeginTechnique) return "a code segment holds a second header";
            if (const char* why = CheckInstruction(&block[at], words - at, parameters, entry)) return why;
            if (op >= kRenderWithSetup && op <= kRenderIndexedCountedWithSetup) {
                // Embedded instructions up to the end mark, inside the draw; they all see the
                // draw's entry.
                const uint32_t end = at + LengthOf(block[at]);
                // The room passed on is measured to the end of the draw, so an embedded
                // instruction cannot reach into the one after it. The test against end comes
                // before the word is read.
                uint32_t e = at + 1;
                for (;; e += LengthOf(block[e])) {
                    if (e >= end) return "a draw's set-up has no end mark";
                    if (block[e] == 0 || OpcodeOf(block[e]) == kEndSetup) break;
                    const uint32_t inner = OpcodeOf(block[e]);
                    // A draw in here would start an effect inside the pass of the outer one, and a
                    // second header would reset the technique in mid-draw.
                    if (inner == kBeginTechnique || (inner >= 16 && inner <= 18) || inner == 47 || inner == 48 ||
                        inner == 49 || (inner >= 64 && inner <= 67))
                        return "a draw's set-up holds a draw";
                    if (const char* why = CheckInstruction(&block[e], end - e, parameters, entry)) return why;
                }
            }
            at += LengthOf(block[at]);
        }
        ++at;  // the segment's closing 0
    }
}

}  // namespace PCode
}  // namespace Vexl
