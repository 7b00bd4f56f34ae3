// The game's whole-file calls over the platform file system, and the install location read from
// the registry. The prefetch cache never runs in the game, so its calls answer false or 0 there.
#pragma once

#include <cstdint>

bool FCache_FileExists(const char* name);
// memtype: the memory class with its allocation flags. 0 when the file cannot be loaded.
void* FCache_LoadFile(const char* name, uint32_t memtype);
void* FCache_LoadFileSized(const char* name, int32_t* size, uint32_t memtype);
int32_t FCache_LoadFileAt(const char* name, void* buffer, int32_t maximum);
bool FCache_OpenFile(const char* name, uint32_t mode, int priority, uint32_t* handle);
int32_t FCache_ReadFile(uint32_t handle, int32_t position, void* buffer, int32_t count, int priority);
// 0 with a message when the file cannot be opened; also stored when size is given.
int32_t FCache_FileSize(const char* name, int32_t* size);

// Reads the install record; true when the installation was located.
bool FCache_Locate();
// The start-up error: 6 when not located, 5 when the install drive has less than 300 MB free,
// else 0.
int FCache_Start();
// The install directory in its long form ("" until located).
const char* FCache_InstallDir();
// Test seam: forget the install record.
void FCache_Reset();

enum { FCACHE_MIN_FREE_MB = 300 };

// The prefetch cache's calls: they act only while it runs (false or 0 otherwise).
bool FCache_RegisterCached(const char* name);
int FCache_CacheState();
void FCache_Stop();
bool FCache_QueueFiles(int count, const char* const* names);
bool FCache_QueueList(const char* listName);
void FCache_Pause();
void FCache_Resume();
