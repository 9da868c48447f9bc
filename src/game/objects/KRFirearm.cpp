/*
 * Fills a firearm's values from a binary record, from another firearm or from text tables, and
 * turns a shot's distance into the damage of one bullet. The damage comes from three parallel
 * tables of five entries: the distance as a percentage of the range selects a band, each table is
 * interpolated there, and two random draws choose a value between the results. The calculation
 * reads the tables through a bounds-checked lookup, so an unfilled table yields zeros and the
 * result is raised to 1. The text route also checks the tables' lengths and ordering, which the
 * binary route does not.
 */
#include "game/objects/KRFirearm.h"

#include "engine/QLError.h"
#include "engine/QLRecordReader.h"
#include "game/level/KREngine.h"
#include "platform/zarsdlfw.h"

namespace {

const char* const kSource = "game/objects/KRFirearm";

// A table entry; an entry the table lacks (a firearm never loaded, a
// record cut short) counts as 0 rather than reading past the table.
int Entry(const QLArray<uint16_t>& table, int index) { return index < table.Count() ? table[index] : 0; }

// The table's value at band `band`, moved the fraction `f` toward the next.
int Interpolate(const QLArray<uint16_t>& table, int band, float f) {
    // The difference is signed, since tables normally fall with distance. From 80 toward 60 with f
    // at 0.1 the result is 78; fractions are cut off.
    const int from = Entry(table, band);
    const int difference = Entry(table, band + 1) - from;
    return static_cast<int>(static_cast<float>(from) + static_cast<float>(difference) * f);
}

}  // namespace

KRFirearm& KRFirearm::operator=(const KRFirearm& other) {
    if (this == &other) return *this;
    mlID = other.mlID;
    mlRange = other.mlRange;
    mswMinRangePercent = other.mswMinRangePercent;
    muwMagazineSize = other.muwMagazineSize;
    muwBulletsPerShot = other.muwBulletsPerShot;
    mswDispersion = other.mswDispersion;
    QLArray<uint16_t>* const mine[] = {&marrayHighDamages, &marrayMediumDamages, &marrayLowDamages};
    const QLArray<uint16_t>* const theirs[] = {&other.marrayHighDamages, &other.marrayMediumDamages,
                                               &other.marrayLowDamages};
    // The two pointer arrays list the tables in the same order, so t pairs them. A source table
    // holding only 40 and 30 arrives as 40, 30, 0, 0, 0.
    for (int t = 0; t < 3; ++t) {
        mine[t]->Resize(kBands);
        for (int b = 0; b < kBands; ++b) (*mine[t])[b] = static_cast<uint16_t>(Entry(*theirs[t], b));
    }
    return *this;
}

// The reads follow the record's byte order and add up to kRecordSize: 30 bytes up to the
// dispersion, 6 for the heat values and 15 for the tables. Adding, dropping or reordering a read
// shifts every later field.
bool KRFirearm::LoadStateFromFile(QLRecordReader& reader) {
    // The record stores the range in 16 bits while mlRange has 32, so it passes through a local of
    // the stored width.
    uint16_t range = 0;
    if (!reader.Read(mlID) || !reader.Skip(16) || !reader.Read(range)) return false;
    mlRange = range;
    if (!reader.Read(mswMinRangePercent) || !reader.Read(muwMagazineSize) || !reader.Read(muwBulletsPerShot) ||
        !reader.Read(mswDispersion))
        return false;
    // The file counts heat in fifths of the game's units; cooling is kept
    // as stored.
    if (!reader.Read(muwMaxHeat)) return false;
    // A stored 20 becomes 100. The product is cut back to 16 bits, so 13107 is the largest stored
    // value that fits.
    muwMaxHeat = static_cast<uint16_t>(muwMaxHeat * 5);
    if (!reader.Read(muwHeatIncrement)) return false;
    muwHeatIncrement = static_cast<uint16_t>(muwHeatIncrement * 5);
    if (!reader.Read(muwHeatDecrement)) return false;
    marrayHighDamages.Resize(kBands);
    marrayMediumDamages.Resize(kBands);
    marrayLowDamages.Resize(kBands);
    // Each band is stored as low, high, medium, one byte each, which is not the order in which the
    // tables are declared.
    for (int b = 0; b < kBands; ++b) {
        uint8_t low = 0, high = 0, medium = 0;
        if (!reader.Read(low)) return false;
        marrayLowDamages[b] = low;
        if (!reader.Read(high)) return false;
        marrayHighDamages[b] = high;
        if (!reader.Read(medium)) return false;
        marrayMediumDamages[b] = medium;
    }
    return true;
}

uint16_t KRFirearm::CalculateRandomBulletDamage(uint32_t range, uint32_t distance) const {
    // This comes before the range test, so the special damage applies at any distance.
    if (mbSpecialDamage) return kSpecialDamage;
    // On a level with shadow zones every distance counts double.
    const uint32_t shift = KREngine::mpEngine != nullptr ? KREngine::mpEngine->mbNight : 0;
    // The flag itself is the shift count: 1 turns a distance of 300 into 600 and 0 leaves it
    // alone. The modulo keeps the count below 32, as a shift by the full width is undefined.
    distance <<= shift % 32;
    if (distance > range) return 0;
    // Multiplying both sides avoids a division, so a range of 0 does no harm here. With a range of
    // 400 and 10 percent, a distance of 39 is point-blank and 40 is not.
    if (distance * 100 < range * static_cast<uint32_t>(static_cast<int32_t>(mswMinRangePercent)))
        return kPointBlankDamage;
    // A range of 0 is in range only at distance 0, where the percentage has
    // no meaning: the least damage.
    if (range == 0) return 1;
    // A distance of 120 in a range of 400 gives c = 30, hence band 1 and f = 0.05. If the high
    // table holds 80 and then 60 from that band on, high becomes 79.
    const uint16_t c = static_cast<uint16_t>(distance * 100 / range);
    const int band = c < 25 ? 0 : c < 50 ? 1 : c < 75 ? 2 : 3;
    // Within a band the value moves a quarter of the way to the next entry,
    // then jumps to it at the band's end.
    const float f = static_cast<float>(c - 25 * band) * 0.01f;
    const int high = Interpolate(marrayHighDamages, band, f);
    const int medium = Interpolate(marrayMediumDamages, band, f);
    const int low = Interpolate(marrayLowDamages, band, f);

    // The mask leaves 0 to 255, so r1 runs from 0 to 1 with both ends possible.
    const double r1 = (vardrand() & 255) / 255.0;
    const int pick = static_cast<int>(low + (high - low) * r1);
    const double r2 = (vardrand() & 255) / 255.0;
    // The first draw only chooses a side, and the second draws the damage on the opposite side of
    // medium. With 10, 20 and 50, about three picks in four exceed 20 and lead to a value from 10
    // to 20, the rest to one from 20 to 50. This keeps the average near medium however uneven the
    // two sides are.
    const int damage = static_cast<uint16_t>(pick) > static_cast<uint16_t>(medium)
                           ? static_cast<int>(low + r2 * (medium - low))
                           : static_cast<int>(medium + r2 * (high - medium));
    const auto result = static_cast<uint16_t>(damage);
    // A bullet in range does at least 1, so 0 keeps its meaning of out of range.
    return result == 0 ? 1 : result;
}

bool StringToArray(const std::string& text, QLArray<uint16_t>& array) {
    array.Destroy();
    uint16_t number = 0;
    bool inNumber = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            number = static_cast<uint16_t>(number * 10 + (c - '0'));
            inNumber = true;
        } else if (c == ',' || c == ' ' || c == '\t' || c == '\r') {
            // Only a separator that follows digits stores a number, so "12,,7" gives 12 and 7 with
            // no zero between them.
            if (inNumber) array.InsertLast(number);
            number = 0;
            inNumber = false;
        } else {
            // The number being read is lost here: "10,12x" keeps 10 but not 12.
            return false;
        }
    }
    // The last number usually has no separator after it and would otherwise be dropped.
    if (inNumber) array.InsertLast(number);
    return true;
}

void KRFirearm::InitDamages(const std::string& high, const std::string& medium, const std::string& low,
                            const std::string& weaponName) {
    StringToArray(high, marrayHighDamages);
    StringToArray(medium, marrayMediumDamages);
    StringToArray(low, marrayLowDamages);
    const char* const name = weaponName.c_str();
    const struct {
        const char* label;
        const QLArray<uint16_t>& table;
    } tables[] = {{"High", marrayHighDamages}, {"Medium", marrayMediumDamages}, {"Low", marrayLowDamages}};
    for (const auto& t : tables)
        if (t.table.Count() != kBands)
            QLError(false, kSource, __LINE__, "Error when initializing weapon %s: %s damage table has %u elements, must be 5.",
                    name, t.label, static_cast<unsigned>(t.table.Count()));
    // Missing entries compare as 0, so a short medium table can also be reported here against a
    // full low table.
    for (int b = 0; b < kBands; ++b) {
        if (Entry(marrayLowDamages, b) > Entry(marrayMediumDamages, b))
            QLError(false, kSource, __LINE__, "Error when initializing weapon %s: Low damages must be <= medium damages",
                    name);
        if (Entry(marrayMediumDamages, b) > Entry(marrayHighDamages, b))
            QLError(false, kSource, __LINE__,
                    "Error when initializing weapon %s: Medium damages must be <= high damages", name);
    }
    // Neighbouring entries may be equal: 50, 50, 40 passes, while 40 followed by 50 is reported.
    for (int b = 0; b + 1 < kBands; ++b)
        for (const char* label : {"Low", "Medium", "High"}) {
            // The label's first letter selects the table, so the labels must keep distinct
            // initials.
            const QLArray<uint16_t>& table = label[0] == 'L' ? marrayLowDamages
                                             : label[0] == 'M' ? marrayMediumDamages
                                                               : marrayHighDamages;
            if (Entry(table, b + 1) > Entry(table, b))
                QLError(false, kSource, __LINE__,
                        "Error when initializing weapon %s: %s damages mustn't increase with increasing range.", name,
                        label);
        }
}

bool KRFirearm::LeavesShotTrail() const {
    // Each count is tested before its entry is read, so a firearm with empty tables answers false.
    return marrayHighDamages.Count() > 0 && marrayHighDamages[0] == 42 && marrayLowDamages.Count() > 4 &&
           marrayLowDamages[4] == 42;
}

KRFirearmInterface* KRFirearmInterfaceOf(KRFirearm* firearm) { return firearm; }
const KRFirearmInterface* KRFirearmInterfaceOf(const KRFirearm* firearm) { return firearm; }
