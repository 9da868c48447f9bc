// Level-file records, each read alone through the bounded record reader:
// the first input byte picks the reader (LevelRecords.h), which reads the
// rest. What a reader keeps is then used as the game uses it: a mask's
// rows are decoded and its tests asked, an obstacle is given its plane
// sector and moved, a zone's inside test is asked, an effect plays, draws
// (without surfaces) and gives its restore boxes at each zoom, a player
// character takes its start action, makes its footstep noise and turns, a
// script target takes its commands and hears of a blast.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <memory>
#include <vector>

#include "ActorWalkLevel.h"
#include "CatalogWriter.h"
#include "FuzzFolder.h"
#include "LevelRecords.h"
#include "engine/QLFile.h"
#include "FuzzBrainNPC.h"
#include "game/npc/KRElementActorNPCCivilian.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/level/KREngine.h"
#include "game/characters/KRCharacterProfile.h"
#include "game/characters/KRElementActorPC.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRPellam.h"
#include "game/characters/KRTobin.h"
#include "game/characters/KRYsolde.h"
#include "game/characters/KRLirae.h"
#include "game/characters/KRQuintaro.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRSequenceElement.h"
#include "game/level/KRrawInput.h"
#include "game/objects/KRElementFX.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementTarget.h"
#include "game/objects/KRFirearm.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRMask.h"
#include "game/spatial/KRRepulsiveLine.h"
#include "game/spatial/KRRepulsivePoint.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorPlane.h"
#include "game/spatial/KRSectorScript.h"
#include "game/spatial/KRSectorSurround.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRSprite.h"
#include "game/characters/KRPsychoanalyst.h"
#include "game/objects/KRArmsTrader.h"
#include "game/villain/KRElementActorNPCVillain.h"

namespace {

KRFastFindGrid* MakeGrid() {
    auto* grid = new KRFastFindGrid;
    for (int i = 0; i < 4; ++i) grid->AddSector(new KRSector);
    for (int i = 0; i < LevelRecords::kObstacles; ++i) {
        auto* obstacle = new KRSightObstacle;
        for (const QLGeoPoint2D& p : {QLGeoPoint2D(0, 0), QLGeoPoint2D(64, 0), QLGeoPoint2D(64, 64)})
            obstacle->mPolygon.AddLast(p);
        obstacle->mBoundingBox = QLGeoBoundingBox2D(0, 0, 64, 64);
        grid->marrayLoadedSightObstacles.InsertLast(obstacle);
    }
    return grid;
}

void UseMask(const KRMask& mask) {
    std::vector<uint8_t> row;
    const uint32_t height = static_cast<uint32_t>(mask.mBoundingBox.GetMax().y - mask.mBoundingBox.GetMin().y);
    for (uint32_t r = 0; r <= height; ++r) mask.DecodeRow(r, row);
    uint32_t sum = 0;
    for (uint32_t i = 0; i <= mask.muwDataSize; ++i) sum += mask[i];
    const QLGeoPoint2D centre = mask.mBoundingBox.GetCenter();
    sum += mask.IsAppliedToPointCharacter(centre) + mask.IsAppliedToPoint(QLGeoPoint3D(centre.x, centre.y, 1.0f));
    sum += mask.IsAppliedToBox(mask.mBoundingBox);
    if (sum == 0xFFFFFFFF) std::abort();  // keeps the reads
}

// The engine and frame store effects load under, with their animation
// file in the scratch folder.
void PrepareEffects() {
    static KREngine* engine = [] {
        auto* e = new KREngine;
        std::string level = "fuzz";
        QLFile none;
        e->mFrameHolder.InitializeSpriteBank(level, none);
        gGlobalOptions.mstrAnimationsFolder = "Data\\Animations";
        std::filesystem::create_directories("data/animations");
        const Bytes file = LevelRecords::EffectAnimation();
        FuzzFolder::Write("data/animations/fx.krf", file.data(), file.size());
        gGlobalOptions.mstrCharactersFolder = "Data\\Characters";
        std::filesystem::create_directories("data/characters");
        const Bytes walker = ActorWalkerSprite();
        FuzzFolder::Write("data/characters/walker.krf", walker.data(), walker.size());
        return e;
    }();
    (void)engine;
}

// Villains: the catalogue and compendium their tails look up, in the
// scratch folder.
void PrepareVillains() {
    static bool prepared = [] {
        gGlobalOptions.mstrConfigurationFolder = "Data\\Configuration";
        std::filesystem::create_directories("data/configuration");
        CatalogFile weapons, characters;
        if (!CatalogFile::Parse("weapons\nfirearm 1 Colt magazine=6\n", weapons, nullptr) ||
            !CatalogFile::Parse("characters\ncharacter 102 Gunman weapon=1 speech=1 properties=90,0,55,70,30,75,70\n",
                                characters, nullptr))
            std::abort();
        const Bytes w = weapons.Build(), c = characters.Build();
        FuzzFolder::Write("data/configuration/weapons.dat", w.data(), w.size());
        FuzzFolder::Write("data/configuration/characters.dat", c.data(), c.size());
        static KRArmsTrader trader;
        static KRPsychoanalyst analyst;
        return trader.LoadWeaponCatalogFromFile() && analyst.LoadCompendiumOfPsychologyFromFile();
    }();
    if (!prepared) std::abort();
}

void UseEffect(KRElementFX& effect);

void UseTarget(KRElementTarget& target) {
    UseEffect(target);
    for (uint32_t focus : {1u, 2u, 3u, 5u, 6u, 7u}) target.AcceptsFocus(&target, static_cast<KRfocus>(focus));
    target.MouseFocus(nullptr);
    for (uint32_t command : {32u, 34u, 45u, 47u, 48u, 49u, 172u}) {
        KRSequenceElement element;
        element.AsInteraction(1, static_cast<KRcommand>(command), &target, nullptr, 0, 0, 0);
        element.mulValue = command % 5;
        target.Instruct(&element);
        target.Hourglass();
    }
    const QLGeoVector3D& at = target.mpSprite->mPosition3D;
    KRElementTarget::BlastAlert(QLGeoPoint3D(at.x, at.y, at.z), 100, nullptr);
}

void UseEffect(KRElementFX& effect) {
    static const KRrawInput input{};
    const QLGeoBoundingBox2D view(-3, -3, 61, 61);
    uint32_t sum = 0;
    for (int tick = 0; tick < 4; ++tick) {
        effect.Hourglass();
        sum += effect.Refresh(0, 1.0f, view, input, 0) != nullptr;
        sum += effect.IsToBeDisplayed() + effect.mpSprite->IsEmptyFrame();
    }
    for (float zoom : {0.5f, 1.0f, 2.0f}) {
        QLGeoBoundingBox2D source, destination;
        if (effect.GenerateRestoreBlitBox(view, zoom, source, destination) && !(source.IsOK() && destination.IsOK()))
            std::abort();
    }
    effect.BlitToBackground(0, 1.0f, view, 0);
    effect.RestoreBackground();
    if (sum == 0xFFFFFFFF) std::abort();  // keeps the reads
}

// A player character with a profile and a firearm, drawn by nobody.
template <class Base>
class Equipped : public Base {
public:
    Equipped() {
        static KRCharacterProfile profile;
        static KRFirearm firearm;
        this->mpProfile = &profile;
        this->mpFirearm = &firearm;
    }
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
};

class Character : public Equipped<KRElementActorPC> {
public:
    Character() { mulType = KRelementTypeTobin; }
    uint16_t MyNumberIs() const override { return 1; }
};

// An NPC on the plainest brain (no attributes of its own), drawn by
// nobody; its record names the walker.
class NPC : public FuzzBrainNPC {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
};

// Pellam's record names the walker for both of his profiles.
using Pellam = Equipped<KRPellam>;
using Tobin = Equipped<KRTobin>;
using Brannock = Equipped<KRBrannock>;
using Ysolde = Equipped<KRYsolde>;
using Lirae = Equipped<KRLirae>;
using Quintaro = Equipped<KRQuintaro>;

void UseCharacter(KRElementActorPC& character) {
    character.LastMinuteInitialization();
    character.RefreshProducedNoise();
    character.LookAt(QLGeoPoint2D(0.0f, 0.0f));
    if (character.mnoiseProduced.mulType != 10) std::abort();
}

// A few ticks, the focus tests, the shadow zone, repulsion and the arc.
void UseObject(KRElementObject& object) {
    static Character* tobin = new Character;
    uint32_t sum = 0;
    for (int tick = 0; tick < 4; ++tick) sum += object.Hourglass();
    for (uint32_t focus : {1u, 3u, 12u}) sum += object.IsFocusable(QLGeoPoint2D(5, 5), tobin, static_cast<KRfocus>(focus));
    sum += object.GetShadowZone() + object.InitializeShadowZone();
    QLList<KRRepulsivePoint*> points;
    QLList<KRRepulsiveLine*> lines;
    object.GetRepulsiveObjects(points, lines, nullptr);
    for (int16_t d = 0; d < 16; ++d) {
        int16_t direction = d;
        sum += object.CheckAndSetValidPositionForGattling(direction);
        if (direction < 0 || direction > 15) std::abort();
    }
    if (sum == 0xFFFFFFFF) std::abort();  // keeps the reads
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FuzzFolder::Enter();
    static KRFastFindGrid* grid = MakeGrid();
    QLRecordReader reader(data + 1, size - 1, "fuzz.krd", "record");
    int read = -1;
    switch (data[0] % LevelRecords::kReaderCount) {
        case LevelRecords::kPolygon: {
            KRSector sector;
            read = sector.LoadFromFile(reader);
            if (read >= 0) sector.IsInside_p(QLGeoPoint2D(1, 1));
            break;
        }
        case LevelRecords::kSurround: {
            KRSectorSurround ring;
            read = ring.LoadFromFile(reader);
            if (read >= 0 && ring.marrayFlags.Count() != ring.marrayDistances.Count()) std::abort();
            break;
        }
        case LevelRecords::kScriptZone: {
            KRSectorScript zone;
            read = zone.LoadFromFile(reader);
            if (read >= 0) zone.IsReallyInside(nullptr);
            break;
        }
        case LevelRecords::kSightObstacle: {
            KRSightObstacle obstacle;
            read = obstacle.LoadFromFile(reader);
            if (read >= 0) {
                std::unique_ptr<KRSectorPlane> plane(obstacle.CreateSectorPlane());
                obstacle.Translate(QLGeoVector2D(3, -2));
                if (plane->Size() != static_cast<unsigned>(obstacle.mlistVertices.Count())) std::abort();
            }
            break;
        }
        case LevelRecords::kEffect: {
            PrepareEffects();
            KRElementFX effect;
            read = effect.LoadStateFromFile(reader);
            if (read >= 0) UseEffect(effect);
            break;
        }
        case LevelRecords::kCharacter: {
            PrepareEffects();
            Character character;
            read = character.LoadStateFromFile(reader);
            if (read >= 0) UseCharacter(character);
            break;
        }
        case LevelRecords::kPellam: {
            PrepareEffects();
            Pellam pellam;
            read = pellam.LoadStateFromFile(reader);
            if (read >= 0) {
                UseCharacter(pellam);
                if (pellam.IsIgnored() && pellam.GetCurrentAction() != 1) std::abort();
            }
            break;
        }
        case LevelRecords::kTobin: {
            PrepareEffects();
            Tobin tobin;
            read = tobin.LoadStateFromFile(reader);
            if (read >= 0) {
                UseCharacter(tobin);
                if (tobin.MyNumberIs() != 1) std::abort();
            }
            break;
        }
        case LevelRecords::kBrannock: {
            // His record is the player character's; with nothing on his
            // shoulder a drop gives his own point back.
            PrepareEffects();
            Brannock brannock;
            read = brannock.LoadStateFromFile(reader);
            if (read >= 0) {
                UseCharacter(brannock);
                QLGeoPoint2D point = brannock.GetMapPoint();
                if (!brannock.IsCorpseDroppable(nullptr, point) && !(point == brannock.GetMapPoint())) std::abort();
            }
            break;
        }
        case LevelRecords::kYsolde: {
            // Her record is the player character's; she is number 3.
            PrepareEffects();
            Ysolde ysolde;
            read = ysolde.LoadStateFromFile(reader);
            if (read >= 0) {
                UseCharacter(ysolde);
                if (ysolde.MyNumberIs() != 3 || ysolde.mswCardCount != 0) std::abort();
            }
            break;
        }
        case LevelRecords::kLirae: {
            PrepareEffects();
            Lirae lirae;
            read = lirae.LoadStateFromFile(reader);
            if (read >= 0) {
                UseCharacter(lirae);
                if (lirae.MyNumberIs() != 5) std::abort();
            }
            break;
        }
        case LevelRecords::kAnimal: {
            // The next byte picks the species; its record reads like a
            // character's, then the animal takes its boxes and ticks.
            PrepareEffects();
            uint8_t pick = 0;
            if (!reader.Read(pick)) break;
            KRElementActorAnimal animal(pick % 7 + 1);
            read = animal.LoadStateFromFile(reader);
            if (read >= 0) {
                ++read;  // the species byte
                animal.InitAnimal();
                for (uint32_t stimulus = 0; stimulus < 10; ++stimulus) animal.Think(stimulus);
                animal.The16thFrame(0);
                if (!animal.mboxTerritory.IsSomewhere()) std::abort();
            }
            break;
        }
        case LevelRecords::kQuintaro: {
            // His record is the player character's; he is number 4, with no
            // body on his shoulders, and letting go of none changes nothing.
            PrepareEffects();
            Quintaro quintaro;
            read = quintaro.LoadStateFromFile(reader);
            if (read >= 0) {
                UseCharacter(quintaro);
                quintaro.DropCorpseInstantly();
                if (quintaro.MyNumberIs() != 4 || quintaro.mpCarriedBody != nullptr || quintaro.IsDoubleTransporting())
                    std::abort();
            }
            break;
        }
        case LevelRecords::kHorse: {
            // A horse reads an animal's record, then takes its parking and tie.
            PrepareEffects();
            KRElementActorHorse horse;
            read = horse.LoadStateFromFile(reader);
            if (read >= 0) {
                horse.InitAnimal();
                for (uint32_t stimulus = 0; stimulus < 10; ++stimulus) horse.Think(stimulus);
                horse.The16thFrame(0);
                if (!horse.mboxTerritory.IsSomewhere() || horse.mulType != KRelementTypeHorse) std::abort();
            }
            break;
        }
        case LevelRecords::kObject:
        case LevelRecords::kGatling: {
            PrepareEffects();
            KRElementObject object;
            if (data[0] % LevelRecords::kReaderCount == LevelRecords::kGatling)
                object.SetObjectType(KRElementObject::kTypeGatling);
            read = object.LoadStateFromFile(reader);
            if (read >= 0) UseObject(object);
            break;
        }
        case LevelRecords::kTarget: {
            // A script target: an effect record (naming "fx") and its own
            // fields; it is then clicked, shot and told of a blast.
            PrepareEffects();
            KRElementTarget target;
            read = target.LoadStateFromFile(reader);
            if (read >= 0) UseTarget(target);
            break;
        }
        case LevelRecords::kNPC: {
            PrepareEffects();
            NPC npc;
            read = npc.LoadStateFromFile(reader);
            break;
        }
        case LevelRecords::kCivilian: {
            // A civilian: the NPC record with the brain's six bytes.
            PrepareEffects();
            KRElementActorNPCCivilian civilian;
            read = civilian.LoadStateFromFile(reader);
            break;
        }
        // Villains.
        case LevelRecords::kVillain: {
            PrepareEffects();
            PrepareVillains();
            KRElementActorNPCVillain villain;
            read = villain.LoadStateFromFile(reader);
            if (read >= 0 && villain.GetShootingSkill() > villain.mubShootingSkill) std::abort();
            break;
        }
        default: {
            KRMask mask;
            read = mask.LoadFromFile(reader, grid);
            if (read >= 0) UseMask(mask);
            break;
        }
    }
    if (read >= 0 && static_cast<uint64_t>(read) != reader.Consumed()) std::abort();
    // Sectors number themselves in 16 bits; keep the fuzzer's run from
    // wrapping them.
    gswTotalNumberOfSectors = 16;
    return 0;
}
