// What the spatial model asks of the sequence manager, which lies above
// it and implements this.
#pragma once

#include <cstdint>

class KRSequenceElement;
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
};
