// Small helpers of the network code that other parts share.
#pragma once

// The smallest whole number not below x.
float CeilFloat(float x);
