// The career tree's 3-D widget, as far as the career screen needs it yet: which look each node
// shows and which node is selected. It draws nothing of its own yet.
#pragma once

#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"

class TreeWidget : public GWidget {
public:
    FE_DECLARE_CLASS(TreeWidget, GWidget)
    explicit TreeWidget(GUI* parent = nullptr) : GWidget(parent) {}

    bool SetNodeRaceType(int node, int raceType);
    bool SetNodeMedal(int node, int medal);
    void SetSelectedNode(int node) { mSelectedNode = node; }

private:
    int mSelectedNode = 0;
};
