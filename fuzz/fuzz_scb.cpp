// Compiled scripts: the file is loaded, every class bound and every
// function run with two arguments, under a small instruction limit.
#include <cstdint>

#include "script/ClassInformations.h"
#include "script/FunctionInformations.h"
#include "FuzzFolder.h"
#include "script/QLSimpleVirtualMachine.h"
#include "script/VMCore.h"
#include "script/VMHandleRegistry.h"

// Takes one input from file to cleanup. The instruction limit is set before loading so that it is
// in place for the calls below, and the cleanup at the end also runs when the file does not load.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::Enter();
    VMCore::mslMaxInstructionsPerCall = 2000;
    FuzzFolder::Write("fuzz.scb", data, size);
    if (QLSimpleVirtualMachine::Initialize("fuzz")) {
        int classes = 0;
        for (ClassInformations* information : QLSimpleVirtualMachine::mCodeManager.mSerialize.mlistClasses) {
            // Counted before Bind, so a class that cannot be bound uses up a place too; with 32
            // functions each, an input makes at most 16 * 32 = 512 calls.
            if (++classes > 16) break;
            QLSimpleVirtualMachine machine;
            if (!machine.Bind(information->mstrClassName)) continue;
            int functions = 0;
            for (FunctionInformations* function : information->mlistFunctions) {
                if (++functions > 32) break;
                int32_t arguments[2] = {7, 9};
                machine.PushParameter(arguments, 8);
                machine.Call(function->mstrName);
            }
        }
    }
    QLSimpleVirtualMachine::Destroy();
    VMHandleRegistry::Clear();
    return 0;
}
