#include "source/game_objects/fe/treewidget.h"

// No node art is loaded yet, so no look can be changed.
bool TreeWidget::SetNodeRaceType(int, int) { return false; }
bool TreeWidget::SetNodeMedal(int, int) { return false; }
