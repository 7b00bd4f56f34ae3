/*
 * Turns a detail level into effect switches and limits by reading the matching section of an ini
 * file over built-in defaults. A level load picks the level from the game rules, builds the path
 * and hands both to LoadLevelSettingsFrom, which resets, reads and finally applies the hardware's
 * stencil limit. The current object is reached through gLOD.
 */
#include "source/game_objects/special_effects/lod.h"

#include <cstdio>

#include "source/game_objects/fe/gameoptions.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/render_util/rendercapabilities.h"
#include "source/utilities/system_init/systemmanager.h"

LOD* gLOD = nullptr;

namespace {

// Indexed by the level enum, so the order must match kLevelOff to kLevelMax.
const char* const kSections[LOD::kNumLevels] = {"off", "low", "med", "high", "max"};

// An integer key is true when it is not 0; an absent key leaves the value.
void ReadSwitch(const IniLoadFile& ini, const char* section, const char* key, uint8_t* value) {
    int32_t v = 0;
    if (ini.GetInt(section, key, &v)) *value = v != 0;
}

}  // namespace

LOD::LOD() { gLOD = this; }

LOD::~LOD() {
    // A newer LOD may have taken over gLOD; destroying the older one must not clear it.
    if (gLOD == this) gLOD = nullptr;
}

void LOD::SystemInit() {
    m_skidsMinForce = 0.1f;
    m_carParticleBurnoutForce = 0.5f;
    m_carParticleDoRender = 1;
    m_worldParticle.SetDefaults();
}

const char* LOD::SectionName(int level) {
    SSASSERT(level >= 0 && level < kNumLevels, "bad level of detail %d", level);
    // The range is tested again because the assert can return, and a bad level would then index
    // past the table.
    return level >= 0 && level < kNumLevels ? kSections[level] : kSections[kLevelHigh];
}

void LOD::LoadLevelSettings() {
    CallTrace_Note("LOD::LoadLevelSettings");
    GameRules* rules = gameRules();
    // Without game rules the level is high.
    const int level = rules ? rules->GetDetailSettings()->mSpecialEffects : kLevelHigh;
    // The 16 extra bytes hold the 12 characters of the suffix and the terminator.
    char path[PathSystem::kPathSize + 16];
    std::snprintf(path, sizeof path, "%sVexl\\LOD.ini", GamePath(0));
    LoadLevelSettingsFrom(path, level);
}

void LOD::LoadLevelSettingsFrom(const char* fileName, int level) {
    const char* section = SectionName(level);
    // Keys missing from the section leave their fields alone, so without this reset the previous
    // level's values would show through.
    m_sunDoRender = 1;
    m_shadowsAllowStencil = 1;
    m_shadowsAllowSplat = 1;
    m_skidsDoGenerate = 1;
    m_skidsMinForce = 0.1f;
    m_skidsDoRender = 1;
    m_carParticleDoGenerateFull = 1;
    m_carParticleDoGenerateHalf = 1;
    m_carParticleBurnoutForce = 0.5f;
    m_carParticleDoRender = 1;
    {
        IniLoadFile ini(fileName);
        ReadSwitch(ini, section, "sun.doRender", &m_sunDoRender);
        ReadSwitch(ini, section, "shadows.allowStencil", &m_shadowsAllowStencil);
        ReadSwitch(ini, section, "shadows.allowSplat", &m_shadowsAllowSplat);
        ReadSwitch(ini, section, "skids.doGenerate", &m_skidsDoGenerate);
        ini.GetFloat(section, "skids.minForce", &m_skidsMinForce);
        ReadSwitch(ini, section, "skids.doRender", &m_skidsDoRender);
        ReadSwitch(ini, section, "carParticle.doGenerateFull", &m_carParticleDoGenerateFull);
        ReadSwitch(ini, section, "carParticle.doGenerateHalf", &m_carParticleDoGenerateHalf);
        ini.GetFloat(section, "carParticle.burnoutForce", &m_carParticleBurnoutForce);
        ReadSwitch(ini, section, "carParticle.doRender", &m_carParticleDoRender);
        m_worldParticle.ReadFromIni(ini, section);
    }
    // Stencil shadows need a stencil buffer in the race's display mode.
    if (!gRenderCaps.HasStencil(false)) m_shadowsAllowStencil = 0;
}
