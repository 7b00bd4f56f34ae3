// The careers' event trees: "Zelmora.ini" and "Championship.ini" in the front-end folder, one
// section "event%d" per event in index order, each with its "m_TrunkNode" and the keys it sets.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/datakit/lib/inifile.h"

namespace datakit {

// One event: its keys in file order ("m_TrunkNode" is added first when missing, unless
// withoutTrunk is set, which ends the file's events there for the reader).
struct CareerTreeEvent {
    std::vector<std::pair<std::string, std::string>> keys;
    bool withoutTrunk = false;
};

std::vector<IniSection> CareerTreeSections(const std::vector<CareerTreeEvent>& events);
// The demo careers: a few events of a small tree, opened one after the other.
std::vector<CareerTreeEvent> DemoCareerTree(bool championship);
// The race types' display names as "lists.ini" keeps them: section "<RACE_TYPE>" with one key
// per race type 0..13, named after the type's text (race type 10 shares type 4's text, so its
// key is that text's other name). With overlong a 15th key follows, one more than a screen keeps.
IniSection RaceTypeListSection(bool overlong = false);
// Both demo files under the data folder's "FRONTEND".
bool CareerTreeFiles(const std::string& dataFolder, std::string* error);

}  // namespace datakit
