// Fuzz targets of the AI's data: the path network file, the entity prototypes and the police
// tuning file.
#include "port/win/win.h"
#include "source/game_objects/ai/aicatchup.h"
#include "source/game_objects/ai/aicopdispatcher.h"
#include "source/game_objects/ai/aientity.h"
#include "source/game_objects/ai/aiglobals.h"
#include "source/game_objects/ai/aiprototype.h"
#include "source/utilities/ai_path/aipathfile.h"
#include "source/utilities/ai_path/ainetwork.h"
#include "source/utilities/memory/memclass.h"
#include "tools/datakit/lib/aidata.h"
#include "tools/datakit/lib/aipaths.h"
#include "tools/datakit/lib/inifile.h"
#include "tools/fuzz/env.h"

namespace {

using fuzz::Bytes;

std::vector<Bytes> AiPathSeeds() {
    return {datakit::AiPathsDemo(), datakit::AiPathsBytes(datakit::AiFork(), datakit::AiChain())};
}

// aipaths.dat parsed into both networks, which then build their routes.
FUZZ_TARGET(aipaths, "aipaths", AiPathSeeds) {
    // The systems start on the first run only; if that failed, every later run returns here too.
    if (!fuzz::StartSystems()) return;
    // Fresh networks for each run, so routes built from one input can't reach the next.
    AI::AINetwork networks[2];
    // The copy is exactly as long as the input, so a memory checker can see a read past its end.
    // An empty input goes in as null with size 0.
    Bytes copy(data, data + size);
    AI::AIPaths_Parse("fuzz\\aipaths.dat", copy.empty() ? nullptr : copy.data(), uint32_t(size), networks);
}

std::vector<Bytes> AIRacersSeeds() {
    std::vector<datakit::IniSection> full = datakit::DemoAIRacers();
    // Well-formed sections with awkward values: a word where a number belongs, a 300-character
    // name, and -1e400, which is beyond a double's range.
    std::vector<datakit::IniSection> odd = {
        {"entity0", {{"type", "Traffic"}, {"speed", "abc"}, {"name", std::string(300, 'n')}}},
        {"entity1", {{"type", "NetCar"}}},
        {"entity2", {{"type", "Helicopter"}, {"maxspeed", "-1e400"}}},
        {"entity3", {{"type", "Racer"}, {"skill", "99999999"}, {"HonkAngry", std::string(40, 'Z')}}},
    };
    return {fuzz::ToBytes(datakit::WriteIniText(full)), fuzz::ToBytes(datakit::WriteIniText(odd))};
}

// AIRacers.ini read into a prototype list, every prototype asked what the entities ask.
FUZZ_TARGET(airacers, "airacers", AIRacersSeeds) {
    // The comma expression lets a static initialiser make the call, so the heap is set up once per
    // process however many inputs run.
    static bool heap = (MemClass_InitHeap(), true);
    (void)heap;
    // The loader is given only the list and finds the file by its own path, so the input must be
    // on disk first.
    fuzz::PutFile("AI/AIRacers.ini", data, size);
    AI::ScopedEntityList entities;  // the loader runs while the AI system holds its list
    AI::PrototypeList list;
    AI::AIRacerLoader::load(&list);
    AI::PrototypeList::TypedIterator it(&list, AI::kRacer);
    for (AI::AIPrototype* p = it.first(); p; p = it.next()) {
        const AI::AIRacerProto* racer = p->asRacerProto();
        if (!racer) continue;
        // The results are dropped because the lookups are the test: colour, model and skin come
        // from the file, and a bad one must not lead outside the name tables.
        AI::ColorName(racer->getPersonality().color);
        AI::CarModelName(racer->getCarModel());
        AI::SkinName(racer->getSkin());
        // Reading the first character makes a bad honk pointer fault here.
        for (int h = 0; h < AI::CarBaseProto::kNumHonks; ++h) (void)racer->getHonk(h)[0];
    }
    list.clear();
}

std::vector<Bytes> CatchupSeeds() {
    // The third seed strains the tokenizer: a run of 5000 digits, a word, a number out of range
    // and a comment mark as the last character.
    return {fuzz::ToBytes(datakit::CatchupTableText(datakit::DemoTrailHuman(), "a comment")),
            fuzz::ToBytes(datakit::CatchupTableText(datakit::DemoFinishLine())),
            fuzz::ToBytes("# open comment 1 2 3\n" + std::string(5000, '7') + " abc -1e400 #")};
}

// One text read as each of the three catch-up tables; the finish-line row stays in its table.
FUZZ_TARGET(catchup, "catchup", CatchupSeeds) {
    const char* const names[] = {"AI/mediumTrack/trailhuman.txt", "AI/mediumTrack/leadhuman.txt",
                                 "AI/mediumTrack/finishline.txt"};
    // All three files are replaced before the first load, so no table is read from an earlier
    // input.
    for (const char* name : names) fuzz::PutFile(name, data, size);
    AI::loadTrailHumanTable();
    AI::loadLeadHumanTable();
    AI::loadFinishLineTable();
    // The valid rows are 0 to kFinishRows - 1. The trap turns a stray row into a crash the driver
    // can notice, before the factor is asked for.
    if (AI::gCatchupTables.finishRow < 0 || AI::gCatchupTables.finishRow >= AI::CatchupTables::kFinishRows)
        __builtin_trap();
    (void)AI::gCatchupTables.finishLineFactor();
}

std::vector<Bytes> AIChaseDefsSeeds() {
    // The values test limits and order: 99999999999 doesn't fit 32 bits, 1e39 doesn't fit a float,
    // and the backup wait has a minimum of 40 above a maximum of -7.
    std::vector<datakit::IniSection> odd = {
        {"chase", {{"pursuitLevel_3_Duration", "99999999999"}, {"initialSpawnDelay", "-2147483648"}}},
        {"roadblock", {{"secondsMinBackupWait", "40"}, {"secondsMaxBackupWait", "-7"}}},
        {"helicopter", {{"helicopterActivationDelay", "1e39"}, {"helicopterPatternWaitMax", "nan"}}},
        {"cop stun", {{"minAICopStunPeriod", "0"}, {"copCanBeStunned", "x"}}},
    };
    return {fuzz::ToBytes(datakit::WriteIniText(datakit::DemoAIChaseDefs())),
            fuzz::ToBytes(datakit::WriteIniText(odd))};
}

// AIChaseDefs.ini read into the police tuning; every draw range the values make stays valid.
FUZZ_TARGET(aichasedefs, "aichasedefs", AIChaseDefsSeeds) {
    fuzz::PutFile("AI/AIChaseDefs.ini", data, size);
    // The tuning is global, so it is reset before the load, for keys this input leaves out, and
    // again at the end, for the next run.
    AI::CopDispatcher::ResetChaseDefs();
    AI::CopDispatcher::instance()->LoadChaseDefs();
    // Equal bounds pass. The odd seed's 40 and -7 would trap here if the loader kept them as
    // written.
    if (AI::gSecondsMaxBackupWait < AI::gSecondsMinBackupWait) __builtin_trap();
    if (AI::gHelicopterProjectileDropFreqMax < AI::gHelicopterProjectileDropFreqMin) __builtin_trap();
    if (AI::gHelicopterPatternWaitMax < AI::gHelicopterPatternWaitMin) __builtin_trap();
    AI::CopDispatcher::ResetChaseDefs();
}

}  // namespace
