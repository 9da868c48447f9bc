// The skill handlers' fixture: an engine on a grid of 8 x 8 blocks that
// the test finalizes (after adding its own lines and walls), and Brannock,
// Pellam, Tobin and Quintaro standing in a row, armed with revolvers,
// their line of fire the grid's. The Colt is armed.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "LogCapture.h"
#include "TestBrainNPC.h"
#include "level/EngineTestActor.h"
#include "spatial/GridTestSupport.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRPellam.h"
#include "game/characters/KRQuintaro.h"
#include "game/characters/KRTobin.h"
#include "game/level/KREngine.h"
#include "game/level/KRManagerFactory.h"
#include "game/level/KRaction.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementProjectile.h"
#include "game/objects/KRFirearm.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/sprite/KRSprite.h"

// A character in play whose manned gun always has rounds left.
template <class T>
class Gunner : public EngineTestCharacter<T> {
public:
    Gunner() { this->mbInPlay = 1; }
    // A gun with rounds left, whichever test gun is manned.
    uint16_t GetGatlingBullets() const override { return 100; }
};

class SkillTarget : public EngineTestActor<TestBrainNPC> {
public:
    SkillTarget() : EngineTestActor<TestBrainNPC>(KRelementTypeCivilian) { mbFocusable = true; }
};

class SkillHandlerTest : public ::testing::Test {
protected:
    SkillHandlerTest() {
        KRSequenceManager::RegisterEngineCreator();
        // The throws' preview object, as every level has.
        KRElementProjectile::RegisterEngineCreator();
        mpEngine = std::make_unique<KREngine>();
        GridTest::Prepare(mGrid, 8, 8, 1);
        mpEngine->mpFastFindGrid = &mGrid;
        mpEngine->mpointView = QLGeoPoint2D(0, 0);
        sNow = 100000;
        mpEngine->mpfnNow = [] { return sNow; };
        mRevolver.mlRange = 400;
        mRifle.mlRange = 800;
        mpBrannock = Place(new Gunner<KRBrannock>, {200, 300, 0});
        mpPellam = Place(new Gunner<KRPellam>, {260, 300, 0});
        mpTobin = Place(new Gunner<KRTobin>, {320, 300, 0});
        mpQuintaro = Place(new Gunner<KRQuintaro>, {380, 300, 0});
        mpEngine->mpBrannock = mpBrannock;
        mpEngine->mpPellam = mpPellam;
        mpEngine->mpTobin = mpTobin;
        mpEngine->mpQuintaro = mpQuintaro;
        for (KRElementActorPC* c : {static_cast<KRElementActorPC*>(mpBrannock), static_cast<KRElementActorPC*>(mpPellam),
                                    static_cast<KRElementActorPC*>(mpTobin),
                                    static_cast<KRElementActorPC*>(mpQuintaro)}) {
            c->mpFirearm = &mRevolver;
            c->muwNumberOfBullets = 6;
        }
        mpPellam->mpRifle = &mRifle;
        mpEngine->muwCurrentAction = KRactionColt;
        mRecord.muwAction = KRactionColt;
        mRecord.muwClicks = KRrawInput::kClickLeft;
    }
    ~SkillHandlerTest() override {
        mpEngine->mpFastFindGrid = nullptr;
        mpEngine.reset();
        KRManagerFactory::UnregisterAll();
        KRProjectileInterface::mpMaker = nullptr;
    }
    // One frame of input with the cursor at a map point (the view's corner
    // is the map's), `ms` after the last: a click more than 499 ms after
    // the one before is no double click, a press held over 100 ms is long.
    void Frame(QLGeoPoint2D at, uint16_t clicks = 0, int64_t ms = 100) {
        sNow += ms;
        mRecord.mCursor = at;
        mRecord.muwClicks = clicks;
        mpEngine->PerformEvaluateInput(mRecord);
    }
    // The cursor arrives at a point and rests there until a throw's
    // preview may show.
    void Rest(QLGeoPoint2D at) {
        for (int i = 0; i < 3; ++i) Frame(at);
    }
    template <class T>
    T* Place(T* element, QLGeoVector3D at) {
        mpEngine->marrayElements.InsertLast(element);
        KRSprite& sprite = *element->mpSprite;
        sprite.mPosition3D = at;
        sprite.mPositionMap = QLGeoPoint2D(at.x, at.y - at.z);
        sprite.mGoalMap = sprite.mPositionMap;
        sprite.mPositionSprite = sprite.mPositionMap;
        return element;
    }
    void Select(std::initializer_list<KRElementActorPC*> characters) {
        mpEngine->mlistSelection.Delete(0, mpEngine->mlistSelection.Count() - 1);
        for (KRElementActorPC* c : characters) mpEngine->mlistSelection.InsertLast(c);
    }
    // The commands launched since the last call, a sequence a row; the
    // shots' first values noted as 50/mode.
    std::vector<std::vector<uint32_t>> Launched() {
        std::vector<std::vector<uint32_t>> launched;
        auto& sequences = mpEngine->mpSequenceManager->mlstSequences;
        for (int i = mSeen; i < sequences.Count(); ++i) {
            std::vector<uint32_t> commands;
            for (const KRSequenceElement* e : sequences[i]->mlstElements) commands.push_back(e->meCommand);
            launched.push_back(commands);
        }
        mSeen = sequences.Count();
        return launched;
    }
    const KRSequence& LastLaunched() const {
        const auto& sequences = mpEngine->mpSequenceManager->mlstSequences;
        return *sequences[sequences.Count() - 1];
    }
    std::vector<uint16_t> Markers() const {
        std::vector<uint16_t> markers;
        for (const KRtitbitInfo& t : mpEngine->mTitbits.mlistTitbits) markers.push_back(t.muwValue);
        return markers;
    }

    inline static int64_t sNow = 0;
    LogCapture mLog;
    KRFastFindGrid mGrid;
    std::unique_ptr<KREngine> mpEngine;
    KRFirearm mRevolver;
    KRFirearm mRifle;
    KRrawInput mRecord;
    int mSeen = 0;
    Gunner<KRBrannock>* mpBrannock = nullptr;
    Gunner<KRPellam>* mpPellam = nullptr;
    Gunner<KRTobin>* mpTobin = nullptr;
    Gunner<KRQuintaro>* mpQuintaro = nullptr;
};

using Commands = std::vector<std::vector<uint32_t>>;
