// Runs the editor commands that open, write or restructure a layout, with the user's answers
// checked before objects or files change. An object's section is kept in the file its parent loads
// children from, and several parents may load the same file, so one section can stand behind
// several live objects. SaveObject and DeleteSelection therefore change the file once and then
// walk or clear the copies across the whole screen. Commands resolve the handle mSelection afresh,
// and adding, importing and deleting end in Reload or a rebuilt tree.
#define GUI_SOURCE "libs\\plexa\\gedit\\geditfile.cpp"
// The layout editor's file commands and the commands that change the edited layout's
// structure: new, open, close, save children as, writing one object back, renumbering,
// adding, importing and deleting objects.
#include <strings.h>

#include <string>
#include <vector>

#include "cmn/tarn/file.h"
#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/gedit/geditor.h"
#include "libs/plexa/gedit/geditree.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gresfile.h"
#include "libs/plexa/include/gui/gtree.h"

namespace {

const char* const kAncestorHasFile = "Invalid: ancestor contains child!";

// Joins the two without adding a separator, so the data path has to end in one. A null data path
// counts as empty, since a std::string cannot be built from null.
std::string DataPathOf(const GUIStr& name) {
    std::string path = GIO_GetDataPath() ? GIO_GetDataPath() : "";
    return path + GEdit_Narrow(name);
}

}  // namespace

// ---- names and copies ----------------------------------------------------------------------

bool GEdit_IsLayoutFileName(const GUIStr& name) {
    const char* text = name.GetAnsi();
    if (!text || !*text || text[0] == '\\' || text[0] == '/') return false;
    int depth = 0;
    std::string part;
    // The loop runs onto the terminating zero and treats it as one more separator, so the last
    // part is counted like the others.
    for (const char* p = text;; ++p) {
        if (*p == ':') return false;
        if (*p && *p != '\\' && *p != '/') {
            part += *p;
            continue;
        }
        // depth counts the folders below the data folder. "Sub\..\New.gui" goes 1, 0, 1 and
        // passes; "..\New.gui" drops to -1 at its first part and is refused at once, even if later
        // parts would climb back.
        if (part == "..") {
            if (--depth < 0) return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        part.clear();
        if (!*p) break;
    }
    // Depth 0 means the name leads back to the data folder itself, as "Sub\.." does, and so names
    // no file.
    return depth > 0;
}

// Starts at the parent, so the object's own children file does not count. A match would make the
// file load itself again somewhere below the ancestor that already loads it.
bool GEdit_AncestorHasFile(const GUI* object, const GUIStr& file) {
    if (!object || file.IsEmpty()) return false;
    for (const GUI* up = object->GetParent(); up; up = up->GetParent()) {
        const GUIStr* own = up->GetChildrenFile();
        // Folded: the data folder's names are matched without regard to case.
        if (own && own->EqualsNoCase(file)) return true;
    }
    return false;
}

// Copies are matched by name, parent file and class, not by handle. An object whose parent loads
// from no file matches nothing, not even itself, because no section stands behind it.
bool GEdit_IsSameLayoutObject(const GUI* a, const GUI* b) {
    if (!a || !b || a->GetName().IsEmpty() || !(a->GetName() == b->GetName())) return false;
    const GUIStr fileA = a->GetParentFile(), fileB = b->GetParentFile();
    if (fileA.IsEmpty() || !(fileA == fileB)) return false;
    return std::string(a->GetClassName()) == b->GetClassName();
}

// Visitor for SaveObject: target is the object just written, file the resource file it was written
// to. The target matches itself and is reloaded too. The walk goes on below a match, since copies
// can sit at any depth.
bool GEdit_ReloadCopiesVisit(GUI* object, void* target, void* file) {
    auto* resources = static_cast<GResourceFile*>(file);
    if (GEdit_IsSameLayoutObject(object, static_cast<GUI*>(target))) {
        const GUIStr section = GEdit_SectionOf(object);
        // Without its section (a write the file refused) a copy keeps what it has.
        if (resources->HasSection(section)) {
            resources->SetSection(section);
            object->LoadMembers(resources);
        }
    }
    object->ForEachChild(&GEdit_ReloadCopiesVisit, target, file, nullptr);
    return true;
}

// The destruction is posted to the parent rather than done here, so target stays alive for the
// comparisons in the rest of the walk. DeleteSelection then runs GUI_ProcessEvents to carry it
// out.
bool GEdit_DestroyCopiesVisit(GUI* object, void* target, void*) {
    if (GEdit_IsSameLayoutObject(object, static_cast<GUI*>(target)) && object->GetParent())
        object->GetParent()->PostEvent(GEVENT_DESTROYCHILD, int(object->GetHandle()), 0);
    object->ForEachChild(&GEdit_DestroyCopiesVisit, target, nullptr, nullptr);
    return true;
}

// ---- layout files --------------------------------------------------------------------------

void _GEditor::NewFile() {
    GUIStr name;
    if (!GEdit_EditString(GUIStr("New File:"), name, 0, this) || name.IsEmpty()) return;
    if (!GEdit_IsLayoutFileName(name)) {
        GEdit_Message(GUIStr("Invalid File Name"));
        return;
    }
    const std::string path = DataPathOf(name);
    if (FILE_exists(path.c_str())) {
        GEdit_Message(GUIStr("File Already Exists"));
        return;
    }
    // The new file is a single space, one byte long: it exists on disk but holds no section. A
    // failed write is reported with the same message as a bad name.
    if (!FILE_savequiet(path.c_str(), " ", 1)) {
        GEdit_Message(GUIStr("Invalid File Name"));
        return;
    }
    OpenFile(name);
}

// The name is checked before CloseFile, so a refused one leaves the current layout open. It is
// read again after CloseFile and must therefore not refer to anything that call clears, such as
// mFileName or the file name held by a child.
void _GEditor::OpenFile(const GUIStr& name) {
    if (name.IsEmpty() || !mScreen) return;
    if (!GEdit_IsLayoutFileName(name)) {
        GEdit_Message(GUIStr("Invalid File Name"));
        return;
    }
    CloseFile();
    mFileName = name;
    if (GDC* dc = GetDC()) dc->ResetShapes();
    mScreen->LoadChildrenFrom(GEdit_Narrow(name));
    mEditedFiles.clear();
    BuildTree(mScreen);
    Select(mScreen->GetHandle());
    CheckMemory();
}

void _GEditor::BrowseFile() {
    GUIStr name;
    if (GEdit_OpenLayoutFile(name)) OpenFile(name);
}

void _GEditor::OpenSelectionFile() {
    GUI* selection = GUI_FromHandle(mSelection);
    const GUIStr* file = selection ? selection->GetChildrenFile() : nullptr;
    // Passes a copy, because the string belongs to an object that CloseFile may destroy while
    // OpenFile still needs the name.
    if (file && !file->IsEmpty()) OpenFile(GUIStr(*file));
}

void _GEditor::CloseFile() {
    // The tree and the property list are emptied before the screen's children go, so neither keeps
    // rows for destroyed objects. mFileName ends up empty, which turns SaveObject into a no-op
    // until a layout is open again.
    if (mTree) {
        GTreeItem* root = mTree->GetItemRoot();
        root->CollapseAll();
        root->SetText(GUIStr());
        root->SetData(0);
        mTree->DeleteAllItems();
    }
    if (mPropertyList) mPropertyList->ResetContent();
    if (mScreen) mScreen->ClearChildLists();
    mEditedFiles.clear();
    mFileName = GUIStr();
}

void _GEditor::SaveChildrenAs() {
    GUI* selection = GUI_FromHandle(mSelection);
    if (!selection || !mScreen) return;
    if (!selection->GetChildCount()) {
        GEdit_Message(GUIStr("GUI has no children"));
        return;
    }
    // Below the screen the command must also rewrite the selection's own section in its parent's
    // file, so that file has to be writable. The screen has no such section and is let through.
    if (IsReadOnly() && selection != mScreen) {
        GEdit_Message(GUIStr(GEdit_AccessDenied));
        return;
    }
    if (selection != mScreen && !mScreen->IsDescendant(mSelection)) return;
    GUIStr name = selection->GetChildrenFile() ? GUIStr(*selection->GetChildrenFile()) : GUIStr();
    if (!GEdit_EditString(GUIStr("Save children to file:"), name, 0) || name.IsEmpty()) return;
    if (!GEdit_IsLayoutFileName(name)) {
        GEdit_Message(GUIStr("Invalid File Name"));
        return;
    }
    if (GEdit_AncestorHasFile(selection, name)) {
        GEdit_Message(GUIStr(kAncestorHasFile));
        return;
    }
    // An existing file is never overwritten.
    if (FILE_exists(DataPathOf(name).c_str())) {
        GEdit_Message(GUIStr("File Already Exists"));
        return;
    }
    // The new name is set first so that SaveObject writes it into the selection's section. For the
    // screen, mFileName takes it instead. SaveChildren then writes the children to the new file,
    // and Reload reads everything back from there.
    selection->SetChildrenFile(GEdit_Narrow(name));
    if (selection != mScreen)
        SaveObject(mSelection);
    else
        mFileName = name;
    selection->SaveChildren(false);
    Reload();
}

void _GEditor::SaveObject(uint32_t handle) {
    GUI* object = GUI_FromHandle(handle);
    // Needs an open layout and an object below the screen; anything else, the screen itself
    // included, is skipped silently.
    if (!object || mFileName.IsEmpty() || !mScreen || !mScreen->IsDescendant(handle)) return;
    const GUIStr file = object->GetParentFile();
    if (file.IsEmpty()) return;
    GResourceFile resources(file);
    resources.SetSection(GEdit_SectionOf(object));
    object->SaveMembers(&resources);
    resources.Flush();
    NoteEdited(object);
    // The section is flushed before this walk, in which the copies read their members back through
    // the same resource file.
    mScreen->ForEachChild(&GEdit_ReloadCopiesVisit, object, &resources, nullptr);
}

// Replaces the order numbers with 0, 1, 2 and so on without changing the sequence: children at 5,
// 9 and 9 become 0, 1 and 2, so ties disappear. Both orders are numbered before the children are
// written.
void _GEditor::RenumberChildren(GUI* parent) {
    if (!parent) return;
    // Every child is taken in the current order before the first number changes it.
    for (int order : {int(GUI_ORDER_Z), int(GUI_ORDER_TAB)}) {
        std::vector<GUI*> queue;
        for (uint32_t i = 0; i < parent->GetChildCount(); ++i) queue.push_back(parent->GetChild(int(i), order));
        for (size_t n = 0; n < queue.size(); ++n) {
            if (!queue[n]) continue;
            if (order == GUI_ORDER_Z)
                queue[n]->SetZOrder(int32_t(n));
            else
                queue[n]->SetTabOrder(int32_t(n));
        }
    }
    parent->SaveChildren(false);
    // The set holds the handle of the object whose children were written, not a file name.
    mEditedFiles.insert(parent->GetHandle());
}

// ---- adding, importing, deleting -----------------------------------------------------------

GUIStr _GEditor::AskInstanceName(GUI* parent) {
    for (;;) {
        // The member keeps the last name, which is offered again at the next call. A refused name
        // is cleared, so the retry starts empty. An empty result tells the caller that the user
        // gave up.
        if (!GEdit_EditString(GUIStr("Instance Name"), mLastInstanceName, 0)) return GUIStr();
        if (parent && GEdit_HasChildNamed(parent, mLastInstanceName)) {
            GUIStr question(mLastInstanceName);
            question.Append(" already found in ");
            question.Append(parent->GetName());
            if (!GEdit_Confirm(question)) return GUIStr();
            mLastInstanceName = GUIStr();
            continue;
        }
        GEdit_Trim(mLastInstanceName);
        if (!mLastInstanceName.IsEmpty()) return mLastInstanceName;
        if (!GEdit_Confirm(GUIStr("Invalid Name"))) return GUIStr();
        mLastInstanceName = GUIStr();
    }
}

GUIStr _GEditor::AskFileName(GUI* object) {
    if (!object) return GUIStr();
    GUIStr file = object->GetChildrenFile() ? GUIStr(*object->GetChildrenFile()) : GUIStr();
    // An object that already has a children file keeps it, with no question and no check.
    if (!file.IsEmpty()) return file;
    for (;;) {
        if (!GEdit_EditString(GUIStr("File Name"), file, 0)) return GUIStr();
        // Accepting an empty box just asks again; cancelling is the way out.
        if (file.IsEmpty()) continue;
        const char* refusal = nullptr;
        if (!GEdit_IsLayoutFileName(file))
            refusal = "Invalid File Name";
        else if (GEdit_AncestorHasFile(object, file))
            refusal = kAncestorHasFile;
        if (!refusal) return file;
        if (!GEdit_Confirm(GUIStr(refusal))) return GUIStr();
        file = GUIStr();
    }
}

bool _GEditor::CanAddChildren() const {
    GUI* selection = GUI_FromHandle(mSelection);
    if (!selection) return false;
    const GUIStr* file = selection->GetChildrenFile();
    // With a children file, only that file has to be writable. Without one, the first child also
    // means recording a new file name in the selection's own section, so the selection itself must
    // not be read-only.
    if (file && !file->IsEmpty()) {
        GResourceFile resources(*file);
        return !resources.IsReadOnly();
    }
    return !IsReadOnly();
}

void _GEditor::AddChild() {
    GUI* selection = GUI_FromHandle(mSelection);
    if (!selection) return;
    if (!CanAddChildren()) {
        GEdit_Message(GUIStr(GEdit_AccessDenied));
        return;
    }
    GUIStr title("Add To ");
    title.Append(selection->GetName());
    const GUIStr className = GEdit_SelectClass(title);
    if (className.IsEmpty() || className.GetAt(0) == 0) return;
    // Class, name and file are all asked for before anything is created or written, so cancelling
    // at any of them leaves layout and files as they were.
    const GUIStr name = AskInstanceName(selection);
    if (name.IsEmpty()) return;
    const GUIStr file = AskFileName(selection);
    if (file.IsEmpty()) return;
    const GUIStr* own = selection->GetChildrenFile();
    if (!own || !(*own == file)) {
        selection->SetChildrenFile(GEdit_Narrow(file));
        SaveObject(mSelection);
    }
    // The empty first argument means there is no file to load from; CopyFromFile passes its source
    // file here.
    GUI* child = GUI_Create("", GEdit_Narrow(name), GEdit_Narrow(className), selection);
    if (!child) return;
    child->BringToTop();
    child->SetTabOrder(0);
    {
        GResourceFile resources(file);
        resources.SetSection(GEdit_SectionOf(child));
        child->SaveMembers(&resources);
        resources.Flush();
    }
    // Runs after the child's section is written, and settles the numbers of the whole row of
    // siblings. Reload then makes the child appear in the other places that load this file.
    RenumberChildren(selection);
    Reload();
}

void _GEditor::CopyFromFile() {
    GUI* selection = GUI_FromHandle(mSelection);
    if (!selection || !CanAddChildren()) return;
    GUIStr sourceFile, section;
    if (!GEdit_OpenLayoutSection(sourceFile, section) || sourceFile.IsEmpty() || section.IsEmpty()) return;
    const std::string whole = GEdit_Narrow(section);
    // A section is "Name.Class", split at the first dot: "A.GButton" gives the name A and the
    // class GButton.
    const size_t dot = whole.find('.');
    if (dot == std::string::npos) return;
    const std::string className = whole.substr(dot + 1);
    const GUIStr name = AskInstanceName(selection);
    if (name.IsEmpty()) return;
    const GUIStr file = AskFileName(selection);
    if (file.IsEmpty()) return;
    // The imported object's own child file may not be one that holds it or an ancestor: its
    // load would include itself without end.
    GUIStr importedFile;
    {
        GResourceFile source(sourceFile);
        source.SetSection(section);
        importedFile = source.GetValue("CHILDREN");
    }
    if (!importedFile.IsEmpty() && (importedFile.EqualsNoCase(file) || GEdit_AncestorHasFile(selection, importedFile))) {
        GEdit_Message(GUIStr(kAncestorHasFile));
        return;
    }
    selection->SetChildrenFile(GEdit_Narrow(file));
    // Created under its name in the source file, since that is how its section is found there. The
    // name the user chose is set afterwards but before the saves, because the section written is
    // derived from it.
    GUI* child = GUI_Create(GEdit_Narrow(sourceFile), whole.substr(0, dot).c_str(), className.c_str(), selection);
    if (!child) {
        GEdit_Message(GUIStr("Error"));
        return;
    }
    child->BringToTop();
    child->SetTabOrder(0);
    child->SetName(name);
    RenumberChildren(selection);
    SaveObject(child->GetHandle());
    SaveObject(mSelection);
    Reload();
}

void _GEditor::DeleteSelection() {
    GUI* object = GUI_FromHandle(mSelection);
    // The screen is the root of the edited layout and cannot be deleted.
    if (!object || !object->GetParent() || object == mScreen) return;
    if (IsReadOnly()) {
        GEdit_Message(GUIStr(GEdit_AccessDenied));
        return;
    }
    GUIStr question;
    if (object->HasHooks())
        question = GUIStr("This object has event\n hooks, deleting may cause game\n instability, Delete?");
    else
        question.Format("Delete %s?", GEdit_Narrow(object->GetName()));
    if (!GEdit_Confirm(question)) return;
    // File and section are noted now, because the object is gone once the events below have run.
    // The section is deleted a single time, however many copies were on the screen.
    const GUIStr file = object->GetParentFile();
    if (file.IsEmpty() || !mScreen) return;
    const GUIStr section = GEdit_SectionOf(object);
    mScreen->ForEachChild(&GEdit_DestroyCopiesVisit, object, nullptr, nullptr);
    GUI_ProcessEvents();
    {
        GResourceFile resources(file);
        resources.SetSection(section);
        resources.DeleteSection();
    }
    BuildTree(mScreen);
    if (mPropertyList) mPropertyList->ResetContent();
    // The old selection no longer exists, so the screen takes its place.
    Select(mScreen->GetHandle());
}
