#include "script/VMCodeManager.h"

int32_t VMCodeManager::Load(const std::string& name) {
    if (!mSerialize.OpenSCB(name)) return 0;
    int32_t result = mSerialize.ReadSCB();
    mSerialize.CloseSCB();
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
