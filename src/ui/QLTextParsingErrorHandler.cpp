/*
 * Gives QLTextParsingErrorHandler its defaulted constructor and destructor outside the header.
 */
#include "QLTextParsingErrorHandler.h"

QLTextParsingErrorHandler::QLTextParsingErrorHandler() = default;

QLTextParsingErrorHandler::~QLTextParsingErrorHandler() = default;
