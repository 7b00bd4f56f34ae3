// A 2-D particle emitter for the menus: sparks, glows and smoke. Every particle is the emitter's
// image, turned, scaled and tinted; it is born at the widget's centre, moves under velocity, drag
// and acceleration, spins, grows and fades through three colours during its life. Two GUI timers
// drive it (a fixed update step and the spawn period); it keeps at most 100 particles and can be
// wound up so that a screen opens with a full stream. Its focus styles show it only while the
// focus lies above it or beside it.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gimage.h"
#include "source/game_objects/fe/feclass.h"

enum : uint32_t { FEPS_NOWINDUP = 0x1, FEPS_ONFOCUS = 0x2, FEPS_ONSIBLINGFOCUS = 0x4 };
enum { FEPARTICLE_MAX = 100 };

extern const GIONameRow FEParticle_BlendTable[];
extern const GIONameRow FEParticle_StyleTable[];

// One particle: thirteen 32-bit words.
struct FEParticleRecord {
    float x, y;    // view units from the widget's top-left corner
    float vx, vy;  // units per second
    float r, g, b, a;
    float life;   // seconds left; 0 is a free record
    float angle;  // turns
    float spin;   // turns per second
    float size;
    int32_t sequence;
};
static_assert(sizeof(FEParticleRecord) == 52, "thirteen words");

// Vectors are kept in layouts as a length and a direction in degrees: 0 along +y, 90 along +x.
struct FEPolar {
    float length, direction;
};
FEPolar FEParticle_ToPolar(float x, float y);
void FEParticle_FromPolar(const FEPolar& polar, float* x, float* y);

class FEParticle : public GImage {
public:
    GUI_DECLARE_CLASS(FEParticle, GImage)
    // Layouts know it as a widget.
    static const char* BaseClassName() { return GWidget::ClassName(); }
    static GUI* Create(GUI* parent) { return new ("FEParticle") FEParticle(parent); }
    explicit FEParticle(GUI* parent = nullptr);
    ~FEParticle() override;
    FEParticle(const FEParticle&) = delete;
    FEParticle& operator=(const FEParticle&) = delete;

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnDraw(GDC* dc) override;
    void OnBegin() override;
    void OnTimer(uint32_t id) override;
    // The focus styles are applied once a frame, before the tree is drawn.
    void OnIdle(uint32_t elapsed) override;

    // A new buffer (the particles are lost) when there is an image and a spawn rate.
    void AllocParticles();
    void Spawn();
    void Update(float dt);
    // Runs the emitter ahead, a spawn and an update per spawn period.
    void WindUp();
    void ApplyFocusStyle();

    const FEParticleRecord* GetParticles() const { return mParticles; }
    uint32_t GetUpdateTimer() const { return mUpdateTimer; }
    uint32_t GetSpawnTimer() const { return mSpawnTimer; }

    GBitmap mImage;
    int32_t mMaxParticles = 0;
    GColor mStartColor, mMidColor, mEndColor;
    float mSpawnRate = 0.0f;
    float mLife = 0.0f;
    float mMidLife = 0.5f;
    float mFadeInRate = 1.0f, mFadeOutRate = 1.0f;
    float mAngle = 0.0f, mAngleRand = 0.0f;
    float mAngleVel = 0.0f, mAngleSpread = 0.0f;
    float mAngleDrag = 0.0f;
    float mVelocity[2] = {};
    float mDrag[2] = {};
    float mAcceleration[2] = {};
    float mSpread = 0.0f;
    float mScatterX = 0.0f, mScatterY = 0.0f;
    float mStartSize = 1.0f;
    float mGrowBy = 0.0f;
    GPoint mCG;
    uint32_t mBlendMode = 0;
    int32_t mSortDir = 1;
    uint32_t mFEPStyle = 0;

private:
    void FreeParticles();
    FEParticleRecord* PickRecord();
    void Colour(FEParticleRecord& p, float u) const;
    void DrawParticle(GDC* dc, const FEParticleRecord& p, const GPoint& origin);

    float mUpdatePeriod = 1.0f / 30.0f;
    uint32_t mUpdateTimer = 0;
    uint32_t mSpawnTimer = 0;
    int32_t mSequence = 0;
    FEParticleRecord* mParticles = nullptr;
};
