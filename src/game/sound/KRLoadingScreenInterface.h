// What the sound calls of the loading screen while it reads the effect
// bank: the progress and the redraw. The loading screen lies above the
// sound, implements this and registers itself while a load is shown.
#pragma once

class KRLoadingScreenInterface {
public:
    // The loading screen now shown; null between loads.
    static KRLoadingScreenInterface* mpLoadingScreen;

    KRLoadingScreenInterface() = default;
    KRLoadingScreenInterface(const KRLoadingScreenInterface&) = delete;
    KRLoadingScreenInterface& operator=(const KRLoadingScreenInterface&) = delete;
    virtual ~KRLoadingScreenInterface();

    virtual void AddProgress(float amount) = 0;
    virtual int Refresh() = 0;
};
