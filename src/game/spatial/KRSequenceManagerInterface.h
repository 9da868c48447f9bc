// What the spatial model asks of the sequence manager, which lies above
// it and implements this.
#pragma once

#include <cstdint>

class KRElement;
class KRSequence;
class KRSequenceElement;
class QLGeoPoint2D;
class QLFile;
class QLRecordReader;

class KRSequenceManagerInterface {
public:
    // The manager of the running level; none outside one.
    static KRSequenceManagerInterface* mpSequenceManagerInterface;

    virtual ~KRSequenceManagerInterface() = default;

    // A reference to a sequence element in a saved game: writes it (the
    // element's id, -1 for none); false on a stream error (reported).
    virtual bool SerializeSequenceElementPointer(QLFile& file, KRSequenceElement** element) = 0;
    // The reading form: false on a short read or an id no held element
    // carries (the reference is then left unchanged).
    virtual bool ReadSequenceElementPointer(QLRecordReader& reader, KRSequenceElement** element) = 0;
    // The element's 32-bit id.
    virtual uint32_t GetSequenceElementID(const KRSequenceElement* element) const = 0;
    // The element's state number (8 and above: it may be interrupted).
    virtual int32_t GetSequenceElementState(const KRSequenceElement* element) const = 0;

    // A new command of a physical effect on `subject` (the caller launches
    // it or deletes it): step, command number, point, source element and
    // four values.
    virtual KRSequenceElement* CreatePhysicsOperation(uint16_t step, uint32_t command, KRElement* subject,
                                                      const QLGeoPoint2D& point, KRElement* source, uint16_t value1,
                                                      uint16_t value2, uint16_t value3, uint16_t value4) = 0;
    // Takes the command over (the manager owns it from then on) and hands
    // it to its subject in a sequence of its own, which it answers.
    virtual KRSequence* LaunchSequenceElement(KRSequenceElement* element) = 0;
};
