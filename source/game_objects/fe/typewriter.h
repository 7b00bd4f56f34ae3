// Name entry with three keys:
//  - TZ2SpinButton: an arrow button that lights up for a while each time its owner steps its way;
//  - TZ2TypeWriterText: a letter wheel, its text the character set, drawn as a row centred on the
//    current character that slides to rest when the character changes;
//  - TZ2TypeWriter: an edit field where Left and Right turn the wheel, Enter types the wheel's
//    character and Escape deletes the character before the caret.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gedittext.h"
#include "source/game_objects/fe/feclass.h"

class TZ2SpinButton : public GButton {
public:
    FE_DECLARE_CLASS(TZ2SpinButton, GButton)
    explicit TZ2SpinButton(GUI* parent = nullptr) : GButton(parent) {}

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnIdle(uint32_t elapsed) override;
    // The focus image while lit; otherwise the normal image while anything holds the focus, else
    // the disabled one (always without a parent).
    uint32_t GetState() const override;
    void HiLite() { mHiLiteLeft = m_HiLiteTime; }
    // Lights the object of the handle when it is a spin button.
    static void HiLiteButton(uint32_t handle);

    int32_t m_HiLiteTime = 0;  // platform timer ticks

private:
    int32_t mHiLiteLeft = 0;
};

class TZ2TypeWriterText : public GText {
public:
    FE_DECLARE_CLASS(TZ2TypeWriterText, GText)
    explicit TZ2TypeWriterText(GUI* parent = nullptr) : GText(parent) {}

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnIdle(uint32_t elapsed) override;
    void OnDraw(GDC* dc) override;

    // Turns the wheel by delta characters, wrapping, and starts the row sliding.
    void Step(int delta);
    GUIStr GetCurrentChar() const;
    int GetIndex() const { return mIndex; }
    int GetSlide() const { return mSlide; }

    int32_t m_Spacing = 20;

private:
    int32_t mSlide = 0;
    int32_t mIndex = 0;
};

class TZ2TypeWriter : public GEditText {
public:
    GUI_DECLARE_CLASS(TZ2TypeWriter, GEditText)
    // Layouts know it as a widget.
    static const char* BaseClassName() { return GWidget::ClassName(); }
    static GUI* Create(GUI* parent) { return new ("TZ2TypeWriter") TZ2TypeWriter(parent); }
    explicit TZ2TypeWriter(GUI* parent = nullptr) : GEditText(parent) {}

    void OnBegin() override;
    void OnDraw(GDC* dc) override;

    void PrevChar();
    void NextChar();
    void TypeCurrentChar();
    // Removes the selection or the character before the caret.
    void DeleteChar();

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    TZ2TypeWriterText* mWheel = nullptr;
    uint32_t mLeft = 0;
    uint32_t mRight = 0;
};
