// The network front end's dialogs in "system\GDialogs.gui": the client's car selection
// "<CARSEL>" (ClientCarSelect) and the host's server set-up "<SERVER>" (ServerSetup).
#pragma once

#include <vector>

#include "tools/datakit/lib/guilayout.h"

namespace datakit {

std::vector<GuiObject> GuiNetFrontEndDialogs();

}  // namespace datakit
