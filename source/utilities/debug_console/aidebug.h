// The "AIDebug" page: step the debug car (and view 0's cameras) through the cars, freeze the
// cops, force a chase with a chosen roadblock, end the chases or let the chased cars win.
#pragma once

#include "source/utilities/debug_console/commanditems.h"

class AIDebug : public Menu {
public:
    enum {
        kNextCar = 1,
        kFreezeCops = 2,
        kCopSpikeRoadblock = 3,
        kTwoCopRoadblock = 4,
        kTwoCopSpikeRoadblock = 5,
        kEndChase = 6,
        kArrestMe = 7,
    };

    AIDebug();
    ~AIDebug() override {}
    // Every command leaves the page open; a command whose race parts are missing does nothing.
    int itemSelected(cMenuItem* item, int value) override;
    void itemChanged(cMenuItem*) override {}
    void activate(MenuSys* menuSys) override { Menu::activate(menuSys); }

private:
    cLabelMenuItem m_title{"AIDebug"};
    cSpacerMenuItem m_spacer{40};
    cActionMenuItem m_nextCar{kNextCar, "Next Car", 0};
    cActionMenuItem m_freezeCops{kFreezeCops, "Freeze Cops", 0};
    cActionMenuItem m_copSpike{kCopSpikeRoadblock, "CopSpikeRB", 0};
    cActionMenuItem m_twoCops{kTwoCopRoadblock, "2CopsRB", 0};
    cActionMenuItem m_twoCopsSpike{kTwoCopSpikeRoadblock, "2CopsSpikeRB", 0};
    cActionMenuItem m_endChase{kEndChase, "End Chase", 0};
    cActionMenuItem m_arrestMe{kArrestMe, "Arrest Me", 0};
};
