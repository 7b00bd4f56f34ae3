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
class ETTObject;
class Model;

// What the library needs to make one of its own methods: the names of its variables.
struct BuiltInRenderMethod {
    const char* const* mpParameterNames;
};
// Draws with the view's matrices: "WVP", "ModelMatrix", "ViewMatrix", "ProjectionMatrix".
extern const BuiltInRenderMethod gBuiltInMatrixMethod;
// Draws textured quads with one matrix, "MyMatrix".
extern const BuiltInRenderMethod gBuiltInScreenMethod;

class RenderMethod {
public:
    RenderMethod() = default;
    // A method of the library's own, drawn through the fixed-function path.
    explicit RenderMethod(const BuiltInRenderMethod& descriptor);
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block, size_t size);
    // Destroys the method, and with free set returns its memory.
    static void Delete(RenderMethod* method, bool free);

    // Frees the method's per-technique data, its effect object and its variable block.
    static void ReleaseDeviceObjects(RenderMethod* method);
    // At the first frame-buffer set-up: a loaded method makes its effect object, a copy takes
    // what it needs from its parent.
    static void PrepareForDevice(RenderMethod* method, int flags);
    static void PrepareCopy(RenderMethod* copy);

    // A method of a loaded file whose effect or parameter names leave the file is refused:
    // printed, and left without effect, program and names.
    static void LoaderConstruct(void* symbol, DynamicLoader* loader);
    static void LoaderDestroy(void* object);
    // Null when the method's effect and parameter names keep inside the loader's file, else why not.
    static const char* CheckConfined(const RenderMethod* method, const DynamicLoader* loader);
    // Whether a method was built by a file's loader and not yet ended: the only methods another
    // file's draw calls may name (an external symbol could be any kind of data).
    static bool IsLoadedMethod(const RenderMethod* method);

    // Runs the method's program for an instance whose slots hold its variables.
    void Draw(void* instance);
    // Whether a draw-list call of this method may stay in its group (index: its place there).
    bool Validate(void* instance, uint32_t index);
    // Runs the hooks of that name of the model's render methods.
    static void CallHook(Model* model, const char* name);

    // Number of names in the null-terminated parameter list; index of a name or -1.
    uint32_t GetVariableCount() const;
    int32_t FindVariable(const char* name) const;

    // Tests watch the draws through this.
    typedef void (*DrawObserver)(RenderMethod* method, void* instance);
    static void SetDrawObserver(DrawObserver observer);
    typedef void (*HookObserver)(Model* model, const char* name);
    static void SetHookObserver(HookObserver observer);

    // The record, as it stands in files.
    uint32_t* myPCode;
    void** myPCodeToUse;
    void* myETTCode;
    ETTObject* myETT;
    RenderMethod* mpNext;  // the method list link (static list, copy list, or shared-effect method)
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

// Every loaded render method, and every copy, linked through their next pointers.
extern RenderMethod* gRenderMethodList;
extern RenderMethod* gRenderMethodCopyList;

// The render programs' model-bounds matrix: diagonal A (w 1), translation B - A.
void SetModelBounds(const float* boundA, const float* boundB);
extern float gModelBoundsMatrix[16];

}  // namespace Vexl
