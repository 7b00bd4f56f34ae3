// The "Input System": the game's view of every input device.
#pragma once

class CInputMediator {
public:
    // The final release of the input devices, last thing before the program ends.
    static void Release();
};
