// Finds classes, commands and events by name hash or id, and creates objects from a class name.
// Each kind is kept in a singly linked list of records. The class and event functions call
// RegisterLibrary before they use their list, so the built-in entries are there on first use,
// whatever the start order; the command list starts empty. Records passed in by callers are
// linked, not copied, so they must stay alive until they are unregistered.
#define GUI_SOURCE "libs\\plexa\\source\\gui"
#include "libs/plexa/include/gui/gnames.h"

#include <zlib.h>

#include <cstring>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gcombobox.h"
#include "libs/plexa/include/gui/gdialog.h"
#include "libs/plexa/include/gui/gedittext.h"
#include "libs/plexa/include/gui/gimage.h"
#include "libs/plexa/include/gui/gimagelist.h"
#include "libs/plexa/include/gui/glist.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gmenu.h"
#include "libs/plexa/include/gui/gtree.h"
#include "libs/plexa/include/gui/gscript.h"
#include "libs/plexa/include/gui/gmarquee.h"
#include "libs/plexa/include/gui/gscrollbar.h"
#include "libs/plexa/include/gui/gscrollview.h"
#include "libs/plexa/include/gui/gtoggle.h"
#include "libs/plexa/include/gui/gtext.h"
#include "libs/plexa/include/gui/gtooltip.h"
#include "libs/plexa/include/gui/gwidget.h"

namespace {

// A name's position fixes its id: the id is the index plus one, so GEVENT_SETCURSOR is 1 and 0
// stays free to mean "no event". A name inserted in the middle shifts the ids of all that follow.
const char* const kEventNames[GEVENT_COUNT] = {
    "GEVENT_SETCURSOR",
    "GEVENT_SYSBUTTONDOWN",
    "GEVENT_BUTTONDOWN",
    "GEVENT_BUTTONUP",
    "GEVENT_CHAR",
    "GEVENT_KEYDOWN",
    "GEVENT_SYSKEYDOWN",
    "GEVENT_KEYUP",
    "GEVENT_MOUSEIDLE",
    "GEVENT_MOUSEMOVE",
    "GEVENT_MOUSEDOWN",
    "GEVENT_MOUSEUP",
    "GEVENT_CAPTURECHANGED",
    "GEVENT_FOCUSSET",
    "GEVENT_FOCUSLOST",
    "GEVENT_CHILDLOSTFOCUS",
    "GEVENT_CHILDGAINEDFOCUS",
    "GEVENT_BEGIN",
    "GEVENT_INITIALUPDATE",
    "GEVENT_END",
    "GEVENT_IDLE",
    "GEVENT_TIMER",
    "GEVENT_DESTROYCHILD",
    "GEVENT_EXIT",
    "GEVENT_SETENABLE",
    "GEVENT_SETVISIBLE",
    "GEVENT_SETCOLOR",
    "GEVENT_SETRGB",
    "GEVENT_GETCOLOR",
    "GEVENT_MODIFYSTYLE",
    "GEVENT_SETTEXT",
    "GEVENT_SETSCROLLPOS",
    "GEVENT_LAYOUT",
    "GEVENT_SETFOCUS",
    "GEVENT_COMMAND",
    "WEVENT_AUDIOEFFECT",
    "WEVENT_UPDATESCROLLBAR",
    "WEVENT_HSCROLL",
    "WEVENT_VSCROLL",
    "WEVENT_ACCEPT",
    "WEVENT_CANCEL",
    "WEVENT_FRAMERESIZE",
    "BEVENT_PRESSED",
    "BEVENT_CHECKED",
    "BEVENT_SETCHECK",
    "BEVENT_GETCHECK",
    "BEVENT_GETSTATE",
    "BEVENT_STATECHANGED",
    "SBEVENT_POSCHANGED",
    "IEVENT_SETANIM",
    "IEVENT_SETTRANSFORM",
    "IEVENT_SETBITMAP",
    "IEVENT_SETFPS",
    "IEVENT_SETFRAME",
    "IEVENT_GETFRAMECOUNT",
    "ILEVENT_SELCENTERED",
    "TABEVENT_ACTIVATE",
    "EEVENT_SETMAXCHAR",
    "EEVENT_STARTEDIT",
    "EEVENT_INVALIDSTRING",
    "EEVENT_CHARCHANGED",
    "EEVENT_FILTERCHAR",
    "EEVENT_FILTERSTRING",
    "EEVENT_ENDEDIT",
    "LEVENT_ITEMCOLOR",
    "LEVENT_DRAWITEM",
    "LEVENT_HEADERSELECTED",
    "LEVENT_SELCHANGED",
    "LEVENT_CHECKED",
    "CEVENT_ITEMSELECTED",
    "CEVENT_LISTACTIVATE",
    "TEVENT_DRAWITEM",
    "TEVENT_SELCHANGED",
    "TTEVENT_UPDATE",
    "TTEVENT_POP",
    "TTEVENT_RESET",
    "MQEVENT_SIZED",
    "MQEVENT_MOVED",
    "DEVENT_INITDIALOG",
    "DEVENT_DEINITDIALOG",
    "SCREVENT_TRIGGER",
    "SCREVENT_STOP",
    "SCREVENT_PAUSE",
    "SCREVENT_SETSP",
    "SCREVENT_GETSP",
    "SCREVENT_TARGET",
    "SCREVENT_GETTARGET",
    "SCREVENT_SETVARIABLE",
    "SCREVENT_GETVARIABLE",
    "SLEVENT_SLIDERCHANGED",
    "MEVENT_SELCHANGED",
    "MEVENT_UPDATEMENUITEM",
};

// Heads of the class and command lists. New records go in at the head, so a walk meets the latest
// registration first.
GClassReg* gClasses = nullptr;
GCommandReg* gCommands = nullptr;
// Storage for the event records, indexed by id - 1; gEvents links them together.
GEventName gEventRecords[GEVENT_COUNT];
GEventName* gEvents = nullptr;

// Gives GInterface a creation function of the type the table below needs.
GUI* CreateInterface(GUI* parent) { return new GInterface(parent); }

// The library's classes, registered first and in this order. Each class takes its place here
// when it is built.
struct LibraryClass {
    // RegisterLibrary skips a row whose name is null.
    const char* name;
    // Null for a class that is registered without a base.
    const char* baseName;
    GUICreateFunc create;
};
// Every base stands before the classes derived from it. LinkClass puts each one at the head, so a
// walk meets these rows in reverse, GInterface first and GWidget last.
const LibraryClass kLibraryClasses[] = {
    {"GWidget", nullptr, GWidget::Create},
    {"GText", "GWidget", GText::Create},
    {"GEditText", "GText", GEditText::Create},
    {"GToolTip", "GWidget", GToolTip::Create},
    {"GImageBox", "GWidget", GImageBox::Create},
    {"GStaticImage", "GWidget", GStaticImage::Create},
    {"GAnimImage", "GStaticImage", GAnimImage::Create},
    {"GImageBar", "GWidget", GImageBar::Create},
    {"GGripper", "GAnimImage", GGripper::Create},
    {"GSimpleImage", nullptr, GSimpleImage::Create},
    {"GSimpleText", nullptr, GSimpleText::Create},
    {"GButton", "GWidget", GButton::Create},
    {"GScrollBar", "GWidget", GScrollBar::Create},
    {"GSliderBar", "GWidget", GSliderBar::Create},
    {"GScrollView", "GWidget", GScrollView::Create},
    {"GTextView", "GScrollView", GTextView::Create},
    {"GToggleButton", "GButton", GToggleButton::Create},
    {"GTabButton", "GButton", GTabButton::Create},
    {"GSpinButton", "GWidget", GSpinButton::Create},
    {"GMarquee", "GWidget", GMarquee::Create},
    {"GFrame", "GWidget", GFrame::Create},
    {"GImageList", "GWidget", GImageList::Create},
    {"GListBox", "GWidget", GListBox::Create},
    {"GComboBox", "GWidget", GComboBox::Create},
    {"GMenu", "GWidget", GMenu::Create},
    {"GTree", "GWidget", GTree::Create},
    {"GScript", nullptr, GScript::Create},
    {"GDialog", "GWidget", GDialog::Create},
    {"GMsgBox", "GDialog", GMsgBox::Create},
    {"GFileDialog", "GDialog", GFileDialog::Create},
    {"GInterface", nullptr, CreateInterface},
};
// One record per table row, kept for the whole run since the class list points into it.
GClassReg gLibraryRecords[sizeof(kLibraryClasses) / sizeof(kLibraryClasses[0])];

// Keeps the name pointers as given, so the strings must live as long as the record. The record
// must not be in the list already: linking the head a second time would make it point to itself,
// and a walk would never end.
void LinkClass(GClassReg* record, const char* name, GUICreateFunc create, const char* baseName) {
    record->mName = name;
    record->mBaseName = baseName;
    record->mCreate = create;
    record->mHash = GNameHash(name);
    record->mNext = gClasses;
    gClasses = record;
}

// Does its work once; later calls return at the flag. Since the class functions call it before
// they link anything, library classes end up behind all records added by callers, and a caller's
// class with the same name is found before the library's.
void RegisterLibrary() {
    static bool done = false;
    if (done) return;
    done = true;
    for (size_t i = 0; i < sizeof(kLibraryClasses) / sizeof(kLibraryClasses[0]); ++i)
        if (kLibraryClasses[i].name)
            LinkClass(&gLibraryRecords[i], kLibraryClasses[i].name, kLibraryClasses[i].create,
                      kLibraryClasses[i].baseName);
    // Runs from the highest id down because each record goes in at the head, which leaves the list
    // in rising order from id 1.
    for (uint32_t id = GEVENT_COUNT; id >= 1; --id) {
        GEventName& e = gEventRecords[id - 1];
        e.mName = kEventNames[id - 1];
        e.mId = id;
        e.mHash = GNameHash(e.mName);
        e.mNext = gEvents;
        gEvents = &e;
    }
}

// Walks the links themselves, not the records, so removing the head needs no special case. A
// record that is not in the list, or a null one, changes nothing. The record is not freed; it
// stays with its owner.
template <class Record>
void Unlink(Record*& head, Record* record) {
    for (Record** link = &head; *link; link = &(*link)->mNext)
        if (*link == record) {
            *link = record->mNext;
            record->mNext = nullptr;
            return;
        }
}

}  // namespace

// 0 is kept for a null or empty name, and the lookups take it as "nothing to find". zlib's crc32
// inverts its result at the end, and the ~ undoes that: "a" has the CRC 0xE8B7BE43 and so hashes
// to 0x174841BC. Upper and lower case give different hashes.
uint32_t GNameHash(const char* name) {
    if (!name || !*name) return 0;
    return ~uint32_t(crc32(0, reinterpret_cast<const Bytef*>(name), uInt(std::strlen(name))));
}

// Hashes two bytes per character, low byte first on any machine. "a" goes in as 61 00, so the
// result is not the one the char version gives for the same text, and it can't be compared with
// the hashes stored in the records here.
uint32_t GNameHash(const char16_t* name) {
    if (!name || !*name) return 0;
    uLong crc = 0;
    for (const char16_t* p = name; *p; ++p) {
        const Bytef bytes[2] = {Bytef(*p & 0xFF), Bytef(*p >> 8)};
        // Passing the previous result back in continues the checksum, as if all bytes had been
        // given in one call.
        crc = crc32(crc, bytes, 2);
    }
    return ~uint32_t(crc);
}

// ---- classes -------------------------------------------------------------------------------

void GUI_RegisterClass(GClassReg* record, const char* name, GUICreateFunc create, const char* baseName) {
    // Comes before the null check, so even a call without a record fills in the library classes.
    RegisterLibrary();
    if (record) LinkClass(record, name, create, baseName);
}

void GUI_UnregisterClass(GClassReg* record) {
    // Fills the list first, so a library class can be unlinked as well; it won't come back, since
    // registration runs only once.
    RegisterLibrary();
    Unlink(gClasses, record);
}

const GClassReg* GUI_GetClassList() {
    RegisterLibrary();
    return gClasses;
}

// Compares hashes, never the texts. The first match ends the search, even when its class has no
// creation function; the result is then null, as for an empty or unknown name.
GUI* GUI_CreateByName(const char* name, GUI* parent) {
    uint32_t hash = GNameHash(name);
    if (!hash) return nullptr;
    for (const GClassReg* r = GUI_GetClassList(); r; r = r->mNext)
        if (r->mHash == hash) return r->mCreate ? r->mCreate(parent) : nullptr;
    return nullptr;
}

void GUI_ListClasses(GList* list) {
    if (!list) return;
    list->ResetContent();
    int row = 0;
    // Rows follow the order of the list, so the class registered last is in row 0.
    for (const GClassReg* r = GUI_GetClassList(); r; r = r->mNext) list->SetItem(GListItem(r->mName), row++, 0);
}

// Splits at the first dot: "GMenu.mDelay" gives "GMenu" and "mDelay", and "a.b.c" gives "a" and
// "b.c". Without a dot, or with a null name, it returns false and leaves both outputs as they
// were.
bool GUI_SplitName(const char* fullName, GUIStr& first, GUIStr& second) {
    if (!fullName) return false;
    char copy[256];
    std::strncpy(copy, fullName, sizeof(copy) - 1);
    // strncpy writes no terminator when the name fills the space. Anything past 255 characters is
    // cut off, and a dot out there is not found.
    copy[sizeof(copy) - 1] = 0;
    char* dot = std::strchr(copy, '.');
    if (!dot) return false;
    *dot = 0;
    first = copy;
    second = dot + 1;
    return true;
}

// ---- commands and events -------------------------------------------------------------------

void GUI_RegisterCommand(GCommandReg* record, const char* name) {
    if (!record) return;
    record->mName = name;
    // The id is the hash of the name, so it doesn't depend on the order of registration. An empty
    // name gets 0, which neither lookup below will find.
    record->mId = GNameHash(name);
    record->mNext = gCommands;
    gCommands = record;
}

// Needs no RegisterLibrary, as the library adds no commands of its own.
void GUI_UnregisterCommand(GCommandReg* record) { Unlink(gCommands, record); }

// Returns the hash only when a command with it is registered, so a result other than 0 also proves
// that the command exists.
uint32_t GUI_FindCommandId(const char* name) {
    uint32_t hash = GNameHash(name);
    if (!hash) return 0;
    for (const GCommandReg* r = gCommands; r; r = r->mNext)
        if (r->mId == hash) return hash;
    return 0;
}

// If two records share an id, the name of the one registered last is returned.
const char* GUI_GetCommandName(uint32_t id) {
    if (!id) return nullptr;
    for (const GCommandReg* r = gCommands; r; r = r->mNext)
        if (r->mId == id) return r->mName;
    return nullptr;
}

// Unlike a command's id, an event's id is its place in the name table: "GEVENT_SETCURSOR" gives 1,
// and an unknown name gives 0.
uint32_t GUI_FindEventId(const char* name) {
    RegisterLibrary();
    uint32_t hash = GNameHash(name);
    if (!hash) return 0;
    for (const GEventName* e = gEvents; e; e = e->mNext)
        if (e->mHash == hash) return e->mId;
    return 0;
}

// Null as long as no command is registered.
const GCommandReg* GUI_GetCommandList() { return gCommands; }

const GEventName* GUI_GetEventList() {
    RegisterLibrary();
    return gEvents;
}

// Returns null for 0 and for any id above GEVENT_COUNT, because it searches the records and
// doesn't index the table.
const char* GUI_GetEventName(uint32_t id) {
    RegisterLibrary();
    if (!id) return nullptr;
    for (const GEventName* e = gEvents; e; e = e->mNext)
        if (e->mId == id) return e->mName;
    return nullptr;
}
