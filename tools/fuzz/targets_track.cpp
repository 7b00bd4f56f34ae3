// Fuzz targets of the track's files: the table of tracks, a level's drive and start positions, a
// compartment's light glows and a particle file.
#include <string>

#include "port/win/win.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/carparticles.h"
#include "source/game_objects/special_effects/particleeffect.h"
#include "source/game_objects/special_effects/particlemanager.h"
#include "source/game_objects/track/lightglow.h"
#include "source/game_objects/track/streamer.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/memory/memclass.h"
#include "tools/datakit/lib/carfx.h"
#include "tools/datakit/lib/particles.h"
#include "tools/datakit/lib/trackfiles.h"
#include "tools/fuzz/env.h"

namespace {

using fuzz::Bytes;

void Quiet() {
    fuzz::StartFileSystem();
}

std::vector<Bytes> TracksSeeds() {
    std::vector<datakit::TrackRecord> tracks = datakit::DemoTracks();
    tracks[3].loop.reset();
    tracks[3].name = "averyveryverylongname";
    return {fuzz::ToBytes(datakit::IniText(datakit::TracksIni(tracks)))};
}

// Tracks.ini into the table, every record then made current.
FUZZ_TARGET(tracksini, "tracksini", TracksSeeds) {
    if (!fuzz::StartSystems()) return;
    const std::string name = fuzz::PutFile("Tracks.ini", data, size);
    IniCache_Flush();
    TrackManager manager;
    manager.ReadTable(name.c_str());
    for (int i = 0; i <= manager.GetTrackCount(); ++i) manager.SetCurrentTrack(i);
    IniCache_Flush();
}

std::vector<Bytes> DriveSeeds() {
    std::vector<datakit::IniSection> extra = {
        {"Tree-1Event-1", {{"startNode", "1"}}},
        {"effects1", {{"BaseEqSun", "0"}, {"sunFogColorR", "300"}, {"baseFogDensity", "0.1"}}},
    };
    return {fuzz::ToBytes(datakit::IniText(datakit::DrivePathIni(4, {1, 2, 3, 4}, extra))),
            fuzz::ToBytes(datakit::IniText(datakit::DrivePathIni(60, {})))};
}

// drvpath.ini into the streamer's slots.
FUZZ_TARGET(drvpath, "drvpath", DriveSeeds) {
    if (!fuzz::StartSystems()) return;
    const std::string name = fuzz::PutFile("drvpath.ini", data, size);
    IniCache_Flush();
    auto* streamer = new Streamer;
    if (streamer->ReadDrive(name.c_str())) streamer->LevelReset();
    delete streamer;
    IniCache_Flush();
}

std::vector<Bytes> StartPositionSeeds() {
    std::vector<datakit::StartPositionRec> partial = datakit::DemoStartPositions();
    partial[2].orientation.reset();
    return {fuzz::ToBytes(datakit::IniText(datakit::StartPositionsIni(datakit::DemoStartPositions()))),
            fuzz::ToBytes(datakit::IniText(datakit::StartPositionsIni(partial, 3)))};
}

// startpositions.ini into the first eight grid entries, per entry and all from the first.
FUZZ_TARGET(startpositions, "startpositions", StartPositionSeeds) {
    Quiet();
    const std::string name = fuzz::PutFile("startpositions.ini", data, size);
    IniCache_Flush();
    auto* cars = new CarManager;
    cars->ReadStartPositionsIni(name.c_str());
    GameRules_SetGlobalFlag(1);
    cars->ReadStartPositionsIni(name.c_str());
    GameRules_SetGlobalFlag(0);
    delete cars;
    IniCache_Flush();
}

std::vector<Bytes> GlowSeeds() {
    datakit::LightGlowInstanceRec blinking;
    blinking.blink = 0.5f;
    blinking.transparency = 55;
    return {datakit::WriteLightGlowData(2, {{{1, 2, 3}}, {{4, 5, 6}}}), datakit::WriteLightGlowData(0, {}),
            datakit::WriteLightGlowData({{}, blinking}, {{{1, 2, 3}, 1}, {{4, 5, 6}, 0}, {{7, 8, 9}, 1}})};
}

// lightglow.dat seen through its counts and indexes; what it admits is loaded into glows.
FUZZ_TARGET(lightglow, "lightglow", GlowSeeds) {
    static bool heap = MemClass_InitHeap();
    (void)heap;
    if (CLASS_LEVEL < 0) MemClass_Create(0x400000, "MB_LEVEL", &CLASS_LEVEL, false);
    Quiet();
    Bytes copy(data, data + size);
    const LightGlowData view = LightGlowData::FromFile(copy.empty() ? nullptr : copy.data(), uint32_t(size));
    volatile uint32_t sum = 0;
    for (uint32_t i = 0; i < view.instanceCount; ++i)
        for (int b = 0; b < LightGlowData::kInstanceSize; ++b) sum = sum + view.GetInstance(i)[b];
    for (uint32_t j = 0; j < view.lightCount; ++j)
        for (int b = 0; b < LightGlowData::kLightSize; ++b) sum = sum + view.GetLight(j)[b];
    // Bounded so that a huge count the file really holds does not exhaust the level's class.
    if (view.instanceCount > 4096 || view.lightCount > 4096) return;
    TrackLightGlow glows;
    glows.Load(&view, nullptr);
    glows.Release();
}

}  // namespace

namespace {

std::vector<Bytes> ParticleSeeds() {
    datakit::ParticleFileSpec many = datakit::DemoParticles();
    for (int i = 0; i < 4; ++i) many.emitters.push_back(many.emitters[i % 2]);
    many.emitters[2].children = {0, 1, 3, 7};
    many.emitters[3].effects = {0, 0, 0, 0, 0, 0};
    return {datakit::ParticleFileBuild(datakit::DemoParticles()), datakit::ParticleFileBuild(many)};
}

// A particle file parsed into a manager, its emitters run for a few steps.
FUZZ_TARGET(particlempb, "particlempb", ParticleSeeds) {
    static bool heap = MemClass_InitHeap();
    (void)heap;
    // The manager's effects and emitters come from the level's class.
    if (CLASS_LEVEL < 0) MemClass_Create(0x400000, "MB_LEVEL", &CLASS_LEVEL, false);
    Quiet();
    ParticleManager manager(nullptr, uint32_t(CLASS_LEVEL));
    manager.Parse(data, uint32_t(size));
    manager.ActivateAll();
    for (int i = 0; i < 3; ++i) manager.Update(true);
    for (int i = 0; i < manager.GetNumEmitters(); ++i) manager.FindEmitter(manager.GetEmitter(i)->GetName());
}

}  // namespace

namespace {

std::vector<Bytes> CarParticleSeeds() { return {datakit::ParticleFileBuild(datakit::DemoCarParticles())}; }

// The cars' emitter defaults from a particle file, for every section name the game reads.
FUZZ_TARGET(carparticlempb, "carparticlempb", CarParticleSeeds) {
    static const char* const kSections[] = {"emitter_dirt", "emitter_sparks", "emitter_smoke", "emitter_water",
                                            "emitter_exhaust", "emitter_fire"};
    Quiet();
    for (const char* section : kSections) {
        CarParticle::Emitter e;
        char art[256];
        CarParticle::LoadEmitterDefaults(&e, section, data, uint32_t(size), art, sizeof art);
    }
}

}  // namespace
