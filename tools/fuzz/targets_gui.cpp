// Fuzz target of the GUI library's layout reading: a layout file's text parsed as an INI file,
// then every value read back in each member text form.
#include <cstring>
#include <string>

#include "cmn/tarn/memstd.h"
#include "libs/plexa/include/gui/gcolor.h"
#include "libs/plexa/include/gui/glist.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gui.h"
#include "libs/plexa/include/gui/guser.h"
#include "libs/plexa/include/gui/ini.h"
#include "tools/datakit/lib/guilayout.h"
#include "tools/fuzz/env.h"

namespace {

using fuzz::Bytes;

void Quiet(const char*) {}
GUILock NoLock() { return nullptr; }
void NoLockOp(GUILock) {}
const GUISystemRoutines kRoutines = {Quiet, NoLock, NoLockOp, NoLockOp, NoLockOp};

bool StartLibrary() {
    if (!MEMCLASS_get(0)) MEM_initsize(32 << 20);
    return GUI_Init(&kRoutines, 1 << 20, nullptr, GUI_VERSION) == GUI_OK;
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
    for (uint32_t row = 0; row < reader.GetKeyCount(); ++row) {
        const GUIStr key = reader.GetKeyName(row);
        if (key.GetAnsi()) ReadAll(&reader, key.GetAnsi());
    }
}
