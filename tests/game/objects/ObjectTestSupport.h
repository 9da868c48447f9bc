// Level objects for the tests: one animation file "obj.krf" in the
// characters folder with the rows the objects play, object records made
// from it, and a fixture with an engine, its sequence manager and a grid
// of 8 x 8 blocks (512 x 512 map units) on one layer.
#pragma once

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "LevelWriter.h"
#include "SpriteWriter.h"
#include "actors/MotionTestSupport.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/sprite/KRSprite.h"

namespace ObjectTest {

// Frames: 0 a 10 x 30 post, 1 a 24 x 24 crate. Profile "obj": one row of
// two frames for each animation the objects and projectiles play (0, 1, 7,
// 21, 33, 120-126, 128, 129, 140), the second frame the action frame.
inline Bytes AnimationFile() {
    using Use = SpriteWriter::FrameUse;
    using Row = SpriteWriter::Row;
    SpriteWriter w;
    w.AddFrame(SpriteWriter::Picture(10, 30, 0xF800));
    w.AddFrame(SpriteWriter::Picture(24, 24, 0x07E0));
    SpriteWriter::Profile profile{"obj", 0, 0, 0, 0, {}};
    for (uint16_t animation : {0, 1, 7, 21, 33, 120, 121, 122, 123, 124, 125, 126, 128, 129, 140})
        profile.rows.push_back(Row{animation, 1, 0, 0, {Use{0, 1}, Use{1, 1}}});
    w.mProfiles = {profile};
    return w.File();
}

inline void WriteAnimationFile() {
    gGlobalOptions.mstrCharactersFolder = "Data\\Characters";
    std::filesystem::create_directories("data/characters");
    const Bytes bytes = AnimationFile();
    std::ofstream("data/characters/obj.krf", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline LevelWriter::Object Record(int16_t x, int16_t y, uint16_t quantity = 0) {
    LevelWriter::Object object;
    object.file = "obj";
    object.profile = "obj";
    object.x = x;
    object.y = y;
    object.quantity = quantity;
    return object;
}

// Reads a record from "record.bin"; the result of LoadStateFromFile.
inline int Load(KRElementObject& object, const Bytes& record) {
    std::ofstream("record.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    QLFile file("record.bin", QLFile::kRead);
    QLRecordReader reader(file, "object");
    return object.LoadStateFromFile(reader);
}

// A prism over an axis-aligned rectangle from `bottom` to `top`; with a
// layer, its top is a floor of that layer over the motion area `area`.
inline KRSightObstacle* Prism(float x1, float y1, float x2, float y2, float bottom, float top, int layer = -1,
                       uint16_t area = 0, uint8_t material = 0) {
    LevelWriter::SightObstacle o;
    o.vertices = {{x1, y1, bottom, top}, {x2, y1, bottom, top}, {x2, y2, bottom, top}, {x1, y2, bottom, top}};
    o.minX = x1, o.minY = y1, o.minZ = bottom, o.maxX = x2, o.maxY = y2, o.maxZ = top;
    o.stopsSight = 0;
    o.stopsProjectiles = 1;
    o.projection = layer >= 0;
    o.layer = static_cast<uint16_t>(layer < 0 ? 0 : layer);
    o.motionArea = area;
    o.material = material;
    o.bounce1 = 1.0f;
    o.bounce2 = 0.0f;
    const Bytes bytes = LevelWriter::Obstacle(o);
    QLRecordReader reader(bytes.data(), bytes.size(), "test.krd", "SGHT");
    auto* obstacle = new KRSightObstacle;
    EXPECT_GT(obstacle->LoadFromFile(reader), 0);
    return obstacle;
}

// Every element of the manager's sequences, in launch order.
inline std::vector<const KRSequenceElement*> Launched(const KRSequenceManager& manager) {
    std::vector<const KRSequenceElement*> elements;
    for (const KRSequence* sequence : manager.mlstSequences)
        for (const KRSequenceElement* element : sequence->mlstElements) elements.push_back(element);
    return elements;
}

}  // namespace ObjectTest

class ObjectFixture : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        ObjectTest::WriteAnimationFile();
    }
    // An object of the type, read from a placed record at the point, owned
    // by the engine's element list.
    template <class Object = KRElementObject>
    Object* Make(uint16_t type, QLGeoPoint2D at, uint16_t animation = 123) {
        auto* object = new Object;
        object->mpFastFindGrid = mpGrid.get();
        object->mpSequenceManager = mpManager.get();
        object->mpSprite->mpFastFindGrid = mpGrid.get();
        object->SetObjectType(type);
        LevelWriter::Object record = ObjectTest::Record(static_cast<int16_t>(at.x), static_cast<int16_t>(at.y));
        record.animation = animation;
        record.gatling = type == KRElementObject::kTypeGatling;
        EXPECT_GT(ObjectTest::Load(*object, LevelWriter::ObjectRecord(record)), 0);
        object->mpSprite->SetPositionMap(at);
        object->mpSprite->ComputePositionAll();
        object->mpSprite->mPreviousPosition3D = object->mpSprite->mPosition3D;
        mpEngine->marrayElements.InsertLast(object);
        return object;
    }
};
