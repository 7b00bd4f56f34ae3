// A small streaming reader of ini text, one file at a time: name/value pairs and section
// headers, one per call. Names come upper-cased with blanks and tabs removed; values come as
// written after '='. Main thread only.
#pragma once

enum {
    INILOAD_NAME_SIZE = 16,    // 15 characters and a terminator
    INILOAD_VALUE_SIZE = 128,  // 127 characters and a terminator
};

// 1 when the file was loaded whole; else 0 and the input is empty.
int INILOAD_Open(const char* fileName);
// 1 when an item was read (a pair, a section header with *isNewSection set, or an empty pair
// at the end of the input); 0 when the input is exhausted. Longer names and values are cut.
int INILOAD_ReadNameValue(char* name, char* value, int* isNewSection);
void INILOAD_Close();

// Deletes every file in the cache of parsed ini files.
void IniCache_Flush();
