// The PC controllers the game knows: their definitions (definitions.ini), the default control
// maps (defaults.ini), the keyboard, the attached controllers, and the tables of control names
// and key names. Both files live in the Path System's "Controllers\" folder and are read at
// most once per run; everything goes with Controllers_Shutdown.
#pragma once

#include <cstdint>

#include "source/utilities/input/controlbinding.h"

struct ProfileControllerList;
class PlayerSetup;

namespace Controllers {

enum { kMaxDefinitions = 48, kMaxAxes = 24, kMaxButtons = 24, kMaxPovs = 4, kMaxAttached = 3 };
enum { kMaxMaps = 48, kMapEntries = 48 };
// Kinds of a default-map entry.
enum { MAP_NONE = 0, MAP_AXIS = 1, MAP_KEY = 2, MAP_BUTTON = 3, MAP_POV = 4 };

class AxisInput;
class ButtonInput;
class PovInput;
class KeyInput;

// One physical input of a controller: a key, an axis, a button or a hat direction.
class Input {
public:
    virtual ~Input() {}
    // Whether a binding names this input (exactly: a hat binding also in its direction; with a
    // value: whether the value falls on this input).
    virtual bool Matches(ControlBinding binding) const = 0;
    virtual bool MatchesExactly(ControlBinding binding) const { return Matches(binding); }
    virtual bool MatchesValue(ControlBinding binding, int32_t value) const { (void)value; return Matches(binding); }
    virtual AxisInput* AsAxis() { return nullptr; }
    virtual KeyInput* AsKey() { return nullptr; }
    virtual ButtonInput* AsButton() { return nullptr; }
    virtual PovInput* AsPov() { return nullptr; }
    uint32_t GetNumber() const { return mNumber; }
    uint32_t GetTextId() const { return mTextId; }
    // 1 up, 2 down, 3 left, 4 right, 0 none.
    uint32_t GetDirection() const { return mDirection; }

    uint32_t mNumber = 0;
    uint32_t mTextId = 0;
    uint32_t mDirection = 0;
};
class AxisInput : public Input {
public:
    bool Matches(ControlBinding binding) const override;
    bool MatchesValue(ControlBinding binding, int32_t value) const override;
    AxisInput* AsAxis() override { return this; }
    uint32_t GetMin() const { return mMin; }
    uint32_t GetMax() const { return mMax; }
    uint32_t mMin = 0;
    uint32_t mMax = 0;
};
class ButtonInput : public Input {
public:
    bool Matches(ControlBinding binding) const override;
    ButtonInput* AsButton() override { return this; }
};
class PovInput : public Input {
public:
    bool Matches(ControlBinding binding) const override;
    bool MatchesExactly(ControlBinding binding) const override;
    bool MatchesValue(ControlBinding binding, int32_t value) const override;
    PovInput* AsPov() override { return this; }
};
class KeyInput : public Input {
public:
    bool Matches(ControlBinding binding) const override;
    KeyInput* AsKey() override { return this; }
};
static_assert(sizeof(AxisInput) == 24 && sizeof(ButtonInput) == 16 && sizeof(PovInput) == 16);

// A counted table of one kind of input.
template <class T, int N>
class InputList {
public:
    int GetCount() const { return mCount; }
    // Null outside the counted entries.
    T* GetEntry(int index) { return index >= 0 && index < mCount ? &mEntries[index] : nullptr; }
    // The first counted input the binding names (exactly), or null.
    T* Find(ControlBinding binding) {
        for (int i = 0; i < mCount; ++i)
            if (mEntries[i].MatchesExactly(binding)) return &mEntries[i];
        return nullptr;
    }
    T* FindWithValue(ControlBinding binding, int32_t value) {
        for (int i = 0; i < mCount; ++i)
            if (mEntries[i].MatchesValue(binding, value)) return &mEntries[i];
        return nullptr;
    }
    enum { kCapacity = N };
    int mCount = 0;
    T mEntries[N];
};
typedef InputList<AxisInput, kMaxAxes> AxisList;
typedef InputList<ButtonInput, kMaxButtons> ButtonList;
typedef InputList<PovInput, kMaxPovs> PovList;
enum { kNumKeys = 124 };
// One input per row of the key-name table.
typedef InputList<KeyInput, kNumKeys> Keylist;

class Controller {
public:
    enum { kNameSize = 64 };
    Controller(int32_t number, const char* name);
    virtual ~Controller() {}
    virtual Keylist* GetKeyList() { return nullptr; }
    virtual AxisList* GetAxisList() { return nullptr; }
    virtual ButtonList* GetButtonList() { return nullptr; }
    virtual PovList* GetPovList() { return nullptr; }
    const char* GetName() const { return mName; }
    int32_t GetNumber() const { return mNumber; }

protected:
    int32_t mNumber;
    char mName[kNameSize];
};

class Keyboard : public Controller {
public:
    Keyboard() : Controller(-1, "keyboard") {}
    static Keyboard* Get();
    // The key list singleton: one key input per key-name row.
    Keylist* GetKeyList() override;
};

// A controller definition of definitions.ini.
class JoyStick : public Controller {
public:
    JoyStick(int32_t index, const char* name) : Controller(index, name) {}
    AxisList* GetAxisList() override { return &mAxes; }
    ButtonList* GetButtonList() override { return &mButtons; }
    PovList* GetPovList() override { return &mPovs; }

    AxisList mAxes;
    ButtonList mButtons;
    PovList mPovs;
};

class Definitions {
public:
    // Loads definitions.ini on first use.
    static Definitions* Get();
    int GetCount() const { return int(mCount); }
    JoyStick* GetAt(int index) const { return index >= 0 && index < int(mCount) ? mDefinitions[index] : nullptr; }
    // Exact comparison (names are stored lower-cased).
    JoyStick* FindByName(const char* name) const;
    ~Definitions();

private:
    void Load();
    uint8_t mLoaded = 0;
    uint32_t mCount = 0;
    JoyStick* mDefinitions[kMaxDefinitions] = {};
};

// The attached controllers, each a device index under a definition.
class ControllerList {
public:
    struct Entry {
        int32_t mDevice;  // -1 when empty
        JoyStick* mDefinition;
    };
    static ControllerList* Get();
    // False when three are attached or no definition has the name.
    bool Add(const char* name, int32_t device);
    int GetCount() const { return int(mCount); }
    // Null past the attached ones.
    const Entry* GetEntry(int index) const { return index >= 0 && index < int(mCount) ? &mEntries[index] : nullptr; }
    // The definition attached under that name (and its device), or null.
    JoyStick* FindByName(const char* name, int32_t* device) const;
    // The definition attached as that device, or null.
    JoyStick* FindByDevice(int32_t device) const;
    // The input a binding names: a key from the keyboard's list, else from the list of the
    // binding's kind of the definition attached as the binding's device; null when none.
    Input* FindInput(ControlBinding binding) const;
    Input* FindInput(ControlBinding binding, int32_t value) const;
    // The current device (-1 none); force feedback is on when the device reports it supported
    // and enabled.
    void SetForceDevice(int32_t device);
    int32_t GetForceDevice(bool* enabled = nullptr) const {
        if (enabled) *enabled = mForceEnabled != 0;
        return mForceDevice;
    }
    bool IsForceEnabled() const { return mForceEnabled != 0; }
    // Every entry with a definition, into a profile's list (at most 3).
    void CopyTo(ProfileControllerList* profile) const;

private:
    uint32_t mCount = 0;
    Entry mEntries[kMaxAttached] = {{-1, nullptr}, {-1, nullptr}, {-1, nullptr}};
    int32_t mForceDevice = -1;
    uint8_t mForceEnabled = 0;
};

// One default control map: binding i belongs to entry i of the control-name table.
class DefaultMap {
public:
    struct Binding {
        int32_t mControlId = -1;
        uint32_t mKind = MAP_NONE;
        int32_t mValue = -1;
    };
    // The keyboard for its own name, else the definition of that name (null when none).
    void SetController(const char* name);
    Controller* GetController() const { return mController; }
    char mName[Controller::kNameSize] = {};
    Controller* mController = nullptr;
    Binding mBindings[kMapEntries];
};

class DefaultMapList {
public:
    static DefaultMapList* Get();
    // At most 48: a further map is deleted and false returned.
    bool Add(DefaultMap* map);
    // The map named so (lower-case names).
    DefaultMap* FindByController(const char* name) const;
    int GetCount() const { return int(mCount); }
    bool IsLoaded() const { return mLoaded != 0; }
    ~DefaultMapList();

private:
    friend struct Default;
    DefaultMap* mMaps[kMaxMaps] = {};
    uint32_t mCount = 0;
    uint8_t mLoaded = 0;
};

struct Default {
    // Reads defaults.ini once per run.
    static void load();
};

// 1 up, 2 down, 3 left, 4 right; else 0 (lower-cased, at most 32 characters compared).
uint32_t ParseDirectionWord(const char* word);
// "axis" 1, "key" 2, "button" 3, "pov" 4; else 0.
uint32_t ParseBindingKind(const char* word);
// Hundredths of a degree of a hat direction: 1 -> 0, 2 -> 18000, 3 -> 27000, 4 -> 9000, else -1.
int32_t DirectionToPovValue(uint32_t direction);
// The direction of a hat value: 0 -> 1 up, 18000 -> 2 down, 27000 -> 3 left, 9000 -> 4 right, else 0.
uint32_t PovValueToDirection(int32_t value);
// "up", "right up", ... "left up" for the eight hat positions; else "unknown".
const char* PovValueName(int32_t value);

// Fills a profile's controller list, its device entries and its bindings with the defaults for
// the attached controllers.
void ApplyDefaults(PlayerSetup* setup);

}  // namespace Controllers

// The control-name table: names by id and ids by name (null / -1 when absent).
const char* ControlIdToName(int id);
int ControlNameToId(const char* name);
// The key-name table by input-device scan code: "dunno" / -1 when absent.
const char* ScanCodeToKeyName(int scanCode);
int KeyNameToScanCode(const char* name);

// Deletes the definitions, the default maps, the keyboard and the controller list.
void Controllers_Shutdown();
