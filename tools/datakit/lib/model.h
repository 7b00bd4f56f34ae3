// The model writer: models of the graphics library inside an ELF32 object, with what they draw.
// Each model is a 216-byte "Model" record; its draw list holds one group per part (group 0 the
// unnamed base), each group a list of render calls. A call is an instance of a render method
// whose variables are "Parameters" (vertex, index and primitive counts, static flag), "State"
// (a primitive state made at load time from its text), "InterleavedVertices" (position and
// colour, 16 bytes a vertex; a textured call adds a texture coordinate, 24 bytes), "Indices"
// (16-bit) and, textured, "Texture" (the texture record of its binding). Part names and states, variables, texture
// bindings (sets of 48-byte texture records) and morphable fields are written beside it.
// A skinned call has a method of its own whose program holds its geometry: a static stream of
// positions, each with the palette entry that moves it (and normals when asked), its dirty flag,
// and 16-bit indices; its blend table and bones are the call's "Blends" and "Bones".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/lib/elf.h"
#include "tools/datakit/lib/io.h"

namespace datakit {

// The render method the calls use, written once per file.
extern const char kModelMethodName[];

struct ModelVertex {
    float x, y, z;
    uint32_t colour;  // ARGB
};

// A vertex moved by a palette entry; the normal is written only when the skin has normals.
struct ModelSkinVertex {
    float x, y, z;
    uint32_t palette;
    float nx, ny, nz;
    uint32_t colour;  // ARGB
};
// A palette entry: bones (indices into the bone matrices) with their weights.
struct ModelBlend {
    float weights[3] = {1, 0, 0};
    uint8_t bones[3] = {0, 0, 0};
};
// Geometry moved by bones. Its method draws it with the palette in vertex-shader constants where
// the card has vertex shaders, else skins it on the processor in a fixed-function technique.
struct ModelSkin {
    bool normals = false;
    std::vector<ModelSkinVertex> vertices;
    std::vector<uint16_t> indices;  // a triangle list
    // The first `threeWay` entries blend three bones, the next `twoWay` two, the rest copy one.
    uint32_t threeWay = 0, twoWay = 0;
    std::vector<ModelBlend> blends;
    // 16 floats each, as the shader constants take them: the translation in elements 3, 7, 11.
    std::vector<std::vector<float>> bones;
    // Instead of `bones`: `boneCount` matrices of that layout read at draw time from the game's
    // global of this name (a skeleton's skinning matrices).
    std::string boneSymbol;
    uint32_t boneCount = 0;
};

// A texture coordinate of a textured call's vertex.
struct ModelTexel {
    float u, v;
};

// Primitive-state texts for a call (the state a call starts with blends by source alpha and
// tests alpha, as the library's own default state does: for see-through art). Art that hides
// what lies behind it is drawn opaque, without blending and without the alpha test, so the
// rasteriser takes its opaque paths. Art whose every face is listed both ways round (seen from
// either side) also culls the face turned from the camera, so that each face is drawn once; art
// with faces listed one way round must not cull.
extern const char kModelBlendedState[];
extern const char kModelBlendedTwoSidedState[];
extern const char kModelOpaqueState[];
extern const char kModelOpaqueTwoSidedState[];

struct ModelCall {
    std::string state = kModelBlendedState;  // primitive-state text; empty: none
    std::vector<ModelVertex> vertices;
    std::vector<uint16_t> indices;  // none: the vertices in order
    // Textured: the vertex colours modulate the shape of this name (up to 4 characters, the
    // model's texture binding of that name, wrapped both ways), sampled at `texels`, one a vertex.
    std::string texture;
    std::vector<ModelTexel> texels;
    bool invalid = false;           // the method's technique cannot run (validation drops the call)
    bool skinned = false;           // draws `skin` instead of the vertices and indices above
    ModelSkin skin;
};

struct ModelGroup {
    std::string part;  // empty for group 0
    bool shown = true;
    std::vector<ModelCall> calls;
    // A bounding sphere (centre, radius) for the part: the state word's low half then counts
    // the words to a block after the state table whose words 8..11 hold it.
    bool hasSphere = false;
    float sphere[4] = {};
};

struct ModelVariableSpec {
    std::string name;
    uint16_t type = 0;
    uint16_t flags = 0;
    std::vector<uint32_t> words;  // the data
    int32_t count = -1;           // its element count; -1: one element a word
};

struct ModelTextureBinding {
    std::string name;        // the shape name the binding takes
    uint32_t pointers = 1;   // texture-set arrays
    uint32_t slots = 1;      // texture sets in each array
};

// One descriptor of a morphable field: rows of rowBytes, `copies` buffer copies (double
// buffered when above 1), the rest copy before them.
struct ModelMorphPacket {
    uint32_t id = 0;
    uint32_t rows = 0;
    uint32_t rowBytes = 0;
    uint32_t copies = 1;
    Bytes rest;  // rows * rowBytes; also the first contents of every copy
};
struct ModelMorphField {
    std::string name;
    std::vector<ModelMorphPacket> packets;
};

// A morph: targets with weights, and per morphable field and target the packets to add.
struct ModelMorphData {
    uint32_t id = 0;         // the descriptor it goes to
    uint32_t rows = 0;
    uint32_t offset = 0;     // bytes into the copy
    uint32_t elementSize = 4;  // 1, 2 or 4 bytes
    uint32_t perRow = 1;       // elements in a row, 1 to 4
    Bytes data;                // rows of perRow elements
};
struct ModelMorphTarget {
    uint32_t target = 0;
    std::vector<ModelMorphData> packets;
};
struct ModelMorphFieldData {
    std::string field;
    std::vector<ModelMorphTarget> targets;
};
struct ModelMorphSpec {
    std::string name;  // the symbol (no type) the game links to the model
    std::vector<std::string> targets;
    std::vector<float> weights;
    std::vector<ModelMorphFieldData> fields;
};

struct ModelSpec {
    std::string name;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float boundA[3] = {1, 1, 1};
    float boundB[3] = {0, 0, 0};
    float sphereCentre[3] = {0, 0, 0};
    float sphereRadius = 1.0f;
    bool visible = true;
    uint32_t textureSlot = 0;
    uint32_t bufferCopies = 0;
    std::vector<ModelGroup> groups;  // group 0 first; later groups name their parts
    std::vector<ModelVariableSpec> variables;
    std::vector<ModelTextureBinding> textures;
    std::vector<ModelMorphField> morphFields;
    std::vector<std::string> children;  // models of the same file, drawn with this one's matrix
    std::vector<ModelMorphSpec> morphs;
};

// Sets the model's bounding box from its corners a and b.
void ModelSetBounds(ModelSpec* model, const float (&a)[3], const float (&b)[3]);

// Adds the models (and the method they use) to the writer's section; false with a message when
// the request cannot be written.
bool ModelAdd(ElfWriter* writer, int section, const std::vector<ModelSpec>& models, std::string* error);
// A whole object file of models.
bool ModelFileBuild(const std::vector<ModelSpec>& models, const ElfOptions& options, Bytes* out,
                    std::string* error);
// A small model: a base triangle and a second triangle in the part "alpha1", one texture binding.
ModelSpec ModelDemo(const std::string& name);
// A quad of two bones: its lower edge stays, its upper edge leans right and its middle blends.
ModelSpec ModelSkinnedDemo(const std::string& name);

}  // namespace datakit
