// A small streaming reader of ini text, one file at a time: name/value pairs and section
// headers, one per call. Names come upper-cased with blanks and tabs removed; values come as
// written after '='. Main thread only.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/ini.h"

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

// A parsed ini file as the cache keeps it.
class IniCacheFile : public INIFile {
public:
    explicit IniCacheFile(const char* fileName) : INIFile(nullptr, fileName) {}
    // From the GUI library's counted heap once the GUI has started; tools and tests that read
    // ini files without it take the system heap.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* object);
    IniCacheFile* mNext = nullptr;
    IniCacheFile* mPrev = nullptr;
    int32_t mRefCount = 0;
};

enum { INICACHE_MAX_FILES = 1000 };

// A parsed file by name: a cached one (names compared without regard to case) or a new one;
// with keep, a new file joins the cache. Never null; a missing file is empty.
IniCacheFile* IniCache_Get(const char* fileName, bool keep);
// A cached file loses a reference and stays; any other file is deleted.
void IniCache_Release(IniCacheFile* file);
// Deletes every cached file no object uses; files still in use leave the cache and go with
// their last user.
void IniCache_Flush();
// The number of files in the cache.
int IniCache_Count();

// The ini object of the data readers: typed values by section and key, names compared without
// regard to case. Getters leave their output alone and return false when the key is missing or
// empty or does not convert, so callers set the default first. A changed file is written back
// when the object goes.
class IniLoadFile {
public:
    IniLoadFile(const char* fileName, bool keepInCache = false);
    ~IniLoadFile();
    IniLoadFile(const IniLoadFile&) = delete;
    IniLoadFile& operator=(const IniLoadFile&) = delete;

    bool GetString(const char* section, const char* key, char* buffer, int size) const;
    bool GetInt(const char* section, const char* key, int32_t* value) const;
    bool GetUInt(const char* section, const char* key, uint32_t* value) const;
    bool GetShort(const char* section, const char* key, int16_t* value) const;
    bool GetUShort(const char* section, const char* key, uint16_t* value) const;
    bool GetChar(const char* section, const char* key, int8_t* value) const;
    bool GetUChar(const char* section, const char* key, uint8_t* value) const;
    bool GetFloat(const char* section, const char* key, float* value) const;
    // "[a,r,g,b]": the first number is the highest byte. Numbers that do not convert keep
    // their bytes; true when the first converts.
    bool GetColor(const char* section, const char* key, uint32_t* color) const;

    // False on a read-only file.
    bool SetString(const char* section, const char* key, const char* text);
    bool SetInt(const char* section, const char* key, int32_t value);
    bool SetUInt(const char* section, const char* key, uint32_t value);
    bool SetShort(const char* section, const char* key, int16_t value);
    bool SetUShort(const char* section, const char* key, uint16_t value);
    bool SetUChar(const char* section, const char* key, uint8_t value);
    bool SetFloat(const char* section, const char* key, float value, int decimals);
    bool SetColor(const char* section, const char* key, uint32_t color);

    bool IsReadOnly() const;
    // The file is written readable and writable by its owner only: for files that hold a
    // secret, such as a join password.
    void SetOwnerOnly() { mOwnerOnly = 1; }
    INISection* FindSection(const char* section) const;
    INIKey* FindKey(const char* section, const char* key) const;
    IniCacheFile* GetFile() const { return mFile; }

private:
    // The value text, null when missing or empty.
    const char* Value(const char* section, const char* key) const;
    template <class T>
    bool GetNarrow(const char* section, const char* key, T* value) const;

    uint8_t mModified = 0;
    uint8_t mOwnerOnly = 0;
    IniCacheFile* mFile;
};
