// Render programs: the eleven-word method record (the same layout stands in model files) and
// the calls that models, dynamic models and the immediate drawers make of it. So far: the
// record, the method lists, the draw entry point, validation, hooks and device-object release.
//
// A render-method instance (a "geoprim") is word 0 its method, then one 8-byte slot per name of
// the method's parameter list: element count (or size), then data pointer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vexl {

class DynamicLoader;
class RenderMethod;
class VertexBuffer;
class ETTObject;
class Model;

// The library's own methods: position and colour (8 parameters: "Parameters", "WVP",
// "ModelMatrix", "ViewMatrix", "ProjectionMatrix", "State", "InterleavedVertices", "Indices") and
// position, colour and texture coordinates in screen space (6: "Parameters", "MyMatrix",
// "State", "Texture", "InterleavedVertices", "Indices").
extern RenderMethod gBuiltInColouredMethod;
extern RenderMethod gBuiltInTexturedMethod;
// Textured world-space vertices of a draw array (10: "Parameters", "MyMatrix", "ModelMatrix",
// "ViewMatrix", "ProjectionMatrix", "FogParams", "State", "Texture", "InterleavedVertices",
// "Indices").
extern RenderMethod gBuiltInInterleavedMethod;

class RenderMethod {
public:
    RenderMethod() = default;
    // A method of the program's own: its program block, effect description, effect object
    // (null: made at the first frame-buffer set-up) and parameter names; on the static list.
    RenderMethod(uint32_t* program, void* effectDescription, ETTObject* effect, const char** parameterNames,
                 uint32_t ownsEffect);
    // A copy sharing the parent's effect with a private program; built at once when the parent
    // has its effect, else at the first frame-buffer set-up.
    explicit RenderMethod(RenderMethod& parent);
    ~RenderMethod();
    RenderMethod& operator=(const RenderMethod&) = delete;
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block, size_t size);
    // Destroys the method, and with free set returns its memory.
    static void Delete(RenderMethod* method, bool free);

    // Makes the method ready to draw: its effect object (description at most descriptionBytes
    // long) and the code segment per computation. Undone by Destruct.
    static void Construct(RenderMethod* method, uint32_t descriptionBytes = 0xFFFFFFFFu);
    static void Destruct(RenderMethod* method);

    // A method of a loaded file whose effect description, program, parameter names or shared
    // method leave the file is refused: printed, and left without any of them.
    static void LoaderConstruct(void* symbol, DynamicLoader* loader);
    static void LoaderDestroy(void* object);
    // Null when the method's records keep inside the loader's file, else why not.
    static const char* CheckConfined(const RenderMethod* method, const DynamicLoader* loader);
    // Whether a method was built by a file's loader and not yet ended: the only methods another
    // file's draw calls may name (an external symbol could be any kind of data).
    static bool IsLoadedMethod(const RenderMethod* method);

    // Runs the program of the computation the instance asks for, with its variables.
    void Draw(void* instance);
    // Uploads again the static vertices the instance's dirty flags mark as changed in memory.
    void ReuploadStreams(void* instance);
    // Whether a draw-list call of this method may stay in its group (index: its place there).
    bool Validate(void* instance, uint32_t index);
    // A run of primitives of one method: from the second on, their per-draw matrix and state
    // instructions become no-operations.
    static bool PrepareBatch(void* instance, uint32_t index);
    // Runs the hooks of that name of the model's render methods.
    static void CallHook(Model* model, const char* name);
    // The render programs' model-bounds matrix: diagonal A (w 1), translation B - A.
    static void SetBoxMatrix(const float* boundA, const float* boundB);

    // Number of names in the null-terminated parameter list; index of a name or -1.
    uint32_t GetVariableCount() const;
    int32_t FindVariable(const char* name) const;

    // Tests watch the draws through this.
    typedef void (*DrawObserver)(RenderMethod* method, void* instance);
    static void SetDrawObserver(DrawObserver observer);
    typedef void (*HookObserver)(Model* model, const char* name);
    static void SetHookObserver(HookObserver observer);

private:
    void DrawProgram(void* instance);

public:
    // The record, as it stands in files.
    uint32_t* myPCode;
    uint32_t** myPCodeToUse;
    void* myETTCode;
    ETTObject* myETT;
    RenderMethod* myLink;  // static list, waiting-copy list, or the method whose effect this one shares
    const char** myParameterNames;
    uint32_t myOwnsETT;
    uint32_t myIsCopy;
    RenderMethod* myParent;
    uint32_t* myStreamBlock;
    int32_t mySelectorParameter;
};
static_assert(sizeof(RenderMethod) == 44);

// The method of an instance (its word 0).
inline RenderMethod* MethodOf(void* instance) { return instance ? *static_cast<RenderMethod**>(instance) : nullptr; }

// One variable slot of an instance.
struct VariableSlot {
    int32_t mCount;
    void* mpData;
};
static_assert(sizeof(VariableSlot) == 8);
inline VariableSlot* SlotsOf(void* instance) {
    return reinterpret_cast<VariableSlot*>(static_cast<uint8_t*>(instance) + 4);
}

// The static methods (newest first) and the copies waiting for their parent's effect, linked
// through myLink.
extern RenderMethod* gRenderMethodList;
extern RenderMethod* gRenderMethodCopyList;

// The matrix SetBoxMatrix writes.
extern float gModelBoundsMatrix[16];

namespace VexlInternal {
void RenderMethodCopyConstructor(RenderMethod* copy);
void RenderMethodCopyDestructor(RenderMethod* copy);
// The start of code segment n of a program block, or null.
uint32_t* FindTechniqueCode(int32_t n, uint32_t* block);
// The next instruction of that opcode before the segment's end, or null.
uint32_t* FindInstruction(uint32_t opcode, uint32_t* from);
bool HasStaticStream(uint32_t* segment);
// The palette instructions' processor form: SSE, else 3DNow!, else as written.
void SelectProcessorVariant(uint32_t* instruction);

// The Direct3D buffers of the static streams and index data a program names, written into its
// instructions: made for the first technique, shared with (or copied for) the others.
void CreateDataBuffers(uint32_t* streamBlock, int32_t technique);
void CopyDataBuffers(uint32_t* streamBlock, int32_t technique, int32_t firstTechnique);
void DestroyDataBuffers(uint32_t* streamBlock, int32_t technique);
void ReleaseCopiedDataBuffers(uint32_t* streamBlock, int32_t technique);
// The positions (and normals) of every vertex of every instance, 16-byte aligned after a
// 16-byte header holding the block's size, for skinning on the processor.
uint32_t* GetAlignedBufferForSkinning(int32_t instances, uint32_t format, uint32_t stride, uint32_t bytesPerInstance,
                                      const void* data);
void FreeAlignedBufferForSkinning(uint32_t* copy);
// Null when the buffer's vertex processing suits the technique, else a copy made for it.
VertexBuffer* CheckIfNewVertexBufferRequired(VertexBuffer* buffer, bool fixedFunction, bool skinned, int32_t instances,
                                             bool withStaticStreams);
}  // namespace VexlInternal

}  // namespace Vexl
