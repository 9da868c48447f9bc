// Reports every rich-text message through QLError, which logs it.
#pragma once

#include "ui/richtext/QLTextParsingErrorHandler.h"

class QLTextDefaultParsingErrorHandler : public QLTextParsingErrorHandler {
public:
    QLTextDefaultParsingErrorHandler();
    ~QLTextDefaultParsingErrorHandler() override;
    void HandleError(const QLTextParsingError* error) override;
};
