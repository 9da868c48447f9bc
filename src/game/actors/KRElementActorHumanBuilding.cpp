// Humans inside buildings: the building tells a human when it enters and
// leaves, and the first time a human settles inside, the fight between the
// characters and the villains in there is staged as one scripted sequence
// rather than played out freely.
#include <algorithm>
#include <cmath>
#include <vector>

#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/sprite/KRSprite.h"
#include "platform/zarsdlfw.h"

namespace {

// One shot of the staged fight and how much it takes.
constexpr uint16_t kBuildingShotDamage = 30;
// Quintaro takes on at most this many villains by himself.
constexpr int kBuildingQuintaroMatch = 3;
// A door this close to Quintaro (on either axis) is the one he throws out by.
constexpr float kBuildingDoorReach = 10.0f;

KRSequenceElement* BuildingAppend(KRSequence* sequence, KRSequenceElement* element) {
    element->AppendToSequence(sequence);
    return element;
}

KRSequenceElement* BuildingQuick(uint16_t step, KRcommand command, KRElement* subject, uint32_t value, bool flag) {
    auto* element = new KRSequenceElement;
    element->AsQuickSequence(step, command, subject, value, flag, KRSequenceElement::kNoAnimation, false);
    return element;
}

// A villain drawn by the game's random numbers.
KRElementActorHuman* BuildingRandomVillain(const std::vector<KRElementActorHuman*>& villains) {
    return villains[static_cast<size_t>(static_cast<unsigned>(vardrand()) % villains.size())];
}

}  // namespace

void KRElementActorHuman::EnterBuilding(KRSectorBuilding* building) {
    mpBuilding = building;
    mbBuildingCleaned = 0;
}

bool KRElementActorHuman::MaybeCleanBuilding() {
    if (mpBuilding == nullptr || mbBuildingCleaned != 0) return false;
    // A walker cleans once the walk is over.
    if (mpRunningElement != nullptr && mpRunningElement->meCommand == KRcommandPassDoor) return false;
    return CleanBuilding();
}

void KRElementActorHuman::LeaveBuilding() {
    if (KRElement::IsPCType(mulType) && mpBuilding != nullptr) {
        for (KRElementActor* occupant : mpBuilding->mlistOccupants) {
            KRElementActorHuman* villain = AsHuman(occupant);
            if (villain == nullptr || villain == this || (villain->mulType & 0x1F) != KRelementTypeVillain) continue;
            if (villain->IsInHouseBattle()) villain->ThinkOfIntruder(2, this);
        }
    }
    mpBuilding = nullptr;
}

bool KRElementActorHuman::CleanBuilding() {
    mbBuildingCleaned = 1;
    KRSectorBuilding* building = mpBuilding;
    if (building == nullptr) return false;

    std::vector<KRElementActorHuman*> characters, villains, others;
    KRElementActorHuman* quintaro = nullptr;
    uint16_t npcIndex = 0;
    for (KRElementActor* occupant : building->mlistOccupants) {
        KRElementActorHuman* human = AsHuman(occupant);
        if (human == nullptr || human->GetPosture() == KRpostureDead) continue;
        if ((human->mulType & 0xF) == KRelementTypeNPC) {
            human->SetIndexInHouse(npcIndex++);
            const bool villain = (human->mulType & 0x1F) == KRelementTypeVillain && human->mbUnconscious == 0;
            (villain ? villains : others).push_back(human);
        } else if (KRElement::IsPCType(human->mulType)) {
            // Ysolde in her disguise passes for one of them.
            if (human->mulType == KRelementTypeYsolde && human->mpSprite->mbAltProfile) continue;
            characters.push_back(human);
            if (human->mulType == KRelementTypeQuintaro) quintaro = human;
        }
    }
    if (characters.empty() || (villains.empty() && others.empty())) return false;

    for (KRElementActorHuman* other : others) other->ThinkOfIntruder(0, characters.front());
    for (KRElementActorHuman* villain : villains) villain->BeginHouseBattle();
    KRSequenceManager* manager = KRSequenceManager::Of(*this);
    for (KRElementActorHuman* character : characters) {
        character->Stop(5, false);
        if (manager != nullptr) manager->CancelNotYetLaunchedMoveCommands(character);
    }
    if (villains.empty()) return true;

    auto* sequence = new KRSequence;
    const bool quintaroFights = quintaro != nullptr && quintaro->mbUnconscious == 0 &&
                                static_cast<int>(villains.size()) <= kBuildingQuintaroMatch;
    if (!quintaroFights) {
        // The villains shoot every character down.
        BuildingAppend(sequence, BuildingQuick(1, KRcommandSpeak, BuildingRandomVillain(villains), KRremarkHalt, true));
        uint16_t step = 2;
        for (KRElementActorHuman* character : characters) {
            character->Stop(8, false);
            for (int32_t left = character->mswLifePoints; left > 0; left -= kBuildingShotDamage) {
                auto* shot = new KRSequenceElement;
                shot->AsPhysicsOperation(step, KRcommandBullet, character, QLGeoPoint2D(0.0f, 0.0f),
                                         nullptr, kBuildingShotDamage, 0, 0, 0);
                BuildingAppend(sequence, shot);
                BuildingAppend(sequence, BuildingQuick(static_cast<uint16_t>(step + 1), KRcommandSpeak,
                                                       BuildingRandomVillain(villains), KRremarkHa, true));
                const auto wait = static_cast<uint32_t>((static_cast<unsigned>(vardrand()) + 20u) % 32u);
                BuildingAppend(sequence,
                               BuildingQuick(static_cast<uint16_t>(step + 2), KRcommandIdle, character, wait, false));
                step = static_cast<uint16_t>(step + 3);
            }
        }
        for (KRElementActorHuman* villain : villains)
            BuildingAppend(sequence, BuildingQuick(step++, KRcommandActionDone, villain, 0, false));
    } else {
        // Quintaro throws them out one by one, by the door he stands at.
        KRDoor* door = nullptr;
        const QLGeoPoint2D at = quintaro->mpSprite->mPositionMap;
        for (KRDoor* candidate : building->mlistDoors) {
            door = candidate;
            const QLGeoVector2D off = candidate->mMiddlePoint - at;
            if (off.MaxNorm() < kBuildingDoorReach) break;
        }
        // A building without doors has none to throw anyone out by: nothing
        // is staged then.
        if (door == nullptr) {
            delete sequence;
            return true;
        }
        uint16_t step = 1;
        for (KRElementActorHuman* villain : villains) {
            auto* stand = new KRSequenceElement;
            stand->AsPhysicsOperation(step, KRcommandCheckpoint, quintaro,
                                      QLGeoPoint2D(0.0f, 0.0f), quintaro, 0, 0, 0, 0);
            stand->mpSector = quintaro->mpSprite->mpSector;
            BuildingAppend(sequence, stand);
            const auto wait = static_cast<uint32_t>(static_cast<unsigned>(vardrand()) % 64u + 10u);
            BuildingAppend(sequence,
                           BuildingQuick(static_cast<uint16_t>(step + 1), KRcommandIdle, quintaro, wait, false));
            auto* out = new KRSequenceElement;
            out->AsInteraction(static_cast<uint16_t>(step + 2), KRcommandThrowOut, quintaro, villain, 0, 0, 0);
            out->mpDoor = door;
            BuildingAppend(sequence, out);
            step = static_cast<uint16_t>(step + 3);
        }
    }
    if (manager != nullptr)
        manager->LaunchSequence(sequence);
    else
        delete sequence;
    return true;
}
