// The one store of loaded script classes, shared by every machine.
#pragma once

#include <string>

#include "script/SCSerialize.h"

class VMCodeManager {
public:
    // Loads name + ".scb"; the classes are appended to those held. Returns
    // 0 when the file is missing or refused, else the reader's count.
    int32_t Load(const std::string& name);
    // The first class (in file order) or function of that exact name.
    ClassInformations* SearchClass(const std::string& name);
    static FunctionInformations* SearchFunction(ClassInformations* information, const std::string& name);

    bool IsDebug() const { return mSerialize.IsDebug(); }
    // Deletes every class. Machines keep the generation they bound under
    // and stop using their class once it has changed.
    int32_t Destroy() {
        ++mulGeneration;
        return mSerialize.Destroy();
    }
    uint32_t GetGeneration() const { return mulGeneration; }

    SCSerialize mSerialize;

private:
    uint32_t mulGeneration = 0;
};
