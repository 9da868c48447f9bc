// The game's sound object. So far it is the single instance that start-up
// creates and the menu-sample entry: until the sound banks and the mixer are
// wired in, the ids asked for are kept in order and nothing is heard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class KRSound {
public:
    KRSound() = default;
    // Start-up's sound object: registers itself as the single instance.
    // The argument is not read.
    explicit KRSound(int unused);
    // Unregisters the single instance when it is this one.
    virtual ~KRSound();
    KRSound(const KRSound&) = delete;
    KRSound& operator=(const KRSound&) = delete;

    // The single sound object; null while the game has none.
    static KRSound* mpSound;

    // Applies the stored sound settings; true. `message` would carry the
    // reason of a failure.
    bool Initialize(std::string& message);

    // False: no bank registers a sample yet.
    bool PlayMenuSound(uint32_t id);

    static constexpr size_t kKeptAsked = 256;
    std::vector<uint32_t> mvectorMenuSoundsAsked;
    // A level's sounds are running; the script's sound-source services do
    // nothing while it is clear.
    uint8_t mbActive = 0;
};
