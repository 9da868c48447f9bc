// The rich-text markup: lexer, parser and paragraph tree, with the input
// widened byte by byte into characters.
#include <cstdint>
#include <string>

#include "FuzzFolder.h"
#include "ui/richtext/QLFontManager.h"
#include "ui/richtext/QLTextDefaultParsingErrorHandler.h"
#include "ui/richtext/QLTextOutput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::Enter();
    std::wstring text;
    text.reserve(size);
    for (size_t i = 0; i < size; ++i) text.push_back(static_cast<wchar_t>(data[i]));
    QLFontManager fonts;
    QLTextDefaultParsingErrorHandler handler;
    QLTextOutput output(&fonts, text, nullptr, &handler);
    return 0;
}
