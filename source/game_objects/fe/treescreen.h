// The career modes' tree of events. Only its class exists yet, for the front end's key handlers
// to tell it apart from other screens; it is not registered until it has a tree to show.
#pragma once

#include "source/game_objects/fe/feclass.h"

class TreeScreen : public GInterface {
public:
    FE_DECLARE_CLASS(TreeScreen, GInterface)
    explicit TreeScreen(GUI* parent = nullptr) : GInterface(parent) {}
};
