/*
 * Turns the bytes of a lightglow.dat into drawable glows in two stages. FromFile checks the counts
 * and indexes and returns pointers into the file; Load then copies the values into lists of its
 * own, after which the file's bytes are no longer needed. An instance holds colour, size, blink
 * interval, texture and quad, while a light holds a position and the index of the instance it
 * shows. Draw walks the lights, so an instance that no light names is not drawn. Release empties
 * both lists and runs before each new load and on destruction.
 */
#include "source/game_objects/track/lightglow.h"

#include <cstring>

#include "cmn/tarn/print.h"
#include "cmn/tarn/shape.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/special_effects/lightglow.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/render_util/renderobject.h"
#include "vexl/immediate.h"
#include "vexl/rendercontext.h"
#include "vexl/tar.h"

namespace {

// Assembled byte by byte, so the address needs no alignment and the result does not depend on the
// host's byte order: 2C 01 00 00 reads as 300.
uint32_t Word(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// The bits are copied, not converted: 00 00 80 3F becomes 1.0. A pointer cast instead would break
// the aliasing rules and could misalign the read.
float Real(const uint8_t* at) {
    const uint32_t bits = Word(at);
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// Fills an instance from its 20-byte record, which must be readable in full. The corners are not
// set here: they come from the light records, which Load reads afterwards.
void MakeInstance(const uint8_t* record, void* shapes, LightGlow* glow) {
    static const float kUVs[6][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 1}, {1, 0}, {0, 0}};
    glow->m_flashPeriod = Real(record + 4);
    glow->m_height = glow->m_width = Real(record + 12);
    glow->m_red = record[0];
    glow->m_green = record[1];
    glow->m_blue = record[2];
    // The file stores transparency, so 55 becomes alpha 200.
    glow->m_alpha = uint8_t(255 - record[3]);
    glow->m_alpha01 = float(glow->m_alpha) / 255.0f;
    // Packed as alpha, red, green, blue from the top byte down: alpha 200 with red 10, green 255
    // and blue 255 gives 0xC80AFFFF.
    glow->m_colour = uint32_t(glow->m_alpha) << 24 | uint32_t(glow->m_red) << 16 | uint32_t(glow->m_green) << 8 |
                     glow->m_blue;
    // Entries 2 and 3 of the table are the same texture corner, so exchanging those two vertices
    // in Load needs no matching change here.
    for (int i = 0; i < 6; ++i) {
        glow->m_texCoords[i][0] = kUVs[i][0];
        glow->m_texCoords[i][1] = kUVs[i][1];
        glow->m_texCoords[i][2] = glow->m_texCoords[i][3] = 1.0f;
    }
    // Textures are made only when there is a device; without one the rest of the instance is still
    // filled in. A shape index the bank does not have is asserted and the instance gets no
    // texture.
    if (gVexlDev) {
        SHAPE* shape = static_cast<SHAPE*>(ShapeFile_GetEntry(shapes, Word(record + 16)));
        SSASSERT_EXPR(shape, "glowShape", "glowShape");
        if (shape) {
            glow->m_tar = new Vexl::TAR(shape);
            SSASSERT_EXPR(glow->m_tar, "instance.m_tar", "error.. INSTANCIATING LIGHT GLOW TAR");
        }
    }
    glow->m_hidden = false;
    glow->m_lastToggle = LightGlow_Now();
    glow->m_distanceFade = true;
}

}  // namespace

LightGlowData LightGlowData::FromFile(const uint8_t* file, uint32_t size) {
    LightGlowData view;
    // Both counts take 8 bytes, and stopping shorter files here also keeps the unsigned size - 8
    // below from wrapping.
    if (!file || size < 9) return view;
    // The room is divided rather than the count multiplied, so a huge count cannot overflow: a
    // file of 100 bytes allows (100 - 8) / 20 = 4 instances.
    const uint32_t instances = Word(file);
    // Counts that claim more records than the file holds, or a light showing an instance that
    // is not there, would read past the file or write past the instances: no glows then.
    if (instances > (size - 8) / kInstanceSize) {
        printf_Link("lightglow.dat: %u glow instances do not fit its %u bytes; no light glows\n", instances, size);
        return view;
    }
    // The light records start after both counts and the instances: 8 + 2 * 20 = 48 for two
    // instances, with the light count in the word before, at 44. The check above guarantees that
    // lightsAt does not exceed size.
    const uint32_t lightsAt = 8 + instances * kInstanceSize;
    const uint32_t lights = Word(file + lightsAt - 4);
    if (lights > (size - lightsAt) / kLightSize) {
        printf_Link("lightglow.dat: %u lights do not fit its %u bytes; no light glows\n", lights, size);
        return view;
    }
    for (uint32_t j = 0; j < lights; ++j) {
        const uint32_t instance = Word(file + lightsAt + j * kLightSize);
        if (instance >= instances) {
            printf_Link("lightglow.dat: light %u shows glow instance %u of %u; no light glows\n", j, instance, instances);
            return view;
        }
    }
    // The view is filled only after every check has passed, so a refused file returns zero counts
    // and null pointers. The pointers lead into the caller's file, which must outlive the view.
    view.instanceCount = instances;
    view.instances = file + 4;
    view.lightCount = lights;
    view.lights = file + lightsAt;
    return view;
}

TrackLightGlow::~TrackLightGlow() { Release(); }

// Being noexcept, a null from the tagged heap makes the whole new expression null and skips the
// constructor. Blocks from here must go back through the matching delete below.
void* TrackLightGlow::operator new(size_t size, const char* name, int memoryClass) noexcept {
    return ::operator new(size, name, memoryClass);
}

void TrackLightGlow::operator delete(void* block) { MemClass_Free(block); }

LightGlow* TrackLightGlow::GetInstance(int32_t i) const {
    return i >= 0 && i < m_instanceCount ? &m_instanceList[i] : nullptr;
}

// Null data returns before Release and leaves the earlier glows in place; a view with no records
// still counts as loaded. If a list cannot be allocated, m_loaded stays 0.
void TrackLightGlow::Load(const LightGlowData* data, void* glowShapes) {
    SSASSERT_EXPR(data, "data", "Invalid LightGlow Data file");
    if (!data) return;
    Release();
    if (gVexlDev) {
        SSASSERT_EXPR(ShapeFile_GetEntry(glowShapes, 0), "seclightGlowShape", "seclightGlowShape");
    }
    const int32_t instances = int32_t(data->instanceCount), lights = int32_t(data->lightCount);
    m_instanceList = new ("TrackLightGlow Instance List", CLASS_LEVEL) LightGlow[size_t(instances)];
    SSASSERT_EXPR(m_instanceList, "m_glowInstanceList", "error .. NULL m_lightGlow InstanceList instance list *ptr");
    if (!m_instanceList) return;
    // The count is set only once its list exists, so GetInstance cannot index a missing list; the
    // light count below follows the same rule.
    m_instanceCount = instances;
    for (int32_t i = 0; i < instances; ++i) MakeInstance(data->GetInstance(uint32_t(i)), glowShapes, &m_instanceList[i]);

    m_lightList = new ("TrackLightGlow Light List", CLASS_LEVEL) Light[size_t(lights)];
    SSASSERT_EXPR(m_lightList, "m_lightList", "error .. NULL m_lightList *ptr");
    if (!m_lightList) return;
    m_lightCount = lights;
    for (int32_t j = 0; j < lights; ++j) {
        const uint8_t* record = data->GetLight(uint32_t(j));
        Light& light = m_lightList[j];
        light.enabled = true;
        light.unused = 0;
        light.instance = int32_t(Word(record));
        light.value = Word(record + 4);
        for (int c = 0; c < 3; ++c) light.position[c] = Real(record + 8 + 4 * c);
        if (light.instance < 0 || light.instance >= m_instanceCount) {
            light.enabled = false;  // FromFile refuses such files; this only guards other callers
            continue;
        }
        // Lights sharing an instance share the quad written last.
        LightGlow& glow = m_instanceList[light.instance];
        // Each vertex takes 12 bytes from offset 20 of the light record: y of vertex 2 is at 20 +
        // 24 + 4 = 48.
        for (int v = 0; v < 6; ++v) {
            for (int c = 0; c < 3; ++c) glow.m_corners[v][c] = Real(record + 20 + 12 * v + 4 * c);
            glow.m_corners[v][3] = 1.0f;
        }
        // The file's triangles share their diagonal; the third and fourth make the quad's order.
        float third[4];
        std::memcpy(third, glow.m_corners[2], sizeof(third));
        std::memcpy(glow.m_corners[2], glow.m_corners[3], sizeof(third));
        std::memcpy(glow.m_corners[3], third, sizeof(third));
    }

    LightGlow_SetAdditiveState(this);
    m_loaded = 1;
}

// Depth writes are off while the glows are drawn and are switched on afterwards, whatever they
// were before. With no lights the render state is left untouched.
void TrackLightGlow::Draw(const float* orientation) {
    if (m_lightCount <= 0) return;
    static const float kDirection[3] = {0, 0, 1};
    if (gpVexlSingleDrawTex) gpVexlSingleDrawTex->SetGeoPrimState(*this);
    if (gVexlDisp) gVexlDisp->SetZWritesEnable(0);
    for (int32_t j = 0; j < m_lightCount; ++j) {
        const Light& light = m_lightList[j];
        if (light.enabled)
            m_instanceList[light.instance].Draw(gCameraDirectors[0], orientation, light.position, kDirection);
    }
    if (gVexlDisp) gVexlDisp->SetZWritesEnable(1);
}

// Can be called repeatedly: the pointers are nulled, and deleting null does nothing.
void TrackLightGlow::Release() {
    delete[] m_instanceList;  // each deletes its texture
    m_instanceList = nullptr;
    m_instanceCount = 0;
    delete[] m_lightList;
    m_lightList = nullptr;
    m_lightCount = 0;
    m_reserved = 0;
    m_loaded = 0;
}
