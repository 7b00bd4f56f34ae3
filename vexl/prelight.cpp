// Walks over a model's render-method instances: re-uploading morphed static streams, and baking
// directional lights into vertex colours.
#include <cmath>
#include <cstring>

#include "cmn/tarn/print.h"
#include "port/d3d8/d3d8.h"
#include "vexl/buffermanager.h"
#include "vexl/ettobject.h"
#include "vexl/model.h"
#include "vexl/pcode.h"
#include "vexl/print.h"
#include "vexl/rendermethod.h"

namespace Vexl {

namespace {

const uint32_t kNone = 0xFFFFFFFFu;
// Word positions inside a stream-setting instruction, counted from its opcode word.
enum { kStride = 2, kFormat = 3, kBuffer = 4, kData = 6, kVertices = 7, kInstances = 8 };

uint32_t Low16(uint32_t w) { return w & 0xFFFF; }
template <typename T>
T* AsPointer(uint32_t word) {
    return reinterpret_cast<T*>(uintptr_t(word));
}

float Clamp1(float v) { return v > 1.0f ? 1.0f : v; }

// Every render-method instance of the model's shown groups, as Draw meets them, with the
// model's instance current. The visit returns false to stop.
template <typename F>
bool ForEachInstance(Model* model, F visit) {
    uint32_t* p = model->mpDrawList;
    if (!p) return true;
    // Each group is three header words followed by p[2] words of pairs, with the instance in the
    // second word of a pair. The first group's key is kept because the list goes on only while
    // later keys are above it.
    const uint32_t first = Low16(p[0]);
    uint32_t group = 0;
    do {
        const uint32_t n = p[2];
        p += 3;
        const bool shown =
            !model->mpPartStates || group > model->mNumParts || ModelPart::IsShown(&model->mpPartStates[group]);
        // With n = 4 this reads the instances at p[1] and p[3]; an odd last word is ignored.
        if (shown)
            for (uint32_t i = 0; i + 1 < n; i += 2) {
                void* instance = AsPointer<void>(p[i + 1]);
                if (!MethodOf(instance)) continue;
                // PreLightGeometry reads this global to choose which copy of the vertices to
                // light, so it must be set before the visit. It keeps its value after the walk.
                gCurrentModelInstance = model->mTextureSlot;
                if (!visit(instance)) return false;
            }
        // Hidden groups are stepped over and counted too, so that group stays in step with
        // mpPartStates.
        p += n;
        ++group;
    } while (Low16(*p) > first && Low16(*p) != Model::kCallMark);
    return true;
}

// Baking reads the normal and rewrites the diffuse colour, so a format must carry both.
bool Interleaved(uint32_t format) {
    return format && (format & D3DFVF_NORMAL) && (format & D3DFVF_DIFFUSE);
}

}  // namespace

// ---- colours and lights ----------------------------------------------------------------------

FloatColour FloatColour::FromPacked(uint32_t c) {
    const float k = 0.003921569f;
    return {float(c >> 24) * k, float((c >> 16) & 255) * k, float((c >> 8) & 255) * k, float(c & 255) * k};
}
// Clamps only from above; a negative channel lives on until ToPacked raises it to 0.
FloatColour FloatColour::AddClamped(const FloatColour& o) const {
    return {Clamp1(a + o.a), Clamp1(r + o.r), Clamp1(g + o.g), Clamp1(b + o.b)};
}
FloatColour FloatColour::Modulate(const FloatColour& o) const { return {a * o.a, r * o.r, g * o.g, b * o.b}; }
// Alpha is left alone, so the strength of a light changes only its red, green and blue.
FloatColour FloatColour::Scaled(float f) const { return {a, Clamp1(r * f), Clamp1(g * f), Clamp1(b * f)}; }
// Rounds to nearest, halves away from zero: 0.5 gives 127.5 and packs as 128.
uint32_t FloatColour::ToPacked() const {
    auto channel = [](float v) {
        const long n = std::lround(v * 255.0f);
        return uint32_t(n < 0 ? 0 : n > 255 ? 255 : n);
    };
    return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

void LightBlock::GetDirection(int light, float* x, float* y, float* z) const {
    if (light < 0 || light > 2) {
        SYS_printf("Vexl::LightBlock::GetDirection() - lightIndex out of range");
        *x = *y = *z = 0.0f;
        return;
    }
    *x = mDirectionX[light];
    *y = mDirectionY[light];
    *z = mDirectionZ[light];
}

// Colours are stored red, green, blue, alpha, while FloatColour starts with alpha, hence index 3
// first. A bad index is logged and yields all zeros.
void LightBlock::GetColour(int light, FloatColour* colour) const {
    if (light < 0 || light > 2) {
        SYS_printf("Vexl::LightBlock::GetColour() - lightIndex out of range");
        *colour = {0, 0, 0, 0};
        return;
    }
    *colour = {mColour[light][3], mColour[light][0], mColour[light][1], mColour[light][2]};
}

void LightBlock::GetLight(int light, float* direction, FloatColour* colour) const {
    GetDirection(light, &direction[0], &direction[1], &direction[2]);
    GetColour(light, colour);
}

void LightBlock::GetAmbient(FloatColour* colour) const { *colour = {mAmbient[3], mAmbient[0], mAmbient[1], mAmbient[2]}; }

// ---- the model's walks ------------------------------------------------------------------------

void Model::ReuploadMorphedStreams(const char* command) {
    if (!command || std::strcmp(command, "Morph") != 0) return;
    ForEachInstance(this, [](void* instance) {
        MethodOf(instance)->ReuploadStreams(instance);
        return true;
    });
}

// Returns false as soon as one instance can't be lit; instances visited before it keep their baked
// colours.
bool Model::PreLight(const LightBlock& lights) {
    return ForEachInstance(this, [&](void* instance) { return PreLightGeometry(instance, lights); });
}

// Finds the stream instructions in the pcode of each computation the instance can select and
// lights their vertices. Instances with nothing to light return true so that the walk goes on.
bool Model::PreLightGeometry(void* instance, const LightBlock& lights) {
    RenderMethod* method = MethodOf(instance);
    if (!method || !method->myETT || !method->myPCodeToUse) return true;
    VariableSlot* slots = SlotsOf(instance);
    uint32_t last = 0;
    // Without a selector only computation 0 is lit. With one, everything up to and including mMax
    // is, cut off by the number of computations: mMax = 2 with two computations lights 0 and 1.
    if (method->mySelectorParameter >= 0) {
        const auto* index = static_cast<const ComputationIndex*>(slots[method->mySelectorParameter].mpData);
        if (!index) {
            SYS_printf("Pipeline Error - No computation index pointer generated\n");
            return true;
        }
        last = index->mMax > 0 ? uint32_t(index->mMax) : 0;
    }
    const uint32_t i = gCurrentModelInstance;
    // One stream instruction; false stops the whole walk.
    auto light = [&](uint32_t* in) {
        const uint32_t op = PCode::OpcodeOf(*in);
        if (op != PCode::kSetStream && op != PCode::kSetSkinnedStream) return true;
        const uint32_t format = in[kFormat], stride = in[kStride], v = in[kVertices];
        const int32_t n = int32_t(in[kInstances]);
        // Bytes in one instance's copy of the vertices, worked out in 64 bits so that the product
        // can't wrap before the size test below.
        const uint64_t b = uint64_t(v) * stride;
        if (!Interleaved(format)) {
            SYS_printf("Vexl Assert -- Model::PreLight may only be called on interleaved data\n");
            return false;
        }
        uint8_t* data = AsPointer<uint8_t>(in[kData]);
        if (!data || b > 0x7FFFFFFFu) return true;
        if (op == PCode::kSetStream) {
            if (in[kBuffer] == kNone || !in[kBuffer]) return true;
            // With n above 0 the stream holds one copy per model instance, and an instance past
            // the last copy has nothing to light. Otherwise a single copy is shared and entry 0 is
            // used.
            if (n > 0 && i >= uint32_t(n)) return true;
            auto* table = AsPointer<VexlInternal::JumpTableEntry>(in[kBuffer]);
            const VexlInternal::JumpTableEntry& entry = table[n > 0 ? i : 0];
            if (!entry.mpBuffer) return true;
            // Copies lie back to back: 100 vertices of 36 bytes make b = 3600, so instance 2
            // starts at byte 7200.
            const uint8_t* source = data + (n < 1 ? 0 : uint64_t(i) * b);
            uint8_t* into = nullptr;
            if (!entry.mpBuffer->Lock(entry.mStartVertex * stride, uint32_t(b), &into, 0) || !into) return true;
            // PreLightVertex writes only the four colour bytes, so positions, normals and the rest
            // must be copied first. Colours are read from the source data, which stays unlit, so
            // baking again starts from the original colours.
            std::memcpy(into, source, size_t(b));
            // The result is held so that the buffer is unlocked on failure too.
            const bool ok = PreLightVertices(source, into, v, stride, format, lights);
            entry.mpBuffer->Unlock();
            return ok;
        }
        if (n > 0 && i >= uint32_t(n)) return true;
        // Skinned streams are lit in place: the baked colour replaces the one it was computed
        // from, and a later pass starts from the baked value.
        uint8_t* vertices = data + (n > 0 ? uint64_t(i) * b : 0);
        if (n >= 0)
            LevelPrintf(0, "WARNING -- Morphing colours after baking lighting will stomp the colours in the vertices!!!\n");
        return PreLightVertices(vertices, vertices, v, stride, format, lights);
    };
    const uint32_t computations = method->myETT->GetNumComputations();
    for (uint32_t c = 0; c <= last && c < computations; ++c) {
        uint32_t* segment = method->myPCodeToUse[c];
        if (!segment) continue;
        // Starts past the segment's first instruction and runs to a zero word.
        for (uint32_t* at = segment + PCode::LengthOf(*segment); *at; at += PCode::LengthOf(*at)) {
            const uint32_t op = PCode::OpcodeOf(*at);
            if (op == PCode::kRenderWithSetup || op == PCode::kRenderIndexedWithSetup) {
                uint32_t* end = at + PCode::LengthOf(*at);
                // These instructions carry their setup inside their own length, so streams set
                // there are reached only by this inner walk, which starts one word in and stops at
                // the end mark, a zero word or the instruction's end.
                for (uint32_t* e = at + 1; e < end && *e && PCode::OpcodeOf(*e) != PCode::kEndSetup;
                     e += PCode::LengthOf(*e))
                    if (!light(e)) return false;
            } else if (!light(at)) {
                return false;
            }
        }
    }
    return true;
}

bool Model::PreLightVertices(const uint8_t* source, uint8_t* destination, uint32_t count, uint32_t stride,
                             uint32_t format, const LightBlock& lights) {
    if (!(format & D3DFVF_NORMAL)) {
        SYS_printf("Vexl Assert -- Vertices must have normals to bake lighting!!!\n");
        return false;
    }
    if (!(format & D3DFVF_XYZ)) {
        SYS_printf("Vexl Assert -- No coordinates in this interleaved vertex array -- illegal!!!\n");
        return false;
    }
    // One blend weight after the 12 bytes of position moves the normal from 12 to 16 and the
    // colour, which follows the 12-byte normal, from 24 to 28.
    const bool blended = (format & D3DFVF_XYZB1) == D3DFVF_XYZB1;
    const uint32_t normal = blended ? 16 : 12, colour = blended ? 28 : 24;
    // A stride too small for the colour would read and write into the next vertex.
    if (stride < normal + 1 || stride < colour + 1) {
        SYS_printf("Vexl Assert -- Internal Vexl Error -- potential array overrun\n");
        return false;
    }
    for (uint32_t k = 0; k < count; ++k, source += stride, destination += stride)
        PreLightVertex(source, destination, normal, colour, lights);
    return true;
}

// Sums the three lights, multiplies by the vertex's own colour, then adds ambient, which the
// vertex colour therefore doesn't tint. For a red of 128, one light of red 1.0 at dot 0.5 and
// ambient 0.2: 128 * 0.5 + 51 = 115.
void Model::PreLightVertex(const uint8_t* source, uint8_t* destination, uint32_t normalOffset, uint32_t colourOffset,
                           const LightBlock& lights) {
    float n[3];
    // Copied out bytewise because a vertex pointer need not be aligned for floats.
    std::memcpy(n, source + normalOffset, sizeof n);
    uint32_t packed;
    std::memcpy(&packed, source + colourOffset, 4);
    FloatColour sum{0, 0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        float d[3];
        FloatColour c;
        lights.GetLight(k, d, &c);
        if (d[0] == 0.0f && d[1] == 0.0f && d[2] == 0.0f)
            SYS_printf("Vexl Assert -- Light direction may not be set to 0,0,0\n");
        // The normal is used as stored, neither transformed nor normalised, so light directions
        // must be in the same space as the vertices.
        float dot = d[0] * n[0] + d[1] * n[1] + d[2] * n[2];
        // A surface facing away gets no colour from this light, rather than taking some from the
        // others.
        if (dot < 0.0f) dot = 0.0f;
        sum = sum.AddClamped(c.Scaled(dot));
    }
    FloatColour ambient;
    lights.GetAmbient(&ambient);
    const uint32_t out = sum.Modulate(FloatColour::FromPacked(packed)).AddClamped(ambient).ToPacked();
    std::memcpy(destination + colourOffset, &out, 4);
}

}  // namespace Vexl
