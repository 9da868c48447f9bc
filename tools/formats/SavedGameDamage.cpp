/*
 * Finds fields in a saved game by walking its variable-length parts, and makes damaged copies from
 * the places found. DamagedSavedGames depends on SavedGameStampOffset for its bounds, while the
 * template search scans the raw bytes.
 */
#include "SavedGameDamage.h"

namespace {
// Neither reader checks bounds; callers must make sure the bytes exist.
uint32_t U16(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t U32(const Bytes& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }
}  // namespace

size_t SavedGameStampOffset(const Bytes& save) {
    constexpr size_t kName = 8;
    if (save.size() < kName + 2) return 0;
    const size_t thumbnail = kName + 2 + U16(save, kName);
    if (save.size() < thumbnail + 12) return 0;
    // The body's length is at offset 8 of the thumbnail header. A name of 8 bytes and a body of
    // 38400 put the stamp at 18 + 12 + 38400 = 38430.
    const size_t stamp = thumbnail + 12 + U32(save, thumbnail + 8);
    // The 16-byte stamp and the title count after it must both fit, as DamagedSavedGames reads
    // that count unchecked.
    return stamp + 16 + 2 <= save.size() ? stamp : 0;
}

std::vector<std::pair<std::string, Bytes>> DamagedSavedGames(const Bytes& save) {
    std::vector<std::pair<std::string, Bytes>> variants;
    const size_t stamp = SavedGameStampOffset(save);
    if (stamp == 0) return variants;
    // The first variant is empty; the full length is never among them.
    for (size_t cut = 0; cut < save.size(); cut += 64)
        variants.emplace_back("cut" + std::to_string(cut), Bytes(save.begin(), save.begin() + cut));
    Bytes magic = save;
    magic[0] = 'X';
    variants.emplace_back("magic", magic);
    const size_t title = stamp + 16;
    // The title is counted in 16-bit units, hence the doubling.
    const size_t marker = title + 2 + 2 * U16(save, title);
    if (marker + 2 <= save.size()) {
        Bytes shifted = save;
        shifted[marker] ^= 0x01;
        variants.emplace_back("marker", shifted);
    }
    Bytes oversized = save;
    // The count now claims 65535 units, or 131070 bytes.
    oversized[title] = oversized[title + 1] = 0xFF;
    variants.emplace_back("title", oversized);
    return variants;
}

uint64_t MadeObjectTemplateReference(const Bytes& save, uint16_t kind, uint32_t number, uint32_t model,
                                     uint64_t end) {
    const auto half = [&save](uint64_t at) { return U16(save, at); };
    const auto word = [&save](uint64_t at) { return U32(save, at); };
    if (end == 0 || end > save.size()) end = save.size();
    uint64_t entry = 0;
    // Tries each byte offset, since alignment is not assumed, and stops at the first match.
    for (uint64_t at = 0; at + 10 <= end && entry == 0; ++at)
        if (half(at) == kind && word(at + 2) == number && word(at + 6) == model) entry = at;
    uint64_t found = 0;
    // Runs on after a match so that the last one wins.
    for (uint64_t at = entry + 10; entry != 0 && at + 26 <= end; ++at)
        if (word(at) == model && half(at + 24) == 0x7777) found = at;
    return found;
}
