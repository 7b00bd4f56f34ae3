// Adapters and device information. So far the least answer: the adapter's identity, display
// mode and capabilities, read straight from the Direct3D object; the probe with a temporary
// device, the mode and format lists and the card corrections come with the full query.
#include <cstring>

#include "cmn/tarn/print.h"
#include "pc/tarn/devinfo.h"
#include "vexl/device.h"
#include "vexl/rendercontext.h"

namespace Vexl {

DEVINFO* RenderContextExtension::GetDeviceInfo() {
    if (!GetDevice())
        SYS_printf("Must have created and initialized an Vexl::Device object prior to calling GetDeviceInfo\n");
    if (!gD3D) return nullptr;
    static DEVINFO info;
    std::memset(&info, 0, sizeof(info));
    UINT adapter = D3DADAPTER_DEFAULT;
    D3DADAPTER_IDENTIFIER8 id;
    if (FAILED(gD3D->GetAdapterIdentifier(adapter, 0, &id)) ||
        FAILED(gD3D->GetAdapterDisplayMode(adapter, &info.displaymode)) ||
        FAILED(gD3D->GetDeviceCaps(adapter, D3DDEVTYPE_HAL, &info.caps)))
        return nullptr;
    std::memcpy(info.description, id.Description, sizeof(info.description));
    info.description[sizeof(info.description) - 1] = 0;
    info.vendorid = id.VendorId;
    info.deviceid = id.DeviceId;
    info.vendordevice = (id.VendorId << 16) | (id.DeviceId & 0xFFFF);
    info.adapter = adapter;
    info.valid = 1;
    return &info;
}

}  // namespace Vexl
