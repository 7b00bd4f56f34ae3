// Process entry.
#include <cstdio>

#include "cmn/tarn/print.h"
#include "pc/tarn/cpu.h"
#include "port/win/win.h"

int main(int, char**) {
    PRINT_init();
    CPU_getinfo();
    PRINT_alert("tz2: platform services are up; the game itself is not built yet.\n");
    return 0;
}
