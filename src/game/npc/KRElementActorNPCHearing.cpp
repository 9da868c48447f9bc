// The NPCs' hearing: how far each kind of noise carries, the broadcast of
// a noise to every NPC, how loud a noise is for one NPC after its
// deafness, and whether an NPC hears a character walk.
#include <algorithm>
#include <cmath>

#include "game/characters/KRElementActorPC.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/sound/KRSound.h"
#include "game/sound/KRSoundSource.h"
#include "game/sound/KRSoundSourceManager.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoVector2D.h"

namespace {

// A noise gets its reach from its type, is offered to the engine's NPCs one by one, and becomes a
// stimulus for Think if some loudness is left for that listener. The loudness is the reach times
// the hearing factor, less distance and deafness. Deafness has two parts: muwDeafness, which
// GetDeafness decays and raises from covering sound sources, and muwBangDeafness, which the
// broadcast raises by bangs and by a source's own unheard noise. A shot picks its noise type first
// and then takes the same broadcast.
constexpr uint32_t kNoiseBang = 19;
constexpr uint32_t kNoiseSilent = 21;
constexpr uint32_t kPostureDead = 14;

// The distance a noise type carries; -1 where the table sets none.
int32_t TableVolume(uint32_t type, const KRElement* source) {
    switch (type) {
        case 0: return source != nullptr && source->mulType == KRelementTypeYsolde ? 400 : 650;
        case 1:
        case 11:
        case 14:
        case 16: return 500;
        case 2:
        case 3:
        case 12: return 550;
        case 4:
        case 5: return 1200;
        case 6:
        case 20: return 100;
        case 7: return 800;
        case 8: return 300;
        case 9:
        case 15:
        case 17:
        case 18: return 200;
        case 13: return 250;
        case 19: return 1000;
        case 21: return 0;
        // -1 is kept apart from the real 0 of type 21: SetNoiseVolume leaves the noise's volume
        // alone on -1, while the broadcast turns it into 0.
        default: return -1;
    }
}

}  // namespace

uint16_t KRElementActorNPC::DeafnessDecayed(uint16_t deafness) {
    // One step loses 10 up to 300, and above that 50 for each whole 300: 650 loses 100 and becomes
    // 550, 301 loses 50 and becomes 251.
    const uint16_t loss = deafness < 301 ? 10 : static_cast<uint16_t>(50 * (deafness / 300));
    return deafness > loss ? static_cast<uint16_t>(deafness - loss) : 0;
}

void KRElementActorNPC::SetNoiseVolume(KRnoise& noise, KRElement* source) {
    const int32_t volume = TableVolume(noise.mulType, source);
    if (volume >= 0) noise.muwVolume = static_cast<uint16_t>(volume);
}

void KRElementActorNPC::Noise(uint32_t type, const KRposition& position, float height, KRElementActor* source) {
    KRnoise noise;
    noise.mposition = position;
    noise.mulType = type;
    // A script's type-10 noise has no table volume: nobody hears it.
    noise.muwVolume = static_cast<uint16_t>(std::max<int32_t>(0, TableVolume(type, source)));
    // The height travels in a 16-bit field, so it is clamped and loses its fraction; a negative
    // height becomes 0.
    noise.muwValue = static_cast<uint16_t>(std::clamp(height, 0.0f, 65535.0f));
    noise.muwSourceIndex = KRnoise::kNoSource;
    noise.mbInShadow = 0;

    // Listeners get this copy, which names the source for types 0, 1, 2, 3 and 10 and its shadow
    // for 0, 1 and 10. The plain noise stays anonymous, for measuring and for the display.
    KRnoise heard = noise;
    if (source != nullptr) {
        if (type == 0 || type == 1 || type == 10) {
            heard.muwSourceIndex = source->GetListIndex();
            heard.mbInShadow = source->GetShadowZone() != KRElement::kNoShadowZone ? 1 : 0;
        } else if (type == 2 || type == 3) {
            heard.muwSourceIndex = source->GetListIndex();
        }
    }
    KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr) return;
    for (KRElementActorNPC* npc : engine->mlistNPC) {
        if (npc == nullptr) continue;
        if (type == kNoiseBang) {
            // A bang deafens without regard to distance and gives no stimulus. Taking the larger
            // value keeps repeated bangs from adding up.
            npc->muwBangDeafness = std::max(npc->muwBangDeafness, noise.muwVolume);
            continue;
        }
        const uint16_t volume = npc->GetHearVolume(&noise);
        // A listener at the noise's exact point also gets 0, which is how a source can fail to
        // hear itself. A 650 noise then adds 650 / 4 = 162.
        if (volume == 0) {
            // Its own noise deafens the source that does not hear it.
            if (static_cast<KRElementActor*>(npc) == source)
                npc->muwBangDeafness = static_cast<uint16_t>(
                    std::min<uint32_t>(0xFFFF, npc->muwBangDeafness + noise.muwVolume / 4u));
            continue;
        }
        KRStimulus stimulus(3, KRStimulus::kNoise);
        stimulus.mnoise = heard;
        stimulus.mnoise.muwVolume = volume;
        npc->Think(stimulus);
    }
    engine->AddNoiseToDisplay(noise);
}

void KRElementActorNPC::Noise(uint32_t type, const KRposition& position) {
    const KREngine* engine = KREngine::mpEngine;
    float height = 0.0f;
    if (engine != nullptr && engine->mpFastFindGrid != nullptr)
        height = engine->mpFastFindGrid->PositionToPoint3D(position).z;
    Noise(type, position, height, nullptr);
}

uint16_t KRElementActorNPC::GetHearVolume(const KRnoise* noise) {
    if (noise == nullptr || noise->mulType == kNoiseSilent) return 0;
    // The 3D position must be current here, since GetDeafness reads it too when it asks the sound
    // sources.
    mpSprite->ComputePositionAll();
    const QLGeoVector3D& l = mpSprite->mPosition3D;
    const float height = static_cast<float>(noise->muwValue);
    const QLGeoVector3D n(noise->mposition.mfX, noise->mposition.mfY + height, height);
    const float v = static_cast<float>(noise->muwVolume) * mfHearingFactor;
    if (l.x == n.x && l.y == n.y && l.z == n.z) return 0;
    const float dx = l.x - n.x;
    const float dy = (l.y - n.y) * kUnflatY;
    const float dz = l.z - n.z;
    // Cheap rejection before the square root. A corner of the box can still pass: with v 500 and
    // two offsets of 400 the distance is about 565, and the negative rest ends as 0 below.
    if (std::max({std::fabs(dx), std::fabs(dy), std::fabs(dz)}) > v) return 0;
    int32_t heard = static_cast<int16_t>(v - std::sqrt(dx * dx + dy * dy + dz * dz));
    // With v 650 and a distance of 500, 150 is left; a deafness of 40 makes it 110.
    if (heard > 0) heard -= GetDeafness();
    return static_cast<uint16_t>(std::max(0, heard));
}

uint16_t KRElementActorNPC::GetDeafness() {
    const uint32_t frame = Frame();
    if (mulDeafnessFrame < frame) {
        // One decay step for each frame since the last call, so a second call in the same frame
        // decays nothing. From 40, three missed frames leave 10.
        for (uint32_t missed = frame - mulDeafnessFrame; missed > 0 && muwDeafness != 0; --missed)
            muwDeafness = DeafnessDecayed(muwDeafness);
    }
    const KRSound* sound = KRSound::mpSound;
    if (sound != nullptr && sound->mpSourceManager != nullptr) {
        const QLGeoVector3D& at = mpSprite->mPosition3D;
        const QLGeoPoint3D listener(at.x, at.y, at.z);
        // Covering sources do not add up; the loudest one sets a floor under the decayed value.
        for (const KRSoundSource* source : sound->mpSourceManager->mvectorSources)
            if (source != nullptr) muwDeafness = std::max(muwDeafness, source->GetNoiseCoveringVolumeFor(listener));
    }
    mulDeafnessFrame = frame;
    return static_cast<uint16_t>(muwDeafness + muwBangDeafness);
}

// A flat test on x and y, without height, deafness or hearing factor; a distance equal to the
// radius still counts.
bool KRElementActorNPC::CanHearWhenWalking(KRElementActorPC* character, uint16_t radius) {
    if (character == nullptr || character->mpSprite == nullptr) return false;
    if (mpSprite->mulPosture == kPostureDead || mbUnconscious != 0 || mpBuilding != nullptr) return false;
    const float dx = character->mpSprite->mPosition3D.x - mpSprite->mPosition3D.x;
    const float dy = character->mpSprite->mPosition3D.y - mpSprite->mPosition3D.y;
    const float r = static_cast<float>(radius);
    return QLGeoVector2D(dx, dy).MaxNorm() <= r && dx * dx + dy * dy <= r * r;
}

// --- the actors' noises ---------------------------------------------------------------

void KRElementActorNPCInterface::MakeNoise(uint32_t type, const KRposition& position, float height,
                                           KRElementActor* source) {
    KRElementActorNPC::Noise(type, position, height, source);
}

void KRElementActorNPCInterface::MakeShotNoise(KRElementActor* shooter, bool shotTrailFirearm) {
    if (shooter == nullptr || shooter->mpSprite == nullptr) return;
    uint32_t type = 0;
    if (auto* npc = dynamic_cast<KRElementActorNPC*>(shooter); npc != nullptr && npc->IsVillain()) {
        // A villain firing the shot-trail firearm, or busy at substate
        // 112, fires unheard but when berserk.
        if (npc->mulAIState == 11) type = 3;
        else if (shotTrailFirearm || npc->mulSubstate == 112) return;
        else type = 2;
    } else if (shooter->mulType == KRelementTypeLirae) {
        return;
    }
    KRposition position;
    shooter->mpSprite->GetPosition(position);
    KRElementActorNPC::Noise(type, position, shooter->mpSprite->mPosition3D.z, shooter);
}
