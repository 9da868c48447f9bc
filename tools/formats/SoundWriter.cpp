/*
 * Serialises the sound banks, exclamation lists and sound hunks into little-endian bytes. Callers
 * fill the structures, with the effect bank's chained adders or directly, and each Build then
 * writes the fields in file order without changing the structure. Counts come from the containers
 * unless an optional override is set, and an override alters just the stored number, not the
 * records that follow it.
 */
#include "SoundWriter.h"

#include "LittleEndianWriter.h"

namespace {

// The tag takes four bytes whatever its length: a shorter one is padded with zeros and a longer
// one cut, so the fields after it keep their offsets.
void Magic(LittleEndianWriter& out, const std::string& magic) {
    std::string four = magic;
    four.resize(4, '\0');
    out.Raw(four.data(), 4);
}

void Name(LittleEndianWriter& out, const std::string& name) {
    out.U16(static_cast<uint16_t>(name.size())).Raw(name.data(), name.size());
}

template <class T>
void CountedList(LittleEndianWriter& out, const std::vector<T>& values) {
    out.Put(static_cast<uint16_t>(values.size()));
    for (T value : values) out.Put(value);
}

}  // namespace

void AppendSoundName(Bytes& out, const std::string& name) {
    AppendU16(out, static_cast<uint16_t>(name.size()));
    AppendText(out, name);
}

EffectBank& EffectBank::Single(uint32_t id, std::string name) {
    records.push_back(EffectBankRecord{EffectBankRecord::kSingle, id, 0, {std::move(name)}});
    return *this;
}

EffectBank& EffectBank::Group(uint32_t type, uint32_t id, uint16_t silentSlots, std::vector<std::string> members) {
    records.push_back(EffectBankRecord{type, id, silentSlots, std::move(members)});
    return *this;
}

// A group counts itself and each of its names, because Build writes the members as full records.
// One single and a group of three names give 1 + (1 + 3) = 5. Silent slots add nothing.
uint32_t EffectBank::CountRecords() const {
    uint32_t count = 0;
    for (const EffectBankRecord& record : records) {
        const bool group = record.type == EffectBankRecord::kMaterial || record.type == EffectBankRecord::kRandom;
        count += 1 + (group ? static_cast<uint32_t>(record.names.size()) : 0);
    }
    return count;
}

Bytes EffectBank::Build() const {
    LittleEndianWriter out;
    Magic(out, magic);
    out.U32(0).U32(0).U32(recordCount.value_or(CountRecords()));
    for (const EffectBankRecord& record : records) {
        out.U32(record.type).U32(record.id).U16(0);
        if (record.type == EffectBankRecord::kMaterial || record.type == EffectBankRecord::kRandom) {
            out.U16(record.silentSlots).U32(static_cast<uint32_t>(record.names.size()));
            for (const std::string& member : record.names) {
                // A member is a complete single record that repeats the group's id. Types other
                // than group and single end after the type, the id and the zero.
                out.U32(EffectBankRecord::kSingle).U32(record.id).U16(0);
                Name(out, member);
            }
        } else if (record.type == EffectBankRecord::kSingle) {
            Name(out, record.names.empty() ? std::string() : record.names[0]);
        }
    }
    return out.bytes();
}

Bytes SoundBank::Build() const {
    LittleEndianWriter out;
    Magic(out, magic);
    out.U32(version).U32(0);
    // No record count is stored here, so the records simply run to the end of the bytes.
    for (const auto& [id, name] : records) {
        out.I32(id);
        Name(out, name);
    }
    return out.bytes();
}

Bytes ExclamationList::Build() const {
    LittleEndianWriter out;
    Magic(out, magic);
    out.U32(version).U32(waveTable).U32(static_cast<uint32_t>(exclamations.size()));
    for (const std::vector<uint32_t>& variants : exclamations) {
        out.U32(static_cast<uint32_t>(variants.size()));
        for (uint32_t sample : variants) out.U32(sample);
    }
    return out.bytes();
}

Bytes SoundListHunk::Build() const {
    LittleEndianWriter out;
    out.U32(version);
    CountedList(out, effects);
    out.U32(static_cast<uint32_t>(sounds.size()));
    // This list has 32-bit ids and a 32-bit count, unlike the 16-bit lists around it.
    for (uint32_t id : sounds) out.U32(id);
    CountedList(out, villains);
    CountedList(out, civilians);
    CountedList(out, players);
    return out.bytes();
}

Bytes MusicHunk::Build() const {
    LittleEndianWriter out;
    out.U32(version);
    for (const std::vector<std::string>& pool : pools) {
        out.U16(static_cast<uint16_t>(pool.size()));
        for (const std::string& name : pool) Name(out, name);
    }
    return out.bytes();
}

void SoundSourceRecord::Append(Bytes& bytes) const {
    LittleEndianWriter out;
    out.U32(sample).U8(switchedOn).U8(kind);
    // The record's length depends on its kind and on ambient. A continuous source with two points
    // takes 28 bytes, an ambient one 8, and kind 2 adds 6 for the delays.
    if (kind == 2) out.U16(shortestDelay).U16(longestDelay).U16(delayStep);
    out.U8(ambient);
    if (!ambient) {
        out.U16(nearRadius).U16(farRadius).U16(static_cast<uint16_t>(points.size()));
        for (const auto& [x, y] : points) out.U16(x).U16(y);
        out.U16(nearVolume).U16(farVolume).U16(noiseCovering);
    }
    out.U8(altitude);
    bytes.insert(bytes.end(), out.bytes().begin(), out.bytes().end());
}

Bytes SoundSourceHunk::Build() const {
    LittleEndianWriter out;
    out.U32(version).U16(count.value_or(static_cast<uint16_t>(sources.size())));
    Bytes bytes = out.bytes();
    for (const SoundSourceRecord& source : sources) source.Append(bytes);
    return bytes;
}
