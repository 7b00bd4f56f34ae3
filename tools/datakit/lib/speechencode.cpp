/*
 * Turns 16-bit samples into blocks of codec bits, one 432-sample frame at a time. Each frame is
 * analysed into reflection coefficients, which are quantised and written first; its four subframes
 * then follow, each a gain and 108 pulses. A single encoder serves the whole stream, because its
 * filter memory and coefficients carry over from frame to frame and across block ends. Frames must
 * therefore be encoded in playing order.
 */
#include "tools/datakit/lib/speechencode.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "snd/sndspeech.h"
#include "tools/datakit/lib/sndspeechcodec.h"

namespace datakit {
namespace {

constexpr int kFrame = 432, kSub = 108, kOrder = 12;
// Header: full excitation, threshold 32, gains 8 x 1.09^k.
constexpr int kHeaderW = 0, kHeaderU = 50;

// The decoder's own table, so that what is written is what plays.
float Reflection(int i) { return SNDDEC_speechreflection(uint32_t(i)); }

// The nearest table entry: indices 0..63 for the first four coefficients, 16 + (0..31) after.
int Quantise(float k, int coefficient) {
    // Later coefficients search entries 16..47, but the result is relative to 16, so the caller
    // adds it back before a lookup. On a tie the lower index stays.
    const int first = coefficient < 4 ? 0 : 16, last = coefficient < 4 ? 63 : 47;
    int best = first;
    for (int i = first; i <= last; ++i)
        if (std::fabs(Reflection(i) - k) < std::fabs(Reflection(best) - k)) best = i;
    return best - first;
}

// Reflection coefficients of a windowed frame (Levinson-Durbin), in the decoder's sign: the
// synthesis adds -k of each stage.
std::array<float, kOrder> Analyse(const float* x) {
    // A Hamming window, computed once: 0.08 at both ends and close to 1 in the middle.
    static const std::array<double, kFrame> window = [] {
        std::array<double, kFrame> h{};
        for (int n = 0; n < kFrame; ++n) h[size_t(n)] = 0.54 - 0.46 * std::cos(2 * M_PI * n / (kFrame - 1));
        return h;
    }();
    double r[kOrder + 1] = {};
    double w[kFrame];
    for (int n = 0; n < kFrame; ++n) w[n] = x[n] * window[size_t(n)];
    for (int lag = 0; lag <= kOrder; ++lag)
        for (int n = lag; n < kFrame; ++n) r[lag] += w[n] * w[n - lag];
    std::array<float, kOrder> k{};
    // A silent frame has no energy to divide by, so its coefficients stay zero.
    if (r[0] <= 0.0) return k;
    r[0] *= 1.0001;  // a little white noise keeps the analysis well conditioned
    double a[kOrder + 1] = {}, error = r[0];
    for (int m = 1; m <= kOrder; ++m) {
        double acc = r[m];
        for (int j = 1; j < m; ++j) acc -= a[j] * r[m - j];
        // With r[0] = 1 and r[1] = 0.9 (noise left aside), the first stage gives kappa 0.9, error
        // 0.19 and k[0] = -0.9, which ToPredictor turns back into a weight of 0.9.
        const double kappa = acc / error;
        double next[kOrder + 1];
        // The stage needs the old weights from both ends, so the new ones are built in a copy.
        std::memcpy(next, a, sizeof next);
        next[m] = kappa;
        for (int j = 1; j < m; ++j) next[j] = a[j] - kappa * a[m - j];
        std::memcpy(a, next, sizeof a);
        error *= 1.0 - kappa * kappa;
        k[size_t(m - 1)] = float(-kappa);
        // Nothing is left to predict; the remaining coefficients stay zero.
        if (error <= 0.0) break;
    }
    return k;
}

// As the decoder turns reflection coefficients into the predictor, a[0] for the newest output.
void ToPredictor(const float* k, float* a) {
    float prev[kOrder];
    for (int m = 0; m < kOrder; ++m) {
        std::memcpy(prev, a, sizeof(float) * size_t(m));
        for (int j = 0; j < m; ++j) a[j] = prev[j] + k[m] * prev[m - 1 - j];
        a[m] = -k[m];
    }
}

// Keeps a running copy of the decoder's state, so each pulse is chosen against what the decoder
// will have produced by then.
class Encoder {
public:
    Encoder() {
        gains_[0] = float(kHeaderW + 1) * 8.0f;
        const float ratio = 1.04f + 0.001f * float(kHeaderU);
        for (int i = 1; i < 64; ++i) gains_[i] = gains_[i - 1] * ratio;
    }

    void Frame(const float* x, SpeechBits* bits) {
        const std::array<float, kOrder> wanted = Analyse(x);
        std::array<int, kOrder> indices{};
        float target[kOrder], delta[kOrder];
        for (int c = 0; c < kOrder; ++c) {
            indices[size_t(c)] = Quantise(wanted[size_t(c)], c);
            target[c] = Reflection(c < 4 ? indices[size_t(c)] : 16 + indices[size_t(c)]);
            // A quarter of the way to the new target; the four steps below add up to all of it.
            delta[c] = (target[c] - coefficients_[c]) * 0.25f;
        }
        bits->Coefficients(indices);
        const bool ternary = indices[0] >= 32;
        // The predictor the decoder will use at each sample: moving over the first 36 samples.
        float a[4][kOrder];
        for (int span = 0; span < 4; ++span) {
            for (int c = 0; c < kOrder; ++c) coefficients_[c] += delta[c];
            ToPredictor(coefficients_, a[span]);
        }
        for (int sub = 0; sub < 4; ++sub) Subframe(x + kSub * sub, sub, a, ternary, bits);
    }

private:
    // In a frame, samples 0..11, 12..23 and 24..35 use predictors 0, 1 and 2, and the rest use 3,
    // so only the first subframe sees the change.
    static int Span(int n) { return n < 36 ? n / 12 : 3; }

    // The synthesis of the decoder, its excitation added last (the decoder adds it first: the
    // difference is rounding, and the filter forgets it).
    float Predict(const float* a) const {
        float v = 0.0f;
        for (int j = 0; j < kOrder; ++j) v += a[j] * memory_[j];
        return v;
    }
    void Push(float y) {
        std::memmove(memory_ + 1, memory_, sizeof(float) * (kOrder - 1));
        memory_[0] = y;
    }

    // The gain whose step lets the residual's peaks fit the short codes.
    int ChooseGain(const float* x, int sub, const float (*a)[kOrder]) {
        float saved[kOrder];
        // The trial run below pushes the real samples through the filter memory, which must be put
        // back before the actual coding.
        std::memcpy(saved, memory_, sizeof saved);
        float peak = 0.0f;
        for (int n = 0; n < kSub; ++n) {
            const float* p = a[Span(kSub * sub + n)];
            const float e = x[n] - Predict(p);
            peak = std::fmax(peak, std::fabs(e));
            Push(x[n]);
        }
        std::memcpy(memory_, saved, sizeof saved);
        // The smallest gain with four steps reaching the peak, or the last one: a peak of 100
        // needs a gain of 25, which index 14 (about 26.7) is the first to reach.
        int g = 0;
        while (g < 63 && gains_[g] * 4.0f < peak) ++g;
        return g;
    }

    void Subframe(const float* x, int sub, const float (*a)[kOrder], bool ternary, SpeechBits* bits) {
        const int g = ChooseGain(x, sub, a);
        const float gain = gains_[g];
        int pulses[kSub];
        for (int n = 0; n < kSub; ++n) {
            const float predicted = Predict(a[Span(kSub * sub + n)]);
            const float e = (x[n] - predicted) / gain;
            int q = int(std::lround(e));
            // In this mode a pulse is only -2, 0 or 2, so a rounded 1 becomes 2.
            if (ternary) q = q >= 1 ? 2 : q <= -1 ? -2 : 0;
            // Predictions here come from quantised output, not the real samples ChooseGain used,
            // so a pulse can exceed the four steps planned for.
            q = q < -40 ? -40 : q > 40 ? 40 : q;
            pulses[n] = q;
            // Storing the quantised output, not x[n], lets the next prediction make up for this
            // sample's error.
            Push(gain * float(q) + predicted);
        }
        bits->Subframe(0, 0, 0, g);
        if (ternary) {
            for (int q : pulses) bits->Ternary(q);
            return;
        }
        int context = 0;
        for (int n = 0; n < kSub;) {
            // Runs of 7 to 70 zeros take one code, sent as 0..63; shorter ones go out as single
            // pulses. A subframe of 108 zeros becomes runs of 70 and 38.
            int run = 0;
            while (n + run < kSub && pulses[n + run] == 0 && run < 70) ++run;
            if (run >= 7) {
                bits->ZeroRun(context, run - 7);
                context = 0;
                n += run;
                continue;
            }
            const int q = pulses[n++];
            // Magnitudes 7..40 are sent as 0..33 with a separate sign.
            if (std::abs(q) >= 7) {
                bits->Escape(context, std::abs(q) - 7, q > 0);
                context = 1;
            } else {
                context = bits->Pulse(context, q);
            }
        }
    }

    float gains_[64];
    // The coefficients reached so far, from which the next frame starts moving.
    float coefficients_[kOrder] = {};
    // The last twelve outputs, newest first; zero at the start of the stream.
    float memory_[kOrder] = {};
};

}  // namespace

std::vector<Bytes> SpeechEncode(const std::vector<int16_t>& samples, int framesPerBlock) {
    std::vector<Bytes> blocks;
    Encoder encoder;
    // Rounded up: 1000 samples make 3 frames, the last with 136 samples and 296 zeros. Empty input
    // gives no blocks.
    const size_t frames = (samples.size() + kFrame - 1) / kFrame;
    // Only the inner loop advances f, so framesPerBlock must be at least 1.
    for (size_t f = 0; f < frames;) {
        SpeechBits bits;
        if (f == 0) bits.Header(0, 0, kHeaderW, kHeaderU);
        for (int k = 0; k < framesPerBlock && f < frames; ++k, ++f) {
            float x[kFrame] = {};
            for (size_t n = 0; n < size_t(kFrame) && f * kFrame + n < samples.size(); ++n)
                x[n] = float(samples[f * kFrame + n]);
            encoder.Frame(x, &bits);
        }
        blocks.push_back(bits.Finish(0));
    }
    return blocks;
}

}  // namespace datakit
