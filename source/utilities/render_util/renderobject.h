// Immediate drawing of small amounts of geometry, and the drawable objects of the scene.
#pragma once

namespace Vexl {
class Model;
}

struct RenderObject {
    Vexl::Model* m_model = nullptr;
};

// Made with the graphics, gone with them.
void RenderObject_Init();
void RenderObject_Shutdown();
