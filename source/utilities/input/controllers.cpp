/*
 * Turns two ini files into controller definitions and default control maps, and resolves packed
 * bindings to the physical inputs they name. For a lookup, the binding's device selects an
 * attached entry, that entry's definition supplies the list for the binding's kind, and the first
 * matching input wins; keys go to the keyboard's list instead. The state is a handful of
 * singletons created on first use. Definitions load themselves when first fetched, whereas the
 * default maps are filled by an explicit Default::load. Attached entries and default maps only
 * borrow definition pointers, so nothing obtained here may be used after Controllers_Shutdown.
 */
#include "source/utilities/input/controllers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/tarn/input.h"
#include "port/win/crt.h"
#include "source/sim/race/playersetup.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"

namespace {

// One row pairs an ini key with its control id. A row's position is not its id: InputHorn sits at
// position 4 but has id 14.
struct ControlName {
    const char* name;
    int id;
};
// Ids 3 and 5 (the second gas and brake bindings) have no name.
const ControlName kControlNames[] = {
    {"InputRight", 0},         {"InputLeft", 1},          {"InputGas", 2},           {"InputBrake", 4},
    {"InputHorn", 14},         {"InputMusic", 15},        {"InputHandBrake", 6},     {"InputShiftUp", 8},
    {"InputShiftDown", 9},     {"InputCycleCamera", 7},   {"InputLookBehind", 11},   {"InputReset", 10},
    {"InputCallBackUp", 16},   {"InputCallRoadBlock", 17}, {"InputCallCopter", 18},  {"InputLookLeft", 12},
    {"InputLookRight", 13},    {"InputGear_Reverse", 19}, {"InputGear_Neutral", 20}, {"InputGear_1", 21},
    {"InputGear_2", 22},       {"InputGear_3", 23},       {"InputGear_4", 24},       {"InputGear_5", 25},
    {"InputGear_6", 26},
};
// Default::load uses positions below this count to index DefaultMap::mBindings, so the table must
// not outgrow kMapEntries (48).
constexpr int kControlNameCount = sizeof(kControlNames) / sizeof(kControlNames[0]);

// Pairs a scan code with the name that defaults.ini uses for it.
struct KeyName {
    int code;
    const char* name;
};
// Searches are linear, so row order is free, as the last row shows. Every code is below 256 and
// therefore fits the 8-bit scan code field of a key binding. Adding or removing a row means
// changing kNumKeys too, or the assertion in GetKeyList stops the build.
const KeyName kKeyNames[] = {
    {1, "SC_ESC"}, {2, "SC_1"}, {3, "SC_2"}, {4, "SC_3"}, {5, "SC_4"}, {6, "SC_5"}, {7, "SC_6"}, {8, "SC_7"},
    {9, "SC_8"}, {10, "SC_9"}, {11, "SC_0"}, {12, "SC_MINUS"}, {13, "SC_EQUAL"}, {14, "SC_BACK"}, {15, "SC_TAB"},
    {16, "SC_Q"}, {17, "SC_W"}, {18, "SC_E"}, {19, "SC_R"}, {20, "SC_T"}, {21, "SC_Y"}, {22, "SC_U"}, {23, "SC_I"},
    {24, "SC_O"}, {25, "SC_P"}, {26, "SC_LBRACKET"}, {27, "SC_RBRACKET"}, {28, "SC_ENTER"}, {29, "SC_LCTRL"},
    {30, "SC_A"}, {31, "SC_S"}, {32, "SC_D"}, {33, "SC_F"}, {34, "SC_G"}, {35, "SC_H"}, {36, "SC_J"}, {37, "SC_K"},
    {38, "SC_L"}, {39, "SC_SEMICOLON"}, {40, "SC_APOSTROPHE"}, {41, "SC_GRAVE"}, {42, "SC_LSHIFT"},
    {43, "SC_BACKSLASH"}, {44, "SC_Z"}, {45, "SC_X"}, {46, "SC_C"}, {47, "SC_V"}, {48, "SC_B"}, {49, "SC_N"},
    {50, "SC_M"}, {51, "SC_COMMA"}, {52, "SC_PERIOD"}, {53, "SC_SLASH"}, {54, "SC_RSHIFT"}, {55, "SC_MULTIPLY"},
    {56, "SC_LALT"}, {57, "SC_SPACE"}, {58, "SC_CAPLOCK"}, {59, "SC_F1"}, {60, "SC_F2"}, {61, "SC_F3"},
    {62, "SC_F4"}, {63, "SC_F5"}, {64, "SC_F6"}, {65, "SC_F7"}, {66, "SC_F8"}, {67, "SC_F9"}, {68, "SC_F10"},
    {69, "SC_NUMLOCK"}, {70, "SC_SCROLLLOCK"}, {71, "SC_NUMPAD7"}, {72, "SC_NUMPAD8"}, {73, "SC_NUMPAD9"},
    {74, "SC_SUBTRACT"}, {75, "SC_NUMPAD4"}, {76, "SC_NUMPAD5"}, {77, "SC_NUMPAD6"}, {78, "SC_ADD"},
    {79, "SC_NUMPAD1"}, {80, "SC_NUMPAD2"}, {81, "SC_NUMPAD3"}, {82, "SC_NUMPAD0"}, {83, "SC_DECIMAL"},
    {87, "SC_F11"}, {88, "SC_F12"}, {100, "SC_F13"}, {101, "SC_F14"}, {102, "SC_F15"}, {112, "SC_KANA"},
    {121, "SC_CONVERT"}, {123, "SC_NOCONVERT"}, {125, "SC_YEN"}, {141, "SC_NUMPADEQUALS"}, {144, "SC_CIRCUMFLEX"},
    {145, "SC_AT"}, {146, "SC_COLON"}, {147, "SC_UNDERLINE"}, {148, "SC_KANJI"}, {149, "SC_STOP"}, {150, "SC_AX"},
    {151, "SC_UNLABELED"}, {156, "SC_NUMPADENTER"}, {157, "SC_RCTRL"}, {179, "SC_NUMPADCOMMA"}, {181, "SC_DIVIDE"},
    {183, "SC_SYSRQ"}, {184, "SC_RALT"}, {197, "SC_PAUSE"}, {199, "SC_HOME"}, {200, "SC_UP"}, {201, "SC_PAGEUP"},
    {203, "SC_LEFT"}, {205, "SC_RIGHT"}, {207, "SC_END"}, {208, "SC_DOWN"}, {209, "SC_PAGEDOWN"},
    {210, "SC_INSERT"}, {211, "SC_DELETE"}, {219, "SC_LWIN"}, {220, "SC_RWIN"}, {221, "SC_APPS"},
    {222, "SC_POWER"}, {223, "SC_SLEEP"}, {86, "SC_QUOTE"},
};

// These five are created on demand by their Get functions (the key list by GetKeyList) and
// released together in Controllers_Shutdown.
Controllers::Definitions* gDefinitions = nullptr;
Controllers::DefaultMapList* gDefaultMaps = nullptr;
Controllers::ControllerList* gControllerList = nullptr;
Controllers::Keyboard* gKeyboard = nullptr;
Controllers::Keylist* gKeylist = nullptr;
// The display text of every key.
constexpr uint32_t kKeyTextId = 758;

// Changes the text in place and touches ASCII letters only, so the result does not depend on the
// locale.
void lowerCase(char* text) {
    for (char* p = text; *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = char(*p - 'A' + 'a');
}

// The path of a file of the "Controllers\" folder.
void controllerFile(const char* name, char* path, int size) {
    // Stays as it is when the system manager or its system 1 is not available, so a path is still
    // formed. The cast below relies on system 1 being the PathSystem.
    const char* folder = "";
    if (SystemManager* m = systemManager())
        if (GameSystem* s = m->GetSystem(1)) folder = static_cast<PathSystem*>(s)->GetPath(15);
    Crt_FormatTrunc(path, size_t(size), "%s%s", folder, name);
}

// Looks up the text id for a name from the ini file; an unknown name is logged and gets the same
// id that the keys use.
uint32_t textIdOf(const char* name) {
    // Starts negative so that a lookup which leaves it untouched is recognized as a failure.
    int id = -1;
    TextSys_IdFromName(name, &id);
    if (id < 0) {
        DEBUGPRINTF("WARNING! %s is not recognized as a ktext\n", name);
        id = 758;
    }
    return uint32_t(id);
}

// Splits a comma-separated value in place into at most `max` fields; missing fields are "".
int splitFields(char* text, char** fields, int max) {
    // Counts the fields really present, which is also the return value; the padding added below is
    // not included.
    int n = 0;
    char* p = text;
    while (n < max) {
        fields[n++] = p;
        char* comma = std::strchr(p, ',');
        // Without a further comma the current field runs to the end of the text. When `max` fields
        // are followed by more text, the comma after the last one is still cut, so with max 2
        // "1,2,3" gives "1" and "2" and the rest is dropped.
        if (!comma) break;
        *comma = 0;
        p = comma + 1;
    }
    for (int i = n; i < max; ++i) fields[i] = const_cast<char*>("");
    // Blanks are trimmed at both ends by advancing the pointer and by writing terminators into the
    // caller's buffer. The fields point into that buffer and are valid only as long as it is.
    for (int i = 0; i < max; ++i) {
        while (*fields[i] == ' ' || *fields[i] == '\t') ++fields[i];
        size_t len = std::strlen(fields[i]);
        while (len && (fields[i][len - 1] == ' ' || fields[i][len - 1] == '\t')) fields[i][--len] = 0;
    }
    return n;
}

// Decimal only; text that does not start with a number gives 0.
uint32_t number(const char* text) { return uint32_t(std::strtol(text, nullptr, 10)); }

}  // namespace

namespace Controllers {

// A null name is accepted, and a long one is cut to 63 characters. DefaultMap::mName has the same
// size, so both sides of a name comparison are cut alike.
Controller::Controller(int32_t number, const char* name) : mNumber(number) {
    Crt_FormatTrunc(mName, sizeof(mName), "%s", name ? name : "");
}

// The caller gets a shared object and must not delete it.
Keyboard* Keyboard::Get() {
    if (!gKeyboard) gKeyboard = new Keyboard;
    return gKeyboard;
}

// Builds the list on the first call from the key-name table; later calls return the same list.
Keylist* Keyboard::GetKeyList() {
    if (!gKeylist) {
        gKeylist = new Keylist;
        // The loop below has no bounds check of its own; this equality keeps mCount from running
        // past mEntries.
        static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == kNumKeys);
        for (const KeyName& k : kKeyNames) {
            KeyInput& input = gKeylist->mEntries[gKeylist->mCount++];
            input.mNumber = uint32_t(k.code);
            input.mTextId = kKeyTextId;
        }
    }
    return gKeylist;
}

// ---- binding tests ------------------------------------------------------------------------------

bool KeyInput::Matches(ControlBinding b) const {
    // Only the scan code in bits 8-15 counts; the further key data in bits 16-31 is ignored.
    return b.GetKind() == ControlBinding::KIND_KEY && ((b.mWord >> 8) & 0xFF) == mNumber;
}

// The axis number and both range ends must agree, so two halves of one axis are distinct inputs. A
// binding holds 8 bits per end, so a definition's limits have to lie in 0-255 to match here.
bool AxisInput::Matches(ControlBinding b) const {
    return b.GetKind() == ControlBinding::KIND_AXIS && ((b.mWord >> 24) & 0xF) == mNumber &&
           ((b.mWord >> 16) & 0xFF) == mMin && ((b.mWord >> 8) & 0xFF) == mMax;
}

// Ignores the range stored in the binding and asks whether the value lies in this input's own
// range, ends included.
bool AxisInput::MatchesValue(ControlBinding b, int32_t value) const {
    if (b.GetKind() != ControlBinding::KIND_AXIS || ((b.mWord >> 24) & 0xF) != mNumber) return false;
    // A definition may run downwards, so the ends are ordered first: min 128 and max 0 accept 0 to
    // 128. The 64-bit type holds the unsigned limits and the signed value without a sign
    // conversion in the comparison.
    const int64_t lo = mMin < mMax ? mMin : mMax, hi = mMin < mMax ? mMax : mMin;
    return value >= lo && value <= hi;
}

// MatchesValue is not overridden for buttons, so a lookup with a value also ends here and
// disregards the value.
bool ButtonInput::Matches(ControlBinding b) const {
    return b.GetKind() == ControlBinding::KIND_BUTTON && ((b.mWord >> 8) & 0xFFFFF) == mNumber;
}

// Compares the hat number alone; the two methods below add the direction.
bool PovInput::Matches(ControlBinding b) const {
    return b.GetKind() == ControlBinding::KIND_POV && ((b.mWord >> 24) & 0xF) == mNumber;
}

// The binding stores the direction as a hat angle, not as a direction code, so it is converted
// first: 27000 becomes 3 and matches the "left" entry.
bool PovInput::MatchesExactly(ControlBinding b) const {
    return Matches(b) && PovValueToDirection(int32_t((b.mWord >> 8) & 0xFFFF)) == mDirection;
}

// The direction comes from the live value and the one in the binding is ignored. A binding of hat
// 0 to "up" with value 9000 therefore finds the "right" entry of hat 0. Diagonals such as 4500
// convert to 0 and match none of the four directions.
bool PovInput::MatchesValue(ControlBinding b, int32_t value) const {
    return Matches(b) && PovValueToDirection(value) == mDirection;
}

// ---- definitions ----------------------------------------------------------------------------

Definitions* Definitions::Get() {
    // The loaded flag is tested apart from the pointer, because Load runs on an object that
    // already exists.
    if (!gDefinitions) gDefinitions = new Definitions;
    if (!gDefinitions->mLoaded) gDefinitions->Load();
    return gDefinitions;
}

// Owns the JoyStick objects; the attached list and the default maps merely point at them.
Definitions::~Definitions() {
    for (uint32_t i = 0; i < mCount; ++i) delete mDefinitions[i];
}

// Case matters, so callers must pass the name in lower case. With duplicate names the first
// section wins.
JoyStick* Definitions::FindByName(const char* name) const {
    if (!name) return nullptr;
    for (uint32_t i = 0; i < mCount; ++i)
        if (std::strcmp(mDefinitions[i]->GetName(), name) == 0) return mDefinitions[i];
    return nullptr;
}

void Definitions::Load() {
    // Set before the file is looked for, so a missing file is not searched for again on each Get.
    mLoaded = 1;
    char path[260];
    controllerFile("definitions.ini", path, sizeof(path));
    if (!FCache_FileExists(path)) {
        DEBUGPRINTF("Controllers::Default::load(): unable to load ini file '%s'\n", path);
        return;
    }
    IniLoadFile ini(path);
    // Sections must be numbered from 0 without gaps, since the first one lacking a name ends the
    // loop. The limit also bounds mDefinitions, as each pass adds at most one entry.
    for (int n = 0; n < kMaxDefinitions; ++n) {
        char section[32], name[256], key[32], value[256];
        Crt_FormatTrunc(section, sizeof(section), "joystick %d", n);
        if (!ini.GetString(section, "name", name, sizeof(name))) {
            DEBUGPRINTF("Controllers::Definitions::load(): no controller %s\n", section);
            break;
        }
        // Stored in lower case because FindByName compares exactly.
        lowerCase(name);
        DEBUGPRINTF("Controllers::Definitions::load():  got controller %s <%s>\n", section, name);
        JoyStick* stick = new JoyStick(n, name);
        mDefinitions[mCount++] = stick;
        // Keys must be consecutive here as well: button0 and button2 without button1 yield one
        // button. The axis and hat loops stop at the first gap in the same way.
        for (int i = 0; i < kMaxButtons; ++i) {
            Crt_FormatTrunc(key, sizeof(key), "button%d", i);
            if (!ini.GetString(section, key, value, sizeof(value))) break;
            ButtonInput& b = stick->mButtons.mEntries[i];
            // A button's number is its index in the key name, whereas axes and hats take theirs
            // from the first field of the value.
            b.mNumber = uint32_t(i);
            b.mTextId = textIdOf(value);
            stick->mButtons.mCount = i + 1;
        }
        for (int i = 0; i < kMaxAxes; ++i) {
            Crt_FormatTrunc(key, sizeof(key), "axis%d", i);
            if (!ini.GetString(section, key, value, sizeof(value))) break;
            char* f[5];
            // The fields are number, direction word, minimum, maximum and text name.
            // "2,left,0,128,NAME" gives axis 2, direction 3, range 0 to 128 and the text id of
            // NAME.
            splitFields(value, f, 5);
            AxisInput& a = stick->mAxes.mEntries[i];
            a.mNumber = number(f[0]);
            a.mDirection = ParseDirectionWord(f[1]);
            a.mMin = number(f[2]);
            a.mMax = number(f[3]);
            a.mTextId = textIdOf(f[4]);
            stick->mAxes.mCount = i + 1;
        }
        for (int i = 0; i < kMaxPovs; ++i) {
            Crt_FormatTrunc(key, sizeof(key), "pov%d", i);
            if (!ini.GetString(section, key, value, sizeof(value))) break;
            char* f[3];
            // The fields are hat number, direction word and text name, so each direction of a hat
            // needs its own entry.
            splitFields(value, f, 3);
            PovInput& p = stick->mPovs.mEntries[i];
            p.mNumber = number(f[0]);
            p.mDirection = ParseDirectionWord(f[1]);
            p.mTextId = textIdOf(f[2]);
            stick->mPovs.mCount = i + 1;
        }
    }
    DEBUGPRINTF("Controllers::Defintions::load(): loaded %d controllers\n", int(mCount));
}

// ---- the attached controllers -------------------------------------------------------------------

ControllerList* ControllerList::Get() {
    if (!gControllerList) gControllerList = new ControllerList;
    return gControllerList;
}

// The capacity is checked first, then the name is resolved, which may trigger the loading of the
// definitions. Devices are not checked for duplicates; FindByDevice returns the earliest entry.
bool ControllerList::Add(const char* name, int32_t device) {
    if (mCount >= kMaxAttached) return false;
    JoyStick* definition = Definitions::Get()->FindByName(name);
    if (!definition) return false;
    mEntries[mCount++] = Entry{device, definition};
    return true;
}

// `device` may be null and is written only on a hit, so it keeps its former value when null is
// returned.
JoyStick* ControllerList::FindByName(const char* name, int32_t* device) const {
    if (!name) return nullptr;
    for (uint32_t i = 0; i < mCount; ++i)
        if (mEntries[i].mDefinition && std::strcmp(mEntries[i].mDefinition->GetName(), name) == 0) {
            if (device) *device = mEntries[i].mDevice;
            return mEntries[i].mDefinition;
        }
    return nullptr;
}

JoyStick* ControllerList::FindByDevice(int32_t device) const {
    // Only counted entries are searched, so the -1 in unused slots is not taken for a device.
    for (uint32_t i = 0; i < mCount; ++i)
        if (mEntries[i].mDevice == device) return mEntries[i].mDefinition;
    return nullptr;
}

// Common tail of both FindInput overloads. A null `value` asks for an exact match of the binding;
// otherwise the value decides which input is meant.
static Input* FindIn(Controller* c, ControlBinding b, const int32_t* value) {
    if (!c) return nullptr;
    // Generic because each kind has its own list type. A controller without lists of that kind
    // returns null, as the keyboard does for axes.
    auto find = [&](auto* list) -> Input* {
        if (!list) return nullptr;
        return value ? list->FindWithValue(b, *value) : list->Find(b);
    };
    switch (b.GetKind()) {
        case ControlBinding::KIND_KEY: return find(c->GetKeyList());
        case ControlBinding::KIND_AXIS: return find(c->GetAxisList());
        case ControlBinding::KIND_BUTTON: return find(c->GetButtonList());
        case ControlBinding::KIND_POV: return find(c->GetPovList());
        default: return nullptr;
    }
}

Input* ControllerList::FindInput(ControlBinding b) const {
    // Keys are handled before the device lookup because a key binding uses bits 28-31 for key
    // data, not for a device number.
    if (b.GetKind() == ControlBinding::KIND_KEY) return FindIn(Keyboard::Get(), b, nullptr);
    return FindIn(FindByDevice(PCDevice_GetBindingDevice(b)), b, nullptr);
}

// For an axis or hat, the result is the input that the given value falls on, which can differ from
// the one the binding itself names.
Input* ControllerList::FindInput(ControlBinding b, int32_t value) const {
    if (b.GetKind() == ControlBinding::KIND_KEY) return FindIn(Keyboard::Get(), b, &value);
    return FindIn(FindByDevice(PCDevice_GetBindingDevice(b)), b, &value);
}

void ControllerList::SetForceDevice(int32_t device) {
    mForceDevice = device;
    // Cleared first so that every early exit leaves force feedback off, including the one for a
    // negative device.
    mForceEnabled = 0;
    if (device < 0) return;
    auto* info = reinterpret_cast<const INPUTINFO*>(INPUT_getstate(device, INPUT_STATE_ABOUT));
    // Both flags are required. The result is a snapshot: a device attached later counts only after
    // another call.
    if (info && (info->flags & INPUT_INFO_ATTACHED) && (info->flags & INPUT_INFO_FORCEFEEDBACK)) mForceEnabled = 1;
}

void ControllerList::CopyTo(ProfileControllerList* profile) const {
    if (!profile) return;
    profile->mCount = 0;
    // All slots are reset, not just the ones about to be filled, so entries of a previous list do
    // not survive behind the new count.
    for (auto& e : profile->mEntries) e = ProfileControllerList::Entry{"", -1};
    for (uint32_t i = 0; i < mCount && profile->mCount < ProfileControllerList::kMaxEntries; ++i) {
        // Skipped entries leave no hole, so an entry's index in the profile can be lower than its
        // index here.
        if (!mEntries[i].mDefinition) continue;
        ProfileControllerList::Entry& out = profile->mEntries[profile->mCount++];
        Crt_FormatTrunc(out.mName, sizeof(out.mName), "%s", mEntries[i].mDefinition->GetName());
        out.mDevice = mEntries[i].mDevice;
    }
}

// ---- default maps ---------------------------------------------------------------------------------

void DefaultMap::SetController(const char* name) {
    // The copy is made first and the lookups use it, so a name that was cut is compared in its cut
    // form. An unknown name leaves mController null, but the map keeps its name and can still be
    // found by it.
    Crt_FormatTrunc(mName, sizeof(mName), "%s", name ? name : "");
    if (std::strcmp(mName, Keyboard::Get()->GetName()) == 0)
        mController = Keyboard::Get();
    else
        mController = Definitions::Get()->FindByName(mName);
}

// Unlike Definitions::Get, this does not read the file; Default::load has to be called for that.
DefaultMapList* DefaultMapList::Get() {
    if (!gDefaultMaps) gDefaultMaps = new DefaultMapList;
    return gDefaultMaps;
}

DefaultMapList::~DefaultMapList() {
    for (uint32_t i = 0; i < mCount; ++i) delete mMaps[i];
}

// Takes ownership in every case. After false the map has already been deleted and the caller must
// not touch it.
bool DefaultMapList::Add(DefaultMap* map) {
    if (!map) return false;
    if (mCount >= kMaxMaps) {
        delete map;
        return false;
    }
    mMaps[mCount++] = map;
    return true;
}

// The first map with that name wins.
DefaultMap* DefaultMapList::FindByController(const char* name) const {
    if (!name) return nullptr;
    for (uint32_t i = 0; i < mCount; ++i)
        if (std::strcmp(mMaps[i]->mName, name) == 0) return mMaps[i];
    return nullptr;
}

void Default::load() {
    DefaultMapList* list = DefaultMapList::Get();
    if (list->mLoaded) return;
    // Set before the file check, so a missing defaults.ini is not tried again as long as this list
    // exists.
    list->mLoaded = 1;
    char path[260];
    controllerFile("defaults.ini", path, sizeof(path));
    if (!FCache_FileExists(path)) {
        DEBUGPRINTF("Controllers::Default::load(): unable to load ini file '%s'\n", path);
        return;
    }
    IniLoadFile ini(path);
    int loaded = 0;
    for (int n = 0; n < kMaxMaps; ++n) {
        char section[32], name[256], value[256];
        Crt_FormatTrunc(section, sizeof(section), "joystick %d", n);
        if (!ini.GetString(section, "name", name, sizeof(name))) {
            DEBUGPRINTF("Controllers::Default::load(): no default map %s\n", section);
            break;
        }
        // Needed for SetController, which compares exactly with "keyboard" and with the stored
        // definition names.
        lowerCase(name);
        DEBUGPRINTF("Controllers::Default::load():  got map %s <%s>\n", section, name);
        DefaultMap* map = new DefaultMap;
        map->SetController(name);
        for (int i = 0; i < kControlNameCount; ++i) {
            // A control that is absent from the section keeps its initial binding: id -1, MAP_NONE
            // and value -1.
            if (!ini.GetString(section, kControlNames[i].name, value, sizeof(value))) continue;
            // The value is a kind word and an argument separated by spaces. "key SC_UP" becomes
            // MAP_KEY with 200, and "button 3" becomes MAP_BUTTON with 3.
            char* space = std::strchr(value, ' ');
            const char* argument = "";
            if (space) {
                *space = 0;
                argument = space + 1;
                while (*argument == ' ') ++argument;
            }
            // Indexed by table position, with the id stored inside: InputBrake fills slot 3 with
            // id 4.
            DefaultMap::Binding& b = map->mBindings[i];
            b.mControlId = kControlNames[i].id;
            b.mKind = ParseBindingKind(value);
            // Key names are compared with case, unlike the kind word, so "KEY SC_UP" works but
            // "key sc_up" stores -1.
            b.mValue = b.mKind == MAP_KEY ? KeyNameToScanCode(argument) : int32_t(std::strtol(argument, nullptr, 10));
        }
        if (list->Add(map)) ++loaded;
    }
    DEBUGPRINTF("Controllers::Default::load(): loaded %d controllers\n", loaded);
}

// ---- helpers ----------------------------------------------------------------------------------

uint32_t ParseDirectionWord(const char* word) {
    // Works on a copy because lowerCase writes in place. Cutting at 32 characters cannot create a
    // false match, as the longest word accepted has five.
    char w[33];
    Crt_FormatTrunc(w, sizeof(w), "%s", word ? word : "");
    lowerCase(w);
    if (std::strcmp(w, "up") == 0) return 1;
    if (std::strcmp(w, "down") == 0) return 2;
    if (std::strcmp(w, "left") == 0) return 3;
    if (std::strcmp(w, "right") == 0) return 4;
    return 0;
}

// Case is ignored. The result is a MAP_ value, which is numbered differently from ControlBinding's
// kinds: a key is 2 here but 4 there, so it must be translated before it goes into a binding.
uint32_t ParseBindingKind(const char* word) {
    if (!word) return MAP_NONE;
    if (_stricmp(word, "axis") == 0) return MAP_AXIS;
    if (_stricmp(word, "key") == 0) return MAP_KEY;
    if (_stricmp(word, "button") == 0) return MAP_BUTTON;
    if (_stricmp(word, "pov") == 0) return MAP_POV;
    return MAP_NONE;
}

// Undone by PovValueToDirection for 1 to 4; any other direction gives -1, which converts back to
// 0.
int32_t DirectionToPovValue(uint32_t direction) {
    switch (direction) {
        case 1: return 0;
        case 2: return 18000;
        case 3: return 27000;
        case 4: return 9000;
        default: return -1;
    }
}

// Exact angles only, with no rounding to the nearest direction: 9000 is 4, but 9001 and the
// diagonals are 0.
uint32_t PovValueToDirection(int32_t value) {
    switch (value) {
        case 0: return 1;
        case 18000: return 2;
        case 27000: return 3;
        case 9000: return 4;
        default: return 0;
    }
}

// Knows the diagonals too, so a value can have a name here although PovValueToDirection gives 0
// for it.
const char* PovValueName(int32_t value) {
    switch (value) {
        case 0: return "up";
        case 4500: return "right up";
        case 9000: return "right";
        case 13500: return "right down";
        case 18000: return "down";
        case 22500: return "left down";
        case 27000: return "left";
        case 31500: return "left up";
        default: return "unknown";
    }
}

}  // namespace Controllers

// Returns null for ids 3 and 5 as well, so callers that go through all control ids must handle
// null.
const char* ControlIdToName(int id) {
    for (const ControlName& c : kControlNames)
        if (c.id == id) return c.name;
    return nullptr;
}

// The comparison is case-sensitive.
int ControlNameToId(const char* name) {
    if (!name) return -1;
    for (const ControlName& c : kControlNames)
        if (std::strcmp(c.name, name) == 0) return c.id;
    return -1;
}

// The fallback is display text, not a key name: passing "dunno" to KeyNameToScanCode gives -1.
const char* ScanCodeToKeyName(int scanCode) {
    for (const KeyName& k : kKeyNames)
        if (k.code == scanCode) return k.name;
    return "dunno";
}

// Check for -1 before building a binding, since SetKey keeps only the low 8 bits and would store
// 255.
int KeyNameToScanCode(const char* name) {
    if (!name) return -1;
    for (const KeyName& k : kKeyNames)
        if (std::strcmp(k.name, name) == 0) return k.code;
    return -1;
}

// The default maps and attached entries still point at definitions already deleted at this stage,
// which works because their destruction never follows those pointers. Resetting the globals lets a
// later Get start afresh; the loaded flags go with their objects, so both ini files can then be
// read again.
void Controllers_Shutdown() {
    delete gDefinitions;
    gDefinitions = nullptr;
    delete gDefaultMaps;
    gDefaultMaps = nullptr;
    delete gControllerList;
    gControllerList = nullptr;
    delete gKeyboard;
    gKeyboard = nullptr;
    delete gKeylist;
    gKeylist = nullptr;
}
