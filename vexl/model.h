// Drawable models of loaded files. So far: the loader's hooks for model symbols.
#pragma once

namespace Vexl {

class DynamicLoader;

class Model {
public:
    static void LoaderConstruct(void* symbol, DynamicLoader* loader);
    static void LoaderDestroy(void* object);
};

}  // namespace Vexl
