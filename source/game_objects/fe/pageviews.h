// Two containers that each show one page out of a fixed table and swap it on the idle pass
// after a game set-up field changed: the options screen's page (field kOptionsView) and the
// single challenge's set-up page of one kind of race (field kSingleChallengeView). Pages come
// from "System\GInterface.gui", section "instance.class" of the table's row.
#pragma once

#include <cstdint>
#include <functional>

#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"

class TZ2OptionsView : public GWidget {
public:
    FE_DECLARE_CLASS(TZ2OptionsView, GWidget)
    explicit TZ2OptionsView(GUI* parent = nullptr) : GWidget(parent) {}

    enum { kPageCount = 9, kCreditsPage = 6 };

    // Builds the page of the field's value; a value outside the table keeps the page shown.
    void Refresh();
    void OnBegin() override;
    void OnIdle(uint32_t ticks) override;

    int GetPage() const { return mPage; }
    GUI* GetPageObject() const { return mPageObject; }

private:
    void LabelScreen(int page);

    int32_t mPage = -1;
    GUI* mPageObject = nullptr;
};

class TZ2SingleChallengeView : public GWidget {
public:
    FE_DECLARE_CLASS(TZ2SingleChallengeView, GWidget)
    explicit TZ2SingleChallengeView(GUI* parent = nullptr) : GWidget(parent) {}

    enum { kKindCount = 5 };
    // The choices kept per kind, in the order of the kind table's columns.
    enum {
        kPlayers,
        kCops,
        kOpponents,
        kOppCars,
        kSkill,
        kTraffic,
        kLoadNew,
        kRaces,
        kTimeLimits,
        kSpare,
        kChoiceCount
    };

    // Builds the page of the field's kind, carrying the toggle choices across; a kind outside
    // the table keeps the page shown.
    void Refresh();
    // The page's toggle choices into the kind's column, or back onto the page.
    void SaveOptions(int kind);
    void LoadOptions(int kind);
    int GetKind() const { return mKind; }
    // Only the tournament page can refuse the start, when it would overwrite a tournament.
    bool CanStart();
    // Test seam: answers in place of the shown page; an empty function gives the pages back.
    static void SetStartCheck(std::function<bool()> check);

    void OnBegin() override;
    void OnIdle(uint32_t ticks) override;
    void OnEnd() override;

    GUI* GetPageObject() const { return mPageObject; }
    // The choices remembered for a kind this run (-1: leave the button alone); tests reset them.
    static int32_t* Choices(int kind);
    static void ResetChoices();

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    void LabelScreen();

    int32_t mKind = 0;
    GUI* mPageObject = nullptr;
};
