// Short, pleasant sounds of our own for the demo data and the tests:
// plucked and bell tones, soft clicks, footsteps, weather, a clock, vowel
// "remarks" and a music loop per mood. Mono 16-bit at 22050 Hz, the same
// samples on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SoundSynth {

constexpr uint32_t kRate = 22050;

// A sound by its recipe name and numbers:
//   pluck FREQ MS, chime FREQ MS, click FREQ MS, blip FROM TO MS, step MS,
//   rumble MS, tick MS, birds MS, water MS, wind MS, voice PITCH SYLLABLES,
//   loop MOOD SECONDS (mood 1 quiet, 2 alert, 3 fight), hiss MS (a steam
//   brake), chuff MS BEATS (a running locomotive, BEATS chuffs a second),
//   fizz MS (a lit fuse, a loop).
// False, with the reason, for an unknown recipe or wrong numbers.
bool Make(const std::string& recipe, const std::vector<double>& numbers, std::vector<int16_t>& samples,
          std::string* error = nullptr);

}  // namespace SoundSynth
