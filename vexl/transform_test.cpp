/*
 * Checks the matrix class against hand-worked points and against Product, a separate
 * double-precision multiplication, so that the library's own product is not its own judge. Most
 * cases start from Sample, whose unequal scales and angles make a swapped row, axis or order
 * visible. Messages the library prints are read back through Reports(), which the tests compare by
 * exact text and order. Tolerances are 0 where values are merely copied and wider where float
 * rounding builds up.
 */
#include "vexl/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "vexl/testenv_test.h"

namespace transform_test {

using namespace vexltest;
using Vexl::Transform;

// Reference product in double precision: row vectors, a applied first.
Transform Product(const Transform& a, const Transform& b) {
    // The result is a separate matrix, so either operand may be passed twice. Sums run in double,
    // leaving one rounding per element at the final cast.
    Transform r(Transform::kClear);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += (double)a.m[i * 4 + k] * b.m[k * 4 + j];
            r.m[i * 4 + j] = (float)s;
        }
    return r;
}

// A tolerance of 0 demands equal values, though 0 and -0 still match. Both arrays must hold at
// least n floats.
void ExpectNear(const float* got, const float* want, int n, float tolerance = 1e-5f) {
    for (int i = 0; i < n; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "element " << i;
}

Transform Sample() {
    // An affine transform with rotation, non-uniform scale and translation.
    Transform t;
    // The scales multiply to 1.5, the determinant that the inversion test expects. Tests also call
    // this again to get a fresh copy to compare with.
    t.BuildScaleEulerTrans(2.0f, 0.5f, 1.5f, 30.0f, -45.0f, 60.0f, 3.0f, -4.0f, 5.0f);
    return t;
}

class TransformTest : public Env {};

// The four-float and three-float constructors sit side by side, which pins down that the argument
// count alone separates scale from translation.
TEST_F(TransformTest, Constructors) {
    struct Case {
        Transform t;
        float want[16];
    } cases[] = {
        {Transform(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {Transform(2, 3, 4, 5), {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5}},
        {Transform(7, 8, 9), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1}},
        {Transform(Transform::kClear), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) ExpectNear(c.t.m, c.want, 16, 0.0f);
}

// The first three cases fix the sense of a positive turn: about z, x goes to y; about x, y goes to
// z; about y, z goes to x. A sign slip in one pair of elements fails at least one of them.
TEST_F(TransformTest, BuildRotateTurnsPointsAboutTheAxis) {
    struct Case {
        float degrees, axis[3], point[3], want[3];
    } cases[] = {
        {90, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {90, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {90, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {180, {0, 2, 0}, {1, 0, 0}, {-1, 0, 0}},  // the axis is normalised
        {-90, {0, 0, 5}, {0, 1, 0}, {1, 0, 0}},
        {0, {0, 0, 0}, {1, 2, 3}, {1, 2, 3}},  // no turn needs no axis
    };
    for (const Case& c : cases) {
        // Starting from the cleared matrix shows that BuildRotate sets the diagonal and the last
        // row itself and does not rely on an identity being there.
        Transform t(Transform::kClear);
        t.BuildRotate(c.degrees, c.axis[0], c.axis[1], c.axis[2]);
        float out[3];
        t.TransformPoint(c.point, out);
        ExpectNear(out, c.want, 3);
        EXPECT_EQ(t.m[15], 1.0f);
        EXPECT_EQ(t.m[12], 0.0f);
    }
    // Covers the last case too: zero degrees with a zero axis must stay silent, unlike the 30
    // degree call below.
    EXPECT_TRUE(Reports().empty());

    Transform t(Transform::kClear);
    t.BuildRotate(30, 0, 0, 0);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], "zero length in BuildRotate\n");
    ExpectNear(t.m, Transform().m, 16, 0.0f);  // survives as the identity
}

TEST_F(TransformTest, ScaleEulerTransComposesXThenYThenZ) {
    const float s[3] = {2.0f, 0.5f, 1.5f}, r[3] = {30.0f, -45.0f, 60.0f};
    Transform rx, ry, rz;
    rx.BuildRotate(r[0], 1, 0, 0);
    ry.BuildRotate(r[1], 0, 1, 0);
    rz.BuildRotate(r[2], 0, 0, 1);
    // The scale stands leftmost, so it acts first, followed by the turns about x, y and z. Another
    // order would give a different matrix, as the scales are unequal.
    Transform want = Product(Product(Product(Transform(s[0], s[1], s[2], 1), rx), ry), rz);
    // Every factor has a zero translation row, so the offset can simply be written into the
    // finished product.
    want.m[12] = 3.0f;
    want.m[13] = -4.0f;
    want.m[14] = 5.0f;
    ExpectNear(Sample().m, want.m, 16);
}

TEST_F(TransformTest, QuaternionsMatchAxisRotations) {
    const float axis[3] = {0.48f, 0.6f, 0.64f};  // unit length
    const float degrees = 70.0f;
    // A quaternion holds half the angle: 70 degrees becomes 35, and dividing by 360 instead of 180
    // does the halving and the change to radians together.
    float half = degrees * 3.14159265f / 360.0f;
    float q[4] = {axis[0] * std::sin(half), axis[1] * std::sin(half), axis[2] * std::sin(half), std::cos(half)};
    const float t4[4] = {1, 2, 3, 1};
    Transform fromQuat;
    fromQuat.BuildQuatTrans(q, t4);
    Transform fromAxis;
    fromAxis.BuildRotate(degrees, axis[0], axis[1], axis[2]);
    fromAxis.m[12] = 1;
    fromAxis.m[13] = 2;
    fromAxis.m[14] = 3;
    ExpectNear(fromQuat.m, fromAxis.m, 16);

    float back[4], trans[4];
    fromQuat.ExtractQuatTrans(back, trans);
    // A quaternion and its negative mean the same turn, so comparing elements needs a known sign.
    // At 70 degrees the trace is about 1.68, which takes the branch that returns a positive w, as
    // in q.
    ExpectNear(back, q, 4);
    ExpectNear(trans, t4, 4, 0.0f);
}

// Half turns put the trace at -1 and pick the other three branches.
TEST_F(TransformTest, ExtractQuatTransCoversEveryBranch) {
    // Zero degrees has trace 3 and takes the first branch. Each half turn has 1 on the diagonal at
    // its axis and -1 elsewhere, so that axis is picked and comes back as +1.
    struct Case {
        float degrees, axis[3], want[4];
    } cases[] = {
        {0, {0, 0, 1}, {0, 0, 0, 1}},
        {180, {0, 0, 1}, {0, 0, 1, 0}},
        {180, {0, 1, 0}, {0, 1, 0, 0}},
        {180, {1, 0, 0}, {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Transform t;
        t.BuildRotate(c.degrees, c.axis[0], c.axis[1], c.axis[2]);
        float q[4], trans[4];
        t.ExtractQuatTrans(q, trans);
        ExpectNear(q, c.want, 4);
    }
}

TEST_F(TransformTest, ProductsApplyInTheirOrder) {
    Transform a = Sample();
    Transform b;
    // A skew axis and an offset on two axes make a x b differ from b x a, so swapped operands
    // cannot pass.
    b.BuildRotate(25.0f, 1, 2, 3);
    b.m[12] = -1.0f;
    b.m[14] = 2.0f;

    Transform out;
    a.PostMult(b, &out);
    ExpectNear(out.m, Product(a, b).m, 16, 1e-4f);

    Transform pre = a;
    pre.PreMult(b);
    ExpectNear(pre.m, Product(b, a).m, 16, 1e-4f);

    Transform squared = a;
    // Both operands and the destination are one matrix here; writing any element early would spoil
    // the later ones.
    squared.PostMultInPlace(squared);
    ExpectNear(squared.m, Product(a, a).m, 16, 1e-4f);

    Transform aliased = b;
    // The destination is the second operand, the other way in which a product could overwrite its
    // own input.
    Transform::Multiply(a, aliased, &aliased);
    ExpectNear(aliased.m, Product(a, b).m, 16, 1e-4f);
}

TEST_F(TransformTest, PostAndPreStepsOrderTheirEffects) {
    // The quarter turn takes (1, 0, 0) to (0, 1, 0). A Post step acts on that result: moving by x
    // gives (1, 1, 0). A Pre step acts before the turn: the point becomes (2, 0, 0) and ends at
    // (0, 2, 0). PreRotate about x leaves the point alone, so only the turn shows.
    struct Case {
        const char* name;
        std::function<void(Transform&)> step;
        float want[3];  // the point (1, 0, 0) through a quarter turn about z and the step
    } cases[] = {
        {"PostTranslate", [](Transform& t) { t.PostTranslate(1, 0, 0); }, {1, 1, 0}},
        {"PreTranslate", [](Transform& t) { t.PreTranslate(1, 0, 0); }, {0, 2, 0}},
        {"PostScale", [](Transform& t) { t.PostScale(3, 2, 1, 1); }, {0, 2, 0}},
        {"PostRotate", [](Transform& t) { t.PostRotate(90, 0, 0, 1); }, {-1, 0, 0}},
        {"PreRotate", [](Transform& t) { t.PreRotate(90, 1, 0, 0); }, {0, 1, 0}},
        {"PostRotTrans",
         [](Transform& t) {
             const float rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, tr[3] = {0, 0, 4};
             t.PostRotTrans(rot, tr);
         },
         {0, 1, 4}},
    };
    const float p[3] = {1, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform t;
        t.BuildRotate(90, 0, 0, 1);
        c.step(t);
        float out[3];
        t.TransformPoint(p, out);
        ExpectNear(out, c.want, 3);
    }
}

TEST_F(TransformTest, BuildFromAxesKeepsTheDirectionAndSquaresTheRest) {
    // The direction has length 2 and must keep it in row 2. Up leans along z: up x direction is
    // (6, 0, 0), normalised to x, and direction x that gives (0, 2, 0), normalised to y, so the
    // lean of 0.5 is gone.
    const float dir[3] = {0, 0, 2}, up[3] = {0, 3, 0.5f};
    Transform t;
    t.BuildFromAxes(dir, up, 8, 4);
    const float want[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    ExpectNear(t.m, want, 16);

    Transform post;
    post.BuildRotate(90, 0, 0, 1);
    // Taken before PostAxes changes post, as the expected value needs the old matrix.
    Transform expected = Product(post, t);
    post.PostAxes(dir, up, 8, 4);
    ExpectNear(post.m, expected.m, 16);
}

TEST_F(TransformTest, InvertUndoesAndLeavesNearSingularAlone) {
    Transform a = Sample();
    Transform inv(Transform::kClear);
    float det = a.Invert(&inv);
    // Turns have determinant 1 and the translation adds nothing, so only the three scales count.
    EXPECT_NEAR(det, 2.0f * 0.5f * 1.5f, 1e-5f);
    ExpectNear(Product(a, inv).m, Transform().m, 16, 1e-5f);

    // The determinant, 0.000005, lies inside the refused range. It must still be returned, while
    // the destination keeps its translation of 9, 9, 9.
    Transform tiny(0.000005f, 1, 1, 1);
    Transform untouched(9, 9, 9);
    EXPECT_NEAR(tiny.Invert(&untouched), 0.000005f, 1e-9f);
    ExpectNear(untouched.m, Transform(9, 9, 9).m, 16, 0.0f);
}

TEST_F(TransformTest, TransposeAndAddScaled) {
    Transform a = Sample();
    Transform t;
    a.TransposeTo(&t);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(t.m[i * 4 + j], a.m[j * 4 + i]);
    t.Transpose();
    ExpectNear(t.m, a.m, 16, 0.0f);

    Transform sum(Transform::kClear);
    // Marks column 3 so that any write to it shows. With b all ones and a factor of 2, the other
    // elements become 2, the fives stay, and element 15 stays 1 instead of reaching 3.
    sum.m[3] = sum.m[7] = sum.m[11] = 5.0f;
    Transform b(Transform::kClear);
    for (float& e : b.m) e = 1.0f;
    sum.AddScaled(2.0f, b);
    const float want[16] = {2, 2, 2, 5, 2, 2, 2, 5, 2, 2, 2, 5, 2, 2, 2, 1};
    ExpectNear(sum.m, want, 16, 0.0f);
}

TEST_F(TransformTest, ArrayTransformsWalkTheirStrides) {
    Transform t = Sample();
    struct Padded {
        float v[4];
        float pad[4];
    };
    static_assert(sizeof(Padded) == 32);
    // The third point has w = 0. The point transforms must ignore that and still add the
    // translation, while the four-element ones must leave it out.
    const float points[3][4] = {{1, 2, 3, 1}, {-4, 0.5f, 2, 1}, {0, 0, -7, 0}};
    Padded src[3], dst[3];
    // A known byte pattern in the destination reveals writes beyond the three floats of a result.
    std::memset(dst, 0x7F, sizeof(dst));
    for (int i = 0; i < 3; ++i) {
        std::memcpy(src[i].v, points[i], sizeof(points[i]));
        // A wrong stride would pick up these 99s and miss the expected results by far.
        for (float& p : src[i].pad) p = 99.0f;
    }
    float packed3[9], packed4[12];
    for (int i = 0; i < 3; ++i) std::memcpy(&packed3[i * 3], points[i], 12);
    for (int i = 0; i < 3; ++i) std::memcpy(&packed4[i * 4], points[i], 16);

    // Each point by hand: the row-vector product.
    auto apply = [&](const float* p, float w, float* out, int n) {
        for (int c = 0; c < n; ++c) out[c] = p[0] * t.m[c] + p[1] * t.m[4 + c] + p[2] * t.m[8 + c] + w * t.m[12 + c];
    };

    float out3[9], out4[12];
    t.TransformPoints(3, packed3, out3);
    t.TransformPoints(3, src[0].v, 32, dst[0].v, 32);
    for (int i = 0; i < 3; ++i) {
        float want[3];
        apply(points[i], 1.0f, want, 3);
        ExpectNear(&out3[i * 3], want, 3, 1e-4f);
        ExpectNear(dst[i].v, want, 3, 1e-4f);
        uint32_t bits;
        // Compared as bits, so that the check is on the untouched bytes and not on a float value.
        std::memcpy(&bits, &dst[i].v[3], 4);
        EXPECT_EQ(bits, 0x7F7F7F7Fu);  // past the element: untouched
    }

    // Passes 0 for both strides through the long overload, which must behave as packed.
    t.TransformVectors4(3, packed4, 0, out4, 0);
    for (int i = 0; i < 3; ++i) {
        float want[4];
        apply(points[i], points[i][3], want, 4);
        ExpectNear(&out4[i * 4], want, 4, 1e-4f);
    }
    // Mixes a 32-byte source stride with a packed destination, so the two strides must be stepped
    // separately.
    t.TransformPointsTo4(3, src[0].v, 32, out4, 0);
    for (int i = 0; i < 3; ++i) {
        float want[4];
        apply(points[i], 1.0f, want, 4);
        ExpectNear(&out4[i * 4], want, 4, 1e-4f);
    }
    t.TransformVectors4To3(3, packed4, out3);
    for (int i = 0; i < 3; ++i) {
        float want[3];
        apply(points[i], points[i][3], want, 3);
        ExpectNear(&out3[i * 3], want, 3, 1e-4f);
    }
}

// Each call lacks one or more arguments. The reports must match in text, number and order, which
// shows that two missing arguments give two messages from one call.
TEST_F(TransformTest, MissingArgumentsAreReported) {
    struct Case {
        std::function<void(Transform&)> call;
        std::vector<std::string> reports;
    } cases[] = {
        {[](Transform& t) { t.BuildMatrix(nullptr); }, {"Transform::BuildMatrix - whereisyourmatrix?\n"}},
        {[](Transform& t) { t.PostMult(Transform(), nullptr); }, {"Const PostMult requires destination\n"}},
        {[](Transform& t) { t.BuildRotTrans(nullptr, nullptr); },
         {"Transform::BuildRotTrans - no Rotation?\n", "Transform::BuildRotTrans - no Translation?\n"}},
        {[](Transform& t) {
             float r[9];
             t.ExtractRotTrans(r, nullptr);
         },
         {"Transform::BuildRotTrans - no Translation?\n"}},
        {[](Transform& t) { t.ExtractQuatTrans(nullptr, nullptr); },
         {"Transform::ExtractQuatTrans - no return quaternion\n", "Transform::ExtractQuatTrans - no return translation\n"}},
    };
    for (const Case& c : cases) {
        // Reports pile up across calls, so each case starts from an empty list.
        Reports().clear();
        Transform t = Sample();
        c.call(t);
        EXPECT_EQ(Reports(), c.reports);
        // Not one of these refused or partly refused calls may alter the matrix it was made on.
        ExpectNear(t.m, Sample().m, 16, 0.0f);
    }
}

}  // namespace transform_test
