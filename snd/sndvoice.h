// SND voices as the mixer and the decoders see them: handle to index, channel groups of a
// multichannel voice, and freeing a voice whose sound has ended.
#pragma once

#include <cstdint>

enum { SNDI_MAXVOICES = 256 };

// The voice index of a handle (its low byte).
int32_t SNDI_voiceindex(int32_t handle);
// The voice's group leader, or the voice itself when it has none.
int32_t SNDI_groupleader(int32_t voice);
// 1..5 for the second to sixth voices of a group; 0 for a leader or a voice alone.
int32_t SNDI_groupslot(int32_t voice);
void SNDI_setgroup(int32_t voice, int32_t leader, int32_t slot);
// The mixer's end callback.
void SNDI_freevoice(int32_t voice);
