// What the level engine calls of its psychology compendium, which lies
// above it (characters/) and implements this.
#pragma once

class KRPsychoanalystInterface {
public:
    virtual ~KRPsychoanalystInterface() = default;

    // Refills the compendium from the configuration folder's character
    // file; false when the file or its header could not be read.
    virtual bool LoadCompendiumOfPsychologyFromFile() = 0;
};
