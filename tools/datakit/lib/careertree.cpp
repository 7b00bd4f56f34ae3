/*
 * Builds the ini sections of a career event tree, a four-event demo of it and the race type list.
 * Demo events are made as ordered key and value pairs, turned into one section per event, then
 * written to two ini files that differ only in their traffic setting. An event's position in its
 * vector is its identity: it names the section and is the number that the demo's links use, so
 * inserting or reordering events means renumbering those links.
 */
#include "tools/datakit/lib/careertree.h"

namespace datakit {

std::vector<IniSection> CareerTreeSections(const std::vector<CareerTreeEvent>& events) {
    std::vector<IniSection> sections;
    for (size_t i = 0; i < events.size(); ++i) {
        IniSection section{"event" + std::to_string(i), {}};
        bool hasTrunk = false;
        // A trunk key given by the event wins over the default, even when withoutTrunk is set;
        // that flag only stops the default from being added.
        for (const auto& key : events[i].keys) hasTrunk |= key.first == "m_TrunkNode";
        // The default makes the event its own trunk node: event 2 gets "2", ahead of its other
        // keys.
        if (!hasTrunk && !events[i].withoutTrunk) section.keys.push_back({"m_TrunkNode", std::to_string(i)});
        for (const auto& key : events[i].keys) section.keys.push_back(key);
        sections.push_back(section);
    }
    return sections;
}

namespace {
// A single race of three laps on the demo track against three opponents.
CareerTreeEvent DemoEvent(int index, int fileRaceType, int next, bool championship) {
    CareerTreeEvent e;
    // The first event has no predecessor, so it links back to itself instead of to -1.
    const std::string prev = std::to_string(index > 0 ? index - 1 : 0);
    e.keys = {{"m_BranchNodes[0]", std::to_string(next) + " bronze"},
              {"m_NavNode[0]", std::to_string(next)},
              {"m_NavNode[1]", std::to_string(next)},
              {"m_NavNode[2]", prev},
              {"m_NavNode[3]", prev},
              {"m_Objective", "kTxtSingleRace"},
              {"m_raceType", std::to_string(fileRaceType)},
              {"m_OppSkill", std::to_string(index % 3)},
              {"m_numOpps", "3"},
              {"m_OppCarClass", "6"},
              {"m_racePlace[0]", "3"},
              {"m_racePlace[1]", "2"},
              {"m_racePlace[2]", "1"},
              {"m_reward[0]", "100"},
              {"m_reward[1]", "200"},
              {"m_reward[2]", "300"},
              {"m_NumAvailableCars", "2"},
              {"m_AvailableCarList[0]", "elise"},
              {"m_AvailableCarList[1]", "cobrar"},
              {"m_traffic", championship ? "0" : "1"},
              {"m_numRaces", "1"},
              {"m_trackID[1]", "0"},
              {"m_direction[1]", std::to_string(index % 2)},
              {"m_numLaps[1]", fileRaceType == 2 ? "3" : "2"},
              {"m_cops[1]", "1"}};
    return e;
}
}  // namespace

std::vector<CareerTreeEvent> DemoCareerTree(bool championship) {
    // A single race, a lap knockout, a free run and a last single race.
    const int types[] = {0, 2, 12, 0};
    std::vector<CareerTreeEvent> events;
    // The last event links forward to itself, so every link stays within 0..3. The bounds 4 and 3
    // must follow the size of types.
    for (int i = 0; i < 4; ++i) events.push_back(DemoEvent(i, types[i], i < 3 ? i + 1 : i, championship));
    return events;
}

IniSection RaceTypeListSection(bool overlong) {
    static const char* const kNames[] = {"kTxtSingleRace", "kTxtLapKnockout", "kTxtTournament",
                                         "kTxtTIMETRIAL",  "kTxtQuota",       "kTxtFreeRun",
                                         "kTxtCopVSPerp",  "kTxtPoint2Point", "kTxtEndurance",
                                         "kTxtPursuitAndCapture", "kEnum219", "kTxtAdvancedPursuitandCapture",
                                         "kTxtFox",        "kTxtHound"};
    IniSection section{"<RACE_TYPE>", {}};
    // A name's position is its number, so the order of kNames matters.
    for (int type = 0; type < int(sizeof kNames / sizeof kNames[0]); ++type)
        section.keys.push_back({kNames[type], std::to_string(type)});
    // The names take 0..13, so 14 is the first number past them.
    if (overlong) section.keys.push_back({"kTxtEventLocked", "14"});
    return section;
}

bool CareerTreeFiles(const std::string& dataFolder, std::string* error) {
    // The && skips the second file when the first fails; a failure of the second leaves the first
    // in place.
    return IniWriteFile(dataFolder + "/FRONTEND/Zelmora.ini", CareerTreeSections(DemoCareerTree(false)), error) &&
           IniWriteFile(dataFolder + "/FRONTEND/Championship.ini", CareerTreeSections(DemoCareerTree(true)), error);
}

}  // namespace datakit
