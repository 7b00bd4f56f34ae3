// The 3-D widget that shows one animated figure on a menu: the figure named in code (the career
// screen swaps them by name) stands at the widget's position and orientation, plays one
// animation on the widget's own clock, turns with the widget's spin and is drawn inside the
// widget's rectangle.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/guistr.h"
#include "source/game_objects/fe/vexlwidget.h"

class CharacterActor;

class ActorWidget : public VexlWidget {
public:
    GUI_DECLARE_CLASS(ActorWidget, VexlWidget)
    static const char* BaseClassName() { return VexlWidget::ClassName(); }
    static GUI* Create(GUI* parent) { return new ("ActorWidget") ActorWidget(parent); }

    // The rate the figure's own controller is given: a third, just under.
    static constexpr float kActorAnimRate = 0.33333298f;

    explicit ActorWidget(GUI* parent = nullptr) : VexlWidget(parent) {}
    ~ActorWidget() override;

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnDraw(GDC* dc) override;
    void OnBegin() override;
    void OnTimer(uint32_t id) override;

    // A figure for the named definition; nothing without a name.
    void LoadActor();
    void FreeActor();
    // The caller frees the old figure first.
    void SetActorName(const GUIStr& name);
    const GUIStr& GetActorName() const { return mActorName; }
    CharacterActor* GetActor() const { return mActor; }
    // A figure made elsewhere; the widget frees it as its own.
    void SetActor(CharacterActor* actor) { mActor = actor; }

    float GetAnimTime() const { return mAnimTime; }
    void SetAnimTime(float time) { mAnimTime = time; }
    float GetAnimRate() const { return mAnimRate; }
    void SetAnimRate(float rate) { mAnimRate = rate; }

    int32_t mAnimation = 10101;
    bool mbLoopAnim = false;
    GUIStr mOffsetType;

protected:
    // The length and time of the figure's first channel; 0 without a figure or channels.
    float ChannelLength() const;
    float ChannelTime() const;
    // The draw of ActorWidget and the tree: with the tree, depth writes stay as they are, the
    // node zoom runs after the channels are evaluated and the loop keeps whole frames.
    void DrawActor(GDC* dc, bool tree);
    virtual void AfterEvaluate() {}

    GUIStr mActorName;
    CharacterActor* mActor = nullptr;
    float mAnimTime = 0.0f;
    float mAnimRate = 0.0f;
};
