// Buttons with more to them than a press:
//
// GToggleButton: cycles through a list of items and shows the selected one in its "<TAG>" child.
// GTabButton: a radio button that shows its sibling view while checked and hides it otherwise,
// loading the view's children from a layout file the first time it is needed.
// GSpinButton: two child buttons, "<UP>" and "<DOWN>", that step an integer position and speed
// up while held.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/glist.h"

class GToggleButton : public GButton, public GList {
public:
    GUI_DECLARE_CLASS(GToggleButton, GButton)
    explicit GToggleButton(GUI* parent = nullptr) : GButton(parent) {}
    static GUI* Create(GUI* parent) { return new GToggleButton(parent); }

    GUIStr GetHelp() const override;
    void OnDraw(GDC* dc) override;
    void OnBegin() override;
    bool OnKeyDown(int key, uint32_t modifiers) override;
    bool OnButtonDown(int button, uint32_t modifiers) override;
    void OnPressed() override;

    // Selects the next (previous) selectable item, wrapping; whether the selection changed.
    bool SelectNext();
    bool SelectPrev();
};

enum : uint32_t { TBS_BRINGTOTOP = 0x1 };

extern const GIONameRow GTabButton_StyleTable[];

class GTabButton : public GButton {
public:
    GUI_DECLARE_CLASS(GTabButton, GButton)
    explicit GTabButton(GUI* parent = nullptr);
    static GUI* Create(GUI* parent) { return new GTabButton(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    GUIStr GetHelp() const override;
    void OnBegin() override;
    void OnChecked(uint32_t check) override;
    // Takes the name only when it names a sibling other than this button.
    virtual void SetTabView(const char* name);

    GUIStr mTabView;
    uint32_t mTabButtonStyle = 0;
    GUIStr mDynamicLoad;

private:
    void UpdateView(uint32_t check);
};

class GSpinButton : public GWidget {
public:
    GUI_DECLARE_CLASS(GSpinButton, GWidget)
    explicit GSpinButton(GUI* parent = nullptr);
    static GUI* Create(GUI* parent) { return new GSpinButton(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    GUIStr GetHelp() const override;
    void OnNotify(GUI* child, int id, int p1, int p2) override;
    void OnBegin() override;
    void OnIdle(uint32_t elapsed) override;

    // Both stop any motion; the position stays within [mMin, mMax].
    void SetPos(int32_t value);
    void SetRange(int32_t minimum, int32_t maximum);
    int32_t GetPos() const { return mPos; }
    float GetSpeed() const { return mSpeed; }
    // The sibling of that name receives the position events; none when there is no such sibling.
    void SetBuddy(const GUIStr& name);

    int32_t mMin = 0;
    int32_t mMax = 100;
    int32_t mAccel = 100;

private:
    // SBEVENT_POSCHANGED to the buddy, or to the spin button itself without one.
    void PositionEvent(int32_t old);

    float mSpeed = 0.0f;
    float mExactPos = 0.0f;
    int32_t mPos = 0;
    uint32_t mUp = 0;
    uint32_t mDown = 0;
    uint32_t mBuddy = 0;
};
