// Gives access to an INI file as a set of sections with keys, working on one current section at a
// time. SetSection chooses it by name, and the value methods then read or write there. A section
// that does not exist yet is made only when a value is set. Stored values wait in memory until
// Flush or the destructor saves them, while renaming and deleting save at once. A file that could
// not be opened leaves mFile null, and the methods then return empty results or do nothing.
#define GUI_SOURCE "libs\\plexa\\source\\gresfile"
#include "libs/plexa/include/gui/gresfile.h"

#include <algorithm>
#include <cstring>

#include "libs/plexa/include/gui/gio.h"

namespace {
const char* NarrowOf(const GUIStr& text) { return text.GetAnsi() ? text.GetAnsi() : ""; }
}  // namespace

GResourceFile::GResourceFile() {}

GResourceFile::GResourceFile(const GUIStr& fileName) : mFileName(fileName), mFile(GIO_OpenINI(fileName)) {}

// Flushing comes first because it needs the open file. The close is skipped if the open failed, so
// each close matches an open.
GResourceFile::~GResourceFile() {
    Flush();
    if (mFile) GIO_CloseINI(mFileName);
}

uint32_t GResourceFile::GetSectionCount() const { return mFile ? uint32_t(mFile->GetSectionCount()) : 0; }

const char* GResourceFile::GetSectionName(uint32_t index) const {
    INISection* section = mFile && index < GetSectionCount() ? mFile->GetSection(int(index)) : nullptr;
    return section ? section->GetName() : "";
}

uint32_t GResourceFile::GetKeyCount() const { return mSection ? uint32_t(mSection->GetKeyCount()) : 0; }

GUIStr GResourceFile::GetKeyName(uint32_t index) const {
    INIKey* key = index < GetKeyCount() ? mSection->GetKey(int(index)) : nullptr;
    return key ? GUIStr(key->GetName()) : GUIStr();
}

// A missing key and a key with an empty value both come back as empty text.
GUIStr GResourceFile::GetValue(const char* key) const {
    INIKey* found = mFile && mSection && key ? mSection->FindKey(key) : nullptr;
    return found ? GUIStr(found->GetValue()) : GUIStr();
}

GUIStr GResourceFile::GetValueAt(uint32_t index) const {
    INIKey* key = index < GetKeyCount() ? mSection->GetKey(int(index)) : nullptr;
    return key ? GUIStr(key->GetValue()) : GUIStr();
}

// SetSection keeps the name even when the section is missing, and this uses it on the first write.
// The caller must have checked mFile.
INISection* GResourceFile::CurrentOrNewSection() {
    if (!mSection) mSection = mFile->AddSection(NarrowOf(mSectionName), INI_MERGE);
    return mSection;
}

bool GResourceFile::SetValue(const char* key, const GUIStr& value, const char*, const GIONameRow*, bool isDefault) {
    if (!mFile || !key || mFile->IsReadOnly()) return false;
    INISection* section = CurrentOrNewSection();
    if (!section) return false;
    // A default value is not stored: its key is removed, and a later read falls back to the
    // reader's default.
    if (isDefault) {
        section->RemoveKey(key);
        return true;
    }
    // Narrowed on a copy, as the caller's value is const. Text that cannot be narrowed is refused
    // before the key is changed.
    GUIStr narrow(value);
    if (narrow.IsWide() && !narrow.MakeNarrow()) return false;
    if (!section->SetKey(key, NarrowOf(narrow), INI_REPLACE)) return false;
    mModified = true;
    mFile->SetModified(true);
    return true;
}

// The return value tells where the text came from: with the key missing and def "abc", out is
// "abc" but the result is 0.
int GResourceFile::GetString(const char* key, const GUIStr& def, GUIStr& out) const {
    GUIStr value = GetValue(key);
    if (value.IsEmpty()) {
        out = def;
        return 0;
    }
    out = value;
    return value.GetLength();
}

void GResourceFile::Flush() {
    if (!mModified || !mFile) return;
    // After a failed save mModified stays set, so the next Flush tries again.
    if (!mFile->Save()) return;
    mFile->SetModified(false);
    mModified = false;
}

void GResourceFile::SetSection(const GUIStr& name) {
    mSectionName = name;
    mSection = mFile && !name.IsEmpty() ? mFile->FindSection(NarrowOf(name)) : nullptr;
}

INISection* GResourceFile::HasSection(const GUIStr& name) const {
    return mFile ? mFile->FindSection(NarrowOf(name)) : nullptr;
}

// No file counts as read-only, which is why the methods that test this need no check of mFile.
bool GResourceFile::IsReadOnly() const { return !mFile || mFile->IsReadOnly(); }

const char* GResourceFile::GetFileName() const { return NarrowOf(mFileName); }

void GResourceFile::RenameSection(const char* newName) {
    // A name that is already taken is refused, so two sections never end up sharing it through
    // this call.
    if (!mSection || !newName || IsReadOnly() || mFile->FindSection(newName)) return;
    mSection->SetName(newName);
    mSectionName = newName;
    mFile->Save();
}

void GResourceFile::DeleteSection() {
    if (IsReadOnly()) return;
    if (mSection) mFile->RemoveSection(mSection->GetName());
    // The pointer refers to the removed section and must not be used again. mSectionName stays, so
    // a later SetValue makes the section anew.
    mSection = nullptr;
    mFile->Save();
}

void GResourceFile::DeleteKey(const char* name) {
    if (IsReadOnly() || !mSection || !name) return;
    mSection->RemoveKey(name);
    mFile->Save();
}

void GResourceFile::Clear() {
    if (IsReadOnly()) return;
    mFile->Clear();
    mSection = nullptr;
}

// Returns the number of characters copied from a stored value, or 0 if the default was used. The
// terminator is written only if there is room: "abc" with size 8 returns 3 and is terminated,
// "abcdef" with size 4 copies "abcd", returns 4 and has none.
uint32_t GResourceFile::ReadText(const char* key, char* buffer, uint32_t size, const char* def) const {
    if (!buffer) return 0;
    GUIStr value = GetValue(key);
    const char* text = value.IsEmpty() ? def : NarrowOf(value);
    if (!text) {
        if (size > 0) buffer[0] = 0;
        return 0;
    }
    const uint32_t length = uint32_t(std::strlen(text));
    const uint32_t copied = std::min(size, length);
    std::memcpy(buffer, text, copied);
    if (copied < size) buffer[copied] = 0;
    return value.IsEmpty() ? 0 : copied;
}
