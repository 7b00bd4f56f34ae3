// The layout property file: every object reads and writes its members through one of these,
// one section per object. The INI file is shared through the library's INI data cache, and
// changes stay there until Flush (the destructor) saves them.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gobject.h"
#include "libs/plexa/include/gui/guistr.h"

class GINIDataCache;
class INISection;
struct GIONameRow;

class GResourceFile : public GObject {
public:
    explicit GResourceFile(const GUIStr& fileName);
    GResourceFile(const GResourceFile&) = delete;
    GResourceFile& operator=(const GResourceFile&) = delete;
    ~GResourceFile() override;

    virtual uint32_t GetSectionCount() const;
    // The empty text when there is none.
    virtual const char* GetSectionName(uint32_t index) const;
    // Keys of the current section.
    virtual uint32_t GetKeyCount() const;
    virtual GUIStr GetKeyName(uint32_t index) const;
    // The empty string without a file, a section or the key.
    virtual GUIStr GetValue(const char* key) const;
    virtual GUIStr GetValueAt(uint32_t index) const;
    // Writes the key into the current section (made when missing). A default value removes the
    // key instead and marks nothing modified. The type name and table serve the layout
    // editor's property sheet.
    virtual bool SetValue(const char* key, const GUIStr& value, const char* type, const GIONameRow* table,
                          bool isDefault);
    // A present, non-empty value goes to out and its length comes back; else out = the default
    // and 0.
    virtual int GetString(const char* key, const GUIStr& def, GUIStr& out) const;

    void Flush();
    // An empty name selects no section; sections are only made by writing.
    void SetSection(const GUIStr& name);
    const GUIStr& GetSectionName() const { return mSectionName; }
    INISection* HasSection(const GUIStr& name) const;
    bool IsReadOnly() const;
    const char* GetFileName() const;
    bool IsModified() const { return mModified; }
    // These three save the file at once.
    void RenameSection(const char* newName);
    void DeleteSection();
    void DeleteKey(const char* name);
    // Removes every section; not saved.
    void Clear();
    // Copies at most size characters, without a terminator when the value fills the buffer;
    // the characters of the value copied (0 for a default).
    uint32_t ReadText(const char* key, char* buffer, uint32_t size, const char* def) const;

protected:
    // For readers over something other than a file: no file is opened.
    GResourceFile();

private:
    INISection* CurrentOrNewSection();

    GUIStr mSectionName;
    GUIStr mFileName;
    bool mModified = false;
    GINIDataCache* mFile = nullptr;
    INISection* mSection = nullptr;
};
