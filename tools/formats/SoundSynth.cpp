/*
 * Turns a recipe name and its numbers into 16-bit samples. Make checks the request and picks a
 * generator and an output level; the generators mix notes, drums and filtered noise into a buffer
 * of doubles, and Finish scales the result to that level. The Add functions mix into a buffer
 * whose length is already fixed and stop at its end, so it must be sized before they run. Noise
 * generators live inside a single call, so nothing carries over from one sound to the next.
 */
#include "SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace SoundSynth {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRateD = kRate;

using Buffer = std::vector<double>;

// A small fixed generator, so every build authors the same bytes.
struct Noise {
    // The 32-bit wraparound is the generator's modulus, so the type must stay unsigned and this
    // wide. Next drops the low 8 bits, the least random ones, and maps the other 24 to -1 up to
    // just below 1.
    uint32_t state = 0x9E3779B9u;
    double Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;  // -1 .. 1
    }
};

// At least one frame, so a tiny duration still gives a buffer that isn't empty.
size_t Frames(double ms) { return static_cast<size_t>(std::max(1.0, ms * kRateD / 1000.0)); }

// Adds a tone of decaying harmonics at `start` seconds.
void AddNote(Buffer& out, double start, double freq, double seconds, double level, const std::vector<double>& partials,
             double decay) {
    // `start` and `seconds` must not be negative, since they become unsigned frame numbers. A note
    // running past the buffer is cut there.
    const size_t first = static_cast<size_t>(start * kRateD);
    const size_t count = static_cast<size_t>(seconds * kRateD);
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRateD;
        // A 5 ms ramp in and a 20 ms ramp out keep the note from starting or stopping with a
        // click.
        const double attack = std::min(1.0, t / 0.005);
        const double release = std::min(1.0, (seconds - t) / 0.02);
        double v = 0.0;
        // Entry k weighs harmonic k + 1, and a 0 skips that harmonic. Higher ones die faster: the
        // third (k = 2) decays at 2.2 times `decay`, so the note mellows as it rings.
        for (size_t k = 0; k < partials.size(); ++k)
            v += partials[k] * std::sin(2.0 * kPi * freq * static_cast<double>(k + 1) * t) *
                 std::exp(-t * decay * (1.0 + 0.6 * static_cast<double>(k)));
        out[first + i] += level * attack * release * v;
    }
}

void AddPluck(Buffer& out, double start, double freq, double seconds, double level) {
    AddNote(out, start, freq, seconds, level, {1.0, 0.5, 0.33, 0.2, 0.12, 0.06}, 3.0);
}

// A soft sustained tone with its octave and the fifth above. The half-sine envelope is zero at
// both ends, so pads laid bar after bar join without a click.
void AddPad(Buffer& out, double start, double freq, double seconds, double level) {
    const size_t first = static_cast<size_t>(start * kRateD);
    const size_t count = static_cast<size_t>(seconds * kRateD);
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRateD;
        const double envelope = std::sin(kPi * t / seconds);
        const double v = std::sin(2.0 * kPi * freq * t) + 0.3 * std::sin(2.0 * kPi * freq * 2.0 * t) +
                         0.15 * std::sin(2.0 * kPi * freq * 1.5 * t);
        out[first + i] += level * envelope * v;
    }
}

void AddKick(Buffer& out, double start, double level) {
    const size_t first = static_cast<size_t>(start * kRateD);
    double phase = 0.0;
    for (size_t i = 0; i < Frames(180) && first + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRateD;
        // The pitch drops from 160 Hz towards 50 Hz. Phase is summed frame by frame because the
        // frequency changes; multiplying the current frequency by t would bend the sweep.
        phase += 2.0 * kPi * (50.0 + 110.0 * std::exp(-t * 30.0)) / kRateD;
        out[first + i] += level * std::sin(phase) * std::exp(-t * 14.0);
    }
}

// The caller's generator is passed by reference so that successive hits continue its sequence and
// differ from one another.
void AddSnare(Buffer& out, double start, double level, Noise& noise) {
    const size_t first = static_cast<size_t>(start * kRateD);
    double low = 0.0;
    for (size_t i = 0; i < Frames(140) && first + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRateD;
        const double n = noise.Next();
        // `low` follows the slow part of the noise, so n - low keeps the bright part; a short 190
        // Hz tone gives the drum its body.
        low += 0.5 * (n - low);
        out[first + i] += level * ((n - low) * 0.7 + 0.3 * std::sin(2.0 * kPi * 190.0 * t)) * std::exp(-t * 22.0);
    }
}

// Note 69 is 440 Hz and 12 steps double the frequency, so 57 gives 220 Hz.
double Midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// `mood` is 0 to 2 and indexes the chord table unchecked; Make takes 1 to 3 and subtracts one.
// Each mood adds to the one before: bass from 1, drums at 2.
Buffer Loop(int mood, double seconds) {
    Buffer out(static_cast<size_t>(seconds * kRateD), 0.0);
    Noise noise;
    // Four bars of chords; each chord: root and two more notes (MIDI).
    static const int kChords[3][4][3] = {
        {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}},  // C Am F G
        {{57, 60, 64}, {53, 57, 60}, {52, 56, 59}, {57, 60, 64}},  // Am F E Am
        {{50, 53, 57}, {46, 50, 53}, {48, 52, 55}, {45, 49, 52}},  // Dm Bb C A
    };
    const int steps = mood == 0 ? 4 : 8;  // notes per bar
    const double bar = seconds / 4.0;
    for (int b = 0; b < 4; ++b) {
        const int* chord = kChords[mood][b];
        const double at = b * bar;
        AddPad(out, at, Midi(chord[0] - 12), bar, mood == 2 ? 0.10 : 0.16);
        AddPad(out, at, Midi(chord[1]), bar, 0.06);
        for (int s = 0; s < steps; ++s) {
            // Climbs the three chord notes, then repeats them an octave up. With 8 steps on the C
            // chord: 60, 64, 67, 72, 76, 79, 60, 64.
            const int note = chord[s % 3] + (s / 3 % 2) * 12;
            const double t = at + s * bar / steps;
            // Half as long again as a step, so neighbouring notes overlap.
            AddPluck(out, t, Midi(note), bar / steps * 1.5, mood == 0 ? 0.22 : 0.18);
        }
        // A bass note on all four beats, two octaves below the chord's root.
        if (mood >= 1) {
            for (int s = 0; s < 4; ++s) AddPluck(out, at + s * bar / 4, Midi(chord[0] - 24), bar / 4, 0.3);
        }
        if (mood == 2) {
            for (int s = 0; s < 4; ++s) {
                AddKick(out, at + s * bar / 4, 0.55);
                // Snare on the second and fourth beats, over the kick.
                if (s % 2 == 1) AddSnare(out, at + s * bar / 4, 0.3, noise);
            }
        }
    }
    return out;
}

// Vowel-like harmonics: the weights of a few formants over the harmonics.
Buffer Voice(double pitch, int syllables) {
    static const double kFormants[4][2] = {{730, 1090}, {530, 1840}, {570, 840}, {300, 2200}};  // a e o i
    const double syllable = 0.16;
    // The extra 50 ms leaves a short silence after the last syllable. With no syllables that
    // silence is the whole sound.
    Buffer out(static_cast<size_t>((syllables * syllable + 0.05) * kRateD), 0.0);
    for (int s = 0; s < syllables; ++s) {
        // Steps through the rows as 1, 0, 3, 2 and round again, so neighbouring syllables differ
        // in vowel.
        const double* formant = kFormants[(s * 3 + 1) % 4];
        const double start = s * syllable;
        // A gentle rise and fall, as a question and its answer.
        const double from = pitch * (1.0 + 0.08 * ((s % 2) ? -1 : 1));
        // At a pitch of 100, even syllables fall from 108 to 95 Hz and odd ones rise from 92 to
        // 105 Hz.
        const double to = pitch * (1.0 + 0.05 * ((s % 2) ? 1 : -1));
        double phase = 0.0;
        const size_t first = static_cast<size_t>(start * kRateD);
        // Sounding for nine tenths of the syllable leaves a 16 ms gap before the next.
        const size_t count = static_cast<size_t>(syllable * 0.9 * kRateD);
        for (size_t i = 0; i < count && first + i < out.size(); ++i) {
            const double t = static_cast<double>(i) / kRateD;
            const double f0 = from + (to - from) * t / (syllable * 0.9);
            phase += 2.0 * kPi * f0 / kRateD;
            double v = 0.0;
            // Harmonics stop below 4000 Hz, so a pitch well above that yields silence.
            for (int k = 1; k * f0 < 4000.0; ++k) {
                const double h = k * f0;
                double weight = 0.0;
                // A harmonic is louder the nearer it lies to a formant: 500 Hz against a peak at
                // 530 gets exp(-(30/160)^2), about 0.97. The 0.05 / k below keeps a little of
                // those far from both peaks.
                for (const double peak : {formant[0], formant[1]}) weight += std::exp(-std::pow((h - peak) / 160.0, 2));
                v += (weight + 0.05 / k) * std::sin(phase * k);
            }
            const double envelope = std::sin(kPi * t / (syllable * 0.9));
            out[first + i] += 0.5 * envelope * v;
        }
    }
    return out;
}

// Shaped noise. Smaller `smoothing` gives a darker sound; `attack` is in seconds and must be above
// zero; a `decay` of 0 holds the level until the 10 ms fade at the end.
Buffer NoiseSound(double ms, double smoothing, double attack, double decay, uint32_t seed) {
    Buffer out(Frames(ms), 0.0);
    Noise noise;
    // Recipes pass different seeds so that their noise doesn't run through the same sequence.
    noise.state ^= seed;
    double low = 0.0;
    const double seconds = ms / 1000.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRateD;
        low += smoothing * (noise.Next() - low);
        const double envelope = std::min(1.0, t / attack) * std::exp(-t * decay) * std::min(1.0, (seconds - t) / 0.01);
        out[i] = low * envelope;
    }
    return out;
}

Buffer Birds(double ms) {
    Buffer out(Frames(ms), 0.0);
    Noise noise;
    const double seconds = ms / 1000.0;
    // Calls come 0.25 to 0.65 s apart. One lasts 0.19 s, so stopping 0.2 s early lets the last
    // finish; a sound of 300 ms or less has no call and is silent.
    for (double at = 0.1; at < seconds - 0.2; at += 0.25 + 0.2 * (noise.Next() + 1.0)) {
        const double base = 2600.0 + 600.0 * noise.Next();
        for (int chirp = 0; chirp < 3; ++chirp) {
            const size_t first = static_cast<size_t>((at + chirp * 0.07) * kRateD);
            double phase = 0.0;
            for (size_t i = 0; i < Frames(50) && first + i < out.size(); ++i) {
                const double t = static_cast<double>(i) / kRateD;
                // Each chirp slides up by 900 Hz over its 50 ms.
                phase += 2.0 * kPi * (base + 900.0 * t / 0.05) / kRateD;
                out[first + i] += 0.3 * std::sin(phase) * std::sin(kPi * t / 0.05);
            }
        }
    }
    return out;
}

Buffer Water(double ms) {
    // The bed is low noise with no decay; the loop below scatters bubbles over it.
    Buffer out = NoiseSound(ms, 0.05, 0.2, 0.0, 7);
    Noise noise;
    const double seconds = ms / 1000.0;
    for (double at = 0.02; at < seconds - 0.05; at += 0.04 + 0.05 * (noise.Next() + 1.0)) {
        const double freq = 500.0 + 400.0 * (noise.Next() + 1.0);
        const size_t first = static_cast<size_t>(at * kRateD);
        double phase = 0.0;
        for (size_t i = 0; i < Frames(30) && first + i < out.size(); ++i) {
            const double t = static_cast<double>(i) / kRateD;
            // A bubble's pitch triples over its 30 ms, say from 500 to 1500 Hz, while it fades.
            phase += 2.0 * kPi * freq * (1.0 + 2.0 * t / 0.03) / kRateD;
            out[first + i] += 0.2 * std::sin(phase) * std::exp(-t * 80.0);
        }
    }
    return out;
}

Buffer Tick(double ms) {
    Buffer out(Frames(ms), 0.0);
    const double seconds = ms / 1000.0;
    // Two ticks a second, the higher one first. The steep decay makes them clicks more than notes.
    for (int n = 0; n * 0.5 < seconds; ++n) AddNote(out, n * 0.5, n % 2 ? 2200.0 : 2600.0, 0.04, 0.5, {1.0, 0.3}, 90.0);
    return out;
}

// Steam let off by a brake: a hiss that swells and dies away, under the
// squeal of the shoes on the wheels.
Buffer Hiss(double ms) {
    Buffer out = NoiseSound(ms, 0.6, 0.05, 1.2, 13);
    const double seconds = ms / 1000.0;
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRateD;
        // The squeal wavers 120 Hz either side of 1900, about one and a half times a second.
        phase += 2.0 * kPi * (1900.0 + 120.0 * std::sin(t * 9.0)) / kRateD;
        const double squeal = std::min(1.0, t / 0.15) * std::max(0.0, 1.0 - t / seconds);
        out[i] += 0.12 * squeal * std::sin(phase);
    }
    return out;
}

// A locomotive running: `beats` chuffs a second, each a burst of steam
// with a low thump, the last falling where the first begins so it loops.
Buffer Chuff(double ms, double beats) {
    Buffer out(Frames(ms), 0.0);
    Noise noise;
    // Frames from one chuff to the next. The loop closes evenly when the length holds a whole
    // number of periods, and an even number also keeps strong and weak chuffs alternating across
    // the seam.
    const size_t period = std::max<size_t>(1, static_cast<size_t>(kRateD / beats));
    double low = 0.0, band = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const size_t within = i % period;
        const double t = static_cast<double>(within) / kRateD;
        const size_t beat = i / period;
        const double accent = beat % 2 == 0 ? 1.0 : 0.7;
        // Both filters run on across beats while `t` restarts. Their difference keeps a middle
        // band of the noise, the breath of the steam.
        low += 0.3 * (noise.Next() - low);
        band += 0.08 * (low - band);
        const double puff = std::min(1.0, t / 0.006) * std::exp(-t * 16.0);
        const double thump = std::sin(2.0 * kPi * 55.0 * t) * std::exp(-t * 30.0);
        out[i] = accent * (puff * (low - band) * 1.6 + 0.5 * thump);
    }
    return out;
}

// A lit fuse running along a powder trail: a steady sputter of fine
// crackles over a thin hiss, level from end to end so that it loops.
Buffer Fizz(double ms) {
    Buffer out(Frames(ms), 0.0);
    Noise noise;
    noise.state ^= 17u;
    double low = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        // The hiss uses one draw per frame before the crackles draw any, so changing the length
        // changes the crackles too.
        const double n = noise.Next();
        low += 0.35 * (n - low);
        out[i] = 0.25 * (n - low);
    }
    // Crackles: short bright bursts, denser and sharper than the hiss.
    const double seconds = ms / 1000.0;
    // Gaps run from 8 to 48 ms. Stopping 10 ms early lets a 6 ms crackle end before the sound
    // does.
    for (double at = 0.004; at < seconds - 0.01; at += 0.008 + 0.02 * (noise.Next() + 1.0)) {
        const size_t first = static_cast<size_t>(at * kRateD);
        const double strength = 0.5 + 0.4 * noise.Next();
        for (size_t k = 0; k < Frames(6) && first + k < out.size(); ++k) {
            const double t = static_cast<double>(k) / kRateD;
            out[first + k] += strength * noise.Next() * std::exp(-t * 900.0);
        }
    }
    return out;
}

// The loudest sample lands at `peakLevel` of full scale: 0.6 gives 19660. Levels inside a
// generator therefore set only the balance between its parts. A silent buffer gets scale 0, which
// avoids dividing by zero.
std::vector<int16_t> Finish(const Buffer& sound, double peakLevel) {
    double peak = 0.0;
    for (double v : sound) peak = std::max(peak, std::fabs(v));
    const double scale = peak > 0.0 ? peakLevel * 32767.0 / peak : 0.0;
    std::vector<int16_t> samples(sound.size());
    for (size_t i = 0; i < sound.size(); ++i)
        samples[i] = static_cast<int16_t>(std::lround(std::clamp(sound[i] * scale, -32767.0, 32767.0)));
    return samples;
}

}  // namespace

// On failure `samples` is left as it was, and `error` may be null. Frequencies come in Hz and
// durations in ms, except for "loop", which takes seconds.
bool Make(const std::string& recipe, const std::vector<double>& numbers, std::vector<int16_t>& samples,
          std::string* error) {
    // A name added here also needs a branch below; without one it would be handled as "loop".
    static const std::map<std::string, size_t> kArity = {
        {"pluck", 2}, {"chime", 2}, {"click", 2}, {"blip", 3}, {"step", 1},  {"rumble", 1},
        {"tick", 1},  {"birds", 1}, {"water", 1}, {"wind", 1}, {"voice", 2}, {"loop", 2},
        {"hiss", 1},  {"chuff", 2}, {"fizz", 1},
    };
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    auto arity = kArity.find(recipe);
    if (arity == kArity.end()) return fail("unknown sound \"" + recipe + "\"");
    if (numbers.size() != arity->second)
        return fail("\"" + recipe + "\" takes " + std::to_string(arity->second) + " numbers");
    // Written as !(n > 0.0) so that NaN is refused too. The upper bound is ten minutes when the
    // number is a duration in ms.
    for (double n : numbers)
        if (!(n > 0.0) || n > 600000.0) return fail("\"" + recipe + "\": numbers must be positive");

    // Every recipe takes at least one number, so the first exists once the count has matched.
    const double a = numbers[0];
    const double b = numbers.size() > 1 ? numbers[1] : 0.0;
    Buffer sound;
    double level = 0.6;
    if (recipe == "pluck") {
        sound.assign(Frames(b), 0.0);
        AddPluck(sound, 0.0, a, b / 1000.0, 1.0);
    } else if (recipe == "chime") {
        sound.assign(Frames(b), 0.0);
        // Harmonics 1, 3 and 5, plus a quieter tone at 2.76 times the pitch. That one fits no
        // harmonic and fades sooner, which gives the bell its metallic strike.
        AddNote(sound, 0.0, a, b / 1000.0, 1.0, {1.0, 0.0, 0.5, 0.0, 0.25}, 2.0);
        AddNote(sound, 0.0, a * 2.76, b / 1000.0, 0.3, {1.0}, 4.0);
    } else if (recipe == "click") {
        sound.assign(Frames(b), 0.0);
        AddNote(sound, 0.0, a, b / 1000.0, 1.0, {1.0, 0.4, 0.1}, 40.0);
        level = 0.45;
    } else if (recipe == "blip") {
        const double ms = numbers[2];
        sound.assign(Frames(ms), 0.0);
        double phase = 0.0;
        for (size_t i = 0; i < sound.size(); ++i) {
            const double t = static_cast<double>(i) / kRateD;
            // Glides evenly from `a` to `b` Hz over the third number, the length in ms.
            phase += 2.0 * kPi * (a + (b - a) * t / (ms / 1000.0)) / kRateD;
            sound[i] = std::sin(phase) * std::sin(kPi * t / (ms / 1000.0));
        }
        level = 0.35;
    } else if (recipe == "step") {
        sound = NoiseSound(a, 0.25, 0.003, 40.0, 3);
        level = 0.5;
    } else if (recipe == "rumble") {
        // Swells over the first quarter of its length: 2000 ms gives an attack of 0.5 s. The wind
        // below takes a third.
        sound = NoiseSound(a, 0.01, a / 4000.0, 2.0, 11);
        level = 0.7;
    } else if (recipe == "wind") {
        sound = NoiseSound(a, 0.02, a / 3000.0, 0.0, 5);
        level = 0.3;
    } else if (recipe == "tick") {
        sound = Tick(a);
        level = 0.4;
    } else if (recipe == "birds") {
        sound = Birds(a);
        level = 0.35;
    } else if (recipe == "water") {
        sound = Water(a);
        level = 0.35;
    } else if (recipe == "voice") {
        if (b > 40.0) return fail("\"voice\": at most 40 syllables");
        // A fraction is dropped, so 3.7 speaks three syllables.
        sound = Voice(a, static_cast<int>(b));
        level = 0.55;
    } else if (recipe == "hiss") {
        sound = Hiss(a);
        level = 0.5;
    } else if (recipe == "fizz") {
        sound = Fizz(a);
        level = 0.45;
    } else if (recipe == "chuff") {
        if (b > 20.0) return fail("\"chuff\": at most 20 beats a second");
        sound = Chuff(a, b);
        level = 0.55;
    } else {  // loop
        // `a` is already above zero, so requiring a whole number up to 3 leaves exactly 1, 2 and
        // 3.
        if (a > 3.0 || a != std::floor(a) || b > 60.0)
            return fail("\"loop\": mood 1 quiet, 2 alert or 3 fight, at most 60 s");
        sound = Loop(static_cast<int>(a) - 1, b);
        level = 0.5;
    }
    samples = Finish(sound, level);
    return true;
}

}  // namespace SoundSynth
