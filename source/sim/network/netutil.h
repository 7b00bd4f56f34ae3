// Small helpers of the network code that other parts share.
#pragma once

// The smallest whole number not below x.
float CeilFloat(float x);

// True when the first local player's race time beats the set target time, or, without one, the
// network record. This build keeps neither a target time nor network records: always false.
bool Race_BeatsTargetTime();
