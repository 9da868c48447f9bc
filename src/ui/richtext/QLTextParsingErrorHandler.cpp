/*
 * Defines the constructor and virtual destructor that every handler inherits from.
 */
#include "ui/richtext/QLTextParsingErrorHandler.h"

QLTextParsingErrorHandler::QLTextParsingErrorHandler() = default;

QLTextParsingErrorHandler::~QLTextParsingErrorHandler() = default;
