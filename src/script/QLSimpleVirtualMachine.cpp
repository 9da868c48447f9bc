/*
 * Gives each script object a machine of its own on top of one code manager and one static area
 * that the machines share. Initialize loads the bytecode, a constructor or Bind then attaches a
 * class by name, and the destructor lets go of it. Destroy empties the shared state for every
 * machine at once.
 */
#include "script/QLSimpleVirtualMachine.h"

#include "engine/HDU.h"
#include "engine/QLError.h"

namespace {
const char* const kSource = "script/QLSimpleVirtualMachine";
}

VMCodeManager QLSimpleVirtualMachine::mCodeManager;
VMStaticArea QLSimpleVirtualMachine::mStaticArea;
bool QLSimpleVirtualMachine::mbIsCodeManagerInitialized = false;

QLSimpleVirtualMachine::QLSimpleVirtualMachine() : VMCore(&mCodeManager, &mStaticArea) {}

QLSimpleVirtualMachine::QLSimpleVirtualMachine(const std::string& name) : QLSimpleVirtualMachine() {
    // The delegated constructor has already joined the machine to the shared code manager, so the
    // name can be looked up here. A name that is not found still leaves a constructed object, and
    // callers must ask IsBound.
    mbBound = NewClass(name);
    if (!mbBound) {
        Hdu.HercPrintf("QLSimpleVirtualMachine::QLSimpleVirtualMachine: Unable to find the name of class %s\n",
                       name.c_str());
        QLError(false, kSource, __LINE__,
                "QLSimpleVirtualMachine::QLSimpleVirtualMachine: Unable to find the name of class %s\n", name.c_str());
    }
}

QLSimpleVirtualMachine::~QLSimpleVirtualMachine() {
    // A machine whose lookup failed holds no class to delete.
    if (mbBound) DeleteClass();
}

bool QLSimpleVirtualMachine::Initialize(const std::string& name) {
    mbIsCodeManagerInitialized = mCodeManager.Load(name) != 0;
    if (!mbIsCodeManagerInitialized) {
        Hdu.HercPrintf("QLSimpleVirtualMachine::Initialize: Unable to load the bytecode file %s\n", name.c_str());
        QLError(false, kSource, __LINE__, "QLSimpleVirtualMachine::Initialize: Unable to load the bytecode file %s\n",
                name.c_str());
    }
    return mbIsCodeManagerInitialized;
}

int32_t QLSimpleVirtualMachine::Destroy() {
    if (mslRunDepth > 0) {
        QLError(false, kSource, __LINE__,
                "QLSimpleVirtualMachine::Destroy: refused while a script runs; the classes stay loaded.\n");
        return 0;
    }
    mbIsCodeManagerInitialized = false;
    mCodeManager.Destroy();
    mStaticArea.Release();
    return 1;
}

bool QLSimpleVirtualMachine::Bind(const std::string& name) {
    mbBound = NewClass(name);
    if (!mbBound) QLError(false, kSource, __LINE__, "Bind failed, unable to find the class %s\n", name.c_str());
    return mbBound;
}
