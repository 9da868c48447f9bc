/*
 * Passes each parsing message on to QLError behind a common prefix, and ignores a null error.
 */
#include "ui/richtext/QLTextDefaultParsingErrorHandler.h"

#include "engine/QLError.h"
#include "ui/richtext/QLTextParsingError.h"

namespace {
const char* const kSource = "ui/richtext/QLTextDefaultParsingErrorHandler";
}

QLTextDefaultParsingErrorHandler::QLTextDefaultParsingErrorHandler() = default;

QLTextDefaultParsingErrorHandler::~QLTextDefaultParsingErrorHandler() = default;

void QLTextDefaultParsingErrorHandler::HandleError(const QLTextParsingError* error) {
    if (error == nullptr) return;
    // The message is an argument, not the format, so a percent sign in it is printed as it stands.
    QLError(false, kSource, __LINE__, "During text parsing : %s", error->DGetMessage().c_str());
}
