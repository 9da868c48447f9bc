/*
 * Turns element pointers into numbers for a saved section and back into pointers through the
 * running engine. The stream overload wraps its file in a record reader and shares the other's
 * checks. A failed read or write gives false; a reference refused by a check is reported, yet
 * gives true with a null element, so the caller can read on.
 */
#include "game/level/KRElementReference.h"

#include "engine/QLError.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/level/KRElement.h"
#include "game/level/KREngine.h"

namespace {
const char* const kSource = "game/level/KRElementReference";
constexpr uint32_t kNoElement = 0xFFFFFFFF;

// Indexed by the value of KRreferenceClass, so the order must follow that enum.
const char* const kClassNames[] = {"element", "actor",  "human",  "NPC",       "character",
                                   "animal",  "horse",  "object", "projectile"};
}  // namespace

bool KRWriteElementReference(QLFile& file, const KRElement* element) {
    uint32_t number = element != nullptr ? element->mulCreationID : kNoElement;
    if (QLSerializeField(file, number) < 0) return file.ReportFailure(kSource, __LINE__);
    return true;
}

bool KRReadElementReference(QLRecordReader& reader, KRreferenceClass referenceClass, KRElement*& element) {
    // Cleared first, so every early return below leaves the caller with null.
    element = nullptr;
    uint32_t number = 0;
    if (!reader.Read(number)) return false;
    if (number == kNoElement) return true;
    KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr) {
        // The reader already stands past the four-byte number, hence the 4 taken off to report
        // where it begins.
        QLError(false, kSource, __LINE__, "%s, %s, offset %llu: element %u is named without a level engine; none is taken.",
                reader.FileName().c_str(), reader.RecordName().c_str(),
                static_cast<unsigned long long>(reader.Offset() - 4), number);
        return true;
    }
    KRElement* found = ConvertToPointer(number, engine->marrayElements, engine->marrayTemplates);
    // The read deletes that one further on and makes the file's again: its
    // holder must take it then (KREngine::ReadElementReferenceLater).
    if (engine->IsMadeInPlayBeforeItsRow(found)) {
        QLError(false, kSource, __LINE__,
                "%s, %s, offset %llu: element %u is made in play and made again further on; none is taken.",
                reader.FileName().c_str(), reader.RecordName().c_str(),
                static_cast<unsigned long long>(reader.Offset() - 4), number);
        return true;
    }
    // A number that resolved to nothing skips this test and ends as null without a message. For
    // example, type bits 0x5 asked for as Object give 0x5 & 0x3 = 0x1 and fit; asked for as Actor
    // they would need 0x3 and are refused.
    if (found != nullptr && !KRTypeFitsReference(found->mulType, referenceClass)) {
        QLError(false, kSource, __LINE__,
                "%s, %s, offset %llu: element %u (type bits 0x%X) is not of the class %s the reference names; none is taken.",
                reader.FileName().c_str(), reader.RecordName().c_str(),
                static_cast<unsigned long long>(reader.Offset() - 4), number, found->mulType,
                kClassNames[static_cast<uint8_t>(referenceClass)]);
        return true;
    }
    element = found;
    return true;
}

bool KRReadElementReference(QLFile& file, KRreferenceClass referenceClass, KRElement*& element) {
    QLRecordReader reader(file, "element reference");
    return KRReadElementReference(reader, referenceClass, element);
}
