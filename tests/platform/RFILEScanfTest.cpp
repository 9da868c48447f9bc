/*
 * Checks the number parser RFILE_atob and the formatted reader RFILE_scanf against text held in
 * memory. Parser cases come from tables and compare the characters consumed and the value stored.
 * Reader tests wrap their input in a MemoryFile, scan through its handle, then compare the
 * conversion count, the destinations and often the position from RFILE_tell. Scans on one handle
 * share that position, so each starts where the one before it stopped.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/RFILE.h"

namespace {

// A handle over text in memory.
class MemoryFile {
public:
    explicit MemoryFile(std::string text) : mText(std::move(text)) {
        // The stream reads straight from mText's bytes, so it is built from the member, which
        // lives as long as the stream does, and not from the moved-from parameter.
        mStream = SDL_RWFromConstMem(mText.data(), static_cast<int>(mText.size()));
        mHandle = RFILE_open_from_rwops(mStream);
    }
    // Closing a wrapped handle leaves its stream open, so the stream needs its own close, after
    // the handle that refers to it.
    ~MemoryFile() {
        RFILE_close(mHandle);
        SDL_RWclose(mStream);
    }
    RFILE_handle_t* operator*() const { return mHandle; }

private:
    std::string mText;
    SDL_RWops* mStream;
    RFILE_handle_t* mHandle;
};

TEST(RFILEAtob, ParsesNumbersInTheirBase) {
    // A 0x prefix overrides the base passed in. In base 16 a dot joins two halves, the first worth
    // 65536: "1.8" gives 1 * 65536 + 8 = 65544. In base 10 the dot just ends the token.
    struct Case {
        const char* text;
        int base;
        int consumed;
        int32_t value;
    } cases[] = {
        {"1F", 16, 2, 31},
        {"0x1F", 10, 4, 31},
        {"0X10 rest", 2, 4, 16},
        {"12,5", 10, 2, 12},
        {"12.5", 10, 2, 12},
        {"42\n", 10, 2, 42},
        {"101", 2, 3, 5},
        {"1.8", 16, 3, 65544},
        {"0x2.10", 10, 6, 2 * 65536 + 16},
        {"4294967297", 10, 10, 1},  // wraps in 32 bits
        {"", 10, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t value = -1;
        EXPECT_EQ(RFILE_atob(&value, c.text, c.base), c.consumed) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(RFILEAtob, MalformedTokensFail) {
    // Plain tokens fail with 0 stored; the dotted form stores nothing.
    struct Case {
        const char* text;
        int base;
        int32_t value;
    } cases[] = {
        {"-5", 10, 0}, {"12a", 10, 0}, {"19", 8, 0}, {"2", 2, 0}, {"1.2.3", 16, -1}, {"1.g", 16, -1},
        {"12345678901234567890.1", 16, -1},
    };
    for (const Case& c : cases) {
        // Starting at -1 tells a stored 0 from a destination left alone.
        int32_t value = -1;
        EXPECT_EQ(RFILE_atob(&value, c.text, c.base), 0) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(RFILEScanf, ReadsAVersionLineAndStopsAfterIt) {
    MemoryFile file("version 1.0, debug 0\nNEXT");
    float version = -1;
    int32_t debug = -1;
    EXPECT_EQ(RFILE_scanf(*file, "version %f, debug %d\n", &version, &debug), 2);
    EXPECT_FLOAT_EQ(version, 1.0f);
    EXPECT_EQ(debug, 0);
    // The format's last newline is consumed too: 20 characters of text and the line break make 21,
    // so the plain read below starts at "NEXT".
    EXPECT_EQ(RFILE_tell(*file), 21);
    char rest[5] = {};
    EXPECT_EQ(RFILE_read(rest, 1, 4, *file), 4);
    EXPECT_STREQ(rest, "NEXT");
}

TEST(RFILEScanf, NumberConversions) {
    struct Case {
        const char* input;
        const char* format;
        int32_t value;
        int position;
    } cases[] = {
        {"-5 x", "%d", 0, 2},     // a sign fails, the token is still passed
        {"0x1F", "%x", 31, 4},    //
        {"1.8", "%x", 65544, 3},  //
        {"  17", "%u", 17, 4},    //
        {"17", "%o", 15, 2},      //
        {"101", "%b", 5, 3},      //
        {"12,34", "%d,", 12, 3},  // the token ends at the format's next character
        {"123456", "%3d", 123, 3},
    };
    for (const Case& c : cases) {
        MemoryFile file(c.input);
        int32_t value = -1;
        // The count is 1 even for "-5", whose conversion stores 0: a number that fails to parse
        // does not end the scan.
        EXPECT_EQ(RFILE_scanf(*file, c.format, &value), 1) << c.input;
        EXPECT_EQ(value, c.value) << c.input;
        EXPECT_EQ(RFILE_tell(*file), c.position) << c.input;
    }
}

TEST(RFILEScanf, FloatConversions) {
    struct Case {
        const char* input;
        float value;
        int position;
    } cases[] = {
        {"1.05", 1.05f, 4},
        {"-1.5", 0.0f, 0},
        {"  3.25 x", 3.25f, 6},
        {"3.25x", 3.0f, 2},  // a malformed fraction counts as none
        {"7", 7.0f, 1},
        {"2.", 2.0f, 2},
    };
    for (const Case& c : cases) {
        MemoryFile file(c.input);
        float value = -1;
        EXPECT_EQ(RFILE_scanf(*file, "%f", &value), 1) << c.input;
        EXPECT_FLOAT_EQ(value, c.value) << c.input;
        EXPECT_EQ(RFILE_tell(*file), c.position) << c.input;
    }
}

TEST(RFILEScanf, TextConversions) {
    {
        MemoryFile file("  name rest");
        std::string word;
        EXPECT_EQ(RFILE_scanf(*file, "%s", &word), 1);
        EXPECT_EQ(word, "name");
        EXPECT_EQ(RFILE_tell(*file), 6);
    }
    {
        MemoryFile file("ab cd");
        char word[8];
        // With a width, %s takes the blank as text instead of ending at it.
        EXPECT_EQ(RFILE_scanf(*file, "%4s", word), 1);
        EXPECT_STREQ(word, "ab c");
    }
    {
        MemoryFile file("xyz");
        char one[2];
        char two[3];
        EXPECT_EQ(RFILE_scanf(*file, "%c%2c", one, two), 2);
        EXPECT_STREQ(one, "x");
        EXPECT_STREQ(two, "yz");
    }
    {
        MemoryFile file("first line\nsecond~third");
        std::string line, upToTilde;
        // The newline between the two sets leaves the input's own for the second: 10 characters,
        // then 7, end at offset 17, on the tilde.
        EXPECT_EQ(RFILE_scanf(*file, "%[^\n]\n%[^~]", &line, &upToTilde), 2);
        EXPECT_EQ(line, "first line");
        EXPECT_EQ(upToTilde, "\nsecond");  // a scan set skips no whitespace
        EXPECT_EQ(RFILE_tell(*file), 17);
    }
    {
        MemoryFile file("aabbc");
        char run[8];
        EXPECT_EQ(RFILE_scanf(*file, "%[ab]", run), 1);
        EXPECT_STREQ(run, "aabb");
    }
}

TEST(RFILEScanf, SuppressionAndEmptyConversions) {
    MemoryFile file("ab 12");
    int32_t value = -1;
    EXPECT_EQ(RFILE_scanf(*file, "%*c", &value), 0);
    EXPECT_EQ(RFILE_tell(*file), 1);
    // The suppressed %s takes the "b" left by the first scan and uses no destination, so value
    // goes to %d.
    EXPECT_EQ(RFILE_scanf(*file, "%*s%d", &value), 1);
    EXPECT_EQ(value, 12);
    // i, e, g and %% read nothing and take no destination, but count.
    MemoryFile other("5");
    EXPECT_EQ(RFILE_scanf(*other, "%i%d", &value), 2);
    EXPECT_EQ(value, 5);
}

TEST(RFILEScanf, StopsAtTheFirstMismatch) {
    MemoryFile file("a=1 b:2");
    int32_t a = -1, b = -1;
    // "a=1 b" matches; the scan stops at offset 5, where the input has a colon and the format an
    // equals sign.
    EXPECT_EQ(RFILE_scanf(*file, "a=%d b=%d", &a, &b), 1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, -1);
    EXPECT_EQ(RFILE_tell(*file), 5);  // after the skipped blank, before "b"
}

TEST(RFILEScanf, EndOfFileCountsNothing) {
    MemoryFile file("12");
    RFILE_seek(*file, 0, 2);
    int32_t value = -1;
    EXPECT_EQ(RFILE_scanf(*file, "%d", &value), 0);
    EXPECT_EQ(RFILE_tell(*file), 2);
    EXPECT_EQ(value, -1);
}

TEST(RFILEScanf, TheWindowIs1023Bytes) {
    MemoryFile file(std::string(1500, 'a') + " b");
    std::string word;
    EXPECT_EQ(RFILE_scanf(*file, "%s", &word), 1);
    // The word is cut at the window's end, and the other 477 letters stay unread.
    EXPECT_EQ(word.size(), 1023u);
    EXPECT_EQ(RFILE_tell(*file), 1023);
}

TEST(RFILEScanf, DestinationsAreNeverOverrun) {
    // Text longer than its buffer, a wrong kind or a missing destination
    // ends the scan where it stood.
    MemoryFile file("toolongword 5");
    char small[4] = {'k', 'e', 'e', 'p'};
    EXPECT_EQ(RFILE_scanf(*file, "%s", small), 0);
    EXPECT_EQ(std::string(small, 4), "keep");
    EXPECT_EQ(RFILE_tell(*file), 0);

    char two[2];
    EXPECT_EQ(RFILE_scanf(*file, "%2c", two), 0);  // needs room for the terminator

    float wrongKind = 0;
    EXPECT_EQ(RFILE_scanf(*file, "%s", &wrongKind), 0);
    int32_t value = -1;
    // The failed scans consumed nothing, so %*s still meets "toolongword" and %d reads the 5 after
    // it.
    EXPECT_EQ(RFILE_scanf(*file, "%*s %d %d", &value), 1);
    EXPECT_EQ(value, 5);
}

}  // namespace
