/*
 * Keeps the scene's lighting as plain floats and fills it in two steps: SetDefaults gives every
 * value a start, then LoadLighting lays the level's file over it. The sun's place is settled
 * first, from the locator or the file, then mirrored if needed, and light 0 takes its direction
 * from the result. Loading leaves the other two lights alone; they change through the setters.
 * Most getters copy into the caller's array, while GetLight returns a reference into the table.
 */
#include "source/game_objects/special_effects/worldlightmanager.h"

#include <cmath>
#include <cstring>

#include "source/sim/gob_manager/bworld.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

void Set3(float* out, float a, float b, float c) {
    out[0] = a;
    out[1] = b;
    out[2] = c;
}

// Normalises in place; a zero vector stays as it is. The former length.
float Normalise(float* v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // The three quotients are worked out before Set3 writes, so v can be both source and target.
    if (length > 0.0f) Set3(v, v[0] / length, v[1] / length, v[2] / length);
    return length;
}

// A colour section: every component starts at 0 (alpha at 255), whatever the defaults were.
void ReadColour(const IniLoadFile& ini, const char* section, float* out, bool withAlpha) {
    // A missing key leaves its preset, so a file without a section turns even the white default
    // sky black, and a missing shadow colour becomes opaque black.
    int32_t red = 0, green = 0, blue = 0, alpha = 255;
    ini.GetInt(section, "red", &red);
    ini.GetInt(section, "green", &green);
    ini.GetInt(section, "blue", &blue);
    if (withAlpha) {
        ini.GetInt(section, "alpha", &alpha);
        WorldLightManager::ColourToFloat4(red, green, blue, alpha, out);
    } else {
        WorldLightManager::ColourToFloat3(red, green, blue, out);
    }
}

}  // namespace

// The defaults have to come first: position keys missing from the file leave their values
// untouched, and those of the previous level would otherwise stay.
void WorldLightManager::LevelInit() {
    SetDefaults();
    LoadLighting();
}

void WorldLightManager::SetDefaults() {
    m_loaded = false;
    Set3(m_ambientSky, 1.0f, 1.0f, 1.0f);
    Set3(m_ambientGround, 0.0f, 0.0f, 0.0f);
    Set3(m_sunPosition, 0.0f, 0.0f, 0.0f);
    m_shadowColour[0] = m_shadowColour[1] = m_shadowColour[2] = 0.0f;
    m_shadowColour[3] = 0.5f;
    // Not of unit length until LoadLighting normalises it to (0, 1, 0).
    Set3(m_carLightPosition, 0.0f, 9999.0f, 0.0f);
    for (WorldLight& light : m_lights) {
        Set3(light.colour, 0.0f, 0.0f, 0.0f);
        Set3(light.direction, 0.0f, 0.0f, 0.0f);
        light.intensity = 1.0f;
    }
    // Light 0 alone gets a direction, which LoadLighting falls back on when the sun has none.
    Set3(m_lights[0].direction, 1.0f, 0.0f, 0.0f);
}

// Gathers the inputs for the version below. Either manager may be null: no level or no sun locator
// means that the file's position is used, and no rules means no mirroring.
void WorldLightManager::LoadLighting() {
    LevelManager* level = levelManager();
    const LevelLocator* sun =
        level && level->getNumLocators(locatorTypeSun) > 0 ? level->GetLocator(locatorTypeSun, 0) : nullptr;
    GameRules* rules = gameRules();
    LoadLighting(BWorld_GetLevelDataPath("lighting.ini"), sun ? sun->position : nullptr,
                 rules && rules->IsMirrorMode());
}

void WorldLightManager::LoadLighting(const char* path, const float* sunLocator, bool mirrored) {
    IniLoadFile ini(path);
    ReadColour(ini, "ambientsky", m_ambientSky, false);
    ReadColour(ini, "ambientground", m_ambientGround, false);
    float sunColour[3];
    ReadColour(ini, "sun", sunColour, false);

    if (sunLocator) {
        // Only the locator's z is negated, so (10, 20, 30) becomes (10, 20, -30); the file's keys
        // are taken with their signs as written.
        Set3(m_sunPosition, sunLocator[0], sunLocator[1], -sunLocator[2]);
    } else {
        ini.GetFloat("sun", "position_x", &m_sunPosition[0]);
        ini.GetFloat("sun", "position_y", &m_sunPosition[1]);
        ini.GetFloat("sun", "position_z", &m_sunPosition[2]);
    }
    ini.GetFloat("sun", "carposition_x", &m_carLightPosition[0]);
    ini.GetFloat("sun", "carposition_y", &m_carLightPosition[1]);
    ini.GetFloat("sun", "carposition_z", &m_carLightPosition[2]);
    // Comes after both sources of the sun's position, so it applies to either, and before light
    // 0's direction is derived, so that the light is mirrored too.
    if (mirrored) {
        m_carLightPosition[0] = -m_carLightPosition[0];
        m_sunPosition[0] = -m_sunPosition[0];
    }
    // Despite its name this ends as a unit direction, whereas m_sunPosition keeps its length.
    Normalise(m_carLightPosition);
    ReadColour(ini, "shadowcolour", m_shadowColour, true);

    float direction[3];
    // Works on a copy so that the stored position is not normalised: a sun at (3, 4, 0) stays
    // there while light 0 gets (0.6, 0.8, 0).
    std::memcpy(direction, m_sunPosition, sizeof(direction));
    // A sun at the origin has no direction: light 0 keeps its default one.
    if (Normalise(direction) == 0.0f) std::memcpy(direction, m_lights[0].direction, sizeof(direction));
    SetLight(0, sunColour, 1.0f, direction);
    m_loaded = true;
}

// Accepts 0 to 2. A bad index is reported and also returned as false, because the callers still
// have to keep away from the table themselves.
bool WorldLightManager::ValidLight(int index) {
    const bool valid = index >= 0 && index < kLightNum;
    SSASSERT_EXPR(valid, "light <= kLightNum", "error .. exceeded max lights");
    return valid;
}

// Colour and direction must each point to three floats. The direction is stored as given, so a
// caller that wants unit length normalises it first. A bad index changes nothing.
void WorldLightManager::SetLight(int index, const float* colour, float intensity, const float* direction) {
    if (!ValidLight(index)) return;
    std::memcpy(m_lights[index].colour, colour, sizeof(m_lights[index].colour));
    std::memcpy(m_lights[index].direction, direction, sizeof(m_lights[index].direction));
    m_lights[index].intensity = intensity;
}

// A bad index yields light 0, so the reference is valid in every case. It refers to the live entry
// and shows later changes.
const WorldLight& WorldLightManager::GetLight(int index) const {
    return m_lights[ValidLight(index) ? index : 0];
}

void WorldLightManager::SetLightColour(int index, const float* colour) {
    if (ValidLight(index)) std::memcpy(m_lights[index].colour, colour, sizeof(m_lights[index].colour));
}

void WorldLightManager::GetAmbientSky(float* out) const { std::memcpy(out, m_ambientSky, sizeof(m_ambientSky)); }
void WorldLightManager::GetAmbientGround(float* out) const {
    std::memcpy(out, m_ambientGround, sizeof(m_ambientGround));
}
void WorldLightManager::GetSunPosition(float* out) const { std::memcpy(out, m_sunPosition, sizeof(m_sunPosition)); }
void WorldLightManager::GetCarLightPosition(float* out) const {
    std::memcpy(out, m_carLightPosition, sizeof(m_carLightPosition));
}
// Copies four floats, alpha included, where the other getters copy three; the caller's array has
// to be large enough.
void WorldLightManager::GetShadowColour(float* out) const {
    std::memcpy(out, m_shadowColour, sizeof(m_shadowColour));
}
void WorldLightManager::SetAmbientSky(const float* colour) { std::memcpy(m_ambientSky, colour, sizeof(m_ambientSky)); }
void WorldLightManager::SetAmbientGround(const float* colour) {
    std::memcpy(m_ambientGround, colour, sizeof(m_ambientGround));
}
// Moves only the stored position. Light 0 keeps its direction until SetLight is called.
void WorldLightManager::SetSunPosition(const float* position) {
    std::memcpy(m_sunPosition, position, sizeof(m_sunPosition));
}

// Divides without clamping: 51 gives 0.2, and 510 would give 2.
void WorldLightManager::ColourToFloat3(int red, int green, int blue, float* out) {
    out[0] = float(red) / 255.0f;
    out[1] = float(green) / 255.0f;
    out[2] = float(blue) / 255.0f;
}

void WorldLightManager::ColourToFloat4(int red, int green, int blue, int alpha, float* out) {
    ColourToFloat3(red, green, blue, out);
    out[3] = float(alpha) / 255.0f;
}
