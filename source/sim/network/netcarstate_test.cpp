/*
 * Pins down the packed car state: which bits each value becomes, what is lost on the way, and
 * where each byte lies on the wire. Most cases pack a nearly still car with one value changed,
 * compare the raw fields, then decode them and compare again. The expected numbers are exact
 * wherever the fixed-point form holds them exactly. The last test covers the matrix and quaternion
 * conversions that packing and decoding rely on.
 */
#include "source/sim/network/netcarstate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "source/utilities/math/mathkrv.h"

namespace netcarstate_test {

// Everything not set here is zero, velocities and flags included, so a test sees only the values
// it changes.
CarNetState Still(float x, float y, float z) {
    CarNetState s{};
    s.time = 100;
    s.position[0] = x;
    s.position[1] = y;
    s.position[2] = z;
    s.orientation[0] = s.orientation[4] = s.orientation[8] = 1.0f;
    return s;
}

TEST(PackCarState, PacksPositionsAsSignAndFixedPoint) {
    // The whole part keeps 15 bits: 40000 - 32768 is 7232, and 70000 - 65536 is 4464. The two
    // smallest values separate the steps: 255.5 ties to the even 256, giving fraction 1, while
    // 3/512 is 384, whose 1.5 steps of 1/256 are cut to 1.
    const struct {
        float value;
        uint16_t whole;
        uint8_t fraction;
        float unpacked;
    } cases[] = {
        {-3.5f, 0x8003, 0x80, -3.5f},
        {40000.0f, 7232, 0, 7232.0f},  // no clamp: the low 15 whole bits
        {70000.0f, 4464, 0, 4464.0f},  // past 2^32 in 1/65536
        {255.5f / 65536.0f, 0, 1, 1.0f / 256.0f},  // rounded to 1/65536, then cut to 1/256
        {3.0f / 512.0f, 0, 1, 1.0f / 256.0f},
    };
    for (const auto& c : cases) {
        const PackedCarState p = PackCarState(Still(c.value, 0, 0));
        EXPECT_EQ(p.position[0], c.whole) << c.value;
        EXPECT_EQ(p.positionFraction[0], c.fraction) << c.value;
        EXPECT_EQ(CarNetStateQueue::DecodeState(p).position[0], c.unpacked) << c.value;
    }
}

TEST(PackCarState, PacksVelocitiesWithSaturation) {
    const struct {
        float value;
        uint8_t whole;
        uint8_t fraction;
        float unpacked;
    } cases[] = {
        {200.0f, 127, 255, 127.0f + 255.0f / 256.0f},
        {-200.0f, 0xFF, 255, -(127.0f + 255.0f / 256.0f)},
        {-0.001f, 0x80, 0, -0.0f},
        {2.25f, 2, 64, 2.25f},
    };
    for (const auto& c : cases) {
        CarNetState s = Still(1, 2, 3);
        // Different axes for the two vectors, so that mixing them up or swapping components would
        // show. A fraction sits three bytes after its whole part, hence indices 1 and 4, 2 and 5.
        s.velocity[1] = c.value;
        s.angularVelocity[2] = c.value;
        const PackedCarState p = PackCarState(s);
        EXPECT_EQ(p.linearVelocity[1], c.whole) << c.value;
        EXPECT_EQ(p.linearVelocity[4], c.fraction) << c.value;
        EXPECT_EQ(p.angularVelocity[2], c.whole) << c.value;
        EXPECT_EQ(p.angularVelocity[5], c.fraction) << c.value;
        const CarNetState d = CarNetStateQueue::DecodeState(p);
        EXPECT_EQ(d.velocity[1], c.unpacked) << c.value;
        // -0.0f equals 0.0f in a plain comparison, so the sign kept by -0.001 needs its own check.
        EXPECT_EQ(std::signbit(d.velocity[1]), std::signbit(c.unpacked)) << c.value;
        EXPECT_EQ(d.angularVelocity[2], c.unpacked) << c.value;
    }
}

TEST(PackCarState, PacksTheQuaternionInQuarterSteps) {
    // A half turn about x gives the quaternion (1, 0, 0, 0); about y, (0, 1, 0, 0).
    CarNetState s = Still(1, 2, 3);
    const float halfTurnX[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
    std::memcpy(s.orientation, halfTurnX, sizeof(halfTurnX));
    PackedCarState p = PackCarState(s);
    EXPECT_EQ(p.quaternion[0], 16384);
    EXPECT_EQ(p.quaternion[3], 0);
    const float quarterTurnY[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    std::memcpy(s.orientation, quarterTurnY, sizeof(quarterTurnY));
    p = PackCarState(s);
    const CarNetState d = CarNetStateQueue::DecodeState(p);
    // One quaternion step is 1/16384, about 6.1e-5, and a matrix element is built from doubled
    // products of components, so the tolerance spans a little over three steps.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(d.orientation[i], quarterTurnY[i], 2e-4f) << i;
    // -1.0 is 0xC000.
    float values[CARSTATE_NUM_VALUES] = {};
    // Indices 3 and 6 are the quaternion's x and w. The pair is no unit quaternion, which is fine
    // here because SetValues packs each component on its own: -65536 >> 2 is -16384.
    values[3] = -1.0f;
    values[6] = 1.0f;
    PackedCarState_SetValues(p, values);
    EXPECT_EQ(uint16_t(p.quaternion[0]), 0xC000);
    EXPECT_EQ(p.quaternion[3], 16384);
}

TEST(PackCarState, CarriesTimeAndFlagsBelowBit15) {
    CarNetState s = Still(1, 2, 3);
    s.time = 0xABCDEF01;
    // All bits set, so the one that packing must drop shows as the difference between 0xFFFF and
    // 0x7FFF.
    s.flags = 0xFFFF;
    const PackedCarState p = PackCarState(s);
    EXPECT_EQ(p.flags, 0x7FFF);
    EXPECT_EQ(p.unused, 0);
    const CarNetState d = CarNetStateQueue::DecodeState(p);
    EXPECT_EQ(d.time, 0xABCDEF01u);
    EXPECT_EQ(d.flags, 0x7FFFu);
}

TEST(PackCarState, WireImageIsLittleEndianAtTheStatedOffsets) {
    CarNetState s = Still(-3.5f, 1.0f, 2.0f);
    s.time = 0x01020304;
    s.velocity[0] = 2.25f;
    // Bits 0, 2 and 9: horn, gas and compartment 1. The two bytes differ, so a swapped order would
    // be seen.
    s.flags = 0x0205;
    uint8_t bytes[PackedCarState::kSize];
    // A filler that is not in the expected image exposes any byte the writer leaves out, such as
    // the unused one at offset 13.
    std::memset(bytes, 0xEE, sizeof(bytes));
    PackedCarState_Write(PackCarState(s), bytes);
    const std::vector<uint8_t> expected = {
        0x04, 0x03, 0x02, 0x01,  // time
        0x03, 0x80, 0x01, 0x00, 0x02, 0x00,  // whole parts
        0x80, 0x00, 0x00, 0x00,  // fractions and the unused byte
        0x02, 0x00, 0x00, 0x40, 0x00, 0x00,  // linear velocity
        0, 0, 0, 0, 0, 0,  // angular velocity
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,  // quaternion (0, 0, 0, 1)
        0x05, 0x02,  // flags
    };
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + sizeof(bytes)), expected);
    const PackedCarState back = PackedCarState_Read(bytes);
    EXPECT_EQ(CarNetStateQueue::DecodeState(back).position[0], -3.5f);
}

TEST(MathQuat, Mat3ToQuatRoundTripsThroughEveryBranch) {
    // The first row has a large w and so a positive matrix trace, about 2.4. In the others the
    // trace is negative and the named axis has the largest component, which steers the conversion
    // to that axis.
    const struct {
        const char* branch;
        float q[4];
    } cases[] = {
        {"trace", {0.1f, 0.2f, 0.3f, 0.927362f}},
        {"x", {0.9f, 0.3f, -0.2f, 0.238747f}},
        {"y", {0.2f, -0.9f, 0.3f, 0.238747f}},
        {"z", {-0.3f, 0.2f, 0.9f, 0.238747f}},
    };
    for (const auto& c : cases) {
        float m[9];
        Math_QuatToMat3(c.q, m);
        float q[4] = {};
        Math_Mat3ToQuat(m, q);
        // q and -q are one rotation.
        const float sign = (q[3] * c.q[3] + q[0] * c.q[0]) < 0.0f ? -1.0f : 1.0f;
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(sign * q[i], c.q[i], 1e-5f) << c.branch << " " << i;
    }
}

}  // namespace netcarstate_test
