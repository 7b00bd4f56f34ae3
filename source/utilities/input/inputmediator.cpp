#include "source/utilities/input/inputmediator.h"

// No device is opened yet, so there is nothing to release.
void CInputMediator::Release() {}
