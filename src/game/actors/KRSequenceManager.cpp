#include "game/actors/KRSequenceManager.h"

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/actors/KRSequenceElement.h"
#include "game/level/KRManagerFactory.h"

namespace {
const char* const kSource = "game/actors/KRSequenceManager";
constexpr int32_t kNone = -1;
}  // namespace

KRSequenceManager::KRSequenceManager() { mpSequenceManagerInterface = this; }

KRSequenceManager::~KRSequenceManager() {
    if (mpSequenceManagerInterface == this) mpSequenceManagerInterface = nullptr;
}

bool KRSequenceManager::SerializeSequenceElementPointer(QLFile& file, KRSequenceElement** element) {
    if (file.mbRead) {
        QLRecordReader reader(file, "sequence element reference");
        return ReadSequenceElementPointer(reader, element);
    }
    int32_t id = *element == nullptr ? kNone : static_cast<int32_t>((*element)->mulID);
    if (QLSerializeField(file, id) < 0) {
        QLError(false, kSource, __LINE__, "Serialize failed reason is %s", file.TranslateLastError().c_str());
        return false;
    }
    return true;
}

bool KRSequenceManager::ReadSequenceElementPointer(QLRecordReader& reader, KRSequenceElement** element) {
    int32_t id = 0;
    if (!reader.Read(id)) return false;
    // No sequences are held yet: any other id names no element.
    if (id != kNone) return false;
    *element = nullptr;
    return true;
}

uint32_t KRSequenceManager::GetSequenceElementID(const KRSequenceElement* element) const {
    return element == nullptr ? 0 : element->mulID;
}

int32_t KRSequenceManager::GetSequenceElementState(const KRSequenceElement* element) const {
    return element == nullptr ? 0 : element->meState;
}

KRSequenceElement* KRSequenceManager::CreatePhysicsOperation(uint16_t step, uint32_t command, KRElement* subject,
                                                             const QLGeoPoint2D& point, KRElement* source,
                                                             uint16_t value1, uint16_t value2, uint16_t value3,
                                                             uint16_t value4) {
    auto* element = new KRSequenceElement;
    element->AsPhysicsOperation(step, command, subject, point, source, value1, value2, value3, value4);
    return element;
}

KRSequence* KRSequenceManager::LaunchSequenceElement(KRSequenceElement* element) {
    if (element == nullptr) return nullptr;
    element->muwStep = 1;
    mlstLaunchedElements.InsertLast(element);
    return nullptr;
}

void KRSequenceManager::RegisterEngineCreator() { KRManagerFactory::Register<KRSequenceManager>(); }
