/*
 * Answers the Windows input-method, keyboard-layout and code-page calls from state that a script
 * sets, with no real input method behind them. Imm_Install(true) has to come before
 * ImmCreateContext, and the context must be tied to a window by ImmAssociateContext before
 * Imm_Compose can act on that window. Imm_Compose stores the text in the context and posts the
 * composition messages; the window then reads the text back through the ImmGet calls. The keyboard
 * layout decides the ANSI code page, which the byte versions of the composition calls and CP_ACP
 * conversions use.
 */
#include "port/win/imm.h"

#include <iconv.h>

#include <cstring>
#include <map>
#include <mutex>

namespace {

// The lock is recursive because calls nest: Imm_Compose holds it while it calls ImmGetContext and
// GetACP. It and the maps are never freed, so a call made while static objects are being destroyed
// still finds them.
std::recursive_mutex& gLock = *new std::recursive_mutex;
std::map<uintptr_t, ImmScriptContext>& gContexts = *new std::map<uintptr_t, ImmScriptContext>;
std::map<uintptr_t, uintptr_t>& gAssociated = *new std::map<uintptr_t, uintptr_t>;  // window -> context
std::map<uintptr_t, bool>& gComposing = *new std::map<uintptr_t, bool>;             // by context
// The next handle value. Imm_Reset does not rewind it, so a handle from before a reset cannot
// match a context made after it.
uintptr_t gNextContext = 0x30010;
bool gInstalled;
uint32_t gLayout = 0x04090409u;
DWORD gProperty = IME_PROP_UNICODE | IME_PROP_AT_CARET;

// Handles are map keys and are never followed as pointers, so a null or stale one just gives null.
// The caller holds gLock; the result is good until that context is erased, since map entries do
// not move.
ImmScriptContext* Context(HIMC h) {
    auto it = gContexts.find(reinterpret_cast<uintptr_t>(h));
    return it == gContexts.end() ? nullptr : &it->second;
}

// Only the low 16 bits, the language, count: 0x04120412 gives 0x0412, Korean, and so 949, while
// 0x04090409 gives 1252.
UINT CodePageOf(uint32_t language) { return (language & 0xFFFF) == 0x0412 ? 949 : 1252; }

UINT Resolve(UINT codePage) { return codePage == CP_ACP ? GetACP() : codePage; }

// Windows-1252's 0x80..0x9F; the rest of the page is Latin-1.
const char16_t k1252[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                            0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Through the C library's converter; false when it has no such conversion or the text fails.
bool Iconv(const char* to, const char* from, const char* in, size_t inBytes, std::string& out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return false;
    // Room for four bytes per input byte and a little more: 3 bytes of input get 20.
    out.assign(inBytes * 4 + 8, '\0');
    char* src = const_cast<char*>(in);
    char* dst = out.data();
    size_t left = out.size();
    const size_t r = iconv(cd, &src, &inBytes, &dst, &left);
    iconv_close(cd);
    // iconv counts inBytes down as it reads, so a remainder means that part of the input was not
    // converted.
    if (r == size_t(-1) || inBytes) return false;
    // left is now the unused tail. "abc" to UTF-16LE leaves 14 of the 20 bytes, so 6 are kept.
    out.resize(out.size() - left);
    return true;
}

bool ToWide(UINT codePage, const char* bytes, size_t count, std::u16string& out) {
    out.clear();
    if (codePage == 1252) {
        for (size_t i = 0; i < count; ++i) {
            const unsigned char c = static_cast<unsigned char>(bytes[i]);
            const char16_t w = c >= 0x80 && c < 0xA0 ? k1252[c - 0x80] : char16_t(c);
            if (!w) return false;
            out.push_back(w);
        }
        return true;
    }
    if (codePage != 949) return false;
    std::string raw;
    if (!Iconv("UTF-16LE", "CP949", bytes, count, raw)) return false;
    // Pairs are joined low byte first whatever the host's byte order: 0x00 0xAC becomes 0xAC00.
    for (size_t i = 0; i + 1 < raw.size(); i += 2)
        out.push_back(char16_t(uint8_t(raw[i]) | (uint8_t(raw[i + 1]) << 8)));
    return true;
}

bool ToBytes(UINT codePage, const char16_t* wide, size_t count, std::string& out) {
    out.clear();
    if (codePage == 1252) {
        for (size_t i = 0; i < count; ++i) {
            const char16_t w = wide[i];
            // Characters outside the two direct ranges get -1 and are searched for in the table:
            // 0x20AC sits at index 0 and becomes byte 0x80.
            int c = w < 0x80 || (w >= 0xA0 && w < 0x100) ? int(w) : -1;
            for (int k = 0; c < 0 && k < 32; ++k)
                if (k1252[k] && k1252[k] == w) c = 0x80 + k;
            // One character the page lacks fails the whole text; no substitute such as '?' is put
            // in.
            if (c < 0) return false;
            out.push_back(char(c));
        }
        return true;
    }
    if (codePage != 949) return false;
    std::string raw;
    // Low byte first, to match the UTF-16LE named to the converter.
    for (size_t i = 0; i < count; ++i) raw.push_back(char(wide[i] & 0xFF)), raw.push_back(char(wide[i] >> 8));
    return Iconv("CP949", "UTF-16LE", raw.data(), raw.size(), out);
}

// A candidate record: the header, the offsets, then the strings with their terminators.
std::string CandidateRecord(const std::vector<std::u16string>& items, bool wide) {
    std::vector<std::string> texts;
    for (const auto& item : items) {
        std::string t;
        if (wide) {
            t.assign(reinterpret_cast<const char*>(item.data()), item.size() * 2);
            t.append(2, '\0');
        } else {
            // Korean is tried first and then 1252, whatever the current layout. Text that fits
            // neither becomes an empty string, so the later candidates keep their positions.
            if (!ToBytes(949, item.data(), item.size(), t) && !ToBytes(1252, item.data(), item.size(), t)) t.clear();
            t.push_back('\0');
        }
        texts.push_back(t);
    }
    const size_t count = items.size();
    // The struct already contains one offset slot, which is taken off before adding one per item.
    // The strings can then start right behind the complete table.
    const size_t head = sizeof(CANDIDATELIST) - sizeof(DWORD) + count * sizeof(DWORD);
    std::string record(head, '\0');
    std::vector<DWORD> offsets;
    for (const auto& t : texts) {
        // The offset counts from the start of the record and is taken before the string is added.
        // After a first wide item of two characters, the second starts 6 bytes later.
        offsets.push_back(DWORD(record.size()));
        record += t;
    }
    CANDIDATELIST h{};
    // The header is filled in last because the total size is known only now. Fields not set here
    // stay zero.
    h.dwSize = DWORD(record.size());
    h.dwCount = DWORD(count);
    // A page shows at most nine: 12 candidates give a page size of 9, 4 give 4.
    h.dwPageSize = DWORD(count < 9 ? count : 9);
    // The copy stops short of the offset slot; with no items the record has no room for it.
    std::memcpy(record.data(), &h, sizeof(CANDIDATELIST) - sizeof(DWORD));
    if (count) std::memcpy(record.data() + sizeof(CANDIDATELIST) - sizeof(DWORD), offsets.data(), count * sizeof(DWORD));
    return record;
}

// A null buffer or zero size asks for the size needed. A buffer that is too small gets nothing and
// the result is 0, unlike the composition calls, which copy what fits.
DWORD CopyOut(const std::string& record, void* buffer, DWORD size) {
    if (!buffer || !size) return DWORD(record.size());
    if (size < record.size()) return 0;
    std::memcpy(buffer, record.data(), record.size());
    return DWORD(record.size());
}

}  // namespace

// ---- contexts -----------------------------------------------------------------------------------
HIMC ImmCreateContext() {
    std::lock_guard<std::recursive_mutex> l(gLock);
    if (!gInstalled) return nullptr;
    const uintptr_t h = gNextContext;
    gNextContext += 0x10;
    gContexts[h] = ImmScriptContext{};
    return reinterpret_cast<HIMC>(h);
}

BOOL ImmDestroyContext(HIMC context) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    const uintptr_t h = reinterpret_cast<uintptr_t>(context);
    if (!gContexts.erase(h)) return FALSE;
    gComposing.erase(h);
    // Windows still tied to the context are released too, or ImmGetContext would go on handing out
    // a dead handle.
    for (auto it = gAssociated.begin(); it != gAssociated.end();)
        it = it->second == h ? gAssociated.erase(it) : std::next(it);
    return TRUE;
}

// A null or unknown context removes the window's association. The previous one is returned so that
// the caller can put it back later.
HIMC ImmAssociateContext(HWND window, HIMC context) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    const uintptr_t w = reinterpret_cast<uintptr_t>(window);
    auto it = gAssociated.find(w);
    HIMC previous = it == gAssociated.end() ? nullptr : reinterpret_cast<HIMC>(it->second);
    if (context && Context(context))
        gAssociated[w] = reinterpret_cast<uintptr_t>(context);
    else
        gAssociated.erase(w);
    return previous;
}

HIMC ImmGetContext(HWND window) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    auto it = gAssociated.find(reinterpret_cast<uintptr_t>(window));
    return it == gAssociated.end() ? nullptr : reinterpret_cast<HIMC>(it->second);
}

// ImmGetContext takes no reference, so there is nothing to give back; the context is not looked
// up, only compared with null.
BOOL ImmReleaseContext(HWND, HIMC context) { return context ? TRUE : FALSE; }

BOOL ImmGetOpenStatus(HIMC context) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    ImmScriptContext* c = Context(context);
    return c && c->open ? TRUE : FALSE;
}

BOOL ImmSetOpenStatus(HIMC context, BOOL open) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    ImmScriptContext* c = Context(context);
    if (!c) return FALSE;
    c->open = open != 0;
    // Closing drops the unfinished text without posting an end message. The next Imm_Compose posts
    // a start message again.
    if (!c->open) c->composition.clear(), gComposing[reinterpret_cast<uintptr_t>(context)] = false;
    return TRUE;
}

BOOL ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    ImmScriptContext* c = Context(context);
    if (!c || action != NI_COMPOSITIONSTR) return FALSE;
    // Other indexes are accepted but change nothing.
    if (index == CPS_CANCEL) {
        ++c->cancels;
        c->composition.clear();
        gComposing[reinterpret_cast<uintptr_t>(context)] = false;
    }
    return TRUE;
}

// Sizes and results are in bytes, without a terminator. An unknown context gives -1, and an index
// other than GCS_COMPSTR gives 0.
LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer, DWORD size) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    ImmScriptContext* c = Context(context);
    if (!c) return -1;
    if (index != GCS_COMPSTR) return 0;
    const std::string bytes(reinterpret_cast<const char*>(c->composition.data()), c->composition.size() * 2);
    if (!buffer || !size) return LONG(bytes.size());
    // An odd size is rounded down so that no character is cut in half: with 6 bytes of text and
    // size 5, 4 are copied.
    const DWORD n = DWORD(bytes.size()) < (size & ~1u) ? DWORD(bytes.size()) : (size & ~1u);
    std::memcpy(buffer, bytes.data(), n);
    return LONG(n);
}

LONG ImmGetCompositionStringA(HIMC context, DWORD index, void* buffer, DWORD size) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    ImmScriptContext* c = Context(context);
    if (!c) return -1;
    if (index != GCS_COMPSTR) return 0;
    std::string bytes;
    // Text the current code page cannot hold reads as 0 bytes, the same as no composition.
    if (!ToBytes(GetACP(), c->composition.data(), c->composition.size(), bytes)) return 0;
    if (!buffer || !size) return LONG(bytes.size());
    const DWORD n = DWORD(bytes.size()) < size ? DWORD(bytes.size()) : size;
    std::memcpy(buffer, bytes.data(), n);
    return LONG(n);
}

DWORD ImmGetCandidateListW(HIMC context, DWORD index, CANDIDATELIST* list, DWORD size) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    ImmScriptContext* c = Context(context);
    // There is a single list, number 0, and an empty one counts as none.
    if (!c || index != 0 || c->candidates.empty()) return 0;
    return CopyOut(CandidateRecord(c->candidates, true), list, size);
}

DWORD ImmGetCandidateListA(HIMC context, DWORD index, CANDIDATELIST* list, DWORD size) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    ImmScriptContext* c = Context(context);
    if (!c || index != 0 || c->candidates.empty()) return 0;
    return CopyOut(CandidateRecord(c->candidates, false), list, size);
}

BOOL ImmGetConversionStatus(HIMC context, DWORD* conversion, DWORD* sentence) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    ImmScriptContext* c = Context(context);
    if (!c) return FALSE;
    if (conversion) *conversion = c->conversion;
    if (sentence) *sentence = c->sentence;
    return TRUE;
}

DWORD ImmGetProperty(HKL, DWORD index) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    return index == IGP_PROPERTY && gInstalled ? gProperty : 0;
}

BOOL ImmSimulateHotKey(HWND window, DWORD id) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    ImmScriptContext* c = Context(ImmGetContext(window));
    if (!c || id != IME_KHOTKEY_ENGLISH) return FALSE;
    // A toggle: a second press brings the native mode back.
    c->conversion ^= IME_CMODE_NATIVE;
    return TRUE;
}

// ---- layouts and code pages ---------------------------------------------------------------------
HKL GetKeyboardLayout(DWORD) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    return reinterpret_cast<HKL>(uintptr_t(gLayout));
}

// The page follows the locale passed in, not the current layout. Lengths include the terminator,
// so "949" needs 4 bytes and "1252" needs 5; size 0 asks for that figure.
int GetLocaleInfoA(LCID locale, LCTYPE type, char* buffer, int size) {
    if (type != LOCALE_IDEFAULTANSICODEPAGE) return 0;
    const char* text = CodePageOf(locale) == 949 ? "949" : "1252";
    const int need = int(std::strlen(text)) + 1;
    if (size == 0) return need;
    if (!buffer || size < need) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text, size_t(need));
    return need;
}

UINT GetACP() {
    std::lock_guard<std::recursive_mutex> l(gLock);
    return CodePageOf(gLayout);
}

// Page 1252 has no two-byte characters, so the answer there is always false.
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE c) { return Resolve(codePage) == 949 && c >= 0x81 && c <= 0xFE; }

BOOL IsDBCSLeadByte(BYTE c) { return IsDBCSLeadByteEx(CP_ACP, c); }

int MultiByteToWideChar(UINT codePage, DWORD, const char* bytes, int count, char16_t* wide, int size) {
    if (!bytes || size < 0) return 0;
    if (count < 0) count = int(std::strlen(bytes)) + 1;
    std::u16string out;
    // The whole text is converted before the buffer is looked at, so a size query and the real
    // call agree, and a short buffer is left untouched.
    if (!ToWide(Resolve(codePage), bytes, size_t(count), out) || out.empty()) return 0;
    if (size == 0) return int(out.size());
    if (!wide || size < int(out.size())) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(wide, out.data(), out.size() * sizeof(char16_t));
    return int(out.size());
}

int WideCharToMultiByte(UINT codePage, DWORD, const char16_t* wide, int count, char* bytes, int size, const char*,
                        BOOL* usedDefault) {
    // It stays FALSE because ToBytes fails instead of using a default character.
    if (usedDefault) *usedDefault = FALSE;
    if (!wide || size < 0) return 0;
    // A negative count takes in the terminator, so the result counts it too: u"ab" gives 3 bytes.
    if (count < 0) count = int(std::char_traits<char16_t>::length(wide)) + 1;
    std::string out;
    if (!ToBytes(Resolve(codePage), wide, size_t(count), out) || out.empty()) return 0;
    if (size == 0) return int(out.size());
    if (!bytes || size < int(out.size())) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(bytes, out.data(), out.size());
    return int(out.size());
}

// ---- the scripted input method --------------------------------------------------------------------
void Imm_Install(bool on) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    gInstalled = on;
}

void Imm_SetKeyboardLayout(uint32_t layout) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    gLayout = layout;
}

void Imm_SetProperty(DWORD property) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    gProperty = property;
}

void Imm_Reset() {
    std::lock_guard<std::recursive_mutex> l(gLock);
    gContexts.clear();
    gAssociated.clear();
    gComposing.clear();
    gInstalled = false;
    gLayout = 0x04090409u;
    gProperty = IME_PROP_UNICODE | IME_PROP_AT_CARET;
}

// The pointer is used after the lock is released. It stays good until ImmDestroyContext or
// Imm_Reset erases the context.
ImmScriptContext* Imm_ScriptContext(HWND window) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    return Context(ImmGetContext(window));
}

// With result false the text replaces the unfinished composition; with true it is final. A final
// text with no composition before it still gets the start message first, so the window sees start,
// composition, end, then the characters.
void Imm_Compose(HWND window, const std::u16string& text, bool result) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    HIMC himc = ImmGetContext(window);
    ImmScriptContext* c = Context(himc);
    if (!c || text.empty()) return;
    // The entry is created as false on first use, which counts as not composing.
    bool& composing = gComposing[reinterpret_cast<uintptr_t>(himc)];
    if (!composing) PostMessageA(window, WM_IME_STARTCOMPOSITION, 0, 0);
    composing = true;
    std::string bytes;
    const bool haveBytes = ToBytes(GetACP(), text.data(), 1, bytes);
    WPARAM ch = text[0];
    // The message carries the first character only. Without the Unicode property it goes as code
    // page bytes, the lead byte on top: 0xAC00 is B0 A1 in page 949 and is sent as 0xB0A1. A
    // character the page lacks is sent as 0.
    if (!(gProperty & IME_PROP_UNICODE))
        ch = !haveBytes ? 0 : bytes.size() == 2 ? (WPARAM(uint8_t(bytes[0])) << 8) | uint8_t(bytes[1]) : uint8_t(bytes[0]);
    if (!result) {
        c->composition = text;
        PostMessageA(window, WM_IME_COMPOSITION, ch, GCS_COMPSTR);
        return;
    }
    // The messages are only queued, so by the time the window handles them the composition already
    // reads as empty.
    c->composition.clear();
    composing = false;
    PostMessageA(window, WM_IME_COMPOSITION, ch, GCS_RESULTSTR);
    PostMessageA(window, WM_IME_ENDCOMPOSITION, 0, 0);
    std::string all;
    // The final text reaches the window here, one WM_CHAR per byte, so a Korean syllable takes
    // two. If any character does not fit the code page, none are posted.
    if (ToBytes(GetACP(), text.data(), text.size(), all))
        for (char b : all) PostMessageA(window, WM_CHAR, WPARAM(uint8_t(b)), 1);
}
