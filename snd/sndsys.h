// The SND library's system state: the initialised flag, the library lock and start-up in a
// block the caller owns. Every SND operation returns an int: 0 (SND_OK) or a negative code.
#pragma once

#include <cstdint>

enum : int32_t {
    SND_OK = 0,
    SND_ERR_REFUSED = -1,
    SND_ERR_NOMEMORY = -4,
    SND_ERR_UNSUPPORTED = -5,
    SND_ERR_DRIVER = -6,
    SND_ERR_BADHANDLE = -8,
    SND_ERR_NOSLOT = -9,
    SND_ERR_NOTINIT = -10,
    SND_ERR_FULL = -13,
};

// The lock is recursive: the holder may take it again; the nesting count records the depth.
int SNDSYS_lock(void);
int SNDSYS_unlock(void);
uint8_t SNDI_locknesting(void);

// Makes the block the library's heap and marks the library initialised; 0 when already so.
int SNDSYS_init(void* memory, uint32_t bytes);
// Returns the heap's peak use in percent; -14 before start-up.
int SNDSYS_deinit(void);
int SNDSYS_close(void);
bool SNDI_initialised(void);
// Speaker mode: 0 mono, 1 stereo, 2 quad, 3 five speakers and LFE. The angles (degrees, the
// mixer's channel order) of the mode's speakers; the count of speakers with an angle.
void SNDI_setspeakermode(int32_t mode);
int32_t SNDI_speakermode(void);
int32_t SNDI_speakers(const float** angles);
// The exit function the engine registers, so the library shuts down at process exit.
void SNDI_exitclose(void);
