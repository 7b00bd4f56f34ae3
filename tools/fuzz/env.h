// What the targets that read through the game's file system share: the file system started once
// in a folder of its own, and inputs written there as files.
#pragma once

#include <string>

#include "tools/fuzz/fuzz.h"

namespace fuzz {

// Starts the file system in c:\fuzz (under TZ2_ROOT) the first time; quiet error reports.
void StartFileSystem();
// Writes the input as c:\fuzz\<name> and returns the game's name for it.
std::string PutFile(const char* name, const uint8_t* data, size_t size);
void RemoveFile(const char* name);
Bytes ToBytes(const std::string& s);

}  // namespace fuzz
