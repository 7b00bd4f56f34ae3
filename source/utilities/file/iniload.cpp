#include "source/utilities/file/iniload.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/tarn/filesys.h"
#include "port/win/crt.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/memory/memclass.h"

namespace {

void* gInputBuffer = nullptr;
const unsigned char* gInput = nullptr;
long gInputFileSize = 0;  // bytes left

// For the overflow report.
char gFileName[100];
char gLastSection[INILOAD_NAME_SIZE];
char gLastName[INILOAD_NAME_SIZE];
char gLastValue[INILOAD_VALUE_SIZE];

// Reports nothing; the text is cut where it stands.
void overflow(const char* name, const char* value, bool section) {
    if (section) Crt_FormatTrunc(gLastSection, sizeof(gLastSection), "%s", name);
    Crt_FormatTrunc(gLastName, sizeof(gLastName), "%s", name);
    Crt_FormatTrunc(gLastValue, sizeof(gLastValue), "%s", value);
}

// Skips to just past the end of the line; false when byte 255 ends the input there.
// Lines end in a carriage return, or in a line feed alone in files written without one.
bool skipLine() {
    while (gInputFileSize > 0) {
        unsigned char c = *gInput++;
        --gInputFileSize;
        if (c == 0xFF) {
            gInputFileSize = 0;
            return false;
        }
        if (c == '\r' || c == '\n') break;
    }
    return true;
}

}  // namespace

int INILOAD_Open(const char* fileName) {
    INILOAD_Close();
    Crt_FormatTrunc(gFileName, sizeof(gFileName), "%s", fileName ? fileName : "");
    // Through the file system, so that mounted archives serve ini files too; the text lives in
    // the ini memory class while it is read.
    uint32_t memtype = CLASS_INIFILE >= 0 ? uint32_t(CLASS_INIFILE) : 0;
    int32_t size = 0;
    void* buf = fileName && fileName[0] ? FCache_LoadFileSized(fileName, &size, memtype) : nullptr;
    if (!buf) return 0;
    gInputBuffer = buf;
    gInput = static_cast<const unsigned char*>(buf);
    gInputFileSize = size > 0 ? size : 0;
    return 1;
}

int INILOAD_ReadNameValue(char* name, char* value, int* isNewSection) {
    SSASSERT(name && value && isNewSection, "INILOAD_ReadNameValue: invalid parameters");
    if (!name || !value || !isNewSection) return 0;
    name[0] = 0;
    value[0] = 0;
    *isNewSection = 0;
    SSASSERT(gInputFileSize >= 0, "Input file is empty");
    if (gInputFileSize <= 0) return 0;

    int nameLen = 0, valueLen = 0;
    bool inValue = false;
    while (gInputFileSize > 0) {
        unsigned char c = *gInput++;
        --gInputFileSize;
        if (c == 0xFF) {
            gInputFileSize = 0;
            return 0;
        }
        if (c == '[' && nameLen == 0 && valueLen == 0) {
            *isNewSection = 1;
            continue;
        }
        if (c == ']' && *isNewSection) {
            if (!skipLine()) {
                name[nameLen] = 0;
                value[valueLen] = 0;
                return 1;
            }
            break;
        }
        // A line feed after a carriage return finds the item empty and is dropped.
        if (c == '\r' || c == '\n') {
            if (nameLen || valueLen) break;
            continue;
        }
        if (c == ';') {
            bool more = skipLine();
            if (nameLen || valueLen) break;
            if (!more) return 0;
            continue;
        }
        if (!inValue) {
            if (c == '\t' || c == ' ') continue;
            if (c == '=') {
                inValue = true;
                continue;
            }
            if (nameLen < INILOAD_NAME_SIZE - 1)
                name[nameLen++] = char(std::toupper(c));
            else
                overflow(name, value, *isNewSection);
        } else {
            if (valueLen < INILOAD_VALUE_SIZE - 1)
                value[valueLen++] = char(c);
            else
                overflow(name, value, *isNewSection);
        }
        name[nameLen] = 0;
        value[valueLen] = 0;
    }
    name[nameLen] = 0;
    value[valueLen] = 0;
    if (*isNewSection) Crt_FormatTrunc(gLastSection, sizeof(gLastSection), "%s", name);
    return 1;
}

void INILOAD_Close() {
    if (gInputBuffer) FILESYS_freemem(gInputBuffer);
    gInputBuffer = nullptr;
    gInput = nullptr;
    gInputFileSize = 0;
}

