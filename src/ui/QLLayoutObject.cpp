/*
 * Gives QLLayoutObject its destructor, defaulted here outside the header.
 */
#include "QLLayoutObject.h"

QLLayoutObject::~QLLayoutObject() = default;
