/*
 * Keeps one table, shared by the whole program, from element kind to creator function.
 * Registration fills it; Create looks the kind up and passes engine and kind to the creator it
 * finds.
 */
#include "game/level/KRElementFactory.h"

#include <unordered_map>

namespace {
std::unordered_map<uint16_t, KRElementFactory::Creator>& Creators()
{
    // Built on the first call, so registrations made during static initialisation find it ready.
    static std::unordered_map<uint16_t, KRElementFactory::Creator> creators;
    return creators;
}
}  // namespace

void KRElementFactory::Register(uint16_t kind, Creator creator)
{
    if (creator == nullptr) {
        Unregister(kind);
        return;
    }
    Creators()[kind] = creator;
}

void KRElementFactory::RegisterRange(uint16_t first, uint16_t last, Creator creator)
{
    // The 32-bit counter can pass a last of 0xFFFF; a 16-bit one would wrap to 0 and never end.
    for (uint32_t kind = first; kind <= last; ++kind) {
        Register(static_cast<uint16_t>(kind), creator);
    }
}

void KRElementFactory::Unregister(uint16_t kind)
{
    Creators().erase(kind);
}

KRElementFactory::Creator KRElementFactory::Find(uint16_t kind)
{
    const auto found = Creators().find(kind);
    return found == Creators().end() ? nullptr : found->second;
}

KRElement* KRElementFactory::Create(KREngine& engine, uint16_t kind)
{
    const Creator creator = Find(kind);
    return creator == nullptr ? nullptr : creator(engine, kind);
}
