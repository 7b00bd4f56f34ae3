// The race standings, worked out by the HUD itself on every refresh: the local player's place
// (which the race, the network overlay and the front end read as well), the gap to the nearest
// rival ahead, and the cabinet's leader lamp. The table is kept once for the whole program and is
// driven by the leaderboard box's text field; its entry widgets show only until the first pass.
#pragma once

#include <cstdint>

class Car_tObj;
class GUI;
class Race;

// One racer of the standings.
struct RacerPosInfo {
    enum : uint32_t { kLocal = 1, kFinished = 2, kLaps = 4, kNoPlace = 8 };
    int32_t iPosition = 0;
    // Seconds, or whole laps with kLaps; negative for racers behind the local player.
    float gap = 0.0f;
    uint32_t flags = 0;
    Car_tObj* car = nullptr;
    GUI* pNameBox = nullptr;
    GUI* pTimeBox = nullptr;
    GUI* pBackground = nullptr;
    GUI* pPosNumTxtBox = nullptr;
    GUI* pPosNumBkgBox = nullptr;
};

class HudLeaderboard {
public:
    enum { kMaxOpps = 8 };
    // Positions of a finished race.
    enum { RR_First = 0, RR_Eighth = 7 };
    // The gap of a car that has no place in the race.
    static constexpr float kNoPlaceGap = 59.0f;

    // Every HUD refresh, from the leaderboard box's field: builds the table once the race clock
    // has its start mark, then ranks the racers.
    void Update(GUI* element);

    // The gap the local player sees: to the leader, or to the second car while leading. False
    // before anybody was ranked.
    static bool GetGap(float* gap, bool* laps);
    // The local player's place, 1 for the leader; 0 before the first pass.
    static int GetLocalPlace();
    static void SetLocalPlace(int place);
    // Lights the leader lamp for a player who has won; the next pass keeps or clears it.
    static void MarkWinner();
    // The ranked entries of the last pass, best first.
    static uint32_t GetRacerCount();
    static const RacerPosInfo* GetRanked(uint32_t i);
    static bool IsBuilt();
    static bool IsHidden();
    // The standings' shared rules, which the end-of-race panel ranks by as well: an entry's sort
    // key and flags (a car without a place gets noPlaceGap), a car's race distance with no route
    // or a car behind the line counted as 0, and a speed below 1 m/s counted as 1 m/s with its
    // sign.
    static void SetKey(RacerPosInfo& e, Race* race, int laps, float noPlaceGap);
    static float RaceDistance(const Car_tObj* car);
    static float GapSpeed(float speed);
    // The layout that held the entry widgets is going: the next race builds the table anew.
    static void Discard();

private:
    static void Build(GUI* element);
    static bool Rank();
    static void AddEntry(Car_tObj* car, bool withWidgets);
    static void HideWidgets();
};
