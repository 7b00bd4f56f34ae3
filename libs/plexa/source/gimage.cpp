#define GUI_SOURCE "libs\\plexa\\source\\gimage"
#include "libs/plexa/include/gui/gimage.h"

#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"

const GIONameRow GImage_StyleTable[] = {
    {"IS_INHERITCOLOR", nullptr, IS_INHERITCOLOR},
    {nullptr, nullptr, 0},
};

const GIONameRow GImageBox_StyleTable[] = {
    {"IBS_FILL", "Fills with mColor", IBS_FILL},
    {"IBS_SHADOW", "Drop shadow, using CLRS_DROPSHADOW in palette", IBS_SHADOW},
    {"IBS_BUTTON", "Highlite and shadow edges, using CLRS_EDGESHADOW & CLRS_EDGEHILITE in palette", IBS_BUTTON},
    {"IBS_ETCHED", "Inverted button, using CLRS_EDGESHADOW & CLRS_EDGEHILITE", IBS_ETCHED},
    {"IBS_GOURAUD", "Set mColorUL to mColorBL for shading, ignores GUI.mColor", IBS_GOURAUD},
    {"IBS_X", "Draws x in center (DEBUG TOOL)", IBS_X},
    {"IBS_THINFRAME", "Draws thin frame, using CLRS_EDGE in palette", IBS_THINFRAME},
    {"IBS_THICKFRAME", "Draws thick frame, using CLRS_EDGE in palette", IBS_THICKFRAME},
    {nullptr, nullptr, 0},
};

// Images ignore input and take no tab focus.
GImage::GImage(GUI* parent) : GWidget(parent) { ModifyStyle(GS_HIDE | GS_TAB, GS_DISABLE); }

int GImage::LoadMembers(GResourceFile* file) {
    GUI_ReadFlags(file, "GImage.mImageStyle", mImageStyle, GImage_StyleTable, 0);
    return GWidget::LoadMembers(file);
}

int GImage::SaveMembers(GResourceFile* file) {
    GUI_WriteFlags(file, "GImage.mImageStyle", mImageStyle, GImage_StyleTable, 0);
    return GWidget::SaveMembers(file);
}

int GImageBox::LoadMembers(GResourceFile* file) {
    GUI_ReadFlags(file, "GImageBox.mBoxStyle", mBoxStyle, GImageBox_StyleTable, 0);
    GUI_ReadColor(file, "GImageBox.mColorUL", mColorUL, GColor());
    GUI_ReadColor(file, "GImageBox.mColorUR", mColorUR, GColor());
    GUI_ReadColor(file, "GImageBox.mColorBL", mColorBL, GColor());
    GUI_ReadColor(file, "GImageBox.mColorBR", mColorBR, GColor());
    return GImage::LoadMembers(file);
}

int GImageBox::SaveMembers(GResourceFile* file) {
    GUI_WriteFlags(file, "GImageBox.mBoxStyle", mBoxStyle, GImageBox_StyleTable, 0);
    if (mBoxStyle & IBS_GOURAUD) {
        GUI_WriteColor(file, "GImageBox.mColorUL", mColorUL, GColor());
        GUI_WriteColor(file, "GImageBox.mColorUR", mColorUR, GColor());
        GUI_WriteColor(file, "GImageBox.mColorBL", mColorBL, GColor());
        GUI_WriteColor(file, "GImageBox.mColorBR", mColorBR, GColor());
    }
    return GImage::SaveMembers(file);
}
