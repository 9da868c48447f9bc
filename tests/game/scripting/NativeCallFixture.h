// Fixture of the script services called as a compiled script calls them:
// through their natives, with the words a script pushes, on the script
// services' live engine, with a grid whose script points scripts name.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScriptServiceFixture.h"
#include "game/scripting/KRScript.h"
#include "game/scripting/VMCoreCustom.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPointScript.h"
#include "geometry/QLGeoVector2D.h"
#include "script/QLSimpleVirtualMachine.h"

// One word a script pushes: an integer or a float constant.
struct Arg {
    std::string instruction;
};
inline Arg I(int64_t value) { return {"seti " + std::to_string(value)}; }
inline Arg F(float value) { return {"setf " + std::to_string(value)}; }

class NativeCallFixture : public ScriptServiceFixture {
protected:
    void SetUp() override {
        ScriptServiceFixture::SetUp();
        mpGrid = std::make_unique<KRFastFindGrid>();
        mpEngine->mvViewSize = QLGeoVector2D(800.0f, 600.0f);
        mpEngine->mvMapSize = QLGeoVector2D(2000.0f, 1500.0f);
        mpEngine->mfZoom = 1.0f;
    }
    void TearDown() override {
        mMachine.reset();
        mpGrid.reset();
        ScriptServiceFixture::TearDown();
    }

    // The handle of a script point at (x, y) of the level.
    int32_t Point(float x, float y) {
        auto point = std::make_unique<KRPointScript>();
        point->x = x;
        point->y = y;
        mpGrid->mArrayScriptObjects.InsertLast(point.get());
        mPoints.push_back(std::move(point));
        return KRScript::GetLocation(mpGrid->mArrayScriptObjects.Count() - 1);
    }

    // Runs native `index` with the words, as a compiled script's function
    // does, and returns what NativeGetReturn stored.
    int32_t Native(int index, const std::vector<Arg>& args) {
        std::string source = ".class Call\n.function Run retval 4 temp 24\n    begin 0 24\n";
        for (size_t k = 0; k < args.size(); ++k)
            source += "    " + args[k].instruction.substr(0, 4) + " T" + std::to_string(4 * k) +
                      args[k].instruction.substr(4) + "\n";
        for (size_t k = 0; k < args.size(); ++k) source += "    nativeparam T" + std::to_string(4 * k) + "\n";
        source += "    seti T0 -99\n    nativecall " + std::to_string(index) + "\n    nativegetreturn T0\n    retval T0\n";
        mMachine.reset();
        QLSimpleVirtualMachine::Destroy();
        EXPECT_TRUE(Load(source));
        mMachine = std::make_unique<VMCoreCustom>();
        EXPECT_TRUE(mMachine->InitializeExtensions());
        EXPECT_TRUE(mMachine->Bind("Call"));
        int32_t value = -1;
        mMachine->Call("Run");
        mMachine->GetReturnValue(value);
        return value;
    }

    std::unique_ptr<KRFastFindGrid> mpGrid;
    std::vector<std::unique_ptr<KRPointScript>> mPoints;
    std::unique_ptr<VMCoreCustom> mMachine;
};
