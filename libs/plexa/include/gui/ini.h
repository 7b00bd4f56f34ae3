// INI text files held in memory: an ordered list of sections, each an ordered list of keys.
// Every .ini and .gui file goes through this one parser. Names are kept and compared exactly as
// written; callers that want other comparisons iterate the sections and keys themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum {
    INI_MAXLINE = 1024,       // a line keeps at most 1023 characters
    INI_MERGE = 1,            // section flags: a repeated header continues its section
    INI_REPLACE = 1,          // key flags: a repeated key takes the later value
};

class INIKey {
public:
    INIKey(const char* name, const char* value);
    const char* GetName() const { return mName.c_str(); }
    const char* GetValue() const { return mValue.c_str(); }
    void SetValue(const char* text) { mValue = text ? text : ""; }

private:
    std::string mName;
    std::string mValue;
};

class INISection {
public:
    explicit INISection(const char* name);
    ~INISection();
    INISection(const INISection&) = delete;
    INISection& operator=(const INISection&) = delete;

    const char* GetName() const { return mName.c_str(); }
    void SetName(const char* name) { mName = name ? name : ""; }
    INIKey* FindKey(const char* name) const;
    // Null value: empty. With INI_REPLACE an existing key takes the value; else a new key is
    // appended. Null for a null name.
    INIKey* SetKey(const char* name, const char* value, uint32_t flags);
    void RemoveKey(const char* name);
    int GetKeyCount() const { return int(mKeys.size()); }
    INIKey* GetKey(int index) const;
    // Reads key lines from p up to the next header line or the end; returns where it stopped.
    const char* Parse(const char* p, const char* end, uint32_t keyFlags);

private:
    std::string mName;
    std::vector<INIKey*> mKeys;
};

class INIFile {
public:
    INIFile(const char* directory, const char* fileName);
    virtual ~INIFile();
    INIFile(const INIFile&) = delete;
    INIFile& operator=(const INIFile&) = delete;

    // Starts from empty; a null text leaves the file empty.
    void Parse(const char* text, uint32_t length, uint32_t sectionFlags, uint32_t keyFlags);
    // 1 when the whole text reached the file. The text goes to a temporary file first and
    // replaces the old one only when complete. 0 without a path, on a read-only file, or when
    // the write fails.
    int Save();
    // True without a path; false when the file does not exist yet; else its read-only mark.
    bool IsReadOnly() const;
    uint32_t IsModified() const { return mModified; }
    void SetModified(bool on) { mModified = on; }

    INISection* FindSection(const char* name) const;
    INISection* AddSection(const char* name, uint32_t flags);
    int RemoveSection(const char* name);
    void Clear();
    int GetSectionCount() const { return int(mSections.size()); }
    INISection* GetSection(int index) const;
    const char* GetFileName() const { return mFileName.c_str(); }
    const char* GetPath() const { return mDirectory.c_str(); }
    // Directory followed by the file name.
    std::string GetFullPath() const { return mDirectory + mFileName; }
    // The whole file as Save writes it.
    std::string ToText() const;

protected:
    uint32_t mModified = 0;

private:
    std::string mFileName;
    std::string mDirectory;
    std::vector<INISection*> mSections;
};

// The line routines of the parser. A blank is a byte from 1 to 32.
// Past the rest of the line and every blank, CR and LF after it; null at the end.
const char* INI_NextLine(const char* p, const char* end);
// The first line from p (p itself included) starting with "["; null when none.
const char* INI_FindSection(const char* p, const char* end);
// The line at p without its leading blanks, at most 1023 characters; false when empty.
bool INI_ReadLine(const char* p, const char* end, char* line);
// Splits at the first "=": the key without trailing blanks, the value without leading blanks.
bool INI_SplitKeyValue(char* line, const char** key, const char** value);
