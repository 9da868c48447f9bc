// Empty class of the profile family; nothing constructs one.
#pragma once

class KRProfileManager {
public:
    virtual ~KRProfileManager() = default;
};
