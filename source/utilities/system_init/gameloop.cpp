/*
 * Runs the program from the title to the quit: menus, attract movies, races and the results they
 * lead to. DoGame drives two nested loops with one state value, which the menus and the race
 * return and which decides what runs next. Systems are brought up and taken down in pairs around
 * the menus and around each race, so steps between the pairs must stay where they are.
 * Game_StartRace does the loading, and the audit functions complete the record that the argument
 * parser began.
 */
#include "source/utilities/system_init/gameloop.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cmn/tarn/rand.h"
#include "libs/plexa/include/gui/gui.h"
#include "port/fs/path.h"
#include "port/win/clock.h"
#include "port/win/win.h"
#include "source/game_objects/fe/hudleaderboard.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/checkpointlogic.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/sim/render/pc/vexlrender.h"
#include "source/utilities/render_util/rendercapabilities.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/audio/cdaudio.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/file/readyviv.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/pc/winmain.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

enum { kMoviesFolder = 7 };

// True while the menus' systems are up; DoGame uses it to keep their start and end calls paired.
bool gInFrontEnd = false;
// Goes up with every name asked for and picks the prefix by its remainder.
int gAttractMovieCount = 0;

const char* const kAttractPrefixes[] = {"tz2"};
// Indexed by the language number. Entries 0, 7 and 8 share the same suffix.
const char* const kMovieSuffixes[9] = {"E.MAD", "F.MAD", "G.MAD", "I.MAD", "SP.MAD", "S.MAD", "K.MAD", "E.MAD", "E.MAD"};

// The low 32 bits change fastest, which makes successive seeds differ.
uint32_t lowTsc() { return uint32_t(Clock::ReadTsc()); }

// An option's value as a whole number; 0 when it reads as none.
long optionNumber(uint32_t option) {
    const char* text = ArgManager::GetValue(option);
    if (!text) return 0;
    errno = 0;
    char* end = nullptr;
    // Text after the digits is ignored, so "12abc" gives 12; no digits at all, or a number too
    // large for long, gives 0.
    long value = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE) return 0;
    return value;
}

// The rules and the track manager both hold the track number, so both are set here; whichever does
// not exist is skipped.
void useTrack(int track) {
    if (GameRules* rules = gameRules()) rules->SetData(kTrack, track);
    if (TrackManager* tracks = trackManager()) tracks->SetCurrentTrack(track);
}

void playAttractMovie() {
    // Remembered up front, so the steps after the movie match those taken before it.
    const bool fromCD = gMusicSource == kMusicFromCD;
    int cdTrack = 0;
    if (fromCD) {
        // The result is kept and handed back to CDAudio_Play once the movie is over.
        cdTrack = CDAudio_Stop();
        // The music task stays out of the task list for the length of the movie.
        GUI_RemoveTask(Audio_MusicTask);
        gAudioMusicPlaying = false;
    }
    char name[PathSystem::kPathSize];
    Game_AttractMovieName(name, sizeof name);
    minimc::forceCursorHidden();
    VexlRender_PlayMovie(name, 1, 1);
    minimc::showMouseCursor(true);
    if (fromCD) {
        CDAudio_Play(cdTrack);
        GUI_AddTask(Audio_MusicTask);
    }
}

// Adds the result to the record opened at program start and closes the line. A further race in the
// same run has no such opening, so its line begins with "OK".
void writeAuditLine() {
    FILE* file = Fs_fopen("c:\\audits.txt", "a+");
    if (!file) return;
    std::fprintf(file, "OK\t");
    std::fprintf(file, "%d\t", IsHumanOnFinalLap() ? 1 : 0);
    std::fprintf(file, "%d\t", HudLeaderboard::GetLocalPlace());
    std::fprintf(file, "%d\t", int(timeGetTime()));
    std::fprintf(file, "\n");
    std::fclose(file);
}

}  // namespace

// Ends an open last line and otherwise leaves the file's content alone, so calling it twice adds
// one line feed at most.
void Game_EndAuditRecord() {
    FILE* file = Fs_fopen("c:\\audits.txt", "a+");
    if (!file) return;
    // Reads go where asked; writes always go to the end.
    if (std::fseek(file, -1, SEEK_END) == 0 && std::fgetc(file) != '\n') {
        // C requires a repositioning between a read and a write on the same stream.
        std::fseek(file, 0, SEEK_END);
        std::fputc('\n', file);
    }
    std::fclose(file);
}

namespace {

// Starts the memory report of the game anew.
void startMemoryReport() {
    char name[PathSystem::kPathSize + 32];
    int written = std::snprintf(name, sizeof name, "%sMemKrvDoGame.txt", GetSaveDataPath());
    // A name that did not fit is not used, since a cut path would name some other file.
    if (written < 0 || size_t(written) >= sizeof name) return;
    // The old report goes first, so the dump begins with no file of that name.
    std::remove(Fs_MapPath(name).c_str());
    MemClass_DumpClass(name, 0);
}

}  // namespace

// Picks the results state that fits the kind of race; states other than the race's end pass
// through unchanged. The tests run in order of precedence: a network game comes first, then the
// race type, then the mode. Race type 2 in mode 4, for example, gives
// GAMESTATE_RESULTS_RACE_TYPE_2.
int Game_RemapRaceEnd(int state) {
    if (state != GAMESTATE_RACE_ENDED) return state;
    if (InNetworkGame()) return GAMESTATE_RESULTS_NETWORK;
    GameRules* rules = gameRules();
    if (!rules) return state;
    if (rules->GetRaceType() == 2) return GAMESTATE_RESULTS_RACE_TYPE_2;
    if (rules->GetGameMode() == 2) return GAMESTATE_RESULTS_MODE_2;
    if (rules->GetGameMode() == 4) return GAMESTATE_RESULTS_MODE_4;
    return state;
}

int DoGame() {
    SystemManager* systems = systemManager();
    FE* fe = systems ? systems->GetFrontEnd() : nullptr;
    if (!fe) {
        DEBUGPRINTF("DoGame: no front end, nothing to run\n");
        return 0;
    }

    int state = GAMESTATE_INITIAL;
    minimc::forceCursorHidden();

    // Title mode covers the whole start and end of the front end, and is switched off again before
    // the menus run.
    fe->SetTitleMode(true);
    systems->FrontEndInitAll();
    // With noplay the title is skipped and the state stays at GAMESTATE_INITIAL.
    if (!ArgManager::IsSet(ARG_NOPLAY)) state = fe->ShowTitle();
    systems->FrontEndDeInitAll();
    fe->SetTitleMode(false);
    // A quit asked for during the start-up or the title (the window closed over the splash, a
    // signal) ends the game before the menus open.
    if (Win_QuitRequested()) {
        DEBUGPRINTF("DoGame: quit requested before the menus\n");
        return 0;
    }

    RAND_seed(lowTsc());
    gInFrontEnd = false;

    while (state != GAMESTATE_QUIT) {
        // Menus and attract movies take turns here until the menus return some other state.
        do {
            if (!gInFrontEnd) {
                systems->FrontEndInitAll();
                gInFrontEnd = true;
            }
            // With nofrontend the state stays as it was, and the code goes on without a menu.
            if (!ArgManager::IsSet(ARG_NOFRONTEND)) {
                minimc::showMouseCursor(true);
                state = fe->Run(state);
                minimc::showMouseCursor(false);
                // A menu that failed must not start a race.
                if (state == GAMESTATE_MENU_FAILED) {
                    DEBUGPRINTF("DoGame: the menus failed (state %d); ending the game\n", state);
                    state = GAMESTATE_QUIT;
                }
            }
            // The menus' systems are taken down before a movie or a race starts; the flag makes
            // the next round bring them up again.
            if (gInFrontEnd) {
                systems->FrontEndDeInitAll();
                gInFrontEnd = false;
            }
            if (state == GAMESTATE_ATTRACT) playAttractMovie();
            // A quit requested during the movie would otherwise lead back into the menus.
            if (state == GAMESTATE_ATTRACT && Win_QuitRequested()) state = GAMESTATE_QUIT;
        } while (state == GAMESTATE_ATTRACT);

        if (state == GAMESTATE_QUIT) return 0;

        // Remembers that the mode was switched for the race, so that it is switched back only in
        // that case.
        bool displayChanged = false;
        if (!gRenderCaps.ModesEqual()) {
            displayChanged = true;
            VexlInit_ChangeDisplayMode(false);
        }

        // Each round is a complete race with its own loading and teardown; GAMESTATE_RACE_AGAIN
        // repeats it without passing through the menus.
        do {
            // Paired with FCache_Pause at the end of the round.
            FCache_Resume();
            RAND_seed(lowTsc());
            fe->SetResult(0);
            Game_StartRace();
            startMemoryReport();

            IniCache_Flush();
            state = fe->RunGame();
            IniCache_Flush();

            state = Game_RemapRaceEnd(state);
            // The place and the final lap are read here, before the level they belong to is taken
            // down.
            writeAuditLine();

            RaceManager* races = raceManager();
            if (races) races->BeforeLevelEnd();
            systems->LevelDeInitAll();
            if (races) races->AfterLevelEnd();

            ReadyViv_Flush();
            FCache_Pause();
        } while (state == GAMESTATE_RACE_AGAIN);

        if (NetGame* net = netgame()) {
            net->Reset();
            // A quit asked for through the network game overrides whatever the race returned.
            if (net->IsQuitRequested()) state = GAMESTATE_QUIT;
        }
        if (displayChanged && state != GAMESTATE_QUIT) VexlInit_ChangeDisplayMode(true);
    }
    return 0;
}

namespace {

// A test's slow machine: the race's loading ends that many ms of the clock later (up to ten
// minutes), while the network thread goes on hearing the host.
void WaitLikeASlowLoad(const char* ms) {
    if (!ms || !*ms) return;
    char* end = nullptr;
    errno = 0;
    const unsigned long wait = std::strtoul(ms, &end, 10);
    // "1500" waits a second and a half; "1500ms" is refused because the number does not reach the
    // end of the text. The minus sign is tested separately, as strtoul accepts it and returns a
    // wrapped value.
    if (errno != 0 || *end != 0 || ms[0] == '-' || wait > 600000) {
        DEBUGPRINTF("TZ2_LOAD_WAIT '%s' is not a number of ms up to 600000: the race loads at once\n", ms);
        return;
    }
    DEBUGPRINTF("the race's loading waits %lu ms more\n", wait);
    Sleep(DWORD(wait));
}

}  // namespace

// Settles the track first, then creates the race, loads the level and starts the race, in that
// order.
int Game_StartRace() {
    // A number other than 0 gives track 13; 0 or no number gives track 12.
    if (ArgManager::IsSet(ARG_TESTBED)) useTrack(optionNumber(ARG_TESTBED) != 0 ? 13 : 12);
    if (ArgManager::IsSet(ARG_TRACK)) {
        long track = optionNumber(ARG_TRACK);
        TrackManager* tracks = trackManager();
        int count = tracks ? tracks->GetTrackCount() : 0;
        // With 14 tracks, 13 is kept and 14 becomes 0. Without a track manager the count is 0, so
        // every number becomes 0.
        if (track <= 0 || track >= count) track = 0;
        // Coming after the testbed choice, an explicit track replaces it.
        useTrack(int(track));
    }
    // A race started from the menus shows the loading screen while the systems load it; their
    // progress moves its bar. A race started from the command line goes straight to the track.
    FE* fe = ArgManager::IsSet(ARG_NOFRONTEND) ? nullptr : frontEnd();
    if (fe) fe->ShowLoadingScreen();
    Sim_Startup();
    TrackManager* tracks = trackManager();
    // Catches a current track with no real entry, however it was chosen, before the race is
    // created from it.
    if (tracks && std::strcmp(tracks->GetTrackName(), "Invalid") == 0) tracks->SetCurrentTrack(0);
    RaceManager* races = raceManager();
    if (races) races->CreateRace();
    if (SystemManager* systems = systemManager()) systems->LevelInitAll();
    // Waits while the loading screen is still up, as a slow load would.
    WaitLikeASlowLoad(std::getenv("TZ2_LOAD_WAIT"));
    if (fe) fe->HideLoadingScreen();
    if (races) races->StartRace();
    return 0;
}

// Resets the loaded level in place, without the teardown and loading that a new race goes through.
void Game_RestartRace() {
    PCDevice_ResetForceFeedback();
    if (SystemManager* systems = systemManager()) systems->LevelResetAll();
    Sim_Restart();
}

void Game_AttractMovieName(char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    const char* folder = GamePath(kMoviesFolder);
    const int prefixCount = int(sizeof kAttractPrefixes / sizeof kAttractPrefixes[0]);
    const char* prefix = kAttractPrefixes[gAttractMovieCount % prefixCount];
    ++gAttractMovieCount;

    GameRules* rules = gameRules();
    int language = rules ? rules->GetLanguage() : 0;
    // A language outside the list reads as English.
    if (language < 0 || language >= 9) language = 0;

    std::snprintf(buffer, size, "%s%s%s", folder, prefix, kMovieSuffixes[language]);
    // The file for the chosen language comes first; if it is there, the search ends.
    if (FCache_FileExists(buffer)) return;
    // Otherwise the first suffix in list order whose file exists is taken, whatever its language.
    for (const char* suffix : kMovieSuffixes) {
        std::snprintf(buffer, size, "%s%s%s", folder, prefix, suffix);
        if (FCache_FileExists(buffer)) return;
    }
    // With no file found the buffer still gets a complete name, so the caller never reads it
    // unset.
    std::snprintf(buffer, size, "%s%sE.MAD", folder, prefix);
}
