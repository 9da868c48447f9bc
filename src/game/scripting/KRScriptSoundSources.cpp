// The script services over the level's positional sound sources. Scripts
// hold a source as a handle registered under its slot in the source
// manager; a destroyed source forgets its handle, so an old word names
// nothing.
#include <cstdint>

#include "engine/QLError.h"
#include "game/level/KREngine.h"
#include "game/scripting/KRScript.h"
#include "game/scripting/VMCoreCustom.h"
#include "game/sound/KRSound.h"
#include "game/sound/KRSoundSource.h"
#include "game/sound/KRSoundSourceManager.h"
#include "script/VMHandleRegistry.h"
#include "script/VMNativeStack.h"
#include "script/VMNativeTable.h"

namespace {
const char* const kSource = "game/scripting/KRScriptSoundSources";

// The level's sound while it runs; null otherwise.
KRSound* ActiveSound() {
    KRSound* sound = KRScript::mpEngine != nullptr ? KRScript::mpEngine->mpSound : nullptr;
    return sound != nullptr && sound->mbActive ? sound : nullptr;
}

KRSoundSource* FindSource(int32_t handle) {
    return VMHandleRegistry::ResolveAs<KRSoundSource>(static_cast<uint32_t>(handle), VMhandleKind::SoundSource);
}

// Runs an operation on the source a word names while the level's sound
// runs. A word that names no live source is reported and gives false.
template <class Operation>
bool OnSource(int32_t handle, const char* service, Operation operation) {
    KRSound* sound = ActiveSound();
    if (sound == nullptr) return true;
    KRSoundSource* source = FindSource(handle);
    if (source == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: %s of a sound source that does not exist.", service);
        return false;
    }
    operation(*sound, source);
    return true;
}

// The word of a source, registered under its slot the first time a script
// is handed it.
uint32_t SourceWord(KRSoundSource* source, uint16_t slot) {
    const uint32_t handle = VMHandleRegistry::GetHandle(VMhandleKind::SoundSource, source);
    return handle != 0 ? handle : VMHandleRegistry::Register(VMhandleKind::SoundSource, slot, source);
}
}  // namespace

bool KRScript::SuspendAllSoundSources() {
    if (KRSound* sound = ActiveSound()) sound->SuspendAllSoundSources();
    return true;
}

bool KRScript::ResumeAllSoundSources() {
    if (KRSound* sound = ActiveSound()) sound->ResumeAllSoundSources(mpEngine->mpointView, mpEngine->mfZoom);
    return true;
}

bool KRScript::ActivateSoundSource(int32_t source) {
    return OnSource(source, "ActivateSoundSource",
                    [](KRSound& sound, KRSoundSource* found) { sound.ActivateSoundSource(found); });
}

bool KRScript::DeactivateSoundSource(int32_t source) {
    return OnSource(source, "DeactivateSoundSource",
                    [](KRSound& sound, KRSoundSource* found) { sound.DeactivateSoundSource(found); });
}

bool KRScript::DestroySoundSource(int32_t source) {
    bool held = false;
    const bool found = OnSource(source, "DestroySoundSource", [&held](KRSound& sound, KRSoundSource* named) {
        // Deleted under a vehicle or the trail, it would leave them naming
        // freed memory.
        held = mpEngine->PlaysSoundSource(named);
        if (held)
            QLError(false, kSource, __LINE__, "Script Error: DestroySoundSource of a sound source a vehicle or the powder trail plays.");
        else
            sound.DeleteSoundSource(named, "Script DestroySoundSource");
    });
    return found && !held;
}

int32_t KRScript::GetSoundSource(int32_t number) {
    KRSound* sound = ActiveSound();
    if (sound != nullptr) {
        mulSoundSourceSlot = 0;
        // The manager reports a number past its table; slot 0 is the clock.
        const int64_t slot = static_cast<int64_t>(number) + 1;
        KRSoundSource* source = nullptr;
        if (slot >= 0 && slot <= 0xFFFF)
            source = sound->mpSourceManager->GetSoundSource(static_cast<uint16_t>(slot));
        else
            QLError(false, kSource, __LINE__, "Invalid sound source ID !");
        if (source == nullptr) {
            QLError(true, kSource, __LINE__, "Trying to get a sound source that has already been destroyed !");
            return 0;
        }
        mulSoundSourceSlot = SourceWord(source, static_cast<uint16_t>(slot));
    }
    // While the sound rests, the source found last, unless it was destroyed
    // since.
    if (FindSource(static_cast<int32_t>(mulSoundSourceSlot)) == nullptr) mulSoundSourceSlot = 0;
    return static_cast<int32_t>(mulSoundSourceSlot);
}

int32_t VMCoreCustom::ISuspendAllSoundSources(VMNativeStack*) { return SuspendAllSoundSources(); }
int32_t VMCoreCustom::IResumeAllSoundSources(VMNativeStack*) { return ResumeAllSoundSources(); }
int32_t VMCoreCustom::IGetSoundSource(VMNativeStack* stack) { return GetSoundSource(stack->GetInt(0)); }
int32_t VMCoreCustom::IActivateSoundSource(VMNativeStack* stack) { return ActivateSoundSource(stack->GetInt(0)); }
int32_t VMCoreCustom::IDeactivateSoundSource(VMNativeStack* stack) {
    return DeactivateSoundSource(stack->GetInt(0));
}
int32_t VMCoreCustom::IDestroySoundSource(VMNativeStack* stack) { return DestroySoundSource(stack->GetInt(0)); }

void VMCoreCustom::RegisterSoundSourceNatives(VMNativeTable& table) {
    table.Register({
        {110, ISuspendAllSoundSources, "ISuspendAllSoundSources"},
        {111, IResumeAllSoundSources, "IResumeAllSoundSources"},
        {112, IGetSoundSource, "IGetSoundSource"},
        {113, IActivateSoundSource, "IActivateSoundSource"},
        {114, IDeactivateSoundSource, "IDeactivateSoundSource"},
        {115, IDestroySoundSource, "IDestroySoundSource"},
    });
}
