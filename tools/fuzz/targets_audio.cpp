// Fuzz targets of the game's audio readers: the engine tables and the audio set-up files.
#include <cstdint>
#include <vector>

#include <string>

#include "source/game_objects/sound/audioeng.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/audio/tweave/tweave.h"
#include "source/utilities/file/iniload.h"
#include "tools/datakit/lib/engineaudio.h"
#include "tools/datakit/lib/inifile.h"
#include "tools/datakit/lib/tweavemap.h"
#include "tools/fuzz/env.h"
#include "tools/fuzz/fuzz.h"

namespace {

using fuzz::Bytes;

std::vector<Bytes> EngineTableSeeds() {
    using datakit::EngineTableSpec;
    std::vector<Bytes> seeds = {datakit::EngineTableBuild(datakit::DemoLoadTable()),
                                datakit::EngineTableBuild(datakit::DemoRpmTable())};
    for (EngineTableSpec::Fault fault : {EngineTableSpec::SHORT, EngineTableSpec::CURVE_PAST_END,
                                         EngineTableSpec::CURVE_BEFORE}) {
        EngineTableSpec desc = datakit::DemoCoastTable();
        desc.fault = fault;
        desc.faultLayer = 2;
        seeds.push_back(datakit::EngineTableBuild(desc));
    }
    return seeds;
}

// An accepted table is read the way the voice update reads it: every curve entry.
FUZZ_TARGET(enginetable, "enginetable", EngineTableSeeds) {
    Bytes copy(data, data + size);
    EngineTable table;
    if (!AudioEng_ReadTable(copy.data(), int32_t(copy.size()), &table)) return;
    volatile uint32_t sum = 0;  // wraps: only its reads matter
    for (const int8_t* curve : table.curve)
        if (curve)
            for (int rpm = 0; rpm < kEngineCurveLength; ++rpm) sum = sum + curve[rpm];
}

std::vector<Bytes> SetUpSeeds() {
    std::vector<Bytes> seeds;
    for (const auto& doc : {datakit::TrackAudioIni(), datakit::SoundPointsIni(), datakit::AudioTriggersIni(),
                            datakit::BoomObjectsIni()})
        seeds.push_back(fuzz::ToBytes(datakit::IniText(doc)));
    return seeds;
}

// The same bytes as each of the four set-up files; the tables are read back whole.
FUZZ_TARGET(audiosetup, "audiosetup", SetUpSeeds) {
    const std::string name = fuzz::PutFile("audiosetup.ini", data, size);
    IniCache_Flush();
    AudioClc_ReadSetUpFiles(name.c_str(), name.c_str(), name.c_str(), name.c_str());
    volatile uint32_t sum = 0;  // wraps: only its reads matter
    for (int i = 0; i < gNumAnimSounds; ++i) sum = sum + gAnimSounds[i].patch;
    for (int i = 0; i < gNumEmitterInfos; ++i) sum = sum + AudioClc_FindEmitterInfo(gEmitterInfos[i].name);
    for (int i = 0; i < gNumSoundPoints; ++i) sum = sum + gSoundPoints[i].sfxNum;
    for (const BoomSound& b : gBoomSounds) sum = sum + int(b.name[0]) + b.material;
}

std::vector<Bytes> ConfigSeeds() {
    std::vector<Bytes> seeds;
    for (const auto& doc : {datakit::VolumesIni(), datakit::CarIni({datakit::EngineTypeSpec{}}),
                            datakit::HornzIni({"genhorn", "demohorn"}), datakit::MusicIni(60)})
        seeds.push_back(fuzz::ToBytes(datakit::IniText(doc)));
    return seeds;
}

// The same bytes as volumes.ini, car.ini, hornz.ini and music.ini; the tables are read back whole.
FUZZ_TARGET(audioconfig, "audioconfig", ConfigSeeds) {
    for (const char* name : {"volumes.ini", "car.ini", "hornz.ini", "music.ini"}) fuzz::PutFile(name, data, size);
    IniCache_Flush();
    Audio_LoadVolumes();
    Audio_LoadCarTable();
    Audio audio;
    audio.LoadTunes(0);
    volatile uint32_t sum = 0;  // wraps: only its reads matter
    for (int v : gAudioVolumes) sum = sum + v;
    for (const EngineTypeEntry& e : gAudioCarTable) sum = sum + int(e.vivname[0]) + int(e.engcode[7]) + int(e.exhcode[7]);
    for (const char* horn : gAudioHornNames) sum = sum + int(horn[15]);
    for (int i = 0; i < gAudioNumTunes; ++i) sum = sum + int(gAudioTunes[i].path[0]) + int(gAudioTunes[i].album[259]);
}

std::vector<Bytes> TuneMapSeeds() {
    std::vector<Bytes> seeds = {datakit::TweaveMapBuild(datakit::DemoTweaveMap())};
    for (const auto& [name, bytes] : datakit::TweaveMapBadVariants()) seeds.push_back(bytes);
    return seeds;
}

void Quiet(const char*) {}

// An accepted map is walked the way the sequencer walks it: every node to its next playable
// one, every branch and remap, every event state of every track.
FUZZ_TARGET(tunemap, "tunemap", TuneMapSeeds) {
    Bytes copy(data, data + size);
    TWVI_state.messagecallback = Quiet;
    if (TWV_addmapfile(copy.data(), uint32_t(copy.size())) >= 0) {
        TWV_PROJECT& p = TWVI_projects[0];
        TWVI_select(&p);
        TWV_TRACK track{};
        track.loopnode = track.sectionnode = track.node = -1;
        volatile uint32_t sum = 0;  // wraps: only its reads matter
        for (int32_t n = 0; n < p.map.nodes; ++n) {
            sum = sum + uint32_t(TWVI_nextplayable(&track, n, TWVI_nextnode(&track, n)));
            uint32_t position = 0;
            int32_t length = 0;
            if (TWVI_sample(p, n, &position, &length)) sum = sum + position + uint32_t(length);
        }
        for (int32_t e = 0; e < p.map.events; ++e)
            for (int32_t t = 0; t < TWV_MAXTRACKS; ++t) sum = sum + uint32_t(TWVI_eventindex(e, t));
        TWVI_deselect();
    }
    TWV_shutdown();
    TWVI_state.messagecallback = nullptr;
}

}  // namespace
