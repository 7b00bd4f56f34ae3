// Names the library looks up at run time: the name hash, the class registry that layout files
// create objects through, the command-name registry and the 92 event ids with their names.
// Records live in static storage of whoever registers them; the latest record of a name wins.
#pragma once

#include <cstdint>

class GUI;
class GList;
class GUIStr;

// The complement of the standard CRC-32 of the name's bytes (a wide name: two bytes per
// character, low first); 0 for a null or empty name. Names are compared only by this hash.
uint32_t GNameHash(const char* name);
uint32_t GNameHash(const char16_t* name);

typedef GUI* (*GUICreateFunc)(GUI* parent);

struct GClassReg {
    const char* mName = nullptr;
    const char* mBaseName = nullptr;  // nearest registered ancestor, or null
    GUICreateFunc mCreate = nullptr;
    uint32_t mHash = 0;
    GClassReg* mNext = nullptr;
};

struct GCommandReg {
    const char* mName = nullptr;
    uint32_t mId = 0;  // the name's hash
    GCommandReg* mNext = nullptr;
};

struct GEventName {
    const char* mName = nullptr;
    uint32_t mId = 0;
    uint32_t mHash = 0;
    GEventName* mNext = nullptr;
};

// The library's own classes come first, in their table's order, however static
// initialisation orders the files: the first use of the registry registers them.
void GUI_RegisterClass(GClassReg* record, const char* name, GUICreateFunc create, const char* baseName);
void GUI_UnregisterClass(GClassReg* record);
GUI* GUI_CreateByName(const char* name, GUI* parent);
// The first registered record, then each record's mNext.
const GClassReg* GUI_GetClassList();
void GUI_ListClasses(GList* list);
// Splits at the first '.' of at most 255 characters; false (outs untouched) without one.
bool GUI_SplitName(const char* fullName, GUIStr& first, GUIStr& second);

void GUI_RegisterCommand(GCommandReg* record, const char* name);
void GUI_UnregisterCommand(GCommandReg* record);
uint32_t GUI_FindCommandId(const char* name);
const char* GUI_GetCommandName(uint32_t id);
// The latest registered command record, then each record's mNext.
const GCommandReg* GUI_GetCommandList();

uint32_t GUI_FindEventId(const char* name);
// The first event name record, then each record's mNext.
const GEventName* GUI_GetEventList();
const char* GUI_GetEventName(uint32_t id);

enum {
    GEVENT_SETCURSOR = 1,
    GEVENT_SYSBUTTONDOWN = 2,
    GEVENT_BUTTONDOWN = 3,
    GEVENT_BUTTONUP = 4,
    GEVENT_CHAR = 5,
    GEVENT_KEYDOWN = 6,
    GEVENT_SYSKEYDOWN = 7,
    GEVENT_KEYUP = 8,
    GEVENT_MOUSEIDLE = 9,
    GEVENT_MOUSEMOVE = 10,
    GEVENT_MOUSEDOWN = 11,
    GEVENT_MOUSEUP = 12,
    GEVENT_CAPTURECHANGED = 13,
    GEVENT_FOCUSSET = 14,
    GEVENT_FOCUSLOST = 15,
    GEVENT_CHILDLOSTFOCUS = 16,
    GEVENT_CHILDGAINEDFOCUS = 17,
    GEVENT_BEGIN = 18,
    GEVENT_INITIALUPDATE = 19,
    GEVENT_END = 20,
    GEVENT_IDLE = 21,
    GEVENT_TIMER = 22,
    GEVENT_DESTROYCHILD = 23,
    GEVENT_EXIT = 24,
    GEVENT_SETENABLE = 25,
    GEVENT_SETVISIBLE = 26,
    GEVENT_SETCOLOR = 27,
    GEVENT_SETRGB = 28,
    GEVENT_GETCOLOR = 29,
    GEVENT_MODIFYSTYLE = 30,
    GEVENT_SETTEXT = 31,
    GEVENT_SETSCROLLPOS = 32,
    GEVENT_LAYOUT = 33,
    GEVENT_SETFOCUS = 34,
    GEVENT_COMMAND = 35,
    WEVENT_AUDIOEFFECT = 36,
    WEVENT_UPDATESCROLLBAR = 37,
    WEVENT_HSCROLL = 38,
    WEVENT_VSCROLL = 39,
    WEVENT_ACCEPT = 40,
    WEVENT_CANCEL = 41,
    WEVENT_FRAMERESIZE = 42,
    BEVENT_PRESSED = 43,
    BEVENT_CHECKED = 44,
    BEVENT_SETCHECK = 45,
    BEVENT_GETCHECK = 46,
    BEVENT_GETSTATE = 47,
    BEVENT_STATECHANGED = 48,
    SBEVENT_POSCHANGED = 49,
    IEVENT_SETANIM = 50,
    IEVENT_SETTRANSFORM = 51,
    IEVENT_SETBITMAP = 52,
    IEVENT_SETFPS = 53,
    IEVENT_SETFRAME = 54,
    IEVENT_GETFRAMECOUNT = 55,
    ILEVENT_SELCENTERED = 56,
    TABEVENT_ACTIVATE = 57,
    EEVENT_SETMAXCHAR = 58,
    EEVENT_STARTEDIT = 59,
    EEVENT_INVALIDSTRING = 60,
    EEVENT_CHARCHANGED = 61,
    EEVENT_FILTERCHAR = 62,
    EEVENT_FILTERSTRING = 63,
    EEVENT_ENDEDIT = 64,
    LEVENT_ITEMCOLOR = 65,
    LEVENT_DRAWITEM = 66,
    LEVENT_HEADERSELECTED = 67,
    LEVENT_SELCHANGED = 68,
    LEVENT_CHECKED = 69,
    CEVENT_ITEMSELECTED = 70,
    CEVENT_LISTACTIVATE = 71,
    TEVENT_DRAWITEM = 72,
    TEVENT_SELCHANGED = 73,
    TTEVENT_UPDATE = 74,
    TTEVENT_POP = 75,
    TTEVENT_RESET = 76,
    MQEVENT_SIZED = 77,
    MQEVENT_MOVED = 78,
    DEVENT_INITDIALOG = 79,
    DEVENT_DEINITDIALOG = 80,
    SCREVENT_TRIGGER = 81,
    SCREVENT_STOP = 82,
    SCREVENT_PAUSE = 83,
    SCREVENT_SETSP = 84,
    SCREVENT_GETSP = 85,
    SCREVENT_TARGET = 86,
    SCREVENT_GETTARGET = 87,
    SCREVENT_SETVARIABLE = 88,
    SCREVENT_GETVARIABLE = 89,
    SLEVENT_SLIDERCHANGED = 90,
    MEVENT_SELCHANGED = 91,
    MEVENT_UPDATEMENUITEM = 92,
    GEVENT_COUNT = 92,
};
