// Dialogs: widgets that run their own modal loop and end with an exit code: accepted (2)
// through the "<OK>" child, Enter or pad button 7; cancelled (3) through "<CANCEL>", Esc, pad
// button 8 or a click outside; timed out (8) after mTimeOut seconds.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gwidget.h"

enum : uint32_t {
    DS_KEYOK = 0x1,
    DS_KEYCANCEL = 0x2,
    DS_NOAUTOCENTER = 0x4,
    DS_CANCELONNCHIT = 0x8,
};

enum { GDIALOG_EXIT_OK = 2, GDIALOG_EXIT_CANCEL = 3, GDIALOG_EXIT_TIMEOUT = 8 };

extern const GIONameRow GDialog_StyleTable[];

class GDialog : public GWidget {
public:
    GUI_DECLARE_CLASS(GDialog, GWidget)
    explicit GDialog(GUI* parent = nullptr);
    static GUI* Create(GUI* parent) { return new GDialog(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    bool DoModal() override;
    int EndModal() override;
    void OnNotify(GUI* child, int id, int p1, int p2) override;
    void OnBegin() override;
    void OnIdle(uint32_t ticks) override;
    void OnFocusSet(GUI* oldFocus) override;
    bool OnKeyDown(int key, uint32_t modifiers) override;
    bool OnButtonDown(int button, uint32_t modifiers) override;
    bool OnMouseDown(int button, uint32_t modifiers) override;
    void OnAccept() override;
    void OnCancel() override;
    // Shows, raises, centres (unless DS_NOAUTOCENTER) and focuses the dialog.
    virtual void OnInitDialog();
    virtual void OnDeinitDialog();

    float GetElapsed() const { return mElapsed; }

    uint32_t mOKHandle = 0;
    uint32_t mCancelHandle = 0;
    uint32_t mDialogStyle = DS_KEYOK | DS_KEYCANCEL;
    uint32_t mSavedFocus = 0;
    float mTimeOut = 0.0f;

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    float mElapsed = 0.0f;
};

// A dialog with a "<TITLE>" and a "<TEXT>" child.
class GMsgBox : public GDialog {
public:
    GUI_DECLARE_CLASS(GMsgBox, GDialog)
    explicit GMsgBox(GUI* parent = nullptr);
    static GUI* Create(GUI* parent) { return new GMsgBox(parent); }

    void OnBegin() override;
    // Each goes to its child when that exists.
    void SetText(const GUIStr& text) override;
    void SetTitle(const GUIStr& title);

    uint32_t mTitleHandle = 0;
    uint32_t mTextHandle = 0;
};

// A message box from a layout, begun and ready to run; null when the layout's class is no
// message box (nothing is left behind then).
GMsgBox* GUI_CreateMsgBox(const char* file, const char* instance, const char* className, GUI* parent,
                          const GUIStr& text, const GUIStr& title);

class GListItem;

// File dialog sort modes: by extension then name, or by name; folders first in both.
enum : uint32_t { FDSORT_NAME = 0x1, FDSORT_EXTENSION = 0x2 };

// A dialog over a "<FILELIST>" list box showing the entries of a folder. Choosing a folder in
// the list moves into it; choosing a file stores its name and accepts the dialog. Browsing
// stays within the folder the dialog was created on: ".." leads back up only as far as that.
class GFileDialog : public GDialog {
public:
    GUI_DECLARE_CLASS(GFileDialog, GDialog)
    explicit GFileDialog(GUI* parent = nullptr);
    static GUI* Create(GUI* parent) { return new GFileDialog(parent); }

    void OnNotify(GUI* child, int id, int p1, int p2) override;
    void OnBegin() override;
    void OnAccept() override;
    virtual const GUIStr& GetPath() const { return mPath; }
    // The chosen entry's name, without its folder.
    virtual const GUIStr& GetFileName() const { return mFileName; }
    virtual void FillList();

    // Null items last, folders first; then texts without regard to case.
    static int CompareName(const GListItem* a, const GListItem* b, void* argument);
    // Null items last, folders first, empty texts last; then the extensions, then the names
    // without them (a text without "." has neither, so it comes first).
    static int CompareExtension(const GListItem* a, const GListItem* b, void* argument);

    GUIStr mPattern;
    GUIStr mPath;
    GUIStr mFileName;
    uint32_t mListAttributes = 0;
    uint32_t mSortMode = 0;
    uint32_t mFileListHandle = 0;

private:
    friend GFileDialog* GUI_CreateFileDialog(const char*, const char*, const char*, GUI*, const GUIStr&,
                                             const GUIStr&, const GUIStr&, uint32_t, uint32_t);
    GUIStr mRoot;  // the folder the dialog was created on
};

// A file dialog from a layout listing the folder, ready to run; null when the layout's class is
// no file dialog (nothing is left behind then).
GFileDialog* GUI_CreateFileDialog(const char* file, const char* instance, const char* className, GUI* parent,
                                  const GUIStr& path, const GUIStr& pattern, const GUIStr& fileName,
                                  uint32_t listAttributes, uint32_t sortMode);
