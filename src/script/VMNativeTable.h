// Fills the natives table that every script machine shares. The table
// keeps the machine's lifetime: the first machine of a run makes it (its
// InitializeStaticExtensions calls Build), VMCore releases it when the last
// such machine goes. Each script service registers its own natives, so
// they can live one file a service. A native's index is the contract with
// the compiled scripts: an index outside the table, a second claim on one
// or a missing function is a fault of the program, reported, and the first
// registration stays.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "script/VMCore.h"

class VMNativeTable {
public:
    // A service's registration: it calls Register with its natives.
    using Registration = void (*)(VMNativeTable& table);

    struct Entry {
        int32_t index;
        VMNativeFunction native;
        const char* name;
    };

    // Makes VMCore's table of `count` empty entries (array new, which
    // VMCore releases) and runs each registration in order. False when an
    // entry was refused; the table then holds the others.
    static bool Build(int32_t count, std::initializer_list<Registration> services);

    void Register(std::initializer_list<Entry> entries);
    int32_t GetCount() const { return mlCount; }
    // The name registered at an index by the last Build; null for an empty
    // entry or an index outside it.
    static const char* GetName(int32_t index);

private:
    VMNativeTable(VMNativeFunction* table, int32_t count);
    void Register(const Entry& entry);

    VMNativeFunction* mpTable;
    int32_t mlCount;
    // Who claimed each entry, for the report of a second claim.
    std::vector<const char*> mNames;
    bool mbRefused = false;
};
