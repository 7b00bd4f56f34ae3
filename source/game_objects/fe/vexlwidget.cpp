/*
 * Lets a model in a GUI widget spin by itself or be turned with the mouse, and sets the 3D view up
 * for drawing it. Loading builds the orientation matrix and the spin, and a timer applies the spin
 * to the matrix. A drag stops the spin, sets the yaw from the mouse offset and, on release, turns
 * the last drag speed into a new spin. Pitch goes another way: the drag sets a target, and
 * ApplyPitch eases towards it in the view matrix. The bracket methods save the view's shape before
 * the scene and restore it afterwards.
 */
#include "source/game_objects/fe/vexlwidget.h"

#include <algorithm>
#include <cstdio>

#include "cmn/tarn/vecmath.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/ginput.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gtimer.h"
#include "pc/tarn/timer.h"
#include "source/game_objects/cameras/camera.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug/calltrace.h"
#include "vexl/transform.h"
#include "vexl/viewport.h"

namespace {

// The low byte of a mouse event's flag word: a press that is not the first.
constexpr uint32_t kRepeatBits = 0xFF;
constexpr uint32_t kAnyButton = GMOD_BUTTON0 | GMOD_BUTTON1 | GMOD_BUTTON2;
enum { kCursorHand = 15, kCursorGrab = 16 };
// The pivot of the pitch sits this far above the model's position.
constexpr float kPivotHeight = 0.6f;

const GVector kZero;

// Looks at the first director alone; callers have to expect null.
camera* ActiveCamera() {
    SSCameraDirector* director = gCameraDirectors[0];
    return director ? director->GetActiveCamera() : nullptr;
}

}  // namespace

VexlWidget::VexlWidget(GUI* parent) : GImage(parent) {
    // These values serve a widget that is not loaded from a file; LoadMembers passes kZero as the
    // default instead.
    mAmbientSky = GVector(0.3f, 0.3f, 0.3f);
    mSunPosition = GVector(0.0f, 9999.99f, 0.0f);
    mFElights[0].mDirection = GVector(0.2f, -0.8f, 0.0f);
    mFElights[1].mDirection = GVector(0.0f, -0.8f, 0.2f);
    mFElights[2].mDirection = GVector(0.0f, -0.8f, 0.2f);
    // The timer lives as long as the widget, and OnTimer recognises it by this id.
    mTimer = GUI_SetTimer(GetHandle(), kTick);
}

VexlWidget::~VexlWidget() {
    if (mTimer) GUI_KillTimer(mTimer);
}

int VexlWidget::LoadMembers(GResourceFile* file) {
    GUI_ReadVector(file, "VexlWidget.mPosition", mPosition, kZero);
    GUI_ReadVector(file, "VexlWidget.mAngularVelocity", mAngularVelocity, kZero);
    // Dividing by 360 turns degrees into fractions of a turn: 90 becomes 0.25. mAngularVelocity
    // keeps the value as read, so SaveMembers writes the configured speed and not one left by a
    // drag.
    mSpin = GVector(mAngularVelocity.x * 0.0027777778f, mAngularVelocity.y * 0.0027777778f,
                    mAngularVelocity.z * 0.0027777778f);
    GVector rotation;
    GUI_ReadVector(file, "VexlWidget.mRotation", rotation, kZero);
    anglestom3(0.0f, ang_atan2(rotation.x, rotation.z), 0.0f, mOrientation);
    int32_t value = 0;
    GUI_ReadInt(file, "VexlWidget.mRotates", value, 0);
    mRotates = value != 0;
    GUI_ReadFloat(file, "VexlWidget.mPitch", mPitch, 0.0f);
    // The pitch replaces the yaw just built: a pitch of 0 leaves the identity.
    m3rotx(mOrientation, mPitch / 360.0f);
    GUI_ReadFloat(file, "VexlWidget.mZoomStep", mZoomStep, 0.0f);
    GUI_ReadVector(file, "VexlWidget.mAmbientSky", mAmbientSky, kZero);
    GUI_ReadVector(file, "VexlWidget.mAmbientGround", mAmbientGround, kZero);
    GUI_ReadVector(file, "VexlWidget.mSunPosition", mSunPosition, kZero);
    char key[64];
    for (int i = 0; i < 3; ++i) {
        // The index is part of the key, and SaveMembers has to build exactly the same names. The
        // longest has 34 characters, well within the buffer.
        std::snprintf(key, sizeof key, "VexlWidget.mFElights[%d].mColor", i);
        GUI_ReadVector(file, key, mFElights[i].mColor, kZero);
    }
    for (int i = 0; i < 3; ++i) {
        std::snprintf(key, sizeof key, "VexlWidget.mFElights[%d].mDirection", i);
        GUI_ReadVector(file, key, mFElights[i].mDirection, kZero);
    }
    for (int i = 0; i < 3; ++i) {
        std::snprintf(key, sizeof key, "VexlWidget.mFElights[%d].mIntensity", i);
        GUI_ReadFloat(file, key, mFElights[i].mIntensity, 0.0f);
    }
    value = 0;
    GUI_ReadInt(file, "VexlWidget.mMirrorImage", value, 0);
    mMirrorImage = value != 0;
    return GImage::LoadMembers(file);
}

int VexlWidget::SaveMembers(GResourceFile* file) {
    GUI_WriteVector(file, "VexlWidget.mPosition", mPosition, 2, kZero);
    float a = 0.0f, b = 0.0f, c = 0.0f;
    // The matrix is the record of the yaw, so the angle saved includes whatever the timer and
    // drags have turned so far.
    m3toangles(mOrientation, &a, &b, &c);
    // The yaw is stored as a direction in the ground plane: an angle of 0 gives (0, 0, -1).
    GUI_WriteVector(file, "VexlWidget.mRotation", GVector(ang_sin(b), 0.0f, -ang_cos(b)), 2, kZero);
    GUI_WriteFloat(file, "VexlWidget.mPitch", mPitch, 2, 0.0f);
    GUI_WriteInt(file, "VexlWidget.mRotates", mRotates ? 1 : 0, 0);
    GUI_WriteVector(file, "VexlWidget.mAngularVelocity", mAngularVelocity, 2, kZero);
    GUI_WriteFloat(file, "VexlWidget.mZoomStep", mZoomStep, 2, 0.0f);
    GUI_WriteVector(file, "VexlWidget.mAmbientSky", mAmbientSky, 2, kZero);
    GUI_WriteVector(file, "VexlWidget.mAmbientGround", mAmbientGround, 2, kZero);
    GUI_WriteVector(file, "VexlWidget.mSunPosition", mSunPosition, 2, kZero);
    char key[64];
    for (int i = 0; i < 3; ++i) {
        std::snprintf(key, sizeof key, "VexlWidget.mFElights[%d].mColor", i);
        GUI_WriteVector(file, key, mFElights[i].mColor, 2, kZero);
    }
    for (int i = 0; i < 3; ++i) {
        std::snprintf(key, sizeof key, "VexlWidget.mFElights[%d].mDirection", i);
        GUI_WriteVector(file, key, mFElights[i].mDirection, 2, kZero);
    }
    for (int i = 0; i < 3; ++i) {
        std::snprintf(key, sizeof key, "VexlWidget.mFElights[%d].mIntensity", i);
        GUI_WriteFloat(file, key, mFElights[i].mIntensity, 2, 0.0f);
    }
    GUI_WriteInt(file, "VexlWidget.mMirrorImage", mMirrorImage ? 1 : 0, 0);
    return GImage::SaveMembers(file);
}

void VexlWidget::OnBegin() {
    GWidget::OnBegin();
    // ApplyPitch pivots on this copy, while mPosition stays as loaded for saving.
    mDrawPosition = mPosition;
}

void VexlWidget::OnEnd() { GUI::OnEnd(); }

void VexlWidget::OnTimer(uint32_t id) {
    // Ticks of other timers must not turn the model.
    if (id != mTimer) return;
    mSpinAngle += kTick * mSpin.y;
    float turned[9];
    m3preroty(mOrientation, mSpin.y, turned);
    m3prerotz(turned, mSpin.z, mOrientation);
}

// ---- the mouse drag ----------------------------------------------------------------------------

bool VexlWidget::OnMouseDown(int, uint32_t modifiers) {
    if (HasCapture() || (modifiers & kRepeatBits)) return false;
    if (modifiers & GMOD_BUTTON0) {
        // Holding the capture is what marks a drag as under way; the move, release, focus and
        // cursor handlers all test it.
        SetCapture();
        BeginDrag(GUI_GetMousePos());
    }
    return false;
}

bool VexlWidget::OnMouseMove(const GPoint& move, uint32_t modifiers) {
    if (HasCapture() && (modifiers & GMOD_BUTTON0)) {
        // The position comes from the same call as the drag's start point, so the two can be
        // subtracted; the move argument is not used for this.
        DragStep(GUI_GetMousePos());
        return true;
    }
    return GUI::OnMouseMove(move, modifiers);
}

bool VexlWidget::OnMouseUp(int button, uint32_t modifiers) {
    // The drag lasts until none of the three buttons is down, whichever one was released.
    if (!(modifiers & kAnyButton) && HasCapture()) {
        // The sign flips because the drag speed is measured as old x minus new x; a drag towards
        // larger x gives a positive spin.
        if (mRotates) mSpin.y = std::clamp(-mDragSpeed, -kMaxSpin, kMaxSpin);
        // Stops the easing at the pitch reached, so the view does not go on tilting after the
        // release.
        mTargetPitch = mCurrentPitch;
        ReleaseCapture();
    }
    return GUI::OnMouseUp(button, modifiers);
}

void VexlWidget::OnFocusLost(GUI* newFocus) {
    GImage::OnFocusLost(newFocus);
    // Unlike a release, this sets no spin: BeginDrag has zeroed it, so a rotating model stays
    // still.
    if (HasCapture()) ReleaseCapture();
}

bool VexlWidget::OnSetCursor(GDC* dc) {
    if (!mRotates) return GImage::OnSetCursor(dc);
    // The buttons are asked for afresh, since this call brings no modifiers with it.
    const bool dragging = HasCapture() && (GUI_GetModifiers() & GMOD_BUTTON0);
    dc->SetCursor(dragging ? kCursorGrab : kCursorHand);
    return true;
}

void VexlWidget::BeginDrag(const GPoint& at) {
    if (!mRotates) return;
    mDragStart = at;
    mLastSampleX = at.x;
    float a = 0.0f, b = 0.0f, c = 0.0f;
    m3toangles(mOrientation, &a, &b, &c);
    // The yaw is stored negated and DragStep negates it again, so a drag that has not moved yet
    // gives back b and the model does not jump.
    mAngles = GVector(a, -b, c);
    mDragStartAngles = mAngles;
    mDragSpeed = 0.0f;
    // Otherwise the timer would go on turning the model under the mouse.
    mSpin = GVector();
    // Zero means no sample yet: the first DragStep just notes the time, because a speed needs two
    // samples.
    mLastSampleTime = 0;
}

void VexlWidget::DragStep(const GPoint& at) {
    if (!mRotates) return;
    const float dy = float(mDragStart.y - at.y);
    const float dx = float(mDragStart.x - at.x);
    const int32_t now = TIMER_ticks();
    if (mLastSampleTime) {
        // Two samples in one tick keep the last speed rather than divide by zero.
        const int32_t dt = now - mLastSampleTime;
        if (dt != 0) {
            // From x 100 to 124 in 2 ticks gives -24 / 1200 / 2 = -0.01, which the release turns
            // into a spin of +0.01 before its clamp.
            mDragSpeed = (float(mLastSampleX - at.x) / 1200.0f) / float(dt);
            mLastSampleTime = now;
            mLastSampleX = at.x;
        }
    } else {
        mLastSampleTime = now;
        mDragSpeed = 0.0f;
    }
    // Each pixel counts 0.1: from a start of 0, a dy of 100 gives 10, and 400 would give 40 but is
    // held at 30.
    mTargetPitch = std::clamp(mDragStartAngles.x + dy * 60.0f / 600.0f, -30.0f, 30.0f);
    m3rotx(mOrientation, 0.0f);
    // The offset is taken from the start of the drag, not from the last move, so errors do not add
    // up. With a start yaw of 0, a dx of -200 gives 0.25, a quarter turn.
    anglestom3(0.0f, -(dx / 800.0f + mDragStartAngles.y), 0.0f, mOrientation);
}

// ---- camera ------------------------------------------------------------------------------------

void VexlWidget::ApplyPitch() {
    // Moves by at most 0.5 a call, so the speed of the tilt depends on how often this runs. The
    // smaller of step and remainder prevents overshooting: 29.8 goes to 30 and stays there.
    if (mCurrentPitch < mTargetPitch)
        mCurrentPitch += std::min(0.5f, mTargetPitch - mCurrentPitch);
    else if (mCurrentPitch > mTargetPitch)
        mCurrentPitch -= std::min(0.5f, mCurrentPitch - mTargetPitch);
    // The lower limit is tighter than the drag's: a target of -30 still stops at -1.
    mCurrentPitch = std::clamp(mCurrentPitch, -1.0f, 30.0f);
    CallTrace_Note("VexlWidget::ApplyPitch", int(mCurrentPitch * 10.0f));
    if (!gVexlView) return;
    // The work is done on a copy, and the view gets the finished matrix in one call.
    Vexl::Transform view = *gVexlView->GetViewMatrix();
    const float pivot[3] = {mDrawPosition.x, mDrawPosition.y + kPivotHeight, mDrawPosition.z};
    Vexl::Transform turn(-pivot[0], -pivot[1], -pivot[2]);
    view.ReplaceRotate(mCurrentPitch, 1.0f, 0.0f, 0.0f);
    turn.PostMultInPlace(view);
    turn.PostMultInPlace(Vexl::Transform(-pivot[0], -pivot[1], -pivot[2]));
    gVexlView->SetViewMatrix(turn.Data());
}

// Returns false when there is no active camera to move; the widget's own pitch, position and zoom
// target are reset all the same.
bool VexlWidget::ResetCamera() {
    mCurrentPitch = 0.0f;
    mTargetPitch = 0.0f;
    bool result = true;
    if (camera* cam = ActiveCamera())
        cam->SetPosition(Vec3(mHomeCameraPosition.x, mHomeCameraPosition.y, mHomeCameraPosition.z));
    else
        result = false;
    mCameraPosition = mHomeCameraPosition;
    // The zoom target moves home too, so that no earlier target is left to pull the camera away
    // again.
    mZoomTarget[0] = mCameraPosition.x;
    mZoomTarget[1] = mCameraPosition.y;
    mZoomTarget[2] = mCameraPosition.z;
    return result;
}

// ---- the drawing bracket -----------------------------------------------------------------------

void VexlWidget::BeginBracket(GDC* dc) {
    dc->Command(6, 0, 0);
    const GRect screen = GUI_ViewToScreen(dc->GetViewRect());
    // Records whether a shape was saved, so that EndBracket does not restore old values if a view
    // appears in between.
    mShaped = gVexlView != nullptr;
    if (!mShaped) return;
    float* s = mSavedShape;
    gVexlView->GetShape(&s[0], &s[1], &s[2], &s[3], &s[4], &s[5]);
    // The view takes the widget's rectangle in screen coordinates, which is why it was converted
    // first.
    gVexlView->SetShape(float(screen.x), float(screen.y), float(screen.width), float(screen.height), 0.0f, 1.0f);
    CallTrace_Note("ViewPort::SetShape", screen.width);
}

void VexlWidget::BeginScene() {
    if (gVexlView) {
        gVexlView->BeginView();
        gVexlView->ClearViewPort(2);
    }
    // The trace notes are written with or without a view.
    CallTrace_Note("ViewPort::BeginView");
    CallTrace_Note("ViewPort::ClearViewPort", 2);
}

void VexlWidget::EndScene() {
    if (gVexlView) gVexlView->EndView();
    CallTrace_Note("ViewPort::EndView");
}

void VexlWidget::EndBracket(GDC* dc) {
    // Both tests are needed: a shape must have been saved, and the view must still exist.
    if (mShaped && gVexlView) {
        const float* s = mSavedShape;
        gVexlView->SetShape(s[0], s[1], s[2], s[3], s[4], s[5]);
        CallTrace_Note("ViewPort::RestoreShape", int(s[2]));
    }
    // Clearing the flag keeps a second call from restoring the same shape again.
    mShaped = false;
    dc->Command(5, 0, 0);
}
