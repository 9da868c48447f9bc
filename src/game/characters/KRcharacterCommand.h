// One row of a character's table of its own commands: the action bar slot
// that must be on for the command to be taken, the priority an undecided
// element gets, and the three transition words (game/actors/
// KRtransitionFlags.h). The player character reads its character's row
// first, then its own rows, then asks the human.
#pragma once

#include <cstdint>
#include <span>

#include "game/actors/KRtransitionFlags.h"

struct KRcharacterCommand {
    // No action bar slot gates the command.
    static constexpr int16_t kNoSlot = -1;
    // The priority or the words are the layer below's.
    static constexpr int32_t kBelow = -1;
    // The word keeps the value the caller put there.
    static constexpr int32_t kKeep = -2;

    uint32_t command;
    int16_t slot;
    int32_t priority;
    int32_t action;
    int32_t posture;
    int32_t finalAction;

    // The row of `command`; null when the table has none.
    static const KRcharacterCommand* Find(std::span<const KRcharacterCommand> table, uint32_t command) {
        for (const KRcharacterCommand& row : table)
            if (row.command == command) return &row;
        return nullptr;
    }
    // Writes the words the row sets; false, writing nothing, when its words
    // are the layer below's.
    bool WriteWords(uint16_t& actionWord, uint16_t& postureWord, uint16_t& finalWord) const {
        if (action == kBelow) return false;
        if (action != kKeep) actionWord = static_cast<uint16_t>(action);
        if (posture != kKeep) postureWord = static_cast<uint16_t>(posture);
        if (finalAction != kKeep) finalWord = static_cast<uint16_t>(finalAction);
        return true;
    }
};

// Short names for the tables' cells.
namespace KRcharacterRows {
inline constexpr int16_t kNoSlot = KRcharacterCommand::kNoSlot;
inline constexpr int32_t kBelow = KRcharacterCommand::kBelow;
inline constexpr int32_t kKeep = KRcharacterCommand::kKeep;
// The words most commands ask for: free hands; out of any special
// posture; out of any but lying.
inline constexpr int32_t kHandsFree = KRactionWord(KRtransitionHandsFree);
inline constexpr int32_t kLeavePosture = KRpostureWord(KRtransitionExaminePosture);
inline constexpr int32_t kLyingStays = KRpostureWord(KRtransitionExaminePosture | KRtransitionLyingMayStay);
// Shots and blows: a carrier may stay riding, lying or climbing.
inline constexpr int32_t kHitPostures = KRpostureWord(KRtransitionExaminePosture | KRtransitionRiderMayStay |
                                                      KRtransitionLyingMayStay | KRtransitionClimbMayStay);
}  // namespace KRcharacterRows
