// The career modes' tree of events. Only its class exists yet: the front end's key handlers
// tell it apart from other screens.
#pragma once

#include "source/game_objects/fe/feclass.h"

class TreeScreen : public GInterface {
public:
    FE_DECLARE_CLASS(TreeScreen, GInterface)
    explicit TreeScreen(GUI* parent = nullptr) : GInterface(parent) {}
};
