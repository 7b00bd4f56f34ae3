/*
 * Loads a car's glow sprites and light lists from its vehicle.ini, moves the listed bulbs with
 * their bones and draws the lists that are lit. Init reads the glow instances before the lists,
 * because a bulb is kept only if its glow id is below the number of instances read. Each frame
 * Update has to come before Render, since it writes the world positions and fade flags that Render
 * passes on. The lists refer to glows by id, so several bulbs may share one instance and its blink
 * timer.
 */
#include "source/game_objects/special_effects/lightglow.h"
#include "source/game_objects/car/vehiclelightglow.h"

#include <cstdio>
#include <cstring>

#include "cmn/tarn/shape.h"
#include "source/game_objects/car/vehiclehierachy.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/render_util/renderobject.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/immediate.h"
#include "vexl/rendercontext.h"
#include "vexl/tar.h"
#include "vexl/transform.h"

namespace {

// Indexed by LightType. These are also the ini section names that ReadLightList looks up, so
// changing a string changes which section is read.
const char* const kLightTypeNames[VehicleLightGlow::kLightNum] = {"brakelights", "coplights", "headlights",
                                                                   "reverselights"};
// One direction along z for each light type: -1 for brake and reverse lights, +1 for cop lights
// and headlights. Update does not rotate it with the car; Render passes it on as it stands.
const float kFacing[VehicleLightGlow::kLightNum][3] = {{0, 0, -1}, {0, 0, 1}, {0, 0, 1}, {0, 0, -1}};
// Cop lights alone keep their brightness at every angle. Render writes this over the glow's own
// glow_fadeonangle value.
const bool kFadeOnAngle[VehicleLightGlow::kLightNum] = {true, false, true, true};
const float kUVs[6][4] = {{0, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 0, 1, 1}, {0, 0, 1, 1}};

float Now() { return LightGlow_Now(); }

void BuildQuad(LightGlow* glow) {
    // The quad is centred on the origin, with the height along x and the width along z. A height
    // of 2 and a width of 4 give x from -1 to 1 and z from -2 to 2.
    const float x = glow->m_height / 2.0f, z = glow->m_width / 2.0f;
    const float corners[4][4] = {{-x, 0, -z, 1}, {-x, 0, z, 1}, {x, 0, z, 1}, {x, 0, -z, 1}};
    for (int v = 0; v < 6; ++v) std::memcpy(glow->m_corners[v], corners[v < 4 ? v : 0], sizeof(corners[0]));
    std::memcpy(glow->m_texCoords, kUVs, sizeof(kUVs));
}

}  // namespace

VehicleLightGlow::~VehicleLightGlow() {
    SSASSERT_EXPR(m_isEnabled == false, "m_isEnabled == false",
                  "error.. deleting VehicleLightGlow, without calling ::DeInit method prior");
    // The assertion only reports the missed DeInit; the instance list is still freed here so that
    // it does not leak.
    if (m_isEnabled || m_glowInstanceList) DeInit();
}

const char* VehicleLightGlow::GetLightTypeName(int lightType) {
    return lightType >= 0 && lightType < kLightNum ? kLightTypeNames[lightType] : nullptr;
}

const VehicleLightGlow::LightList* VehicleLightGlow::GetLightList(int lightType) const {
    return lightType >= 0 && lightType < kLightNum ? &m_lightList[lightType] : nullptr;
}

// Returns null before Init, after DeInit and for an id outside the list, so callers have to test
// the result.
const LightGlow* VehicleLightGlow::GetGlowInstance(int id) const {
    return m_glowInstanceList && id >= 0 && id < m_glowNum ? &m_glowInstanceList[id] : nullptr;
}

void VehicleLightGlow::Init(const char* vehicleName, VehicleHierachy* hierachy) {
    // With no device nothing is read and m_isEnabled is not set, which leaves a new object with no
    // glows to draw.
    if (!gVexlDev) return;
    SSASSERT(vehicleName, "error.. passed NULL vehicle name");
    SSASSERT(hierachy, "error.. passed NULL hierachy");
    if (!vehicleName || !hierachy) return;
    // A second Init starts afresh; without this the earlier instance list would be overwritten and
    // lost.
    if (m_isEnabled) DeInit();
    m_hierachy = hierachy;
    // The copy is cut to 31 characters and serves only the debug message in ReadGlows. The path
    // below uses the full name.
    std::snprintf(m_vehicleName, sizeof(m_vehicleName), "%s", vehicleName);
    VehicleManager* vehicles = vehicleManager();
    // The shape file belongs to the vehicle manager's resource, so DeInit drops the pointer
    // without freeing it. The common shapes have to be loaded before this call for the glows to
    // get textures.
    m_shapeFile = vehicles ? vehicles->GetResource()->GetCommonShapeFile() : nullptr;
    SSASSERT_EXPR(m_shapeFile || !gVexlDev, "m_shapeFile || !gVexlDev", "error.. COMMON LIGHT GLOW SHAPE FILE NOT LOADED");

    char path[PathSystem::kPathSize];
    const int written = std::snprintf(path, sizeof(path), "%s%s\\vehicle.ini", GamePath(8),
                                      vehicleName);
    // snprintf returns the length it needed, so a path that did not fit is never opened in its cut
    // form. The object is then enabled with no glows.
    if (written >= 0 && size_t(written) < sizeof(path)) {
        IniLoadFile ini(path);
        ReadGlows(ini);
        for (int type = 0; type < kLightNum; ++type) ReadLightList(ini, type);
    }

    LightGlow_SetAdditiveState(this);
    m_isEnabled = true;
}

// Fills the instance list from the sections lightglow0, lightglow1 and so on. The section number
// is the glow id that the light lists use.
void VehicleLightGlow::ReadGlows(const IniLoadFile& ini) {
    int32_t count = 0;
    ini.GetInt("lightglows", "glow_num", &count);
    // A negative count is refused like a missing one.
    if (count <= 0) return;
    // Only the bulbs of the light lists show glows: more than they can name would only take memory.
    if (count > kMaxGlows) {
        DEBUGPRINTF("%s: glow_num=%d is more than the %d glows the lights can show; reading %d\n", m_vehicleName,
                    int(count), int(kMaxGlows), int(kMaxGlows));
        // Four lists of seven bulbs make 28. With glow_num=40, sections 0 to 27 are read, and a
        // bulb that names glow 30 is later dropped by ReadLightList.
        count = kMaxGlows;
    }
    m_glowInstanceList = new ("VehicleLightGlow Instance List", CLASS_CARS) LightGlow[size_t(count)];
    SSASSERT(m_glowInstanceList, "error .. NULL m_lightGlow InstanceList instance list *ptr");
    if (!m_glowInstanceList) return;
    // Set only once the list exists, so a nonzero count implies an array to index.
    m_glowNum = count;
    for (int i = 0; i < m_glowNum; ++i) {
        LightGlow& instance = m_glowInstanceList[i];
        char section[32];
        std::snprintf(section, sizeof(section), "lightglow%d", i);
        ini.GetFloat(section, "glow_sizex", &instance.m_height);
        ini.GetFloat(section, "glow_sizey", &instance.m_width);
        // Read as the seconds between the blink's toggles.
        ini.GetFloat(section, "glow_flashfreq", &instance.m_flashPeriod);
        int32_t fade = 0, red = 0, green = 0, blue = 0, alpha = 0;
        ini.GetInt(section, "glow_fadeonangle", &fade);
        ini.GetInt(section, "glow_red", &red);
        ini.GetInt(section, "glow_green", &green);
        ini.GetInt(section, "glow_blue", &blue);
        ini.GetInt(section, "glow_alpha", &alpha);
        char shapeName[32] = {};
        ini.GetString(section, "glow_shape", shapeName, sizeof(shapeName));
        instance.m_fadeOnAngle = fade != 0;
        // The casts keep the low eight bits: 255 stays 255, but 300 becomes 44.
        instance.m_red = uint8_t(red);
        instance.m_green = uint8_t(green);
        instance.m_blue = uint8_t(blue);
        instance.m_alpha = uint8_t(alpha);
        instance.m_alpha01 = float(instance.m_alpha) / 255.0f;
        // Packed with alpha in the top byte, then red, green and blue: alpha 128, red 255, green
        // 64 and blue 0 give 0x80FF4000.
        instance.m_colour = uint32_t(instance.m_alpha) << 24 | uint32_t(instance.m_red) << 16 |
                            uint32_t(instance.m_green) << 8 | instance.m_blue;
        // Has to follow the reading of the two sizes, from which the corners are computed.
        BuildQuad(&instance);
        SHAPE* shape = m_shapeFile && shapeName[0] ? SHAPE_locate(m_shapeFile, shapeName) : nullptr;
        SSASSERT(shape, "error.. LIGHT GLOW SHAPE NOT FOUND");
        if (shape) {
            // The instance owns this texture, while the shape it is built from stays in the shared
            // file.
            instance.m_tar = new Vexl::TAR(shape);
            SSASSERT_EXPR(instance.m_tar, "instance.m_tar", "error.. INSTANCIATING LIGHT GLOW TAR");
        }
        instance.m_hidden = false;
        instance.m_lastToggle = Now();
    }
}

// Keys count from 1 and list entries from 0. Needs m_hierachy and m_glowNum to be set already.
void VehicleLightGlow::ReadLightList(const IniLoadFile& ini, int lightType) {
    SSASSERT_EXPR(lightType >= 0 && lightType < kLightNum, "lightType <= kLightNum",
                  "error.. light type out of range: unknown light type");
    if (lightType < 0 || lightType >= kLightNum) return;
    LightList& list = m_lightList[lightType];
    // Clears the lit state as well, so a list with no bulbs in the ini ends up empty and off.
    list = LightList();
    const char* lightTypeName = kLightTypeNames[lightType];
    int32_t count = 0;
    ini.GetInt(lightTypeName, "glow_num", &count);
    if (count <= 0) return;
    SSASSERT_EXPR(count <= kMaxLightListBulbs, "lightList.m_glowNum <= kMaxLightListBulbs",
                  "error.. ADDING TO MANY LIGHTGLOWS TO LIGHT DEFINTION");
    // The table holds seven bulbs; the rest are left out.
    if (count > kMaxLightListBulbs) count = kMaxLightListBulbs;
    std::memcpy(list.m_facing, kFacing[lightType], sizeof(list.m_facing));
    for (int j = 1; j <= count; ++j) {
        char key[32];
        char boneName[256] = "unknown.bone";
        std::snprintf(key, sizeof(key), "attach_bone%d", j);
        ini.GetString(lightTypeName, key, boneName, sizeof(boneName));
        int32_t glowId = 0;
        std::snprintf(key, sizeof(key), "attach_glow%d", j);
        ini.GetInt(lightTypeName, key, &glowId);
        // Render indexes the instance list with this id unchecked, so bad ids have to stop here.
        // With four glows, ids 0 to 3 pass and 4 is dropped; with none, every bulb is dropped.
        const bool known = glowId >= 0 && glowId < m_glowNum;
        SSASSERT_EXPR(known, "lightList.m_glowId[ix] <= m_glowNum",
                      "error.. ATTACHING AN UNKOWN LIGHT GLOW TO AN ATTACHMENT BONE");
        if (!known) continue;
        int bone = m_hierachy->GetBoneIdByName(boneName);
        // A bone name that is not found puts the bulb on bone 0 instead of losing it.
        if (bone < 0) bone = 0;
        m_hierachy->AttachBone(bone);
        // Counts the bulbs kept, not the keys read: if the second of three is refused, bulbs 1 and
        // 3 fill entries 0 and 1, with no gap.
        const int ix = list.m_glowNum++;
        list.m_attachBone[ix] = bone;
        list.m_glowId[ix] = glowId;
    }
    list.m_hasGlows = list.m_glowNum > 0;
}

void VehicleLightGlow::DeInit() {
    if (m_glowInstanceList) {
        delete[] m_glowInstanceList;  // each glow deletes its texture
    }
    m_glowInstanceList = nullptr;
    m_glowNum = 0;
    // The lists have to go with the instances, as their ids would otherwise index a freed array.
    for (LightList& list : m_lightList) list = LightList();
    m_shapeFile = nullptr;
    m_isEnabled = false;
}

void VehicleLightGlow::Update(const float* carMatrix) {
    if (!m_hierachy || !carMatrix) return;
    Vexl::Transform car;
    car.BuildMatrix(carMatrix);
    GameRules* rules = gameRules();
    const bool mirrored = rules && rules->IsMirrorMode();
    for (int type = 0; type < kLightNum; ++type) {
        LightList& list = m_lightList[type];
        for (int j = 0; j < list.m_glowNum; ++j) {
            float rotation[9], position[3];
            m_hierachy->GetBoneTransform(list.m_attachBone[j], rotation, position);
            // The flip is done in the car's own space, before the car matrix: x 0.6 becomes -0.6.
            // Flipping afterwards would mirror the bulb about the world's origin.
            if (mirrored) position[0] = -position[0];
            car.TransformPoint(position, list.m_worldPosition[j]);
        }
        list.m_fadeOnAngle = kFadeOnAngle[type];
    }
}

void VehicleLightGlow::Render(SSCameraDirector* camDir, const float* viewMatrix) {
    if (m_glowNum <= 0 || !m_glowInstanceList) return;
    Apply();
    if (gpVexlSingleDrawTex) gpVexlSingleDrawTex->SetGeoPrimState(*this);
    // Depth writes are off so that a sprite's quad does not hide glows or other things drawn
    // behind it later. They are switched on again at the end, whatever they were before.
    if (gVexlDisp) gVexlDisp->SetZWritesEnable(0);
    for (const LightList& list : m_lightList) {
        if (!list.m_hasGlows || list.m_state != 1) continue;
        for (int j = 0; j < list.m_glowNum; ++j) {
            LightGlow& instance = m_glowInstanceList[list.m_glowId[j]];
            // Two lists may share an instance, so the flag is set just before each draw and not
            // once per glow.
            instance.m_fadeOnAngle = list.m_fadeOnAngle;
            instance.DrawAttached(camDir, viewMatrix, list.m_worldPosition[j], list.m_facing);
        }
    }
    if (gVexlDisp) gVexlDisp->SetZWritesEnable(1);
}

void VehicleLightGlow::SetLightState(int lightType, int state) {
    if (lightType < 0 || lightType >= kLightNum) return;
    LightList& list = m_lightList[lightType];
    // A repeated state returns before the timer is touched; otherwise a caller that sets it every
    // frame would keep restarting the blink.
    if (list.m_state == state) return;
    list.m_state = state;
    const float now = Now();
    // Restarts the blink from the moment of the switch. A glow shared with another list restarts
    // there too.
    for (int j = 0; j < list.m_glowNum; ++j)
        if (m_glowInstanceList) m_glowInstanceList[list.m_glowId[j]].m_lastToggle = now;
}
