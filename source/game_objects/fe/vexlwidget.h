// A widget that hosts a 3-D view inside a 2-D menu layout. It keeps what the menus' 3-D widgets
// share: the model's position, an orientation the player turns with the mouse and that can spin
// by itself, a camera pitch and zoom, and the lights. It draws nothing itself: the car, actor and
// career-tree widgets draw into its rectangle through the drawing bracket below, so the 3-D image
// stands at the widget's place in the GUI's drawing order.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gimage.h"
#include "libs/plexa/include/gui/gtypes.h"

struct FELight {
    GVector mColor;
    GVector mDirection;
    float mIntensity = 0.0f;
};

class VexlWidget : public GImage {
public:
    GUI_DECLARE_CLASS(VexlWidget, GImage)
    // Layouts know it as a widget.
    static const char* BaseClassName() { return GWidget::ClassName(); }
    static GUI* Create(GUI* parent) { return new ("VexlWidget") VexlWidget(parent); }

    // One timer tick: 1/30 s.
    static constexpr float kTick = 0.033333335f;
    // The fastest spin a release leaves: two degrees a tick.
    static constexpr float kMaxSpin = 0.0055555557f;

    explicit VexlWidget(GUI* parent = nullptr);
    ~VexlWidget() override;
    VexlWidget(const VexlWidget&) = delete;
    VexlWidget& operator=(const VexlWidget&) = delete;

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    bool OnSetCursor(GDC* dc) override;
    void OnDraw(GDC*) override {}
    void OnBegin() override;
    void OnTimer(uint32_t id) override;
    void OnEnd() override;
    void OnFocusLost(GUI* newFocus) override;
    bool OnMouseMove(const GPoint& move, uint32_t modifiers) override;
    bool OnMouseDown(int button, uint32_t modifiers) override;
    bool OnMouseUp(int button, uint32_t modifiers) override;

    // Moves the applied pitch half a degree toward the wanted one and turns the main view's
    // camera about a point just above the model by it.
    void ApplyPitch();
    // The camera back home; false when the first player has no active camera.
    bool ResetCamera();

    const GVector& GetDrawPosition() const { return mDrawPosition; }
    const float* GetOrientation() const { return mOrientation; }
    float* GetOrientation() { return mOrientation; }
    GVector mPosition;
    float mPitch = 0.0f;
    bool mRotates = true;
    bool mMirrorImage = false;
    GVector mAngularVelocity;
    float mZoomStep = 0.0f;
    GVector mAmbientSky;
    GVector mAmbientGround;
    GVector mSunPosition;
    FELight mFElights[3];

    float GetSpinAngle() const { return mSpinAngle; }
    const GVector& GetSpin() const { return mSpin; }
    uint32_t GetTimerId() const { return mTimer; }
    float GetTargetPitch() const { return mTargetPitch; }
    float GetCurrentPitch() const { return mCurrentPitch; }
    void SetPitches(float current, float target) {
        mCurrentPitch = current;
        mTargetPitch = target;
    }
    float* GetSavedView() { return mSavedView; }
    float* GetZoomTarget() { return mZoomTarget; }
    const GVector& GetCameraPosition() const { return mCameraPosition; }
    void SetCameraPosition(const GVector& p) { mCameraPosition = p; }
    const GVector& GetHomeCameraPosition() const { return mHomeCameraPosition; }
    void SetHomeCameraPosition(const GVector& p) { mHomeCameraPosition = p; }
    bool IsZoomingIn() const { return mZoomIn; }
    void SetZoomIn(bool on) { mZoomIn = on; }
    bool IsZoomFinished() const { return mZoomFinished; }
    void SetZoomFinished(bool on) { mZoomFinished = on; }
    // The view starts moving toward the distance z; it has settled once it gets there.
    void SetZoomed(float z) {
        mZoomTarget[2] = z;
        mZoomIn = true;
        mZoomFinished = false;
    }
    bool IsZoomed() const { return mZoomIn; }
    bool IsSettled() const { return mZoomFinished; }

protected:
    // The drawing bracket: the 2-D view suspended and the main 3-D view shaped to the widget's
    // screen rectangle; then, around the subclass's objects, the view begun with a depth-only
    // clear (what the GUI drew stays as background) and ended; then the shape given back and
    // the 2-D view resumed.
    void BeginBracket(GDC* dc);
    void BeginScene();
    void EndScene();
    void EndBracket(GDC* dc);

    GVector mDrawPosition;

private:
    void BeginDrag(const GPoint& at);
    void DragStep(const GPoint& at);

    GVector mAngles;
    float mOrientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    GVector mSpin;
    GVector mHomeCameraPosition;
    GVector mCameraPosition;
    float mSavedView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool mZoomIn = false;
    // Nothing is moving before the first zoom.
    bool mZoomFinished = true;
    float mZoomTarget[3] = {};
    GPoint mDragStart;
    GVector mDragStartAngles;
    float mDragSpeed = 0.0f;
    int32_t mLastSampleTime = 0;
    int32_t mLastSampleX = 0;
    uint32_t mTimer = 0;
    float mSpinAngle = 0.0f;
    float mTargetPitch = 0.0f;
    float mCurrentPitch = 0.0f;
    // The main view's shape while the bracket holds it.
    float mSavedShape[6] = {};
    bool mShaped = false;
};
