// The script machine that objects use: one shared code manager and static
// area, a class bound by name, functions called by name.
#pragma once

#include <string>

#include "script/VMCodeManager.h"
#include "script/VMCore.h"
#include "script/VMStaticArea.h"

class QLSimpleVirtualMachine : public VMCore {
public:
    QLSimpleVirtualMachine();
    explicit QLSimpleVirtualMachine(const std::string& name);
    ~QLSimpleVirtualMachine() override;

    // Loads name + ".scb" into the shared code manager. False (reported)
    // when the file is missing or refused.
    static bool Initialize(const std::string& name);
    // Releases the loaded classes and the static area. Refused (0) while a
    // script runs, since its class would vanish under it.
    static int32_t Destroy();

    bool Bind(const std::string& name);
    bool IsBound() const { return mbBound; }

    static VMCodeManager mCodeManager;
    static VMStaticArea mStaticArea;
    static bool mbIsCodeManagerInitialized;

protected:
    bool mbBound = false;
};
