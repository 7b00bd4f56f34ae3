// Builds trees of GUI objects from layout sections and writes them back. CreateFromSection makes
// one object: it splits the section name, creates by class, sets the name, then lets LoadMembers
// read the keys. LoadChildren does this for the sections of the object's children file and goes a
// level deeper only once that file is closed. Loading does not begin objects: GUI_Create,
// GUI_CreateInterface and ReloadChildren call Begin after the tree stands. Saving takes the same
// path, with SaveMembers using the defaults that LoadMembers assumes.
#define GUI_SOURCE "libs\\plexa\\source\\guiload"
// Objects from layout files: a section "instance.class" per object, its keys the members, a
// "CHILDREN" key naming the file of the object's children, "*event=handler" and
// "#event=command" keys hooking the object's events.
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gevent.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gresfile.h"
#include "libs/plexa/include/gui/gui.h"

const char* GUI_InterfaceFile = "System\\GInterface.gui";

namespace {
// Borrowed, not deleted here; null turns the counting in CountLoad off.
GResourceFile* gLoadStatistics = nullptr;

// The result is the string's own buffer or a literal, so the string has to outlive each use of the
// pointer.
const char* Narrow(const GUIStr& text) { return text.GetAnsi() ? text.GetAnsi() : ""; }

// The object of a section, named and its members read; null for a name that is no object or
// a class nobody registered.
GUI* CreateFromSection(GResourceFile& file, const char* section, GUI* parent) {
    GUIStr instance, className;
    // "Kid.Node" gives the instance "Kid" and the class "Node". Name and class come from this
    // string alone; nothing here checks that the file has such a section.
    if (!GUI_SplitName(section, instance, className)) return nullptr;
    // The readers in LoadMembers are given only key names, so the section has to be selected
    // before they run.
    file.SetSection(GUIStr(section));
    GUI* object = GUI_CreateByName(Narrow(className), parent);
    if (!object) return nullptr;
    object->SetName(instance);
    object->LoadMembers(&file);
    return object;
}

// Counts loads per file, with the file name as the key. An absent key reads as 0 and is written as
// 1, the next load writes 2.
void CountLoad(const GUIStr& childrenFile) {
    if (!gLoadStatistics) return;
    int32_t count = 0;
    GUI_ReadInt(gLoadStatistics, Narrow(childrenFile), count, 0);
    GUI_WriteInt(gLoadStatistics, Narrow(childrenFile), count + 1, 0);
}

// Builds the form that CreateFromSection takes apart, so that a saved child is found again under
// the same section.
std::string SectionOf(const GUI* object) {
    return std::string(Narrow(object->GetName())) + "." + object->GetClassName();
}
}  // namespace

// Keeps the pointer only: the caller has to pass null before the file object goes away.
void GUI_SetLoadStatisticsFile(GResourceFile* file) { gLoadStatistics = file; }

// ---- members -------------------------------------------------------------------------------

int GUI::LoadMembers(GResourceFile* file) {
    // Most reads carry a default, so a missing key overwrites what the constructor set instead of
    // leaving it alone. Reading a second section into the same object therefore leaves few traces
    // of the first.
    GUIStr children, font, palette;
    GUI_ReadString(file, "CHILDREN", children, GUIStr());
    SetChildrenFile(Narrow(children));
    GUI_ReadFlags(file, "GUI.mLayout", mLayout, GUI_LayoutTable, 0);
    GUI_ReadLong(file, "GUI.mZOrder", mZOrder, 0);
    GUI_ReadLong(file, "GUI.mTabOrder", mTabOrder, 0);
    GUI_ReadFlags(file, "GUI.mStyle", mStyle, GUI_StyleTable, 0);
    GUI_ReadRect(file, "GUI.mBounds", mBounds, GRect_Zero);
    GUI_ReadString(file, "GUI.mFont", font, GUIStr());
    GUI_ReadString(file, "GUI.mPalette", palette, GUIStr());
    GUI_ReadColor(file, "GUI.mColor", mColor, GColor(0xFFFFFFFFu));
    GUI_ReadText(file, "GUI.mText", mText, GUIStr());
    GUI_ReadText(file, "GUI.mToolTip", mToolTip, GUIStr());
    // Fonts and palettes are stored by name and resolved by the current context. Without a context
    // or without a name the old handle stays.
    if (GDC* dc = GUI_GetDC()) {
        if (!font.IsEmpty()) mFont = dc->FindFont(font);
        if (!palette.IsEmpty()) mPalette = dc->FindPalette(palette);
    }
    // The reads above only fill the fields; under a parent both orders also have to go through
    // their setters.
    if (mParent) {
        SetZOrder(mZOrder);
        SetTabOrder(mTabOrder);
    }
    LoadHooks(file);
    return GUI_OK;
}

// Existing hooks go first, those added by code included, and even when the file is null. Hooks
// that must survive a load have to be added after it.
void GUI::LoadHooks(GResourceFile* file) {
    if (mHooks) mHooks->RemoveAll();
    if (!file) return;
    for (uint32_t i = 0; i < file->GetKeyCount(); ++i) {
        const GUIStr key = file->GetKeyName(i);
        const GUIStr value = file->GetValueAt(i);
        const char* name = Narrow(key);
        // Ordinary member keys share the section and are passed over here, as are a bare "*" or
        // "#" and a key without a value.
        if ((*name != '*' && *name != '#') || !name[1] || value.IsEmpty()) continue;
        if (*name == '*') {
            BindHandler(name + 1, Narrow(value));
            continue;
        }
        // Id 0 stands for an unknown event. The command must already be registered, otherwise its
        // key is dropped silently: commands have to be registered before layouts are loaded.
        const uint32_t event = GUI_FindEventId(name + 1);
        if (event && GUI_GetCommandName(GNameHash(Narrow(value)))) AddCommandHook(int(event), Narrow(value));
    }
}

// Writes into the section the caller selected. The defaults must match those in LoadMembers: a
// z-order of 0 loses its key and reads back as 0.
int GUI::SaveMembers(GResourceFile* file) {
    GUIStr font, palette;
    if (GDC* dc = GUI_GetDC()) {
        if (mFont) dc->GetFontName(font, mFont);
        if (mPalette) dc->GetPaletteName(palette, mPalette);
    }
    GUI_WriteRaw(file, "CHILDREN", mChildrenFile ? Narrow(*mChildrenFile) : "", "FILE", nullptr, "");
    GUI_WriteFlags(file, "GUI.mLayout", mLayout, GUI_LayoutTable, 0);
    GUI_WriteLong(file, "GUI.mZOrder", mZOrder, 0);
    GUI_WriteLong(file, "GUI.mTabOrder", mTabOrder, 0);
    GUI_WriteFlags(file, "GUI.mStyle", mStyle, GUI_StyleTable, 0);
    GUI_WriteRect(file, "GUI.mBounds", mBounds, GRect_Zero);
    GUI_WriteRaw(file, "GUI.mFont", Narrow(font), "FONT", nullptr, "");
    GUI_WriteRaw(file, "GUI.mPalette", Narrow(palette), "PALETTE", nullptr, "");
    GUI_WriteColor(file, "GUI.mColor", mColor, GColor(0xFFFFFFFFu));
    GUI_WriteText(file, "GUI.mText", mText, GUIStr());
    GUI_WriteText(file, "GUI.mToolTip", mToolTip, GUIStr());
    SaveHooks(file);
    return GUI_OK;
}

void GUI::SaveHooks(GResourceFile* file) {
    if (!HasHooks()) return;
    // A hook is a bare function pointer, so its name comes from the binding list; a handler
    // without a binding there cannot be written.
    for (const GEventBinding* b = GUI_GetBindingList(); b; b = b->mNext)
        if (b->mHandler && HasHook(b->mEventId, b->mHandler))
            GUI_WriteRaw(file, ("*" + std::string(b->mEventName)).c_str(), b->mHandlerName, "HOOK", nullptr, nullptr);
    // The object keeps only the hash of a command. An event whose hash leads to no registered name
    // is skipped.
    for (const GEventName* e = GUI_GetEventList(); e; e = e->mNext)
        if (const char* command = GUI_GetCommandName(GetCommandHook(int(e->mId))))
            GUI_WriteRaw(file, ("#" + std::string(e->mName)).c_str(), command, "CMD", nullptr, nullptr);
}

// ---- children ------------------------------------------------------------------------------

int GUI::LoadChildren(bool recursive) {
    // Fails without a children file or a name of its own. Sections that make no object are
    // skipped, and a failure deeper down does not change the result.
    if (!mChildrenFile || mChildrenFile->IsEmpty()) return GUI_ERROR(GUI_INVALID_PATH);
    if (mName.IsEmpty()) return GUI_ERROR(GUI_INVALID_NAME);
    // A file that an ancestor loads its children from would include this object again, and
    // so on without end.
    for (const GUI* up = mParent; up; up = up->mParent) {
        // Compared without case: if "A.gui" creates a child whose own file is "a.GUI", that child
        // stays but loads nothing. Only ancestors count, so siblings may share a file.
        if (up->mChildrenFile && up->mChildrenFile->EqualsNoCase(*mChildrenFile)) {
            GUIStr line("Layout file includes itself: ");
            line.Append(*mChildrenFile);
            line.Append("\n");
            GUI_Print(line.GetAnsi());
            return GUI_ERROR(GUI_INVALID_PATH);
        }
    }
    // Counted before the file is opened, so a missing file counts too.
    CountLoad(*mChildrenFile);
    std::vector<GUI*> marked;
    {
        // The inner block closes this file before the marked children open theirs.
        GResourceFile file(*mChildrenFile);
        // A file without sections is treated like a missing one: the message is printed, but the
        // call still ends in GUI_OK with no child added.
        if (!file.GetSectionCount()) {
            GUIStr line("Missing resource file: ");
            line.Append(*mChildrenFile);
            line.Append("\n");
            GUI_Print(line.GetAnsi());
        }
        // Names are copied: a child's own cache reference may not disturb the walk.
        std::vector<std::string> sections;
        for (uint32_t i = 0; i < file.GetSectionCount(); ++i) sections.emplace_back(file.GetSectionName(i));
        for (const std::string& section : sections) {
            GUI* child = section.empty() ? nullptr : CreateFromSection(file, section.c_str(), this);
            if (!child || !recursive || !child->GetChildrenFile()) continue;
            // Marks a child whose own file is still to be read; the flag is cleared just before
            // that load starts.
            child->mState |= GUI_STATE_LOADPENDING;
            marked.push_back(child);
        }
    }
    for (GUI* child : marked) {
        child->mState &= ~uint32_t(GUI_STATE_LOADPENDING);
        child->LoadChildren(true);
    }
    return GUI_OK;
}

// Having no children file counts as success here, unlike in LoadChildren, whose result is dropped.
int GUI::ReloadChildren() {
    if (!mChildrenFile || mChildrenFile->IsEmpty()) return GUI_OK;
    LoadChildren(true);
    // Only direct children are begun here; Begin itself goes on to the levels below.
    for (uint32_t i = 0; i < GetChildCount(); ++i) GetChild(int(i), GUI_ORDER_CREATION)->Begin();
    return GUI_OK;
}

int GUI::LoadChildrenFrom(const char* name) {
    // Null is refused before SetChildrenFile, so the previous file name stays in place.
    if (!name) return GUI_ERROR(GUI_INTERNAL_ERROR);
    SetChildrenFile(name);
    return ReloadChildren();
}

void GUI::SaveChildren(bool recursive) {
    if (!GetChildCount() || !mChildrenFile || mName.IsEmpty()) return;
    {
        GResourceFile file(*mChildrenFile);
        // A read-only file ends the whole save, deeper levels included.
        if (file.IsReadOnly()) return;
        for (uint32_t i = 0; i < GetChildCount(); ++i) {
            GUI* child = GetChild(int(i), GUI_ORDER_CREATION);
            // Without an instance name there is no section to write to, so the child is left out,
            // and so is its subtree below.
            if (child->mName.IsEmpty()) continue;
            file.SetSection(GUIStr(SectionOf(child).c_str()));
            child->SaveMembers(&file);
        }
    }
    if (!recursive) return;
    for (uint32_t i = 0; i < GetChildCount(); ++i) {
        GUI* child = GetChild(int(i), GUI_ORDER_CREATION);
        if (!child->mName.IsEmpty() && child->mChildrenFile) child->SaveChildren(true);
    }
}

// ---- creation ------------------------------------------------------------------------------

GUI* GUI_CreateFromFile(const char* fileName, const char* section, GUI* parent) {
    // Makes the single object: loading its children and calling Begin are left to the caller.
    if (!fileName || !section) return nullptr;
    GResourceFile file{GUIStr(fileName)};
    return CreateFromSection(file, section, parent);
}

GUI* GUI_Create(const char* fileName, const char* instance, const char* className, GUI* parent) {
    if (!GUI_GetDC()) return nullptr;
    GUI* object = nullptr;
    // If one of the three strings is missing or empty, the object is made from its class alone and
    // keeps the constructor's values.
    if (fileName && *fileName && instance && *instance && className && *className) {
        object = GUI_CreateFromFile(fileName, (std::string(instance) + "." + className).c_str(), parent);
        // Children come before Begin, so that every object of the tree exists when the first one
        // is begun.
        if (object && object->GetChildrenFile()) object->LoadChildren(true);
    } else {
        object = GUI_CreateByName(className, parent);
        if (object) object->SetName(instance ? instance : "");
    }
    if (object) object->Begin();
    return object;
}

// Like GUI_Create with a fixed file, but it makes a root without a parent and has no fallback for
// empty names.
GUI* GUI_CreateInterface(const char* instance, const char* className) {
    if (!GUI_GetDC() || !instance || !*instance || !className || !*className) return nullptr;
    GResourceFile file{GUIStr(GUI_InterfaceFile)};
    GUI* object = GUI_CreateByName(className, nullptr);
    if (!object) return nullptr;
    object->SetName(instance);
    file.SetSection(GUIStr((std::string(instance) + "." + className).c_str()));
    object->LoadMembers(&file);
    if (object->GetChildrenFile()) object->LoadChildren(true);
    object->Begin();
    return object;
}

void GUI_Destroy(GUI* object) {
    if (!object) return;
    // End runs while the tree is still linked, so children can end before their parent and names
    // are still readable. Only then are the lists cleared, the parent link cut and the object
    // deleted.
    object->End();
    object->ClearChildLists();
    object->SetParent(nullptr);
    delete object;
}
