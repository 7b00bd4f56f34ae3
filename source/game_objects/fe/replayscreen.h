// The replay screen: a list of stored replays to watch or delete. No replays are kept between
// runs yet, so the list holds three fixed entries and deleting removes nothing.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gui.h"
#include "source/game_objects/fe/feclass.h"

class PC_PickList;

class ReplayScreen : public GInterface {
public:
    FE_DECLARE_CLASS(ReplayScreen, GInterface)
    explicit ReplayScreen(GUI* parent = nullptr) : GInterface(parent) {}

    void OnBegin() override;
    void OnNotify(GUI* child, int id, int p1, int p2) override;

private:
    void AskDelete();

    GUI* mView = nullptr;
    GUI* mDelete = nullptr;
    PC_PickList* mReplays = nullptr;
};
