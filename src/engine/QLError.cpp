#include "engine/QLError.h"

#include <cstdarg>
#include <cstdio>
#include <string>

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
    // Sized to the sentence: it may carry a saved game's whole path, which
    // the soak reads back from the log.
    if (format == nullptr) format = "";
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string message(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(message.data(), message.size() + 1, format, again);
    va_end(again);
    zarsdlfw_log_info(message.c_str());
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
