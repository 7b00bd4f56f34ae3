// Fuzz targets of the GUI library's layout reading: a layout file's text parsed as an INI file,
// then every value read back in each member text form; a layout's objects loaded as the game's
// dialogs and the layout editor load them; the finishing banner's members; lists.ini.
#include <cstring>
#include <string>

#include "cmn/tarn/memstd.h"
#include "libs/plexa/include/gui/gcolor.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/glist.h"
#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gui.h"
#include "libs/plexa/include/gui/guser.h"
#include "libs/plexa/include/gui/ini.h"
#include "source/game_objects/fe/pc/picklist.h"
#include "source/sim/network/netoverlays.h"
#include "tools/datakit/lib/guilayout.h"
#include "tools/fuzz/env.h"

namespace {

using fuzz::Bytes;

void Quiet(const char*) {}
GUILock NoLock() { return nullptr; }
void NoLockOp(GUILock) {}
const GUISystemRoutines kRoutines = {Quiet, NoLock, NoLockOp, NoLockOp, NoLockOp};

// The GUI library reading its files from the fuzz folder.
bool StartLibrary() {
    fuzz::StartFileSystem();
    if (!MEMCLASS_get(0)) MEM_initsize(32 << 20);
    if (GUI_Init(&kRoutines, 1 << 20, nullptr, GUI_VERSION) != GUI_OK) return false;
    GIO_SetDataPath("c:\\fuzz\\");
    GIO_SetINICaching(false);  // every run reads its own input
    return true;
}

// The input as a layout file's text: its keys and values the rows of a list, the form an
// object's members are read from.
void KeysOf(const uint8_t* data, size_t size, GList* list) {
    INIFile file("", "");
    file.Parse(reinterpret_cast<const char*>(data), uint32_t(size), INI_MERGE, INI_REPLACE);
    list->AddColumn();
    list->AddColumn();
    for (int s = 0; s < file.GetSectionCount(); ++s) {
        const INISection* section = file.GetSection(s);
        for (int k = 0; k < section->GetKeyCount(); ++k) {
            const int row = list->AddRow();
            list->SetItem(GListItem(section->GetKey(k)->GetName()), row, 0);
            list->SetItem(GListItem(section->GetKey(k)->GetValue()), row, 1);
        }
    }
}

std::vector<Bytes> LayoutSeeds() {
    datakit::GuiObject dialog{"Main", "GDialog",
                              {{"GUI.mStyle", "GS_MODAL | GS_TAB"},
                               {"GUI.mBounds", datakit::GuiRect(-4, 7, 320, 200)},
                               {"GUI.mColor", datakit::GuiColor(0x80FF0010u)},
                               {"GDialog.mTimeOut", "2.50"},
                               {"GUI.mZOrder", "-2147483648"},
                               {"GUI.mText", "kTxtOptions"}}};
    dialog.childrenFile = "Kids.gui";
    dialog.handlers = {{"WEVENT_ACCEPT", "GWidget_ACCEPT_PARENT"}};
    datakit::GuiObject odd{"Odd", "X.Y", {{"v", "[1.5 , -2e9, 3"}, {"q", "[ , ]"}, {"h", "0xFFFFFFFFFF"}}};
    return {fuzz::ToBytes(datakit::GuiFileText({dialog, odd}))};
}

// Every value of every section through every reader; nothing may read past the text.
void ReadAll(GResourceFile* reader, const char* key) {
    int32_t i = 0;
    uint32_t u = 0;
    float f = 0.0f;
    GUIStr s;
    GColor color;
    GPoint point;
    GRect rect;
    GSize size;
    GVector vector;
    Quaternion quat;
    GVariant variant;
    GUI_ReadInt(reader, key, i, 0);
    GUI_ReadUInt(reader, key, u, 0);
    GUI_ReadHex(reader, key, u, 0);
    GUI_ReadFloat(reader, key, f, 0.0f);
    GUI_ReadString(reader, key, s, GUIStr());
    GUI_ReadColor(reader, key, color, GColor());
    GUI_ReadPos(reader, key, point, GPoint());
    GUI_ReadRect(reader, key, rect, GRect());
    GUI_ReadSize(reader, key, size, GSize());
    GUI_ReadVector(reader, key, vector, GVector());
    GUI_ReadQuat(reader, key, quat, Quaternion());
    GUI_ReadFlags(reader, key, u, GUI_StyleTable, 0);
    GUI_ReadEnum(reader, key, u, GUI_LayoutTable, 0);
    for (uint32_t kind = GVT_EMPTY; kind <= GVT_BLOCK; ++kind) GUI_ReadVariant(reader, key, kind, variant, GVariant());
}

}  // namespace

FUZZ_TARGET(guilayout, "guilayout", LayoutSeeds) {
    static bool started = StartLibrary();
    if (!started) return;
    GList list;
    KeysOf(data, size, &list);
    GListResource reader(&list);
    for (uint32_t row = 0; row < reader.GetKeyCount(); ++row) {
        const GUIStr key = reader.GetKeyName(row);
        if (key.GetAnsi()) ReadAll(&reader, key.GetAnsi());
    }
}

namespace {

std::vector<Bytes> LoadSeeds() {
    datakit::GuiObject text{"Title", "GText", {{"GUI.mText", "kTxtOptions"}, {"GUI.mBounds", datakit::GuiRect(4, 4, 90, 20)}}};
    datakit::GuiObject button{"Go", "GButton", {{"GUI.mStyle", "GS_TAB | GS_NOTIFY"}}};
    button.handlers = {{"WEVENT_ACCEPT", "GWidget_ACCEPT_PARENT"}};
    datakit::GuiObject dialog{"Main", "GDialog", {{"GUI.mBounds", datakit::GuiRect(0, 0, 320, 200)}}};
    dialog.childrenFile = "Fuzz.gui";  // a layout that names itself
    dialog.children = {text, button};
    datakit::GuiObject stranger{"Who", "NoSuchClass", {{"GUI.mZOrder", "7"}}};
    return {fuzz::ToBytes(datakit::GuiFileText({dialog})), fuzz::ToBytes(datakit::GuiFileText({text, stranger}))};
}

// A layout file's objects made under a root, as a dialog or the editor opens the file, then
// destroyed with it.
FUZZ_TARGET(guiload, "guiload", LoadSeeds) {
    static bool started = StartLibrary();
    if (!started) return;
    fuzz::PutFile("Fuzz.gui", data, size);
    GUI* root = GUI_CreateByName("GWidget", nullptr);
    if (!root) return;
    root->SetName("Root");
    root->LoadChildrenFrom("Fuzz.gui");
    GUI_Destroy(root);
}

std::vector<Bytes> BannerSeeds() {
    datakit::GuiObject banner{"Banner", "Banner",
                              {{"Banner.mBitmaps[0]", "banner.fsh,flag"},
                               {"Banner.mBitmapRects[0]", datakit::GuiRect(0, 0, 64, 32)},
                               {"Banner.mBitmapRects[7]", datakit::GuiRect(-5, 9, 0, 0)},
                               {"Banner.mBitmaps[8]", "past the last"}}};
    return {fuzz::ToBytes(datakit::GuiFileText({banner}))};
}

// The finishing banner's members read from a layout's keys.
FUZZ_TARGET(banner, "banner", BannerSeeds) {
    static bool started = StartLibrary();
    if (!started) return;
    GList list;
    KeysOf(data, size, &list);
    GListResource reader(&list);
    Banner banner;
    banner.LoadMembers(&reader);
}

std::vector<Bytes> ListsSeeds() {
    return {fuzz::ToBytes("[PickLaps]\nkTxtOne=1\nkTxtTwo=2\n[PickLaps]\nkTxtOne=3\nPlain label=\n[Other]\nx=9\n"),
            fuzz::ToBytes("[PickLaps]\n=5\nkTxtNoSuchText=99999999999\n[]\n[PickLaps\nkey\n")};
}

// lists.ini's sections, each entry taken whole and against a set of allowed values.
FUZZ_TARGET(listsini, "listsini", ListsSeeds) {
    static bool started = StartLibrary();
    if (!started) return;
    fuzz::PutFile("lists.ini", data, size);
    const int32_t allowed[] = {1, 3, 99};
    const GameValueSet set = {3, allowed};
    for (const char* section : {"PickLaps", "Other", ""}) {
        const std::vector<ListsIniKey> keys = ListsIni_ReadSection(GUIStr(section));
        ListsIni_Entries(keys, &set, ListsIni_Number);
    }
    fuzz::RemoveFile("lists.ini");
}

}  // namespace
