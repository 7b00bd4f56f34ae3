// The complex fast Fourier transform of the sound layer and its support routines. A complex
// sample is a pair of floats kept in two arrays (first and second components).
#pragma once

// Transforms n samples (a power of two, at least 2); a non-zero inverse flag runs the inverse,
// scaled by 1/n. A null second input counts as zeros. Returns 0, or -1 after a message on the
// standard error stream when an argument is bad (the outputs are then left alone).
int fft(unsigned n, int inverse, const float* realIn, const float* imagIn, float* realOut, float* imagOut);

// The number of bits that index n samples; 0 after a message when n is below 2.
unsigned NumberOfBitsNeeded(unsigned n);
// False below 2.
bool AudioClc_IsPowerOfTwo(unsigned n);
// index with its low `bits` bits in reverse order.
unsigned AudioClc_ReverseBits(unsigned index, unsigned bits);
