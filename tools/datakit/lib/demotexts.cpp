// The demo's texts, apart from the table writer: only their users need the game's text ids.
#include <cctype>
#include <cstring>

#include "source/utilities/text/textids.h"
#include "tools/datakit/lib/cartable.h"
#include "tools/datakit/lib/texttable.h"

namespace datakit {

namespace {

bool Upper(char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }
bool Lower(char c) { return std::islower(static_cast<unsigned char>(c)) != 0; }
bool Digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() > n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

// English words from a text's name, for the texts the demo has no wording of its own for:
// "kTxtBeginRace" reads "Begin race", "kTxtLapsColon" "Laps:", "kTxtEngAlpineTrail"
// "Alpine trail", "kTxtBUSTEDCAPS" "BUSTED".
std::string DemoTextFromName(const std::string& name) {
    std::string s = name;
    for (const char* prefix : {"kText", "kTxt", "kMenu"})
        if (s.compare(0, std::strlen(prefix), prefix) == 0) {
            s = s.substr(std::strlen(prefix));
            break;
        }
    bool caps = false, lower = false, colon = false;
    if (EndsWith(s, "CAPS")) caps = true, s.resize(s.size() - 4);
    if (EndsWith(s, "Lower")) lower = true, s.resize(s.size() - 5);
    if (EndsWith(s, "Colon") || EndsWith(s, "Col")) colon = true, s.resize(s.size() - (EndsWith(s, "Colon") ? 5 : 3));
    if (EndsWith(s, "DisplayString")) s.resize(s.size() - 13);
    if (EndsWith(s, "Descr")) s.resize(s.size() - 5);
    // Track names carry their language and their place in the career ("EngAlpineTrail", "AlpineTrailT42").
    if (s.compare(0, 3, "Eng") == 0 && s.size() > 3 && Upper(s[3])) s = s.substr(3);
    if (s.size() > 3 && s[s.size() - 3] == 'T' && Digit(s[s.size() - 2]) && Digit(s.back()) && Lower(s[s.size() - 4]))
        s.resize(s.size() - 3);
    if (s.empty()) return name;
    // Words at each change from lower to upper case, from letters to digits, and before the last
    // capital of a run of capitals followed by lower case ("HUDColour").
    std::string words;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i], p = i ? s[i - 1] : 0, n = i + 1 < s.size() ? s[i + 1] : 0;
        const bool split = i > 0 && ((Lower(p) && Upper(c)) || (Digit(c) != Digit(p) && !(Digit(p) && Lower(c))) ||
                                     (Upper(p) && Upper(c) && Lower(n)));
        if (split) words += ' ';
        words += c;
    }
    // Sentence case: the first word keeps its capital, the rest go to lower case, but words
    // written all in capitals ("HUD", "KPH") stay so.
    std::string out;
    size_t start = 0;
    while (start < words.size()) {
        size_t end = words.find(' ', start);
        if (end == std::string::npos) end = words.size();
        std::string w = words.substr(start, end - start);
        bool allCaps = w.size() > 1;
        for (char c : w) allCaps = allCaps && !Lower(c);
        if (caps)
            for (char& c : w) c = char(std::toupper(static_cast<unsigned char>(c)));
        else if (lower || (!allCaps && start > 0))
            for (char& c : w) c = char(std::tolower(static_cast<unsigned char>(c)));
        else if (start == 0 && !w.empty())
            w[0] = char(std::toupper(static_cast<unsigned char>(w[0])));
        out += (out.empty() ? "" : " ") + w;
        start = end + 1;
    }
    return colon ? out + ":" : out;
}

namespace {

void HudTexts(std::vector<std::string>* texts) {
    using namespace TextIds;
    std::vector<std::string>& strings = *texts;
    strings[kTxtMPH] = "MPH";
    strings[kTxtKPH] = "KPH";
    strings[kTxtReverseGearInd] = "R";
    strings[kTxtNeutralGearInd] = "N";
    strings[kTxtTachometerDisplayString] = "%d00 RPM";
    strings[kTxtNumOfNum] = "%d of %d";
    // The players' names until they choose profiles of their own.
    strings[kTxtDefaultPlayerName] = "Driver";
    strings[kTxtPlayer2] = "Player 2";
}

}  // namespace

std::vector<std::string> NamedTexts() {
    std::vector<std::string> strings(TEXT_STRING_COUNT);
    for (int id = 0; id < TEXT_STRING_COUNT; ++id) strings[size_t(id)] = kTextIdNames[id];
    HudTexts(&strings);
    return strings;
}

std::vector<std::string> DemoTexts() {
    using namespace TextIds;
    std::vector<std::string> strings(TEXT_STRING_COUNT);
    for (int id = 0; id < TEXT_STRING_COUNT; ++id) strings[size_t(id)] = DemoTextFromName(kTextIdNames[id]);
    strings[kTxtNULL] = "";
    HudTexts(&strings);
    // Punctuation the screens put between texts.
    strings[kTxtColon] = ":";
    strings[kTxtComma] = ",";
    strings[kTxtSpace] = " ";
    // Texts the screens fill in with numbers.
    strings[kTxtCarCost] = "Cost: %d";
    strings[kTxtRaceCounter] = "Race %d of %d";
    strings[kTxtLapLead] = "Laps led: %d";
    strings[kTxtVersionNum] = "Version %d";
    strings[kTxtMilliseconds] = "%d ms";
    strings[kTxtTopSpeedCol] = "Top speed: %d";
    strings[kTxtSingleRacesWonDisplayString] = "Single races won: %d of %d";
    strings[kTxtLapKnockoutsWonDisplayString] = "Lap knockouts won: %d of %d";
    strings[kTxtTournamentsWon] = "Tournaments won: %d of %d";
    strings[kTxtAverageSpeed] = "Average speed: %d";
    strings[kTxtChampionshipsWonDisplayString] = "Championships won: %d";
    strings[kTxtZelmorasWonDisplayString] = "Zelmoras won: %d";
    strings[kTxtTicketsWrittenDisplayString] = "Tickets written: %d";
    strings[kTxtTicketsReceivedDisplayString] = "Tickets received: %d";
    strings[kTxtRewardsUnlocked] = "Rewards unlocked: %d";
    strings[kTxtGetawayNum] = "Getaways: %d";
    strings[kTxtGoldMedNum] = "Gold medals: %d";
    strings[kTxtSilvMedNum] = "Silver medals: %d";
    strings[kTxtBronzeMedNum] = "Bronze medals: %d";
    strings[kTxtBeginnerNum] = "Beginner: %d of %d";
    strings[kTxtIntermedNum] = "Intermediate: %d of %d";
    strings[kTxtAdvancedNum] = "Advanced: %d of %d";
    strings[kTxtZMRaces] = "Zelmora races: %d";
    strings[kTxtChampionshipRaces] = "Championship races: %d";
    // Names too short to read.
    strings[kTxtOK] = "OK";
    strings[kTxtNA] = "n/a";
    strings[kTxtDNF] = "DNF";
    strings[kTxtESC] = "Esc";
    strings[kTxtAreYouSur] = "Are you sure?";
    strings[kTxtAreYouSure] = "Are you sure?";
    strings[kTxtTIMETRIAL] = "Time trial";
    strings[kTxtKOCAPS] = "KNOCKED OUT";
    strings[kTxtCopVSPerp] = "Cop vs. perp";
    strings[kTxtPoint2Point] = "Point to point";
    strings[kTxtAdvancedPursuitandCapture] = "Advanced pursuit and capture";
    strings[kTxtCustomizeConfigPlayer1] = "Controls";
    strings[kTxtCustGraphics] = "Graphics";
    strings[kTxtAdjustAudio] = "Audio";
    strings[kTxtAdjustHUD] = "HUD";
    strings[kTxtAdjustOptions] = "Game options";
    strings[kTxtCurrentDriverStats] = "Driver profile";
    strings[kTxtKRVCredits] = "Credits";
    strings[kTxtLANGame] = "LAN game";
    strings[kTxtPublicInt] = "Public Internet game";
    strings[kTxtPrivateInt] = "Private Internet game";
    strings[kTxtCallRoadblk] = "Call roadblock";
    strings[kTxtAvgSpdLower] = "average speed";
    // The car selection's statistics, each filled in with the car's figure.
    strings[kTxtBHPs] = "%s BHP";
    strings[kTxt0100kphss] = "0-100 km/h: %s s";
    strings[kTxt060mphss] = "0-60 mph: %s s";
    strings[kTxtTopSpeedsmph] = "Top speed: %s mph";
    strings[kTxtTopSpeedskph] = "Top speed: %s km/h";
    strings[kTxtYouAreDisqual] = "You are disqualified";
    strings[kTxtElminatedFromRace] = "Eliminated from the race";
    strings[kTxtTimedout] = "Timed out";
    // The careers' introductions, shown the first time a profile opens each tree.
    strings[kTxtZelmDescr] =
        "Welcome to Zelmora. Each event you win opens the events after it on the tree, and every event "
        "pays a medal: bronze, silver or gold. Choose an event on the tree to begin.";
    strings[kTxtChallDescr] =
        "Welcome to the championship. Race its events one after another for points and medals, and "
        "climb the tree to its last event. Choose an event to begin.";
    DemoCarTexts(&strings);
    return strings;
}

}  // namespace datakit
