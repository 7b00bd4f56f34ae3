// The ini access of the data readers over the GUI library's INI files, with the cache of
// parsed files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "libs/plexa/include/gui/gobject.h"

#include "pc/tarn/filesys.h"
#include "port/fs/path.h"
#include "port/win/crt.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/memory/memclass.h"

namespace {

// Each file's block starts with a word saying which heap it came from.
enum : uint32_t { kSystemHeap = 0, kGUIHeap = 1, kHeapWord = 8 };

// Newest first.
IniCacheFile* gHead = nullptr;

// Compares addresses, not names: a file outside the cache may bear the same name as one inside.
bool InCache(const IniCacheFile* file) {
    for (IniCacheFile* f = gHead; f; f = f->mNext)
        if (f == file) return true;
    return false;
}

// The file must be in the list. One without a predecessor is taken for the head, so a call for a
// file outside the list would set gHead to null and lose the whole cache.
void Unlink(IniCacheFile* file) {
    if (file->mPrev) file->mPrev->mNext = file->mNext;
    else gHead = file->mNext;
    if (file->mNext) file->mNext->mPrev = file->mPrev;
    file->mNext = file->mPrev = nullptr;
}

IniCacheFile* LoadParsed(const char* fileName) {
    IniCacheFile* file = new IniCacheFile(fileName);
    // The class's operator new is noexcept, so a failed allocation yields null here and the
    // constructor is skipped.
    if (!file) return nullptr;
    int32_t size = 0;
    uint32_t memtype = CLASS_INIFILE >= 0 ? uint32_t(CLASS_INIFILE) : 0;
    void* text = fileName && fileName[0] ? FCache_LoadFileSized(fileName, &size, memtype) : nullptr;
    if (text) {
        // The game's ini files keep the last of repeated keys and the first of repeated headers.
        file->Parse(static_cast<const char*>(text), uint32_t(size > 0 ? size : 0), 0, INI_REPLACE);
        FILESYS_freemem(text);
    }
    return file;
}

}  // namespace

// Puts a heap word in front of the object, because the GUI may start between new and delete and
// the block has to go back to the heap it came from. The word takes 8 bytes although 4 are used,
// which keeps the object on an 8-byte boundary.
void* IniCacheFile::operator new(size_t size) noexcept {
    uint32_t heap = gGUIInitialized ? kGUIHeap : kSystemHeap;
    void* block = heap == kGUIHeap ? GUI_New(size + kHeapWord, "IniCacheFile") : std::malloc(size + kHeapWord);
    if (!block) return nullptr;
    *static_cast<uint32_t*>(block) = heap;
    return static_cast<char*>(block) + kHeapWord;
}

void IniCacheFile::operator delete(void* object) {
    if (!object) return;
    void* block = static_cast<char*>(object) - kHeapWord;
    if (*static_cast<uint32_t*>(block) == kGUIHeap) GUI_Delete(block);
    else std::free(block);
}

// A hit is shared and counted whatever keep says. A miss has walked the whole list, which gives
// the count and the last file nobody uses; as new files go to the front, that is the one that
// joined longest ago. It makes room when the cache is full. If all are in use, the new file is
// returned outside the cache with a count of 0, as it is without keep.
IniCacheFile* IniCache_Get(const char* fileName, bool keep) {
    int count = 0;
    IniCacheFile* unused = nullptr;
    for (IniCacheFile* f = gHead; f; f = f->mNext) {
        if (fileName && _stricmp(f->GetFileName(), fileName) == 0) {
            ++f->mRefCount;
            return f;
        }
        ++count;
        if (f->mRefCount < 1) unused = f;
    }
    IniCacheFile* file = LoadParsed(fileName);
    if (!file || !keep) return file;
    if (count >= INICACHE_MAX_FILES) {
        if (!unused) return file;
        Unlink(unused);
        delete unused;
    }
    file->mNext = gHead;
    if (gHead) gHead->mPrev = file;
    gHead = file;
    file->mRefCount = 1;
    return file;
}

// A file that was never cached comes with count 0, drops to -1 and is deleted. A cached one drops
// to 0 and waits for the next IniCache_Get. One flushed with two users drops to 1, then to 0, and
// is deleted at the second release.
void IniCache_Release(IniCacheFile* file) {
    if (!file) return;
    // A file outside the cache goes with its last user: never kept, or flushed while in use.
    if (--file->mRefCount <= 0 && !InCache(file)) delete file;
}

void IniCache_Flush() {
    IniCacheFile* f = gHead;
    while (f) {
        // Read first, since Unlink clears the link and the file may then be deleted.
        IniCacheFile* next = f->mNext;
        Unlink(f);
        // A file an object still holds goes when that object releases it.
        if (f->mRefCount < 1) delete f;
        f = next;
    }
}

int IniCache_Count() {
    int n = 0;
    for (IniCacheFile* f = gHead; f; f = f->mNext) ++n;
    return n;
}

// A cached file is shared even when keepInCache is false, so a value set through one object is
// seen at once by others holding the same file.
IniLoadFile::IniLoadFile(const char* fileName, bool keepInCache) : mFile(IniCache_Get(fileName, keepInCache)) {}

namespace {

// As INIFile::Save, but the new file never exists with wider access than its owner's: it is
// made so, and its rename replaces the old one whole.
bool SaveOwnerOnly(const INIFile& file) {
    const std::string path = file.GetFullPath();
    if (path.empty() || file.IsReadOnly()) return false;
    const std::string text = file.ToText();
    const std::string host = Fs_MapPath(path.c_str());
    // Beside the target, so the rename stays within one folder.
    const std::string temp = host + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    // The mode given to open counts only when the file is created; a ".new" file left from an
    // earlier run would keep its old access without this.
    bool ok = ::fchmod(fd, 0600) == 0;
    size_t done = 0;
    while (ok && done < text.size()) {
        // write may take fewer bytes than offered, so the loop goes on from what was taken.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    // close stands first so that it runs even after a failed write.
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), host.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

// Saving comes before the release, which may delete mFile.
IniLoadFile::~IniLoadFile() {
    if (mModified) {
        if (mOwnerOnly)
            SaveOwnerOnly(*mFile);
        else
            mFile->Save();
    }
    IniCache_Release(mFile);
}

INISection* IniLoadFile::FindSection(const char* section) const {
    if (!section) return nullptr;
    for (int i = 0; i < mFile->GetSectionCount(); ++i)
        if (_stricmp(mFile->GetSection(i)->GetName(), section) == 0) return mFile->GetSection(i);
    return nullptr;
}

INIKey* IniLoadFile::FindKey(const char* section, const char* key) const {
    INISection* s = FindSection(section);
    if (!s || !key) return nullptr;
    for (int i = 0; i < s->GetKeyCount(); ++i)
        if (_stricmp(s->GetKey(i)->GetName(), key) == 0) return s->GetKey(i);
    return nullptr;
}

// An empty value counts as missing, so a line such as "Car=" leaves the caller's default alone.
const char* IniLoadFile::Value(const char* section, const char* key) const {
    INIKey* k = FindKey(section, key);
    return k && k->GetValue()[0] ? k->GetValue() : nullptr;
}

// Text that does not fit is cut and still returns true: size 8 keeps 7 characters.
bool IniLoadFile::GetString(const char* section, const char* key, char* buffer, int size) const {
    const char* v = Value(section, key);
    if (!v || !buffer || size < 1) return false;
    size_t n = std::strlen(v);
    if (n > size_t(size - 1)) n = size_t(size - 1);
    std::memcpy(buffer, v, n);
    buffer[n] = 0;
    return true;
}

bool IniLoadFile::GetInt(const char* section, const char* key, int32_t* value) const {
    const char* v = Value(section, key);
    int got;
    // sscanf skips leading blanks and stops at the first character that does not fit, so " 5 "
    // gives 5, "12abc" gives 12 and "0x10" gives 0.
    if (!v || !value || std::sscanf(v, "%d", &got) != 1) return false;
    *value = got;
    return true;
}

// Reads a full int and then casts, so a number outside T's range wraps: 300 read as uint8_t gives
// 44.
template <class T>
bool IniLoadFile::GetNarrow(const char* section, const char* key, T* value) const {
    if (!value) return false;
    int32_t temp = int32_t(*value);
    if (!GetInt(section, key, &temp)) return false;
    *value = T(temp);
    return true;
}

bool IniLoadFile::GetUInt(const char* s, const char* k, uint32_t* v) const { return GetNarrow(s, k, v); }
bool IniLoadFile::GetShort(const char* s, const char* k, int16_t* v) const { return GetNarrow(s, k, v); }
bool IniLoadFile::GetUShort(const char* s, const char* k, uint16_t* v) const { return GetNarrow(s, k, v); }
bool IniLoadFile::GetChar(const char* s, const char* k, int8_t* v) const { return GetNarrow(s, k, v); }
bool IniLoadFile::GetUChar(const char* s, const char* k, uint8_t* v) const { return GetNarrow(s, k, v); }

bool IniLoadFile::GetFloat(const char* section, const char* key, float* value) const {
    const char* v = Value(section, key);
    float got;
    if (!v || !value || std::sscanf(v, "%f", &got) != 1) return false;
    *value = got;
    return true;
}

bool IniLoadFile::GetColor(const char* section, const char* key, uint32_t* color) const {
    const char* v = Value(section, key);
    if (!v || !color) return false;
    int b[4];
    // Starts from the caller's colour so that numbers not read keep their bytes. With 0xFF102030
    // and the text "[128,1", two numbers convert and the result is 0x80012030.
    for (int i = 0; i < 4; ++i) b[i] = int((*color >> (8 * (3 - i))) & 0xFF);
    if (std::sscanf(v, "[%d,%d,%d,%d]", &b[0], &b[1], &b[2], &b[3]) < 1) return false;
    *color = (uint32_t(b[0] & 0xFF) << 24) | (uint32_t(b[1] & 0xFF) << 16) | (uint32_t(b[2] & 0xFF) << 8) |
             uint32_t(b[3] & 0xFF);
    return true;
}

bool IniLoadFile::IsReadOnly() const { return mFile->IsReadOnly(); }

bool IniLoadFile::SetString(const char* section, const char* key, const char* text) {
    if (!section || !key || IsReadOnly()) return false;
    INIKey* k = FindKey(section, key);
    if (!k) {
        // Looks for the section without regard to case before adding one, so "main" joins an
        // existing "[Main]".
        INISection* s = FindSection(section);
        if (!s) s = mFile->AddSection(section, 0);
        if (!s) return false;
        k = s->SetKey(key, text, INI_REPLACE);
        if (!k) return false;
    }
    k->SetValue(text);
    mModified = 1;
    return true;
}

bool IniLoadFile::SetInt(const char* section, const char* key, int32_t value) {
    // The longest text, "-2147483648", takes 12 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", int(value));
    return SetString(section, key, text);
}
// Values above INT32_MAX are written as negative numbers: 4294967295 becomes "-1", which GetUInt
// turns back into 4294967295.
bool IniLoadFile::SetUInt(const char* s, const char* k, uint32_t v) { return SetInt(s, k, int32_t(v)); }
bool IniLoadFile::SetShort(const char* s, const char* k, int16_t v) { return SetInt(s, k, v); }
bool IniLoadFile::SetUShort(const char* s, const char* k, uint16_t v) { return SetInt(s, k, v); }
bool IniLoadFile::SetUChar(const char* s, const char* k, uint8_t v) { return SetInt(s, k, v); }

bool IniLoadFile::SetFloat(const char* section, const char* key, float value, int decimals) {
    char format[16], text[64];
    // Builds the format first: 3 decimals give "%0.3f", so 1.5 is stored as "1.500". The cap of 20
    // keeps the largest float, with 39 digits before the point, within text.
    std::snprintf(format, sizeof(format), "%s%d%s", "%0.", decimals < 0 ? 0 : decimals > 20 ? 20 : decimals, "f");
    Crt_FormatTrunc(text, sizeof(text), format, double(value));
    return SetString(section, key, text);
}

bool IniLoadFile::SetColor(const char* section, const char* key, uint32_t color) {
    char text[48];
    // Highest byte first, as GetColor reads it: 0x80FF0010 becomes "[128, 255, 0, 16]". The blanks
    // do no harm there, since %d skips them.
    std::snprintf(text, sizeof(text), "[%d, %d, %d, %d]", int(color >> 24), int((color >> 16) & 0xFF),
                  int((color >> 8) & 0xFF), int(color & 0xFF));
    return SetString(section, key, text);
}
