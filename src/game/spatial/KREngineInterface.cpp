#include "game/spatial/KREngineInterface.h"

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"

KREngineInterface* KREngineInterface::mpEngineInterface = nullptr;

namespace {
constexpr uint32_t kNoElement = 0xFFFFFFFF;
}  // namespace

bool KREngineInterface::WriteElementReference(QLFile& file, KRElement* element) {
    uint32_t number = kNoElement;
    if (element != nullptr) {
        QLError(false, "game/spatial/KREngineInterface", __LINE__, "An element reference without a level engine.");
        return false;
    }
    if (QLSerializeField(file, number) < 0) {
        QLError(false, "game/spatial/KREngineInterface", __LINE__, "Serialize failed reason is %s",
                file.TranslateLastError().c_str());
        return false;
    }
    return true;
}

bool KREngineInterface::ReadElementReference(QLRecordReader& reader, KRElement*& element) {
    uint32_t number = 0;
    if (!reader.Read(number)) return false;
    if (number != kNoElement) return reader.Fail("element %u without a level engine", number);
    element = nullptr;
    return true;
}
