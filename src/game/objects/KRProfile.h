// Empty base of the weapon catalogue's firearm profiles.
#pragma once

class KRProfile {
public:
    virtual ~KRProfile() = default;
};
