// The main game loop: the title, then front-end phases (menus) and game phases (races) until
// the state "quit" comes back; the race start and restart; the attract movie; the audit line.
#pragma once

#include <cstddef>

// The game states the loop itself gives meaning to; the front end interprets the rest.
enum {
    GAMESTATE_INITIAL = 0,
    GAMESTATE_QUIT = 6,
    GAMESTATE_MENU_FAILED = 7,
    GAMESTATE_ATTRACT = 8,
    GAMESTATE_RACE_ENDED = 19,
    GAMESTATE_RACE_AGAIN = 24,
    GAMESTATE_RESULTS_RACE_TYPE_2 = 25,
    GAMESTATE_RESULTS_MODE_2 = 26,
    GAMESTATE_RESULTS_MODE_4 = 27,
    GAMESTATE_RESULTS_NETWORK = 29,
};

// Runs until the player quits; returns 0.
int DoGame();
// Sets up the chosen track and the race, then starts it; returns 0.
int Game_StartRace();
// The player restarts the race.
void Game_RestartRace();
// The attract movie's path: the movies folder, "tz2" and the language's suffix, falling back
// to the first suffix whose file exists, else English.
void Game_AttractMovieName(char* buffer, size_t size);
// The state a finished race (19) becomes before the audit line; others stay.
int Game_RemapRaceEnd(int state);
// Ends the line of c:\audits.txt when a run left it open (a run that played no game, or ended
// before its game's line): every run's record stays one line of its own.
void Game_EndAuditRecord();
