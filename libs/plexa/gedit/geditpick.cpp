#define GUI_SOURCE "libs\\plexa\\gedit\\geditpick.cpp"
// The layout file dialog and the pickers over name tables and the name registries.
#include <string>

#include "cmn/tarn/file.h"
#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/gedit/geditor.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gresfile.h"
#include "libs/plexa/include/gui/gui.h"

namespace {

std::string NarrowOf(const GUIStr& text) {
    GUIStr copy(text);
    return copy.MakeNarrow() && copy.GetAnsi() ? copy.GetAnsi() : "";
}

GUIStr DataPath() { return GUIStr(GIO_GetDataPath() ? GIO_GetDataPath() : ""); }

}  // namespace

// ---- the file dialog -----------------------------------------------------------------------

void _GEditorFD::OnBegin() {
    mSectionList = FindChildHandle("<SECTIONLIST>");
    mPathList = FindChildHandle("<TWVTREE>");
    FillPathList();
    FillList();
    GFileDialog::OnBegin();
}

void _GEditorFD::OnAccept() { GFileDialog::OnAccept(); }

void _GEditorFD::FillPathList() {
    GListBox* list = GEdit_ListOf(FindChildByHandle(mPathList));
    if (!list) return;
    list->ResetContent();
    GUIStr folder = DataPath();
    folder.Append(mSubFolder);
    list->AddFiles(0, folder, GUIStr("*.*"), 0, LISTFILES_DIRECTORY);
}

void _GEditorFD::FillList() {
    if (GListBox* sections = GEdit_ListOf(FindChild("<SECTIONLIST>"))) sections->ResetContent();
    GListBox* list = GEdit_ListOf(FindChild("<FILELIST>"));
    if (!list) return;
    list->ResetContent();
    GUIStr folder(mPath);
    folder.Append(mSubFolder);
    // Archive or normal files; folders are browsed in the folder list.
    list->AddFiles(0, folder, GUIStr("*.*"), 0, 0xA0);
    list->Sort(0, &GFileDialog::CompareName, nullptr);
    // The version-control bookkeeping file is no layout.
    for (int row = 0; row < list->GetCount(); ++row) {
        if (NarrowOf(list->GetItemText(row, 0)) == "vssver.scc") {
            list->DeleteRow(row);
            break;
        }
    }
}

void _GEditorFD::FillSectionList() {
    GListBox* sections = GEdit_ListOf(FindChild("<SECTIONLIST>"));
    if (!sections) return;
    sections->ResetContent();
    if (mFileName.IsEmpty()) return;
    GResourceFile file(GetRelativeFile());
    int row = 0;
    for (uint32_t i = 0; i < file.GetSectionCount(); ++i) {
        const char* name = file.GetSectionName(i);
        if (!name || !*name) continue;
        sections->SetItem(GListItem(name, uint32_t(row)), row, 0);
        ++row;
    }
}

GUIStr _GEditorFD::GetSection() const {
    GListBox* sections = GEdit_ListOf(FindChild("<SECTIONLIST>"));
    if (!sections) return GUIStr();
    const int row = sections->GetCurSel();
    return row < 0 ? GUIStr() : sections->GetItemText(row, 0);
}

GUIStr _GEditorFD::GetRelativeFile() const {
    GUIStr file(mSubFolder);
    file.Append(mFileName);
    return file;
}

void _GEditorFD::OnNotify(GUI* child, int id, int p1, int p2) {
    GListBox* list = GEdit_ListOf(child);
    if (list && id == LEVENT_SELCHANGED && list->GetName().Equals("<FILELIST>") && FindChild("<SECTIONLIST>")) {
        const int row = list->GetCurSel();
        mFileName = row < 0 ? GUIStr() : list->GetItemText(row, 0);
        FillSectionList();
    } else if (list && id == WEVENT_ACCEPT && child->GetHandle() == mPathList && mPathList) {
        const int row = list->GetCurSel();
        const std::string folder = row < 0 ? "" : NarrowOf(list->GetItemText(row, 0));
        if (!folder.empty()) {
            std::string sub = NarrowOf(mSubFolder);
            if (folder == "..") {
                // Back to the layout data folder itself.
                sub.clear();
            } else if (folder[0] == '.') {
                while (!sub.empty() && sub.back() == '\\') sub.pop_back();
                const size_t cut = sub.rfind('\\');
                sub = cut == std::string::npos ? std::string() : sub.substr(0, cut + 1);
            } else {
                sub += folder + "\\";
            }
            mSubFolder = GUIStr(sub.c_str());
            FillPathList();
            FillList();
        }
    }
    GFileDialog::OnNotify(child, id, p1, p2);
}

namespace {

_GEditorFD* FileDialogOf(GUI* object) {
    return static_cast<_GEditorFD*>(GUI_DynamicCast(&_GEditorFD::ClassName, object));
}

bool ChosenFileExists(_GEditorFD* box) {
    std::string path = NarrowOf(box->GetPath());
    if (!path.empty() && path.back() != '\\') path += '\\';
    const std::string name = NarrowOf(box->GetFileName());
    return !name.empty() && FILE_exists((path + NarrowOf(box->mSubFolder) + name).c_str());
}

// Accept checks: 1 keeps the dialog open.
uint32_t GEdit_ACCEPT_OpenFile(GUI* object, int, int, int) {
    _GEditorFD* box = FileDialogOf(object);
    if (!box) return 0;
    if (ChosenFileExists(box)) return 0;
    GEdit_Message(GUIStr("Must specify a file"));
    return 1;
}

uint32_t GEdit_ACCEPT_OpenSection(GUI* object, int p1, int p2, int p3) {
    _GEditorFD* box = FileDialogOf(object);
    if (!box) return 0;
    if (GEdit_ACCEPT_OpenFile(object, p1, p2, p3)) return 1;
    if (!box->GetSection().IsEmpty()) return 0;
    GEdit_Message(GUIStr("Must specify a section"));
    return 1;
}

_GEditorFD* CreateFileDialog() {
    GFileDialog* box = GUI_CreateFileDialog(GEdit_DialogFile, "OpenGUI", "_GEditorFD", GUI_GetModal(), DataPath(),
                                            GUIStr("*.*"), GUIStr(), 0xA0, FDSORT_NAME);
    _GEditorFD* own = FileDialogOf(box);
    if (box && !own) GUI_Destroy(box);
    return own;
}

// Runs the dialog with the accept check; on OK the chosen file relative to the data folder.
bool RunForFile(_GEditorFD* box, GUIStr& file) {
    box->AddHook(WEVENT_ACCEPT, &GEdit_ACCEPT_OpenFile);
    const uint32_t code = box->RunModal(nullptr);
    if (code == GDIALOG_EXIT_OK) file = box->GetRelativeFile();
    GUI_Destroy(box);
    return code == GDIALOG_EXIT_OK && !file.IsEmpty();
}

}  // namespace

bool GEdit_OpenLayoutSection(GUIStr& file, GUIStr& section) {
    GEditScopedClass registration("_GEditorFD", &_GEditorFD::Create, "GFileDialog");
    _GEditorFD* box = CreateFileDialog();
    if (!box) return false;
    box->AddHook(WEVENT_ACCEPT, &GEdit_ACCEPT_OpenSection);
    const uint32_t code = box->RunModal(nullptr);
    section = box->GetSection();
    file = box->GetRelativeFile();
    GUI_Destroy(box);
    return code == GDIALOG_EXIT_OK && !file.IsEmpty() && !section.IsEmpty();
}

bool GEdit_OpenLayoutFile(GUIStr& file) {
    GEditScopedClass registration("_GEditorFD", &_GEditorFD::Create, "GFileDialog");
    _GEditorFD* box = CreateFileDialog();
    return box && RunForFile(box, file);
}

bool GEdit_SelectIncludeFile(GUIStr& file, GUI* object) {
    if (!object) return false;
    GEditScopedClass registration("_GEditorFD", &_GEditorFD::Create, "GFileDialog");
    _GEditorFD* box = CreateFileDialog();
    if (!box) return false;
    GListBox* list = GEdit_ListOf(box->FindChild("<FILELIST>"));
    if (!list) {
        GUI_Destroy(box);
        return false;
    }
    for (const GUI* up = object->GetParent(); up; up = up->GetParent()) {
        const GUIStr* own = up->GetChildrenFile();
        if (!own || own->IsEmpty()) continue;
        for (int row = 0; row < list->GetCount(); ++row) {
            if (list->GetItemText(row, 0) == *own) {
                list->DeleteRow(row);
                break;
            }
        }
    }
    GUIStr chosen;
    if (!RunForFile(box, chosen)) return false;
    // The hidden rows are gone from the first listing only: a file reached through another
    // folder, or typed, is checked here as well, since loading it would include an ancestor.
    if (GEdit_AncestorHasFile(object, chosen)) {
        GEdit_Message(GUIStr("Invalid: ancestor contains child!"));
        return false;
    }
    file = chosen;
    return true;
}

// ---- pickers over name tables --------------------------------------------------------------

namespace {

void AddRow(GListBox* list, const GIONameRow& entry, uint32_t flags) {
    GListItem item(entry.name, entry.value);
    item.mText2 = GUIStr(entry.help ? entry.help : "");
    item.mFlags = flags;
    list->SetItem(item, list->GetCount(), 0);
}

}  // namespace

bool GEdit_EditEnum(uint32_t value, uint32_t& result, const GIONameRow* table, const GUIStr& key) {
    result = value;
    if (!table) return false;
    GListBox* list = nullptr;
    GMsgBox* box = GEdit_OpenListDialog("KeyEdit_FLAGS", key, list);
    if (!box) return false;
    list->mListStyle = LS_ITEMTOOLTIPS | LS_WANTKEYINPUT;
    for (const GIONameRow* e = table; e->name; ++e) AddRow(list, *e, e->value == value ? GLI_SELECTED : 0);
    list->Sort(0, &GList::CompareNoCase, nullptr);
    if (box->RunModal(nullptr) == GDIALOG_EXIT_OK) {
        const int row = list->GetCurSel();
        if (row >= 0) result = list->GetItemData(row, 0);
    }
    GUI_Destroy(box);
    return result != value;
}

bool GEdit_EditFlags(uint32_t mask, uint32_t& result, const GIONameRow* table, const GUIStr& key) {
    result = mask;
    if (!table) return false;
    GListBox* list = nullptr;
    GMsgBox* box = GEdit_OpenListDialog("KeyEdit_FLAGS", key, list);
    if (!box) return false;
    for (const GIONameRow* e = table; e->name; ++e)
        AddRow(list, *e, (mask & e->value) == e->value ? uint32_t(GLI_CHECKED) : 0u);
    list->Sort(0, &GList::CompareNoCase, nullptr);
    if (box->RunModal(nullptr) == GDIALOG_EXIT_OK) {
        uint32_t bits = 0;
        for (int row = 0; row < list->GetCount(); ++row) {
            const GListItem* item = list->GetItem(row, 0);
            if (item && (item->mFlags & GLI_CHECKED)) bits |= item->mData;
        }
        result = bits;
    }
    GUI_Destroy(box);
    return result != mask;
}

uint32_t GEdit_SelectEvent(GUIStr& name) {
    GListBox* list = nullptr;
    GMsgBox* box = GEdit_OpenListDialog("KeyEdit_FLAGS", GUIStr("Select Event"), list);
    if (!box) return 0;
    list->mListStyle = LS_WANTKEYINPUT;
    for (const GEventName* e = GUI_GetEventList(); e; e = e->mNext)
        list->SetItem(GListItem(e->mName, e->mId), list->GetCount(), 0);
    list->Sort(0, &GList::CompareNoCase, nullptr);
    uint32_t id = 0;
    if (box->RunModal(nullptr) == GDIALOG_EXIT_OK) {
        const int row = list->GetCurSel();
        if (row >= 0) {
            id = list->GetItemData(row, 0);
            name = list->GetItemText(row, 0);
        }
    }
    GUI_Destroy(box);
    return id;
}

GUIStr GEdit_SelectCommand() {
    GListBox* list = nullptr;
    GMsgBox* box = GEdit_OpenListDialog("KeyEdit_FLAGS", GUIStr("Select Command"), list);
    if (!box) return GUIStr();
    list->mListStyle = LS_WANTKEYINPUT;
    for (const GCommandReg* c = GUI_GetCommandList(); c; c = c->mNext)
        if (c->mName) list->SetItem(GListItem(c->mName, c->mId), list->GetCount(), 0);
    list->Sort(0, &GList::CompareNoCase, nullptr);
    GUIStr chosen;
    if (box->RunModal(nullptr) == GDIALOG_EXIT_OK) {
        const int row = list->GetCurSel();
        if (row >= 0) chosen = list->GetItemText(row, 0);
    }
    GUI_Destroy(box);
    return chosen;
}
