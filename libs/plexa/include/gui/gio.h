// The library's reach into the game's services: the text system that resource ids and text
// names resolve through.
#pragma once

#include <cstdint>

typedef int (*GTextEnumFunc)(uint32_t id, void* context);

// The game's text system, installed with GIO_SetTextSource.
class GTextSource {
public:
    virtual ~GTextSource() {}
    // Narrow or wide as IsTextWide says; null for an id it does not know.
    virtual const void* GetText(uint32_t id) = 0;
    virtual bool IsTextWide(uint32_t id) = 0;
    // 0 for a name it does not know.
    virtual uint32_t FindTextId(const char* name) = 0;
    virtual uint32_t GetTextLength(uint32_t id) = 0;
    // The name layout files store for the id.
    virtual const char* GetTextName(uint32_t id) = 0;
    // Calls back for each id until the callback gives 0.
    virtual int EnumTexts(GTextEnumFunc callback, void* context) = 0;
};

// Null removes the source. Every wrapper gives 0 without one.
void GIO_SetTextSource(GTextSource* source);
GTextSource* GIO_GetTextSource();
const void* GIO_GetText(uint32_t id);
bool GIO_IsTextWide(uint32_t id);
uint32_t GIO_FindTextId(const char* name);
uint32_t GIO_GetTextLength(uint32_t id);
const char* GIO_GetTextName(uint32_t id);
int GIO_EnumTexts(GTextEnumFunc callback, void* context);

// ---- files ---------------------------------------------------------------------------------

#include "libs/plexa/include/gui/gcontain.h"
#include "libs/plexa/include/gui/gobject.h"
#include "libs/plexa/include/gui/guistr.h"
#include "libs/plexa/include/gui/ini.h"

// Open modes: 0 reads; bit 4 truncates, bit 2 creates (the editor saves with 6).
enum { GFILE_READ = 0, GFILE_CREATE = 2, GFILE_TRUNCATE = 4 };

// A positioned stream over the platform's synchronous file calls. Every operation on a closed
// file gives 0 or false and changes nothing.
class GFile : public GObject {
public:
    GFile() {}
    GFile(const char* name, uint32_t mode, uint32_t priority = 100);
    GFile(const GFile&) = delete;
    GFile& operator=(const GFile&) = delete;
    ~GFile() override { Close(); }

    bool Open(const char* name, uint32_t mode);
    bool IsOpen() const { return mHandle != 0; }
    void Close();
    uint32_t GetSize() const;
    uint32_t GetPosition() const { return mPosition; }
    // Origin 0 from the start, 1 from the end, 2 from the current position.
    bool Seek(int32_t offset, int origin);
    uint32_t Read(void* buffer, uint32_t count);
    uint32_t Write(const void* buffer, uint32_t count);

    GFile& operator>>(int32_t& v) { return ReadValue(&v, 4); }
    GFile& operator>>(uint32_t& v) { return ReadValue(&v, 4); }
    GFile& operator>>(uint16_t& v) { return ReadValue(&v, 2); }
    GFile& operator>>(float& v) { return ReadValue(&v, 4); }
    GFile& operator>>(double& v) { return ReadValue(&v, 8); }
    GFile& operator<<(int32_t v) { return WriteValue(&v, 4); }
    GFile& operator<<(uint32_t v) { return WriteValue(&v, 4); }
    GFile& operator<<(uint16_t v) { return WriteValue(&v, 2); }
    GFile& operator<<(float v) { return WriteValue(&v, 4); }
    GFile& operator<<(double v) { return WriteValue(&v, 8); }
    // Narrow characters without the terminator; a wide or empty string writes nothing.
    GFile& operator<<(const GUIStr& text);
    GFile& operator<<(const char* text);

    // The whole file in one platform block (not counted); null when empty or unread.
    void* Load(uint32_t flags);

private:
    GFile& ReadValue(void* v, uint32_t size) {
        Read(v, size);
        return *this;
    }
    GFile& WriteValue(const void* v, uint32_t size) {
        Write(v, size);
        return *this;
    }

    uint32_t mHandle = 0;
    uint32_t mPosition = 0;
    uint32_t mPriority = 100;
};

void GIO_SetDataPath(const char* path);
// Warns on every call while no path is set.
const char* GIO_GetDataPath();
void GIO_SetSavePath(const char* path);
const char* GIO_GetSavePath();
void GIO_SetFilePriority(uint32_t priority);
uint32_t GIO_GetFilePriority();
// A loaded BIG archive image looked in before the data folder; null removes it.
void GIO_SetArchive(const void* archive);
const void* GIO_GetArchive();
void GIO_SetINICaching(bool on);
bool GIO_GetINICaching();
int GIO_Init();
int GIO_Shutdown();

// A parsed layout file shared by every object that reads it.
class GINIDataCache : public GObject, public INIFile {
public:
    explicit GINIDataCache(const GUIStr& fileName);
    ~GINIDataCache() override;

    uint32_t mNameHash;
    uint32_t mRef = 0;
};

// One entry per file name, whatever its letter case; each open adds a user, each close
// removes one and the last destroys the entry.
GINIDataCache* GIO_OpenINI(const GUIStr& fileName);
void GIO_CloseINI(const GUIStr& fileName);
uint32_t GIO_NameHash(const GUIStr& fileName);
GContainer* GIO_GetDataFiles();

bool GIO_LoadText(const GUIStr& fileName, GUIStr& out);

// Name tables of flag and enumeration values, ended by a row with a null name.
struct GIONameRow {
    const char* name;
    const char* help;
    uint32_t value;
};
GUIStr GIO_FlagsToText(const GIONameRow* table, uint32_t mask);
uint32_t GIO_TextToFlags(const GIONameRow* table, const GUIStr& text);
GUIStr GIO_EnumToText(const GIONameRow* table, uint32_t value);
uint32_t GIO_TextToEnum(const GIONameRow* table, const GUIStr& text);
