// The script part of a script point, line or sector: whether the record
// names a script class, the kind of the object that carries it, and the
// class name. The grid's script-object table points at this part.
#pragma once

#include <cstdint>

class KRObjectScript {
public:
    static constexpr uint32_t kKindPoint = 0;
    static constexpr uint32_t kKindLine = 1;
    static constexpr uint32_t kKindSector = 2;

    explicit KRObjectScript(uint32_t kind = kKindPoint) : mulObjectKind(kind) {}
    // Frees the name and forgets the location's script handle; no virtual
    // operation, carriers are never deleted through this part.
    ~KRObjectScript();
    KRObjectScript(const KRObjectScript&) = delete;
    KRObjectScript& operator=(const KRObjectScript&) = delete;

    // Takes a copy of `length` bytes of `name`, ended with a NUL; replaces
    // any name held before.
    void SetScriptName(const char* name, uint32_t length);

    uint8_t mbHasScript = 0;
    uint32_t mulObjectKind;
    char* mpszScriptName = nullptr;  // owned
};
