// Sorts the scene's see-through objects by depth and draws them farthest first.
#pragma once

namespace Vexl {
class ViewPort;
}

class DepthSorter {
public:
    // The view the depths are measured in.
    void SetViewPort(Vexl::ViewPort* view) { m_view = view; }
    Vexl::ViewPort* GetViewPort() const { return m_view; }

private:
    Vexl::ViewPort* m_view = nullptr;
};

extern DepthSorter gDepthSorter;
