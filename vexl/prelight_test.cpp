// Baked lighting of single vertices and vertex arrays, and the light block's accessors.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/d3d8/d3d8.h"
#include "vexl/model.h"
#include "vexl/testenv_test.h"

namespace prelight_test {

using Vexl::LightBlock;
using Vexl::Model;

// Packed without gaps, this puts the normal at byte 12 and the colour at byte 24, the two offsets
// Light passes on, and makes the stride 28.
struct Vertex {
    float x, y, z, nx, ny, nz;
    uint32_t colour;
};
const uint32_t kFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;

// Light 0 white along the direction given; lights 1 and 2 black; no ambient.
LightBlock OneLight(float x, float y, float z) {
    LightBlock b{};
    b.mDirectionX[0] = x, b.mDirectionY[0] = y, b.mDirectionZ[0] = z;
    // The unused lights still need a direction, since a zero one is reported even for a black
    // light.
    b.mDirectionX[1] = b.mDirectionX[2] = 1.0f;
    // This sets alpha too, which is why a vertex facing away still keeps its alpha.
    for (float& c : b.mColour[0]) c = 1.0f;
    return b;
}

uint32_t Light(const LightBlock& b, float nz, uint32_t colour) {
    Vertex v{0, 0, 0, 0, 0, nz, colour};
    // Source and destination are the same vertex, so the colour is baked in place.
    Model::PreLightVertex(reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v), 12, 24, b);
    return v.colour;
}

class PreLightTest : public vexltest::Env {};

// The half-way case has a unit direction whose dot product with the normal is 0.5, and 255 * 0.5 =
// 127.5 comes out as 0x80. With the doubled direction the light is clamped to 1 before it scales
// the vertex colour, so 0x80 stays 0x80 instead of reaching 0xFF.
TEST_F(PreLightTest, ColoursFollowTheLightsAndClampAtOne) {
    const struct {
        const char* what;
        LightBlock lights;
        uint32_t in, out;
    } cases[] = {
        {"facing the light keeps the colour", OneLight(0, 0, 1), 0xFF808080u, 0xFF808080u},
        {"facing away keeps only the light's alpha", OneLight(0, 0, -1), 0xFF808080u, 0xFF000000u},
        {"a longer direction counts more, clamped", OneLight(0, 0, 2), 0xFF808080u, 0xFF808080u},
        {"half-way", OneLight(0, 0.8660254f, 0.5f), 0xFFFFFFFFu, 0xFF808080u},
    };
    for (const auto& c : cases) EXPECT_EQ(Light(c.lights, 1.0f, c.in), c.out) << c.what;

    // A dim light doubled by its direction's length, below and above the clamp.
    LightBlock dim = OneLight(0, 0, 2);
    // 0.25 * 2 gives 0.5, hence 0x80. Clamping the dot product before the light's colour came in
    // would give 0.25 and a darker result. Below, 0.75 * 2 = 1.5 is cut to 1.
    for (int i = 0; i < 3; ++i) dim.mColour[0][i] = 0.25f;
    EXPECT_EQ(Light(dim, 1.0f, 0xFFFFFFFFu), 0xFF808080u);
    for (int i = 0; i < 3; ++i) dim.mColour[0][i] = 0.75f;
    EXPECT_EQ(Light(dim, 1.0f, 0xFFFFFFFFu), 0xFFFFFFFFu);

    // Ambient is added after the vertex colour, and clamped.
    LightBlock ambient = OneLight(0, 0, -1);
    ambient.mAmbient[0] = 1.0f;  // red
    // The light adds nothing from behind, so red is the ambient 1.0 alone and the vertex's 0x40 is
    // gone from all three channels.
    EXPECT_EQ(Light(ambient, 1.0f, 0x80404040u), 0x80FF0000u);
}

TEST_F(PreLightTest, BadLightsAndBadArraysAreReported) {
    LightBlock b = OneLight(0, 0, 1);
    b.mDirectionX[2] = 0.0f;  // light 2 has no direction
    Light(b, 1.0f, 0xFFFFFFFFu);
    EXPECT_EQ(vexltest::CountReports("Vexl Assert -- Light direction may not be set to 0,0,0\n"), 1);

    // Starting from 1 shows that an index out of range writes zeros instead of leaving the outputs
    // alone.
    float x = 1, y = 1, z = 1;
    b.GetDirection(3, &x, &y, &z);
    EXPECT_EQ(x + y + z, 0.0f);
    Vexl::FloatColour c{1, 1, 1, 1};
    b.GetColour(-1, &c);
    EXPECT_EQ(c.a + c.r + c.g + c.b, 0.0f);
    EXPECT_EQ(vexltest::CountReports("Vexl::LightBlock::GetDirection() - lightIndex out of range"), 1);
    EXPECT_EQ(vexltest::CountReports("Vexl::LightBlock::GetColour() - lightIndex out of range"), 1);

    // A stride too short for the colour is refused before anything is written.
    std::vector<uint8_t> vertices(64, 0xAB);
    // The colour starts at byte 24 and ends at 28, past a stride of 24. The buffer itself has
    // room, so the refusal comes from the stride.
    EXPECT_FALSE(Model::PreLightVertices(vertices.data(), vertices.data(), 2, 24, kFormat, b));
    EXPECT_EQ(vexltest::CountReports("Vexl Assert -- Internal Vexl Error -- potential array overrun\n"), 1);
    EXPECT_EQ(vertices, std::vector<uint8_t>(64, 0xAB));
    // The stride is long enough here, which leaves the absent normal as the reason for refusal.
    EXPECT_FALSE(Model::PreLightVertices(vertices.data(), vertices.data(), 2, 28, D3DFVF_XYZ | D3DFVF_DIFFUSE, b));
    EXPECT_EQ(vexltest::CountReports("Vexl Assert -- Vertices must have normals to bake lighting!!!\n"), 1);
}

TEST_F(PreLightTest, ArraysAreLitIntoTheDestinationAtTheirFormatsOffsets) {
    // Facing away turns the colour to 0xFF000000, which differs from both the source colour and
    // the zeroed destination, so a skipped or copied vertex would show.
    const LightBlock b = OneLight(0, 0, -1);
    // One blend weight moves the normal to byte 16 and the colour to byte 28.
    std::vector<uint8_t> source(2 * 32, 0), out(2 * 32, 0);
    for (int v = 0; v < 2; ++v) {
        const float normal[3] = {0, 0, 1};
        const uint32_t colour = 0xFF808080u;
        std::memcpy(source.data() + v * 32 + 16, normal, 12);
        std::memcpy(source.data() + v * 32 + 28, &colour, 4);
    }
    EXPECT_TRUE(Model::PreLightVertices(source.data(), out.data(), 2, 32, D3DFVF_XYZB1 | D3DFVF_NORMAL | D3DFVF_DIFFUSE, b));
    for (int v = 0; v < 2; ++v) {
        uint32_t lit, kept;
        std::memcpy(&lit, out.data() + v * 32 + 28, 4);
        std::memcpy(&kept, source.data() + v * 32 + 28, 4);
        EXPECT_EQ(lit, 0xFF000000u);
        EXPECT_EQ(kept, 0xFF808080u);
    }
    // Four different channel values make a channel swapped in just one of the two conversions
    // visible.
    EXPECT_EQ(Vexl::FloatColour::FromPacked(0x80FF4000u).ToPacked(), 0x80FF4000u);
}

}  // namespace prelight_test
