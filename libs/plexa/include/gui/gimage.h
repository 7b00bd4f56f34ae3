// Image widgets. GImage is their base: images take no input and no tab focus. GImageBox is a
// filled and framed box drawn from the palette; for now it keeps its members, drawing comes
// later.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gcolor.h"
#include "libs/plexa/include/gui/gwidget.h"

enum : uint32_t { IS_INHERITCOLOR = 0x1 };

enum : uint32_t {
    IBS_FILL = 0x1,
    IBS_SHADOW = 0x2,
    IBS_ETCHED = 0x4,
    IBS_BUTTON = 0x8,
    IBS_GOURAUD = 0x10,
    IBS_X = 0x20,
    IBS_THINFRAME = 0x40,
    IBS_THICKFRAME = 0x80,
};

extern const GIONameRow GImage_StyleTable[];
extern const GIONameRow GImageBox_StyleTable[];

class GImage : public GWidget {
public:
    GUI_DECLARE_CLASS(GImage, GWidget)
    explicit GImage(GUI* parent = nullptr);

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;

    uint32_t mImageStyle = 0;
};

class GImageBox : public GImage {
public:
    GUI_DECLARE_CLASS(GImageBox, GImage)
    explicit GImageBox(GUI* parent = nullptr) : GImage(parent) {}
    static GUI* Create(GUI* parent) { return new GImageBox(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;

    uint32_t mBoxStyle = 0;
    GColor mColorUL, mColorUR, mColorBL, mColorBR;
};
