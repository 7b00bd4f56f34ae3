// The locator images of the cars of human players: the GUI shape bank "QXM_LOCATORS.TGA" that the
// front end's drawing context finds as "FRONTEND\GUI\pc\QXM_LOCATORS.TGA.fsh".
#pragma once

#include <string>

#include "tools/datakit/lib/io.h"

namespace datakit {

// Thirteen 32 x 32 images: "ppp1".."ppp9", "pp10".."pp12" (players 1 to 4 at each difficulty,
// a ring in the difficulty's colour, green, yellow, red, round as many bars as the player's
// number) and "blnk", fully transparent.
bool LocatorShapeBank(Bytes* out, std::string* error);

}  // namespace datakit
