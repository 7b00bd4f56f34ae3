// The AI's text files: racetune.ini (tuning by difficulty and cop mode), aijobs.txt (the
// catch-up job table as a list of job words, "#" words bracketing comments) and AIRacers.ini
// (the entity prototypes, one "entity<N>" section each).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/datakit/lib/cartable.h"

namespace datakit {

// Eight words to a line; a comment, when given, comes first between two "#" words.
std::string AiJobsText(const std::vector<std::string>& words, const std::string& comment = "");

// A catch-up table (trailhuman.txt, leadhuman.txt, finishline.txt): the numbers on one line,
// a comment, when given, first between two "#" words.
std::string CatchupTableText(const std::vector<float>& values, const std::string& comment = "");

// The demo data set's values.
std::vector<float> DemoTrailHuman();
std::vector<float> DemoLeadHuman();
// Five rows of (distance to go, factor).
std::vector<float> DemoFinishLine();
std::vector<IniSection> DemoRaceTune();
std::vector<std::string> DemoAiJobs();
// A player, ten racers of skills 0 to 9, a perp, a cop, a player cop, a traffic car, a
// helicopter and a spike strip.
std::vector<IniSection> DemoAIRacers();

// AIChaseDefs.ini, the police tuning: every key of [chase], [roadblock], [helicopter] and
// [cop stun] with the values the game uses without the file.
std::vector<IniSection> DemoAIChaseDefs();

// FOLDER/AI/racetune.ini, FOLDER/AI/AIRacers.ini, FOLDER/AI/AIChaseDefs.ini and, in
// FOLDER/AI/{mediumTrack,hardTrack}, aijobs.txt and the three catch-up tables.
bool WriteAiData(const std::string& folder, std::string* error);

}  // namespace datakit
