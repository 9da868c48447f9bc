// One firearm profile of the weapon catalogue: range, bullets, magazine,
// scatter, the heat of rapid fire and three damage tables by range band
// (band k starts at k quarters of the range).
#pragma once

#include <cstdint>
#include <string>

#include "engine/QLArray.h"
#include "game/actors/KRFirearmInterface.h"

class QLRecordReader;

class KRFirearm : public KRFirearmInterface {
public:
    static constexpr int kBands = 5;
    // Size of a catalogue record.
    static constexpr uint32_t kRecordSize = 51;
    // Damage values the actors' damage handling treats specially.
    static constexpr uint16_t kSpecialDamage = 64870;
    static constexpr uint16_t kPointBlankDamage = 12345;

    KRFirearm() = default;
    ~KRFirearm() override = default;
    KRFirearm(const KRFirearm&) = delete;
    // Copies the ID, the ranges, magazine, bullets, dispersion and the five
    // entries of each table; the heat values and the special flag stay.
    KRFirearm& operator=(const KRFirearm& other);

    // One catalogue record; true when every field was read. A record cut
    // short keeps what was read and the defaults for the rest.
    virtual bool LoadStateFromFile(QLRecordReader& reader);
    // The damage of one bullet at `distance`, judged against `range`: 0
    // out of range, 12345 point-blank, else a random value between the
    // tables' values for the distance's band (two draws of vardrand).
    uint16_t CalculateRandomBulletDamage(uint32_t range, uint32_t distance) const override;

    int16_t GetHeatIncrement() const override { return static_cast<int16_t>(muwHeatIncrement); }
    // The heat change per tick while cooling: negative.
    int16_t GetHeatDecrement() const override { return static_cast<int16_t>(-static_cast<int32_t>(muwHeatDecrement)); }
    uint16_t GetMaxHeat() const override { return muwMaxHeat; }
    int16_t GetDispersion() const override { return mswDispersion; }
    uint16_t GetBulletsPerShot() const override { return muwBulletsPerShot; }
    // Its first table begins with 42 and its third's fifth entry is 42.
    bool LeavesShotTrail() const override;
    uint16_t GetMagazineSize() const override { return muwMagazineSize; }
    void SetSpecialDamage(bool special) override { mbSpecialDamage = special ? 1 : 0; }
    int32_t GetRange() const override { return mlRange; }
    void SetPointBlankPercent(int16_t percent) override { mswMinRangePercent = percent; }

    // The tables from their text form (numbers separated by commas or
    // blanks); every broken rule is reported naming the weapon.
    void InitDamages(const std::string& high, const std::string& medium, const std::string& low,
                     const std::string& weaponName);

    QLArray<uint16_t> marrayHighDamages;
    QLArray<uint16_t> marrayMediumDamages;
    QLArray<uint16_t> marrayLowDamages;
    int32_t mlRange = 100;
    int16_t mswMinRangePercent = 10;
    uint16_t muwMagazineSize = 6;
    uint16_t muwBulletsPerShot = 1;
    int16_t mswDispersion = 0;
    uint16_t muwHeatIncrement = 0;
    uint16_t muwHeatDecrement = 0;
    uint16_t muwMaxHeat = 0;
    int32_t mlID = 0;
    // Lirae's own firearm: every bullet does the special damage.
    uint8_t mbSpecialDamage = 0;
};

// Decimal numbers separated by commas, spaces, tabs and carriage returns
// into `array` (emptied first); false at any other character, the numbers
// read so far kept.
bool StringToArray(const std::string& text, QLArray<uint16_t>& array);
