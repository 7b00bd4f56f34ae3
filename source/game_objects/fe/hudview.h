// The race HUD's container: one HudView per local player holds every HUD element. It shows or
// hides the whole HUD each frame, sends its elements the HUD refresh 15 times a second while the
// race clock runs, and owns the HUD's ticker. HudElement lets an element find its view and the
// car of the view's player.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"

class Car_tObj;
class MTicker;
class Race;
class SSCameraDirector;

// The HUD refresh, sent by each view to its subtree.
enum { GEVENT_HUDREFRESH = 104 };

class HudView;

// The binding an element carries as a second base: its owner is the element itself.
class HudElement {
public:
    explicit HudElement(GUI* owner) : mOwner(owner) {}
    virtual ~HudElement() = default;

    // The nearest ancestor named "HudView" when it is one, else null.
    HudView* GetHudView() const;
    // The view's player's car; null without a view or in edit mode.
    Car_tObj* GetCar() const;
    // The view's player's entry in the pair of camera directors; null without a view.
    SSCameraDirector** GetPlayerView() const;
    static int GetRule(int field);

private:
    GUI* mOwner;
};

class HudView : public GWidget {
public:
    FE_DECLARE_CLASS(HudView, GWidget)
    explicit HudView(GUI* parent = nullptr);
    ~HudView() override;

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnDraw(GDC* dc) override;
    void OnBegin() override;
    void OnTimer(uint32_t id) override;
    void OnIdle(uint32_t ticks) override;

    // Whether the HUD must be hidden this frame.
    bool IsHudHidden() const;
    int GetPlayer() const { return mbIsPlayer2 ? 1 : 0; }
    uint32_t GetRefreshTimer() const { return mRefreshTimer; }
    MTicker* GetTicker() const { return m_pTicker; }

    int32_t mbIsPlayer2 = 0;

private:
    void HideChild(const char* name, bool required);
    void StartTicker();
    // The debug log's view of the shown text fields, once a second of the race clock.
    void LogFields();

    MTicker* m_pTicker = nullptr;
    uint32_t mRefreshTimer = 0;
    int32_t mLoggedSecond = -1;
};


// The racers on the grid besides the local player's car: computer racers and, in a network race,
// the other players; cops and traffic are no rivals. The command line's count of computer racers
// is not it: a race from the menus sets none.
int RivalsOnGrid();
// One human racing alone with checkpoint control on, no rivals and no network game: the HUD
// shows checkpoint splits in place of positions.
bool IsSplitTimesSetup();
// One human racing either alone or against a loaded record run.
bool IsTimeTrialSetup();
