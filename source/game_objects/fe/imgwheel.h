// Two small selectors of the front end:
//  - ImgWheel: turns its animated image "<Dir>" like a wheel, a frame a step, by its "<bup>" and
//    "<bdn>" buttons, the Up and Down keys or the game's previous and next events. The last frame
//    of the animation is never reached by stepping.
//  - ZMImgList: the image list with Left and Right arrow buttons "<btl>" and "<btr>"; it will not
//    scroll with nothing to scroll to, selects on a click only (never by dragging) and keeps
//    Escape, Enter, Home and End from moving anything.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gimage.h"
#include "libs/plexa/include/gui/gimagelist.h"
#include "source/game_objects/fe/feclass.h"

class ImgWheel : public GWidget {
public:
    FE_DECLARE_CLASS(ImgWheel, GWidget)
    explicit ImgWheel(GUI* parent = nullptr) : GWidget(parent) {}

    void OnNotify(GUI* child, int id, int p1, int p2) override;
    void OnBegin() override;
    bool OnKeyDown(int key, uint32_t modifiers) override;

    // Both do nothing without "<Dir>".
    void Prev();
    void Next();
    int GetIndex() const { return mIndex; }
    // Shown from the next initial update or step on.
    void SetIndex(int index) { mIndex = index < 0 ? 0 : index; }
    int GetFrameCount() const { return mFrameCount; }

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    GAnimImage* Dir() const;
    void ShowIndex();

    uint32_t mUp = 0;
    uint32_t mDown = 0;
    int32_t mIndex = 0;
    int32_t mFrameCount = 0;
    uint32_t mDir = 0;
};

class ZMImgList : public GImageList {
public:
    FE_DECLARE_CLASS(ZMImgList, GImageList)
    explicit ZMImgList(GUI* parent = nullptr) : GImageList(parent) {}

    void OnNotify(GUI* child, int id, int p1, int p2) override;
    void OnBegin() override;
    bool OnKeyDown(int key, uint32_t modifiers) override;
    bool OnKeyUp(int key, uint32_t modifiers) override;
    bool OnMouseIdle(uint32_t idle, uint32_t modifiers) override;
    bool OnMouseDown(int button, uint32_t modifiers) override;

    // Screens call it once they have filled the list.
    void CountItems();
    int GetEnabledCount() const { return mEnabledCount; }

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    bool CanScroll() const { return mEnabledCount >= 2 || (mILStyle & ILS_SELECTDISABLED); }

    int32_t mEnabledCount = 0;
    uint32_t mLeft = 0;
    uint32_t mRight = 0;
};
