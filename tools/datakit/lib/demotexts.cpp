// The demo's texts, apart from the table writer: only their users need the game's text ids.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "source/utilities/text/textids.h"
#include "tools/datakit/lib/cartable.h"
#include "tools/datakit/lib/texttable.h"

namespace datakit {

namespace {

// The cast matters to all three of these tests: the <cctype> functions take an int that must fit
// an unsigned char, and where plain char is signed a byte above 127 would reach them as a negative
// number, which is undefined. A zero char is in none of the three classes, which the word splitter
// in DemoTextFromName uses for the missing neighbour at either end of a name.
bool Upper(char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }
bool Lower(char c) { return std::islower(static_cast<unsigned char>(c)) != 0; }
bool Digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// True when `s` ends in `tail` and has at least one character before it. A string equal to the
// tail gives false, so cutting a matched tail never empties the name: "kTxtColon" loses its
// prefix, and "Colon" then stays a word of its own. The size test comes first so that `s.size() -
// n` cannot wrap below zero. Case counts: "Col" does not match "col".
bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() > n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

// English words from a text's name, for the texts the demo has no wording of its own for:
// "kTxtBeginRace" reads "Begin race", "kTxtLapsColon" "Laps:", "kTxtEngAlpineTrail"
// "Alpine trail", "kTxtBUSTEDCAPS" "BUSTED".
std::string DemoTextFromName(const std::string& name) {
    // Works on a copy, since the full name is still needed as the answer when nothing is left
    // after the prefix.
    std::string s = name;
    // At most one prefix comes off: the break stops a second one being cut from what is left. No
    // prefix in the list begins another, so their order does not matter. A name with none of them
    // keeps its start, so "kErrDiskFull" would read "K err disk full".
    for (const char* prefix : {"kText", "kTxt", "kMenu"})
        if (s.compare(0, std::strlen(prefix), prefix) == 0) {
            // `prefix` points at a literal, not into `s`, so its length still holds while `s` is
            // being replaced.
            s = s.substr(std::strlen(prefix));
            break;
        }
    // What the tails ask for is noted here and applied at the end, because the tails must be off
    // before the name is cut into words.
    bool caps = false, lower = false, colon = false;
    // The tails are tried once each, in this fixed order, and each test sees what the one before
    // left. "LapsColonCAPS" loses both and gives "LAPS:", but in "LapsCAPSColon" CAPS is not at
    // the end when it is looked for, so it stays as a word. The comma keeps both the flag and the
    // cut under the one if.
    if (EndsWith(s, "CAPS")) caps = true, s.resize(s.size() - 4);
    // A flag of its own, as this tail lowers the first word too: "WinsLower" gives "wins", where
    // "Wins" alone would keep its capital.
    if (EndsWith(s, "Lower")) lower = true, s.resize(s.size() - 5);
    // Two spellings of one tail, and the second test picks how much to cut: "LapsColon" drops 5
    // characters, "TopSpeedCol" drops 3 and gives "Top speed:". No name matches both, as "Colon"
    // does not end in "Col".
    if (EndsWith(s, "Colon") || EndsWith(s, "Col")) colon = true, s.resize(s.size() - (EndsWith(s, "Colon") ? 5 : 3));
    // This tail and the next only say where a text is used, so they go without setting a flag:
    // "SingleRacesWonDisplayString" goes on as "SingleRacesWon".
    if (EndsWith(s, "DisplayString")) s.resize(s.size() - 13);
    if (EndsWith(s, "Descr")) s.resize(s.size() - 5);
    // Track names carry their language and their place in the career ("EngAlpineTrail", "AlpineTrailT42").
    if (s.compare(0, 3, "Eng") == 0 && s.size() > 3 && Upper(s[3])) s = s.substr(3);
    // Cuts a capital T and two digits, but only after a lower-case letter: "AlpineTrailT42"
    // becomes "AlpineTrail", while "SLOT12" keeps its T as part of a word in capitals. The size
    // test comes first because the last test reads the fourth character from the end; it also
    // means at least one character remains.
    if (s.size() > 3 && s[s.size() - 3] == 'T' && Digit(s[s.size() - 2]) && Digit(s.back()) && Lower(s[s.size() - 4]))
        s.resize(s.size() - 3);
    // Reached with nothing left only when the name is empty or is just a prefix, such as "kTxt",
    // because every later cut leaves a character behind. The name itself is then the text, and
    // from here on `s` has at least one character.
    if (s.empty()) return name;
    // Words at each change from lower to upper case, from letters to digits, and before the last
    // capital of a run of capitals followed by lower case ("HUDColour").
    std::string words;
    // One pass that looks at each character with its two neighbours and writes a space before
    // those that begin a word. No space is written at the start, and never two together, so the
    // loop below meets no empty word in a name without spaces.
    for (size_t i = 0; i < s.size(); ++i) {
        // The neighbours past either end read as zero, so the first and last characters need no
        // case of their own and no index leaves the string.
        const char c = s[i], p = i ? s[i - 1] : 0, n = i + 1 < s.size() ? s[i + 1] : 0;
        // Needs `i > 0`, or a name with a digit first would begin with a space. A digit followed
        // by a lower-case letter stays joined, for ordinals: "1stPlace" gives "1st Place".
        // "Point2Point" splits on both sides of the digit, giving "Point 2 Point". In "HUDColour"
        // the split falls before the C, as D and C are capitals and "o" is lower case; the U and D
        // before it are followed by capitals and stay together.
        const bool split = i > 0 && ((Lower(p) && Upper(c)) || (Digit(c) != Digit(p) && !(Digit(p) && Lower(c))) ||
                                     (Upper(p) && Upper(c) && Lower(n)));
        if (split) words += ' ';
        words += c;
    }
    // Sentence case: the first word keeps its capital, the rest go to lower case, but words
    // written all in capitals ("HUD", "KPH") stay so.
    std::string out;
    // Walks `words` by position rather than by count, because `start == 0` is also how the case
    // rules below know the first word.
    size_t start = 0;
    while (start < words.size()) {
        size_t end = words.find(' ', start);
        // The last word has no space after it, so it runs to the end of the string.
        if (end == std::string::npos) end = words.size();
        std::string w = words.substr(start, end - start);
        // A single letter does not count as a word in capitals, so an article inside a name is
        // lowered: "NotASpeed" splits into "Not A Speed" and reads "Not a speed".
        bool allCaps = w.size() > 1;
        // The test is for the absence of lower-case letters, so digits pass: "42" counts as all
        // capitals, which does no harm as changing case leaves digits alone.
        for (char c : w) allCaps = allCaps && !Lower(c);
        // The order of the branches sets which rule wins. CAPS beats Lower when a name had both;
        // Lower reaches the first word and words in capitals as well, so "HUDLower" gives "hud";
        // without either flag, later words are lowered unless they are all capitals. A later word
        // in capitals matches no branch and is kept as it stands.
        if (caps)
            for (char& c : w) c = char(std::toupper(static_cast<unsigned char>(c)));
        else if (lower || (!allCaps && start > 0))
            for (char& c : w) c = char(std::tolower(static_cast<unsigned char>(c)));
        else if (start == 0 && !w.empty())
            w[0] = char(std::toupper(static_cast<unsigned char>(w[0])));
        // The space goes in front of every word but the first, so the text has none at its end for
        // the colon to follow.
        out += (out.empty() ? "" : " ") + w;
        // Steps over the space. After the last word `end` is the string's length, so `start`
        // passes it and the loop ends.
        start = end + 1;
    }
    // Added last, so the colon sits against the final word whatever the case rules did:
    // "LapsColon" gives "Laps:".
    return colon ? out + ":" : out;
}

namespace {

using namespace TextIds;

// One text and the id it belongs to. The id is used directly as an index into tables of
// TEXT_STRING_COUNT entries, with no range check, so it must be from 0 to TEXT_STRING_COUNT - 1.
// The text is kept as a pointer, so it must outlive the tables built from it; the string literals
// used here last as long as the program.
struct DemoLine {
    int id;
    const char* text;
};

// The front end's screens: menus, options, set-up pages, selection screens.
const DemoLine kScreenLines[] = {
    {kTxtOK, "OK"},
    {kTxtCancel, "Cancel"},
    {kTxtYes, "Yes"},
    {kTxtNo, "No"},
    {kTxtContinue, "Continue"},
    {kTxtBack, "Back"},
    {kTxtNext, "Next"},
    {kTxtSelect, "Select"},
    {kTxtExit, "Exit"},
    {kTxtOptions, "Options"},
    {kTxtWarning, "Warning"},
    {kTxtAreYouSur, "Are you sure?"},
    {kTxtAreYouSure, "Are you sure?"},
    {kTxtLoading, "Loading..."},
    {kTxtNA, "Not set"},
    {kTxtNone, "None"},
    {kTxtOn, "On"},
    {kTxtOff, "Off"},
    {kTxtRandom, "Random"},
    {kTxtVersionNum, "Version %d"},
    // The options' pages: the page chooser's entries and the ticker line of each page.
    {kTxtCustomizeConfigPlayer1, "Controls"},
    {kTxtAdjustAudio, "Audio"},
    {kTxtCustGraphics, "Graphics"},
    {kTxtAdjustHUD, "HUD"},
    {kTxtAdjustOptions, "Game options"},
    {kTxtCurrentDriverStats, "Driver profile"},
    {kTxtKRVCredits, "Credits"},
    {kTxtDeadZone, "Dead zone"},
    {kTxtForceFeedback, "Force feedback"},
    {kTxtColorDepthVari, "%d-bit colour"},
    {kTxtNoVideoHWSupport, "Your graphics card cannot draw this much detail."},
    {kTxtPlaylist, "Playlist"},
    {kTxtVibration, "Vibration"},
    // The single challenge's kinds: the ticker line of each page.
    {kTxtSingleRaceDescr, "Single race: race the field over the laps you choose"},
    {kTxtLapKnockoutDesc, "Lap knockout: the last car at the end of each lap is out"},
    {kTxtTournamentDescr, "Tournament: a series of races, scored by points"},
    {kTxtQuotaDescr, "Quota challenge: drive a police car and stop racers before the time runs out"},
    {kTxtFreeRunDescr, "Free run: the track to yourself, at your own pace"},
    // Kinds of race and their names in the career's events.
    {kTxtSingleRace, "Single race"},
    {kTxtLapKnockout, "Lap knockout"},
    {kTxtTournament, "Tournament"},
    {kTxtTIMETRIAL, "Time trial"},
    {kTxtQuota, "Quota challenge"},
    {kTxtFreeRun, "Free run"},
    {kTxtCopVSPerp, "Cop vs. racer"},
    {kTxtPoint2Point, "Point to point"},
    {kTxtEndurance, "Endurance"},
    {kTxtPursuitAndCapture, "Pursuit and capture"},
    {kTxtAdvancedPursuitandCapture, "Advanced pursuit and capture"},
    {kTxtFox, "Fox"},
    {kTxtHound, "Hound"},
    // Opponents and their classes.
    {kTxtBeginner, "Beginner"},
    {kTxtIntermediate, "Intermediate"},
    {kTxtAdvanced, "Advanced"},
    {kTxtClass1, "Class 1"},
    {kTxtClass2, "Class 2"},
    {kTxtClass3, "Class 3"},
    {kTxtClass4, "Class 4"},
    {kTxtClass5, "Class 5"},
    // Car selection.
    {kTxtCarSelect, "Choose your car"},
    {kTxtPlayer1, "Player 1"},
    {kTxtPlayer2, "Player 2"},
    {kTxtAdvance, "Choose"},
    {kTxtRace, "Race"},
    {kTxtBeginRace, "Start the race in this car"},
    {kTxtUnlock, "Unlock"},
    {kTxtAutomatic, "Automatic"},
    {kTxtManual, "Manual"},
    {kTxtCarCost, "Cost: %d"},
    {kTxtCost, "Cost"},
    {kTxtUnlockCar, "Unlock this car for %d points? Your bank holds %d."},
    {kTxtCantUnlokCar, "Your bank does not hold enough points to unlock this car."},
    {kTxt060mphss, "0-60 mph: %s s"},
    {kTxt0100kphss, "0-100 km/h: %s s"},
    {kTxtTopSpeedsmph, "Top speed: %s mph"},
    {kTxtTopSpeedskph, "Top speed: %s km/h"},
    {kTxtBHPs, "%s bhp"},
    {kTxtHOLDEN, "Kestrel"},
    {kTxtMurcielago2Line, "Vespera\nGT coupe"},
    {kTxtKRVMurcielago2Line, "Vespera\nKorvane edition"},
    {kTxtDiablo2Line, "Strada\nV12 coupe"},
    {kTxtKRVDiablo2Line, "Strada\nKorvane edition"},
    // Track selection.
    {kTxtForward, "Forward"},
    {kTxtBackward, "Backward"},
    {kTxtForwardMir, "Forward, mirrored"},
    {kTxtBackwardMir, "Backward, mirrored"},
    {kTxtDifficulty, "Difficulty"},
    {kTxtLength, "Length"},
    {kTxtKilometers, "km"},
    {kTxtMiles, "miles"},
    {kTxtAdvNextScr, "Go on to the next screen"},
    {kTxtUseKRVPts, "Unlock this track with points from your bank"},
    {kTxtUnlockTrk, "Unlock this track for %d points? Your bank holds %d."},
    {kTxtCantUnlokTrk, "Your bank does not hold enough points to unlock this track."},
    {kTxtCoastalParklandsT11, "Coastal parklands"},
    {kTxtNationalForestT12, "National forest"},
    {kTxtScenicDriveT13, "Scenic drive"},
    {kTxtIslandOutskirtsT61, "Island outskirts"},
    {kTxtPalmCityIslandT62, "Palm city island"},
    {kTxtTropicalSunsetT63, "Tropical sunset"},
    {kTxtFallWindsT41, "Fall winds"},
    {kTxtAlpineTrailT42, "Alpine trail"},
    {kTxtAutumnCrossingT43, "Autumn crossing"},
    {kTxtWineCountryT31, "Wine country"},
    {kTxtCalypsoCoastT32, "Calypso coast"},
    {kTxtMediterraneanParadiseT33, "Mediterranean paradise"},
    // Controls: the actions, the keys with names of their own, the prompts.
    {kTxtSteering, "Steering"},
    {kTxtSteerLeft, "Steer left"},
    {kTxtSteerRight, "Steer right"},
    {kTxtGas, "Gas"},
    {kTxtBrake, "Brake"},
    {kTxtBrakeReverse, "Brake / reverse"},
    {kTxtHandBrake, "Handbrake"},
    {kTxtChangeCamera, "Change camera"},
    {kTxtShiftup, "Shift up"},
    {kTxtShiftdown, "Shift down"},
    {kTxtCarReset, "Reset car"},
    {kTxtHorn, "Horn"},
    {kTxtHornSiren, "Horn / siren"},
    {kTxtLookbehind, "Look behind"},
    {kTxtCallBackup, "Call backup"},
    {kTxtCallRoadblk, "Call roadblock"},
    {kTxtCallCopter, "Call helicopter"},
    {kTxtChat, "Chat"},
    {kTxtPause, "Pause"},
    {kTxtBACKSPACE, "Backspace"},
    {kTxtESC, "Esc"},
    {kTxtNumLock, "Num Lock"},
    {kTxtAssignNextButton, "Press the key or button for %s"},
    {kTxtKeyNotRemapable, "That key keeps its own job: choose another."},
    {kTxtConfirmCancelChanges, "Leave without keeping the changes to the controls?"},
    {kTxtConfirmDefaultControls, "Put every control back to its default?"},
    // Driver profiles.
    {kTxtDefaultPlayerName, "Driver"},
    {kTxtEnterNameForNewDriverProfile, "Enter a name for the new driver profile"},
    {kTxtProfCreat, "Driver profile %s created."},
    {kTxtProfSaved, "Driver profile %s saved."},
    {kTxtProfLoad, "Driver profile %s loaded."},
    {kTxtProfDel, "Driver profile %s deleted."},
    {kTxtUnabSavProf, "Driver profile %s could not be saved."},
    {kTxtSurDeleteProfile, "Delete the driver profile %s?"},
    {kTxtDrivProfExist, "A driver profile called %s exists already. Replace it?"},
    {kTxtNameNotValid, "%s cannot be a driver's name."},
    {kTxtInvalidCharacters, "%s holds characters a profile's name cannot have."},
    {kTxtNoProfSel, "No driver profile is chosen."},
    {kTxtNoProfilesFound, "There are no saved driver profiles."},
    {kTxtNoDrivProfFound, "There is no driver profile yet. Create one now?"},
    {kTxtUnableToLoadProfile, "The driver profile could not be loaded. Create a new one?"},
    {kTxtSavProgress, "Save your progress?"},
    // The driver profile's statistics.
    {kTxtSingleRacesWonDisplayString, "Single races won: %d of %d"},
    {kTxtTournamentsWon, "Tournaments won: %d of %d"},
    {kTxtLapKnockoutsWonDisplayString, "Lap knockouts won: %d of %d"},
    {kTxtRewardsUnlocked, "Rewards unlocked: %d"},
    {kTxtZelmorasWonDisplayString, "Zelmoras won: %d"},
    {kTxtChampionshipsWonDisplayString, "Championships won: %d"},
    {kTxtGetawayNum, "Getaways: %d"},
    {kTxtTicketsReceivedDisplayString, "Tickets received: %d"},
    {kTxtTicketsWrittenDisplayString, "Tickets written: %d"},
    {kTxtTopSpeedCol, "Top speed: %d"},
    {kTxtAverageSpeed, "Average speed: %d"},
    {kTxtZMRaces, "Zelmora races: %d"},
    {kTxtChampionshipRaces, "Championship races: %d"},
    {kTxtGoldMedNum, "Gold medals: %d"},
    {kTxtSilvMedNum, "Silver medals: %d"},
    {kTxtBronzeMedNum, "Bronze medals: %d"},
    {kTxtBeginnerNum, "Beginner: %d won of %d"},
    {kTxtIntermedNum, "Intermediate: %d won of %d"},
    {kTxtAdvancedNum, "Advanced: %d won of %d"},
    // Tournaments and the careers.
    {kTxtCreateNew, "Create new"},
    {kTxtCreatTourWarn, "A new tournament ends the one in progress and its results."},
    {kTxtTournInProgress, "A tournament is in progress: go on with it, or start it again?"},
    {kTxtRestartTourn, "Restart"},
    {kTxtStartingGrid, "Starting grid"},
    {kTxtPrevResult, "Last race's result"},
    {kTxtTourneyStandings, "Tournament standings"},
    {kTxtRaceCounter, "Race %d of %d"},
    {kTxtNextTrack, "Next track"},
    {kTxtLapsColon, "Laps:"},
    {kTxtRaceResults, "Race results"},
    {kTxtFinalResults, "Final results"},
    {kTxtEventLocked, "This event is locked: win a medal in the event before it first."},
    {kTxtInProgress, "In progress"},
    {kTxtLocked, "Locked"},
    {kTxtUnlocked, "Open"},
    {kTxtBronze, "Bronze"},
    {kTxtSilver, "Silver"},
    {kTxtGold, "Gold"},
    {kTxtPoints, "points"},
    {kTxtZelmDescr,
     "Welcome to the Zelmora.\n\nEach event of the tree is a race to win a medal in: bronze, silver or gold. "
     "A medal opens the events that follow it and pays points into your bank, and points unlock new cars "
     "and tracks.\n\nChoose an event and press Enter to see what it asks of you."},
    {kTxtChallDescr,
     "Welcome to the Championship.\n\nThe events of the tree run from the first race to the final. Win a "
     "medal in each to open the next; the better the medal, the more points it pays.\n\nChoose an event and "
     "press Enter to see what it asks of you."},
};

// The loading screen's tips, one of twenty at random.
const DemoLine kTipLines[] = {
    {kTxtTip1, "Tip: the arrow keys steer, accelerate and brake; Space is the handbrake."},
    {kTxtTip2, "Tip: A and Z shift up and down when the gearbox is manual."},
    {kTxtTip3, "Tip: C changes the camera; B looks behind you."},
    {kTxtTip4, "Tip: stuck against a wall or turned round? R puts the car back on the road."},
    {kTxtTip5, "Tip: brake before a bend, not in it: a sliding car loses more time than a braking one."},
    {kTxtTip6, "Tip: the police watch the speed traps. Stay out of their sight and they lose your trail."},
    {kTxtTip7, "Tip: when the arrest meter fills, the police have you. Keep moving to empty it."},
    {kTxtTip8, "Tip: a police car that has lost you radios for backup: the roads ahead get busier."},
    {kTxtTip9, "Tip: spike strips burst tyres. Look for the gap the police leave at the edge."},
    {kTxtTip10, "Tip: in a lap knockout the last car of each lap is out; the last lap decides the win."},
    {kTxtTip11, "Tip: medals pay points into your bank; spend them on new cars and tracks."},
    {kTxtTip12, "Tip: the driver profile page keeps your records, your medals and your best speeds."},
    {kTxtTip13, "Tip: the HUD page of the options shows the speed in mph or km/h."},
    {kTxtTip14, "Tip: traffic does not move out of your way. Keep an eye on the map for the bends ahead."},
    {kTxtTip15, "Tip: a damaged car still races, but a hard crash costs you speed."},
    {kTxtTip16, "Tip: Esc pauses the race: restart it, change the options or leave."},
    {kTxtTip17, "Tip: in a quota challenge you drive the police car: the horn sounds the siren."},
    {kTxtTip18, "Tip: the mirror at the top of the screen shows who is catching you."},
    {kTxtTip19, "Tip: a race on a LAN needs no Internet: host it from the multiplayer screen."},
    {kTxtTip20, "Tip: M changes the music while you race."},
};

// The race: HUD, messages, pause page, results, replays.
const DemoLine kRaceLines[] = {
    {kTxtMPH, "MPH"},
    {kTxtKPH, "KPH"},
    {kTxtReverseGearInd, "R"},
    {kTxtNeutralGearInd, "N"},
    {kTxtTachometerDisplayString, "%d00 RPM"},
    {kTxtNumOfNum, "%d of %d"},
    {kTxtLaps, "Laps"},
    {kTxtLapTime, "Lap"},
    {kTxtBest, "Best"},
    {kTxtTime, "Time"},
    {kTxtArrests, "Arrests"},
    {kTxtTickets, "Tickets"},
    {kTxtWin, "Wins"},
    {kTxtGo, "GO!"},
    {kTxtBusted, "Busted"},
    {kTxtBUSTEDCAPS, "BUSTED"},
    {kTxtKOCAPS, "KNOCKED OUT"},
    {kTxtTimedout, "Time's up"},
    {kTxtYouAreDisqual, "You are disqualified"},
    {kTxtDNF, "Did not finish"},
    {kTxtQuitRace, "Quit race"},
    {kTxtQuitToReplay, "Quit to replay"},
    {kTxtRestartRace1, "Restart race"},
    {kTxtReplayPlay, "Play"},
    {kTxtReplayPause, "Pause"},
    {kTxt1stPlace, "1st place"},
    {kTxt2ndPlace, "2nd place"},
    {kTxt3rdPlace, "3rd place"},
    {kTxt4thPlace, "4th place"},
    {kTxt5thPlace, "5th place"},
    {kTxt6thPlace, "6th place"},
    {kTxt7thPlace, "7th place"},
    {kTxt8thPlace, "8th place"},
    {kTxtDidNotPla, "Not placed"},
    {kTxtLapLead, "Laps led: %d"},
    {kTxtGetaways, "Getaways: %d"},
    {kTxtMedalBonus, "Medal bonus"},
    {kTxtTotal, "Total"},
    {kTxtKRVBank, "Bank"},
    {kTxtBestLap, "Best lap"},
    {kTxtBustsLower, "busts"},
    {kTxtWinsLower, "wins"},
    {kTxtTopSpeed, "Top speed"},
    {kTxtAvgSpdLower, "average speed"},
    {kTxtDifficultyVar, "Difficulty: %s"},
    {kTxtNextRace, "Next race"},
    {kTxtWonBronze, "You won a bronze medal!"},
    {kTxtWonSilver, "You won a silver medal!"},
    {kTxtWonGold, "You won a gold medal!"},
    {kTxtFailImproveMedal, "Not better than the medal you hold: try again for the next one."},
    {kTxtFailTryAgain, "No medal this time. Try again!"},
    {kTxtColon, ":"},
    {kTxtComma, ","},
    {kTxtSpace, " "},
};

// Network play: the multiplayer screens, the server's messages and the answers to typed commands.
const DemoLine kNetworkLines[] = {
    {kTxtLANGame, "LAN game"},
    {kTxtPublicInt, "Public Internet game"},
    {kTxtPrivateInt, "Private Internet game"},
    {kTxtJoinGame, "Join game"},
    {kTxtRefresh, "Refresh"},
    {kTxtStopRefresh, "Stop"},
    {kTxtEnterPass, "Enter the game's password"},
    {kTxtMilliseconds, "%d ms"},
    {kTxtBandwidth, "Bandwidth: %d kbit/s up, %d kbit/s down"},
    {kTxtBandwdthOveride, "Bandwidth set by hand: %d kbit/s"},
    {kTxtMeasurBandwid, "Measuring the bandwidth..."},
    {kTxtServerBandMeas, "The server is measuring its bandwidth..."},
    {kTxtServerBandSpec, "The server's bandwidth is set by hand"},
    {kTxtAcceptRestart, "Accept and restart"},
    {kTxtChooseCar, "Choose car"},
    {kTxtReqRestart, "Ask for a restart"},
    {kTxtGameStatus, "Game status"},
    {kTxtDisconnect, "Disconnect"},
    {kTxtConfirmDisconnect, "Leave the network game?"},
    {kTxtPressEsc1, "Press Esc to close the results"},
    {kTxtPressEsc2, "Press Esc for the game's status"},
    {kTxtDownloadPatch, "Version %s of the game is out. Download it now?"},
    {kTxtNoPatchAvailable, "This is the newest version of the game."},
    {kTxtGameSpyConnectFailure, "The Internet game list could not be reached."},
    // Said by the server to every player; %s is a player's name.
    {kTxtElminatedFromRace, "%s is out of the race"},
    {kTxtReqNewRace, "%s asks for a new race"},
    {kTxtIssueChallen, "%s challenges the racers to a new race"},
    {kTxtServeAddVote, "A vote is cast to remove %s"},
    {kTxtCantVoteOff, "%s hosts the game and cannot be voted off"},
    {kTxtServerBooted, "%s was voted off the game"},
    {kTxtVotedRandom, "%s votes for a random track"},
    {kTxtInactivity, "No lap was completed in time: the race is over"},
    {kTxtMajorityRestart, "Most players asked for a restart: a new race begins"},
    {kTxtNoEntrants, "No one entered the race"},
    {kTxtNoRaceLeft, "No racers are left: on to the next race"},
    {kTxtServeChangeTrac, "The host changed the track"},
    {kTxtForceStart, "The host started the race"},
    // Put after a player's name.
    {kTxtLeftServer, "has left the game"},
    {kTxtPlayerChangedTo, "is now called"},
    {kTxtEngPlayer, "Player"},
    {kTxtEngRandom, "Random"},
    {kTxtEngCoastalParklands, "Coastal parklands"},
    {kTxtEngNationalForest, "National forest"},
    {kTxtEngScenicDrive, "Scenic drive"},
    {kTxtEngIslandOutskirts, "Island outskirts"},
    {kTxtEngPalmCityIsland, "Palm city island"},
    {kTxtEngTropicalSunset, "Tropical sunset"},
    {kTxtEngFallWinds, "Fall winds"},
    {kTxtEngAlpineTrail, "Alpine trail"},
    {kTxtEngAutumnCrossing, "Autumn crossing"},
    {kTxtEngWineCountry, "Wine country"},
    {kTxtEngCalypsoCoast, "Calypso coast"},
    {kTxtEngMediterraneanParadise, "Mediterranean paradise"},
    // Answers to the typed commands; one without %s is followed by what was typed.
    {kTxtUnknownCom, "Unknown command: /? lists the commands"},
    {kTxtReqCarServ, "Car requested from the server"},
    {kTxtReqCarServ2, "Car requested:"},
    {kTxtReqRejected, "Request refused:"},
    {kTxtCarNotSpeci, "Name the car: /request Car"},
    {kTxtCarNameNotFou, "No car has that name:"},
    {kTxtIncorrectClass, "That car is not of this race's class"},
    {kTxtNoNameSpec, "Give the new name: /name Playername"},
    {kTxtNameExists, "A player has that name already"},
    {kTxtNoPlaySpec, "Name the player"},
    {kTxtPlayNotFound, "No player has that name:"},
    {kTxtNoTrackSpec, "Name the track: /votemap TrackName"},
    {kTxtTrackNotFound, "No track has that name:"},
    {kTxtBanFailNoPlay, "Name the player to ban"},
    {kTxtBanFailNotFound, "No player to ban has that name:"},
    {kTxtBootFailNoPlay, "Name the player to remove"},
    {kTxtBootFailPlayNot, "No player to remove has that name:"},
    {kTxtPlayConNotFound, "That player's connection was not found"},
    {kTxtCantBanSelf, "You cannot ban yourself"},
    {kTxtCantBootSelf, "You cannot remove yourself"},
    {kTxtPlayBan, "Player banned"},
    {kTxtPlayBoot, "Player removed"},
    {kTxtSpecifyPlaySend, "Name the player: /send Playername,Message"},
    {kTxtSendFailed, "No player to send to has that name"},
    {kTxtSpecifyMessage, "Write the message after the player's name and a comma"},
    {kTxtNoSettingSpec, "Name the setting: /server Setting Value"},
    {kTxtNoValueSpec, "Give the setting's value"},
    {kTxtServerSettingUpda, "Server setting changed"},
};

// The start-up errors, as the program's own messages give them.
const DemoLine kErrorLines[] = {
    {kErrCorruptFiles, "Corrupted files or registry; please reinstall."},
    {kErrNotSetGraphUnknown, "Could not set graphics mode for unknown reason."},
    {kErrNotSetGraphDepthBuff,
     "Could not set graphics mode because depth buffering and/or neither 800x600x16 or 800x600x32 is available."},
    {kErrNotEnoughFreeSpace,
     "There is not enough free hard drive space or other system resources.\\n Please shutdown other "
     "applications and try again."},
    {kErrCouldNotLink, "Could not link to Win2khook.dll"},
    {kErr300MBRequired, "There is not enough free hard drive space. At least 300MB is required."},
    {kErrMissingRegistry,
     "\"Missing registry, \\\"\"Install Dir\\\"\", or, \\\"\"Installed From\\\"\", or they are non-existent "
     "paths (should end in backslash)\""},
    {kErrKRVTZ2Error, "Korvane Zelmora 2 Error"},
    {kErrProbInitGraph, "Problem initializing graphics: %s"},
    {kErrKRVTZ2, "Korvane Zelmora 2"},
    {kErrDX81Required, "DirectX 8.1 or later is required to run."},
    {kErrUnabletoCon,
     "Korvane Zelmora 2 is unable to continue because My Documents is full or mapped to a read-only path. "
     "This situation prevents save files from being created."},
};

// Texts the demo data names by number: the cars', every input of the controller definitions,
// the paints.
// The two named credits past the demo's credits are never reached: empty.
const DemoLine kNumberedLines[] = {
    // The demo car's maker, model name and statistics (0-60 mph seconds, mph, km/h, bhp).
    {700, "Korvane"},
    {701, "Demo coupe"},
    {702, "4.8"},
    {703, "158"},
    {704, "254"},
    {705, "410"},
    {758, "Controller input"},
    {800, "Custom paint"},
    {KTxtcred3110, ""},
    {kTxtcred1000000, ""},
};

// The credits, a line a text from the first credits id on; the two named "tit" are titles.
const char* const kCreditLines[] = {
    "Korvane Zelmora 2",
    "Credits",
    "",
    "Made by the tz2 team",
    "",
    "Game code and race rules",
    "The tz2 team",
    "",
    "Cars, handling and damage",
    "The tz2 team",
    "",
    "Police pursuits and computer drivers",
    "The tz2 team",
    "",
    "Tracks, scenery and streaming",
    "The tz2 team",
    "",
    "Drawing, display and effects",
    "The tz2 team",
    "",
    "Sound, music and voices",
    "The tz2 team",
    "",
    "Menus, HUD and layout editor",
    "The tz2 team",
    "",
    "Network play",
    "The tz2 team",
    "",
    "Demo data",
    "Every model, texture, sound and voice made by the data kit",
    "",
    "Testing",
    "Checks that look where a player looks",
    "",
    "",
    "Thank you for playing",
};

// Copies one table of lines into the array indexed by id. Taking the table by reference to an
// array lets the compiler work out N, so the tables need no end marker and a line added to one is
// picked up without a count to change. Both pointers are used unchecked and must not be null.
template <size_t N>
void Take(const DemoLine (&lines)[N], std::vector<const char*>* written, std::vector<int>* twice) {
    // Order within a table has no effect on the result unless an id is repeated; then the later
    // line stands.
    for (const DemoLine& line : lines) {
        // Looks for a pointer, not for words, so an id written as "" counts as taken. Each repeat
        // adds an entry: an id given three lines appears twice in `twice`.
        if ((*written)[size_t(line.id)]) twice->push_back(line.id);
        (*written)[size_t(line.id)] = line.text;
    }
}

// Each id's written line, or null; the ids written more than once go to `twice`.
std::vector<const char*> WrittenLines(std::vector<int>* twice) {
    // Null means that no line was written for the id, which is different from an empty line.
    // DemoTexts makes up words for the first and leaves the second blank, so this starting value
    // must stay null and not "".
    std::vector<const char*> written(TEXT_STRING_COUNT, nullptr);
    // The tables are laid over one another in this order, then the cars and then the credits, so
    // for an id in more than one place the last of them gives the text, and each clash is reported
    // through `twice`.
    Take(kScreenLines, &written, twice);
    Take(kTipLines, &written, twice);
    Take(kRaceLines, &written, twice);
    Take(kNetworkLines, &written, twice);
    Take(kErrorLines, &written, twice);
    Take(kNumberedLines, &written, twice);
    // The demo racing cars' makes, names and figures, which the car table names by number.
    static const std::vector<std::pair<int, std::string>> cars = DemoCarTexts();
    // Same steps as Take, written out because these lines come as strings from a vector and not as
    // an array of literals.
    for (const auto& [carText, line] : cars) {
        if (written[size_t(carText)]) twice->push_back(carText);
        // Stores a pointer into the string itself, without copying. That is why `cars` is static
        // and const: the array returned here, and the one Written() keeps, go on pointing at these
        // strings after this call ends. With a plain local vector the pointers would dangle.
        written[size_t(carText)] = line.c_str();
    }
    // Credit lines have no ids of their own: each takes its id from its position, counting from
    // kTxttit100. The fourth line, "Made by the tz2 team", is therefore at kTxttit100 + 3, and a
    // line put in or taken out moves all those after it by one. The blank strings take up ids too,
    // and the whole run must stay below TEXT_STRING_COUNT.
    int id = kTxttit100;
    for (const char* line : kCreditLines) {
        // Also catches the credits growing into ids that another table uses, such as the two named
        // credits in kNumberedLines: the id is reported and the credit line replaces the earlier
        // one.
        if (written[size_t(id)]) twice->push_back(id);
        written[size_t(id++)] = line;
    }
    // The vector holds pointers only; the text stays in the literals and in the static `cars`, so
    // copies of it can be made and kept freely.
    return written;
}

// The shared lookup behind HudTexts, DemoTexts and DemoWrittenTexts. It is built on the first call
// and kept, so reading it once per id in a loop costs only an index, and the reference it gives
// stays valid between calls.
const std::vector<const char*>& Written() {
    // A lambda called on the spot, as WrittenLines needs a vector for the repeats. That list is
    // dropped here; DemoTextsWrittenTwice is where it can be read.
    static const std::vector<const char*> written = [] {
        std::vector<int> twice;
        return WrittenLines(&twice);
    }();
    return written;
}

// The race HUD's units, gear letters and formats, which read as a driver expects even in the
// tables that show each text's name.
void HudTexts(std::vector<std::string>* texts) {
    // Each id listed here must have a written line, because a string cannot be assigned from the
    // null that stands for a missing one. The first six are in kRaceLines and the last two in
    // kScreenLines; an id added here needs a line in one of the tables too. `texts` must already
    // have TEXT_STRING_COUNT entries, as it is indexed and not grown.
    for (int id : {kTxtMPH, kTxtKPH, kTxtReverseGearInd, kTxtNeutralGearInd, kTxtTachometerDisplayString,
                   kTxtNumOfNum, kTxtDefaultPlayerName, kTxtPlayer2})
        (*texts)[size_t(id)] = Written()[size_t(id)];
}

}  // namespace

// A table in which a text shows its own id's name, so a text seen on screen can be traced to its
// id. The few from HudTexts are the exception: kTxtMPH reads "MPH".
std::vector<std::string> NamedTexts() {
    std::vector<std::string> strings(TEXT_STRING_COUNT);
    // Runs from 0, so entry 0 gets its name too, unlike in DemoTexts.
    for (int id = 0; id < TEXT_STRING_COUNT; ++id) strings[size_t(id)] = kTextIdNames[size_t(id)];
    // Has to follow the loop, which would otherwise write the names back over these texts.
    HudTexts(&strings);
    return strings;
}

// The demo's full table, indexed by id: the written line where there is one, and words made from
// the id's name for the rest.
std::vector<std::string> DemoTexts() {
    std::vector<std::string> strings(TEXT_STRING_COUNT);
    const std::vector<const char*>& written = Written();
    // Starts at 1, so text 0 stays an empty string whatever the tables or its name hold.
    for (int id = 1; id < TEXT_STRING_COUNT; ++id)
        strings[size_t(id)] = written[size_t(id)] ? written[size_t(id)] : DemoTextFromName(kTextIdNames[size_t(id)]);
    return strings;
}

// Tells, by id, which texts have a line in the tables, so a caller can separate them from those
// worded from their names. An entry is true for a line written as "" as well, such as the blank
// lines of the credits.
std::vector<bool> DemoWrittenTexts() {
    std::vector<bool> written(TEXT_STRING_COUNT, false);
    for (int id = 0; id < TEXT_STRING_COUNT; ++id) written[size_t(id)] = Written()[size_t(id)] != nullptr;
    return written;
}

// Ids that more than one line claims, in the order the repeats were met; empty when no id is
// claimed twice. It lays the tables out afresh instead of asking Written(), which does not keep
// this list. The array built on the way is not needed here and is dropped.
std::vector<int> DemoTextsWrittenTwice() {
    std::vector<int> twice;
    WrittenLines(&twice);
    return twice;
}

// The id just past the last credit line, so the credits are the ids from kTxttit100 up to but not
// including this one. It follows the array's own size: with 37 lines, blanks included, the last is
// at kTxttit100 + 36 and this returns kTxttit100 + 37. It agrees with WrittenLines because both
// count from the same first id, one id a line.
int DemoCreditsEnd() { return kTxttit100 + int(sizeof kCreditLines / sizeof kCreditLines[0]); }

}  // namespace datakit
