/*
 * Reads the graphics adapter's ids through the render context, answering false while no device or
 * info exists.
 */
#include "source/sim/race/adapter.h"

#include "pc/tarn/devinfo.h"
#include "vexl/device.h"
#include "vexl/rendercontext.h"

bool Adapter_IsLowEndRadeon() {
    if (!Vexl::Device::Get()) return false;
    const DEVINFO* info = Vexl::RenderContextExtension::GetDeviceInfo();
    return info && info->vendorid == 0x1002 && (info->deviceid == 0x5144 || info->deviceid == 0x5159);
}
