// What the targets that read through the game's file system share: the file system started once
// in a folder of its own, and inputs written there as files.
#pragma once

#include <string>

#include "tools/fuzz/fuzz.h"

namespace fuzz {

// Starts the file system in c:\fuzz (under TZ2_ROOT) the first time; quiet error reports.
void StartFileSystem();
// The game's systems, once in a target's process, for readers that reach the race's rules,
// tracks, cameras or network: the install record and the files the systems' starts read, then
// the systems, on the first track. False when they did not start.
bool StartSystems();
// Writes the input as c:\fuzz\<name> and returns the game's name for it.
std::string PutFile(const char* name, const uint8_t* data, size_t size);
void RemoveFile(const char* name);
Bytes ToBytes(const std::string& s);

}  // namespace fuzz
