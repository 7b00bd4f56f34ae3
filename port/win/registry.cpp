// The registry, kept in $TZ2_ROOT/registry.ini in the registry editor's export format.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "port/fs/path.h"
#include "port/win/crt.h"
#include "port/win/win.h"

namespace {

// One registry value. The type tells which of the other two fields counts; load and RegSetValueExA
// produce REG_SZ and REG_DWORD.
struct Value {
    DWORD type = REG_NONE;
    std::string text;  // REG_SZ, without the NUL
    DWORD number = 0;  // REG_DWORD
};

// Orders names without regard to case, so "Software" and "SOFTWARE" are one map entry. The
// spelling that was inserted first is kept and written back to the file.
struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const { return _stricmp(a.c_str(), b.c_str()) < 0; }
};

using Key = std::map<std::string, Value, NoCase>;

// The whole file in memory. The map is flat: a sub key is an entry of its own with its full path,
// not a child of another entry.
struct Registry {
    bool loaded = false;
    std::map<std::string, Key, NoCase> keys;  // full path, "HKEY_LOCAL_MACHINE\Software\..."
};

// Guards gReg and gOpen. The public functions take it on entry; the helpers above them rely on
// that and do not lock.
std::recursive_mutex gLock;
Registry gReg;

// An open handle is the address of one of these. It holds a path rather than a pointer into gReg,
// so it stays usable when a reload empties and refills the map.
struct OpenKey {
    std::string path;
};
// Held by unique_ptr so that the addresses given out as handles do not move when the vector grows.
std::vector<std::unique_ptr<OpenKey>> gOpen;

std::string filePath() { return Fs_Root() + "/registry.ini"; }

// Null for a value that is not one of the four predefined roots, which is also how callers tell a
// root from an opened key.
const char* rootName(HKEY root) {
    switch (reinterpret_cast<uintptr_t>(root)) {
        case 0x80000000u: return "HKEY_CLASSES_ROOT";
        case 0x80000001u: return "HKEY_CURRENT_USER";
        case 0x80000002u: return "HKEY_LOCAL_MACHINE";
        case 0x80000003u: return "HKEY_USERS";
        default: return nullptr;
    }
}

// Drops the backslash and keeps the character after it. A backslash at the very end has nothing to
// escape and stays.
std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        out += s[i];
    }
    return out;
}

std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

// Reads a quoted string starting at s[i] == '"'; leaves i after the closing quote.
bool readQuoted(const std::string& s, size_t& i, std::string& out) {
    if (i >= s.size() || s[i] != '"') return false;
    std::string raw;
    for (++i; i < s.size(); ++i) {
        // Both characters of an escape are taken together, so an escaped quote does not end the
        // string. The text a\"b passes through raw unchanged and comes out of unescape as a"b.
        if (s[i] == '\\' && i + 1 < s.size()) {
            raw += s[i];
            raw += s[++i];
            continue;
        }
        if (s[i] == '"') {
            ++i;
            out = unescape(raw);
            return true;
        }
        raw += s[i];
    }
    return false;
}

void load() {
    if (gReg.loaded) return;
    // Set before the file is opened, so a missing file counts as an empty registry and is not
    // looked for again until Reg_Reload.
    gReg.loaded = true;
    gReg.keys.clear();
    FILE* f = std::fopen(filePath().c_str(), "rb");
    if (!f) return;
    std::string line;
    Key* current = nullptr;
    char buf[4096];
    while (std::fgets(buf, sizeof(buf), f)) {
        line = buf;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        size_t b = line.find_first_not_of(" \t");
        if (b == std::string::npos || line[b] == ';') continue;
        line = line.substr(b);
        if (line[0] == '[') {
            // The last bracket ends the path, so a key name may itself contain ']'. For "[A\B]" e
            // is 4 and substr(1, 3) gives "A\B". Without a closing bracket current becomes null,
            // and the values below are skipped up to the next good header.
            size_t e = line.rfind(']');
            current = e == std::string::npos ? nullptr : &gReg.keys[line.substr(1, e - 1)];
            continue;
        }
        if (!current) continue;
        size_t i = 0;
        std::string name;
        // '@' stands for the key's unnamed value, which is stored under the empty name.
        if (line[0] == '@') {
            i = 1;
        } else if (!readQuoted(line, i, name)) {
            continue;  // malformed line: skipped, the rest still loads
        }
        if (i >= line.size() || line[i] != '=') continue;
        ++i;
        Value v;
        // The number is hexadecimal without a prefix: "dword:0000001f" is read as 31, the form
        // save writes.
        if (line.compare(i, 6, "dword:") == 0) {
            v.type = REG_DWORD;
            v.number = DWORD(std::strtoul(line.c_str() + i + 6, nullptr, 16));
        } else {
            std::string text;
            if (!readQuoted(line, i, text)) continue;
            v.type = REG_SZ;
            v.text = text;
        }
        (*current)[name] = v;
    }
    std::fclose(f);
}

// Writes the whole registry to a temporary file beside the real one, then renames it over the old
// file. Keys without values still get their header line, so they survive a reload.
bool save() {
    std::string path = filePath();
    std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    for (auto& [keyPath, key] : gReg.keys) {
        std::fprintf(f, "[%s]\n", keyPath.c_str());
        for (auto& [name, v] : key) {
            if (name.empty())
                std::fputs("@=", f);
            else
                std::fprintf(f, "\"%s\"=", escape(name).c_str());
            if (v.type == REG_DWORD)
                std::fprintf(f, "dword:%08x\n", v.number);
            else
                std::fprintf(f, "\"%s\"\n", escape(v.text).c_str());
        }
        std::fputs("\n", f);
    }
    bool ok = std::fflush(f) == 0;
    // fclose stands first in the condition so that the file is closed even when the flush has
    // failed.
    ok = (std::fclose(f) == 0) && ok;
    // Replace the file only once the new one is whole, so a failed write loses nothing.
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

// Brings a sub key to the form used in the map: "/Software/Game/" becomes "Software\Game". Null
// gives the empty string, meaning the base key itself.
std::string normalise(const char* sub) {
    std::string s = sub ? sub : "";
    for (char& c : s)
        if (c == '/') c = '\\';
    while (!s.empty() && s.back() == '\\') s.pop_back();
    while (!s.empty() && s.front() == '\\') s.erase(0, 1);
    return s;
}

// Resolves (root or open key, sub key) to a full path; empty when the root is unknown.
std::string fullPath(HKEY root, const char* sub) {
    std::string base;
    if (const char* r = rootName(root)) {
        base = r;
    } else {
        // Not a root, so it must be the address of an open key. The handle is compared with the
        // known addresses and not dereferenced, so a stale or foreign value ends in an empty path.
        for (auto& k : gOpen)
            if (reinterpret_cast<HKEY>(k.get()) == root) base = k->path;
        if (base.empty()) return std::string();
    }
    std::string s = normalise(sub);
    return s.empty() ? base : base + "\\" + s;
}

OpenKey* lookup(HKEY key) {
    for (auto& k : gOpen)
        if (reinterpret_cast<HKEY>(k.get()) == key) return k.get();
    return nullptr;
}

HKEY openHandle(const std::string& path) {
    gOpen.push_back(std::make_unique<OpenKey>(OpenKey{path}));
    return reinterpret_cast<HKEY>(gOpen.back().get());
}

// A key exists when it, or a key below it, is in the file.
bool keyExists(const std::string& path) {
    if (gReg.keys.count(path)) return true;
    // The added backslash keeps the match to whole path parts: "Soft" is not taken to exist
    // because "Software" does.
    std::string prefix = path + "\\";
    for (auto& [p, k] : gReg.keys)
        if (_strnicmp(p.c_str(), prefix.c_str(), prefix.size()) == 0) return true;
    return false;
}

}  // namespace

void Reg_Reload() {
    std::lock_guard<std::recursive_mutex> l(gLock);
    // The next registry call reads the file again and drops what memory held, including created
    // keys that were not yet saved. Open handles remain valid.
    gReg.loaded = false;
}

LONG RegOpenKeyExA(HKEY root, const char* subKey, DWORD, REGSAM, HKEY* result) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    load();
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string path = fullPath(root, subKey);
    if (path.empty()) return ERROR_INVALID_HANDLE;
    // A predefined root opened without a sub key succeeds even when the file has nothing under it;
    // other paths must exist.
    if (!rootName(root) || !normalise(subKey).empty())
        if (!keyExists(path)) return ERROR_FILE_NOT_FOUND;
    *result = openHandle(path);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY root, const char* subKey, DWORD, char*, DWORD, REGSAM, void*, HKEY* result,
                     DWORD* disposition) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    load();
    if (!result) return ERROR_INVALID_PARAMETER;
    std::string path = fullPath(root, subKey);
    if (path.empty()) return ERROR_INVALID_HANDLE;
    bool existed = keyExists(path);
    // The new key is in memory alone at this point. It reaches the file with the next save, which
    // RegSetValueExA performs.
    if (!existed) gReg.keys[path];
    if (disposition) *disposition = existed ? 2 : 1;  // REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY
    *result = openHandle(path);
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    load();
    OpenKey* k = lookup(key);
    if (!k) return ERROR_INVALID_HANDLE;
    auto kit = gReg.keys.find(k->path);
    // Also the result for a key that exists just through a key below it: it can be opened but has
    // no entry, hence no values.
    if (kit == gReg.keys.end()) return ERROR_FILE_NOT_FOUND;
    auto vit = kit->second.find(name ? name : "");
    if (vit == kit->second.end()) return ERROR_FILE_NOT_FOUND;
    const Value& v = vit->second;
    if (type) *type = v.type;
    // The size of a string counts its NUL, so "abc" needs 4 bytes.
    DWORD need = v.type == REG_DWORD ? 4 : DWORD(v.text.size() + 1);
    if (!data) {
        if (size) *size = need;
        return ERROR_SUCCESS;
    }
    if (!size) return ERROR_INVALID_PARAMETER;
    // The caller learns the needed size and can retry with a larger buffer; data is left
    // untouched.
    if (*size < need) {
        *size = need;
        return ERROR_MORE_DATA;
    }
    if (v.type == REG_DWORD)
        std::memcpy(data, &v.number, 4);
    else
        std::memcpy(data, v.text.c_str(), need);
    *size = need;
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, const char* name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    load();
    OpenKey* k = lookup(key);
    if (!k) return ERROR_INVALID_HANDLE;
    Value v;
    v.type = type;
    if (type == REG_DWORD) {
        if (!data || size < 4) return ERROR_INVALID_PARAMETER;
        std::memcpy(&v.number, data, 4);
    } else if (type == REG_SZ) {
        const char* p = reinterpret_cast<const char*>(data);
        size_t n = 0;
        while (p && n < size && p[n]) ++n;  // stops at the NUL or the given size
        v.text.assign(p ? p : "", n);
    } else {
        return ERROR_INVALID_PARAMETER;
    }
    // Kept so that a failed save can be undone and memory goes on matching the file.
    Value old;
    // Adds the entry when the key had none of its own, such as one known through its sub keys.
    Key& keyMap = gReg.keys[k->path];
    auto it = keyMap.find(name ? name : "");
    bool had = it != keyMap.end();
    if (had) old = it->second;
    keyMap[name ? name : ""] = v;
    if (!save()) {
        if (had)
            keyMap[name ? name : ""] = old;
        else
            keyMap.erase(name ? name : "");
        return ERROR_ACCESS_DENIED;
    }
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    // Roots have no entry in gOpen, so closing one succeeds without doing anything.
    if (rootName(key)) return ERROR_SUCCESS;
    for (auto it = gOpen.begin(); it != gOpen.end(); ++it)
        if (reinterpret_cast<HKEY>(it->get()) == key) {
            gOpen.erase(it);
            return ERROR_SUCCESS;
        }
    return ERROR_INVALID_HANDLE;
}
