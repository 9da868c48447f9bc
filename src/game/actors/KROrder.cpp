/*
 * Creates, copies, saves and restores the orders of a sequence element. Construction and copying
 * draw identifiers from the shared counter mulNextID, which SerializeStaticStuff saves apart from
 * the orders. Write and Read must keep the same field order, closed by an end marker. An order
 * read back keeps its saved identifier, takes its owner from the caller and is listed with the
 * sequence manager if there is one.
 */
#include "game/actors/KROrder.h"

#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KRElement.h"
#include "game/level/KREngine.h"

namespace {
const char* const kSource = "game/actors/KROrder";
}  // namespace

uint32_t KROrder::mulNextID = 0;

KROrder::KROrder() : mulID(mulNextID++) {}

// mbCompleted is left out and so starts at 0, while mbFirstTick is taken over as it stands. The
// copy names the same owner but is not put into that owner's list.
KROrder::KROrder(const KROrder& other)
    : KROrderInterface(),
      mfParameter(other.mfParameter),
      mVector3D(other.mVector3D),
      mPoint(other.mPoint),
      mVector(other.mVector),
      meKind(other.meKind),
      mbOption1(other.mbOption1),
      mbOption2(other.mbOption2),
      mbFirstTick(other.mbFirstTick),
      mbOption3(other.mbOption3),
      mbOption4(other.mbOption4),
      mbOption5(other.mbOption5),
      mpTarget(other.mpTarget),
      mulID(mulNextID++),
      mpOwner(other.mpOwner) {}

KRElement* KROrder::GetSubject() const { return mpOwner != nullptr ? mpOwner->mpSubject : nullptr; }

bool KROrder::Serialize(QLFile& file, KRSequenceElement* owner) {
    if (!file.mbRead) return Write(file);
    QLRecordReader reader(file, "order");
    return Read(reader, owner);
}

bool KROrder::Write(QLFile& file) {
    uint16_t marker = KRElement::kRecordMarker;
    // The order differs from the declaration (mbOption2 follows mbOption4), and Read repeats it
    // exactly. These fields take 46 bytes; the target and the two-byte marker make up the rest of
    // kRecordSize, 52. A change here must be made in Read and kRecordSize too.
    if (QLSerializeField(file, meKind) < 0 || QLSerializeField(file, mbOption1) < 0 ||
        QLSerializeField(file, mbFirstTick) < 0 || QLSerializeField(file, mbOption3) < 0 ||
        QLSerializeField(file, mbOption4) < 0 || QLSerializeField(file, mbOption2) < 0 ||
        QLSerializeField(file, mbOption5) < 0 || QLSerializeField(file, mfParameter) < 0 ||
        QLSerializeField(file, mulID) < 0 || QLSerializeField(file, mPoint.x) < 0 ||
        QLSerializeField(file, mPoint.y) < 0 || QLSerializeField(file, mVector3D.x) < 0 ||
        QLSerializeField(file, mVector3D.y) < 0 || QLSerializeField(file, mVector3D.z) < 0 ||
        QLSerializeField(file, mVector.x) < 0 || QLSerializeField(file, mVector.y) < 0)
        return file.ReportFailure(kSource, __LINE__);
    if (!KREngine::SerializeElementPointer(file, mpTarget)) return false;
    if (QLSerializeField(file, marker) < 0) return file.ReportFailure(kSource, __LINE__);
    return true;
}

bool KROrder::Read(QLRecordReader& reader, KRSequenceElement* owner) {
    uint16_t marker = 0;
    if (!(reader.Read(meKind) && reader.Read(mbOption1) && reader.Read(mbFirstTick) && reader.Read(mbOption3) &&
          reader.Read(mbOption4) && reader.Read(mbOption2) && reader.Read(mbOption5) && reader.Read(mfParameter) &&
          reader.Read(mulID) && reader.Read(mPoint.x) && reader.Read(mPoint.y) && reader.Read(mVector3D.x) &&
          reader.Read(mVector3D.y) && reader.Read(mVector3D.z) && reader.Read(mVector.x) && reader.Read(mVector.y) &&
          KREngine::ReadElementPointer(reader, mpTarget) && reader.Read(marker)))
        return false;
    // A wrong marker means the fields were read out of step, so the order is not linked or listed.
    if (marker != KRElement::kRecordMarker) return reader.Fail("Read error: File has shifted.");
    // Neither the owner nor the completion mark is in the record, so both are set here.
    mpOwner = owner;
    mbCompleted = 0;
    if (KRSequenceManager::mpInstance != nullptr) KRSequenceManager::mpInstance->mlstLoadedOrders.InsertLast(this);
    return true;
}

bool KROrder::SerializeStaticStuff(QLFile& file) {
    if (file.mbRead) {
        QLRecordReader reader(file, "order counter");
        return reader.Read(mulNextID);
    }
    if (QLSerializeField(file, mulNextID) < 0) return file.ReportFailure(kSource, __LINE__);
    return true;
}
