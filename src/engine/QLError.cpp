/*
 * Formats printf-style messages and hands them to the platform log as error, warning or
 * information. QLError and QLNote put the source and line in front and cut the message; QLInform
 * logs its sentence whole. The other entry points do no work and return at once.
 */
#include "engine/QLError.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/zarsdlfw.h"

namespace {

// The message a format and its arguments make, whole.
std::string Formatted(const char* format, va_list arguments) {
    // A null format gives an empty message; the source and line are still logged.
    if (format == nullptr) format = "";
    va_list again;
    // Measuring uses up a va_list, so it runs on a copy and leaves the arguments fresh for the
    // second pass.
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, again);
    va_end(again);
    std::string message(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // The size given counts the terminator, which lands on the string's own closing zero.
    if (length > 0) std::vsnprintf(message.data(), message.size() + 1, format, arguments);
    return message;
}

// Reports keep their first 1023 characters, as they always have.
constexpr size_t kReportLength = 1023;

}  // namespace

void QLError(bool fatal, const char* sourceFile, int line, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string message = Formatted(format, arguments).substr(0, kReportLength);
    va_end(arguments);
    // The cut was made on the message alone, so this prefix comes on top of the 1023 characters.
    const std::string text = std::string(fatal ? "FATAL " : "") + (sourceFile != nullptr ? sourceFile : "?") + "(" +
                             std::to_string(line) + "): " + message;
    if (fatal)
        zarsdlfw_log_error(text.c_str());
    else
        zarsdlfw_log_warning(text.c_str());
}

void QLNote(const char* sourceFile, int line, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string message = Formatted(format, arguments).substr(0, kReportLength);
    va_end(arguments);
    zarsdlfw_log_info(
        (std::string(sourceFile != nullptr ? sourceFile : "?") + "(" + std::to_string(line) + "): " + message).c_str());
}

void QLInform(const char* format, ...) {
    // Sized to the sentence: it may carry a saved game's long name, which
    // the soak reads back from the log.
    va_list arguments;
    va_start(arguments, format);
    const std::string message = Formatted(format, arguments);
    va_end(arguments);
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
