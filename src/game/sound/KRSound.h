// The game's sound object. Only the menu-sample entry exists so far: until
// the sound banks and the mixer are wired in, the ids asked for are kept
// in order and nothing is heard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class KRSound {
public:
    KRSound() = default;
    virtual ~KRSound() = default;

    // The single sound object; null while the game has none.
    static KRSound* mpSound;

    // False: no bank registers a sample yet.
    bool PlayMenuSound(uint32_t id);

    static constexpr size_t kKeptAsked = 256;
    std::vector<uint32_t> mvectorMenuSoundsAsked;
};
