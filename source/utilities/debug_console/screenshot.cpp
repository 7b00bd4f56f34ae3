/*
 * Saves the drawn view to a numbered file while the key is down; Screenshot_Poll clears the shared
 * name buffer before its search and again after the capture.
 */
#include "source/utilities/debug_console/screenshot.h"

#include <cstdio>

#include "cmn/tarn/file.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/system_init/argmanager.h"
#include "vexl/rendercontext.h"

namespace {

enum { kKeyP = 25, kLastNumber = 9999, kNameSize = 260 };

char gFileName[kNameSize];

}  // namespace

const char* Screenshot_GetFileName() { return gFileName; }

void Screenshot_NextFileName() {
    if (gFileName[0]) return;
    // From 0000 every time, so a gap is filled first; with every name taken the last is reused.
    int n = 0;
    // With 0000 and 0001 on disk, the loop stops at 0002.
    std::snprintf(gFileName, sizeof(gFileName), "testimage_%04d.tga", n);
    while (FILE_exists(gFileName) && n < kLastNumber) {
        ++n;
        std::snprintf(gFileName, sizeof(gFileName), "testimage_%04d.tga", n);
    }
}

void Screenshot_Poll(Vexl::RenderContext* context) {
    if (!ArgManager::IsSet(ARG_SCREENSHOTS)) return;
    if (!PCDevice_IsKeyDown(kKeyP)) return;
    // A name left by an earlier Screenshot_NextFileName call would otherwise be kept and used
    // again.
    gFileName[0] = 0;
    Screenshot_NextFileName();
    if (context) context->TakeSnapShot(gFileName, false);
    gFileName[0] = 0;
}
