// The attached game controllers and player 0's default bindings.
#include <cstring>

#include "libs/plexa/include/gui/guistr.h"
#include "pc/tarn/input.h"
#include "port/win/crt.h"
#include "source/game_objects/fe/msgbox.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/input/cabinetinput.h"
#include "source/utilities/input/controllers.h"
#include "source/utilities/input/inputmediator.h"
#include "source/utilities/system_init/pc/winmain.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

enum { kTxtControllerNotRecognized = 1967 };
// A binding holds its device in four bits.
constexpr int kMaxBindableDevice = 15;

// A null map means there is nothing to bind. Device -1 stands for no controller, as with the
// keyboard's map.
struct MapChoice {
    Controllers::DefaultMap* map = nullptr;
    int device = -1;
};

// Without a first controller the keyboard's map; with one its definition's map; a first
// controller without a definition has none.
MapChoice chooseMap() {
    // Goes by entry 0 of the controller list alone, so the list has to be filled before this is
    // asked; further controllers have no influence on the map.
    MapChoice choice;
    const Controllers::ControllerList::Entry* first = Controllers::ControllerList::Get()->GetEntry(0);
    Controllers::DefaultMapList* maps = Controllers::DefaultMapList::Get();
    if (!first) {
        choice.map = maps->FindByController("keyboard");
    } else if (first->mDefinition) {
        choice.device = first->mDevice;
        DEBUGPRINTF("minimc::initControllers(): setting controller map to defaults for controller '%s'.\n",
                    first->mDefinition->GetName());
        choice.map = maps->FindByController(first->mDefinition->GetName());
    }
    return choice;
}

// The map must not be null, which both callers check first. Bindings are overwritten one by one,
// so a control the map doesn't name keeps what it had.
void applyMap(const MapChoice& choice, ControllerSettings* settings) {
    Controllers::ControllerList::Get()->SetForceDevice(choice.device);
    Controllers::Controller* controller = choice.map->GetController();
    // A map without a controller leaves all three lists null; its key entries still bind, and its
    // axis, pov and button entries only log a line.
    Controllers::AxisList* axes = controller ? controller->GetAxisList() : nullptr;
    Controllers::PovList* hats = controller ? controller->GetPovList() : nullptr;
    Controllers::ButtonList* buttons = controller ? controller->GetButtonList() : nullptr;
    uint32_t device = uint32_t(choice.device);
    for (int n = 0; n < Controllers::kMapEntries; ++n) {
        const Controllers::DefaultMap::Binding& entry = choice.map->mBindings[n];
        const char* name = ControlIdToName(entry.mControlId);
        if (!name) name = "";
        // The control id indexes the settings' array, so an id outside 0 to kNumControls - 1 is
        // sent to a scratch binding that is thrown away. The entry is still logged, and the array
        // is not touched.
        bool known = entry.mControlId >= 0 && entry.mControlId < ControllerSettings::kNumControls;
        ControlBinding scratch;
        ControlBinding& binding = known ? settings->mBindings[entry.mControlId] : scratch;
        // The map's indices come from defaults.ini: one outside its definition's table binds nothing.
        switch (entry.mKind) {
            case Controllers::MAP_KEY:
                binding.SetKey(uint32_t(entry.mValue));
                DEBUGPRINTF("Set control %d '%s' to key %d (%s)\n", n, name, entry.mValue,
                            ScanCodeToKeyName(entry.mValue));
                break;
            case Controllers::MAP_AXIS:
                // The map's value is an index into the definition's table; the number bound is the
                // one the table entry holds, and the two can differ.
                if (Controllers::AxisInput* a = axes ? axes->GetEntry(entry.mValue) : nullptr) {
                    binding.SetAxis(a->GetMin(), a->GetMax(), a->GetNumber(), device);
                    DEBUGPRINTF("Set control %d '%s' to axis %d, min = %d, max = %d\n", n, name, int(a->GetNumber()),
                                int(a->GetMin()), int(a->GetMax()));
                } else {
                    DEBUGPRINTF("Control %d '%s' names axis %d, which its controller lacks\n", n, name, entry.mValue);
                }
                break;
            case Controllers::MAP_POV:
                if (Controllers::PovInput* h = hats ? hats->GetEntry(entry.mValue) : nullptr) {
                    int32_t direction = Controllers::DirectionToPovValue(h->GetDirection());
                    binding.SetHat(uint32_t(direction), h->GetNumber(), device);
                    DEBUGPRINTF("Set control %d '%s' to pov %d, dir = %d\n", n, name, int(h->GetNumber()), direction);
                } else {
                    DEBUGPRINTF("Control %d '%s' names pov %d, which its controller lacks\n", n, name, entry.mValue);
                }
                break;
            case Controllers::MAP_BUTTON:
                if (Controllers::ButtonInput* b = buttons ? buttons->GetEntry(entry.mValue) : nullptr) {
                    binding.SetButton(b->GetNumber(), device);
                    DEBUGPRINTF("Set control %d '%s' to button %d\n", n, name, int(b->GetNumber()));
                } else {
                    DEBUGPRINTF("Control %d '%s' names button %d, which its controller lacks\n", n, name,
                                entry.mValue);
                }
                break;
            default:
                DEBUGPRINTF("Control %d '%s' is a NULL device\n", n, name);
                break;
        }
    }
}

// The product name as definitions name it: A-Z lower-cased, trailing blanks gone.
void definitionName(const char* product, char* name, size_t size) {
    // At most 127 characters are kept, which with the terminator fills the caller's 128 bytes.
    Crt_FormatTrunc(name, size, "%.127s", product);
    for (char* p = name; *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = char(*p - 'A' + 'a');
    // Trimming comes after the cut, so blanks exposed by it go too: "Wheel Pro  " becomes "wheel
    // pro". A name of blanks alone ends up empty, and the test of n stops the loop there.
    size_t n = std::strlen(name);
    while (n && name[n - 1] == ' ') name[--n] = 0;
}

}  // namespace

namespace minimc {

// Pass -1 to look at every device, or a number to look at that one alone. Afterwards player 0's
// defaults are applied again, which overwrites the bindings their map names. With cabinet input
// active nothing happens, not even that.
void discoverControllers(int device) {
    if (gCabinetInputActive) return;
    Controllers::Definitions::Get();
    Controllers::ControllerList* list = Controllers::ControllerList::Get();
    // All slots are reset even when a single device is asked for, and only devices accepted below
    // are enabled again.
    CInputMediator::ResetDeviceSlots();
    int count = int(INPUT_getstate(0, INPUT_STATE_NUMDEVICES));
    for (int i = device == -1 ? 0 : device; i < count && i < INPUT_MAX_DEVICES; ++i) {
        // With device 3 the loop starts at 3 and leaves at 4, so exactly one device is looked at.
        if (device != -1 && i != device) break;
        auto* info = reinterpret_cast<const INPUTINFO*>(INPUT_getstate(i, INPUT_STATE_ABOUT));
        if (!info || !(info->flags & INPUT_INFO_ATTACHED) || (info->type & 0xFF) != DIDEVTYPE_JOYSTICK) continue;
        // Device 16 would need a fifth bit. It is left out before its slot is enabled and before
        // it can enter the list.
        if (i > kMaxBindableDevice) {
            DEBUGPRINTF("minimc::discoverControllers(): device %d '%s' left out: bindings name devices 0 to %d\n", i,
                        info->productname, kMaxBindableDevice);
            continue;
        }
        CInputMediator::EnableDeviceSlot(i, true);
        char name[128];
        definitionName(info->productname, name, sizeof(name));
        // Add fails for a name without a definition; the player is then told, and the device is
        // added again under a generic name.
        if (list->Add(name, i)) continue;
        GUIStr format(kTxtControllerNotRecognized);
        GUIStr text;
        // Falls back to English when the text table has no entry, so the box still names the
        // controller.
        if (format.GetLength() == 0) format = "The controller '%s' is not recognized; a default set-up is used.";
        text.Format(format, name);
        MsgBox box(text, "Controller NR", 0x2101);
        box.DoModal();
        // The second byte of the type holds the kind of joystick: a wheel gets the wheel defaults,
        // and everything else is treated as a pad.
        list->Add(((info->type >> 8) & 0xFF) == DIDEVTYPEJOYSTICK_WHEEL ? "defaultwheel" : "defaultpad", i);
    }
    initProfile();
}

bool initProfile() {
    Controllers::Definitions::Get();
    Controllers::Default::load();
    PlayerSetup* setup = gameRules() ? gameRules()->GetPlayerSetup(0) : nullptr;
    // Having no player set-up counts as success here, while initControllers reports the same case
    // as false.
    if (!setup) return true;
    DEBUGPRINTF("minimc::initProfile(): reading stored driver controller assignments\n");
    Controllers::ApplyDefaults(setup);
    DEBUGPRINTF("done.\n");
    return true;
}

// Binds from the map only; unlike ApplyDefaults it leaves the dead zones and the stored controller
// assignments as they are. False means that no binding was changed.
bool initControllers() {
    Controllers::Definitions::Get();
    Controllers::Default::load();
    PlayerSetup* setup = gameRules() ? gameRules()->GetPlayerSetup(0) : nullptr;
    if (!setup) return false;
    MapChoice choice = chooseMap();
    if (!choice.map) {
        DEBUGPRINTF("No controllers found (shoud this happen?)\n");
        return false;
    }
    applyMap(choice, setup->GetControllerSettings());
    DEBUGPRINTF("done.\n");
    return true;
}

}  // namespace minimc

void Controllers::ApplyDefaults(PlayerSetup* setup) {
    if (!setup) return;
    Controllers::Definitions::Get();
    Controllers::Default::load();
    // Dead zones and assignments are replaced whether or not a map is found; without one, just the
    // control bindings stay as they were.
    for (AxisDeadZoneTable::Entry& e : setup->GetDeadZoneTable()->mEntries) e = AxisDeadZoneTable::Entry{};
    MapChoice choice = chooseMap();
    Controllers::ControllerList::Get()->CopyTo(setup->GetControllerAssignments());
    if (choice.map) applyMap(choice, setup->GetControllerSettings());
}
