/*
 * Tests bitmaps, animations, fonts, 3D entities and the 3D stacks against a recording context. The
 * context logs calls as text, which Take hands over and empties, and keeps a reference count for
 * shapes and animations, so the tests can compare both the calls made and the references left.
 * Error output is gathered in printed and asserts. The order inside a test matters, since later
 * steps go on with the objects and logs of earlier ones.
 */
#include <string>

#include "libs/plexa/include/gui/gbitmap.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gdc3d.h"
#include "libs/plexa/include/gui/gfont.h"
#include "libs/plexa/source/gdcrecord.h"
#include "libs/plexa/source/guitest.h"

namespace gbitmap_test {

class GBitmapTest : public GuiDCTest {};

TEST_F(GBitmapTest, CopiesTakeTheirOwnReferenceAndSameHandlesCallNothing) {
    const uint32_t star = dc->AddShape("star", 16, 8);
    {
        GBitmap a;
        ASSERT_EQ(a.Load(GUIStr("star")), GUI_OK);
        EXPECT_EQ(a.GetHandle(), star);
        EXPECT_EQ(a.GetRect(), GRect(0, 0, 16, 8));
        dc->calls.clear();
        // Self-assignment must leave the log empty, or the Take below would show more than the one
        // duplicate.
        a = a;
        GBitmap b(a);
        EXPECT_EQ(dc->Take(), "DuplicateShape " + std::to_string(star));
        EXPECT_EQ(b.GetRect(), GRect(0, 0, 16, 8));
        b = a;  // the same handle
        EXPECT_EQ(dc->Take(), "");
        EXPECT_EQ(dc->shapes[star].refs, 2);
    }
    // Both bitmaps have gone out of scope, each giving back its own reference.
    EXPECT_EQ(dc->Take(), "ReleaseShape " + std::to_string(star) + " | ReleaseShape " + std::to_string(star));
    EXPECT_EQ(dc->shapes[star].refs, 0);
}

TEST_F(GBitmapTest, FailedLoadsReportTheNameAndWhatIsKept) {
    GBitmap bitmap;
    EXPECT_EQ(bitmap.Load(GUIStr("nothing")), GUI_INVALID_HANDLE);
    EXPECT_TRUE(printed.starts_with("GBitmap: missing resource: nothing\nGUI Error: GUI_INVALID_HANDLE")) << printed;
    EXPECT_EQ(bitmap.GetHandle(), 0u);

    const uint32_t star = dc->AddShape("star", 4, 4);
    dc->metricsFail = true;
    printed.clear();
    EXPECT_EQ(bitmap.Load(GUIStr("star")), GUI_INTERNAL_ERROR);
    EXPECT_TRUE(printed.starts_with("GBitmap: no shape metrics: star\nGUI Error: GUI_INTERNAL_ERROR")) << printed;
    // The shape was loaded before its metrics failed, and the bitmap keeps it.
    EXPECT_EQ(bitmap.GetHandle(), star);
    dc->metricsFail = false;

    dc->ReleaseCurrent();
    EXPECT_EQ(bitmap.Load(GUIStr("star")), GUI_NODRAWCONTEXT);
    dc->MakeCurrent();
}

TEST_F(GBitmapTest, AnimationsLoadStepAndKeepForeignFrames) {
    const uint32_t walk = dc->AddAnim("walk", 4, 10, 20);
    GAnim anim;
    // An unknown animation is quiet, unlike an unknown bitmap.
    EXPECT_EQ(anim.Load(GUIStr("unknown"), 0), GUI_OK);
    EXPECT_EQ(anim.GetHandle(), 0u);
    EXPECT_EQ(printed, "");

    ASSERT_EQ(anim.Load(GUIStr("walk"), 1), GUI_OK);
    EXPECT_EQ(anim.GetHandle(), walk);
    EXPECT_EQ(anim.GetFrameCount(), 4);
    EXPECT_EQ(anim.GetCurrentFrame(), 1);
    EXPECT_EQ(anim.GetFrameBitmap().GetRect(), GRect(0, 0, 10, 20));
    // Just past the end and just before the start; a refused index leaves the current frame alone.
    for (int32_t bad : {4, -1}) {
        EXPECT_FALSE(anim.SetFrame(bad));
        EXPECT_EQ(anim.GetCurrentFrame(), 1);
    }
    EXPECT_TRUE(anim.SetFrame(3));
    EXPECT_EQ(anim.GetCurrentFrame(), 3);

    GAnim copy(anim);
    EXPECT_EQ(copy.GetCurrentFrame(), 3);
    EXPECT_EQ(dc->anims[walk].refs, 2);

    // A frame bitmap set from elsewhere survives the animation's release.
    const uint32_t star = dc->AddShape("star", 4, 4);
    GBitmap foreign;
    foreign.Load(GUIStr("star"));
    copy.GetFrameBitmap() = foreign;
    copy.Release();
    EXPECT_EQ(copy.GetFrameBitmap().GetHandle(), star);
    EXPECT_EQ(copy.GetCurrentFrame(), -1);
}

TEST_F(GBitmapTest, FontsLoadByNameAndMeasureUnderTheirOwnSelection) {
    const uint32_t small = dc->AddFont("small");
    GFont font;
    EXPECT_EQ(font.Load(GUIStr("small")), GUI_OK);
    EXPECT_EQ(font.GetHandle(), small);
    // Selects font 0 first, so the log shows that measuring puts the earlier selection back.
    dc->SelectFont(0);
    dc->calls.clear();
    GRect extent;
    font.GetTextExtent(GUIStr("abc"), extent);
    EXPECT_EQ(dc->Take(), "SelectFont " + std::to_string(small) + " | GetTextExtent abc | SelectFont 0");
    EXPECT_EQ(extent.width, 24);

    GFont copy(font);
    copy.Release();
    // Copying and releasing a font calls nothing in the context, unlike bitmaps.
    EXPECT_EQ(dc->Take(), "");
    EXPECT_EQ(font.Load(GUIStr("large")), GUI_INVALID_NAME);
    // The failed load does not keep the font loaded before.
    EXPECT_EQ(font.GetHandle(), 0u);
}

TEST_F(GBitmapTest, EntitiesDoNothingWithoutAnExtension) {
    G3DEntity entity;
    // A drawing context is current, yet without its 3D extension the answer is GUI_NODRAWCONTEXT
    // all the same.
    EXPECT_EQ(entity.Load(GUIStr("car")), GUI_NODRAWCONTEXT);
    EXPECT_EQ(entity.GetPropertyCount(), 0u);
    EXPECT_EQ(entity.GetPropertyId(0), 0u);
    GUIStr name;
    GVariant value;
    EXPECT_FALSE(entity.GetPropertyName(1, name));
    EXPECT_FALSE(entity.GetPropertyValue(1, value));
    entity.SetPropertyValue(1, value);
    EXPECT_TRUE(entity.GetName().IsEmpty());
    EXPECT_EQ(dc->Take(), "");
}

// The stacks alone; the entity slots answer nothing.
class Stacks3D : public GDC3D {
public:
    void SetEntityProperty(uint32_t, const GVariant&) override {}
    bool GetEntityProperty(uint32_t, GVariant&) override { return false; }
    bool GetEntityPropertyName(uint32_t, GUIStr&) override { return false; }
    uint32_t GetEntityPropertyCount(uint32_t) override { return 0; }
    uint32_t GetEntityPropertyId(uint32_t, uint32_t) override { return 0; }
    uint32_t LoadEntity(const char*) override { return 0; }
    uint32_t DuplicateEntity(uint32_t) override { return 0; }
    void ReleaseEntity(uint32_t) override {}
    GUIStr GetEntityName(uint32_t) override { return GUIStr(); }
};

TEST_F(GBitmapTest, ExtensionStacksReportOverflowAndUnderflow) {
    Stacks3D stacks;
    EXPECT_EQ(stacks.GetFOV(), 0.0f);
    EXPECT_EQ(stacks.GetTranslation().x, 0.0f);
    // Fills the stack to the brim with w from 0 to GDC3D_STACK_DEPTH - 1; a full stack is no error
    // yet.
    for (int i = 0; i < GDC3D_STACK_DEPTH; ++i) stacks.PushRotation(Quaternion(0, 0, 0, float(i)));
    EXPECT_EQ(asserts, "");
    stacks.PushRotation(Quaternion(0, 0, 0, 99.0f));
    EXPECT_NE(asserts.find("GDC3D Error: rotation stack overflow"), std::string::npos) << asserts;
    EXPECT_EQ(stacks.GetRotationDepth(), uint32_t(GDC3D_STACK_DEPTH));
    // The refused push of 99 changed nothing: the top is still the last one that fitted, 31.
    EXPECT_EQ(stacks.GetRotation().w, 31.0f);

    // Popping an empty stack is reported through printed, where overflow went to asserts, and the
    // report names the stack's index.
    struct Case {
        void (GDC3D::*pop)();
        const char* name;
    } cases[] = {{&GDC3D::PopTranslation, "mTransI"}, {&GDC3D::PopFOV, "mFOVI"}};
    for (const Case& c : cases) {
        printed.clear();
        (stacks.*c.pop)();
        EXPECT_NE(printed.find(c.name), std::string::npos) << printed;
    }
    // The underflow left the stack usable.
    stacks.PushFOV(0.5f);
    EXPECT_EQ(stacks.GetFOV(), 0.5f);
}

}  // namespace gbitmap_test
