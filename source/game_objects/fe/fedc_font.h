// The drawing context's named fonts: a face of the fonts manager with a scale and a style,
// read from "system\fonts.gdc" and written back by the layout editor.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gobject.h"
#include "libs/plexa/include/gui/guistr.h"

struct GIONameRow;

enum : uint32_t { FEF_ITALIC = 1, FEF_BOLD = 2, FEF_STRIKEOUT = 4, FEF_UNDERLINE = 8, FEF_DROPSHADOW = 16 };
extern const GIONameRow kFontStyleTable[];

struct FEFontDesc {
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    uint32_t style = 0;
    float height = 0.0f;          // face height x scale y
    float baselineRatio = 0.78f;  // baseline height / height
    int32_t face = 0;
    uint32_t id = 0;
};

class FEFont : public GObject {
public:
    // Takes the next id: 1, 5, 9, ...
    FEFont();
    ~FEFont() override {}

    GUIStr mName;
    uint32_t mId;
    FEFontDesc mDesc;
};
