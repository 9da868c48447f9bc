/*
 * Reads the tick count from an installed source function, or from the platform's clock without
 * one.
 */
#include "ui/input/QLUIClock.h"

#include "platform/zarsdlfw.h"

QLUIClock::Source QLUIClock::mpfnSource = nullptr;

uint32_t QLUIClock::GetTickCount() {
    if (mpfnSource != nullptr) return mpfnSource();
    return static_cast<uint32_t>(GetTickCountSUBST());
}

void QLUIClock::SetSource(Source source) { mpfnSource = source; }
