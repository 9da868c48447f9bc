/*
 * Builds the array of native functions that VMCore holds in its static members and remembers who
 * claimed each index. Build passes a temporary VMNativeTable to each service, whose Register calls
 * fill the array; a refused entry is reported and the rest still go in. The names are then copied
 * to a file-level list, so GetName answers after the temporary is gone. Only the pointers are
 * kept, so the name strings must outlive the table.
 */
#include "script/VMNativeTable.h"

#include "engine/QLError.h"

namespace {
const char* const kSource = "script/VMNativeTable";
// The names of the last table built, for the tools and the tests.
std::vector<const char*> gNativeTableNames;
}

VMNativeTable::VMNativeTable(VMNativeFunction* table, int32_t count)
    : mpTable(table), mlCount(count), mNames(static_cast<size_t>(count), nullptr) {}

bool VMNativeTable::Build(int32_t count, std::initializer_list<Registration> services) {
    if (count < 0) count = 0;
    VMCore::mslNativeFunctionsCount = count;
    // The trailing parentheses zero the array; Register takes a null entry to mean a free index.
    VMCore::mparrayNativeFunctions = new VMNativeFunction[static_cast<size_t>(count)]();
    VMNativeTable table(VMCore::mparrayNativeFunctions, count);
    // The order of the services matters: when two claim one index, the earlier keeps it.
    for (Registration service : services) service(table);
    gNativeTableNames = table.mNames;
    return !table.mbRefused;
}

const char* VMNativeTable::GetName(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= gNativeTableNames.size()) return nullptr;
    return gNativeTableNames[static_cast<size_t>(index)];
}

void VMNativeTable::Register(std::initializer_list<Entry> entries) {
    for (const Entry& entry : entries) Register(entry);
}

void VMNativeTable::Register(const Entry& entry) {
    // The substitute keeps the name of a claimed entry from being null, since the report of a
    // second claim prints it.
    const char* name = entry.name != nullptr ? entry.name : "(unnamed)";
    if (entry.index < 0 || entry.index >= mlCount) {
        QLError(false, kSource, __LINE__, "Native %s: index %d lies outside the table of %d; it is not registered",
                name, static_cast<int>(entry.index), static_cast<int>(mlCount));
    } else if (entry.native == nullptr) {
        QLError(false, kSource, __LINE__, "Native %s at index %d has no function; it is not registered", name,
                static_cast<int>(entry.index));
    } else if (mpTable[entry.index] != nullptr) {
        QLError(false, kSource, __LINE__, "Native %s: index %d is already %s's; %s stays", name,
                static_cast<int>(entry.index), mNames[static_cast<size_t>(entry.index)],
                mNames[static_cast<size_t>(entry.index)]);
    } else {
        mpTable[entry.index] = entry.native;
        mNames[static_cast<size_t>(entry.index)] = name;
        return;
    }
    // Only the three refusals get here; once set, the flag stays and makes Build return false.
    mbRefused = true;
}
