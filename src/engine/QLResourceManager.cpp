#include "QLResourceManager.h"

#include "QLDrawManager.h"
#include "QLError.h"

namespace {

const char* const kSource = "engine/QLResourceManager";

}  // namespace

QLResourceManager* QLResourceManager::mpResourceManager = nullptr;

QLResourceManager::QLResourceManager() : mpDraw(QLDrawManager::mpDrawManager), mulCurrentId(1) {
    mpResourceManager = this;
}

QLResourceManager::~QLResourceManager() {
    if (mpResourceManager == this) mpResourceManager = nullptr;
}

// No resource file has been attached that recorded this id.
bool QLResourceManager::RecoverResource(uint32_t id) {
    QLError(false, kSource, __LINE__, "Asking to recover a resource with unknow id");
    return false;
}

template <class Table>
typename Table::mapped_type* QLResourceManager::Find(Table& table, uint32_t id) {
    auto found = table.find(id);
    if (found == table.end()) {
        if (!RecoverResource(id)) {
            QLError(false, kSource, __LINE__, "Unable to recover a resource");
            return nullptr;
        }
        found = table.find(id);
        if (found == table.end()) return nullptr;
    }
    return &found->second;
}

bool QLResourceManager::GetSurfaceForResource(uint32_t id, uint32_t index, uint32_t& surface) {
    QLArray<uint32_t>* set = Find(mmapSurfaces, id);
    if (set == nullptr) return false;
    // Callers keep the index in range; one past it reads no memory.
    surface = index < static_cast<uint32_t>(set->Count()) ? (*set)[static_cast<int>(index)] : 0;
    return true;
}

uint32_t QLResourceManager::GetNumberOfPictureOfCollection(uint32_t id) {
    QLArray<uint32_t>* set = Find(mmapSurfaces, id);
    return set == nullptr ? 0 : static_cast<uint32_t>(set->Count());
}

uint16_t QLResourceManager::GetFlagsForMouse(uint32_t id) {
    QLResourceMouseEntry* entry = Find(mmapMouse, id);
    return entry == nullptr ? 0 : entry->muwFlags;
}

uint16_t QLResourceManager::GetFrameLengthForMouse(uint32_t id) {
    QLResourceMouseEntry* entry = Find(mmapMouse, id);
    return entry == nullptr ? 0 : entry->muwFrameLength;
}

const QLResourceHotSpot& QLResourceManager::GetHotSpotForMouse(uint32_t id) {
    QLResourceMouseEntry* entry = Find(mmapMouse, id);
    return entry == nullptr ? mpointNoHotSpot : entry->mpointHotSpot;
}
