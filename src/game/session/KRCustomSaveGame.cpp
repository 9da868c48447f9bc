/*
 * Describes one savegame in a catalogue by its level and its numbered file name. The catalogue
 * stream holds just those two; on reading, the name is checked and the remaining details are taken
 * from the savegame file itself. Entries sort by level, then by time variant.
 */
#include "game/session/KRCustomSaveGame.h"

#include "game/session/KRSaveGameManager.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"

namespace {
constexpr const char* kSource = "game/session/KRCustomSaveGame";
}

KRCustomSaveGame::KRCustomSaveGame(KRSaveGameManager* manager) : KRDynamicSaveGame(manager, 0, L"") {}

KRCustomSaveGame::KRCustomSaveGame(KRSaveGameManager* manager, unsigned level, unsigned number)
    : KRDynamicSaveGame(manager, level, L"") {
    // The base class is given an empty text; the file name follows from the number alone.
    mstrFileName = MakeFileName(number);
}

std::string KRCustomSaveGame::MakeFileName(unsigned number) {
    std::string digits = std::to_string(number);
    // Pads to at least three digits: 7 gives "Save_007.dat", while 1234 stays "Save_1234.dat".
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return "Save_" + digits + ".dat";
}

bool KRCustomSaveGame::IsCatalogueFileName(const std::string& name) {
    const std::string head = "Save_";
    const std::string tail = ".dat";
    // Allows three to ten digits, so 12 to 19 characters in all; ten is enough for the largest
    // 32-bit number. The lower bound also keeps the subtractions below from wrapping.
    if (name.size() < head.size() + 3 + tail.size() || name.size() > head.size() + 10 + tail.size()) return false;
    if (name.compare(0, head.size(), head) != 0 || name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    for (size_t i = head.size(); i < name.size() - tail.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

bool KRCustomSaveGame::Serialize(QLFile& file) {
    auto fail = [&file]() {
        return file.ReportFailure(kSource, __LINE__);
    };
    if (!file.mbRead) {
        // Level, length, then the bytes without a terminator; the reading branch must keep this
        // order.
        uint32_t length = static_cast<uint32_t>(mstrFileName.size());
        if (QLSerializeField(file, mulLevel) < 0 || QLSerializeField(file, length) < 0) return fail();
        if (length > 0 && file.Serialize(mstrFileName.data(), static_cast<int>(length)) < 0) return fail();
        return true;
    }
    uint32_t length = 0;
    if (QLSerializeField(file, mulLevel) < 0 || QLSerializeField(file, length) < 0) return fail();
    // The length comes from the file, so it is checked before a string of that size is allocated.
    if (!QLRecordReader(file, file.mstrRecord).CheckCount(length, 1, "savegame name")) return false;
    std::string name(length, '\0');
    if (length > 0 && file.Serialize(name.data(), static_cast<int>(length)) < 0) return fail();
    if (!IsCatalogueFileName(name)) {
        QLError(false, kSource, __LINE__, "'%s' is not a savegame name of the catalogue; the entry is dropped.",
                name.c_str());
        // Returning true with an empty name lets the caller read on, as the entry's bytes are
        // already consumed.
        mstrFileName.clear();
        return true;
    }
    mstrFileName = name;
    ReflectFromSaveGameFile();
    return true;
}

bool KRCustomSaveGame::operator<(const KRCustomSaveGame& other) const {
    // Time variants are compared only within the same level.
    if (mulLevel < other.mulLevel) return true;
    if (mulLevel != other.mulLevel) return false;
    return GetTimeVariant() < other.GetTimeVariant();
}
