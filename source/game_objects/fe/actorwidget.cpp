/*
 * Loads a named character figure and draws it inside a menu widget. OnBegin or SetActorName
 * creates the figure, the widget's timer advances mAnimTime, and each draw hands that time to the
 * figure before its channels are evaluated. The widget owns the figure, including one passed in
 * through SetActor, and releases it in FreeActor.
 */
#include "source/game_objects/fe/actorwidget.h"

#include <cmath>
#include <string>

#include "cmn/tarn/xform.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "source/game_objects/actors/actordef.h"
#include "source/game_objects/actors/characteractor.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/animation/charactersystem.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/rendercontext.h"
#include "vexl/viewport.h"

namespace {

}  // namespace

ActorWidget::~ActorWidget() { FreeActor(); }

int ActorWidget::LoadMembers(GResourceFile* file) {
    // Only the editor names the figure from the layout; the game names it in code.
    if (IsDesignMode()) GUI_ReadText(file, "ActorWidget.mActorName", mActorName, GUIStr());
    GUI_ReadInt(file, "ActorWidget.mAnimation", mAnimation, 0);
    int32_t loop = 0;
    GUI_ReadInt(file, "ActorWidget.mbLoopAnim", loop, 0);
    mbLoopAnim = loop != 0;
    GUI_ReadText(file, "ActorWidget.mOffsetType", mOffsetType, GUIStr());
    return VexlWidget::LoadMembers(file);
}

int ActorWidget::SaveMembers(GResourceFile* file) {
    GUI_WriteInt(file, "ActorWidget.mAnimation", mAnimation, 0);
    GUI_WriteInt(file, "ActorWidget.mbLoopAnim", mbLoopAnim ? 1 : 0, 0);
    GUI_WriteText(file, "ActorWidget.mOffsetType", mOffsetType, GUIStr());
    return VexlWidget::SaveMembers(file);
}

void ActorWidget::OnBegin() {
    VexlWidget::OnBegin();
    // The rate is 0 until this point, so the clock stands still before the widget begins. A rate
    // set earlier is overwritten here.
    mAnimRate = 1.0f;
    LoadActor();
}

void ActorWidget::LoadActor() {
    // Without a name or a system manager mActor is left as it is, so callers must be ready for a
    // null figure.
    if (mActorName.IsEmpty() || !systemManager()) return;
    mActor = characterSystem()->CreateActor("fe Actor");
    if (!mActor) return;
    // The figure's forward direction is the x axis turned by the widget's orientation.
    const float ahead[3] = {1.0f, 0.0f, 0.0f};
    float facing[3];
    v3rotatearray(1, ahead, GetOrientation(), facing);
    const float position[3] = {mPosition.x, mPosition.y, mPosition.z};
    LoadFrontEndActor(mActor, mActorName.ToNarrow().c_str(), mAnimation, position, facing, "D");
    // A pitched widget shows the figure with the whole orientation, not only its turn.
    if (mPitch != 0.0f) mActor->SetUseExplicitTransform(true);
    CallTrace_Note("ActorWidget::LoadActor", mAnimation);
}

void ActorWidget::FreeActor() {
    if (!mActor) return;
    // The character system is reached only while the system manager exists. A widget that outlives
    // it deletes the figure itself.
    if (systemManager())
        characterSystem()->RemoveActor(mActor);
    else
        delete mActor;
    // Makes a second call do nothing, for example when the destructor runs after an explicit
    // FreeActor.
    mActor = nullptr;
}

void ActorWidget::SetActorName(const GUIStr& name) {
    mActorName = name;
    // LoadActor overwrites mActor without releasing the old figure, which is why that has to be
    // freed beforehand.
    LoadActor();
}

float ActorWidget::ChannelLength() const {
    const SSAnimChannel* channel = mActor ? mActor->GetChannel(0) : nullptr;
    return channel ? channel->length : 0.0f;
}

float ActorWidget::ChannelTime() const {
    const SSAnimChannel* channel = mActor ? mActor->GetChannel(0) : nullptr;
    return channel ? channel->time : 0.0f;
}

void ActorWidget::OnTimer(uint32_t id) {
    VexlWidget::OnTimer(id);
    if (id != GetTimerId()) return;
    mAnimTime += mAnimRate;
    if (!mActor) return;
    const float length = ChannelLength();
    // Keeps the time within 0 and the channel length: at length 30, a step from 29.5 to 30.5 is
    // cut to 30. A negative rate plays backwards and stops at 0.
    if (mAnimTime > 0.0f && mAnimTime > length) mAnimTime = length;
    if (mAnimTime < 0.0f) mAnimTime = 0.0f;
}

void ActorWidget::OnDraw(GDC* dc) { DrawActor(dc, false); }

void ActorWidget::DrawActor(GDC* dc, bool tree) {
    BeginBracket(dc);
    SSCameraDirector* director = gCameraDirectors[0];
    if (director && gVexlView) director->ApplyToViewPort(gVexlView, 1.0f, 0.0f);
    if (mActor) {
        mActor->SetOrientation(GetOrientation());
        BeginScene();
        // The spin is applied after the orientation is set, so it turns the figure from the
        // widget's own heading. A pitched widget does not spin.
        if (mRotates && mPitch == 0.0f) mActor->Rotate(GetSpinAngle());
        // Once the channel has run past its end the widget's time is no longer forced on it, which
        // leaves the overshoot for the loop step below to measure.
        if (ChannelTime() <= ChannelLength()) {
            mActor->SetAnimation(mAnimation, mAnimTime);
            mActor->SetAnimRate(kActorAnimRate);
            CallTrace_Note("CharacterActor::SetAnimation", mAnimation);
        }
        // The figure evaluates its channels into the shared pose as it draws; the tree moves
        // its zoomed node in that pose.
        AfterEvaluate();
        const float length = ChannelLength();
        if (mbLoopAnim && ChannelTime() > length) {
            // The overshoot is carried into the next round: time 30.4 at length 30 continues at
            // 0.4, or at 0 for the tree. All existing channels get the same time so that they stay
            // in step.
            float time = ChannelTime() - length;
            if (tree) time = std::trunc(time);
            mAnimTime = time;
            for (int channel = 0; channel < 3; ++channel)
                if (mActor->GetChannel(channel)) mActor->SetChannelTime(channel, time);
        }
        // Depth writes are off only around the figure's own draw. They have to come back on
        // afterwards, because the display is shared.
        if (!tree && gVexlDisp) gVexlDisp->SetZWritesEnable(0);
        if (gVexlView) mActor->Draw(gVexlView, 0);
        CallTrace_Note("CharacterActor::Draw", tree ? 1 : 0);
        if (!tree && gVexlDisp) gVexlDisp->SetZWritesEnable(1);
        EndScene();
    }
    EndBracket(dc);
}
