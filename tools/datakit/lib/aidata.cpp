/*
 * Builds the demo data set's AI files as text and writes them under one folder. The Demo functions
 * return the values as word lists, number lists or ini sections; AiJobsText, CatchupTableText and
 * WriteIniText turn these into text. WriteAiData drives it all: it makes the texts, writes the
 * shared ini files, then gives mediumTrack and hardTrack the same job list and the same catch-up
 * tables.
 */
#include "tools/datakit/lib/aidata.h"

#include <cstdio>

#include "tools/datakit/lib/io.h"

namespace datakit {

// The spaces inside the comment marks keep each "#" a word of its own. With no words the result is
// the comment line alone, or an empty string.
std::string AiJobsText(const std::vector<std::string>& words, const std::string& comment) {
    std::string out;
    if (!comment.empty()) out += "# " + comment + " #\n";
    for (size_t i = 0; i < words.size(); ++i) {
        out += words[i];
        // A line ends after each eighth word and after the last one: ten words break after indexes
        // 7 and 9, and sixteen words leave no blank line at the end.
        out += (i % 8 == 7 || i + 1 == words.size()) ? "\n" : " ";
    }
    return out;
}

std::string CatchupTableText(const std::vector<float>& values, const std::string& comment) {
    std::string out;
    if (!comment.empty()) out += "# " + comment + " #\n";
    char number[32];
    for (size_t i = 0; i < values.size(); ++i) {
        // %g keeps six significant digits and drops trailing zeros: 40.0f becomes 40, and 0.3f,
        // slightly above 0.3 as a double, becomes 0.3. Its longest output fits well within the 32
        // bytes.
        std::snprintf(number, sizeof(number), "%g", double(values[i]));
        out += number;
        out += i + 1 == values.size() ? "\n" : " ";
    }
    return out;
}

// The numbers carry no keys, so only their place tells them apart, as in the lead table below.
// WriteCatchupTables names the order: close 40, slow-down 0.3, boost range 200, boost 0.25, ahead
// 60, one 0.2, several 0.4, base 1.
std::vector<float> DemoTrailHuman() { return {40.0f, 0.3f, 200.0f, 0.25f, 60.0f, 0.2f, 0.4f, 1.0f}; }

std::vector<float> DemoLeadHuman() { return {50.0f, 0.1f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.9f, 0.7f}; }

// The rows are laid flat: elements 2r and 2r + 1 belong to row r, so row 1 is 200 and 0.85.
// CatchupTableText puts all five on one line.
std::vector<float> DemoFinishLine() { return {150.0f, 0.9f, 200.0f, 0.85f, 150.0f, 0.9f, 150.0f, 0.9f, 150.0f, 0.9f}; }

// Returns seven sections: Observations, then for each difficulty a plain section and its _CopMode
// twin.
std::vector<IniSection> DemoRaceTune() {
    const std::vector<std::pair<std::string, std::string>> observations = {
        {"Global.ObserveWorld.walls", "30.0"},     {"Global.ObserveWorld.best", "50.0"},
        {"Global.ObserveWorld.driveside", "20.0"}, {"Global.ObserveCar.oncomming", "60.0"},
        {"Global.ObserveCar.following", "25.0"},   {"Global.ObserveCar.side", "6.0"},
        {"Global.ObserveCar.blocking", "15.0"},    {"Racer.ObserveCar.oncomming", "50.0"},
        {"Racer.ObserveCar.following", "20.0"},    {"Racer.ObserveCar.side", "5.0"},
        {"Racer.ObserveCar.blocking", "12.0"},     {"Traffic.ObserveCar.oncomming", "40.0"},
        {"Traffic.ObserveCar.following", "18.0"},  {"Traffic.ObserveCar.side", "4.0"},
        {"Traffic.ObserveCar.blocking", "10.0"},
    };
    std::vector<IniSection> out = {{"Observations", observations}};
    const char* const names[] = {"Beginner", "Intermediate", "Advanced"};
    // Only two values depend on d, the overall speed factor and the highest path difficulty (1, 2,
    // 3); the other keys are the same at each difficulty.
    for (int d = 0; d < 3; ++d) {
        // to_string gives six decimals, so keeping four characters turns 0.900000, 0.950000 and
        // 1.000000 into 0.90, 0.95 and 1.00. The cut counts characters, not decimals: a factor of
        // 10 or more would lose a digit.
        const std::string speed = std::to_string(0.90 + 0.05 * d).substr(0, 4);
        std::vector<std::pair<std::string, std::string>> race = {
            {"Player.ResetSpeedMPH", "30.0"},      {"Racer.Glue.slowdown", "0.8"},
            {"Racer.Glue.slowdown_slack", "40.0"}, {"Racer.Glue.spread_ahead", "150.0"},
            {"Racer.Glue.speedup", "1.2"},         {"Racer.Glue.speedup_slack", "40.0"},
            {"Racer.Glue.spread_behind", "200.0"}, {"Racer.Glue.close_lap_factor", "0.5"},
            {"Racer.Glue.falloff_ahead", "300.0"}, {"Racer.Glue.falloff_behind", "400.0"},
            {"Racer.Glue.winnerboost", "1.0"},     {"Racer.Glue.looserboost", "1.1"},
            {"Racer.SkillSpeedRange", "0.1"},      {"Racer.OverallSpeedFactor", speed},
            {"Racer.ClassFactor", "0.2"},          {"Racer.MaxPathDifficulty", std::to_string(d + 1)},
            {"Racer.MinPathDifficulty", "0"},      {"Racer.ManualResetTime", "4.0"},
            {"Racer.ResetSpeedMPH", "25.0"},       {"Racer.FastResetDist", "60.0"},
        };
        // Starting from a copy means a change to a race key reaches both modes. race itself must
        // stay unchanged, as it is stored below as the plain section.
        std::vector<std::pair<std::string, std::string>> cop = race;
        // None of these keys repeats a race key, so the joined list has no duplicates.
        const std::vector<std::pair<std::string, std::string>> copOnly = {
            {"Player.RoadblockWaitTime", "5.0"},
            {"Cop.warpFrom", "300.0"},
            {"Cop.warpTo", "150.0"},
            {"Cop.contentLagTime", "3.0"},
            {"Cop.contentLagDist", "40.0"},
            {"Cop.contentLagDistMax", "120.0"},
            {"Cop.stunModulus", "4"},
            {"Cop.Threat.radius", "80.0"},
            {"Cop.Threat.racePositionFactor", "0.5"},
            {"Cop.Bust.radius", "12.0"},
            {"Cop.Bust.speed", "4.0"},
            {"Cop.Bust.time", "3.0"},
            {"Cop.Radar.time", "1.5"},
            {"Perp.warpPerps", "1"},
            {"Perp.warpFrom", "400.0"},
            {"Perp.warpTo", "200.0"},
            {"Perp.firstWarpTo", "120.0"},
            {"Perp.defaultGlue", "1.0"},
            {"Perp.glueDist", "150.0"},
            {"Perp.glueDeadZone", "20.0"},
            {"Perp.minDamageImpact", "5.0"},
            {"Perp.maxDamageImpact", "40.0"},
            {"Perp.gracePeriod", "10.0"},
            {"Perp.projectileDamage", "0.2"},
            {"Copter.minimumPayload", "2"},
            {"Roadblock.playerDistance", "250.0"},
        };
        cop.insert(cop.end(), copOnly.begin(), copOnly.end());
        out.push_back({names[d], race});
        out.push_back({std::string(names[d]) + "_CopMode", cop});
    }
    return out;
}

std::vector<std::string> DemoAiJobs() {
    // Row 0 for each difficulty, then rows 1 to 4 (two to five human cars).
    const std::vector<std::string> row = {
        "tCatchupState_Lead_Lead_Human", "tCatchupState_Trail_Lead_Human",     "tCatchupState_Do_Base",
        "tCatchupState_Do_Base",         "tCatchupState_Move_Forward",         "tCatchupState_Fall_Back",
        "tCatchupState_Stay_In_Last",    "tCatchupState_Finish_Line_Fallback",
    };
    std::vector<std::string> words;
    // Three difficulties and four further rows make 7 copies, 56 words. A row must stay eight
    // words long for AiJobsText to put each copy on its own line.
    for (int i = 0; i < 7; ++i) words.insert(words.end(), row.begin(), row.end());
    return words;
}

// Section numbers come from the position in entities: the player is entity0, the racers entity1 to
// entity10, the perp entity11 and the spike strip entity16. An entry inserted earlier renumbers
// those after it.
std::vector<IniSection> DemoAIRacers() {
    using Keys = std::vector<std::pair<std::string, std::string>>;
    std::vector<Keys> entities;
    entities.push_back({{"type", "Player"}, {"name", "Player"}, {"car", "modenas"}, {"skin", "skin01"}});
    // This list and colours are indexed by skill without a check, so each needs an entry for every
    // skill the loop reaches.
    const char* const racerCars[] = {"911t",  "barch",   "carrgt", "cobrar", "corvz06",
                                     "elise", "diablovt", "f50",    "murcie", "vanq"};
    const char* const colours[] = {"black", "blue", "red", "yellow", "white", "silver", "gold", "purple", "green", "orange"};
    const char* const attitudes[] = {"timid", "cautious", "neutral", "aggressive", "angry"};
    // Skins run from skin02 to skin09 and then wrap, so skill 8 gets skin02 again; the % 8 keeps
    // the number to one digit after the fixed 0. The five attitudes go round twice: skills 0 and 5
    // are timid, 4 and 9 angry.
    for (int skill = 0; skill < 10; ++skill)
        entities.push_back({{"type", "Racer"},
                            {"name", std::string("Racer ") + racerCars[skill]},
                            {"car", racerCars[skill]},
                            {"skin", "skin0" + std::to_string(2 + skill % 8)},
                            {"skill", std::to_string(skill)},
                            {"style", "defaultStyle"},
                            {"attitude", attitudes[skill % 5]},
                            {"color", colours[skill]},
                            {"HonkBlocking", "CAC"},
                            {"HonkAngry", "AAAAE"}});
    // Entities need not share one set of keys: this one has no style or Honk keys, and the last
    // two have no name.
    entities.push_back({{"type", "Perp"}, {"name", "Runner"}, {"car", "m5"}, {"skin", "skin03"}, {"skill", "5"},
                        {"attitude", "angry"}, {"color", "green"}});
    entities.push_back({{"type", "Cop"}, {"name", "Cop"}, {"car", "crnvic"}, {"skin", "skincop"}});
    entities.push_back({{"type", "PlayerCop"}, {"name", "Player Cop"}, {"car", "crnvic"}, {"skin", "skincop"}});
    entities.push_back({{"type", "Traffic"}, {"name", "Traffic"}, {"car", "tsedan1"}, {"speed", "45"},
                        {"delay", "2.5"}, {"HonkBlocking", "B"}, {"HonkOnComming", "ABA"},
                        {"HonkCollision1", "A"}, {"HonkCollision2", "B"}, {"HonkCollision3", "C"},
                        {"HonkCollision4", "E"}});
    entities.push_back({{"type", "Helicopter"}, {"maxspeed", "120"}});
    entities.push_back({{"type", "Spikestrip"}});
    std::vector<IniSection> out;
    for (size_t i = 0; i < entities.size(); ++i) out.push_back({"entity" + std::to_string(i), entities[i]});
    return out;
}

namespace {

// Each comment text records what the places in its table hold, so it must change together with the
// matching Demo function. A failed write stops the chain: later tables are not tried, and those
// already written stay.
bool WriteCatchupTables(const std::string& folder, std::string* error) {
    const std::string trail = CatchupTableText(DemoTrailHuman(), "close, slow-down, boost range, boost, ahead, one, several, base");
    const std::string lead = CatchupTableText(DemoLeadHuman(), "lead range, far ahead with one human, with several");
    const std::string finish = CatchupTableText(DemoFinishLine(), "distance to go and factor by track row");
    return WriteFile(folder + "/trailhuman.txt", trail.data(), trail.size(), error) &&
           WriteFile(folder + "/leadhuman.txt", lead.data(), lead.size(), error) &&
           WriteFile(folder + "/finishline.txt", finish.data(), finish.size(), error);
}

}  // namespace

// Nothing is derived here. Values are text, so 50 and 30.0 go to WriteIniText in just that form.
std::vector<IniSection> DemoAIChaseDefs() {
    return {
        {"chase",
         {{"copSecondsBetweenTacticCalls", "5"},
          {"easyCopMeterThreshold", "50"},
          {"mediumCopMeterThreshold", "50"},
          {"hardCopMeterThreshold", "50"},
          {"easyPerpEvadeRoadblock", "50"},
          {"mediumPerpEvadeRoadblock", "50"},
          {"hardPerpEvadeRoadblock", "50"},
          {"perpMinChaseSpeed", "30.0"},
          {"initialSpawnDelay", "3"},  // the demo course is short: a cop waits before the start
          {"pursuitLevel_1_Duration", "30"},
          {"pursuitLevel_2_Duration", "30"},
          {"pursuitLevel_3_Duration", "45"},
          {"pursuitLevel_4_Duration", "45"},
          {"pursuitLevel_5_Duration", "45"},
          {"playerBustResetCopDist", "10.0"},
          {"playerBustResetSpikeDist", "30.0"},
          {"disablePerpPenalties", "0"},
          {"copBoredomThreshold", "6"},
          {"copSpawnDistanceThreshold", "350.0"},
          {"SingleRaceSupportMax", "3"},
          {"SecondsImmunityBeforeFinish", "20"}}},
        {"roadblock",
         {{"startPursuitLevel", "-1"},
          {"startPursuitStrategy", "-1"},
          {"freezeCops", "0"},
          {"spikestripSize", "1.0"},
          {"fudgeSpacing", "0.2"},
          {"secondsMinBackupWait", "10"},
          {"secondsMaxBackupWait", "15"}}},
        {"helicopter",
         {{"helicopterActivationDelay", "7.5"},
          {"helicopterMaxFlightTime", "60"},
          {"helicopterBladeRotationIncrement", "3.8"},
          {"helicopterProjectileDropHeight", "25.0"},
          {"helicopterProjectileDropBack", "1.0"},
          {"helicopterProjectileDropFreqMin", "3"},
          {"helicopterProjectileDropFreqMax", "10"},
          {"helicopterPatternWaitMin", "5"},
          {"helicopterPatternWaitMax", "5"},
          {"helicopterProjectileMass", "250.0"},
          {"helicopterProjectileElasticity", "1.5"},
          {"helicopterProjectileLifetime", "10.0"}}},
        {"cop stun",
         {{"minAICopStunPeriod", "0"},
          {"maxAICopStunPeriod", "5"},
          {"copCanBeStunned", "1"},
          {"copCanBeStunnedByBoomObject", "0"},
          {"copStunThreshold", "0.0"},
          {"copCanBeStunnedByAITraffic", "1"},
          {"copCanBeStunnedByAIRacers", "1"},
          {"copStunRadius", "50.0"}}},
    };
}

// The texts are all made before the first write and held in named strings, which keeps the data()
// pointers valid during the calls.
bool WriteAiData(const std::string& folder, std::string* error) {
    const std::string tune = WriteIniText(DemoRaceTune());
    const std::string jobs = AiJobsText(DemoAiJobs(), "one human: easy, medium, hard; then two to five humans");
    const std::string racers = WriteIniText(DemoAIRacers());
    const std::string chase = WriteIniText(DemoAIChaseDefs());
    // True means that all eleven files were written. The first failure ends the chain and leaves
    // the files before it in place, so a failed run over an existing folder can leave new files
    // beside old ones.
    return WriteFile(folder + "/AI/racetune.ini", tune.data(), tune.size(), error) &&
           WriteFile(folder + "/AI/AIChaseDefs.ini", chase.data(), chase.size(), error) &&
           WriteFile(folder + "/AI/AIRacers.ini", racers.data(), racers.size(), error) &&
           WriteFile(folder + "/AI/mediumTrack/aijobs.txt", jobs.data(), jobs.size(), error) &&
           WriteFile(folder + "/AI/hardTrack/aijobs.txt", jobs.data(), jobs.size(), error) &&
           WriteCatchupTables(folder + "/AI/mediumTrack", error) && WriteCatchupTables(folder + "/AI/hardTrack", error);
}

}  // namespace datakit
