/*
 * Feeds the PC keyboard and mouse to the GUI, opens the layout editor or the IME debug screen when
 * an argument asks for it, and finds shape files per platform. FE_InitPCInput sets the layout
 * folders and the text source before it registers the two devices, whose Poll functions copy the
 * device state over. FE_StartDebugTools runs the string self-test first and reports whether a tool
 * was asked for. The FEDC lists go through one folder search and one bank reader, and both name a
 * bank by a platform prefix, as in ngc:name.
 */
#include "source/game_objects/fe/pc/fe_pc_debug.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cmn/tarn/file.h"
#include "cmn/tarn/memstd.h"
#include "cmn/tarn/shape.h"
#include "cmn/tarn/sys.h"
#include "libs/plexa/gedit/gedit.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gui.h"
#include "libs/plexa/include/gui/guser.h"
#include "pc/tarn/input.h"
#include "pc/tarn/key.h"
#include "pc/tarn/mouse.h"
#include "pc/tarn/filedev.h"
#include "pc/tarn/filesys.h"
#include "port/win/crt.h"
#include "port/win/win.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/fedc.h"
#include "source/game_objects/fe/stringresourcehandler.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/pc/winmain.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"

namespace {

enum {
    kScanEnter = 0x1C,
    kScanLeftCtrl = 0x1D,
    kScanRightCtrl = 0x9D,
    kScanL = 0x26,
    kScanLeftAlt = 0x38,
    kScanRightAlt = 0xB8,
};
enum { kFrontEndFolder = 9, kFrontEndGUIFolder = 10, kEditorGUIFolder = 11 };
enum { kWheelRest = 127 };

// Outside English and Korean the right Alt key is AltGr, a shift for characters.
bool RightAltIsAltGr() {
    const int language = TextSys_GetLanguage();
    return language != TEXT_ENGLISH && language != TEXT_KOREAN;
}

// A race is being played: the race interface runs modally over the front end's drawing
// context, and it is not a replay.
bool IsRacePlaying() {
    FE* fe = systemManager() ? frontEnd() : nullptr;
    if (!fe || !fe->GetDrawContext()) return false;
    GUI* modal = GUI_GetModal();
    if (!modal || !modal->IsKindOf("SimGUIInterface")) return false;
    GameRules* rules = gameRules();
    // Missing pieces count as no race, except the rules: without them a modal race interface is
    // taken as a race being played.
    return !(rules && rules->IsReplay());
}

bool EitherDown(int left, int right) { return PCDevice_IsKeyDown(left) || PCDevice_IsKeyDown(right); }

}  // namespace

// Poll walks the rows until it meets a key of 0, so new rows go before the last one.
const NumPadRow kNumPadMap[] = {
    {0x4F, 0x02, 0xCF}, {0x50, 0x03, 0xD0}, {0x51, 0x04, 0xD1}, {0x4B, 0x05, 0xCB}, {0x4C, 0x06, 0x4C},
    {0x4D, 0x07, 0xCD}, {0x47, 0x08, 0xC7}, {0x48, 0x09, 0xC8}, {0x49, 0x0A, 0xC9}, {0x52, 0x0B, 0xD2},
    {0x9C, 0x1C, 0x1C}, {0, 0, 0},
};

// ---- keyboard ------------------------------------------------------------------------------------

PC_Keyboard::PC_Keyboard() {
    SetIndex(0);
    SetCallback(KeyHook);
}

void PC_Keyboard::Reset() {
    GKeyboardDevice::Reset();
    if (KEYinitialized) KEY_flush();
}

bool PC_Keyboard::Poll() {
    PCDevice_Poll();
    const uint8_t* keys = KEYinitialized && KEYdinputhandle ? reinterpret_cast<const uint8_t*>(KEY_getstate(INPUT_STATE_DATA)) : nullptr;
    if (!keys) return false;
    const bool altGr = RightAltIsAltGr();
    for (int code = 0; code < 256; ++code) SetKeyState(code, keys[code] != 0);
    // Comes after the copy, which would otherwise set the key again. With AltGr languages the GUI
    // then sees no right Alt while the player types a shifted character.
    if (altGr) SetKeyState(kScanRightAlt, false);

    // The low bit of GetKeyState is the lock's toggle state; the high bit would only say that the
    // key is held.
    const bool numLock = (GetKeyState(VK_NUMLOCK) & 1) != 0;
    // Rows only ever set keys. Clearing here would release a target key that the copy found held
    // down itself.
    for (const NumPadRow* row = kNumPadMap; row->key; ++row)
        if (keys[row->key]) SetKeyState(numLock ? row->numLockOn : row->numLockOff, true);

    // One typed character a frame; the rest wait for the next.
    const uint32_t typed = KEY_get() & 0xFFFF;
    if (typed) {
        if (typed & 0xFF) SetChar(uint8_t(typed));
        // Marks Enter as down even when the state copy shows it up, so a typed Enter that was
        // already released still counts.
        if (KEY_keytoscan(int(typed)) == kScanEnter) SetKeyState(kScanEnter, true);
    }
    return true;
}

// Acts when L goes down with Ctrl or Alt held, and with both held it does both actions. It returns
// false even after acting, so it never claims the key for itself.
bool PC_Keyboard::KeyHook(GUI*, int id, int code, uint32_t) {
    if (id != GEVENT_KEYDOWN || code != kScanL) return false;
    FE* fe = systemManager() ? frontEnd() : nullptr;
    if (!fe) return false;
    if (EitherDown(kScanLeftCtrl, kScanRightCtrl) && !IsRacePlaying()) fe->CycleLanguage();
    if (EitherDown(kScanLeftAlt, kScanRightAlt) && !IsRacePlaying()) fe->RestartSpeech();
    return false;
}

// ---- mouse ---------------------------------------------------------------------------------------

bool PC_Mouse::Poll() {
    const auto* state =
        MOUSEinitialized ? reinterpret_cast<const MOUSESTATE*>(MOUSE_getstate(INPUT_STATE_DATA)) : nullptr;
    if (!state) return false;
    SetPosition(state->x, state->y, state->z);
    for (int b = 0; b < 4; ++b) SetButton(b, state->buttons[b] != 0);
    return true;
}

void PC_Mouse::ResetWheel() {
    if (MOUSEinitialized) MOUSE_setstate(INPUT_STATE_Z, kWheelRest);
}

// ---- start-up ------------------------------------------------------------------------------------

void FE_SetGUIPaths() {
    SystemManager* systems = systemManager();
    PathSystem* paths = systems ? systems->GetPathSystem() : nullptr;
    if (!paths) return;
    // With the editor argument, layouts are both read from and saved to the editor's folder;
    // otherwise both use the front end's GUI folder.
    const char* folder = paths->GetPath(ArgManager::IsSet(ARG_GEDIT) ? kEditorGUIFolder : kFrontEndGUIFolder);
    GIO_SetDataPath(folder);
    GIO_SetSavePath(folder);
}

void FE_InitPCInput() {
    gGUIDebugBreak = IsDebuggerPresent();
    FE_SetGUIPaths();
    GIO_SetTextSource(&gStringResourceHandler);
    // A device that cannot be had is left out; the GUI runs without it.
    if (PC_Keyboard* keyboard = new PC_Keyboard) GUI_AddUserObject(keyboard);
    if (PC_Mouse* mouse = new PC_Mouse) GUI_AddUserObject(mouse);
    // Windows gives milliseconds and the shift makes them units of 1/128 s: 500 ms becomes 64000 /
    // 1000 = 64.
    GUI_SetDoubleClickTime((GetDoubleClickTime() << 7) / 1000u);
}

// ---- debug start -------------------------------------------------------------------------------

void FE_DebugBreakAtExit() {
    // Without a debugger attached DebugBreak would raise an unhandled exception and end the
    // program as a crash.
    if (IsDebuggerPresent()) DebugBreak();
}

// Returns true when either argument was given, also when the IME screen could not run for want of
// a front end. The editor is tested first, so it wins when both are set. The exit function is
// registered in every case.
bool FE_StartDebugTools() {
    FE_TestGUIStr();
    SYS_addexitfunc(FE_DebugBreakAtExit);
    if (ArgManager::IsSet(ARG_GEDIT)) {
        minimc::showMouseCursor(true);
        DEBUGPRINTF("FE_StartDebugTools: the layout editor opens\n");
        GEDIT_Open();
        DEBUGPRINTF("FE_StartDebugTools: the layout editor closed\n");
        return true;
    }
    if (ArgManager::IsSet(ARG_IMEDEBUG)) {
        FE* fe = systemManager() ? frontEnd() : nullptr;
        if (fe) fe->RunIMEDebugScreen();
        return true;
    }
    return false;
}

// ---- the string self-test ------------------------------------------------------------------------

namespace {

const char kDebugSource[] = "source\\game_objects\\fe\\pc\\fe_pc_debug.cpp";

// The line comes from the caller because __LINE__ in here would name this function for every
// failed check.
void Check(bool ok, const char* expression, unsigned line) {
    if (!ok) Crt_Assert(expression, kDebugSource, line);
}

// Ordering the way the string compares its two widths.
int Compare(const GUIStr& a, const GUIStr& b) {
    if (a.IsWide())
        return b.IsWide() ? GUIStr::CompareWideWide(a.GetWide(), b.GetWide())
                          : GUIStr::CompareWideAnsi(a.GetWide(), b.GetAnsi());
    return b.IsWide() ? GUIStr::CompareAnsiWide(a.GetAnsi(), b.GetWide())
                      : GUIStr::CompareAnsiAnsi(a.GetAnsi(), b.GetAnsi());
}

GUIStr Joined(const GUIStr& a, const GUIStr& b) {
    GUIStr out(a);
    out.Append(b);
    return out;
}

}  // namespace

void FE_TestGUIStr() {
    const GUIStr mb1("alpha"), mb2("beta"), u1(u"alpha"), u2(u"beta");
    const GUIStr catmb("alphabeta"), catunicode(u"alphabeta");
    const GUIStr empty(GUIStr_Empty);

    Check(mb1 == u1 && u1 == mb1, "test", __LINE__);
    Check(mb1 == GUIStr(u"alpha") && GUIStr(u"alpha") == mb1, "test", __LINE__);
    Check(mb1 == GUIStr("alpha") && u1 == GUIStr("alpha"), "test", __LINE__);
    Check(empty == GUIStr(static_cast<const char16_t*>(nullptr)), "test", __LINE__);
    Check(empty == GUIStr(static_cast<const char*>(nullptr)), "test", __LINE__);

    // Joins: narrow with narrow stays narrow; any wide side makes the result wide.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            // i and j pick the wide or narrow operand: 0,0 is the one pair that must stay narrow,
            // while all four must equal both spellings of alphabeta.
            const GUIStr tmp = Joined(i ? u1 : mb1, j ? u2 : mb2);
            Check(tmp == catmb, "tmp == catmb", __LINE__);
            Check(tmp == catunicode, "tmp == catunicode", __LINE__);
            if (i || j)
                Check(tmp.IsWide(), "tmp.IsWide()", __LINE__);
            else
                Check(!tmp.IsWide(), "!tmp.IsWide()", __LINE__);
        }

    // Ordering and difference for every mix of widths.
    for (const GUIStr* a : {&mb1, &u1})
        for (const GUIStr* b : {&mb2, &u2}) {
            Check(Compare(*a, *b) < 0, "test", __LINE__);
            Check(Compare(*b, *a) > 0, "test", __LINE__);
            Check(*a != *b && *b != *a, "test", __LINE__);
        }
    Check(mb1 != GUIStr(static_cast<const char*>(nullptr)), "test", __LINE__);

    // A resource text with a wide argument; only that it formats.
    GUIStr format;
    format.SetResource(1642);
    GUIStr formatted;
    formatted.Format(format, u1.GetWide());
}

// ---- platform shape folders ----------------------------------------------------------------------

namespace {

// Both arrays must keep the same order, since SplitBankRef finds an index in the prefixes and
// FE_EnumBankShapes uses it for the folder.
const char* const kPlatformFolders[3] = {"pc\\", "ngc\\", "xbox\\"};
const char* const kPlatformPrefixes[3] = {"pc:", "ngc:", "xbox:"};

const char* FolderPath(int id) {
    return GamePath(id);
}

std::string Text(const GUIStr& s) { return s.GetAnsi() ? s.GetAnsi() : ""; }

bool StartsWithNoCase(const std::string& text, const char* word) {
    const size_t n = std::strlen(word);
    // Only the beginning has to match, so a longer word such as PC2 also passes for PC.
    return text.size() >= n && strncasecmp(text.c_str(), word, n) == 0;
}

// The platform of a bank reference and the name after its prefix; -1 for none.
int SplitBankRef(const std::string& ref, std::string* name) {
    // ngc:menu gives 1 and the name menu. The case must match, and name stays untouched when the
    // result is -1.
    for (int p = 0; p < 3; ++p)
        if (ref.compare(0, std::strlen(kPlatformPrefixes[p]), kPlatformPrefixes[p]) == 0) {
            *name = ref.substr(std::strlen(kPlatformPrefixes[p]));
            return p;
        }
    return -1;
}

struct NameOnly {
    GDCEnumNameFunc callback;
    void* a;
    void* b;
};

void CallNameOnly(const GUIStr& name, int32_t, void* context, void*) {
    const NameOnly* n = static_cast<const NameOnly*>(context);
    n->callback(name, n->a, n->b);
}

}  // namespace

char* FE_GetShapeFilePath(char* out, const GUIStr& name, const GUIStr& platform) {
    const std::string file = Text(name) + ".fsh";
    const std::string word = Text(platform);
    std::string path;
    if (word.empty()) {
        path = FolderPath(kFrontEndFolder) + file;
    } else {
        const std::string base = FolderPath(ArgManager::IsSet(ARG_GEDIT) ? kEditorGUIFolder : kFrontEndGUIFolder);
        // The path for a word that names no platform: the pc folder of the front end's GUI, even
        // when the editor argument is set. The matches below replace it.
        path = std::string(FolderPath(kFrontEndGUIFolder)) + "pc\\" + file;
        if (StartsWithNoCase(word, "PC"))
            path = base + "pc\\" + file;
        else if (StartsWithNoCase(word, "NGC"))
            path = base + "ngc\\" + file;
        else if (StartsWithNoCase(word, "XBOX"))
            path = base + "xbox\\" + file;
    }
    // The buffer must hold FE_SHAPE_PATH_SIZE characters; a longer path is cut there and still
    // terminated.
    std::snprintf(out, FE_SHAPE_PATH_SIZE, "%s", path.c_str());
    return out;
}

void FE_EnumShapeFolder(const char* folder, const char* prefix, GDCEnumIndexFunc callback, void* a, void* b) {
    if (!callback || !folder) return;
    // The search takes the whole path: the current directory is the whole program's, and the
    // file devices resolve names on their own threads.
    char pattern[FE_SHAPE_PATH_SIZE * 2];
    if (!FILE_fullpath((std::string(folder) + "*.fsh").c_str(), pattern)) return;
    FILE_FINDDATA find;
    int32_t index = 0;
    for (bool more = FILE_findfirst(pattern, &find); more; more = FILE_findnext(&find)) {
        // An entry with neither attribute bit is skipped and uses up no index.
        if (!(find.attributes & (0x20 | 0x80))) continue;
        std::string name = find.name;
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos) name.resize(dot);
        callback(GUIStr((std::string(prefix ? prefix : "") + name).c_str()), index++, a, b);
    }
    FILE_findclose(&find);
}

void FE_EnumBankShapes(const GUIStr& bank, GDCEnumNameFunc callback, void* a, void* b) {
    std::string name;
    const int platform = SplitBankRef(Text(bank), &name);
    if (!callback || platform < 0) return;
    // ngc:menu leads to ngc\menu.fsh in the editor's folder, whether or not the editor argument is
    // set.
    const std::string path = std::string(FolderPath(kEditorGUIFolder)) + kPlatformFolders[platform] + name + ".fsh";
    const int32_t fileSize = FILE_size(path.c_str());
    if (fileSize <= 0) return;
    const int32_t unpacked = FILE_unpacksize(path.c_str());
    // The larger size is used so the check covers packed and plain files: 100 bytes that unpack to
    // 400 need 400, while an unpacked size of 0 or less falls back to the file size.
    const uint32_t needed = uint32_t(unpacked > fileSize ? unpacked : fileSize);
    const int memClass = int(MEM_currenttype & MEM_CLASSMASK);
    if (MEMCLASS_largestfree(memClass) < needed) {
        GUI_Print("ERROR: Insufficient memory\n");
        return;
    }
    void* shapes = SHAPE_loadfilequiet(path.c_str(), uint32_t(memClass) | MEM_HIGH);
    if (!shapes) return;
    const int count = SHAPE_count(shapes);
    for (int i = 0; i < count; ++i) {
        // Four characters and a terminator. Short names are filled with blanks, so AB is reported
        // as AB and two blanks.
        char entry[5] = {};
        SHAPE_name(shapes, i, entry);
        for (int c = 1; c < 4; ++c)
            if (!entry[c]) entry[c] = ' ';
        if (std::strcmp(entry, "MAIN") != 0) callback(GUIStr(entry), a, b);
    }
    FILESYS_freemem(shapes);
}

// ---- the drawing context's lists of banks and shapes ---------------------------------------------

void FEDC::EnumShapeFiles(GDCEnumNameFunc callback, void* a, void* b) {
    // Has to be tested here: FE_EnumShapeFolder sees CallNameOnly, which is never null, and would
    // let a null callback through.
    if (!callback) return;
    // May live on the stack because the search makes its calls before it returns.
    NameOnly context{callback, a, b};
    for (int p = 0; p < 3; ++p)
        FE_EnumShapeFolder((std::string(FolderPath(kEditorGUIFolder)) + kPlatformFolders[p]).c_str(),
                           kPlatformPrefixes[p], CallNameOnly, &context, nullptr);
}

void FEDC::EnumShapeFilesIndexed(GDCEnumIndexFunc callback, void* a, void* b) {
    // Indices start at 0 again for each platform, so an index alone does not identify a file; the
    // prefix in the name tells them apart.
    for (int p = 0; p < 3; ++p)
        FE_EnumShapeFolder((std::string(FolderPath(kEditorGUIFolder)) + kPlatformFolders[p]).c_str(),
                           kPlatformPrefixes[p], callback, a, b);
}

void FEDC::EnumShapes(const GUIStr& file, GDCEnumNameFunc callback, void* a, void* b) {
    // A name without one of the three platform prefixes lists nothing.
    FE_EnumBankShapes(file, callback, a, b);
}
