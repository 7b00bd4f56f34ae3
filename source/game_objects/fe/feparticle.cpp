/*
 * Keeps a fixed pool of particles for one widget and stores its settings in layout files.
 * LoadMembers reads and clamps the settings, then allocates the pool; after that the two timers
 * call Update and Spawn, and OnDraw turns each living record into a tinted quad. These methods
 * share mParticles, which may be null. mMaxParticles serves as the length of the pool, so after a
 * change to it AllocParticles has to run before the records are used again.
 */
#include "source/game_objects/fe/feparticle.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cmn/tarn/memstd.h"
#include "cmn/tarn/vecmath.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gtimer.h"
#include "source/utilities/math/mathkrv.h"
#include "source/utilities/memory/memclass.h"

const GIONameRow FEParticle_BlendTable[] = {
    {"GDC_BLEND_NORMAL", "normal blending", GDC_BLEND_NORMAL},
    {"GDC_BLEND_ADDITIVE", "additive blending", GDC_BLEND_ADDITIVE},
    {nullptr, nullptr, 0},
};

const GIONameRow FEParticle_StyleTable[] = {
    {"FEPS_NOWINDUP", "no auto wind up", FEPS_NOWINDUP},
    {"FEPS_ONFOCUS", "visible only if ancestor is focused", FEPS_ONFOCUS},
    {"FEPS_ONSIBLINGFOCUS", "visible if sibling has focus", FEPS_ONSIBLINGFOCUS},
    {nullptr, nullptr, 0},
};

// The angle comes in turns, hence the factor 360. Passing x first measures it from +y: (10, 0)
// gives length 10 and direction 90.
FEPolar FEParticle_ToPolar(float x, float y) { return {std::sqrt(x * x + y * y), 360.0f * ang_atan2(x, y)}; }

void FEParticle_FromPolar(const FEPolar& polar, float* x, float* y) {
    *x = ang_sin(polar.direction / 360.0f) * polar.length;
    *y = ang_cos(polar.direction / 360.0f) * polar.length;
}

namespace {

// A layout that gives a length of 10 but no direction yields the vector (0, 10).
void ReadPolar(GResourceFile* file, const char* lengthKey, const char* directionKey, float* vector) {
    FEPolar polar;
    GUI_ReadFloat(file, lengthKey, polar.length, 0.0f);
    GUI_ReadFloat(file, directionKey, polar.direction, 0.0f);
    FEParticle_FromPolar(polar, &vector[0], &vector[1]);
}

void WritePolar(GResourceFile* file, const char* lengthKey, const char* directionKey, const float* vector) {
    const FEPolar polar = FEParticle_ToPolar(vector[0], vector[1]);
    GUI_WriteFloat(file, lengthKey, polar.length, 2, 0.0f);
    GUI_WriteFloat(file, directionKey, polar.direction, 2, 0.0f);
}

// Equal sequence numbers compare equal, as the sort requires.
int CompareSequence(const void* a, const void* b) {
    const int32_t x = static_cast<const FEParticleRecord*>(a)->sequence;
    const int32_t y = static_cast<const FEParticleRecord*>(b)->sequence;
    // Comparing instead of subtracting keeps the sign right even where the difference would
    // overflow.
    return (x > y) - (x < y);
}

// Alpha sits at shift 24, red at 16, green at 8 and blue at 0.
float Unit(GColor c, int shift) { return float((c.mValue >> shift) & 0xFF) / 255.0f; }
}  // namespace

FEParticle::FEParticle(GUI* parent) : GImage(parent) {
    mUpdateTimer = GUI_SetTimer(GetHandle(), mUpdatePeriod);
    // Period 0 never fires; the buffer's allocation gives it the spawn period.
    mSpawnTimer = GUI_SetTimer(GetHandle(), 0.0f);
}

FEParticle::~FEParticle() {
    FreeParticles();
    if (mUpdateTimer) GUI_KillTimer(mUpdateTimer);
    if (mSpawnTimer) GUI_KillTimer(mSpawnTimer);
}

// ---- layout --------------------------------------------------------------------------------

int FEParticle::LoadMembers(GResourceFile* file) {
    GUI_ReadBitmap(file, "FEP.mImage", mImage);
    GUI_ReadInt(file, "FEP.mMaxParticles", mMaxParticles, 0);
    // A negative count must not reach the allocator.
    if (mMaxParticles < 0) mMaxParticles = 0;
    if (mMaxParticles > FEPARTICLE_MAX) mMaxParticles = FEPARTICLE_MAX;
    GUI_ReadEnum(file, "FEP.mBlendMode", mBlendMode, FEParticle_BlendTable, GDC_BLEND_NORMAL);
    GUI_ReadFlags(file, "FEP.mFEPStyle", mFEPStyle, FEParticle_StyleTable, 0);
    GUI_ReadColor(file, "FEP.mStartColor", mStartColor, GColor(0u));
    GUI_ReadColor(file, "FEP.mMidColor", mMidColor, GColor(0u));
    GUI_ReadColor(file, "FEP.mEndColor", mEndColor, GColor(0u));
    GUI_ReadFloat(file, "FEP.mSpawnRate", mSpawnRate, 0.0f);
    GUI_ReadFloat(file, "FEP.mLife", mLife, 0.0f);
    GUI_ReadFloat(file, "FEP.mMidLife", mMidLife, 0.5f);
    // Colour divides by mMidLife and by 1 - mMidLife, so the value has to stay off both ends.
    mMidLife = Math_Clamp(mMidLife, 0.01f, 0.99f);
    GUI_ReadFloat(file, "FEP.mFadeInRate", mFadeInRate, 1.0f);
    mFadeInRate = Math_Clamp(mFadeInRate, 0.0f, 10.0f);
    GUI_ReadFloat(file, "FEP.mFadeOutRate", mFadeOutRate, 1.0f);
    // The rate is an exponent in Colour, where the base is 0 at mid-life; a negative exponent
    // would give infinity there.
    mFadeOutRate = Math_Clamp(mFadeOutRate, 0.0f, 10.0f);
    GUI_ReadFloat(file, "FEP.mAngle", mAngle, 0.0f);
    GUI_ReadFloat(file, "FEP.mAngleRand", mAngleRand, 0.0f);
    GUI_ReadFloat(file, "FEP.mAngleVel", mAngleVel, 0.0f);
    GUI_ReadFloat(file, "FEP.mAngleSpread", mAngleSpread, 0.0f);
    GUI_ReadFloat(file, "FEP.mAngleDrag", mAngleDrag, 0.0f);
    GUI_ReadFloat(file, "FEP.mStartSize", mStartSize, 0.0f);
    GUI_ReadFloat(file, "FEP.mGrowBy", mGrowBy, 0.0f);
    GUI_ReadFloat(file, "FEP.mScatterX", mScatterX, 0.0f);
    GUI_ReadFloat(file, "FEP.mScatterY", mScatterY, 0.0f);
    GUI_ReadPos(file, "FEP.mCG", mCG, GPoint(0, 0));
    ReadPolar(file, "FEP.mVelocity", "FEP.mVelocityDir", mVelocity);
    ReadPolar(file, "FEP.mDrag", "FEP.mDragDir", mDrag);
    ReadPolar(file, "FEP.mAcceleration", "FEP.mAccelerationDir", mAcceleration);
    GUI_ReadFloat(file, "FEP.mSpread", mSpread, 0.0f);
    // Without the key this becomes 0, not the 1 of the member's initializer: sequence numbers then
    // stand still and Spawn does not sort.
    GUI_ReadInt(file, "FEP.mSortDir", mSortDir, 0);
    // Must follow the reads of the image, count and spawn rate, which decide whether there is a
    // buffer and how large it is.
    AllocParticles();
    return GImage::LoadMembers(file);
}

// The defaults match those in LoadMembers key by key. They must change together, or a value left
// out as the default would read back as a different one.
int FEParticle::SaveMembers(GResourceFile* file) {
    GUI_WriteBitmap(file, "FEP.mImage", mImage);
    GUI_WriteInt(file, "FEP.mMaxParticles", mMaxParticles, 0);
    GUI_WriteEnum(file, "FEP.mBlendMode", mBlendMode, FEParticle_BlendTable, GDC_BLEND_NORMAL);
    GUI_WriteFlags(file, "FEP.mFEPStyle", mFEPStyle, FEParticle_StyleTable, 0);
    GUI_WriteColor(file, "FEP.mStartColor", mStartColor, GColor(0u));
    GUI_WriteColor(file, "FEP.mMidColor", mMidColor, GColor(0u));
    GUI_WriteColor(file, "FEP.mEndColor", mEndColor, GColor(0u));
    GUI_WriteFloat(file, "FEP.mSpawnRate", mSpawnRate, 2, 0.0f);
    GUI_WriteFloat(file, "FEP.mLife", mLife, 2, 0.0f);
    GUI_WriteFloat(file, "FEP.mMidLife", mMidLife, 2, 0.5f);
    GUI_WriteFloat(file, "FEP.mFadeInRate", mFadeInRate, 2, 1.0f);
    GUI_WriteFloat(file, "FEP.mFadeOutRate", mFadeOutRate, 2, 1.0f);
    GUI_WriteFloat(file, "FEP.mAngle", mAngle, 2, 0.0f);
    GUI_WriteFloat(file, "FEP.mAngleRand", mAngleRand, 2, 0.0f);
    GUI_WriteFloat(file, "FEP.mAngleVel", mAngleVel, 2, 0.0f);
    GUI_WriteFloat(file, "FEP.mAngleSpread", mAngleSpread, 2, 0.0f);
    GUI_WriteFloat(file, "FEP.mAngleDrag", mAngleDrag, 2, 0.0f);
    GUI_WriteFloat(file, "FEP.mStartSize", mStartSize, 2, 0.0f);
    GUI_WriteFloat(file, "FEP.mGrowBy", mGrowBy, 2, 0.0f);
    GUI_WriteFloat(file, "FEP.mScatterX", mScatterX, 2, 0.0f);
    GUI_WriteFloat(file, "FEP.mScatterY", mScatterY, 2, 0.0f);
    GUI_WritePos(file, "FEP.mCG", mCG, GPoint(0, 0));
    WritePolar(file, "FEP.mVelocity", "FEP.mVelocityDir", mVelocity);
    WritePolar(file, "FEP.mDrag", "FEP.mDragDir", mDrag);
    WritePolar(file, "FEP.mAcceleration", "FEP.mAccelerationDir", mAcceleration);
    GUI_WriteFloat(file, "FEP.mSpread", mSpread, 2, 0.0f);
    GUI_WriteInt(file, "FEP.mSortDir", mSortDir, 0);
    return GImage::SaveMembers(file);
}

// ---- the buffer ----------------------------------------------------------------------------

void FEParticle::FreeParticles() {
    if (mParticles) MEM_free(mParticles);
    mParticles = nullptr;
}

void FEParticle::AllocParticles() {
    FreeParticles();
    // The old buffer is already gone here. The spawn timer keeps its earlier period, but Spawn
    // ignores the ticks while mParticles is null.
    if (!mImage.GetHandle() || mSpawnRate == 0.0f || mMaxParticles <= 0) return;
    const int32_t bytes = int32_t(sizeof(FEParticleRecord)) * mMaxParticles;
    mParticles = static_cast<FEParticleRecord*>(MEM_tryalloc("FEParticle", bytes, uint32_t(CLASS_UI)));
    if (!mParticles) return;
    std::memset(mParticles, 0, size_t(bytes));
    GUI_SetTimerPeriod(mSpawnTimer, 1.0f / mSpawnRate);
}

// ---- life ----------------------------------------------------------------------------------

FEParticleRecord* FEParticle::PickRecord() {
    // Needs a buffer of at least one record. The first free record wins; with none free it is the
    // one with the least life, the lowest index on a tie.
    FEParticleRecord* least = &mParticles[0];
    for (int i = 0; i < mMaxParticles; ++i) {
        if (mParticles[i].life == 0.0f) return &mParticles[i];
        if (mParticles[i].life < least->life) least = &mParticles[i];
    }
    return least;
}

void FEParticle::Spawn() {
    if (!mParticles) return;
    FEParticleRecord& p = *PickRecord();
    std::memset(&p, 0, sizeof(p));
    p.life = mLife;
    // Taking 0.5 off the draw centres the scatter, so mScatterX is the full width of the birth
    // area. The integer halving puts a width of 21 at 10.
    p.x = float(mBounds.width / 2) + (Math_RandUnit() - 0.5f) * mScatterX;
    p.y = float(mBounds.height / 2) + (Math_RandUnit() - 0.5f) * mScatterY;
    p.vx = mVelocity[0];
    p.vy = mVelocity[1];
    // The turn is made in polar form so that the speed is kept. A spread of 30 means up to 15
    // degrees either way.
    if (mSpread != 0.0f) {
        FEPolar polar = FEParticle_ToPolar(p.vx, p.vy);
        polar.direction += (Math_RandUnit() - 0.5f) * mSpread;
        FEParticle_FromPolar(polar, &p.vx, &p.vy);
    }
    p.r = Unit(mStartColor, 16);
    p.g = Unit(mStartColor, 8);
    p.b = Unit(mStartColor, 0);
    p.a = Unit(mStartColor, 24);
    // Degrees become turns. The random part is added on one side only, while that of the spin
    // below is centred on mAngleVel.
    p.angle = mAngle / 360.0f + Math_RandUnit() * mAngleRand / 360.0f;
    p.size = mStartSize;
    p.spin = mAngleVel / 360.0f + (Math_RandUnit() - 0.5f) * mAngleSpread / 360.0f;
    p.sequence = mSequence;
    // A direction of 1 numbers births 0, 1, 2, so newer records sort later; -1 gives 0, -1, -2 and
    // the reverse. The sort moves records, so p no longer names the new particle after it.
    mSequence += mSortDir;
    // Records are drawn in the order of their sequence numbers.
    if (mSortDir != 0) std::qsort(mParticles, size_t(mMaxParticles), sizeof(FEParticleRecord), CompareSequence);
}

// Start to mid colour before the mid-life point, mid to end colour after it.
void FEParticle::Colour(FEParticleRecord& p, float u) const {
    const GColor* from;
    const GColor* to;
    float k;
    if (u >= mMidLife) {
        // k is the share of the end colour. With mMidLife 0.5, u 0.75 and a rate of 2 it is 0.5
        // squared, or 0.25. A rate of 0 gives 1 throughout, since std::pow(0, 0) is 1, and the end
        // colour holds from mid-life on.
        k = std::pow((u - mMidLife) / (1.0f - mMidLife), mFadeOutRate);
        from = &mMidColor;
        to = &mEndColor;
    } else {
        // Here k is the share of the start colour and falls from 1 at birth: with mMidLife 0.5 and
        // a rate of 1, u 0.25 gives 0.5.
        k = std::pow(1.0f - u / mMidLife, mFadeInRate);
        from = &mMidColor;
        to = &mStartColor;
    }
    p.r = k * Unit(*to, 16) + (1.0f - k) * Unit(*from, 16);
    p.g = k * Unit(*to, 8) + (1.0f - k) * Unit(*from, 8);
    p.b = k * Unit(*to, 0) + (1.0f - k) * Unit(*from, 0);
    p.a = k * Unit(*to, 24) + (1.0f - k) * Unit(*from, 24);
}

void FEParticle::Update(float dt) {
    if (!mParticles || mLife == 0.0f) return;
    for (int i = 0; i < mMaxParticles; ++i) {
        FEParticleRecord& p = mParticles[i];
        if (p.life == 0.0f) continue;
        // The colour belongs to the age before this step, so the first update after birth still
        // shows the start colour.
        Colour(p, 1.0f - p.life / mLife);
        p.vx += dt * mAcceleration[0];
        p.vy += dt * mAcceleration[1];
        // Drag takes a share of the speed, each axis by itself: at 0.5, a vx of 8 loses 1 in a
        // step of 0.25 s. The position below uses the velocity after drag.
        p.vx -= mDrag[0] * p.vx * dt;
        p.vy -= mDrag[1] * p.vy * dt;
        p.x += dt * p.vx;
        p.y += dt * p.vy;
        p.spin -= mAngleDrag * p.spin * dt;
        p.angle += dt * p.spin;
        p.size += dt * mGrowBy;
        p.life -= dt;
        // A free record is recognised by a life of exactly 0. Left negative, the record would go
        // on moving and being drawn.
        if (p.life < 0.0f) p.life = 0.0f;
    }
}

void FEParticle::WindUp() {
    if (!mMaxParticles || mSpawnRate == 0.0f || mLife == 0.0f) return;
    const float dt = 1.0f / mSpawnRate;
    int steps = 0;
    // Spawn and Update are called directly, so this needs neither the timers nor a visible widget.
    // Without a buffer both return at once, and mMaxParticles caps the steps.
    for (float t = 0.0f; t < mSpawnRate * mLife && steps < mMaxParticles; t += dt, ++steps) {
        Spawn();
        Update(dt);
    }
}

// ---- the GUI -------------------------------------------------------------------------------

void FEParticle::OnBegin() {
    GImage::OnBegin();
    if (!(mFEPStyle & FEPS_NOWINDUP)) WindUp();
    // Starts hidden; the next OnIdle shows it if the focus fits.
    if (mFEPStyle & (FEPS_ONFOCUS | FEPS_ONSIBLINGFOCUS)) Show(false);
}

void FEParticle::OnTimer(uint32_t id) {
    // Ticks are dropped while hidden, so particles neither move nor age and carry on from the same
    // state when shown again.
    if (!IsVisibleInTree()) return;
    if (id == mUpdateTimer)
        Update(mUpdatePeriod);
    else if (id == mSpawnTimer)
        Spawn();
}

void FEParticle::ApplyFocusStyle() {
    // Without a focus style the visibility is left alone; with one, each idle pass overrides
    // whatever Show was given elsewhere.
    if (!(mFEPStyle & (FEPS_ONFOCUS | FEPS_ONSIBLINGFOCUS))) return;
    const GUI* focus = GUI_FromHandle(GUI_GetFocus());
    bool shown = false;
    if (focus && (mFEPStyle & FEPS_ONFOCUS) && HasAncestor(focus)) shown = true;
    // The parent is tested first because two widgets without one would otherwise match, null
    // against null.
    if (focus && (mFEPStyle & FEPS_ONSIBLINGFOCUS) && focus != this && GetParent() && focus->GetParent() == GetParent())
        shown = true;
    Show(shown);
}

void FEParticle::OnIdle(uint32_t elapsed) {
    ApplyFocusStyle();
    GImage::OnIdle(elapsed);
}

void FEParticle::DrawParticle(GDC* dc, const FEParticleRecord& p, const GPoint& origin) {
    const GRect& rect = mImage.GetRect();
    const float hw = float(rect.width) * p.size / 2.0f;
    const float hh = float(rect.height) * p.size / 2.0f;
    const float c = ang_cos(p.angle), s = ang_sin(p.angle);
    // The mCG offset is scaled and turned with the image: at angle 0 it adds size times (x, y), at
    // a quarter turn size times (y, -x). The cast cuts the centre to whole units before the
    // corners are placed.
    const float cx = float(int32_t(float(origin.x) + p.x + p.size * (c * float(mCG.x) + s * float(mCG.y))));
    const float cy = float(int32_t(float(origin.y) + p.y + p.size * (c * float(mCG.y) - s * float(mCG.x))));
    auto corner = [](float x, float y) { return GPoint(int32_t(std::lround(x)), int32_t(std::lround(y))); };
    // At angle 0 the corners run top left, top right, bottom right, bottom left, so the quad's
    // outline does not cross itself.
    const GPoint a = corner(cx - c * hw - s * hh, cy + s * hw - c * hh);
    const GPoint b = corner(cx + c * hw - s * hh, cy - s * hw - c * hh);
    const GPoint d = corner(cx + c * hw + s * hh, cy - s * hw + c * hh);
    const GPoint e = corner(cx - c * hw + s * hh, cy + s * hw + c * hh);
    const GColor colour(uint8_t(int32_t(255.0f * p.a)), uint8_t(int32_t(255.0f * p.r)), uint8_t(int32_t(255.0f * p.g)),
                        uint8_t(int32_t(255.0f * p.b)));
    dc->DrawShapeQuad(mImage.GetHandle(), a, b, d, e, colour, int(mBlendMode));
}

void FEParticle::OnDraw(GDC* dc) {
    if (mParticles) {
        const GRect& view = dc->GetViewRect();
        const GPoint origin(view.x, view.y);
        // Buffer order is the drawing order, which is why Spawn sorts the records themselves.
        for (int i = 0; i < mMaxParticles; ++i)
            if (mParticles[i].life != 0.0f) DrawParticle(dc, mParticles[i], origin);
    }
    GImage::OnDraw(dc);
}
