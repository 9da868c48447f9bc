/*
 * Gives the fixture's header one source, whose function returns zero.
 */
#include "Fixture.h"

int FixtureCount() { return 0; }
