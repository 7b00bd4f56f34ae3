/*
 * Reads INI text into sections of key/value pairs held in memory and writes them back out as text.
 * A file's Parse walks the buffer from header to header and hands the lines after a header to that
 * section's Parse, which returns where the next header starts. Files own their sections and
 * sections own their keys as heap objects, so a returned pointer stays good until that item is
 * removed or the file is cleared or parsed again. Lines that are neither a header nor hold '=' are
 * dropped.
 */
#include "libs/plexa/include/gui/ini.h"

#include <cstdio>
#include <cstring>

#include "port/fs/path.h"
#include "port/win/file.h"

namespace {

// Only control characters and space: bytes from 0x80 are text.
bool isBlank(char c) { return c >= 1 && c <= 32; }
bool isEol(char c) { return c == '\r' || c == '\n'; }

template <class T>
void freeAll(std::vector<T*>& items) {
    for (T* item : items) delete item;
    items.clear();
}

}  // namespace

// Returns the first non-blank byte after the current line, so empty lines and indentation are
// skipped in one go; null at the end of the text, which the callers' loops take as the stop.
const char* INI_NextLine(const char* p, const char* end) {
    if (!p) return nullptr;
    while (p < end && !isEol(*p)) ++p;
    while (p < end && (isBlank(*p) || isEol(*p))) ++p;
    return p < end ? p : nullptr;
}

const char* INI_FindSection(const char* p, const char* end) {
    // A line is judged by its first non-blank byte, the first line too.
    while (p && p < end && (isBlank(*p) || isEol(*p))) ++p;
    while (p && p < end && *p != '[') p = INI_NextLine(p, end);
    return p && p < end ? p : nullptr;
}

// The buffer must hold INI_MAXLINE bytes. A longer line is cut, but p is a copy, so the caller's
// INI_NextLine still skips the whole source line and the cut-off rest is not read as a new one.
bool INI_ReadLine(const char* p, const char* end, char* line) {
    line[0] = 0;
    if (!p) return false;
    while (p < end && isBlank(*p)) ++p;
    int n = 0;
    while (p < end && !isEol(*p) && *p && n < INI_MAXLINE - 1) line[n++] = *p++;
    line[n] = 0;
    return n > 0;
}

// Splits in place at the first '=', so "k = a=b" gives "k" and "a=b". Blanks around that '=' go,
// while those at the end of the value stay; both results point into line and last only as long as
// it does.
bool INI_SplitKeyValue(char* line, const char** key, const char** value) {
    char* eq = std::strchr(line, '=');
    if (!eq) return false;
    char* k = eq;
    while (k > line && isBlank(k[-1])) --k;
    *k = 0;
    char* v = eq + 1;
    while (*v && isBlank(*v)) ++v;
    *key = line;
    *value = v;
    return true;
}

INIKey::INIKey(const char* name, const char* value) : mName(name ? name : ""), mValue(value ? value : "") {}

INISection::INISection(const char* name) : mName(name ? name : "") {}

INISection::~INISection() { freeAll(mKeys); }

INIKey* INISection::FindKey(const char* name) const {
    if (!name) return nullptr;
    for (INIKey* k : mKeys)
        if (std::strcmp(k->GetName(), name) == 0) return k;
    return nullptr;
}

// Without INI_REPLACE a repeated name adds a second key, and FindKey keeps returning the first.
INIKey* INISection::SetKey(const char* name, const char* value, uint32_t flags) {
    if (!name) return nullptr;
    if (flags & INI_REPLACE) {
        if (INIKey* k = FindKey(name)) {
            k->SetValue(value);
            return k;
        }
    }
    mKeys.push_back(new INIKey(name, value));
    return mKeys.back();
}

void INISection::RemoveKey(const char* name) {
    for (size_t i = 0; name && i < mKeys.size(); ++i)
        if (std::strcmp(mKeys[i]->GetName(), name) == 0) {
            delete mKeys[i];
            mKeys.erase(mKeys.begin() + long(i));
            return;
        }
}

INIKey* INISection::GetKey(int index) const {
    return index >= 0 && index < int(mKeys.size()) ? mKeys[size_t(index)] : nullptr;
}

const char* INISection::Parse(const char* p, const char* end, uint32_t keyFlags) {
    // The next header bounds this section. When p already stands on a header, limit equals p and
    // the section stays empty.
    const char* limit = INI_FindSection(p, end);
    if (!limit) limit = end;
    char line[INI_MAXLINE];
    for (; p && p < limit; p = INI_NextLine(p, limit)) {
        const char *key, *value;
        if (INI_ReadLine(p, limit, line) && INI_SplitKeyValue(line, &key, &value)) SetKey(key, value, keyFlags);
    }
    return limit;
}

INIFile::INIFile(const char* directory, const char* fileName)
    : mFileName(fileName ? fileName : ""), mDirectory(directory ? directory : "") {}

INIFile::~INIFile() {
    // Saved before Clear, because ToText reads the sections that Clear deletes.
    if (mModified) Save();
    Clear();
}

void INIFile::Parse(const char* text, uint32_t length, uint32_t sectionFlags, uint32_t keyFlags) {
    Clear();
    if (!text) return;
    const char* end = text + length;
    const char* p = text;
    char line[INI_MAXLINE];
    while (p && p < end) {
        p = INI_FindSection(p, end);
        if (!p) break;
        bool got = INI_ReadLine(p, end, line);
        // Moved on before the checks below, so a rejected header cannot be found again and loop
        // forever.
        p = INI_NextLine(p, end);
        if (!got) continue;
        char* close = std::strchr(line + 1, ']');
        if (line[0] != '[' || !close || close == line + 1) continue;  // no header: its keys are skipped
        *close = 0;
        INISection* section = AddSection(line + 1, sectionFlags);
        if (section && p) p = section->Parse(p, end, keyFlags);
    }
}

std::string INIFile::ToText() const {
    std::string text;
    for (const INISection* s : mSections) {
        text += "[";
        text += s->GetName();
        text += "]\r\n";
        for (int i = 0; i < s->GetKeyCount(); ++i) {
            text += s->GetKey(i)->GetName();
            text += "=";
            text += s->GetKey(i)->GetValue();
            text += "\r\n";
        }
        text += "\r\n\r\n";
    }
    return text;
}

int INIFile::Save() {
    std::string path = GetFullPath();
    if (path.empty() || IsReadOnly()) return 0;
    std::string text = ToText();
    std::string host = Fs_MapPath(path.c_str());
    std::string temp = host + ".new";
    // Written beside the target and renamed over it, so a failed write leaves the old file as it
    // was.
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return 0;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The calls come first in these expressions so that the flush and close run even after a short
    // write.
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), host.c_str()) != 0) {
        std::remove(temp.c_str());
        return 0;
    }
    return 1;
}

bool INIFile::IsReadOnly() const {
    std::string path = GetFullPath();
    if (path.empty()) return true;
    DWORD attributes = GetFileAttributesA(path.c_str());
    // No attributes can be read, as for a file not there yet: it counts as writable so that Save
    // can create it.
    if (attributes == 0xFFFFFFFFu) return false;
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

INISection* INIFile::FindSection(const char* name) const {
    if (!name) return nullptr;
    for (INISection* s : mSections)
        if (std::strcmp(s->GetName(), name) == 0) return s;
    return nullptr;
}

INISection* INIFile::AddSection(const char* name, uint32_t flags) {
    if (!name) return nullptr;
    if (flags & INI_MERGE) {
        if (INISection* s = FindSection(name)) return s;
    }
    mSections.push_back(new INISection(name));
    return mSections.back();
}

int INIFile::RemoveSection(const char* name) {
    for (size_t i = 0; name && i < mSections.size(); ++i)
        if (std::strcmp(mSections[i]->GetName(), name) == 0) {
            delete mSections[i];
            mSections.erase(mSections.begin() + long(i));
            break;
        }
    return 0;
}

void INIFile::Clear() { freeAll(mSections); }

INISection* INIFile::GetSection(int index) const {
    return index >= 0 && index < int(mSections.size()) ? mSections[size_t(index)] : nullptr;
}
