// The overlays that follow the local player's finish, in single and network races alike: the
// banner with the finishing place or the record, and the standings panel under it. NetGame
// creates each once per race (ShowBanner, ShowNetStats) from the dialogs' layout.
#pragma once

#include <cstdint>
#include <string>

#include "libs/plexa/include/gui/gbitmap.h"
#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"
#include "source/game_objects/fe/hudleaderboard.h"

class CarIcon;
class GText;

// The banner's art: up to eight shapes the layout names ("Banner.mBitmaps[0]" ..) with where
// each is drawn ("Banner.mBitmapRects[0]" .., in the banner; a rectangle without a size takes the
// shape's own). They are drawn behind the text once it is placed, and move with the text as the
// banner sizes and moves it from where the layout put it: across with its left edge, up and down
// with its middle.
class Banner : public GWidget {
public:
    enum { kBitmaps = 8 };

    FE_DECLARE_CLASS(Banner, GWidget)
    explicit Banner(GUI* parent = nullptr) : GWidget(parent) {}
    ~Banner() override;
    Banner(const Banner&) = delete;
    Banner& operator=(const Banner&) = delete;

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    // Places the text as soon as the race clock has its mark, and again when the place it shows
    // moves (a finish heard later); keeps it above the standings panel while there is one.
    void OnIdle(uint32_t ticks) override;
    void OnDraw(GDC* dc) override;

    // The text of a finishing place 1..8 ("2nd PLACE"); empty for any other value.
    static void FormatPlace(int place, char* out, size_t size);
    // The banner that has placed its text this race; null before.
    static Banner* GetShown();

    GBitmap mBitmaps[kBitmaps];
    GRect mBitmapRects[kBitmaps];

private:
    GText* FindPlace();
    void PlaceText(GText* place);

    // The place the text shows; 0 when it shows none (a record, clean driving).
    int mShownPlace = 0;
    // The text's left edge and middle where the layout put it, taken before the banner moves it.
    GPoint mPlaceHome;
    bool mHomeKnown = false;
};

class NetStats : public GWidget {
public:
    FE_DECLARE_CLASS(NetStats, GWidget)
    explicit NetStats(GUI* parent = nullptr) : GWidget(parent) {}
    ~NetStats() override;

    enum { kMaxRows = 8, kRowHeight = 35, kWidth = 170, kScreenHeight = 600, kUpdateTicks = 15 };
    enum : uint32_t { kOwnRowColour = 0x54FFCB19u, kRowColour = 0x24FFFFFFu };
    // A race time the panel has not got.
    static constexpr const char* kNoTime = "--------";

    void OnIdle(uint32_t ticks) override;
    void OnEnd() override;

    // The panel shown this race, and its top edge; null before.
    static NetStats* GetShown();
    int32_t GetTop() const { return GetBounds().y; }
    int GetListedCount() const { return m_listed; }
    // The standings of the last update, best first.
    const RacerPosInfo* GetStanding(int i) const { return i >= 0 && i < m_listed ? m_sorted[i] : nullptr; }

private:
    void Layout();
    void Update();
    bool Rank();
    void SetGaps(int local);
    void ShowRow(int row, const RacerPosInfo& standing);
    void ShowOverallPlace(int listed);
    GUI* RowChild(int row, const char* tag);
    void ShowIcon(int row, int car);

    bool m_laidOut = false;
    int m_listed = 0;
    int m_nonTraffic = 0;
    float m_routeLength = -1.0f;
    int32_t m_nextUpdate = 0;
    GUI* m_rows[kMaxRows] = {};
    int m_cars[kMaxRows] = {};
    // The icon of each listed car: an icon keeps the first car it is given, so it moves from
    // row to row with its car.
    CarIcon* m_icons[kMaxRows] = {};
    RacerPosInfo m_standings[kMaxRows];
    RacerPosInfo* m_sorted[kMaxRows] = {};
    // The rows as last written to the log.
    std::string m_loggedRows;
};
