// Receives the messages of the rich-text lexer and parser. The error is
// lent for the call only.
#pragma once

class QLTextParsingError;

class QLTextParsingErrorHandler {
public:
    QLTextParsingErrorHandler();
    virtual ~QLTextParsingErrorHandler();
    virtual void HandleError(const QLTextParsingError* error) = 0;
};
