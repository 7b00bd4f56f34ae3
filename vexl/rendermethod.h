// Render programs loaded from files. So far: the method lists, the release of their device
// objects and the loader's hooks for method symbols.
#pragma once

namespace Vexl {

class DynamicLoader;

class RenderMethod {
public:
    // Frees the method's per-technique data, its effect object and its variable block.
    static void ReleaseDeviceObjects(RenderMethod* method);
    // At the first frame-buffer set-up: a loaded method makes its effect object, a copy takes
    // what it needs from its parent.
    static void PrepareForDevice(RenderMethod* method, int flags);
    static void PrepareCopy(RenderMethod* copy);

    static void LoaderConstruct(void* symbol, DynamicLoader* loader);
    static void LoaderDestroy(void* object);

    RenderMethod* mpNext = nullptr;
};

// Every loaded render method, and every copy, linked through their next pointers.
extern RenderMethod* gRenderMethodList;
extern RenderMethod* gRenderMethodCopyList;

}  // namespace Vexl
