#include "vexl/font.h"

#include "cmn/tarn/font.h"

namespace Vexl {

namespace {

uint32_t gFontShapeType = 0;

// Glyphs are not drawn yet: the driver only keeps the platform's font system going.
void DrawGlyph(FONT*, const FONTGLYPH*, float, float) {}

const FONTDRIVER kDriver = {DrawGlyph, nullptr, nullptr, nullptr, nullptr};

}  // namespace

void Font_SetShapeType(uint32_t type) { gFontShapeType = type; }
uint32_t Font_GetShapeType() { return gFontShapeType; }
const FONTDRIVER* Font_GetDriver() { return &kDriver; }

}  // namespace Vexl
