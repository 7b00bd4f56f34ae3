// The input method (IMM32), keyboard layouts, locale code pages and double-byte conversion in
// the shape the game calls them. By default no input method exists: ImmCreateContext fails and
// every window is without a context, so typed characters arrive as plain WM_CHAR. Tests and
// scripted runs switch on a scripted input method whose context holds an open state, a
// composition string, a candidate list, conversion modes and a property word, and whose
// messages (WM_IME_*) go into the window's queue, so that the message pump hands them on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/win/window.h"

typedef struct HIMC__* HIMC;
typedef struct HKL__* HKL;
typedef DWORD LCID;
typedef DWORD LCTYPE;

// ---- messages ----------------------------------------------------------------------------------
enum : UINT {
    WM_INPUTLANGCHANGEREQUEST = 0x0050, WM_INPUTLANGCHANGE = 0x0051,
    WM_IME_STARTCOMPOSITION = 0x010D, WM_IME_ENDCOMPOSITION = 0x010E, WM_IME_COMPOSITION = 0x010F,
    WM_IME_SETCONTEXT = 0x0281, WM_IME_NOTIFY = 0x0282, WM_IME_CONTROL = 0x0283,
    WM_IME_COMPOSITIONFULL = 0x0284, WM_IME_SELECT = 0x0285, WM_IME_CHAR = 0x0286,
    WM_IME_KEYDOWN = 0x0290, WM_IME_KEYUP = 0x0291,
};
enum : DWORD { ERROR_INSUFFICIENT_BUFFER = 122 };

// WM_IME_COMPOSITION's flags.
enum : DWORD { GCS_COMPREADSTR = 0x1, GCS_COMPSTR = 0x8, GCS_CURSORPOS = 0x80, GCS_RESULTSTR = 0x800 };
// WM_IME_NOTIFY's codes.
enum : WPARAM {
    IMN_CLOSESTATUSWINDOW = 1, IMN_OPENSTATUSWINDOW = 2, IMN_CHANGECANDIDATE = 3, IMN_CLOSECANDIDATE = 4,
    IMN_OPENCANDIDATE = 5, IMN_SETCONVERSIONMODE = 6, IMN_SETSENTENCEMODE = 7, IMN_SETOPENSTATUS = 8,
    IMN_SETCANDIDATEPOS = 9, IMN_SETCOMPOSITIONFONT = 10, IMN_SETCOMPOSITIONWINDOW = 11,
    IMN_SETSTATUSWINDOWPOS = 12,
};
enum : DWORD { NI_COMPOSITIONSTR = 0x15, CPS_COMPLETE = 1, CPS_CONVERT = 2, CPS_REVERT = 3, CPS_CANCEL = 4 };
enum : DWORD { IGP_PROPERTY = 4 };
enum : DWORD {
    IME_PROP_AT_CARET = 0x10000, IME_PROP_SPECIAL_UI = 0x20000, IME_PROP_CANDLIST_START_FROM_1 = 0x40000,
    IME_PROP_UNICODE = 0x80000, IME_PROP_COMPLETE_ON_UNSELECT = 0x100000,
};
enum : DWORD {
    IME_CMODE_NATIVE = 0x1, IME_CMODE_KATAKANA = 0x2, IME_CMODE_FULLSHAPE = 0x8, IME_CMODE_ROMAN = 0x10,
    IME_CMODE_CHARCODE = 0x20, IME_CMODE_HANJACONVERT = 0x40, IME_CMODE_SOFTKBD = 0x80,
    IME_CMODE_NOCONVERSION = 0x100, IME_CMODE_EUDC = 0x200, IME_CMODE_SYMBOL = 0x400, IME_CMODE_FIXED = 0x800,
};
enum : DWORD {
    IME_SMODE_PLAURALCLAUSE = 0x1, IME_SMODE_SINGLECONVERT = 0x2, IME_SMODE_AUTOMATIC = 0x4,
    IME_SMODE_PHRASEPREDICT = 0x8, IME_SMODE_CONVERSATION = 0x10,
};
enum : DWORD { IME_KHOTKEY_ENGLISH = 0x52 };

struct CANDIDATELIST {
    DWORD dwSize;   // of the whole record with its strings, in bytes
    DWORD dwStyle;
    DWORD dwCount;
    DWORD dwSelection;
    DWORD dwPageStart;
    DWORD dwPageSize;
    DWORD dwOffset[1];  // dwCount offsets from the record's start
};

HIMC ImmCreateContext();
BOOL ImmDestroyContext(HIMC context);
// The context the window had before.
HIMC ImmAssociateContext(HWND window, HIMC context);
HIMC ImmGetContext(HWND window);
BOOL ImmReleaseContext(HWND window, HIMC context);
BOOL ImmGetOpenStatus(HIMC context);
BOOL ImmSetOpenStatus(HIMC context, BOOL open);
BOOL ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD value);
// Bytes copied (bytes needed with a null buffer or size 0); negative for a bad context.
LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer, DWORD size);
LONG ImmGetCompositionStringA(HIMC context, DWORD index, void* buffer, DWORD size);
// Bytes copied (bytes needed with a null buffer or size 0); 0 without a list.
DWORD ImmGetCandidateListW(HIMC context, DWORD index, CANDIDATELIST* list, DWORD size);
DWORD ImmGetCandidateListA(HIMC context, DWORD index, CANDIDATELIST* list, DWORD size);
BOOL ImmGetConversionStatus(HIMC context, DWORD* conversion, DWORD* sentence);
DWORD ImmGetProperty(HKL layout, DWORD index);
// IME_KHOTKEY_ENGLISH switches the Korean input between English and Hangul.
BOOL ImmSimulateHotKey(HWND window, DWORD id);

// ---- keyboard layouts, locales and code pages ----------------------------------------------------
// Low word the language id; 0x04090409 (English) unless set.
HKL GetKeyboardLayout(DWORD thread);
enum : LCTYPE { LOCALE_IDEFAULTANSICODEPAGE = 0x1004 };
// The language's code page as decimal text: Korean (0x0412) 949, every other 1252. Characters
// written with the terminator; 0 for another item or a buffer too small.
int GetLocaleInfoA(LCID locale, LCTYPE type, char* buffer, int size);
// The system's code page, that of the keyboard language.
UINT GetACP();
BOOL IsDBCSLeadByte(BYTE c);
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE c);
enum : UINT { CP_ACP = 0 };
// Code pages 949 and 1252 (and CP_ACP). Wide characters written (needed with size 0); 0 when
// the bytes do not convert or do not fit.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* bytes, int count, char16_t* wide, int size);
int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t* wide, int count, char* bytes, int size,
                        const char* defaultChar, BOOL* usedDefault);

// ---- the scripted input method ------------------------------------------------------------------
// Whether an input method exists (ImmCreateContext succeeds). Off at start.
void Imm_Install(bool on);
void Imm_SetKeyboardLayout(uint32_t layout);
// IME_PROP_UNICODE | IME_PROP_AT_CARET unless set.
void Imm_SetProperty(DWORD property);
// Every context's script state, the layout and the property back to the defaults; the input
// method is removed.
void Imm_Reset();
// The state of the context attached to the window (null when there is none).
struct ImmScriptContext {
    bool open = false;
    std::u16string composition;
    std::vector<std::u16string> candidates;
    DWORD conversion = 0;
    DWORD sentence = 0;
    int cancels = 0;  // ImmNotifyIME CPS_CANCEL calls
};
ImmScriptContext* Imm_ScriptContext(HWND window);
// One keystroke of a composition as the input method sends it to the window: the start when
// none runs, then WM_IME_COMPOSITION with the composing text's first character (UTF-16 with a
// Unicode property, else the double-byte code with the lead byte high) and GCS_COMPSTR, or with
// result the finished text and GCS_RESULTSTR followed by the end of the composition and the
// WM_CHAR byte pairs (LPARAM 1) of the result.
void Imm_Compose(HWND window, const std::u16string& text, bool result);
