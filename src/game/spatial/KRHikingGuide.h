// The level's patrol paths (the WAYS hunk), one catalogue per level engine.
// So far the catalogue itself; the paths and their waypoints come with the
// patrols.
#pragma once

class KRHikingGuide {
public:
    // The catalogue of the running level; null outside one.
    static KRHikingGuide* mpInstance;

    KRHikingGuide();
    virtual ~KRHikingGuide();
    KRHikingGuide(const KRHikingGuide&) = delete;
    KRHikingGuide& operator=(const KRHikingGuide&) = delete;
};
