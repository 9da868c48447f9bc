// Authors the weapon catalogue ("Weapons.dat") and the psychology
// compendium ("Characters.dat") from a readable description, byte for
// byte, dumps them back in the same form, and makes damaged variants for
// tests and fuzz seeds.
//
// Description, one item a line ('#' starts a comment):
//   weapons | characters          the file's kind, first
//   version N                     the header's version (4 by default)
//   count N                       the header's count (by default the records')
//   firearm ID NAME key=value...  range pointblank magazine bullets dispersion
//                                 maxheat heatup cooling (heat as stored: the
//                                 game multiplies maxheat and heatup by 5)
//                                 high= medium= low= (five numbers each, band 0 first)
//   character ID NAME key=value...  weapon speech properties= (seven) hobbies= (eight)
// NAME goes into the record's sixteen unread bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FileBytes.h"

struct FirearmRecord {
    static constexpr size_t kSize = 51;
    int32_t id = 0;
    std::string name;  // up to 16 characters, in the unread bytes
    uint16_t range = 100;
    int16_t pointBlank = 10;
    uint16_t magazine = 6;
    uint16_t bullets = 1;
    int16_t dispersion = 0;
    uint16_t maxHeat = 0;
    uint16_t heatUp = 0;
    uint16_t cooling = 0;
    std::array<uint8_t, 5> high{}, medium{}, low{};
    void Append(Bytes& out) const;
};

struct CharacterRecord {
    static constexpr size_t kSize = 41;
    uint32_t id = 0;
    std::string name;  // up to 16 characters, in the unread bytes
    std::array<uint8_t, 7> properties{};
    uint16_t speech = 0;
    int32_t weapon = -1;
    std::array<uint8_t, 8> hobbies{};
    void Append(Bytes& out) const;
};

struct CatalogFile {
    enum Kind { kWeapons, kCharacters };
    Kind kind = kWeapons;
    uint16_t version = 4;
    std::optional<uint16_t> count;  // the records' number when unset
    std::vector<FirearmRecord> firearms;
    std::vector<CharacterRecord> characters;

    size_t RecordSize() const { return kind == kWeapons ? FirearmRecord::kSize : CharacterRecord::kSize; }
    Bytes Build() const;
    // The description's lines; false with the line and the problem.
    static bool Parse(const std::string& description, CatalogFile& file, std::string* error);
};

// A readable listing in the description's form, one record a line; false
// (with the reason in the listing) when the bytes end early.
bool DumpCatalog(const Bytes& bytes, CatalogFile::Kind kind, std::string& text);

// Damaged copies of a catalogue file of records of `recordSize` bytes,
// each with a name: cut in the header, cut inside the first and the last
// record, a count far beyond the bytes, a wrong version, bits flipped.
std::vector<std::pair<std::string, Bytes>> DamagedCatalogs(const Bytes& bytes, size_t recordSize);
