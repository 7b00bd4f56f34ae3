// The track's ambient sound: at each level start the track's audio set-up is read again; every
// audio update the sound points are heard from each view's car.
#pragma once

class Car_tObj;

void AudioAmb_Start();
void AudioAmb_Update(Car_tObj* car, int view);
