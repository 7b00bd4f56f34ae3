// The text widgets' module: its start-up and shut-down within the library's.
#pragma once

enum { GTEXT_WORKSIZE = 35840 };

// Allocates the module's work buffer.
int GText_Init();
int GText_Restore();
