/*
 * Encodes 16-bit samples into ADPCM blocks of 28, padding the last one with zeros. Both encoders
 * try candidate settings for a block, decode each as they go through Predict, and keep the
 * candidate with the smallest squared error. The history passes from block to block and back to
 * the caller, so a sound can be encoded in several calls. Every call but the last should then
 * bring a multiple of 28 samples, or the padding lands inside the sound.
 */
#include "tools/datakit/lib/sndadpcm.h"

#include <algorithm>
#include <cmath>

namespace datakit {

namespace {

// Weights of the newest and second newest decoded sample: predictor 0 uses neither, 1 only the
// newest, 2 and 3 both.
const float kC1[4] = {0.0f, 0.9375f, 1.796875f, 1.53125f};
const float kC2[4] = {0.0f, 0.0f, -0.8125f, -0.859375f};

// Codes 8 to 15 stand for -8 to -1, and each shift step halves the scale from 4096 at 0 to 1 at
// 12. Shift 10 with code 13 gives -3 x 4 = -12.
float Step(int shift, int code) { return shift > 12 ? 0.0f : float((code < 8 ? code : code - 16) * (1 << (12 - shift))); }

// The player's arithmetic, in single precision and in its order.
float Predict(float h1, float h2, int p, int shift, int code) {
    // With h1 = 100, h2 = 50, predictor 2, shift 10 and code 3 this is 179.6875 + 12, and the h2
    // term of -40.625 brings the result to 151.0625.
    const float a = h1 * kC1[p] + Step(shift, code);
    return a + h2 * kC2[p];
}

void PutBe16(Bytes* out, int16_t v) {
    out->push_back(uint8_t(uint16_t(v) >> 8));
    out->push_back(uint8_t(v));
}

}  // namespace

Bytes AdpcmBlock(int predictor, int shift, const std::array<uint8_t, 28>& codes) {
    // Predictor 2 with shift 9 gives 0x29. The encoders use predictors 0 to 3 only, so their head
    // byte never equals the raw marker 0xEE.
    Bytes b{uint8_t((predictor & 15) << 4 | (shift & 15))};
    for (int i = 0; i < 28; i += 2) b.push_back(uint8_t((codes[i] & 15) << 4 | (codes[i + 1] & 15)));
    return b;
}

Bytes AdpcmRawBlock(int16_t h1, int16_t h2, const std::array<int16_t, 28>& samples) {
    Bytes b{0xEE};
    PutBe16(&b, h1);
    PutBe16(&b, h2);
    for (int16_t s : samples) PutBe16(&b, s);
    return b;
}

Bytes AdpcmEncode(const std::vector<int16_t>& samples, AdpcmHistory* history, const std::vector<int>& raw) {
    Bytes out;
    const size_t blocks = (samples.size() + 27) / 28;
    for (size_t k = 0; k < blocks; ++k) {
        std::array<int16_t, 28> x{};
        for (size_t i = 0; i < 28 && 28 * k + i < samples.size(); ++i) x[i] = samples[28 * k + i];
        // Raw indices count blocks from the start of this call, not of the whole sound.
        if (std::find(raw.begin(), raw.end(), int(k)) != raw.end()) {
            // The history a raw block leaves is its last two samples, so the next block goes on smoothly.
            Bytes b = AdpcmRawBlock(x[27], x[26], x);
            out.insert(out.end(), b.begin(), b.end());
            history->h1 = x[27];
            history->h2 = x[26];
            continue;
        }
        double best = -1.0;
        std::array<uint8_t, 28> bestCodes{};
        int bestP = 0, bestS = 0;
        AdpcmHistory bestH;
        for (int p = 0; p < 4; ++p) {
            // Larger shifts would make every step zero, so 4 x 13 = 52 candidates cover the useful
            // ones. Each starts again from the history the block came in with.
            for (int s = 0; s < 13; ++s) {
                std::array<uint8_t, 28> codes{};
                float h1 = history->h1, h2 = history->h2;
                double err = 0.0;
                for (int i = 0; i < 28; ++i) {
                    int bestN = 0;
                    float bestY = 0.0f;
                    double e = -1.0;
                    // Takes the nearest code for this sample alone, without looking ahead. The
                    // decoded value, not the original sample, becomes history, so the encoder
                    // carries the same errors as the player.
                    for (int n = 0; n < 16; ++n) {
                        const float y = Predict(h1, h2, p, s, n);
                        const double d = std::fabs(double(y) - x[i]);
                        if (e < 0 || d < e) e = d, bestN = n, bestY = y;
                    }
                    codes[i] = uint8_t(bestN);
                    err += e * e;
                    h2 = h1;
                    h1 = bestY;
                }
                // The strict comparison lets ties keep the earlier candidate; silence after zero
                // history therefore gives predictor 0, shift 0 and all codes 0.
                if (best < 0 || err < best) {
                    best = err, bestCodes = codes, bestP = p, bestS = s;
                    bestH.h1 = h1, bestH.h2 = h2;
                }
            }
        }
        Bytes b = AdpcmBlock(bestP, bestS, bestCodes);
        out.insert(out.end(), b.begin(), b.end());
        *history = bestH;
    }
    return out;
}

Bytes AdpcmEncodeQuick(const std::vector<int16_t>& samples, AdpcmHistory* history) {
    Bytes out;
    const size_t blocks = (samples.size() + 27) / 28;
    for (size_t k = 0; k < blocks; ++k) {
        std::array<int16_t, 28> x{};
        for (size_t i = 0; i < 28 && 28 * k + i < samples.size(); ++i) x[i] = samples[28 * k + i];
        // The predictor that misses the samples themselves least, and the step its largest miss needs.
        int p = 0;
        float most = 0.0f;
        double least = -1.0;
        for (int q = 0; q < 4; ++q) {
            // Predicts from the original samples after the incoming history, so the choice of
            // predictor needs no shift yet.
            float r = 0.0f, x1 = history->h1, x2 = history->h2;
            double sum = 0.0;
            for (int i = 0; i < 28; ++i) {
                const float miss = std::fabs(float(x[i]) - x1 * kC1[q] - x2 * kC2[q]);
                r = std::max(r, miss);
                sum += double(miss) * miss;
                x2 = x1;
                x1 = float(x[i]);
            }
            if (least < 0 || sum < least) least = sum, p = q, most = r;
        }
        // Codes reach 7 steps up, and half a step more by rounding, hence 7.5. A largest miss of
        // 100 passes 7.5, 15, 30 and 60 and stops at 120, which is shift 8.
        int shift = 12;
        while (shift > 0 && float(1 << (12 - shift)) * 7.5f < most) --shift;
        double best = -1.0;
        std::array<uint8_t, 28> bestCodes{};
        int bestS = 0;
        AdpcmHistory bestH;
        // The second try doubles the step, which helps when predictions from decoded values miss
        // by more than those from the samples did.
        for (int s = shift; s >= shift - 1 && s >= 0; --s) {
            const float step = float(1 << (12 - s));
            std::array<uint8_t, 28> codes{};
            float h1 = history->h1, h2 = history->h2;
            double err = 0.0;
            for (int i = 0; i < 28; ++i) {
                const float guess = (float(x[i]) - h1 * kC1[p] - h2 * kC2[p]) / step;
                // Limits the guess before the conversion and rounds halves away from zero. A guess
                // of 9 leaves the loop below empty, since it would run from 8 to 7, while -9 still
                // tests -8.
                const int n0 = guess > 9.0f ? 9 : guess < -9.0f ? -9 : int(guess + (guess < 0.0f ? -0.5f : 0.5f));
                int bestN = 0;
                float bestY = 0.0f;
                double e = -1.0;
                // The nearest code and its neighbours, lowest code first as the full search takes them.
                for (int n = std::max(-8, n0 - 1); n <= std::min(7, n0 + 1); ++n) {
                    const int code = n & 15;
                    const float y = Predict(h1, h2, p, s, code);
                    const double d = std::fabs(double(y) - x[i]);
                    // Negative values have the higher codes, so the loop does not run in code
                    // order. On a tie between -1 (code 15) and 0 the second test picks code 0, as
                    // the full search would.
                    if (e < 0 || d < e || (d == e && code < bestN)) e = d, bestN = code, bestY = y;
                }
                if (e < 0) {  // the guess lies beyond the codes: the nearest end
                    bestN = n0 < 0 ? 8 : 7;
                    bestY = Predict(h1, h2, p, s, bestN);
                    e = std::fabs(double(bestY) - x[i]);
                }
                codes[i] = uint8_t(bestN);
                err += e * e;
                h2 = h1;
                h1 = bestY;
            }
            if (best < 0 || err < best) {
                best = err, bestCodes = codes, bestS = s;
                bestH.h1 = h1, bestH.h2 = h2;
            }
        }
        Bytes b = AdpcmBlock(p, bestS, bestCodes);
        out.insert(out.end(), b.begin(), b.end());
        *history = bestH;
    }
    return out;
}

}  // namespace datakit
