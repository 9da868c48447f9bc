// The weapon catalogue, one per level engine. So far the catalogue itself;
// the firearms and their file come with the firearms.
#pragma once

class KRArmsTrader {
public:
    // The catalogue of the running level; null outside one.
    static KRArmsTrader* mpTheOnlyArmstraderInTown;

    KRArmsTrader();
    virtual ~KRArmsTrader();
    KRArmsTrader(const KRArmsTrader&) = delete;
    KRArmsTrader& operator=(const KRArmsTrader&) = delete;

    // Lets the level engine make its catalogue.
    static void RegisterEngineCreator();
};
