// Radix-2 decimation-in-time transform: a bit-reversed copy, then log2(n) butterfly passes whose
// twiddle factors come from a three-term recurrence instead of a sine per butterfly.
#include "source/utilities/audio/fft/fft.h"

#include <cmath>
#include <cstdio>

// Subtracting 1 flips the lowest set bit and the zeros below it, so the AND leaves zero when just
// one bit was set: 8 & 7 is 0, but 6 & 5 is 4. The early return turns away 0, which would pass the
// AND, and 1.
bool AudioClc_IsPowerOfTwo(unsigned n) {
    if (n < 2) return false;
    return (n & (n - 1)) == 0;
}

unsigned NumberOfBitsNeeded(unsigned n) {
    if (n < 2) {
        std::fprintf(stderr, ">>> Error in fftmisc: argument %d to NumberOfBitsNeeded is too small.\n", int(n));
        return 0;
    }
    // Returns the position of the lowest set bit, which is log2(n) for a power of two: 512 gives
    // 9. Since n is at least 2 here, some bit is set and the loop ends.
    for (unsigned bits = 0;; ++bits)
        if (n & (1u << bits)) return bits;
}

unsigned AudioClc_ReverseBits(unsigned index, unsigned bits) {
    unsigned reversed = 0;
    for (unsigned i = 0; i < bits; ++i) {
        reversed = (reversed << 1) | (index & 1);
        index >>= 1;
    }
    return reversed;
}

namespace {

bool CheckArray(const void* array, const char* name) {
    if (array) return true;
    std::fprintf(stderr, "Error in fft_double():  %s == NULL\n", name);
    return false;
}

void Butterflies(unsigned n, double angle, float* re, float* im) {
    for (unsigned blockSize = 2, blockEnd = 1; blockSize <= n; blockSize <<= 1) {
        const double deltaAngle = angle / double(blockSize);
        // Seeds for angles -2d and -d, so the first recurrence step lands on angle 0:
        // 2cos(d)cos(d) - cos(2d) = 1 and -2cos(d)sin(d) + sin(2d) = 0.
        const double sm2 = std::sin(-2 * deltaAngle), sm1 = std::sin(-deltaAngle);
        const double cm2 = std::cos(-2 * deltaAngle), cm1 = std::cos(-deltaAngle);
        const double w = 2 * cm1;
        for (unsigned i = 0; i < n; i += blockSize) {
            // Restarting from the seeds gives each block the twiddle 1 first and keeps rounding
            // errors from carrying over between blocks.
            double ar1 = cm1, ar2 = cm2, ai1 = sm1, ai2 = sm2;
            for (unsigned j = i, k = 0; k < blockEnd; ++j, ++k) {
                const double ar0 = w * ar1 - ar2;
                ar2 = ar1;
                ar1 = ar0;
                const double ai0 = w * ai1 - ai2;
                ai2 = ai1;
                ai1 = ai0;
                const unsigned m = j + blockEnd;
                const double tr = ar0 * re[m] - ai0 * im[m];
                const double ti = ar0 * im[m] + ai0 * re[m];
                // The upper half is written first because both results need the old re[j] and
                // im[j].
                re[m] = float(re[j] - tr);
                im[m] = float(im[j] - ti);
                re[j] = float(re[j] + tr);
                im[j] = float(im[j] + ti);
            }
        }
        blockEnd = blockSize;
    }
}

}  // namespace

// The outputs must not overlap the inputs: with n = 8, sample 1 is written to slot 4 before sample
// 4 is read. Arguments are checked before the first write.
int fft(unsigned n, int inverse, const float* realIn, const float* imagIn, float* realOut, float* imagOut) {
    if (!AudioClc_IsPowerOfTwo(n)) {
        std::fprintf(stderr, "Error in fft():  NumSamples=%u is not power of two\n", n);
        return -1;
    }
    if (!CheckArray(realIn, "RealIn") || !CheckArray(realOut, "RealOut") || !CheckArray(imagOut, "ImagOut"))
        return -1;
    const unsigned bits = NumberOfBitsNeeded(n);
    for (unsigned i = 0; i < n; ++i) {
        const unsigned j = AudioClc_ReverseBits(i, bits);
        realOut[j] = realIn[i];
        imagOut[j] = imagIn ? imagIn[i] : 0.0f;
    }
    const double pi2 = 2 * 3.14159265358979323846;
    Butterflies(n, inverse ? -pi2 : pi2, realOut, imagOut);
    if (inverse) {
        const double denom = double(n);
        for (unsigned i = 0; i < n; ++i) {
            realOut[i] = float(realOut[i] / denom);
            imagOut[i] = float(imagOut[i] / denom);
        }
    }
    return 0;
}
