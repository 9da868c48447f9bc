// The script events of a script target. The command events (Hit, Stabbed,
// Shooted, Dagger, Clicked) set pScriptThis to the target while they run;
// the explosion, gas and light events leave it as it is.
#pragma once

#include <cstdint>

class KRElement;
class VMCore;

class IElementTargetScript {
public:
    int32_t Hit(KRElement* pTarget, KRElement* pActing);
    int32_t Stabbed(KRElement* pTarget, KRElement* pActing);
    int32_t Shooted(KRElement* pTarget, KRElement* pActing);
    int32_t Dagger(KRElement* pTarget, KRElement* pActing);
    int32_t Clicked(KRElement* pTarget, KRElement* pActing);
    int32_t Blasted(KRElement* pExploding);
    int32_t ReallyBlasted(KRElement* pExploding);
    int32_t Gazed(KRElement* pGasSource);
    int32_t Blinded(KRElement* pLightSource);

    VMCore* mpVirtualMachine = nullptr;

private:
    int32_t CommandEvent(const char* event, KRElement* pTarget, KRElement* pActing);
    int32_t AreaEvent(const char* event, KRElement* pSource);
};
