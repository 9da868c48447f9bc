#include "engine/QLError.h"

#include <cstdarg>
#include <cstdio>

#include "platform/zarsdlfw.h"

void QLError(bool fatal, const char* sourceFile, int line, const char* format, ...) {
    char message[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format != nullptr ? format : "", arguments);
    va_end(arguments);
    char text[1400];
    std::snprintf(text, sizeof text, "%s%s(%d): %s", fatal ? "FATAL " : "", sourceFile != nullptr ? sourceFile : "?",
                  line, message);
    if (fatal)
        zarsdlfw_log_error(text);
    else
        zarsdlfw_log_warning(text);
}

void QLNote(const char* sourceFile, int line, const char* format, ...) {
    char message[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format != nullptr ? format : "", arguments);
    va_end(arguments);
    char text[1400];
    std::snprintf(text, sizeof text, "%s(%d): %s", sourceFile != nullptr ? sourceFile : "?", line, message);
    zarsdlfw_log_info(text);
}

void QLInform(const char* format, ...) {
    char message[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format != nullptr ? format : "", arguments);
    va_end(arguments);
    zarsdlfw_log_info(message);
}

void LogLine(const char*) {}
void here(const char*, int) {}
void DefinedAssertExpression(const char*, int, int) {}
void DefinedAssertLimit(const char*, int, int, int, int) {}
void SetTerminationCallback(void (*)(const char*, int, const char*)) {}
int ReadDebugConfiguration(const char*) { return 0; }

std::string GetAppPath() {
    static std::string path;
    return path;
}
