#include "SavedSections.h"

#include "game/KRglobalOptions.h"
#include "game/level/KRElement.h"
#include "game/level/KREngine.h"
#include "game/sound/KRSound.h"
#include "game/sound/KRSoundSource.h"
#include "game/sound/KRSoundSourceClock.h"
#include "game/sound/KRSoundSourceManager.h"
#include "game/sprite/KRSprite.h"

namespace SavedSections {
namespace {

// An element of no class: the base record and the sprite's section.
class FuzzElement : public KRElement {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    bool Hourglass() override { return true; }
    int LoadStateFromFile(QLFile&) override { return 0; }
};

KRElement* MakeElement(KREngine& engine) {
    engine.marrayElements.InsertLast(new FuzzElement);  // number 0
    auto* element = new FuzzElement;                    // number 1, so the seeds carry a non-zero number
    element->muwMinimapColour1 = 0xF800;
    element->muwMinimapDot = 222;
    element->muwKind = 0x1001;
    element->mpointRelocate = QLGeoPoint2D(300.5f, 120.0f);
    element->mwScriptIndex = 4;
    element->mulShadowZone = 9;
    engine.marrayElements.InsertLast(element);
    return element;
}

// The sound with the sound option off, so reading a part changes nothing
// it then writes: a running clock and a repeating source of two points.
KRSound* MakeSound() {
    gGlobalOptions.SetDefaults();
    gGlobalOptions.mbSoundOption = 0;
    auto* sound = new KRSound(0);
    auto* clock = new KRSoundSourceClock;
    clock->Start(QLGeoPoint2D(40.0f, 60.0f));
    auto* source = new KRSoundSource;
    source->mulKind = 2;
    source->mulSampleID = 201;
    source->muwLongestDelay = 90;
    source->muwCountdown = 12;
    source->mvectorPoints = {QLGeoPoint2D(10.0f, 20.0f), QLGeoPoint2D(300.0f, 20.0f)};
    source->mbSwitchedOn = 1;
    sound->mpSourceManager->mvectorSources = {clock, nullptr, source};
    sound->mulQuietLevel = 100;
    sound->muwLoopIndex = 1;
    return sound;
}

}  // namespace

const std::vector<Section>& Sections() {
    static KREngine* engine = new KREngine;
    static KRElement* element = MakeElement(*engine);
    static KRSound* sound = MakeSound();
    static const std::vector<Section> sections = {
        {"element", [](QLFile& file) { return element->Serialize(file); }},
        {"sound", [](QLFile& file) { return sound->Serialize(file); }, false},
    };
    return sections;
}

}  // namespace SavedSections
