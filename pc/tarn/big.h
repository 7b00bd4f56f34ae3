// BIG archives: one file holding a directory of named entries and the entries' bytes. These
// calls work on a header already in memory (a loaded header, or a whole archive in memory).
// Every field of the header is big-endian and unsigned.
//
// Header kinds (BIG_typeofheader):
//   1  bytes 0-1 are C0 FB; 16-bit count at 4, 16-bit size at 2 (plus 4), entries at 6,
//      3-byte offsets and sizes
//   2  "BIGF"; 32-bit count at 8, 32-bit header size at 12, entries at 16, 4-byte fields
//   3  "BIG" and a digit d of 1 to 9; as kind 2 with d-byte offsets (the last 4 bytes used)
//      and min(d, 4)-byte sizes
// An entry is its offset, its size and its NUL-terminated name. The last 8 bytes before the
// header size may hold a closing tag: a letter, three digits and a 32-bit value.
//
// The look-ups and BIG_trailer read up to the header size the header states and no further;
// they trust that many bytes to be there. So a header from a file, or an archive in memory of
// known length, goes through BIG_checkheader (which reads no more than it is given) before any
// other call here; only then are the look-ups safe on it.
#pragma once

#include <cstdint>

enum { BIG_TAGLENGTH = 8 };

// 0 (not a BIG header; printed), 1, 2 or 3.
int BIG_typeofheader(const void* header);
int BIG_headersize(const void* header);
int BIG_count(const void* header);
// BIG_TAGLENGTH with a closing tag (its number 0..999 and value stored), else 0.
int BIG_trailer(const void* header, int* number, int* value);
int BIG_version(const void* header);

// Case-blind name comparison of the directory; 0 when equal.
int BIG_namecompare(const char* a, const char* b);

// By name (when not null, without regard to case) or else by zero-based index: the entry's
// name inside the header, with its offset and size stored; null with 0 and 0 when missing.
char* BIG_findentry(const void* header, const char* name, int index, int* offset, int* size);
// The same, printing when not found.
char* BIG_locateentry(const void* header, const char* name, int index, int* offset, int* size);

int BIG_entryoffset(const void* header, const char* name);
int BIG_entryoffsetquiet(const void* header, const char* name);
// For an archive wholly in memory: the address of the entry's data, null when missing.
void* BIG_locate(const void* header, const char* name);
void* BIG_find(const void* header, const char* name);
void* BIG_locateindex(const void* header, int index);
void* BIG_findindex(const void* header, int index);
// Copies the name of entry `index` into buffer (at most buffersize bytes with the NUL) and
// returns buffer; when missing, the buffer gets an empty string and the result is null. A
// name longer than the buffer is cut.
char* BIG_entryname(const void* header, int index, char* buffer, int buffersize);
char* BIG_entrynamequiet(const void* header, int index, char* buffer, int buffersize);
// One address per comma-separated name, in list order, 0 for a missing name (printed). The
// list is cut in place while the call runs and restored after. Returns the number found.
int BIG_locatemany(const void* header, char* list, void** addresses);

// Checks a header read from a file of filesize bytes, of which `available` lie at header:
// a known kind, a fixed part and header size inside the file, and, once the whole header is
// available, every directory entry whole within the bytes read and its data inside the file
// (the last entry's name may run past the directory's end). Returns the header
// size when sound so far (a size above `available` asks for the rest of the header to be read
// and checked again), 0 when the file must be refused. Prints nothing.
uint32_t BIG_checkheader(const void* header, uint32_t available, uint64_t filesize);
