/*
 * Checks the batch transform engine and the projection helpers against results worked out by hand.
 * Tests register local arrays, call the engine with stage flags, then compare the returned flags,
 * the written values and the sentinels that must survive. Engine registers and projection set-up
 * are process-wide, so the fixture resets both around every test. Tests of failed assertions also
 * hook message boxes, which lets execution continue past them while the texts are collected.
 */
#include "cmn/tarn/xform.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/tarn/rmproj.h"
#include "cmn/tarn/vecmath.h"
#include "port/win/win.h"

namespace xform_test {

// Every register empty and a 640 x 480 projection, before and after each test.
class Xform : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    // Tests register pointers to their own local arrays, which are gone by now, so the registers
    // must be emptied before another test runs. The hook captures this fixture and must not
    // outlive it.
    void TearDown() override {
        Reset();
        Win_SetMessageBoxHook(nullptr);
    }
    static void Reset() {
        xf_setmatrix(nullptr);
        xf_settranslation(nullptr);
        xf_setinstride(12);
        xf_setoutstride(32);
        xf_setindices(nullptr);
        xf_setviewout(nullptr);
        xf_setoutcodes(nullptr);
        xf_setrepeatcounts(nullptr);
        xf_setrepeatout(nullptr);
        xf_setrepeatoutcodes(nullptr);
        // Near 1 and far 500 are what the expected depths rest on: depth = (z - 1) / 499.
        proj_setup(0, 0, 640, 480, 1.0f, 500.0f, 0.125f, 0.1f);
    }
    // Boxes raised while the test runs, answered Ignore.
    void CatchBoxes() {
        boxes_.clear();
        // Answering Ignore lets the code after a failed assertion run, so a test can check its
        // results too.
        Win_SetMessageBoxHook([this](const MsgBoxInfo& b) {
            boxes_.push_back(b.text);
            return IDIGNORE;
        });
    }
    bool BoxMentions(const std::string& text) const {
        for (const auto& b : boxes_)
            if (b.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> boxes_;
};

// A quarter turn about z: (x, y, z) becomes (-y, x, z).
const float kRotZ[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
const float kMove[3] = {10, 20, 30};

TEST_F(Xform, ProjectionSetUpValues) {
    proj_setup(0, 0, 640, 480, 1.0f, 500.0f, 0.125f, 0.1f);
    // Half the size less half a pixel: 640 / 2 - 0.5 = 319.5.
    EXPECT_EQ(proj_constants.centrex, 319.5f);
    EXPECT_EQ(proj_constants.centrey, 239.5f);
    EXPECT_EQ(proj_constants.scalex, 319.5f);
    // Compared as bits, so even a last-digit rounding difference in 1 / (far - near) fails.
    EXPECT_EQ(std::bit_cast<uint32_t>(proj_constants.depthscale), std::bit_cast<uint32_t>(1.0f / 499.0f));
    EXPECT_EQ(proj_bounds.right, 640.0f);
    EXPECT_EQ(proj_bounds.bottom, 480.0f);
    EXPECT_EQ(proj_bounds.maxrdepth, 1.0f);
    EXPECT_EQ(proj_bounds.maxdepth, 1.0f);

    // Odd sizes halve as integers; square pixels give equal scales.
    proj_setupsquare(10, 20, 101, 51, 2.0f, 100.0f, 0.1f);
    // 101 / 2 is 50 in integers, so 10 + 50 - 0.5 = 59.5; likewise 20 + 25 - 0.5 = 44.5.
    EXPECT_EQ(proj_constants.centrex, 59.5f);
    EXPECT_EQ(proj_constants.centrey, 44.5f);
    float tanx = proj_constants.sinx / proj_constants.cosx, tany = proj_constants.siny / proj_constants.cosy;
    EXPECT_NEAR(tany / tanx, 51.0f / 101.0f, 1e-6f);
    // The largest 1/z belongs to the near plane: 1 / 2.
    EXPECT_EQ(proj_bounds.maxrdepth, 0.5f);
}

TEST_F(Xform, ProjectionSetUpAssertsThenGoesOn) {
    CatchBoxes();
    // Five arguments each break one check: width 0, near 0.001, far below near, x angle 0 and y
    // angle 0.3, above 89/360 (about 0.247). The height is valid, so its message must stay absent.
    proj_setup(0, 0, 0, 480, 0.001f, 0.0005f, 0.0f, 0.3f);
    for (const char* text : {"width != 0", "xbangle >= 1.0f/360.0f", "ybangle <= 89.0f/360.0f",
                             "zclipnear > 0.01f", "zclipfar > zclipnear"})
        EXPECT_TRUE(BoxMentions(text)) << text;
    EXPECT_FALSE(BoxMentions("height != 0"));
    EXPECT_EQ(proj_constants.nearz, 0.001f);  // the set-up still ran
}

TEST_F(Xform, MissingRegistrationsDropTheirStages) {
    const float in[6] = {1, 2, 3, 4, 5, 6};
    float out[16];
    std::fill(out, out + 16, -1.0f);
    // No matrix: nothing remains, nothing is written.
    EXPECT_EQ(xf_points(XF_ROTATE, 2, in, out), 0u);
    for (float f : out) EXPECT_EQ(f, -1.0f);
    // No matrix: the translation still runs.
    xf_settranslation(kMove);
    // Rotation lacks a matrix and clip codes lack an output array, so only the translation flag
    // comes back.
    EXPECT_EQ(xf_points(XF_ROTATE | XF_TRANSLATE | XF_OUTCODES, 2, in, out), uint32_t(XF_TRANSLATE));
    EXPECT_EQ(out[0], 11.0f);
    // The default output stride of 32 bytes is 8 floats, so this is z of the second vertex: 6 +
    // 30.
    EXPECT_EQ(out[8 + 2], 36.0f);
    xf_setmatrix(kRotZ);
    EXPECT_EQ(xf_points(XF_ROTATE | XF_TRANSLATE, 1, in, out), uint32_t(XF_ROTATE | XF_TRANSLATE));
    // (1, 2, 3) turns into (-2, 1, 3) and then moves to (8, 21, 33). Translating first would give
    // x = -22.
    EXPECT_EQ(out[0], 8.0f);
    EXPECT_EQ(out[1], 21.0f);
    EXPECT_EQ(out[2], 33.0f);
}

TEST_F(Xform, CountBelowOneOrNullArrayDoesNothing) {
    xf_setmatrix(kRotZ);
    const float in[3] = {1, 2, 3};
    float out[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(xf_points(XF_ROTATE, 0, in, out), 0u);
    EXPECT_EQ(xf_points(XF_ROTATE, -5, in, out), 0u);
    EXPECT_EQ(xf_points(XF_ROTATE, 1, nullptr, out), 0u);
    EXPECT_EQ(xf_points(XF_ROTATE, 1, in, nullptr), 0u);
    for (float f : out) EXPECT_EQ(f, -1.0f);
}

TEST_F(Xform, ZeroStrideMeansTheDefaultAgain) {
    xf_setmatrix(kRotZ);
    const float in[6] = {1, 0, 0, 0, 1, 0};
    float out[16] = {};
    xf_setinstride(0);
    xf_setoutstride(0);
    EXPECT_EQ(xf_points(XF_ROTATE, 2, in, out), uint32_t(XF_ROTATE));
    EXPECT_EQ(out[8 + 0], -1.0f);  // second vertex 32 bytes on, from the point 12 bytes on
    // The setter returns the previous value, which shows that 0 was stored as the default 12.
    EXPECT_EQ(xf_setinstride(12), 12);
    EXPECT_EQ(xf_setoutstride(32), 32);
}

TEST_F(Xform, ProjectionOfPoints) {
    const float in[3] = {2, 1, 4};
    // Four floats are enough in spite of the 32-byte stride, because a single projected vertex
    // writes only 16 bytes.
    float v[4];
    EXPECT_EQ(xf_points(XF_PROJECT, 1, in, v), uint32_t(XF_PROJECT));
    EXPECT_EQ(v[0], 2 * 319.5f * 0.25f + 319.5f);
    // Screen y grows downwards, so a positive y is subtracted from the centre.
    EXPECT_EQ(v[1], 239.5f - 1 * proj_constants.scaley * 0.25f);
    EXPECT_EQ(v[2], 3.0f * proj_constants.depthscale);
    EXPECT_EQ(v[3], 0.25f);

    // The view point is kept only with a view output.
    float view[3] = {};
    EXPECT_EQ(xf_points(XF_PROJECT | XF_KEEPVIEW, 1, in, v), uint32_t(XF_PROJECT));
    xf_setviewout(view);
    xf_settranslation(kMove);
    EXPECT_EQ(xf_points(XF_TRANSLATE | XF_PROJECT | XF_KEEPVIEW, 1, in, v),
              uint32_t(XF_TRANSLATE | XF_PROJECT | XF_KEEPVIEW));
    // The view output receives the point after translation and before projection: 2 + 10 and 4 +
    // 30.
    EXPECT_EQ(view[0], 12.0f);
    EXPECT_EQ(view[2], 34.0f);
    EXPECT_EQ(v[3], 1.0f / 34.0f);

    float sx, sy, depth, rdepth;
    uint8_t code = 0xFF;
    // The translation is still registered, but this call projects the point as given: 1/z is 1/4,
    // not 1/34.
    proj_point(in, &sx, &sy, &depth, &rdepth, &code);
    EXPECT_EQ(sx, 2 * 319.5f * 0.25f + 319.5f);
    EXPECT_EQ(rdepth, 0.25f);
    EXPECT_EQ(code, 0);
    float dir[3];
    // Unprojecting yields a direction scaled to z = 1, so (2, 1, 4) comes back as (0.5, 0.25, 1).
    proj_unproject(sx, sy, dir);
    EXPECT_NEAR(dir[0], 0.5f, 1e-6f);
    EXPECT_NEAR(dir[1], 0.25f, 1e-6f);
    EXPECT_EQ(dir[2], 1.0f);
}

TEST_F(Xform, DepthExactlyZero) {
    const float in[3] = {1, 1, 0.0f};
    const float zero[3] = {0, 0, 0};
    float v[4];
    xf_points(XF_PROJECT, 1, in, v);
    EXPECT_EQ(v[3], 100000.0f);
    xf_settranslation(zero);
    xf_points(XF_TRANSLATE | XF_PROJECT, 1, in, v);
    EXPECT_EQ(v[3], 10000.0f);
    // Negative zero compares equal to 0.0f, so replacing the engine's test with a plain float
    // comparison would change this result.
    const float negzero[3] = {1, 1, -0.0f};  // only +0.0 is caught
    xf_points(XF_PROJECT, 1, negzero, v);
    EXPECT_EQ(v[3], -INFINITY);
}

TEST_F(Xform, ClipCodes) {
    // Vertices: screen x, screen y, depth, 1/z.
    struct {
        float v[4];
        uint8_t code;
    } const cases[] = {
        {{320, 240, 0.5f, 0.1f}, 0},
        {{-1, 240, 0.5f, 0.1f}, OC_LEFT},
        {{641, 240, 0.5f, 0.1f}, OC_RIGHT},
        {{320, -3, 0.5f, 0.1f}, OC_TOP},
        {{320, 481, 0.5f, 0.1f}, OC_BOTTOM},
        {{700, 500, 0.5f, 0.1f}, OC_RIGHT | OC_BOTTOM},
        {{320, 240, -0.01f, 2.0f}, OC_NEAR},
        {{320, 240, 1.0f, 0.002f}, OC_FAR},
        {{-5, 240, 1.5f, 0.001f}, OC_LEFT | OC_FAR},
        // Behind the eye, mirrored into the screen: near and all four side bits.
        {{320, 240, -0.5f, -0.25f}, 0x3D},
        {{-5, 240, -0.5f, -0.25f}, 0x3D & ~OC_LEFT},
    };
    // A negative 1/z flips the four side bits: a vertex inside the screen gets all four, and one
    // at x = -5 gets all but OC_LEFT. Depth exactly 1.0 already counts as far.
    for (const auto& c : cases) {
        uint8_t code = 0xFF;
        proj_outcode(c.v, &code);
        EXPECT_EQ(code, c.code) << c.v[0] << ", " << c.v[1] << ", " << c.v[2] << ", " << c.v[3];
    }
    uint8_t code;
    const float behind[4] = {-5, 240, -0.5f, -0.25f};
    // This variant reports near alone here, although x = -5 is off the left edge; for the far
    // vertex below it still adds the side bits.
    proj_outcodedepth(behind, &code);
    EXPECT_EQ(code, OC_NEAR);
    const float far[4] = {-5, 500, 1.0f, 0.002f};
    proj_outcodedepth(far, &code);
    EXPECT_EQ(code, OC_FAR | OC_LEFT | OC_BOTTOM);
    // Looks at the screen position only, so the same vertex loses its far bit.
    proj_outcode2d(far, &code);
    EXPECT_EQ(code, OC_LEFT | OC_BOTTOM);

    // A point behind the eye through the engine.
    const float p[3] = {0.1f, 0.1f, -4.0f};
    // Null is accepted for results the caller does not want.
    proj_point(p, nullptr, nullptr, nullptr, nullptr, &code);
    EXPECT_EQ(code, 0x3D);
}

TEST_F(Xform, OutCodesAloneUseTheVerticesAlreadyThere) {
    // Two ready-made vertices 8 floats apart; the second lies left of the screen. The zero input
    // points must not affect the codes.
    float out[16] = {320, 240, 0.5f, 0.1f, 0, 0, 0, 0, -1, 240, 0.5f, 0.1f};
    const float in[6] = {};
    uint8_t codes[2] = {0xFF, 0xFF};
    EXPECT_EQ(xf_points(XF_OUTCODES, 2, in, out), 0u);  // no clip-code output registered
    EXPECT_EQ(codes[0], 0xFF);
    xf_setoutcodes(codes);
    EXPECT_EQ(xf_points(XF_OUTCODES, 2, in, out), uint32_t(XF_OUTCODES));
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], OC_LEFT);
    EXPECT_EQ(out[8], -1.0f);
}

TEST_F(Xform, IndexedWorksOnlyOnListedPoints) {
    const float in[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const uint32_t indices[2] = {2, 0};
    float out[24];
    std::fill(out, out + 24, -9.0f);
    uint8_t codes[3] = {0xEE, 0xEE, 0xEE};
    xf_setmatrix(kRotZ);
    xf_setoutcodes(codes);
    // No index list: XF_INDEXED is dropped and the points run in order.
    EXPECT_EQ(xf_points(XF_INDEXED | XF_ROTATE, 1, in, out), uint32_t(XF_ROTATE));
    EXPECT_EQ(out[1], 1.0f);
    std::fill(out, out + 24, -9.0f);
    xf_setindices(indices);
    // An index selects both the input point and the output slot: entry 2 writes at float 16 and
    // codes[2], not at the next free place.
    EXPECT_EQ(xf_points(XF_INDEXED | XF_ROTATE | XF_PROJECT | XF_OUTCODES, 2, in, out),
              uint32_t(XF_INDEXED | XF_ROTATE | XF_PROJECT | XF_OUTCODES));
    EXPECT_EQ(out[16 + 3], 1.0f);  // vertex 2 is (0, 0, 1) projected
    EXPECT_EQ(out[8], -9.0f);      // vertex 1 untouched
    EXPECT_EQ(codes[1], 0xEE);
    EXPECT_EQ(codes[2], 0);
    // Point 0 turns into (0, 1, 0). Its screen y is 239.5 - scaley * 10000, far above the top,
    // while x stays at the centre.
    EXPECT_EQ(codes[0], OC_NEAR | OC_TOP);  // (0, 1, 0) lies at depth 0: 1/z is taken as 10000
}

TEST_F(Xform, RepeatCopiesVerticesAndCodes) {
    const float in[6] = {1, 2, 3, -4, 5, 6};
    // Two copies of vertex 0 and one of vertex 1 make three output vertices, 24 floats at the
    // default stride. The fourth clip code is a sentinel.
    const int32_t counts[2] = {2, 1};
    float out[16], copies[24];
    std::fill(copies, copies + 24, -9.0f);
    uint8_t codes[2], copyCodes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    xf_setrepeatcounts(counts);
    xf_setrepeatout(copies);
    xf_setoutcodes(codes);
    // Clip codes with repeat need somewhere to copy the codes to.
    EXPECT_EQ(xf_points(XF_PROJECT | XF_OUTCODES | XF_REPEAT, 2, in, out), uint32_t(XF_PROJECT | XF_OUTCODES));
    // The whole repeat stage was dropped, so the vertices were not copied either.
    EXPECT_EQ(copies[0], -9.0f);
    xf_setrepeatoutcodes(copyCodes);
    EXPECT_EQ(xf_points(XF_PROJECT | XF_OUTCODES | XF_REPEAT, 2, in, out),
              uint32_t(XF_PROJECT | XF_OUTCODES | XF_REPEAT));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(copies[k], out[k]);
        EXPECT_EQ(copies[8 + k], out[k]);
        EXPECT_EQ(copies[16 + k], out[8 + k]);
    }
    EXPECT_EQ(copyCodes[0], codes[0]);
    EXPECT_EQ(copyCodes[1], codes[0]);
    EXPECT_EQ(copyCodes[2], codes[1]);
    EXPECT_EQ(copyCodes[3], 0xEE);
    // Repeat works only on sequential arrays.
    const uint32_t indices[1] = {0};
    xf_setindices(indices);
    // Every repeat array is still registered; the index list alone rules the stage out.
    EXPECT_EQ(xf_points(XF_INDEXED | XF_PROJECT | XF_REPEAT, 1, in, out), uint32_t(XF_INDEXED | XF_PROJECT));
}

TEST_F(Xform, ArrayWrappersRestoreTheRegisters) {
    const float other[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    xf_setmatrix(other);
    // An unusual stride and a different matrix make it visible if a wrapper uses or loses the
    // caller's registers.
    xf_setoutstride(20);

    float pts[6] = {1, 2, 3, 4, 5, 6};
    v3rotatearray(2, pts, kRotZ, pts);  // in place
    const float rotated[6] = {-2, 1, 3, -5, 4, 6};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pts[i], rotated[i]);

    float out[12];
    // A stride of 24 bytes puts the second vertex at float 6. (-2, 1, 3) turns into (-1, -2, 3)
    // and moves to (9, 18, 33).
    v3transformarray(2, rotated, kRotZ, kMove, out, 24);
    EXPECT_EQ(out[0], 9.0f);
    EXPECT_EQ(out[1], 18.0f);
    EXPECT_EQ(out[6 + 2], 36.0f);
    float dflt[16];
    v3transformarray(2, rotated, kRotZ, kMove, dflt, 0);
    EXPECT_EQ(dflt[8 + 0], 6.0f);

    // Each setter hands back what the wrappers left behind: the caller's matrix, no translation
    // and stride 20.
    EXPECT_EQ(xf_setmatrix(nullptr), other);
    EXPECT_EQ(xf_settranslation(nullptr), nullptr);
    EXPECT_EQ(xf_setoutstride(32), 20);
}

TEST_F(Xform, TransformArrayInPlaceAssertsAndGoesOn) {
    CatchBoxes();
    float pts[8] = {1, 2, 3, 0, 0, 0, 0, 0};
    // One point still comes out right in place: x = -2 + 10 = 8. With more points, 32-byte output
    // steps would run over 12-byte inputs not yet read.
    v3transformarray(1, pts, kRotZ, kMove, pts, 0);
    EXPECT_TRUE(BoxMentions("(void *)p != (void *)result"));
    EXPECT_EQ(pts[0], 8.0f);
}

}  // namespace xform_test
