// Drawable models. A model is a 216-byte record inside a loaded file, already relocated: its
// pointers lead to part names, the draw list, texture bindings, morph tables and child models
// in the same file. The loader turns each "Model" symbol into a live model by preparing its
// draw list in place. Game code places a model with a world matrix and draws it inside a view.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vexl/transform.h"

struct SHAPE;

namespace Vexl {

class DynamicLoader;
class TAR;
class ViewPort;

// One entry of a model's variable table.
struct ModelVariable {
    const char* mpName;
    uint16_t mType;  // kStateArray: an array of GeoPrimState
    uint16_t mFlags;
    uint32_t mCount;
    void* mpData;

    enum { kStateArray = 68 };
    bool IsSettable() const { return (mFlags & 3) != 0; }
};
static_assert(sizeof(ModelVariable) == 16);

// The data of a "ComputationIndex::" variable entry: the computation the method draws and the
// highest computation it has.
struct ComputationIndex {
    int16_t mIndex;
    int16_t mMax;

    // Stores the index; one outside 0..max is reported and stored all the same.
    static void Set(ModelVariable* variable, int32_t index);
};
static_assert(sizeof(ComputationIndex) == 4);

// A part's state word: its second 16-bit half counts as shown when above 0.
class ModelPart {
public:
    static void Show(uint32_t* state);
    static void Hide(uint32_t* state);
    static bool IsShown(const uint32_t* state);
};

// Weights for blending morph targets into a model's morphable fields.
class Morph {
public:
    const char* GetTargetName(uint32_t index) const;
    float GetWeight(uint32_t index) const;
    void SetWeight(uint32_t index, float weight);

    uint32_t mTargetCount;
    const char** mpTargetNames;
    float* mpWeights;
    uint32_t mReserved;
    // Field count, then per field: name, target count, per target: target index, packet count,
    // packets (4-word header, data padded to whole words).
    uint32_t mData[1];
};

// Four float channels in the order alpha, red, green, blue; 0.0 to 1.0.
struct FloatColour {
    float a, r, g, b;

    static FloatColour FromPacked(uint32_t colour);
    // Component-wise sum, each clamped at 1.0 from above only.
    FloatColour AddClamped(const FloatColour& other) const;
    FloatColour Modulate(const FloatColour& other) const;
    // Red, green and blue times the factor, clamped at 1.0 from above; alpha unchanged.
    FloatColour Scaled(float factor) const;
    uint32_t ToPacked() const;
};

// Up to three directional lights and an ambient colour, as the lighting constants lie: the x,
// y and z of four directions, three colours (red, green, blue, alpha), the ambient colour.
// A direction points from the surface towards its light.
struct LightBlock {
    float mDirectionX[4];
    float mDirectionY[4];
    float mDirectionZ[4];
    float mColour[3][4];
    float mAmbient[4];

    // Lights outside 0..2 are reported and give zeros.
    void GetDirection(int light, float* x, float* y, float* z) const;
    void GetColour(int light, FloatColour* colour) const;
    void GetLight(int light, float* direction, FloatColour* colour) const;
    void GetAmbient(FloatColour* colour) const;
};
static_assert(sizeof(LightBlock) == 28 * 4);

class Model {
public:
    // A model made in code: nothing to draw, one group shown, identity matrix.
    Model();
    Model(const Model& other);
    Model& operator=(const Model&) = delete;
    ~Model() {}

    // Compacts the draw list in place once: calls that fail validation are dropped.
    void PrepareDrawList();

    void Draw(const Transform& world);
    void DrawSelf() { Draw(mMatrix); }

    // The geometries are the named parts: their count and the name of one (null past the end).
    uint32_t GetNumGeometries() const { return mpPartNames ? mNumParts : 0; }
    const char* GetGeometryName(uint32_t i) const { return mpPartNames && i < mNumParts ? mpPartNames[i] : nullptr; }
    // The state word of the named part, or null.
    uint32_t* FindPart(const char* name) const;

    bool IsVisible() const { return mVisible != 0; }
    void Show() { mVisible = 1; }
    void Hide() { mVisible = 0; }
    Transform* GetMatrix() { return &mMatrix; }
    void SetMatrix(const float* m16);
    const char* GetName() const { return mpName; }

    // Children: drawn with the parent's matrix, their own matrix, or the parent's then theirs.
    // False when the model already links to a sibling.
    bool AddChild(Model* child);
    bool AddChildAbsolute(Model* child);
    bool AddChildRelative(Model* child);
    Model* FindChild(const char* name) const;
    Model* RemoveChild(const char* name);

    // Textures: give every binding the shape of its name in the bank (null bank: no shapes).
    void ApplyShapeBank(const void* bank);
    // A loaded texture file bound to the model's textures.
    void SetTexture(const void* shapeBank) { ApplyShapeBank(shapeBank); }
    void BindShape(const char* name, SHAPE* shape);
    // The texture of the first binding, or null (with the iterator's complaint).
    TAR* GetFirstTexture() const;
    // The shape of the bank whose short name (long name under 5 characters, else directory
    // name without trailing blanks, cut to 4) equals the name, or null.
    static SHAPE* RobustShapeLocate(const void* bank, const char* name);

    // Variables whose names begin with the prefix: [begin, end) of the table.
    ModelVariable* FindVariablesBegin(const char* prefix) const;
    ModelVariable* FindVariablesEnd(const char* prefix) const;
    ModelVariable* VariablesEnd() const { return mpVariables + mNumVariables; }

    // Morphing.
    void Link(Vexl::Morph* morph) { mpMorph = morph; }
    void Call(const char* name);
    void Morph();
    void ClearMorph();
    // After "Morph", every instance of the visible parts uploads its changed static streams.
    void ReuploadMorphedStreams(const char* command);

    // Bakes the lights into the vertex colours of every instance of the visible parts: static
    // streams in their buffers only, skinned streams in memory. False when a stream without
    // normals and colours stopped it (the streams before it stay lit).
    bool PreLight(const LightBlock& lights);
    static bool PreLightGeometry(void* instance, const LightBlock& lights);
    // False, after its message, for vertices it cannot light.
    static bool PreLightVertices(const uint8_t* source, uint8_t* destination, uint32_t count, uint32_t stride,
                                 uint32_t format, const LightBlock& lights);
    static void PreLightVertex(const uint8_t* source, uint8_t* destination, uint32_t normalOffset,
                               uint32_t colourOffset, const LightBlock& lights);

    // A model of a loaded file whose addresses or walks leave the file is refused: printed, and
    // left empty and hidden.
    static void LoaderConstruct(void* symbol, DynamicLoader* loader);
    static void LoaderDestroy(void* object);

    // The record, as it stands in files.
    ModelVariable* mpVariables;
    uint32_t mNumVariables;
    uint32_t mNumBufferCopies;
    Transform mMatrix;
    float mBoundA[3];
    uint32_t mUnused88;
    float mBoundB[3];
    uint32_t mUnused104[9];
    float mSphereCentre[3];
    float mSphereRadius;
    uint32_t mNumParts;
    const char** mpPartNames;
    Model* mpChildren;          // drawn with the parent's world matrix
    Model* mpChildrenAbsolute;  // drawn with their own matrix
    Model* mpChildrenRelative;  // drawn with the parent's world matrix times their own
    Model* mpSibling;
    const char* mpName;
    uint32_t* mpMorphableFields;
    uint32_t* mpTextureBindings;
    uint32_t mTextureSlot;
    uint32_t* mpPartStates;
    uint32_t mVisible;
    uint32_t* mpDrawList;
    uint32_t* mpPreDraw;
    Vexl::Morph* mpMorph;

private:
    static void Refuse(Model* model, const char* why);

public:
    // Draw-list words.
    enum : uint32_t { kCallMark = 0xFFFF, kPrepared = 1u << 28 };
    // Textures come in sets of 48-byte slots.
    enum { kTextureSetStride = 48 };
};
static_assert(sizeof(Model) == 216);
static_assert(offsetof(Model, mBoundA) == 76 && offsetof(Model, mBoundB) == 92);
static_assert(offsetof(Model, mSphereCentre) == 140 && offsetof(Model, mNumParts) == 156);
static_assert(offsetof(Model, mpName) == 180 && offsetof(Model, mTextureSlot) == 192);
static_assert(offsetof(Model, mpMorph) == 212);

}  // namespace Vexl
