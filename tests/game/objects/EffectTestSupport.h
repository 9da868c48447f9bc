// Effects for the tests: one animation file "fx.krf" in the animations
// folder of the working folder, effect records made from it, and a
// profile manager whose first display flag a test switches.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "LevelWriter.h"
#include "SpriteWriter.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/level/KRGraphicConfig.h"
#include "game/objects/KRElementFX.h"
#include "game/sound/KRPlayerProfileManagerInterface.h"

namespace EffectTest {

constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kBlue = 0x0010;
constexpr uint16_t kSound = 7;

// Frames: 0 a red 4 x 3, 1 an empty (transparent) 1 x 1, 2 a blue 2 x 2,
// 3 a 2 x 2 shadow (which the frame store turns into the level's key
// colour). Profiles: "water" plays 0 (starting sound 7) then the empty
// frame; "flag" plays 0 and 2; "wide" shows frame 0 two units up and left
// of the sprite point; "shade" shows frame 3; "wall" plays a patch's
// rows.
inline Bytes AnimationFile() {
    using Use = SpriteWriter::FrameUse;
    using Row = SpriteWriter::Row;
    SpriteWriter w;
    w.AddFrame(SpriteWriter::Picture(4, 3, kRed));
    w.AddFrame(SpriteWriter::Picture(1, 1));
    w.AddFrame(SpriteWriter::Picture(2, 2, kBlue));
    w.AddFrame(SpriteWriter::Picture(2, 2, SpriteWriter::kShadowKey));
    SpriteWriter::Profile water{"water", 0, 0, 0, 0, {Row{0, 0, 0, 0, {Use{0, 0, 0, 0, 0, kSound}, Use{1}}}}};
    SpriteWriter::Profile flag{"flag", 0, 0, 0, 0, {Row{0, 0, 0, 0, {Use{0}, Use{2}}}}};
    SpriteWriter::Profile wide{"wide", 0, 0, 0, 0, {Row{0, 0, 0, 0, {Use{0, 0, 0, -2, -2, 0}}}}};
    SpriteWriter::Profile shade{"shade", 0, 0, 0, 0, {Row{0, 0, 0, 0, {Use{3}}}}};
    // A patch's effect: its unapplied look (148), a change of three frames
    // (149) and its applied look (150).
    SpriteWriter::Profile wall{"wall",
                               0,
                               0,
                               0,
                               0,
                               {Row{0, 0, 0, 0, {Use{0}}}, Row{148, 0, 0, 0, {Use{0}}},
                                Row{149, 0, 0, 0, {Use{0, 1}, Use{2, 1}, Use{0, 1}}}, Row{150, 0, 0, 0, {Use{2}}}}};
    w.mProfiles = {water, flag, wide, shade, wall};
    return w.File();
}

// Writes "fx.krf" where effects look for it, below the working folder.
inline void WriteAnimationFile() {
    gGlobalOptions.mstrAnimationsFolder = "Data\\Animations";
    std::filesystem::create_directories("data/animations");
    const Bytes bytes = AnimationFile();
    std::ofstream("data/animations/fx.krf", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline LevelWriter::Effect Effect(const char* profile, int16_t x, int16_t y, uint16_t height = 0) {
    LevelWriter::Effect effect;
    effect.file = "fx";
    effect.profile = profile;
    effect.x = x;
    effect.y = y;
    effect.height = height;
    return effect;
}

// Reads a record from "record.bin"; the result of LoadStateFromFile.
inline int Load(KRElementFX& effect, const Bytes& record) {
    std::ofstream("record.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    QLFile file("record.bin", QLFile::kRead);
    QLRecordReader reader(file, "effect");
    return effect.LoadStateFromFile(reader);
}

class Profiles : public KRPlayerProfileManagerInterface {
public:
    const KRSoundConfig* GetActiveSoundConfig() const override { return nullptr; }
    const KRGraphicConfig* GetActiveGraphicConfig() const override { return &mConfig; }
    bool GetTitbitOption() const override { return mConfig.mbTitbitOption != 0; }
    KRGraphicConfig mConfig;
};

}  // namespace EffectTest
