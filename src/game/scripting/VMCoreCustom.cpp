/*
 * Builds the table of natives that scripts call by passing its fixed size and sixteen group
 * registrations to VMNativeTable::Build, whose result goes back to the caller; a group left out of
 * that list registers nothing, even if declared and defined.
 */
#include "game/scripting/VMCoreCustom.h"

#include "script/VMNativeTable.h"

bool VMCoreCustom::InitializeStaticExtensions() {
    // One registration a group of services.
    return VMNativeTable::Build(kNativeFunctionsCount,
                                {RegisterRegistryNatives, RegisterGlobalNatives, RegisterKindNatives,
                                 RegisterAnimationNatives, RegisterLocationNatives, RegisterActorQueryNatives,
                                 RegisterActorStateNatives, RegisterCameraNatives, RegisterSoundSourceNatives,
                                 RegisterLevelFlowNatives, RegisterSequenceNatives, RegisterAINatives,
                                 RegisterNPCControlNatives, RegisterCharacterItemNatives,
                                 RegisterWorldNatives, RegisterHorseNatives});
}
