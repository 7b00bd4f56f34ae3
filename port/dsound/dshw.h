// The capable device's hardware side, for dsound.cpp: hardware 3-D buffers with their 3-D and
// reverb interfaces, the listener reverb, and the capture device. Buffers belong to the device
// object that made them and end with it.
#pragma once

#include "port/dsound/dsound.h"

// Whether devices made now are capable, and what their capabilities add.
bool DSHW_Capable(void);
void DSHW_FillCaps(DSCAPS* caps);
// A secondary buffer that asks for hardware location or 3-D control.
HRESULT DSHW_CreateBuffer(const void* device, const DSBUFFERDESC* desc, IDirectSoundBuffer** out);
// A duplicate of a hardware buffer: its own cursors and rate over the same bytes.
HRESULT DSHW_Duplicate(const void* device, IDirectSoundBuffer* original, IDirectSoundBuffer** out);
// Ends every hardware buffer the device made.
void DSHW_EndDevice(const void* device);
void DSHW_Reset(void);
