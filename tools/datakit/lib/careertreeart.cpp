#include "tools/datakit/lib/careertreeart.h"

#include <cstdio>
#include <vector>

#include "tools/datakit/lib/carart.h"
#include "tools/datakit/lib/characterart.h"
#include "tools/datakit/lib/model.h"

namespace datakit {

namespace {

const char kActor[] = "EventTree2";

// The texture of event node n, as the tree widget names it.
std::string NodeTexture(int node) {
    static const int kNumber[] = {2, 3, 4, 5, 8, 6, 9, 7};
    const int k = node >= 0 && node < 8 ? kNumber[node] : node + 2;
    char name[8];
    std::snprintf(name, sizeof name, k < 10 ? "000%d" : "00%d", k);
    return name;
}

// A quad both ways round, the corners from its top left round, its texture (when the call has
// one) spread over it.
void Quad(ModelCall* call, const float (&corners)[4][3], uint32_t colour) {
    static const ModelTexel kTexels[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const uint16_t first = uint16_t(call->vertices.size());
    for (int i = 0; i < 4; ++i) {
        call->vertices.push_back({corners[i][0], corners[i][1], corners[i][2], colour});
        if (!call->texture.empty()) call->texels.push_back(kTexels[i]);
    }
    for (int i : {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}) call->indices.push_back(uint16_t(first + i));
}

// A bar from a to b, `half` wide, in two crossed quads so that it shows from every side.
void Bar(ModelCall* call, const float (&a)[3], const float (&b)[3], float half, uint32_t colour) {
    const float flat[4][3] = {{a[0] - half, a[1], a[2]}, {a[0] + half, a[1], a[2]}, {b[0] + half, b[1], b[2]},
                              {b[0] - half, b[1], b[2]}};
    const float deep[4][3] = {{a[0], a[1], a[2] - half}, {a[0], a[1], a[2] + half}, {b[0], b[1], b[2] + half},
                              {b[0], b[1], b[2] - half}};
    Quad(call, flat, colour);
    Quad(call, deep, colour);
}

// Where each node stands: the first at the foot of the trunk, the others forking left and right
// up it, each a level higher than the one before.
void NodePlace(int node, float out[3]) {
    const float side = node == 0 ? 0.0f : (node % 2 ? -1.0f : 1.0f);
    out[0] = side * (0.7f + 0.15f * float(node / 2));
    out[1] = 0.45f + 0.75f * float(node);
    out[2] = 0.0f;
}

ModelSpec TreeModel(int events) {
    ModelSpec m;
    m.name = "Model1";
    ModelGroup base;
    ModelCall wood;
    wood.state = kModelOpaqueTwoSidedState;
    const float top = 0.45f + 0.75f * float(events - 1);
    const float foot[3] = {0.0f, 0.0f, 0.0f}, crown[3] = {0.0f, top, 0.0f};
    Bar(&wood, foot, crown, 0.08f, 0xFF6A4A2C);
    for (int node = 1; node < events; ++node) {
        float at[3];
        NodePlace(node, at);
        const float from[3] = {0.0f, at[1] - 0.3f, 0.0f}, to[3] = {at[0], at[1], at[2]};
        Bar(&wood, from, to, 0.05f, 0xFF7A5836);
    }
    base.calls.push_back(wood);
    // Each node a sign of its own texture, 0.6 m square, facing the viewer and sideways.
    for (int node = 0; node < events; ++node) {
        float at[3];
        NodePlace(node, at);
        ModelCall sign;
        sign.state = kModelOpaqueTwoSidedState;
        sign.texture = NodeTexture(node);
        const float h = 0.3f;
        const float front[4][3] = {{at[0] - h, at[1] + h, at[2] + 0.06f},
                                   {at[0] + h, at[1] + h, at[2] + 0.06f},
                                   {at[0] + h, at[1] - h, at[2] + 0.06f},
                                   {at[0] - h, at[1] - h, at[2] + 0.06f}};
        const float side[4][3] = {{at[0] + 0.06f, at[1] + h, at[2] + h},
                                  {at[0] + 0.06f, at[1] + h, at[2] - h},
                                  {at[0] + 0.06f, at[1] - h, at[2] - h},
                                  {at[0] + 0.06f, at[1] - h, at[2] + h}};
        Quad(&sign, front, 0xFFFFFFFF);
        Quad(&sign, side, 0xFFFFFFFF);
        base.calls.push_back(sign);
    }
    m.groups = {base};
    const float a[3] = {-1.5f, 0.0f, -0.5f}, b[3] = {1.5f, top + 0.4f, 0.5f};
    ModelSetBounds(&m, a, b);
    return m;
}

}  // namespace

bool WriteCareerTreeArt(const std::string& actorFolder, int events, std::string* error) {
    if (events < 1) {
        *error = "a tree of no events";
        return false;
    }
    std::vector<std::string> textures;
    for (int node = 0; node < events; ++node) textures.push_back(NodeTexture(node));
    Bytes bank;
    CharacterAnimSpec opening;
    opening.id = kCareerTreeClip;
    opening.length = 15;
    return CarArtShapeBank(textures, &bank, error) &&
           WriteFigureArt(actorFolder, kActor, TreeModel(events), bank, {opening}, error) &&
           WriteActorDef(actorFolder, kActor,
                         {{"actorName", kActor}, {"modelNumber", "1"}, {"textureNumber", "1"}, {"fps", "15"}}, error);
}

}  // namespace datakit
