// Drawing. The device records draws but does not rasterise them yet: every draw reaches
// here with its checks passed and its bindings resolved.
#include "port/d3d8/d3d8.h"

void IDirect3DDevice8::Draw(const D3D8Draw&) {}
