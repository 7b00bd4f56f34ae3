// The drawing context's resource files beside the GUI layouts: "system\Palettes.gdc" (a
// section per palette, a COLOR key per colour role) and "system\fonts.gdc" (a section per font:
// face, scales and style flags).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace datakit {

struct GuiPaletteSpec {
    std::string name;
    std::vector<std::pair<std::string, uint32_t>> colors;  // "CLRS_EDGE" -> 0xAARRGGBB, as listed
};
std::string PalettesGdcText(const std::vector<GuiPaletteSpec>& palettes);
// The demo screens' palettes: dark text for the grey buttons, toggles and their tags
// (kGuiButtonPalette, set on each screen and dialog), light text on the dark screen for the
// texts that take their colour from a palette, such as a spin's chosen entry and a list's rows
// over their blue selection bar (kGuiLightPalette), and an edit field's letters and caret on its
// dark framed field (kGuiFieldPalette).
extern const char kGuiButtonPalette[];
extern const char kGuiLightPalette[];
extern const char kGuiFieldPalette[];
// White lines on dark strips, which read over the race (the chat lines).
extern const char kGuiChatPalette[];
std::vector<GuiPaletteSpec> GuiDemoPalettes();

struct GuiFontSpec {
    std::string name;
    std::string face;  // a fonts.ini face without extension
    float scaleX = 1.0f, scaleY = 1.0f;
    std::string style;  // FEF_ names joined by '|', or empty
};
std::string FontsGdcText(const std::vector<GuiFontSpec>& fonts);

}  // namespace datakit
