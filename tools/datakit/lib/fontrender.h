// Real letter shapes for the demo fonts: a scalable face (a TrueType file) rendered through
// FreeType into the game's font format. Only the data kit program links FreeType; the game and
// its tests read the files it writes.
#pragma once

#include <string>

#include "tools/datakit/lib/font.h"

namespace datakit {

// The face at one line height of SIZE pixels (ascent plus descent): the printable ASCII and
// Latin-1 characters the face has, anti-aliased (8-bit alpha, or the 16-step white ramp of a
// 4-bit sheet), with their advances and placement.
bool RenderedFontSpec(const std::string& faceFile, int size, bool sheet4, FontSpec* out, std::string* error);

// The face's letters, white, in a black outline of RADIUS pixels, on a 32-bit sheet.
FontSpec OutlinedFontSpec(const FontSpec& face, float radius);

// The demo front end's fonts ("fonts.ini" and its faces, in FOLDER and FOLDER/Korean) drawn
// from FACEFILE, the HUD's outlined.
bool WriteRenderedDemoFonts(const std::string& folder, const std::string& faceFile, std::string* error);

// DejaVu Sans as Debian's fonts-dejavu-core installs it.
extern const char kDemoFaceFile[];

}  // namespace datakit
