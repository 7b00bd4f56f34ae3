// The GUI library: start-up and shut-down, the game's system routines, GUI objects with their
// events and class tests, and drawing a GUI tree.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gobject.h"
#include "libs/plexa/include/gui/gcontain.h"
#include "libs/plexa/include/gui/gevent.h"
#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gtypes.h"
#include "libs/plexa/include/gui/guistr.h"

// The version text of this interface; GUI_Init wants exactly it.
#define GUI_VERSION "1.32.20-D"

// The caller's own memory class for the library, instead of one of memorySize bytes.
enum { GUI_MEMSETTINGS_CALLERCLASS = 1 };
struct GUIMemorySettings {
    uint32_t flags;
    int32_t memoryClass;
    uint32_t size;
};

// settings: a GUIMemorySettings record, or null for a class of memorySize bytes.
int GUI_Init(const GUISystemRoutines* routines, uint32_t memorySize, const void* settings, const char* version);
int GUI_Restore();
// The size of the library's memory, as GUI_Init was given it.
uint32_t GUI_GetMemorySize();
void GUI_SetDebugOutput(GUIPrintFunc function);

// The platform timer's ticks and seconds at TIMERhz; 0 while the rate is 0.
int32_t GUI_SecondsToTicks(float seconds);
double GUI_TicksToSeconds(int32_t ticks);

// The event manager's wrappers: GUI_NOTINITIALIZED (or null, 0) without one.
// Per-frame tasks, each called once per idle round with its elapsed ticks; adding one twice
// keeps one.
int GUI_AddTask(GUITaskFunc task);
int GUI_RemoveTask(GUITaskFunc task);
bool GUI_HasTask(GUITaskFunc task);
// The idle round runs at most once per this many timer ticks.
int GUI_SetIdleRate(uint32_t ticks);
uint32_t GUI_GetIdleRate();
uint32_t GUI_GetObjectCount();
// The innermost object whose modal loop runs; null when none.
GUI* GUI_GetModal();
int GUI_ForEachModal(GModalFunc function, void* a, void* b);
// A hook every object's events pass first; a null function removes it.
int GUI_AddGlobalHook(int id, GHookFunc function);
// The two entries other threads may call: under the GUI mutex. Handle 0 is ignored.
int GUI_PostEventLocked(uint32_t handle, int id, int p1, int p2);
bool GUI_IsHandleValid(uint32_t handle);
// Delivers at once to the object of a handle; 0 when there is none.
int GUI_SendEvent(uint32_t handle, int id, int p1, int p2);

// Style flags (mStyle).
enum : uint32_t {
    GS_DISABLE = 0x1,
    GS_HIDE = 0x2,
    GS_TAB = 0x4,
    GS_TABWINDOW = 0x20004,  // includes GS_TAB
    GS_ABSOLUTE = 0x8,
    GS_OVERLAP = 0x20,
    GS_NOSCROLL = 0x40,
    GS_MODAL = 0x80,
    GS_MOUSEFOCUS = 0x100,
    GS_NOTIFY = 0x200,
    GS_NOFOCUS = 0x1000,
    GS_BACKGROUND = 0x2000,
    GS_POPUP = 0x4000,
    GS_NOCLIP = 0x8000,
    GS_TOOLWINDOW = 0x10000,
    GS_SILENT = 0x40000,
    GS_DONTCLIPCHILDREN = 0x80000,
    GS_INHERITTEXT = 0x100000,
    GS_CMDLISTENER = 0x200000,
};

// Layout flags (mLayout).
enum : uint32_t {
    LAYOUT_RIGHT = 0x1,
    LAYOUT_LEFT = 0x2,
    LAYOUT_TOP = 0x4,
    LAYOUT_BOTTOM = 0x8,
    LAYOUT_VCENTER = 0x10,
    LAYOUT_HCENTER = 0x20,
    LAYOUT_SHRINKTOFIT = 0x40,
    LAYOUT_SIZETOPARENT = 0x80,
    LAYOUT_SIZETOVIEW = 0x100,
    LAYOUT_SIZETOW = 0x200,
    LAYOUT_SIZETOH = 0x400,
    LAYOUT_OUTER_RIGHT = 0x800,
    LAYOUT_OUTER_LEFT = 0x1000,
    LAYOUT_OUTER_TOP = 0x2000,
    LAYOUT_OUTER_BOTTOM = 0x4000,
    LAYOUT_LAST = 0x8000,
    LAYOUT_HIDDEN = 0x10000,
    LAYOUT_LIMITTOPARENT = 0x20000,
};

// The names layout files write, in the order the writer emits them.
struct GIONameRow;
extern const GIONameRow GUI_StyleTable[];
extern const GIONameRow GUI_LayoutTable[];

// A class id: the address of the class's static name function, unique per class.
typedef const char* (*GUIClassId)();

class GUI;
class GDC;
// The layout property file through which objects read and write their members.
class GResourceFile;
typedef bool (*GUIChildFunc)(GUI* child, void* a, void* b);
typedef int (*GUIChildCompare)(const void* a, const void* b);

// A layout-file name shared by every object that names it.
class GPoolStr : public GUIStr {
public:
    explicit GPoolStr(const char* name) : GUIStr(name) {}
    uint32_t mRef = 1;
};

enum {
    GUI_ORDER_CREATION = 0,
    GUI_ORDER_Z = 1,
    GUI_ORDER_TAB = 2,
    GUI_ORDER_TABBACK = 3,  // the tab list read backwards
};

enum {
    GUI_STATE_MODAL = 1,
    GUI_STATE_BEGUN = 2,
    GUI_STATE_EDIT = 4,
    GUI_STATE_LOADPENDING = 8,
    GUI_STATE_CACHED = 16,
};

enum { GUI_RENDER_LAYOUT = 1, GUI_RENDER_NOCHILDREN = 2 };

enum { GUI_FIND_CHILD = 1, GUI_FIND_SIBLING = 2, GUI_FIND_PARENT = 3 };

// Every object of the GUI: a handle from the event manager, a parent and its children in three
// orders (creation, front to back, tab), and what the children inherit.
class GUI : public GObject {
public:
    explicit GUI(GUI* parent = nullptr);
    ~GUI() override;
    GUI(const GUI&) = delete;
    GUI& operator=(const GUI&) = delete;

    static const char* ClassName() { return "GUI"; }
    virtual const char* GetClassName() const { return "GUI"; }
    // True for this class's id or a base class's (each class answers for its own and asks its
    // base).
    virtual bool IsKindOfClass(GUIClassId id) const { return id == &GUI::ClassName; }
    // The same by name, compared exactly.
    virtual bool IsKindOf(const char* name) const;
    // Reads and writes the object's members in its layout section.
    // Subclasses read and write their own keys first, then call their base class.
    virtual int LoadMembers(GResourceFile* file);
    virtual int SaveMembers(GResourceFile* file);
    virtual void SetText(const GUIStr& text) { mText = text; }
    virtual const GUIStr& GetText() const;
    // Whether the pointer is over the object as it was last drawn.
    virtual bool HitTest() const;
    virtual GUIStr GetHelp() const { return GUIStr(); }
    // true drops the event before the object's hooks and handler see it.
    virtual bool FilterEvent(int id, int p1, int p2);
    // Enters modal state: clears queued input, takes the focus and joins the modal stack.
    virtual bool DoModal();
    virtual int EndModal();
    // Applies one set of LAYOUT_ flags to the bounds.
    virtual void OnLayout(uint32_t flags);
    virtual void OnBegin();
    virtual void OnEnd();
    virtual void OnNotify(GUI*, int, int, int) {}
    virtual void OnCommand(GUI*, uint32_t) {}
    // Hands the object's cursor to the drawing context; false when it has none.
    virtual bool OnSetCursor(GDC* dc);
    // The layout pass over the subtree.
    virtual void DoLayout(GDC* dc);
    // Pushes the object's clip and view and records where it lands on the screen.
    virtual void BeginDraw(GDC* dc);
    // Draws the object's own content, relative to its view.
    virtual void OnDraw(GDC*) {}
    // Pops what BeginDraw pushed and widens the parent's extent.
    virtual void EndDraw(GDC* dc);
    virtual void OnInitialUpdate() {}
    virtual void OnTimer(uint32_t) {}
    virtual void OnIdle(uint32_t) {}
    virtual void OnCaptureChanged(GUI*) {}
    virtual void OnFocusLost(GUI* newFocus);
    virtual void OnFocusSet(GUI* oldFocus);
    virtual void OnChildLostFocus(GUI*) {}
    virtual void OnChildGainedFocus(GUI*) {}
    virtual bool OnExit(uint32_t code, GUI*) {
        mExitCode = code;
        return true;
    }
    virtual bool OnKeyDown(int, uint32_t) { return HasStyle(GS_MODAL | GS_POPUP, true); }
    virtual bool OnSysKeyDown(int, uint32_t) { return false; }
    virtual bool OnKeyUp(int key, uint32_t modifiers) { return GUI::OnKeyDown(key, modifiers); }
    virtual bool OnChar(int c, uint32_t modifiers) { return GUI::OnKeyDown(c, modifiers); }
    virtual bool OnButtonDown(int b, uint32_t modifiers) { return GUI::OnKeyDown(b, modifiers); }
    virtual bool OnButtonUp(int b, uint32_t modifiers) { return GUI::OnKeyDown(b, modifiers); }
    virtual bool OnMouseIdle(uint32_t, uint32_t) { return HasStyle(GS_MODAL | GS_POPUP | GS_TOOLWINDOW, true); }
    virtual bool OnMouseMove(const GPoint& move, uint32_t modifiers);
    virtual bool OnMouseDown(int button, uint32_t modifiers);
    virtual bool OnMouseUp(int button, uint32_t modifiers);

    // ---- events ----
    // Delivers at once: global hook, filter, own hook, handler, hooked command, notification.
    // The handler's result (non-zero: consumed).
    int SendEvent(int id, int p1, int p2);
    // To a direct child; 0 when there is none with the handle.
    int SendEventToChild(uint32_t handle, int id, int p1, int p2);
    // Queued for the next dispatch pass, at the back or the front.
    int PostEvent(int id, int p1, int p2);
    int PostEventFront(int id, int p1, int p2);
    // The first queued event of this object with an id in [lowest, highest].
    bool PeekEvent(int* id, int* p1, int* p2, int lowest, int highest, bool remove);
    // Flags: 1 children before the object, 2 post instead of send, 4 direct children only.
    // The last result.
    int BroadcastEvent(int id, int p1, int p2, uint32_t flags);
    // GEVENT_EXIT to the object; handle 0 names the object itself.
    void Exit(uint32_t code, uint32_t handle = 0);

    // ---- hooks and commands ----
    int AddHook(int id, GHookFunc function);
    int AddCommandHook(int id, const char* command);
    uint32_t GetCommandHook(int id) const;
    bool HasHook(int id, GHookFunc function) const;
    bool HasHooks() const;
    // Hooks the handler bound under the name to the event of the name; GUI_NOT_FOUND when no
    // binding of this object's classes matches.
    int BindHandler(const char* eventName, const char* handlerName);
    // Posts GEVENT_COMMAND to the listeners of this object's modal tree.
    void Command(uint32_t command);
    void CommandByName(const char* name);
    void RegisterCommandListener(bool on);

    // ---- drawing ----
    // Lays out (with GUI_RENDER_LAYOUT) and draws the subtree; nothing without a context.
    void Render(GDC* dc, uint32_t flags);
    // The drawing pass; GUI_RENDER_NOCHILDREN draws the object alone.
    void Paint(GDC* dc, uint32_t flags);
    static GDC* GetDC();

    // ---- modal runs and the life cycle ----
    // Runs frames until the exit code is set; 7 when the run cannot start or a frame fails.
    uint32_t RunModal(void (*start)(GUI* object));
    // GEVENT_BEGIN to the subtree, parents first; GEVENT_END children first.
    void Begin();
    void End();
    // The innermost modal object is this object or an ancestor.
    bool IsInModal() const;
    // This object or a descendant runs a modal loop.
    bool IsInModalTree() const;

    // ---- focus and capture ----
    bool HasFocus() const;
    // The object and its ancestors are enabled, it may take the focus, and it lies inside the
    // innermost modal object.
    bool CanTakeFocus() const;
    // The previous holder (the object itself when it held the focus already).
    GUI* SetFocus();
    void KillFocus();
    // The handle that took the focus, 0 when none did.
    uint32_t FocusFirstChild();
    uint32_t FocusLastChild();
    // Whether the focus moved.
    bool FocusNext();
    bool FocusPrev();
    bool HasCapture() const;
    void SetCapture();
    void ReleaseCapture();

    // ---- mouse routing ----
    // Where new mouse events go: the capture holder, else the object under the pointer from
    // the innermost modal object, else from this object.
    uint32_t GetMouseTarget();
    uint32_t HitTestTree();
    // Where an unhandled mouse event goes next; 0 when nowhere.
    uint32_t GetNextMouseTarget();

    // ---- the tree ----
    uint32_t GetHandle() const { return mHandle; }
    const GUIStr& GetName() const { return mName; }
    void SetName(const GUIStr& name) { mName = name; }
    void SetName(const char* name) { mName = name; }
    GUI* GetParent() const { return mParent; }
    GUI* GetRoot();
    uint32_t GetChildCount() const { return mChildren.GetCount(); }
    GUI* GetChild(int index, int order) const;
    GUI* GetFirstChild() const { return GetChild(0, GUI_ORDER_Z); }
    GUI* GetLastChild() const { return GetChild(int(GetChildCount()) - 1, GUI_ORDER_Z); }
    // Stops at the first call that answers false; compare (or null for creation order) picks
    // the order.
    void ForEachChild(GUIChildFunc function, void* a, void* b, GUIChildCompare compare) const;
    static int CompareZ(const void* a, const void* b);
    static int CompareZBack(const void* a, const void* b);
    static int CompareTab(const void* a, const void* b);
    static int CompareTabBack(const void* a, const void* b);
    bool HasAncestor(const GUI* object) const;
    bool ContainsHandle(uint32_t handle) const;
    bool IsDescendant(uint32_t handle) const;
    GUI* FindChild(const char* name) const;
    uint32_t FindChildHandle(const char* name) const;
    GUI* FindChildByHandle(uint32_t handle) const;
    GUI* FindSibling(const GUIStr& name) const;
    GUI* FindSiblingByHandle(uint32_t handle) const;
    GUI* GetPrevSibling(bool wrap, int order) const;
    GUI* GetNextSibling(bool wrap, int order) const;
    uint32_t GetSiblingCount() const { return mParent ? mParent->GetChildCount() - 1 : 0; }
    // Steps of (kind, name) ended by kind 0.
    GUI* FindPath(int kind, ...);
    // The nearest ancestor with the instance name and class (either may be empty); flag 1
    // asks for the class name itself rather than a kind of it.
    GUI* FindObject(const char* className, const char* instanceName, uint32_t flags) const;

    void SetZOrder(int32_t z);
    void SetTabOrder(int32_t tab);
    int32_t GetZOrder() const { return mZOrder; }
    int32_t GetTabOrder() const { return mTabOrder; }
    void BringToTop();
    void SendToBottom();

    uint32_t GetStyle() const { return mStyle; }
    void SetStyle(uint32_t style) { mStyle = style; }
    void ModifyStyle(uint32_t remove, uint32_t add) { mStyle = (mStyle & ~remove) | add; }
    bool HasStyle(uint32_t bits, bool any) const { return any ? (mStyle & bits) != 0 : (mStyle & bits) == bits; }
    bool HasLayout(uint32_t bits, bool any) const { return any ? (mLayout & bits) != 0 : (mLayout & bits) == bits; }
    uint32_t GetLayout() const { return mLayout; }
    void ModifyLayout(uint32_t remove, uint32_t add) { mLayout = (mLayout & ~remove) | add; }
    void SetLayout(uint32_t layout) { mLayout = layout; }
    bool IsEnabled() const { return !(mStyle & GS_DISABLE); }
    bool IsVisible() const { return !(mStyle & GS_HIDE); }
    bool IsEnabledInTree() const;
    bool IsVisibleInTree() const;
    void Enable(bool on);
    void Show(bool on);
    void EnableAndShow(bool on) {
        Enable(on);
        Show(on);
    }
    void EnableTab(bool on) { ModifyStyle(on ? 0u : uint32_t(GS_TAB), on ? uint32_t(GS_TAB) : 0u); }
    bool IsTabStop() const { return IsEnabled() && (mStyle & GS_TAB); }
    bool IsModal() const { return mStyle & GS_MODAL; }
    bool IsPopup() const { return mStyle & GS_POPUP; }
    uint32_t GetState() const { return mState; }
    void SetEditMode(bool on) { mState = on ? mState | GUI_STATE_EDIT : mState & ~uint32_t(GUI_STATE_EDIT); }
    void SetBegun(bool on) { mState = on ? mState | GUI_STATE_BEGUN : mState & ~uint32_t(GUI_STATE_BEGUN); }
    // The layout editor works on this tree: widgets show samples and leave the game alone.
    bool IsDesignMode() const { return mState & GUI_STATE_EDIT; }
    // The audio controller that hears this object's events; 0 when none.
    uint32_t GetAudioHandle() const { return mAudioEffectChild; }
    void SetAudioHandle(uint32_t handle) { mAudioEffectChild = handle; }

    uint32_t GetFont() const;
    uint32_t GetPalette() const;
    void SetFont(uint32_t font) { mFont = font; }
    void SetPalette(uint32_t palette) { mPalette = palette; }
    uint32_t GetToolTipHandle() const;
    void SetToolTipHandle(uint32_t handle) { mToolTipHandle = handle; }
    uint32_t GetCursor() const { return mCursor; }
    uint32_t SetCursor(uint32_t id) {
        uint32_t old = mCursor;
        mCursor = id;
        return old;
    }

    GPoint ClientToScreen(const GPoint& p) const;
    GRect ClientToScreen(const GRect& r) const;
    GPoint ScreenToClient(const GPoint& p) const;
    GRect ScreenToClient(const GRect& r) const;
    GRect GetExtent() const;
    void SetScrollPos(const GPoint& p) { mScroll = p; }
    const GPoint& GetScrollPos() const { return mScroll; }
    const GRect& GetBounds() const { return mBounds; }
    void SetBounds(const GRect& r) { mBounds = r; }
    void SetPosition(const GPoint& p) {
        mBounds.x = p.x;
        mBounds.y = p.y;
    }
    void SetSize(const GSize& s) {
        mBounds.width = s.cx;
        mBounds.height = s.cy;
    }
    void OffsetPosition(const GPoint& p) { mBounds.Offset(p); }
    GRect GetClientRect() const { return GRect(0, 0, mBounds.width, mBounds.height); }
    GColor GetColor() const { return mColor; }
    void SetColor(GColor c) { mColor = c; }
    uint32_t GetUserData() const { return mUserData; }
    void SetUserData(uint32_t d) { mUserData = d; }
    uint32_t GetExitCode() const { return mExitCode; }

    // The file that holds this object's children, interned in the children-file pool (and
    // held in the layout-file cache while caching is on).
    void SetChildrenFile(const char* name);
    const GUIStr* GetChildrenFile() const { return mChildrenFile; }
    // The file that holds this object's own section: its parent's children file; empty without
    // a parent.
    GUIStr GetParentFile() const {
        return mParent && mParent->mChildrenFile ? GUIStr(*mParent->mChildrenFile) : GUIStr();
    }
    // Creates the children from the children file, not begun; recursive: their children too.
    int LoadChildren(bool recursive);
    // Loads the children recursively and begins each.
    int ReloadChildren();
    int LoadChildrenFrom(const char* name);
    // Writes every named child's section back into the children file.
    void SaveChildren(bool recursive);

    void SetParent(GUI* parent);
    int AddChild(GUI* child);
    int DeleteChild(GUI* child);
    // Ends and destroys every child.
    void ClearChildLists();

protected:
    virtual int EventProc(int id, int p1, int p2);

private:
    int Detach(GUI* child);
    void LoadHooks(GResourceFile* file);
    void SaveHooks(GResourceFile* file);
    void ShrinkToFit();
    void ReleaseFocusAndCapture(bool focus);
    static void DestroyChild(void* child);
    uint32_t FocusInto(int order);
    bool FocusStep(int order);

    uint32_t mHandle = 0;
    GContainer mChildren;  // by handle (creation order); owns the children
    GContainer mZList;     // by mZOrder, front first
    GContainer mTabList;   // by mTabOrder
    GUI* mParent = nullptr;

public:
    uint32_t mStyle = 0;
    int32_t mZOrder = 0;
    int32_t mTabOrder = 0;

private:
    GUIStr mName;
    GPoolStr* mChildrenFile = nullptr;

public:
    GRect mBounds;

private:
    GPoint mScroll;

public:
    uint32_t mLayout = 0;

private:
    uint32_t mUserData = 0;

public:
    GColor mColor = GColor(0xFFFFFFFFu);
    GUIStr mText;

private:
    uint32_t mFont = 0;
    uint32_t mPalette = 0;

public:
    GRect mClipRect;
    GRect mExtentRect;

private:
    uint32_t mCursor = 0;
    GHookContainer* mHooks = nullptr;

public:
    uint32_t mAudioEffectChild = 0;

private:
    uint32_t mExitCode = 0;
    uint32_t mToolTipHandle = 0;

public:
    GUIStr mToolTip;
    uint32_t mLastIdleTime = 0;

protected:
    uint32_t mState = 0;
};

// The object of a handle; null for 0 or without an event manager.
GUI* GUI_FromHandle(uint32_t handle);
// The holders of the keyboard focus and the mouse capture; 0 when none.
uint32_t GUI_GetFocus();
uint32_t GUI_GetCapture();
// The pointer in view space, as the mouse device last saw it.
GPoint GUI_GetMousePos();
void GUI_SetMousePos(const GPoint& position);

// The modifier word of input events.
enum : uint32_t {
    GMOD_REPEAT = 0xFF,  // repeat count of a key, press count of a mouse button
    GMOD_LSHIFT = 0x10000,
    GMOD_RSHIFT = 0x20000,
    GMOD_LCTRL = 0x40000,
    GMOD_RCTRL = 0x80000,
    GMOD_LALT = 0x100000,
    GMOD_RALT = 0x200000,
    GMOD_BUTTON0 = 0x400000,  // on GEVENT_CHAR: a wide character
    GMOD_BUTTON1 = 0x800000,
    GMOD_BUTTON2 = 0x1000000,
    GMOD_DOUBLECLICK = 0x2000000,
    GMOD_DEVICE = 0xF0000000,
};

// What WEVENT_AUDIOEFFECT's first parameter points at, for the length of that call.
struct GAudioEventRecord {
    GUI* sender;
    int id;
    int p1;
    int p2;
};

// A handler function of a class, bound to an event by name so that layouts can hook it.
// Records link themselves into one list, newest first; a copy links itself too.
class GEventBinding {
public:
    GEventBinding(GUIClassId owner, const char* eventName, int id, const char* handlerName, GHookFunc handler,
                  uint32_t extra);
    GEventBinding(const GEventBinding& other);
    GEventBinding& operator=(const GEventBinding&) = delete;
    ~GEventBinding();

    GUIClassId mClass;
    GHookFunc mHandler;
    uint32_t mHandlerHash;
    const char* mHandlerName;
    int mEventId;
    uint32_t mEventHash;
    const char* mEventName;
    uint32_t mExtra;
    GEventBinding* mNext = nullptr;

private:
    void Link();
};

// The newest record; each record's mNext leads on.
const GEventBinding* GUI_GetBindingList();
// For a screen's static initialiser: static GEventBinding b = GUI_BindEvent(...).
GEventBinding GUI_BindEvent(GUIClassId owner, const char* eventName, int id, const char* handlerName,
                            GHookFunc handler, uint32_t extra);
// The first record whose names match and whose class the object is a kind of.
const GEventBinding* GUI_FindBinding(const GUI* object, const char* eventName, const char* handlerName);

// The children-file pool: one shared string per name, released at its last user.
GPoolStr* GUI_PoolIntern(const char* name);
void GUI_PoolRelease(const GUIStr* name);
uint32_t GUI_PoolCount();

// The three class queries of a class derived (directly or not) from GUI.
#define GUI_DECLARE_CLASS(Class, Base)                                                      \
    static const char* ClassName() { return #Class; }                                     \
    const char* GetClassName() const override { return #Class; }                          \
    bool IsKindOfClass(GUIClassId id) const override {                                    \
        return id == &Class::ClassName || Base::IsKindOfClass(id);                        \
    }                                                                                     \
    bool IsKindOf(const char* name) const override {                                      \
        return (name && GUI_NamesEqual(name, #Class)) || Base::IsKindOf(name);            \
    }

bool GUI_NamesEqual(const char* a, const char* b);
// The object when it is a kind of the class, else null.
GUI* GUI_DynamicCast(GUIClassId id, GUI* object);

// Refreshes every GUI object after the window came back; how many refreshes there were.
void GUI_RefreshObjects(int flags);
int GUI_GetRefreshCount();

// One frame: dispatch, input, drawing.
int GUI_Update(GUI* object);
int GUI_ProcessEvents();

// The GUI's virtual screen; (0, 0, 640, 480) until the application maps it.
const GRect& GUI_GetViewRect();
// The screen rectangle the view is mapped onto; (0, 0, 640, 480) until mapped.
const GRect& GUI_GetScreenRect();
// Maps the view onto the screen; ignored unless both have a width and a height.
void GUI_SetViewMapping(const GRect& view, const GRect& screen);
GPoint GUI_ViewToScreen(const GPoint& p);
GRect GUI_ViewToScreen(const GRect& r);
GPoint GUI_ScreenToView(const GPoint& p);
GRect GUI_ScreenToView(const GRect& r);
int32_t GUI_PerMilleOfViewWidth(int32_t value);
// Screen size over view size on each axis; 1.0 until mapped.
void GUI_GetViewScale(float* x, float* y);

// The GUI's own clipboard; refused while disabled.
void GUI_EnableClipboard(bool on);
bool GUI_SetClipboard(const GUIStr& text);
bool GUI_GetClipboard(GUIStr& out);
bool GUI_FreeClipboard();

// The largest free block of the library's memory over its size; 0.0 without memory.
float GUI_GetFreeMemoryRatio();

// The front end's full-screen roots: modal, with no parent.
class GInterface : public GUI {
public:
    GUI_DECLARE_CLASS(GInterface, GUI)
    explicit GInterface(GUI* parent = nullptr);
    bool DoModal() override;
    // With nobody holding the focus, the arrows and Tab (pad buttons 1 and 2) pick the first or
    // last tab stop.
    bool OnKeyDown(int key, uint32_t modifiers) override;
    bool OnButtonDown(int button, uint32_t modifiers) override;
};

// ---- objects from layout files ----
// The layout the front end's roots come from: "System\GInterface.gui".
extern const char* GUI_InterfaceFile;
// Reads the section "instance.class" of the file with its children and begins the tree. With
// an empty name of the three the object is made by class alone, named and begun. Null without
// a drawing context or for an unknown class.
GUI* GUI_Create(const char* file, const char* instance, const char* className, GUI* parent);
// The object of one section, members read, not begun.
GUI* GUI_CreateFromFile(const char* file, const char* section, GUI* parent);
GUI* GUI_CreateInterface(const char* instance, const char* className);
// Ends the tree, children first, and deletes it.
void GUI_Destroy(GUI* object);
// A property file whose integer under a children file's name counts its loads; null removes it.
void GUI_SetLoadStatisticsFile(GResourceFile* file);
