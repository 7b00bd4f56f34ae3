/*
 * Turns palette and font descriptions into INI text and supplies the demo set's palettes. Both
 * writers build one section per entry, in the order given, and leave the formatting of the file to
 * IniText. The palette names are shared constants, so the sections written here and the widgets
 * that refer to them use the same spelling.
 */
#include "tools/datakit/lib/guiresources.h"

#include <cstdio>

#include "tools/datakit/lib/guilayout.h"
#include "tools/datakit/lib/inifile.h"

namespace datakit {

std::string PalettesGdcText(const std::vector<GuiPaletteSpec>& palettes) {
    std::vector<IniSection> sections;
    for (const GuiPaletteSpec& p : palettes) {
        IniSection s{p.name, {}};
        for (const auto& [key, argb] : p.colors) s.keys.emplace_back(key, GuiColor(argb));
        sections.push_back(s);
    }
    return IniText(sections);
}

// The header's extern declarations give these arrays external linkage; without them, const at
// namespace scope would keep the names private to this source file.
const char kGuiButtonPalette[] = "Button";
const char kGuiLightPalette[] = "Light";
const char kGuiFieldPalette[] = "Field";
const char kGuiChatPalette[] = "Chat";

// Colours are 0xAARRGGBB. All are opaque except the chat background, whose alpha 0xA0 is 160 of
// 255, a black of about 63 percent.
std::vector<GuiPaletteSpec> GuiDemoPalettes() {
    return {{kGuiButtonPalette,
             {{"CLRS_NORMAL", 0xFF000000u},
              {"CLRS_FOCUS", 0xFF800000u},
              {"CLRS_DISABLED", 0xFF585858u},
              {"CLRS_SELECTED", 0xFFFFFFFFu}}},
            {kGuiLightPalette,
             {{"CLRS_NORMAL", 0xFFE0E0E0u},
              {"CLRS_FOCUS", 0xFFFFD040u},
              {"CLRS_DISABLED", 0xFF808080u},
              {"CLRS_SELECTED", 0xFFFFFFFFu},
              {"CLRS_DIVIDOR", 0xFF404858u},
              {"CLRS_HILITE", 0xFF304878u}}},
            {kGuiFieldPalette,
             {{"CLRS_NORMAL", 0xFFE0E0E0u},
              {"CLRS_FOCUS", 0xFFFFD040u},
              {"CLRS_DISABLED", 0xFF808080u},
              {"CLRS_SELECTED", 0xFFFFFFFFu},
              {"CLRS_BACKGROUND", 0xFF101828u},
              {"CLRS_EDGE", 0xFF6070A0u},
              {"CLRS_CARET", 0xFFFFFFFFu},
              {"CLRS_HILITE", 0xFF304878u}}},
            {kGuiChatPalette,
             {{"CLRS_NORMAL", 0xFFFFFFFFu},
              {"CLRS_FOCUS", 0xFFFFD040u},
              {"CLRS_DISABLED", 0xFFC0C0C0u},
              {"CLRS_SELECTED", 0xFFFFFFFFu},
              {"CLRS_BACKGROUND", 0xA0000000u}}}};
}

std::string FontsGdcText(const std::vector<GuiFontSpec>& fonts) {
    std::vector<IniSection> sections;
    for (const GuiFontSpec& f : fonts) {
        char x[32], y[32];
        // Four decimals are always written, so a scale of 1 becomes "1.0000".
        std::snprintf(x, sizeof x, "%.4f", double(f.scaleX));
        std::snprintf(y, sizeof y, "%.4f", double(f.scaleY));
        IniSection s{f.name, {{"face", f.face}, {"scaleX", x}, {"scaleY", y}}};
        // A font without flags gets no style key at all, not an empty one.
        if (!f.style.empty()) s.keys.emplace_back("style", f.style);
        sections.push_back(s);
    }
    return IniText(sections);
}

}  // namespace datakit
