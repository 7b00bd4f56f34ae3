// Keeps the tree of GUI objects and decides who in it gets the focus, the capture and the mouse. A
// parent holds its children in three lists: mChildren, sorted by handle, owns them, while mZList
// and mTabList merely order the same pointers, so the three must change together. Focus and
// capture are global handles that are turned into objects through gEventQ, and holders learn of a
// change by events sent after the handle has changed. Handles must be registered before an object
// is linked to a parent. Lookups, inherited values and coordinates are found by walking the parent
// links or these lists.
#define GUI_SOURCE "libs\\plexa\\source\\gui"
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/sys.h"
#include "libs/plexa/include/gui/gevent.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gui.h"

namespace {
// A handle rather than a pointer, with zero for nobody. The handle is looked up again at each use,
// so no object pointer is kept here.
uint32_t gFocusHandle = 0;
uint32_t gCaptureHandle = 0;
GPoint gMousePos;
GContainer* gPool = nullptr;  // the children-file pool, sorted by name

// Works because the child lists are filled with plain GUI pointers; storing another base type
// would break the cast.
const GUI* AsGUI(const void* p) { return static_cast<const GUI*>(p); }

// Sorted insertion never reports equality: a child goes before every child with its key.
int InsertBeforeEqualZ(const void* element, const void* key) {
    // With orders 1, 3, 3 in the list, a new 3 goes to index 1, in front of both. BringToTop
    // depends on this.
    return AsGUI(element)->GetZOrder() < AsGUI(key)->GetZOrder() ? -1 : 1;
}
int InsertBeforeEqualTab(const void* element, const void* key) {
    return AsGUI(element)->GetTabOrder() < AsGUI(key)->GetTabOrder() ? -1 : 1;
}
int InsertByHandle(const void* element, const void* key) {
    // Keeps mChildren sorted by handle, which the bisection in FindChildByHandle requires.
    return AsGUI(element)->GetHandle() < AsGUI(key)->GetHandle() ? -1 : 1;
}
int CompareHandle(const void* element, const void* key) {
    uint32_t h = AsGUI(element)->GetHandle();
    // For lookups the key is the handle itself carried in a pointer, not an object as in the
    // insertion functions. It must never be dereferenced.
    uint32_t k = uint32_t(reinterpret_cast<uintptr_t>(key));
    return h < k ? -1 : h > k ? 1 : 0;
}

int ComparePool(const void* element, const void* key) {
    // Both search and insertion use this comparison, so a name is looked for exactly where it
    // would have been put.
    return GUIStr::CompareAnsiAnsi(static_cast<const GPoolStr*>(element)->GetAnsi(), static_cast<const char*>(key));
}
}  // namespace

GUI* GUI_FromHandle(uint32_t handle) { return gEventQ && handle ? gEventQ->FromHandle(handle) : nullptr; }
uint32_t GUI_GetFocus() { return gFocusHandle; }
uint32_t GUI_GetCapture() { return gCaptureHandle; }
GPoint GUI_GetMousePos() { return gMousePos; }
void GUI_SetMousePos(const GPoint& position) { gMousePos = position; }

// ---- the children-file pool ----------------------------------------------------------------

GPoolStr* GUI_PoolIntern(const char* name) {
    // No name means no entry. SetChildrenFile uses this to clear its file.
    if (!name || !*name) return nullptr;
    if (!gPool) gPool = new ("GContainer") GContainer;
    if (!gPool) return nullptr;
    if (auto* found = static_cast<GPoolStr*>(gPool->BisectFind(ComparePool, name))) {
        // A name in use is shared, so each intern needs its own release.
        ++found->mRef;
        return found;
    }
    GPoolStr* entry = new ("PoolStr") GPoolStr(name);
    if (!entry) return nullptr;
    if (gPool->InsertSorted(ComparePool, name, static_cast<GObject*>(entry), GUI_DeleteObject) != GUI_OK) {
        // The pool did not take the entry, so it is still this function's to delete.
        delete entry;
        return nullptr;
    }
    return entry;
}

void GUI_PoolRelease(const GUIStr* name) {
    // The search is by address, not by text: an equal string that did not come from the pool is
    // refused.
    int index = gPool && name ? gPool->FindIndex(static_cast<const GObject*>(name)) : -1;
    if (index < 0) {
        if (ASSERT_fail(GUI_SOURCE, __LINE__, "NOT A NAME POOL STRING")) SYS_debugbreak();
        return;
    }
    auto* entry = static_cast<GPoolStr*>(static_cast<GObject*>(gPool->GetAt(uint32_t(index))));
    // Other users still hold the name, so the entry stays.
    if (--entry->mRef) return;
    gPool->RemoveAt(uint32_t(index));
    // An empty pool is deleted as well, and the next intern creates a new one.
    if (!gPool->GetCount()) {
        delete gPool;
        gPool = nullptr;
    }
}

uint32_t GUI_PoolCount() { return gPool ? gPool->GetCount() : 0; }

// ---- life ----------------------------------------------------------------------------------

GUI::GUI(GUI* parent) {
    // The handle has to exist before SetParent, because the parent sorts its children by it.
    if (gEventQ) mHandle = gEventQ->Register(this);
    SetParent(parent);
}

GUI::~GUI() {
    delete mHooks;
    mHooks = nullptr;
    // Done while the object is still registered and linked, so the holder can be found by handle
    // and descendants recognised by their parent links.
    ReleaseFocusAndCapture(true);
    SetChildrenFile(nullptr);
    mName = GUIStr_Empty;
    // A child deleted on its own leaves its parent's lists, so no list points at it.
    if (mParent) SetParent(nullptr);
    // The object should have had its end event and left its loop by now, since both flags must be
    // clear here.
    if (mState & (GUI_STATE_MODAL | GUI_STATE_BEGUN))
        if (ASSERT_fail(GUI_SOURCE, __LINE__, "Object not destroyed or in modal loop")) SYS_debugbreak();
    if (gEventQ && mHandle) gEventQ->Unregister(this);
    // Children still owned at this point are destroyed now.
    ClearChildLists();
}

// Drops the focus (when asked) and the capture held by this object or a descendant, telling
// the holder.
void GUI::ReleaseFocusAndCapture(bool focus) {
    ReleaseCapture();
    if (focus) KillFocus();
}

// ---- focus and capture ---------------------------------------------------------------------

bool GUI::HasFocus() const { return mHandle && gFocusHandle == mHandle; }

// All ancestors must be enabled, while GS_NOFOCUS counts on the object alone. During a modal loop
// the object must also be the innermost modal object or lie below it.
bool GUI::CanTakeFocus() const {
    if (!IsEnabledInTree() || (mStyle & GS_NOFOCUS)) return false;
    GUI* modal = GUI_GetModal();
    return !modal || modal == this || HasAncestor(modal);
}

// Returns the previous holder both on success and on refusal, so a caller that must know the
// outcome checks HasFocus afterwards.
GUI* GUI::SetFocus() {
    uint32_t previous = gFocusHandle;
    if (previous && previous == mHandle) return this;
    GUI* holder = GUI_FromHandle(previous);
    if (!CanTakeFocus()) return holder;
    // Set before the events go out, so handlers already see the new holder. The gaining object
    // hears first, then the losing one.
    gFocusHandle = mHandle;
    SendEvent(GEVENT_FOCUSSET, int(previous), 0);
    if (holder) holder->SendEvent(GEVENT_FOCUSLOST, int(mHandle), 0);
    return holder;
}

void GUI::KillFocus() {
    // Does nothing unless the focus is on this object or somewhere below it.
    if (!gFocusHandle || (gFocusHandle != mHandle && !IsDescendant(gFocusHandle))) return;
    GUI* holder = GUI_FromHandle(gFocusHandle);
    // Cleared before the event, so a handler that sets a new focus is not overwritten.
    gFocusHandle = 0;
    if (holder) holder->SendEvent(GEVENT_FOCUSLOST, 0, 0);
}

bool GUI::HasCapture() const { return mHandle && gCaptureHandle == mHandle; }

void GUI::SetCapture() {
    // Just the object's own flags are looked at here, not those of its ancestors.
    if (!IsEnabled() || !IsVisible() || HasCapture()) return;
    GUI* previous = GUI_FromHandle(gCaptureHandle);
    gCaptureHandle = mHandle;
    if (previous) previous->SendEvent(GEVENT_CAPTURECHANGED, int(mHandle), 0);
}

void GUI::ReleaseCapture() {
    // As with the focus, an unrelated object's capture is left alone.
    if (!gCaptureHandle || (gCaptureHandle != mHandle && !IsDescendant(gCaptureHandle))) return;
    GUI* holder = GUI_FromHandle(gCaptureHandle);
    gCaptureHandle = 0;
    if (holder) holder->SendEvent(GEVENT_CAPTURECHANGED, 0, 0);
}

// The deepest first tab stop of the order that takes the focus; a tab window takes it itself
// first.
uint32_t GUI::FocusInto(int order) {
    // A tab window that already has the focus is passed over, so the next step can move into its
    // children.
    if (HasStyle(GS_TABWINDOW, false) && !HasFocus() && IsTabStop() && CanTakeFocus()) {
        SetFocus();
        if (HasFocus()) return mHandle;
    }
    for (uint32_t i = 0; i < GetChildCount(); ++i) {
        GUI* c = GetChild(int(i), order);
        if (!c || !c->IsTabStop() || !c->CanTakeFocus()) continue;
        // The subtree is tried before the child itself: if "a" holds "a1", "a1" gets the focus.
        if (uint32_t h = c->FocusInto(order)) return h;
        c->SetFocus();
        // Checked rather than assumed, since SetFocus can be refused and a handler can move the
        // focus on.
        if (c->HasFocus()) return c->mHandle;
    }
    return 0;
}

uint32_t GUI::FocusFirstChild() { return FocusInto(GUI_ORDER_TAB); }

uint32_t GUI::FocusLastChild() { return FocusInto(GUI_ORDER_TABBACK); }

namespace {
// A sibling tried as a tab stop: its subtree first, else itself.
uint32_t TryTabStop(GUI* s, int order) {
    // A sibling that is no tab stop is skipped with its whole subtree.
    if (!s->IsTabStop() || !s->CanTakeFocus()) return 0;
    if (uint32_t h = order == GUI_ORDER_TAB ? s->FocusFirstChild() : s->FocusLastChild()) return h;
    s->SetFocus();
    return s->HasFocus() ? s->GetHandle() : 0;
}

GUI* Following(const GUI* o, int order) {
    // Going back asks for the previous sibling in the normal tab order; the reversed order is used
    // just for entering a subtree.
    return order == GUI_ORDER_TAB ? o->GetNextSibling(false, GUI_ORDER_TAB) : o->GetPrevSibling(false, GUI_ORDER_TAB);
}
}  // namespace

// Tab order forward (GUI_ORDER_TAB) or back: into the subtree, on to the following siblings,
// then up, never out of a modal object (the walk wraps inside it).
bool GUI::FocusStep(int order) {
    // A modal object or a root has no outside to move to, so the walk restarts among its own
    // children.
    if (IsModal() || !mParent) return FocusInto(order) != 0;
    if (FocusInto(order)) return true;
    for (GUI* s = Following(this, order); s; s = Following(s, order))
        if (TryTabStop(s, order)) return true;
    for (GUI* a = mParent; a; a = a->mParent) {
        // This is the wrap. With children "a" and "b" under a root, stepping forward from "b"
        // finds no sibling, reaches the root and enters it again at "a".
        if (a->IsModal() || !a->mParent) return a->FocusInto(order) != 0;
        for (GUI* s = Following(a, order); s; s = Following(s, order)) {
            uint32_t h = TryTabStop(s, order);
            if (!h) continue;
            // The sibling handed the focus on elsewhere: go on from it.
            if (gFocusHandle != h) return s->FocusStep(order);
            return true;
        }
    }
    return false;
}

bool GUI::FocusNext() { return FocusStep(GUI_ORDER_TAB); }

bool GUI::FocusPrev() { return FocusStep(GUI_ORDER_TABBACK); }

// ---- mouse routing -------------------------------------------------------------------------

bool GUI::HitTest() const { return IsVisible() && mClipRect.Contains(gMousePos); }

uint32_t GUI::HitTestTree() {
    if (!IsVisible() || !IsEnabled()) return 0;
    // The extent includes children that reach outside the object, so such a child can still be
    // hit. A modal object skips the test.
    if (!IsModal() && !mExtentRect.Contains(gMousePos)) return 0;
    for (uint32_t i = 0; i < GetChildCount(); ++i) {
        // Index 0 in z order is the front, so the frontmost child under the mouse wins.
        GUI* c = GetChild(int(i), GUI_ORDER_Z);
        if (!c || !c->IsVisible() || !c->IsEnabled()) continue;
        if (uint32_t h = c->HitTestTree()) return h;
    }
    // A modal object takes the mouse even when it is outside its area, which keeps input from
    // reaching what lies behind.
    return IsModal() || HitTest() ? mHandle : 0;
}

uint32_t GUI::GetMouseTarget() {
    // Capture beats position and modal state alike.
    if (gCaptureHandle) return gCaptureHandle;
    if (GUI* modal = GUI_GetModal()) return modal->HitTestTree();
    return HitTestTree();
}

// Finds who gets a mouse event this object passed up: siblings behind it first, then its parent,
// then the same one level higher. Zero means nobody.
uint32_t GUI::GetNextMouseTarget() {
    if (IsModal() || HasCapture()) return 0;
    for (GUI* o = this; o; o = o->mParent) {
        for (GUI* s = o->GetNextSibling(false, GUI_ORDER_Z); s; s = s->GetNextSibling(false, GUI_ORDER_Z)) {
            if (!s->IsVisible() || !s->IsEnabled()) continue;
            uint32_t h = s->HitTestTree();
            if (!h) continue;
            if (h == mHandle) {
                // Sending it back here would never end.
                GUI_FAIL("handle!=GetHandle()");
                continue;
            }
            return h;
        }
        // The event must not leave the modal object.
        if (o->IsModal()) return 0;
        GUI* parent = o->mParent;
        if (!parent) return 0;
        if (parent->IsModal() || (parent->IsEnabled() && parent->HitTest())) return parent->mHandle;
    }
    return 0;
}

void GUI::DestroyChild(void* child) {
    GUI* c = static_cast<GUI*>(child);
    // With the link cleared, the child's destructor does not try to detach itself from a list that
    // is being changed.
    c->mParent = nullptr;  // its parent is letting go of it already
    // Grandchildren are destroyed first, so the end event reaches a child whose own subtree is
    // already gone.
    c->ClearChildLists();
    // The end event comes before the delete because the destructor asserts on an object still
    // marked as begun.
    c->SendEvent(GEVENT_END, 0, 0);
    delete c;
}

void GUI::ClearChildLists() {
    // The two ordering lists go first, because emptying mChildren destroys the objects they point
    // to.
    mZList.RemoveAll();
    mTabList.RemoveAll();
    mChildren.RemoveAll();
}

void GUI::SetChildrenFile(const char* name) {
    const char* old = mChildrenFile ? mChildrenFile->GetAnsi() : nullptr;
    // Returns when nothing changes: no name before and none now, or the same name again. Passing
    // null or an empty name while one is set clears it.
    if ((!old && (!name || !*name)) || (old && name && std::strcmp(old, name) == 0)) return;
    if (mChildrenFile) {
        // The file is closed while its name is still held, since the release may give the name up.
        if (mState & GUI_STATE_CACHED) GIO_CloseINI(*mChildrenFile);
        GUI_PoolRelease(mChildrenFile);
    }
    mState &= ~uint32_t(GUI_STATE_CACHED);
    mChildrenFile = GUI_PoolIntern(name);
    // The flag is set just when the open succeeded, so that the close above matches a real open.
    if (mChildrenFile && GIO_GetINICaching() && GIO_OpenINI(*mChildrenFile)) mState |= GUI_STATE_CACHED;
}

void GUI::OnFocusLost(GUI*) {
    if (mParent) mParent->SendEvent(GEVENT_CHILDLOSTFOCUS, int(mHandle), 0);
}

void GUI::OnFocusSet(GUI*) {
    if (mParent) mParent->SendEvent(GEVENT_CHILDGAINEDFOCUS, int(mHandle), 0);
}

bool GUI::OnMouseUp(int button, uint32_t modifiers) {
    if (HasCapture()) return true;
    // The qualified call runs this class's own OnMouseIdle even if a derived class overrides it.
    return GUI::OnMouseIdle(uint32_t(button), modifiers);
}

bool GUI::OnMouseMove(const GPoint&, uint32_t modifiers) {
    // With this style, moving the mouse over the object is enough to take the focus, and that move
    // is consumed.
    if ((mStyle & GS_MOUSEFOCUS) && !HasFocus() && CanTakeFocus()) {
        SetFocus();
        return true;
    }
    if (HasCapture()) return true;
    return GUI::OnMouseIdle(0, modifiers);
}

bool GUI::OnMouseDown(int, uint32_t modifiers) {
    if (!(modifiers & GMOD_REPEAT) && CanTakeFocus()) {
        // A click leaves the focus alone when the object or a descendant already has it. Otherwise
        // the first tab stop inside gets it, or the object itself if there is none.
        if (!HasFocus() && !IsDescendant(gFocusHandle))
            if (!FocusFirstChild()) SetFocus();
        return true;
    }
    if (HasCapture()) return true;
    return GUI::OnMouseIdle(0, modifiers);
}

const GUIStr& GUI::GetText() const {
    // Climbs for as long as the objects carry the style and stops at the first one without it.
    if ((mStyle & GS_INHERITTEXT) && mParent) return mParent->GetText();
    return mText;
}

// ---- parent link ---------------------------------------------------------------------------

void GUI::SetParent(GUI* parent) {
    if (parent == this) {
        GUI_FAIL("parent!=this");
        return;
    }
    if (parent) {
        // The edit state is taken over from the new parent but not cleared when the object leaves
        // it.
        mState |= parent->mState & GUI_STATE_EDIT;
        // Also serves for moving: AddChild detaches the child from its old parent first.
        parent->AddChild(this);
    } else if (mParent) {
        mParent->Detach(this);
        mParent = nullptr;
    }
}

// Unlinks without destroying and leaves child->mParent as it is, so callers clear it themselves.
// The result is that of the owning list.
int GUI::Detach(GUI* child) {
    mZList.Remove(child);
    mTabList.Remove(child);
    return mChildren.Remove(child);
}

int GUI::AddChild(GUI* child) {
    if (child == this) return GUI_ERROR(GUI_INTERNAL_ERROR);
    if (!child) return GUI_ERROR(GUI_NULL_POINTER);
    if (child->mParent) {
        int error = child->mParent->Detach(child);
        if (error != GUI_OK) return error;
        child->mParent = nullptr;
    }
    // DestroyChild is registered with this list alone. The two lists after it get no destroy
    // function, or a child would be deleted more than once.
    int error = mChildren.InsertSorted(InsertByHandle, child, child, DestroyChild);
    if (error == GUI_OK) error = mZList.InsertSorted(InsertBeforeEqualZ, child, child, nullptr);
    if (error == GUI_OK) error = mTabList.InsertSorted(InsertBeforeEqualTab, child, child, nullptr);
    if (error != GUI_OK) return error;
    // Set last, so the child does not name a parent whose lists could not take it.
    child->mParent = this;
    return GUI_OK;
}

int GUI::DeleteChild(GUI* child) {
    if (!child) return GUI_ERROR(GUI_NULL_POINTER);
    // Both ordering lists let go before the owning list destroys the child; the pointer is invalid
    // afterwards.
    mZList.Remove(child);
    mTabList.Remove(child);
    return mChildren.Delete(child);
}

// ---- lookups -------------------------------------------------------------------------------

GUI* GUI::GetRoot() {
    GUI* o = this;
    while (o->mParent) o = o->mParent;
    return o;
}

GUI* GUI::GetChild(int index, int order) const {
    int count = int(GetChildCount());
    if (index < 0 || index >= count) return nullptr;
    switch (order) {
    // Creation order is in fact the handle order in which mChildren is sorted.
    case GUI_ORDER_CREATION: return static_cast<GUI*>(mChildren.GetAt(uint32_t(index)));
    case GUI_ORDER_Z: return static_cast<GUI*>(mZList.GetAt(uint32_t(index)));
    case GUI_ORDER_TAB: return static_cast<GUI*>(mTabList.GetAt(uint32_t(index)));
    // Reads the tab list from its end: with three children, index 0 gives element 2.
    case GUI_ORDER_TABBACK: return static_cast<GUI*>(mTabList.GetAt(uint32_t(count - 1 - index)));
    default: return nullptr;
    }
}

namespace {
template <class Key>
int Order(const void* a, const void* b, Key key, int sign) {
    // qsort passes the address of an array element, and the elements are themselves pointers.
    const GUI* x = *static_cast<const GUI* const*>(a);
    const GUI* y = *static_cast<const GUI* const*>(b);
    // A null entry sorts first in both directions, because the sign is not applied to it. For keys
    // 2 and 5 the result is -1 forward and 1 backward.
    if (!x || !y) return x == y ? 0 : !x ? -1 : 1;
    int32_t kx = key(x), ky = key(y);
    return kx < ky ? -sign : kx > ky ? sign : 0;
}
int32_t ZOf(const GUI* g) { return g->GetZOrder(); }
int32_t TabOf(const GUI* g) { return g->GetTabOrder(); }
}  // namespace

int GUI::CompareZ(const void* a, const void* b) { return Order(a, b, ZOf, 1); }
int GUI::CompareZBack(const void* a, const void* b) { return Order(a, b, ZOf, -1); }
int GUI::CompareTab(const void* a, const void* b) { return Order(a, b, TabOf, 1); }
int GUI::CompareTabBack(const void* a, const void* b) { return Order(a, b, TabOf, -1); }

void GUI::ForEachChild(GUIChildFunc function, void* a, void* b, GUIChildCompare compare) const {
    uint32_t count = GetChildCount();
    if (!function || !count) return;
    // The walk uses a copy, so the callback may change the lists or their order. The copy does not
    // follow deletions, so a later child must not be destroyed by the callback. If the allocation
    // fails, nothing is called.
    GUI** children = static_cast<GUI**>(GUI_MemAlloc(nullptr, count * uint32_t(sizeof(GUI*)), GUI_MEM_HIGH));
    if (!children) return;
    for (uint32_t i = 0; i < count; ++i) children[i] = static_cast<GUI*>(mChildren.GetAt(i));
    // Without a comparison the children come in handle order.
    if (compare) std::qsort(children, count, sizeof(GUI*), compare);
    for (uint32_t i = 0; i < count; ++i)
        if (!function(children[i], a, b)) break;
    GUI_MemFree(children);
}

bool GUI::HasAncestor(const GUI* object) const {
    // Starts at the parent, so an object is not its own ancestor.
    for (const GUI* o = mParent; o; o = o->mParent)
        if (o == object) return true;
    return false;
}

// Looks upward: true when one of this object's ancestors has the handle.
bool GUI::ContainsHandle(uint32_t handle) const {
    for (const GUI* o = mParent; o; o = o->mParent)
        if (o->mHandle == handle) return true;
    return false;
}

bool GUI::IsDescendant(uint32_t handle) const {
    const GUI* o = GUI_FromHandle(handle);
    // A zero or unknown handle gives false, and so does the object's own handle.
    return o && o->HasAncestor(this);
}

GUI* GUI::FindChild(const char* name) const {
    for (uint32_t i = 0; i < GetChildCount(); ++i) {
        // Goes in handle order, so of several children with the same name the one with the lowest
        // handle is found.
        GUI* c = static_cast<GUI*>(mChildren.GetAt(i));
        if (c && c->mName.Equals(name)) return c;
    }
    return nullptr;
}

uint32_t GUI::FindChildHandle(const char* name) const {
    GUI* c = FindChild(name);
    return c ? c->mHandle : 0;
}

GUI* GUI::FindChildByHandle(uint32_t handle) const {
    // Fewer than four children are simply scanned; from four on, the handle order is used for a
    // bisection.
    if (GetChildCount() < 4) {
        for (uint32_t i = 0; i < GetChildCount(); ++i) {
            GUI* c = static_cast<GUI*>(mChildren.GetAt(i));
            if (c && c->mHandle == handle) return c;
        }
        return nullptr;
    }
    return static_cast<GUI*>(mChildren.BisectFind(CompareHandle, reinterpret_cast<const void*>(uintptr_t(handle))));
}

GUI* GUI::FindSibling(const GUIStr& name) const {
    if (!mParent) return nullptr;
    for (uint32_t i = 0; i < mParent->GetChildCount(); ++i) {
        GUI* c = static_cast<GUI*>(mParent->mChildren.GetAt(i));
        // The object is skipped, so a sibling that shares its name can be found.
        if (c && c != this && c->mName == name) return c;
    }
    return nullptr;
}

GUI* GUI::FindSiblingByHandle(uint32_t handle) const {
    if (!mParent || handle == mHandle) return nullptr;
    return mParent->FindChildByHandle(handle);
}

GUI* GUI::GetPrevSibling(bool wrap, int order) const {
    if (!mParent) return nullptr;
    int count = int(mParent->GetChildCount());
    for (int i = 0; i < count; ++i)
        if (mParent->GetChild(i, order) == this) {
            if (i > 0) return mParent->GetChild(i - 1, order);
            // An only child with wrap set gets itself back.
            return wrap ? mParent->GetChild(count - 1, order) : nullptr;
        }
    return nullptr;
}

GUI* GUI::GetNextSibling(bool wrap, int order) const {
    if (!mParent) return nullptr;
    int count = int(mParent->GetChildCount());
    for (int i = 0; i < count; ++i)
        if (mParent->GetChild(i, order) == this) {
            if (i + 1 < count) return mParent->GetChild(i + 1, order);
            return wrap ? mParent->GetChild(0, order) : nullptr;
        }
    return nullptr;
}

// Takes pairs of kind and name, closed by a 0, and takes one step from the object reached so far
// for each pair. A parent step checks the name of the direct parent. The first miss gives null.
GUI* GUI::FindPath(int kind, ...) {
    va_list args;
    va_start(args, kind);
    GUI* at = this;
    // The next kind is read even after a miss, so the closing 0 must be there in that case too.
    // With 0 as the first argument the object itself is returned.
    for (; kind && at; kind = va_arg(args, int)) {
        const char* name = va_arg(args, const char*);
        switch (kind) {
        case GUI_FIND_CHILD: at = at->FindChild(name); break;
        case GUI_FIND_SIBLING: at = at->FindSibling(GUIStr(name)); break;
        case GUI_FIND_PARENT: at = at->mParent && at->mParent->mName.Equals(name) ? at->mParent : nullptr; break;
        default: at = nullptr; break;
        }
    }
    va_end(args);
    return at;
}

GUI* GUI::FindObject(const char* className, const char* instanceName, uint32_t flags) const {
    bool byClass = className && *className;
    bool byName = instanceName && *instanceName;
    if (!byClass && !byName) return nullptr;
    // Searches ancestors from the nearest up, not the object itself. When both names are given,
    // both must match.
    for (GUI* o = mParent; o; o = o->mParent) {
        if (byName && !o->mName.Equals(instanceName)) continue;
        // Bit 1 of the flags asks for exactly this class; without it a derived class matches as
        // well.
        if (byClass && !((flags & 1) ? std::strcmp(o->GetClassName(), className) == 0 : o->IsKindOf(className)))
            continue;
        return o;
    }
    return nullptr;
}

// ---- ordering ------------------------------------------------------------------------------

void GUI::SetZOrder(int32_t z) {
    mZOrder = z;
    // The object is taken out and inserted again because the list must stay sorted. If it was not
    // in the list, it is not added.
    if (mParent && mParent->mZList.Remove(this) == GUI_OK)
        mParent->mZList.InsertSorted(InsertBeforeEqualZ, this, this, nullptr);
}

void GUI::SetTabOrder(int32_t tab) {
    mTabOrder = tab;
    if (mParent && mParent->mTabList.Remove(this) == GUI_OK)
        mParent->mTabList.InsertSorted(InsertBeforeEqualTab, this, this, nullptr);
}

void GUI::BringToTop() {
    if (!mParent) return;
    GUI* front = mParent->GetChild(0, GUI_ORDER_Z);
    // Taking the front object's own number is enough, because an equal number is inserted before
    // it. With 3 in front, the object also becomes 3 and lands at index 0.
    if (front && front != this) SetZOrder(front->mZOrder);
}

void GUI::SendToBottom() {
    if (!mParent) return;
    GUI* back = mParent->GetChild(int(mParent->GetChildCount()) - 1, GUI_ORDER_Z);
    // An equal number would land before the last object, so one more is needed: behind a 7 it
    // becomes 8.
    if (back && back != this) SetZOrder(back->mZOrder + 1);
}

// ---- style, visibility, inheritance --------------------------------------------------------

bool GUI::IsEnabledInTree() const {
    for (const GUI* o = this; o; o = o->mParent)
        if (!o->IsEnabled()) return false;
    return true;
}

bool GUI::IsVisibleInTree() const {
    for (const GUI* o = this; o; o = o->mParent)
        if (!o->IsVisible()) return false;
    return true;
}

void GUI::Enable(bool on) {
    // A disabled object must not keep input, so the focus and capture held by it or its
    // descendants go.
    if (!on && IsEnabled()) ReleaseFocusAndCapture(true);
    ModifyStyle(on ? uint32_t(GS_DISABLE) : 0u, on ? 0u : uint32_t(GS_DISABLE));
}

void GUI::Show(bool on) {
    // Hiding gives up the capture but leaves the focus where it is.
    if (!on && IsVisible()) ReleaseFocusAndCapture(false);
    ModifyStyle(on ? uint32_t(GS_HIDE) : 0u, on ? 0u : uint32_t(GS_HIDE));
}

uint32_t GUI::GetFont() const {
    // The nearest object with a nonzero value decides, starting with this one; zero means that
    // nobody in the chain has set one.
    for (const GUI* o = this; o; o = o->mParent)
        if (o->mFont) return o->mFont;
    return 0;
}

uint32_t GUI::GetPalette() const {
    for (const GUI* o = this; o; o = o->mParent)
        if (o->mPalette) return o->mPalette;
    return 0;
}

uint32_t GUI::GetToolTipHandle() const {
    for (const GUI* o = this; o; o = o->mParent)
        if (o->mToolTipHandle) return o->mToolTipHandle;
    return 0;
}

// ---- coordinates ---------------------------------------------------------------------------

GPoint GUI::ClientToScreen(const GPoint& p) const {
    GPoint out = p;
    for (const GUI* o = this; o; o = o->mParent) {
        // Example: point (5,5) in an object at (10,20), under a root at (100,100) scrolled by
        // (0,-30), becomes (15,25), then (15,-5), then (115,95).
        out = out + GPoint(o->mBounds.x, o->mBounds.y);
        // An absolute object's bounds are taken as screen coordinates already, so its ancestors
        // add nothing.
        if (o->mStyle & GS_ABSOLUTE) break;
        if (!(o->mStyle & GS_NOSCROLL) && o->mParent) out = out + o->mParent->mScroll;
    }
    return out;
}

GRect GUI::ClientToScreen(const GRect& r) const {
    GPoint p = ClientToScreen(GPoint(r.x, r.y));
    // Only the corner moves; nothing is scaled, so the size stays.
    return GRect(p.x, p.y, r.width, r.height);
}

GPoint GUI::ScreenToClient(const GPoint& p) const {
    GPoint out = p;
    for (const GUI* o = this; o; o = o->mParent) {
        // Subtracts exactly what ClientToScreen adds and stops at the same object, so (115,95)
        // leads back to (5,5). The style tests in both must stay alike.
        out -= GPoint(o->mBounds.x, o->mBounds.y);
        if (o->mStyle & GS_ABSOLUTE) break;
        if (!(o->mStyle & GS_NOSCROLL) && o->mParent) out -= o->mParent->mScroll;
    }
    return out;
}

GRect GUI::ScreenToClient(const GRect& r) const {
    GPoint p = ScreenToClient(GPoint(r.x, r.y));
    return GRect(p.x, p.y, r.width, r.height);
}

GRect GUI::GetExtent() const {
    GRect extent = mBounds;
    for (uint32_t i = 0; i < GetChildCount(); ++i) {
        const GUI* c = static_cast<const GUI*>(mChildren.GetAt(i));
        // Hidden and absolute children do not count, nor do those without one of the two styles
        // that let a child reach outside its parent.
        if (!c || (c->mStyle & (GS_HIDE | GS_ABSOLUTE)) || !(c->mStyle & (GS_OVERLAP | GS_NOCLIP))) continue;
        GRect child = c->GetExtent();
        // The child's extent is relative to this object, while the result is in the parent's
        // coordinates. With bounds (10,10,50,50), a child extent of (40,0,30,20) moves to
        // (50,10,30,20), and the union is (10,10,70,50).
        child.Offset(GPoint(mBounds.x, mBounds.y));
        if (!(c->mStyle & GS_NOSCROLL)) child.Offset(mScroll);
        extent.Union(child);
    }
    return extent;
}

