// Sprite files through the element record's sprite part: the first input
// byte picks the kind and whether the damaged bytes are the ".krf" file
// or the record (SpriteInputs.h). A sprite that loads has every frame of
// every row looked up, every animation played a few ticks under every
// progression, its current row and point asked for, its profile switched
// and its saved section written and read back.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzFolder.h"
#include "SpriteInputs.h"
#include "engine/QLFile.h"
#include "game/KRglobalOptions.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRspriteScript.h"

namespace {

void Put(const std::string& path, const Bytes& bytes) { FuzzFolder::Write(path, bytes.data(), bytes.size()); }

void Use(KRSprite& sprite) {
    const QLArray<KRspriteScript*>& rows = sprite.GetRows();
    double sum = 0.0;  // uses every answer; points may be negative
    for (int r = 0; r < rows.Count(); ++r)
        for (uint16_t f = 0; f < sprite.GetNumberOfFrameForSprite(static_cast<uint16_t>(r)); ++f)
            sum += sprite.GetSpriteWidth(static_cast<uint16_t>(r), f) + sprite.GetSoundID(static_cast<uint16_t>(r), f);
    if (sprite.muwRow < rows.Count()) {
        sum += sprite.GetCurrentPointMap().x;
        sum += sprite.GetCurrentAverageSpeed();
    } else if (rows.Count() != 0) {
        std::abort();  // a loaded sprite stands on a row it has
    }
    if (sprite.mulAnimation > KRSprite::kNoAnimation) std::abort();
    // Every animation a few ticks under every progression: the frame stays
    // within its row.
    for (uint32_t a = 0; a < KRSprite::kNumberOfAnimations; ++a) {
        if (sprite.marrayRowOfAnimation[a] == KRSprite::kNoRow) continue;
        for (uint32_t p = 0; p < 15; ++p)
            for (int tick = 0; tick < 3; ++tick) {
                if (sprite.PerformAction(nullptr, a, static_cast<KRframeProgression>(p), tick == 0) == 4) std::abort();
                const uint16_t frames = sprite.GetNumberOfFrameForSprite(sprite.muwRow);
                if (sprite.muwRow >= rows.Count() || (frames != 0 && sprite.muwFrame >= frames)) std::abort();
                sum += sprite.GetCurrentSoundID() + sprite.GetDistance();
            }
        sum += sprite.GetTimeForAnim(a) + sprite.GetDistanceForAnimation(a);
    }
    sprite.SwitchAlternateProfile();
    {
        QLFile out("sprite.sav", QLFile::kWriteNew);
        if (!sprite.Serialize(out)) std::abort();
    }
    QLFile in("sprite.sav", QLFile::kRead);
    if (!sprite.Serialize(in)) std::abort();
    (void)sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FuzzFolder::Enter();
    static KREngine* engine = [] {
        auto* e = new KREngine;
        std::filesystem::create_directories("data/characters");
        std::filesystem::create_directories("data/animations");
        gGlobalOptions.mstrCharactersFolder = "Data\\Characters";
        gGlobalOptions.mstrAnimationsFolder = "Data\\Animations";
        KRPathFinder::mListHalfDiagonals.InsertLast(QLGeoVector2D(4, 2));
        // Sector 0, a motion area; projection area 1 over (0, 0)-(100, 100).
        auto* grid = new KRFastFindGrid;
        auto* area = new KRSectorMotionArea;
        grid->mArraySectors.Resize(area->mswNumber + 1);
        grid->mArraySectors[area->mswNumber] = area;
        auto* roof = new KRSightObstacle;
        roof->mulType = 4;
        roof->mScreenBox = QLGeoBoundingBox2D(0, 0, 100, 100);
        grid->marrayLoadedSightObstacles.InsertLast(roof);
        grid->mArrayProjectionAreas.InsertLast(nullptr);
        grid->mArrayProjectionAreas.InsertLast(roof);
        return e;
    }();
    static KRFrameHolder holder;
    (void)engine;
    std::string level = "fuzz";
    QLFile none;
    holder.InitializeSpriteBank(level, none);

    const bool file = (data[0] & SpriteInputs::kFileBit) != 0;
    unsigned kind = (data[0] >> 1) & 3;
    if (kind == 3) kind = 2;
    const Bytes rest(data + 1, data + size);
    const Bytes hero = file ? rest : SpriteInputs::Hero().File();
    Put(kind == 1 ? "data/animations/hero.krf" : "data/characters/hero.krf", hero);
    Put("record.bin", file ? SpriteInputs::Record(kind) : rest);
    {
        KRSprite sprite;
        QLFile record("record.bin", QLFile::kRead);
        const int read = sprite.LoadSpriteFromFile(record, static_cast<KRframeKind>(kind));
        if (read > 0) {
            if (static_cast<size_t>(read) > (file ? SpriteInputs::Record(kind).size() : rest.size())) std::abort();
            Use(sprite);
        }
    }
    holder.Empty();
    return 0;
}
