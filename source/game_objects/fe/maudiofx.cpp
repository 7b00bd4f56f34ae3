/*
 * Turns a widget's events into front-end sounds. OnAudioEvent hands every type but the menu to
 * SoundFor, which keeps no state, and handles the menu itself because its answer depends on what
 * came before. A negative sound means silence, so the last check is the one gate before the audio
 * call.
 */
#include "source/game_objects/fe/maudiofx.h"

#include "cmn/tarn/rand.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "source/utilities/audio/audioclc.h"

// Layouts store the type as one of these names, so a new type needs a row here, above the null row
// that ends the table.
const GIONameRow MAudioFX_TypeTable[] = {
    {"MAUDIO_BUTTON", "", MAUDIO_BUTTON},
    {"MAUDIO_LISTBOX", "", MAUDIO_LISTBOX},
    {"MAUDIO_COMBO", "", MAUDIO_COMBO},
    {"MAUDIO_MENU", "", MAUDIO_MENU},
    {"MAUDIO_CAMERABUTTON", "", MAUDIO_CAMERABUTTON},
    {"MAUDIO_PAYCHECK", "", MAUDIO_PAYCHECK},
    {"MAUDIO_CHECKBOX", "", MAUDIO_CHECKBOX},
    {"MAUDIO_BUTTONFOCUS", "", MAUDIO_BUTTONFOCUS},
    {"MAUDIO_TOGGLE", "", MAUDIO_TOGGLE},
    {"MAUDIO_SPIN", "", MAUDIO_SPIN},
    {"MAUDIO_WHEEL", "", MAUDIO_WHEEL},
    {"MAUDIO_SCROLLBUTTON", "", MAUDIO_SCROLLBUTTON},
    {nullptr, nullptr, 0},
};

namespace {
enum { kVolume = 127, KEY_LEFT = 0xCB, KEY_RIGHT = 0xCD };

// The front-end sound an event makes, or -1 for none.
int SoundFor(uint32_t type, int id, int p1) {
    switch (type) {
    // The remainder gives clicks 0 to 3, so a random 6 plays sound 2.
    case MAUDIO_BUTTON: return id == BEVENT_PRESSED ? int(RAND_get() % 4) : -1;
    case MAUDIO_LISTBOX: return id == WEVENT_ACCEPT ? 0 : -1;
    case MAUDIO_COMBO:
    case MAUDIO_BUTTONFOCUS: return id == CEVENT_LISTACTIVATE ? 0 : -1;
    case MAUDIO_CAMERABUTTON: return id == BEVENT_PRESSED ? 0 : -1;
    case MAUDIO_PAYCHECK: return id == DEVENT_INITDIALOG ? 0 : -1;
    case MAUDIO_CHECKBOX: return id == BEVENT_PRESSED ? 16 : -1;
    case MAUDIO_TOGGLE:
        // A key-down returns here whatever the key, and a held arrow sounds again because the
        // repeat count isn't looked at.
        if (id == GEVENT_KEYDOWN) return p1 == KEY_LEFT || p1 == KEY_RIGHT ? 32 : -1;
        return id == BEVENT_PRESSED ? 32 : -1;
    case MAUDIO_SPIN:
    case MAUDIO_WHEEL:
    case MAUDIO_SCROLLBUTTON: return id == BEVENT_PRESSED ? 32 : -1;
    default: return -1;
    }
}
}  // namespace

int MAudioFX::LoadMembers(GResourceFile* file) {
    GUI_ReadEnum(file, "MAudioFX.mAudioType", mAudioType, MAudioFX_TypeTable, MAUDIO_BUTTON);
    return GAudioEffect::LoadMembers(file);
}

int MAudioFX::SaveMembers(GResourceFile* file) {
    GUI_WriteEnum(file, "MAudioFX.mAudioType", mAudioType, MAudioFX_TypeTable, MAUDIO_BUTTON);
    return GAudioEffect::SaveMembers(file);
}

void MAudioFX::OnBegin() {
    GAudioEffect::OnBegin();
    // Comes after the base call so that these styles win over what was set before.
    ModifyStyle(GS_TAB, GS_DISABLE | GS_HIDE);
}

void MAudioFX::OnAudioEvent(GUI*, int id, int p1, int) {
    int sound = -1;
    if (mAudioType == MAUDIO_MENU) {
        if (id == GEVENT_INITIALUPDATE) {
            // Nothing in the class clears this, so focus sounds stay on after the first showing.
            mMenuShown = 1;
            sound = 32;
        } else if (id == GEVENT_CHILDGAINEDFOCUS && mMenuShown) {
            sound = 16;
        }
    } else {
        sound = SoundFor(mAudioType, id, p1);
    }
    if (sound >= 0) AudioClc_PlayFESound(sound, kVolume);
}
