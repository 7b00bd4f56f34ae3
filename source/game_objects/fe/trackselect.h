// The track selection screen: the track, its direction and, for lapped races, the laps; for a
// tournament it collects every race's track, direction and laps into a list first. Outside the
// careers a locked direction can be bought with the bank.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gwidget.h"
#include "libs/plexa/include/gui/guistr.h"
#include "source/game_objects/fe/feclass.h"

class GAnimImage;
class GListBox;
class GText;
class ImgWheel;
class MTicker;
class PlayerSetup;
class ToggleButton;
class Tournament;
class TypeSpinCtl;
struct TrackDataEntry;

// True when the track list marks that track and direction open without unlocking (no price).
bool TrackSelect_IsTrackFree(int track, int direction);

// The remembered choice (track × 4 + direction) as track and direction; a value from a profile
// that names no track gives track 0, direction 0.
void TrackSelect_SplitChoice(int choice, int* track, int* direction);

// The length as the ticker shows it: "%0.1f " of the kilometres, or of miles (× 0.621504) when
// not metric; languages 1 to 5 show the comma text in place of the point.
GUIStr TrackSelect_LengthText(float kilometres, bool metric, int language);

class TrackSelectScreen : public GInterface {
public:
    FE_DECLARE_CLASS(TrackSelectScreen, GInterface)
    explicit TrackSelectScreen(GUI* parent = nullptr);

    void OnBegin() override;
    void OnIdle(uint32_t elapsed) override;
    bool OnExit(uint32_t code, GUI* sender) override;
    bool OnKeyDown(int key, uint32_t modifiers) override;

    static uint32_t OnNextPress(GUI* sender, int id, int p1, int p2);
    static uint32_t OnPrevPress(GUI* sender, int id, int p1, int p2);
    static uint32_t ToggleDescription(GUI* sender, int id, int p1, int p2);

    void UpdateDisplay();
    void BuildLapsList();
    int GetSelectedLaps() const;
    void BuyTrack();
    // Once per run: every direction of every track opens.
    void UnlockAllTracks();
    static void ResetUnlockAll();

    // The tournament's race list: one row per race, columns number, track, direction, laps.
    void InitRaceList(int races);
    void AddRace(const GUIStr& trackName, int laps, int track, int direction);
    void RemoveLastRace();
    bool GetRace(int row, int* track, int* direction, int* laps) const;
    bool IsRaceListComplete() const;
    bool IsRaceListEmpty() const;

    int GetTrack() const { return m_track; }
    int GetDirection() const { return m_direction; }

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    TrackDataEntry* Entry() const;
    bool IsLooped() const;
    bool IsLocked() const;
    int Price() const;
    bool InTournamentSetup() const { return m_raceList != nullptr; }
    void EnableListEntry();
    // False when the screen must stay: a locked direction or no laps chosen.
    bool AcceptNext();

    int32_t m_track = -1;
    int32_t m_direction = 0;
    GUIStr m_trackName;
    PlayerSetup* m_profile = nullptr;
    GUI* m_lock = nullptr;
    GText* m_bank = nullptr;
    GText* m_cost = nullptr;
    ToggleButton* m_laps = nullptr;
    GListBox* m_raceList = nullptr;
    Tournament* m_tournament = nullptr;
    GUI* m_trackModel = nullptr;
    GAnimImage* m_list = nullptr;
    ImgWheel* m_DirIcon = nullptr;
    TypeSpinCtl* m_TrackSelect = nullptr;
    MTicker* m_TDS = nullptr;
    uint8_t m_firstShow = 1;
    int32_t m_shownModel = -1;
    GText* m_Action = nullptr;
};
