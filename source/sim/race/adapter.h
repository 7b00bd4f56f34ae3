// What the race modes need to know of the graphics adapter.
#pragma once

// True for the two adapters that run the race in the low-end mode: vendor 0x1002 with device
// 0x5144 or 0x5159.
bool Adapter_IsLowEndRadeon();
