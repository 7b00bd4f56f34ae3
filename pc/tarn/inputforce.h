// Force feedback on INPUT's devices.
#pragma once

// Marks every effect record free; INPUT_init runs it once.
void INPUT_forcepreparetable(void);
// Releases every effect and takes every device out of force-feedback use.
void INPUT_forcerestoreall(void);
