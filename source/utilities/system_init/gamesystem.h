// The interface of every long-lived part of the game. The system manager drives each system
// through its life: started once, then levels and front-end runs, then stopped once.
#pragma once

class GameSystem {
public:
    virtual ~GameSystem() {}
    // Once, after every system exists. A failure is reported through SetInitError.
    virtual void SystemInit() = 0;
    // Once, before the systems are destroyed; also for a system whose SystemInit never ran.
    virtual void SystemDeInit() = 0;
    virtual void LevelInit() = 0;
    virtual void LevelDeInit() = 0;
    virtual void LevelReset() = 0;
    virtual void FrontEndInit() {}
    virtual void FrontEndDeInit() {}
    // Once the title screen has shown (at once when there is no graphics device).
    virtual void PostInit() {}
};
