// The HUD's track map: the computer cars' road network as a flat grey strip, built once from
// the route paths, with checkered lap lines and an icon for every car. The map centres on the
// first local player's car and, in the tracking style, turns so that the car's heading points up.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gbitmap.h"
#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/cameras/smoothfloat4.h"
#include "source/game_objects/fe/feclass.h"

class GouraudArray;
namespace AI {
class Entity;
}
class Car_tObj;

enum : uint32_t { HMS_TRACKING = 1 };

class HudMap : public GWidget {
public:
    static constexpr float kZoomLimit = 12.0f;
    static constexpr float kZoomRate = 6.0f;
    static constexpr int kMaxDifficulty = 1;
    static constexpr uint32_t kStripColour = 0xFFC0C0C0u;
    // The least half width and height of the track's box, in metres.
    static constexpr float kLeastHalfExtent = 50.0f;

    FE_DECLARE_CLASS(HudMap, GWidget)
    explicit HudMap(GUI* parent = nullptr);
    ~HudMap() override;
    HudMap(const HudMap&) = delete;
    HudMap& operator=(const HudMap&) = delete;

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnBegin() override;
    void OnEnd() override;
    void OnIdle(uint32_t ticks) override;
    void OnDraw(GDC* dc) override;

    // The view every map shares; the simulation's debug keys set it.
    static void SetView(float zoom, float pitch, float offset);
    static float GetZoom();

    // The strip from the paths of network 0 of difficulty at most 1; nothing without any.
    void BuildMesh();
    void DestroyMesh();
    // A world point on the map plane; unchanged while the track box has no extent.
    void Project(const float world[3], float out[3]) const;
    // One step of pan, heading and zoom; dt in seconds.
    void Update(float dt, bool wasVisible);

    const GouraudArray* GetMesh() const { return mMesh; }
    int32_t GetVertexCount() const { return mVertNum; }
    void GetTrackBox(float* halfX, float* halfZ, float* centreX, float* centreZ) const;
    float GetHeading() const { return mHeading.GetValue(); }
    float GetTotalZoom() const { return mZoom.GetValue() + GetZoom(); }
    const float* GetPan() const { return mPan; }
    float GetAspect() const { return mAspect; }

    // A car's icon colour (ARGB) at the simulation tick: chases blink on a 30-tick period.
    static uint32_t IconColour(const Car_tObj* car, int32_t ticks);
    // Whether a computer cop's icon shows: only while it chases with a local human player.
    static bool CopChasesLocalPlayer(AI::Entity* cop);
    // The icon's four corners in map units, upright on the screen whatever the heading.
    void IconCorners(const float world[3], float shapeWidth, float out[4][3]) const;
    // The side of a lap line's squares: 16 units, or on a track whose box is smaller than about a
    // kilometre across so much less that the line's eight squares span at most a quarter of the
    // box's smaller half: the line marks the road instead of covering the map.
    float LapSquareSide() const;

    uint32_t mHMStyle = HMS_TRACKING;
    GBitmap mCarShape, mOppShape, mPerpShape, mCopShape;
    GColor mBackground = GColor(0u);
    GColor mSpline = GColor(0u);

private:
    void BuildTransform(float out[16]) const;
    void DrawLapLines() const;
    void DrawIcons(GDC* dc, int type, const GBitmap& shape) const;
    void DrawIcon(GDC* dc, const Car_tObj* car, const GBitmap& shape, uint32_t colour) const;

    GouraudArray* mMesh = nullptr;
    int32_t mVertNum = 0;
    float mHalfX = 0.0f, mHalfZ = 0.0f, mCentreX = 0.0f, mCentreZ = 0.0f;
    float mAspect = 1.0f;
    SmoothFloat4 mZoom{0.0f};
    SmoothFloat4 mHeading{0.0f};
    float mPan[2] = {0.0f, 0.0f};
    bool mMirror = false;
    bool mFirstPaint = true;
};
