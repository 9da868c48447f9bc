// Shared pieces of the font tests: a working folder that the engine's
// streams read, fonts authored by the format writer, and the capture of
// the lines QLError logs.
#pragma once

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DataFolderTest.h"
#include "FileBytes.h"
#include "FontWriter.h"
#include "QLFont.h"

// Collects the lines QLError logs while it is alive.
class FontLogCapture {
public:
    FontLogCapture() {
        SDL_LogGetOutputFunction(&mPrevious, &mPreviousData);
        SDL_LogSetOutputFunction(Collect, &mLines);
    }
    ~FontLogCapture() { SDL_LogSetOutputFunction(mPrevious, mPreviousData); }
    const std::vector<std::string>& Lines() const { return mLines; }
    // Lines holding `part`, and `also` after it when given.
    size_t Count(const std::string& part, const std::string& also = "") const {
        return static_cast<size_t>(std::count_if(mLines.begin(), mLines.end(), [&](const std::string& line) {
            const size_t at = line.find(part);
            return at != std::string::npos && line.find(also, at + part.size()) != std::string::npos;
        }));
    }

private:
    static void Collect(void* data, int, SDL_LogPriority, const char* message) {
        static_cast<std::vector<std::string>*>(data)->push_back(message);
    }
    SDL_LogOutputFunction mPrevious = nullptr;
    void* mPreviousData = nullptr;
    std::vector<std::string> mLines;
};

class FontFolderTest : public DataFolderTest {
protected:
    void Put(const std::string& path, const Bytes& bytes) { WriteFile(path, std::string(bytes.begin(), bytes.end())); }
    Bytes Get(const std::string& path) {
        const std::string text = ReadFile(path);
        return Bytes(text.begin(), text.end());
    }
    static Bytes Build(const FontWriter& writer, uint32_t kind = PictureSixteenWriter::kBzip2) {
        Bytes bytes;
        std::string error;
        EXPECT_TRUE(writer.Build(bytes, kind, &error)) << error;
        return bytes;
    }
    // Writes the font and loads it into `font`.
    bool LoadBytes(const Bytes& bytes, QLFont& font, const std::string& name = "font.fnt") {
        Put(name, bytes);
        return font.LoadFromFile(name);
    }
};

// Glyphs 5 pixels wide for letters, digits and a few marks, in code order,
// an 8-pixel space, all 12 pixels high, with 1 pixel of character spacing.
inline FontWriter TextFont() {
    FontWriter font = FontWriter::MakeBlockFont(
        u" !',-.0123456789?ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 12, 5, 0xFFFF);
    font.mName = "Text 12";
    font.mSpacing = 1;
    return font;
}
