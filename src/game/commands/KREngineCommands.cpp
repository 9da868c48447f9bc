// The engine's commands that sequence elements carry: camera moves and
// jumps, zoom, waits, dialogues, cut-scenes, the user lock, the thunder.
// The engine declares them in level/; they are carried out here, above
// the actors whose elements they end.
#include "game/actors/KRSequenceElement.h"
#include "game/level/KRChange.h"
#include "game/level/KREngine.h"
#include "game/sound/KRSound.h"

void KREngine::PerformExecuteCommand(KRSequenceElement* element) {
    if (element == nullptr) return;
    // The commands come with the engine's tick and the player's commands;
    // until then every element keeps its state, as an unknown one does.
}

uint16_t KREngine::PerformProcessChange(const KRChange* chain, const QLGeoBoundingBox2D&, const KRrawInput&, float) {
    KRSound* sound = mpSound != nullptr ? mpSound : KRSound::mpSound;
    uint16_t walked = 0;
    for (const KRChange* change = chain; change != nullptr; change = change->GetNextElement()) {
        ++walked;
        switch (change->mulKind) {
            case KRChange::kKindPointer:
                muwMousePointer = change->muwPointer;
                break;
            case KRChange::kKindSoundStart:
                if (sound == nullptr) break;
                if (change->mbAtPoint) {
                    sound->PlayFx(change->muwSound, change->mpointSound, change->mulMaterial);
                } else if (change->mpSoundSource != nullptr) {
                    sound->CreateSoundSource(change->mpSoundSource);
                    sound->ActivateSoundSource(change->mpSoundSource);
                }
                break;
            case KRChange::kKindSoundStop:
                if (sound != nullptr && !change->mbAtPoint && change->mpSoundSource != nullptr)
                    sound->DeleteSoundSource(change->mpSoundSource);
                break;
            default:
                break;
        }
    }
    return walked;
}
