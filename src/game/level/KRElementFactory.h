#pragma once

#include <cstdint>

class KREngine;
class KRElement;

// The element kinds of the level file's ELEM hunk (and of saved games).
// Each kind's class lives above level/, so its folder registers a creator
// at start-up (and the tests' support library does the same); a kind
// without a creator is unknown to the reader.
class KRElementFactory {
public:
    using Creator = KRElement* (*)(KREngine& engine, uint16_t kind);

    // A later registration of a kind replaces the earlier one.
    static void Register(uint16_t kind, Creator creator);
    static void RegisterRange(uint16_t first, uint16_t last, Creator creator);
    static void Unregister(uint16_t kind);

    // Null for a kind that no class registered.
    static Creator Find(uint16_t kind);
    // Null for an unknown kind or when the creator made nothing.
    static KRElement* Create(KREngine& engine, uint16_t kind);
};
