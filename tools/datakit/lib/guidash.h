// The race HUD's dashboards: the dashboard loads its children from the layout file
// "pc\pc.hud.dash.<car name>" of the player's car. Every racing model of the demo cars has one.
#pragma once

#include <string>
#include <vector>

#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/guilayout.h"

namespace datakit {

// "pc\pc.hud.dash." followed by the car's name.
std::string GuiDashboardFile(const std::string& carName);
// A dashboard's children: its dial.
std::vector<GuiObject> GuiDashboardChildren();
// One dashboard file for each demo car that is not traffic.
bool GuiDashboardFiles(std::vector<BigEntry>* files, std::string* error);

}  // namespace datakit
