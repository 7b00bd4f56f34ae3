// Gives the GUI library its access to files and text: synchronous file reads and writes, the data
// and save paths, a reference-counted cache of parsed INI files, and conversion between table
// values and names. INI and text loads look in the archive first when one is set, then in the data
// folder. The settings and the cache container are shared file-level variables. GIO_Init has to
// run before GIO_OpenINI, and an entry still open at GIO_Shutdown raises an assert.
#define GUI_SOURCE "libs\\plexa\\source\\gio"
#include "libs/plexa/include/gui/gio.h"

#include <cstring>
#include <string>

#include "cmn/tarn/memstd.h"
#include "libs/plexa/include/gui/gnames.h"
#include "pc/tarn/big.h"
#include "pc/tarn/filesys.h"

namespace {
// Not owned: shutdown just forgets the pointer. With no source set, the lookups below answer null,
// false or 0.
GTextSource* gTextSource = nullptr;
}

void GIO_SetTextSource(GTextSource* source) { gTextSource = source; }
GTextSource* GIO_GetTextSource() { return gTextSource; }

const void* GIO_GetText(uint32_t id) { return gTextSource ? gTextSource->GetText(id) : nullptr; }
bool GIO_IsTextWide(uint32_t id) { return gTextSource && gTextSource->IsTextWide(id); }
uint32_t GIO_FindTextId(const char* name) { return gTextSource ? gTextSource->FindTextId(name) : 0; }
uint32_t GIO_GetTextLength(uint32_t id) { return gTextSource ? gTextSource->GetTextLength(id) : 0; }
const char* GIO_GetTextName(uint32_t id) { return gTextSource ? gTextSource->GetTextName(id) : nullptr; }
int GIO_EnumTexts(GTextEnumFunc callback, void* context) {
    return gTextSource ? gTextSource->EnumTexts(callback, context) : 0;
}

// ---- GFile ---------------------------------------------------------------------------------

namespace {
// The library's modes as the platform's open flags: reading is flag 1.
uint32_t PlatformFlags(uint32_t mode) {
    // A mode with none of its three low bits set opens for reading. Otherwise truncate gives 4 and
    // create gives 2, and both together give 6.
    if (!(mode & 7)) return 1;
    return (mode & GFILE_TRUNCATE ? 4u : 0u) | (mode & GFILE_CREATE ? 2u : 0u);
}
}  // namespace

// The priority has to be set before Open runs, because Open passes it on. A failed open shows up
// as a zero handle, not through the constructor.
GFile::GFile(const char* name, uint32_t mode, uint32_t priority) : mPriority(priority) { Open(name, mode); }

bool GFile::Open(const char* name, uint32_t mode) {
    // Lets an object be reopened without losing its old handle. It runs before the name is
    // checked, so a null name still closes the current file.
    Close();
    uint32_t handle = 0;
    // The handle is forced to 0 on failure, whatever the call stored in it, because the other
    // methods take 0 to mean closed.
    if (!name || !FILESYS_opensync(name, PlatformFlags(mode), int(mPriority), &handle)) handle = 0;
    mHandle = handle;
    mPosition = 0;
    return mHandle != 0;
}

void GFile::Close() {
    if (!mHandle) return;
    FILESYS_closesync(mHandle, int(mPriority));
    mHandle = 0;
    mPosition = 0;
}

uint32_t GFile::GetSize() const {
    if (!mHandle) return 0;
    int32_t size = FILESYS_sizesync(mHandle, int(mPriority));
    // A failed size query and an empty file both give 0, so a caller can't tell them apart here.
    return size > 0 ? uint32_t(size) : 0;
}

// Origin 0 counts from the start, 1 from the end and 2 from the current position; the last two are
// swapped compared with the C library's SEEK_ values. The position isn't checked against the size:
// on a 100-byte file Seek(10, 1) gives 110. Negative offsets work through unsigned wraparound, so
// from 15 an offset of -5 gives 10.
bool GFile::Seek(int32_t offset, int origin) {
    if (!mHandle) return false;
    switch (origin) {
    case 0: mPosition = uint32_t(offset); return true;
    case 1: mPosition = GetSize() + uint32_t(offset); return true;
    case 2: mPosition += uint32_t(offset); return true;
    default: return false;
    }
}

uint32_t GFile::Read(void* buffer, uint32_t count) {
    if (!mHandle || !buffer) return 0;
    // The object keeps the position itself and passes it with each call. It moves on by what was
    // really read: asking for 16 bytes at 95 of 100 returns 5 and leaves it at 100.
    int32_t n = FILESYS_readsync(mHandle, int32_t(mPosition), buffer, int32_t(count), int(mPriority));
    if (n <= 0) return 0;
    mPosition += uint32_t(n);
    return uint32_t(n);
}

uint32_t GFile::Write(const void* buffer, uint32_t count) {
    if (!mHandle || !buffer) return 0;
    int32_t n = FILESYS_writesync(mHandle, int32_t(mPosition), buffer, int32_t(count), int(mPriority));
    if (n <= 0) return 0;
    mPosition += uint32_t(n);
    return uint32_t(n);
}

// Writes the characters without a terminator, so "ab" adds two bytes. Empty and wide strings add
// nothing, and the result of Write isn't reported, which leaves the size or position as the way to
// check.
GFile& GFile::operator<<(const GUIStr& text) {
    if (!text.IsEmpty() && !text.IsWide()) Write(text.GetAnsi(), uint32_t(text.GetLength()));
    return *this;
}

GFile& GFile::operator<<(const char* text) {
    if (text) Write(text, uint32_t(std::strlen(text)));
    return *this;
}

// Reads the whole file into one block, which the caller releases with MEM_free. Returns null for a
// closed or empty file, before anything is allocated. The block has no terminator, and the
// position is left at the end of the file.
void* GFile::Load(uint32_t flags) {
    uint32_t size = GetSize();
    if (!size || !Seek(0, 0)) return nullptr;
    void* block = MEM_alloc("GFile::Load", int32_t(size), flags);
    if (!block) return nullptr;
    // A short read would leave the block's tail unset: the load fails instead.
    if (Read(block, size) != size) {
        MEM_free(block);
        return nullptr;
    }
    return block;
}

// ---- folders and switches ------------------------------------------------------------------

namespace {
char gDataPath[260];
char gSavePath[260];
uint32_t gFilePriority = 100;
// Points at an archive image in memory that the caller owns. Entries are read at offsets from this
// address, so the image has to stay loaded while it is set.
const void* gArchive = nullptr;
bool gINICaching = true;
GContainer* mDataFiles = nullptr;

void CopyPath(char* to, const char* from) {
    to[0] = 0;
    if (from) {
        std::strncpy(to, from, 259);
        // strncpy adds no terminator when the source fills its limit, so the last of the 260 bytes
        // is set by hand. A null source gives an empty path.
        to[259] = 0;
    }
}
}  // namespace

void GIO_SetDataPath(const char* path) { CopyPath(gDataPath, path); }

const char* GIO_GetDataPath() {
    // Printed on each call while the path is empty. The result is then an empty string and not
    // null, so callers can append to it.
    if (!gDataPath[0]) GUI_Print("WARNING NO GUIDATA PATH: call GIO_SetDataPath");
    return gDataPath;
}

void GIO_SetSavePath(const char* path) { CopyPath(gSavePath, path); }

const char* GIO_GetSavePath() {
    if (!gSavePath[0]) GUI_Print("WARNING NO SAVEDATA PATH: call GIO_SetSavePath");
    return gSavePath;
}

void GIO_SetFilePriority(uint32_t priority) { gFilePriority = priority; }
uint32_t GIO_GetFilePriority() { return gFilePriority; }
void GIO_SetArchive(const void* archive) { gArchive = archive; }
const void* GIO_GetArchive() { return gArchive; }
void GIO_SetINICaching(bool on) { gINICaching = on; }
bool GIO_GetINICaching() { return gINICaching; }
GContainer* GIO_GetDataFiles() { return mDataFiles; }

int GIO_Init() {
    // A second call reports this and carries on: the existing container and its entries are kept,
    // while the caching switch and the text source go back to their defaults.
    if (mDataFiles) GUI_FAIL("!mDataFiles");
    gINICaching = true;
    if (!mDataFiles) mDataFiles = new ("GContainer") GContainer;
    GIO_SetTextSource(nullptr);
    return GUI_OK;
}

int GIO_Shutdown() {
    gArchive = nullptr;
    GIO_SetTextSource(nullptr);
    if (mDataFiles) {
        // Entries left here were opened and not closed. The container is deleted all the same, and
        // the destructor of such an entry then raises its own assert.
        if (mDataFiles->GetCount()) GUI_FAIL("!mDataFiles->Count()");
        delete mDataFiles;
        mDataFiles = nullptr;
    }
    return GUI_OK;
}

// ---- the INI data cache --------------------------------------------------------------------

uint32_t GIO_NameHash(const GUIStr& fileName) { return GNameHash(fileName.Upper().GetAnsi()); }

// Fills the entry from the archive or, failing that, from the data folder. A wide name is passed
// on as an empty one. A file found in neither place leaves an entry without sections, which
// GIO_OpenINI still returns.
GINIDataCache::GINIDataCache(const GUIStr& fileName)
    : INIFile(GIO_GetDataPath(), fileName.IsWide() ? "" : fileName.GetAnsi() ? fileName.GetAnsi() : ""),
      mNameHash(GIO_NameHash(fileName)) {
    std::string full = GetFullPath();
    if (full.empty()) return;
    const char* name = GetFileName();
    if (gArchive && *name) {
        int offset = 0, size = 0;
        // With a null name the call returns the entry at index i, and null past the last one ends
        // the loop.
        for (int i = 0; BIG_findentry(gArchive, nullptr, i, &offset, &size); ++i) {
            const char* entry = BIG_findentry(gArchive, nullptr, i, &offset, &size);
            if (BIG_namecompare(entry, name) != 0) continue;
            // The first matching name settles the search: even when its entry is empty, the folder
            // isn't tried.
            if (size > 0) Parse(static_cast<const char*>(gArchive) + offset, uint32_t(size), 0, INI_REPLACE);
            return;
        }
    }
    GFile file(full.c_str(), GFILE_READ, gFilePriority);
    void* block = file.Load(uint32_t(MB_GUI) | GUI_MEM_HIGH);
    if (!block) return;
    // Load returns just the pointer, so the length is taken from the block itself.
    Parse(static_cast<const char*>(block), MEM_size(block), 0, INI_REPLACE);
    MEM_free(block);
}

GINIDataCache::~GINIDataCache() {
    if (mRef) GUI_FAIL("!mRef");
}

namespace {
// Returns the index of the entry or -1. The hash alone identifies an entry; names aren't compared.
// Callers have to check mDataFiles first.
int FindEntry(uint32_t hash) {
    for (uint32_t i = 0; i < mDataFiles->GetCount(); ++i) {
        // Entries were added as GObject pointers, so the way back goes through GObject too. The
        // class also derives from INIFile, so a direct cast from an untyped pointer could miss the
        // start of the object.
        auto* entry = static_cast<GINIDataCache*>(static_cast<GObject*>(mDataFiles->GetAt(i)));
        if (entry && entry->mNameHash == hash) return int(i);
    }
    return -1;
}
}  // namespace

// Returns the shared entry for a name: a hit raises its count, a miss builds one and starts it at
// 1. Each successful call needs a matching GIO_CloseINI.
GINIDataCache* GIO_OpenINI(const GUIStr& fileName) {
    if (!mDataFiles) {
        GUI_FAIL("mDataFiles");
        return nullptr;
    }
    if (fileName.IsEmpty()) return nullptr;
    int index = FindEntry(GIO_NameHash(fileName));
    if (index >= 0) {
        auto* entry = static_cast<GINIDataCache*>(static_cast<GObject*>(mDataFiles->GetAt(uint32_t(index))));
        ++entry->mRef;
        return entry;
    }
    GINIDataCache* entry = new ("GINIDataCache") GINIDataCache(fileName);
    if (!entry) return nullptr;
    if (mDataFiles->Add(static_cast<GObject*>(entry), GUI_DeleteObject) != GUI_OK) {
        delete entry;
        return nullptr;
    }
    // Set once the container has accepted the entry. The delete on the failure path above would
    // otherwise trip the destructor's check for open references.
    entry->mRef = 1;
    return entry;
}

void GIO_CloseINI(const GUIStr& fileName) {
    if (!mDataFiles) {
        GUI_FAIL("mDataFiles");
        return;
    }
    if (fileName.IsEmpty()) return;
    int index = FindEntry(GIO_NameHash(fileName));
    if (index < 0) return;
    auto* entry = static_cast<GINIDataCache*>(static_cast<GObject*>(mDataFiles->GetAt(uint32_t(index))));
    // The test keeps the unsigned count from wrapping below 0.
    if (entry->mRef) --entry->mRef;
    // After the last close the entry has left the cache, so pointers obtained from GIO_OpenINI
    // must no longer be used.
    if (!entry->mRef) mDataFiles->RemoveAt(uint32_t(index));
}

// ---- text files and names ------------------------------------------------------------------

namespace {
// Archive bytes carry no terminator, so they are copied into a block one byte larger to get one. A
// zero byte inside the data ends the text early.
bool AssignText(const void* bytes, uint32_t size, GUIStr& out) {
    char* text = static_cast<char*>(GUI_MemAlloc(nullptr, size + 1, GUI_MEM_HIGH));
    if (!text) return false;
    std::memcpy(text, bytes, size);
    text[size] = 0;
    out = text;
    GUI_MemFree(text);
    return true;
}
}  // namespace

// Returns false and leaves out unchanged when nothing could be loaded. An archive entry of size 0
// falls through to the folder here, unlike in GINIDataCache.
bool GIO_LoadText(const GUIStr& fileName, GUIStr& out) {
    const char* name = fileName.GetAnsi();
    if (!name) return false;
    if (gArchive) {
        int offset = 0, size = 0;
        if (BIG_findentry(gArchive, name, 0, &offset, &size) && size > 0)
            return AssignText(static_cast<const char*>(gArchive) + offset, uint32_t(size), out);
    }
    std::string full = std::string(GIO_GetDataPath()) + name;
    GFile file(full.c_str(), GFILE_READ, gFilePriority);
    uint32_t size = file.GetSize();
    if (!size) return false;
    char* text = static_cast<char*>(GUI_MemAlloc(nullptr, size + 1, GUI_MEM_HIGH));
    if (!text) return false;
    bool read = file.Read(text, size) == size;
    if (read) {
        text[size] = 0;
        out = text;
    }
    GUI_MemFree(text);
    return read;
}

GUIStr GIO_FlagsToText(const GIONameRow* table, uint32_t mask) {
    GUIStr text;
    if (mask && table)
        for (const GIONameRow* row = table; row->name; ++row) {
            // A row counts when all of its bits are in the mask, so a row of several bits isn't
            // listed for a partial match. Mask bits without a row are dropped: 0x20004 gives
            // "GS_TAB|GS_TABWINDOW", and a mask that matches no row gives "NULL".
            if ((mask & row->value) != row->value) continue;
            if (!text.IsEmpty()) text.Append("|");
            text.Append(row->name);
        }
    if (text.IsEmpty()) text = "NULL";
    return text;
}

// Reads at most 1023 characters, split at the bars. Unknown names and empty pieces add nothing, so
// " GS_HIDE | GS_DISABLE " gives 3 and "GS_HIDE||GS_MODAL" still gives both flags.
uint32_t GIO_TextToFlags(const GIONameRow* table, const GUIStr& text) {
    if (!table || text.IsEmpty() || text.Equals("NULL") || text.IsWide()) return 0;
    char copy[1024];
    std::strncpy(copy, text.GetAnsi(), sizeof(copy) - 1);
    copy[sizeof(copy) - 1] = 0;
    uint32_t mask = 0;
    for (char* piece = copy; piece;) {
        char* bar = std::strchr(piece, '|');
        if (bar) *bar = 0;
        char name[256];
        size_t n = 0;
        for (size_t i = 0; piece[i] && i < 255; ++i)
            if (uint8_t(piece[i]) > ' ') name[n++] = piece[i];
        name[n] = 0;
        if (n)
            for (const GIONameRow* row = table; row->name; ++row)
                if (std::strcmp(row->name, name) == 0) {
                    mask |= row->value;
                    break;
                }
        piece = bar ? bar + 1 : nullptr;
    }
    return mask;
}

GUIStr GIO_EnumToText(const GIONameRow* table, uint32_t value) {
    if (table)
        for (const GIONameRow* row = table; row->name; ++row)
            if (row->value == value) return GUIStr(row->name);
    return GUIStr("NULL");
}

// Blanks are trimmed at the two ends only, on a copy. An unknown name gives 0, the same as a row
// whose value is 0.
uint32_t GIO_TextToEnum(const GIONameRow* table, const GUIStr& text) {
    if (!table || text.IsEmpty()) return 0;
    GUIStr name(text);
    name.TrimLeft();
    name.TrimRight();
    for (const GIONameRow* row = table; row->name; ++row)
        if (name.Equals(row->name)) return row->value;
    return 0;
}
