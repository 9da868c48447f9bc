// The compendium of the persons' psychology profiles, one per level
// engine. So far the compendium itself; the profiles and their file come
// with the characters.
#pragma once

class KRPsychoanalyst {
public:
    // The compendium of the running level; null outside one.
    static KRPsychoanalyst* mpTheOnlyPsychoanalistInTown;

    KRPsychoanalyst();
    virtual ~KRPsychoanalyst();
    KRPsychoanalyst(const KRPsychoanalyst&) = delete;
    KRPsychoanalyst& operator=(const KRPsychoanalyst&) = delete;

    // Lets the level engine make its compendium.
    static void RegisterEngineCreator();
};
