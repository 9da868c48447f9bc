// One sound on its way from the sound manager through the geometry to the
// mixer: what it is (the manager fills these) and how loud and where it is
// heard (the geometry fills those).
#pragma once

#include <cstdint>

#include "game/sound/KRmaterial.h"

class KRElementActorInterface;
class KRSoundSource;

// What a channel plays, and whom its end concerns. Effect also stands for a
// channel nobody needs to hear about.
enum KRSSType : uint32_t {
    KRSSTypeSource = 0,
    KRSSTypeEffect = 1,
    KRSSTypeSpeech = 2,
};

struct KRSoundSettings {
    KRSSType mType = KRSSTypeEffect;
    // Kind 0's source.
    KRSoundSource* mpSource = nullptr;             // within a tick
    KRElementActorInterface* mpSpeaker = nullptr;  // kind 2, may be null
    uint32_t mulID = 0;                            // effect id or full speech id
    int32_t mlVariant = -1;                        // speech variant, -1 for a random one
    KRmaterial mMaterial = KRmaterialDefault;
    float mfVolume = 0.0f;   // 0..1
    float mfPanning = 0.0f;  // -1 left .. +1 right
    float mfFading = 0.0f;   // -1 above the listener .. +1 below
    uint16_t muwVolume8 = 0;
    uint16_t muwPan8 = 128;
    uint16_t muwFade8 = 128;
};
