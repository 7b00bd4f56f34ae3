// The race HUD's text field: its display type says what it shows (speed, gear, laps, times,
// the checkpoint timer, the position...). On every HUD refresh it reads the race for its type,
// sets its text and colour, and shows itself while the text is not empty. Some types slide in
// from off screen when the race starts.
#pragma once

#include <cstdint>

#include "source/game_objects/fe/flashtext.h"
#include "source/game_objects/fe/hudleaderboard.h"
#include "source/game_objects/fe/hudview.h"

enum HudTextType : uint32_t {
    HT_STATIC = 0,
    HT_SPEED = 1,
    HT_SPEEDRAW = 2,
    HT_GEAR = 3,
    HT_TRANSMISION = 4,
    HT_TACH = 5,
    HT_STATS_1 = 6,
    HT_STATS_2 = 7,
    HT_STATS_3 = 8,
    HT_STATSLABEL_1 = 9,
    HT_STATSLABEL_2 = 10,
    HT_STATSLABEL_3 = 11,
    H_CHECKPOINT_TIME = 12,
    HT_CP_TIME_SHADOW = 13,
    HT_CHECKPOINT_TIME_TITLE = 14,
    HT_RACE_POSITION = 15,
    HT_MUSIC = 16,
    HT_LEADERBOARD_BOX = 17,
    HT_LEADERBOARD_ELEMENT = 18,
    HT_SPLITS_OVERALL = 19,
    HT_SPLITS_SPLIT_1_CURRENT = 20,
    HT_SPLITS_SPLIT_10_CURRENT = 29,
    HT_SPLITS_SPLIT_1_DIFF = 30,
    HT_SPLITS_SPLIT_2_DIFF = 31,
    HT_SPLITS_SPLIT_3_DIFF = 32,
    HT_SPLITS_OVERALL_TITLE = 33,
    HT_SPLITS_SPLIT_1_CURRENT_TITLE = 34,
    HT_SPLITS_SPLIT_10_CURRENT_TITLE = 43,
    HT_SPLITS_SPLIT_1_DIFF_TITLE = 44,
    HT_SPLITS_SPLIT_2_DIFF_TITLE = 45,
    HT_SPLITS_SPLIT_3_DIFF_TITLE = 46,
    HT_SPLITS_TITLE = 47,
    HT_TIME_EXTENSION = 48,
    HT_POSITION = 49,
    HT_SHIFT_NOW = 50,
    HT_POS_DIVIDER = 51,
    HT_NUM_RACERS = 52,
    HT_QUICK_SPLIT_VIEW = 53,
    HT_IND_ROADBLOCKS = 54,
    HT_IND_HELI = 55,
    HT_IND_BACKUP = 56,
    HT_NUM_TYPES = 57,
};

// Name, help text and value of every display type, as layouts write them.
extern const GIONameRow HudText_TypeTable[];

class HudText : public FlashText, public HudElement {
public:
    FE_DECLARE_CLASS(HudText, FlashText)
    explicit HudText(GUI* parent = nullptr);
    ~HudText() override;

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnBegin() override;
    // Flashes only a non-empty text once the race has started.
    void Flash() override;

    // One HUD refresh.
    void Update();

    uint32_t mDisplayType = HT_STATIC;
    uint32_t m_aCPFont[2] = {0, 0};
    int32_t mSlideProgress = 0;
    int32_t mSlideDirection = 0;
    int32_t mSlideDistance = 0;

    // The state every field shares: the speed-zone blink, the last second beeped, and the split
    // blink, pace pulse, pace sound, time-extension latch and slide-ins of the split fields.
    static void ResetSharedState();
    static int GetLastBeepedSecond();
    // A race time in ticks as the HUD shows it: minutes, seconds and thousandths.
    static GUIStr FormatTime(float ticks);

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    void StartSlide();
    void AdvanceSlide();
    // The new text for the type; false when the type's rule ends the update on its own.
    bool ComputeText(Car_tObj* car, GUIStr* text);

    // The split and pace fields (their own file).
    static void ResetSplitState();
    GUIStr SplitValueText(int k);
    GUIStr SplitTitleText(int k);
    GUIStr OverallText();
    GUIStr GapText();
    GUIStr PaceText();
    void PaceColour();
    GUIStr OverallTitleText();
    GUIStr QuickSplitText();
    GUIStr TimeExtensionText();
    // Slides a split field in from the left the first time it shows.
    void SlideInOnce(bool* slid, int k);

    HudLeaderboard mLeaderboard;
};
