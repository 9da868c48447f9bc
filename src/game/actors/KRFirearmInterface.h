// What the actors read of a catalogue firearm; the catalogue sits above them.
#pragma once

#include <cstdint>

class KRFirearm;

class KRFirearmInterface {
public:
    virtual ~KRFirearmInterface() = default;
    // Above 0 for scatter weapons, whose aim is raised.
    virtual int16_t GetDispersion() const = 0;
    // The bullets of one trigger pull.
    virtual uint16_t GetBulletsPerShot() const = 0;
    // The firearm whose shots leave a trail in the air.
    virtual bool LeavesShotTrail() const = 0;
    // Cartridges per magazine.
    virtual uint16_t GetMagazineSize() const = 0;
    // The heat of one shot, the change per tick while cooling (negative)
    // and the heat below which a jammed weapon works again.
    virtual int16_t GetHeatIncrement() const = 0;
    virtual int16_t GetHeatDecrement() const = 0;
    virtual uint16_t GetMaxHeat() const = 0;
    // How far its shots reach, in map units.
    virtual int32_t GetRange() const = 0;
    // The damage of one bullet at `distance`, judged against `range`.
    virtual uint16_t CalculateRandomBulletDamage(uint32_t range, uint32_t distance) const = 0;
    // The share of the range (percent) within which a shot is point-blank.
    virtual void SetPointBlankPercent(int16_t percent) = 0;
    // Every bullet then carries the marker damage (the dart weapon's).
    virtual void SetSpecialDamage(bool special) = 0;
};

// Defined in objects/.
KRFirearmInterface* KRFirearmInterfaceOf(KRFirearm* firearm);
const KRFirearmInterface* KRFirearmInterfaceOf(const KRFirearm* firearm);
