// Fuzz targets of the front end's layout files: a layout's objects loaded as the game's dialogs
// and the layout editor load them, the finishing banner's members, and lists.ini.
#include <string>

#include "cmn/tarn/memstd.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/glist.h"
#include "libs/plexa/include/gui/gnames.h"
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
    INIFile file("", "");
    file.Parse(reinterpret_cast<const char*>(data), uint32_t(size), INI_MERGE, INI_REPLACE);
    GList list;
    list.AddColumn();
    list.AddColumn();
    for (int s = 0; s < file.GetSectionCount(); ++s) {
        const INISection* section = file.GetSection(s);
        for (int k = 0; k < section->GetKeyCount(); ++k) {
            const int row = list.AddRow();
            list.SetItem(GListItem(section->GetKey(k)->GetName()), row, 0);
            list.SetItem(GListItem(section->GetKey(k)->GetValue()), row, 1);
        }
    }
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
