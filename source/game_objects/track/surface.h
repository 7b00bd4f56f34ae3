// The surface table: friction and road noise of the 23 surface types.
#pragma once

class IniLoadFile;

// Reads the per-surface values from RumbleValues.ini.
void Surface_Init(IniLoadFile* ini);
// Every car's tracked compartment becomes this one.
void Surface_ResetCarCompartments(int compartment);
