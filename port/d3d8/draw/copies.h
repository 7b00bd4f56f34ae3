// The span loop's copies for the common states, and the choice of one for a draw's state: every
// copy draws the pixels the general one does.
#pragma once

#include "port/d3d8/draw/pipe.h"

namespace D3D8Raster {

// The copy for the draw's state: a plain one made for it, or the general span loop.
TriFn chooseTri(const Pipe& p);
// Every draw through the general copy (a test's switch).
extern bool gGeneralSpansOnly;

// The general copy on the pixels [xl, xr] of row y (lines and points).
void drawSpan(const Pipe& p, const Tri& t, int y, int xl, int xr);

// The plain copies for `stages` stages (0-2), vertex fog or none and blending or none, reading
// the values Needed fixes (`fixed`) or those the draw lists.
TriFn plainTri(bool fixed, int stages, int fog, bool blend);

// The copies for pixel programs by the values they read (0: any, 1: psFixedNeed, 2: psFixedOne),
// vertex fog or none and blending or none.
TriFn programTri(int values, int fog, bool blend);

}  // namespace D3D8Raster
