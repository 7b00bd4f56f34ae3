// A drawing target made of textures. So far: the object the device keeps in its list.
#pragma once

namespace Vexl {

class Device;

class TextureRenderContext {
public:
    explicit TextureRenderContext(Device* device) : mpDevice(device) {}

    TextureRenderContext* GetNext() const { return mpNext; }
    Device* GetDevice() const { return mpDevice; }

private:
    friend class Device;
    TextureRenderContext* mpNext = nullptr;
    Device* mpDevice;
};

}  // namespace Vexl
