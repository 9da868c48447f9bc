// The three words GetTransitionFlags fills for a sequence element: what
// the hands must be like (action word), which postures may stay (posture
// word) and what must be in hand at the end (final word). Each routine sets
// its word's mark; Instruct keeps only the low 13 bits, so the marks never
// reach the transitions, whose masks carry them all the same.
#pragma once

#include <cstdint>

// action word
inline constexpr uint16_t KRtransitionActionMark = 0x2000;
inline constexpr uint16_t KRtransitionHandsFree = 0x0001;
inline constexpr uint16_t KRtransitionFirearmMayStay = 0x0002;

// posture word
inline constexpr uint16_t KRtransitionPostureMark = 0x4000;
// Without it the posture is not examined at all.
inline constexpr uint16_t KRtransitionExaminePosture = 0x0001;
inline constexpr uint16_t KRtransitionCarryMayStay = 0x0002;    // posture 11
inline constexpr uint16_t KRtransitionOneBodyMayStay = 0x0004;  // Quintaro with a single body
inline constexpr uint16_t KRtransitionRiderMayStay = 0x0008;    // posture 1
inline constexpr uint16_t KRtransitionLyingMayStay = 0x0010;    // posture 2
inline constexpr uint16_t KRtransitionKneelingMayStay = 0x0020;  // posture 10
inline constexpr uint16_t KRtransitionGatlingMayStay = 0x0040;  // posture 13
// A body carried or an object held (postures 11 and 12) may stay.
inline constexpr uint16_t KRtransitionLoadMayStay = 0x0080;
inline constexpr uint16_t KRtransitionClimbMayStay = 0x0100;   // postures 4 and 9
inline constexpr uint16_t KRtransitionCrouchMayStay = 0x0200;  // posture 5
// A body put down goes into the building through the element's door.
inline constexpr uint16_t KRtransitionBodyIntoBuilding = 0x0400;
// A held object is put down even where a load may stay.
inline constexpr uint16_t KRtransitionPutHeldObjectDown = 0x0800;

// final word
inline constexpr uint16_t KRtransitionFinalMark = 0x8000;
inline constexpr uint16_t KRtransitionSecondWeaponInHand = 0x0040;
inline constexpr uint16_t KRtransitionFirearmDrawn = 0x0080;
// The element needs action state 5 (second weapon), or 4 (aiming), at the end.
inline constexpr uint16_t KRtransitionEndsWithSecondWeapon = 0x0100;
inline constexpr uint16_t KRtransitionEndsAiming = 0x0200;

// A word as a routine writes it: the bits with the word's mark.
constexpr uint16_t KRactionWord(uint16_t bits) { return static_cast<uint16_t>(KRtransitionActionMark | bits); }
constexpr uint16_t KRpostureWord(uint16_t bits) { return static_cast<uint16_t>(KRtransitionPostureMark | bits); }
constexpr uint16_t KRfinalWord(uint16_t bits) { return static_cast<uint16_t>(KRtransitionFinalMark | bits); }

// Whether a word holds one of the bits; the masks carry the word's mark.
constexpr bool KRactionHasAny(uint16_t word, uint16_t bits) { return (word & KRactionWord(bits)) != 0; }
constexpr bool KRpostureHasAny(uint16_t word, uint16_t bits) { return (word & KRpostureWord(bits)) != 0; }
