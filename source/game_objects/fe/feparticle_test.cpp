/*
 * Tests the emitter inside a small widget tree, with a recording draw context in place of a
 * screen. Most tests call Make for a working emitter, then either step it by hand with Spawn and
 * Update or let Frames deliver timer events. Results are read from the particle records, or from
 * the recorded draw calls through Quads. Fields that Make leaves alone keep their in-class
 * initializers, such as mSortDir 1 and mMidLife 0.5, unlike after LoadMembers.
 */
#include "source/game_objects/fe/feparticle.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cmn/tarn/rand.h"
#include "libs/plexa/include/gui/gdc.h"
#include "source/game_objects/fe/fewidgettest_test.h"

namespace feparticle_test {

// An emitter in a panel on a root, on a 20 x 10 area at (100, 50), its image "spark" 8 x 4.
class FEParticleTest : public FEWidgetTest {
public:
    GUI* root = nullptr;
    GWidget* panel = nullptr;
    FEParticle* emitter = nullptr;

    void SetUp() override {
        FEWidgetTest::SetUp();
        // A fixed seed makes the random draws in Spawn repeat from run to run.
        RAND_seed(7);
        dc->AddShape("spark", 8, 4);
        root = new GUI;
        root->ModifyStyle(GS_HIDE | GS_DISABLE, 0);
        root->SetBounds(GRect(0, 0, 640, 480));
        panel = new GWidget(root);
        panel->ModifyStyle(GS_HIDE | GS_DISABLE, 0);
        panel->SetBounds(GRect(0, 0, 640, 480));
        emitter = new FEParticle(panel);
        emitter->SetBounds(GRect(100, 50, 20, 10));
    }
    void TearDown() override {
        DropFocus();
        root->End();
        delete root;
        FEWidgetTest::TearDown();
    }
    // A working emitter: an image, a buffer of max records, the rate and the life.
    void Make(int max, float rate, float life) {
        // The image and the fields have to be in place before AllocParticles, which makes no
        // buffer without an image, a rate and a count.
        ASSERT_EQ(emitter->mImage.Load(GUIStr("spark")), GUI_OK);
        emitter->mMaxParticles = max;
        emitter->mSpawnRate = rate;
        emitter->mLife = life;
        emitter->AllocParticles();
        ASSERT_NE(emitter->GetParticles(), nullptr);
    }
    // The pointers lead into the emitter's own buffer: AllocParticles frees it, and Spawn may
    // reorder it under them.
    std::vector<const FEParticleRecord*> Alive() const {
        std::vector<const FEParticleRecord*> alive;
        for (int i = 0; i < emitter->mMaxParticles; ++i)
            if (emitter->GetParticles()[i].life != 0.0f) alive.push_back(&emitter->GetParticles()[i]);
        return alive;
    }
    // The corners, colour and blend of every quad a frame draws.
    std::vector<std::string> Quads() {
        dc->calls.clear();
        root->Render(dc, GUI_RENDER_LAYOUT);
        std::vector<std::string> quads;
        // "DrawShapeQuad" and its space take 14 characters, so the search from 14 finds the space
        // after the first argument. The image is thus left out of the text compared.
        for (const std::string& call : dc->calls)
            if (call.rfind("DrawShapeQuad", 0) == 0) quads.push_back(call.substr(call.find(' ', 14) + 1));
        return quads;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Tick(1);
            GUI_ProcessEvents();
        }
    }
};

TEST_F(FEParticleTest, LayoutKeysAreClampedAndVectorsArePolar) {
    struct Case {
        const char* key;
        const char* value;
    };
    MapFile file;
    // The first four values lie outside their ranges. The acceleration has no direction key, so it
    // should point along +y.
    for (const Case& c : {Case{"FEP.mMidLife", "0"}, Case{"FEP.mFadeInRate", "20"}, Case{"FEP.mFadeOutRate", "-1"},
                          Case{"FEP.mMaxParticles", "-5"}, Case{"FEP.mVelocity", "10"}, Case{"FEP.mVelocityDir", "90"},
                          Case{"FEP.mAcceleration", "10"}, Case{"FEP.mBlendMode", "GDC_BLEND_ADDITIVE"},
                          Case{"FEP.mFEPStyle", "FEPS_NOWINDUP|FEPS_ONFOCUS"}, Case{"FEP.mImage", "spark"},
                          Case{"FEP.mSpawnRate", "5"}})
        file.values[c.key] = c.value;
    emitter->LoadMembers(&file);
    EXPECT_FLOAT_EQ(emitter->mMidLife, 0.01f);
    EXPECT_FLOAT_EQ(emitter->mFadeInRate, 10.0f);
    EXPECT_FLOAT_EQ(emitter->mFadeOutRate, 0.0f);
    EXPECT_EQ(emitter->mMaxParticles, 0);
    EXPECT_EQ(emitter->GetParticles(), nullptr) << "no records, no buffer";
    EXPECT_NEAR(emitter->mVelocity[0], 10.0f, 1e-4f);
    EXPECT_NEAR(emitter->mVelocity[1], 0.0f, 1e-4f);
    EXPECT_NEAR(emitter->mAcceleration[0], 0.0f, 1e-4f);
    EXPECT_NEAR(emitter->mAcceleration[1], 10.0f, 1e-4f);
    EXPECT_EQ(emitter->mBlendMode, uint32_t(GDC_BLEND_ADDITIVE));
    EXPECT_EQ(emitter->mFEPStyle, FEPS_NOWINDUP | FEPS_ONFOCUS);
    // The key is missing, so the reader's 0 replaces the member's initial 1.
    EXPECT_EQ(emitter->mSortDir, 0);
    EXPECT_FLOAT_EQ(emitter->mStartSize, 0.0f) << "a missing key gives the reader's default";

    file.values["FEP.mMaxParticles"] = "500";
    emitter->LoadMembers(&file);
    EXPECT_EQ(emitter->mMaxParticles, FEPARTICLE_MAX);
    EXPECT_NE(emitter->GetParticles(), nullptr);
    // The reload frees the buffer of the load before it, then stops at the zero rate without
    // making another.
    file.values.erase("FEP.mSpawnRate");
    emitter->LoadMembers(&file);
    EXPECT_EQ(emitter->GetParticles(), nullptr) << "no spawn rate, no buffer";

    // What is saved is the clamped state: 100 and 0.01, not the 500 and 0 that the layout held.
    MapFile saved;
    emitter->SaveMembers(&saved);
    EXPECT_EQ(saved.values["FEP.mVelocity"], "10.00");
    EXPECT_EQ(saved.values["FEP.mVelocityDir"], "90.00");
    EXPECT_EQ(saved.values["FEP.mAcceleration"], "10.00");
    EXPECT_EQ(saved.values.count("FEP.mAccelerationDir"), 0u) << "direction 0 is the default";
    EXPECT_EQ(saved.values["FEP.mMidLife"], "0.01");
    EXPECT_EQ(saved.values["FEP.mMaxParticles"], "100");
}

TEST_F(FEParticleTest, ANewParticleTakesAFreeRecordOrTheOneWithTheLeastLife) {
    Make(3, 10.0f, 1.0f);
    for (int i = 0; i < 3; ++i) {
        emitter->Spawn();
        emitter->Update(0.25f);
    }
    // Lives 0.25, 0.5, 0.75 with sequences 0, 1, 2.
    emitter->Spawn();
    std::multiset<float> lives;
    std::set<int> sequences;
    for (const FEParticleRecord* p : Alive()) {
        lives.insert(p->life);
        sequences.insert(p->sequence);
    }
    // Steps of 0.25 are exact in binary, so the lives can be compared without a tolerance. The
    // particle with 0.25 left has given way to the new one.
    EXPECT_EQ(lives, (std::multiset<float>{0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(sequences, (std::set<int>{1, 2, 3}));
    // Born at the centre without scatter.
    const FEParticleRecord& newest = emitter->GetParticles()[2];
    // With mSortDir 1 the sort leaves sequences 1, 2, 3 in order, so the newest is last.
    EXPECT_EQ(newest.sequence, 3);
    EXPECT_FLOAT_EQ(newest.x, 10.0f);
    EXPECT_FLOAT_EQ(newest.y, 5.0f);
}

TEST_F(FEParticleTest, ColoursFollowTheCurvesAroundMidLife) {
    Make(1, 10.0f, 1.0f);
    emitter->mStartColor = GColor(0xFFFF0000u);
    emitter->mMidColor = GColor(0xFF00FF00u);
    emitter->mEndColor = GColor(0x000000FFu);
    emitter->mVelocity[0] = 8.0f;
    struct Case {
        float fadeOut;
        float u;  // of the step whose colour is read
        float r, g, b, a;
    };
    const Case cases[] = {
        {1.0f, 0.25f, 0.5f, 0.5f, 0.0f, 1.0f}, {1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 1.0f},
        {1.0f, 0.75f, 0.0f, 0.5f, 0.5f, 0.5f}, {2.0f, 0.75f, 0.0f, 0.75f, 0.25f, 0.75f},
    };
    // With a single record each Spawn takes over record 0, living or not. In the cases with u 0.75
    // the fourth step ends the life, yet the record keeps its last colour and position, so both
    // can still be read.
    for (const Case& c : cases) {
        emitter->mFadeOutRate = c.fadeOut;
        emitter->Spawn();
        // Each step colours by the life before it, then moves on a quarter.
        for (float u = 0.0f; u <= c.u; u += 0.25f) emitter->Update(0.25f);
        const FEParticleRecord& p = emitter->GetParticles()[0];
        EXPECT_NEAR(p.r, c.r, 1e-5f) << c.u << " " << c.fadeOut;
        EXPECT_NEAR(p.g, c.g, 1e-5f) << c.u << " " << c.fadeOut;
        EXPECT_NEAR(p.b, c.b, 1e-5f) << c.u << " " << c.fadeOut;
        EXPECT_NEAR(p.a, c.a, 1e-5f) << c.u << " " << c.fadeOut;
        EXPECT_NEAR(p.x, 10.0f + 8.0f * (c.u + 0.25f), 1e-4f);
    }
}

TEST_F(FEParticleTest, QuadsFollowSizeCentreAndColourAndNewestFirstWithSortDirMinusOne) {
    Make(3, 10.0f, 1.0f);
    emitter->mStartColor = GColor(0x80FF4020u);
    emitter->mStartSize = 2.0f;
    emitter->mCG = GPoint(1, 2);
    emitter->mSortDir = -1;
    // The births are numbered 0, -1 and -2, and the sort puts the smallest first.
    for (int i = 0; i < 3; ++i) emitter->Spawn();
    EXPECT_EQ(emitter->GetParticles()[0].sequence, -2) << "the newest record comes first";
    EXPECT_EQ(emitter->GetParticles()[2].sequence, 0);

    // Changing the direction does not reorder the buffer; it takes effect at the next Spawn.
    emitter->mSortDir = 1;
    emitter->mBlendMode = GDC_BLEND_ADDITIVE;
    const std::vector<std::string> quads = Quads();
    // Centre (100 + 10 + 2 x 1, 50 + 5 + 2 x 2); half sizes 8 and 4.
    const std::string quad = "104,55 120,55 120,63 104,63 80ff4020 1";
    EXPECT_EQ(quads, (std::vector<std::string>{quad, quad, quad}));

    // A quarter turn about the centre (110, 55) stands the image on its side.
    emitter->mAngle = 90.0f;
    emitter->mCG = GPoint(0, 0);
    // All three lives are equal, so record 0 is replaced. The counter stands at -3, which sorts
    // before the -1 and 0 that remain, so the new particle is drawn first. The older two keep
    // angle 0, since the angle is set at birth.
    emitter->Spawn();
    EXPECT_EQ(Quads().front(), "106,63 106,47 114,47 114,63 80ff4020 1");
}

TEST_F(FEParticleTest, TheFocusStylesShowItOnlyBelowOrBesideTheFocus) {
    Make(1, 10.0f, 1.0f);
    GWidget* sibling = new GWidget(panel);
    sibling->ModifyStyle(GS_HIDE | GS_DISABLE, 0);
    root->ModifyStyle(0, GS_TAB);
    panel->ModifyStyle(0, GS_TAB);
    emitter->mFEPStyle = FEPS_ONFOCUS;
    // OnBegin hides an emitter with a focus style, before any idle pass has looked at the focus.
    root->Begin();
    EXPECT_FALSE(emitter->IsVisible());
    struct Case {
        uint32_t style;
        GUI* focus;
        bool shown;
    };
    // The root row shows that any ancestor counts, not just the parent. With both styles set, one
    // match is enough.
    const Case cases[] = {
        {FEPS_ONFOCUS, nullptr, false},        {FEPS_ONFOCUS, panel, true},
        {FEPS_ONFOCUS, root, true},            {FEPS_ONFOCUS, sibling, false},
        {FEPS_ONSIBLINGFOCUS, sibling, true},  {FEPS_ONSIBLINGFOCUS, panel, false},
        {FEPS_ONSIBLINGFOCUS | FEPS_ONFOCUS, panel, true},
    };
    for (const Case& c : cases) {
        emitter->mFEPStyle = c.style;
        DropFocus();
        if (c.focus) {
            c.focus->SetFocus();
            ASSERT_TRUE(c.focus->HasFocus());
        }
        emitter->OnIdle(1);
        EXPECT_EQ(emitter->IsVisible(), c.shown) << c.style << " " << (c.focus ? c.focus->GetClassName() : "none");
    }
}

TEST_F(FEParticleTest, TheTimersMoveAndBearOnlyWhileShownAndAtMostOneBirthAFrame) {
    // The rate asks for a birth every millisecond, far more often than frames come, and a life of
    // 10 s lets none die during the test.
    Make(100, 1000.0f, 10.0f);
    emitter->mFEPStyle = FEPS_NOWINDUP;
    emitter->mVelocity[0] = 30.0f;
    root->Begin();
    EXPECT_TRUE(Alive().empty());
    Frames(12);
    const size_t born = Alive().size();
    EXPECT_GE(born, 10u);
    EXPECT_LE(born, 12u);
    const float x = emitter->GetParticles()[0].x;
    EXPECT_GT(x, 10.0f);

    // Hiding the parent is enough to stop the emitter, as OnTimer looks at the whole tree.
    panel->Show(false);
    Frames(24);
    EXPECT_EQ(Alive().size(), born);
    EXPECT_EQ(emitter->GetParticles()[0].x, x);
    panel->Show(true);
    Frames(12);
    EXPECT_GT(Alive().size(), born);
    EXPECT_GT(emitter->GetParticles()[0].x, x);
}

TEST_F(FEParticleTest, TheWindUpOpensWithAFullStream) {
    // The wind-up takes 64 steps of 0.125 s. A particle lasts eight updates and each birth is
    // followed by one, so seven are left alive, the youngest at 0.875. The limit of 100 records is
    // not reached.
    Make(100, 8.0f, 1.0f);
    root->Begin();
    std::vector<float> lives;
    for (const FEParticleRecord* p : Alive()) lives.push_back(p->life);
    std::sort(lives.begin(), lives.end());
    EXPECT_EQ(lives, (std::vector<float>{0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f}));
}

TEST_F(FEParticleTest, WithoutImageOrSpawnRateNothingIsBornOrDrawn) {
    emitter->mMaxParticles = 10;
    emitter->mSpawnRate = 10.0f;
    emitter->mLife = 1.0f;
    emitter->AllocParticles();  // no image
    EXPECT_EQ(emitter->GetParticles(), nullptr);
    // The count, rate and life are all set, so WindUp does enter its loop; the null buffer alone
    // makes these calls do nothing.
    emitter->Spawn();
    emitter->Update(0.5f);
    emitter->WindUp();
    ASSERT_EQ(emitter->mImage.Load(GUIStr("spark")), GUI_OK);
    emitter->mSpawnRate = 0.0f;
    emitter->AllocParticles();
    EXPECT_EQ(emitter->GetParticles(), nullptr);
    dc->calls.clear();
    emitter->OnDraw(dc);
    EXPECT_TRUE(dc->calls.empty());
}

}  // namespace feparticle_test
