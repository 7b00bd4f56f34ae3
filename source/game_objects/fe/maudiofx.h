// The front end's click and focus sounds. Placed in a layout as a child of a widget, it hears the
// widget's events and plays the front-end sound its audio type gives for them.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gaudio.h"

enum MAudioType : uint32_t {
    MAUDIO_BUTTON = 0,
    MAUDIO_LISTBOX = 1,
    MAUDIO_COMBO = 2,
    MAUDIO_MENU = 3,
    MAUDIO_CAMERABUTTON = 4,
    MAUDIO_PAYCHECK = 5,
    MAUDIO_CHECKBOX = 6,
    MAUDIO_BUTTONFOCUS = 7,
    MAUDIO_TOGGLE = 8,
    MAUDIO_SPIN = 9,
    MAUDIO_WHEEL = 10,
    MAUDIO_SCROLLBUTTON = 11,
};

extern const GIONameRow MAudioFX_TypeTable[];

class MAudioFX : public GAudioEffect {
public:
    GUI_DECLARE_CLASS(MAudioFX, GAudioEffect)
    // Layouts know it by its own name only.
    static const char* BaseClassName() { return nullptr; }
    static GUI* Create(GUI* parent) { return new ("MAudioFX") MAudioFX(parent); }
    explicit MAudioFX(GUI* parent = nullptr) : GAudioEffect(parent) {}

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnBegin() override;
    void OnAudioEvent(GUI* source, int id, int p1, int p2) override;

    uint32_t mAudioType = MAUDIO_BUTTON;

private:
    // A menu stays quiet about focus until it has been shown once.
    uint8_t mMenuShown = 0;
};
