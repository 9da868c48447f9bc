// Shared pieces of the font tests: a working folder that the engine's
// streams read, fonts authored by the format writer, and the capture of
// the lines QLError logs.
#pragma once

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "DataFolderTest.h"
#include "FileBytes.h"
#include "FontWriter.h"
#include "ui/fonts/QLFont.h"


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
