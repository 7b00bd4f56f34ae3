// The HUD's pictures: a static image that each HUD refresh shows or hides by the rule of its
// display type (shift lights, unit badges, music icons, the cop's call icons, split-time lines
// and logos, difficulty badges, clean-driving stars). The image itself is the layout's.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gimage.h"
#include "source/game_objects/fe/feclass.h"
#include "source/game_objects/fe/hudview.h"

enum HudStaticArtType : uint32_t {
    HSA_STATIC = 0,
    HSA_SHIFTNOW = 1,
    HSA_IND_ROADBLOCKS = 2,
    HSA_IND_HELI = 3,
    HSA_IND_BACKUP = 4,
    HSA_METRIC = 5,
    HSA_IMPERIAL = 6,
    HSA_MUSIC_ON = 7,
    HSA_MUSIC_OFF = 8,
    HSA_MUSIC_HALF = 9,
    HSA_BAD_CONTROL = 10,
    HSA_SHIFT_LITE_ON = 11,
    HSA_SHIFT_LITE_OFF = 12,
    HSA_SPLITS_LINE_1 = 13,
    HSA_SPLITS_LINE_2 = 14,
    HSA_SPLITS_LINE_3 = 15,
    HSA_SPLITS_LINE_4 = 16,
    HSA_SPLITS_TITLE_LINE = 17,
    HSA_LAP = 18,
    HSA_TOTAL_TIME = 19,
    HSA_TIME_REMAINING = 20,
    HSA_TIME_EXTENDED = 21,
    HSA_RECORD = 22,
    HSA_SPLIT_TIMES = 23,
    HSA_PACE_NAME = 24,
    HSA_CHECKPOINT_TIME = 25,
    HSA_TOURNAMENT_LOGO = 26,
    HSA_DIFF_ADVANCED = 27,
    HSA_DIFF_EXPERT = 28,
    HSA_DIFF_ADV_REC = 29,
    HSA_DIFF_EXP_REC = 30,
    HSA_SHADOW_ATTACK_LOGO = 31,
    HSA_STAR_EMPTY1 = 32,
    HSA_STAR_EMPTY5 = 36,
    HSA_STAR_FULL1 = 37,
    HSA_STAR_FULL5 = 41,
};

extern const GIONameRow HudStaticArt_TypeTable[];

class HudStaticArt : public GStaticImage, public HudElement {
public:
    FE_DECLARE_CLASS(HudStaticArt, GStaticImage)
    explicit HudStaticArt(GUI* parent = nullptr);

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;

    // One HUD refresh: shows or hides the picture by its type's rule.
    void Update();

    uint32_t mDisplayType = HSA_STATIC;

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    bool IsShown(Car_tObj* car) const;
};

// The input system's count of refreshes left to show the bad-control dot.
extern int gBadControlCounter;
