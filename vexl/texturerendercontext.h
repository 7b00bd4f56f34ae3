// A drawing target made of textures. So far: the object the device keeps in its list.
#pragma once

namespace Vexl {

class Device;

class TextureRenderContext {
public:
    explicit TextureRenderContext(Device* device) : mpDevice(device) {}

    TextureRenderContext* GetNext() const { return mpNext; }
    Device* GetDevice() const { return mpDevice; }

    // Around a device reset: the surfaces every texture render context holds of its textures.
    static void ReleaseColourSurfaces();
    static void ReleaseDepthSurfaces();
    static void RestoreColourSurfaces();
    static void RestoreDepthSurfaces();

private:
    friend class Device;
    TextureRenderContext* mpNext = nullptr;
    Device* mpDevice;
};

}  // namespace Vexl
