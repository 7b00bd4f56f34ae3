// The flare effect's geoprims: instances of the library's two built-in render methods, each the
// method's address and then one variable slot per name of the method's list.
#pragma once

#include <cstdint>

#include "vexl/rendermethod.h"

namespace Vexl {

// Instance of the matrix method: its matrix variables are bound to the view's global matrices.
struct FlareGeoPrim {
    RenderMethod* mpMethod;
    static FlareGeoPrim* Create(RenderMethod* method);
    static void Destroy(FlareGeoPrim* prim);
};

// Instance of the screen method: "MyMatrix" is bound to the global model-view-projection matrix.
struct FlareScreenGeoPrim {
    RenderMethod* mpMethod;
    static FlareScreenGeoPrim* Create(RenderMethod* method);
    static void Destroy(FlareScreenGeoPrim* prim);
};

}  // namespace Vexl
