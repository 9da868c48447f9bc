/*
 * Loads compiled class files into one shared reader, has the new classes verified, and finds
 * classes and functions by a linear search for the exact name.
 */
#include "script/VMCodeManager.h"

#include "script/VMCodeVerifier.h"

int32_t VMCodeManager::Load(const std::string& name) {
    if (!mSerialize.OpenSCB(name)) return 0;
    // Counted before the read, so only appended classes are verified: with 3 held before and 5
    // after, indices 3 and 4 are checked, whatever count ReadSCB returned.
    const int held = mSerialize.mlistClasses.Count();
    int32_t result = mSerialize.ReadSCB();
    mSerialize.CloseSCB();
    // The file's code is checked once, here; the machines trust it after.
    for (int i = held; i < mSerialize.mlistClasses.Count(); ++i)
        if (mSerialize.mlistClasses[i] != nullptr) VMCodeVerifier::Verify(*mSerialize.mlistClasses[i]);
    return result;
}

ClassInformations* VMCodeManager::SearchClass(const std::string& name) {
    for (ClassInformations* information : mSerialize.mlistClasses)
        if (information != nullptr && information->mstrClassName == name) return information;
    return nullptr;
}

FunctionInformations* VMCodeManager::SearchFunction(ClassInformations* information, const std::string& name) {
    if (information == nullptr) return nullptr;
    for (FunctionInformations* function : information->mlistFunctions)
        if (function != nullptr && function->mstrName == name) return function;
    return nullptr;
}
