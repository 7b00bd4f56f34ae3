// A drawable object of the scene: the model it draws.
#pragma once

namespace Vexl {
class Model;
}

struct RenderObject {
    Vexl::Model* m_model = nullptr;
};
