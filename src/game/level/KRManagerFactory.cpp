/*
 * Collects the callbacks that clear each type's registration, in a local static that is ready
 * before the first start-up registration.
 */
#include "game/level/KRManagerFactory.h"

#include <vector>

namespace {
std::vector<void (*)()>& Forgets() {
    static std::vector<void (*)()> forgets;
    return forgets;
}
}  // namespace

void KRManagerFactory::AddForget(void (*forget)()) { Forgets().push_back(forget); }

void KRManagerFactory::UnregisterAll() {
    for (void (*forget)() : Forgets()) forget();
}
