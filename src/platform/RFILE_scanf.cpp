// The formatted reader over a window of the stream, and its number parser.
#include <SDL.h>

#include <cstring>

#include "platform/RFILE.h"

namespace {

// Covers six whitespace characters and not '\0', so the loops that step over whitespace in the
// format stop at its end.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Gives 0 to 15 whatever the base, or -1; ParseDigits turns away a digit too large for its base,
// such as '9' in base 8.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Digits in `base` up to the end, ",", "." or whitespace; any other
// character fails. Accumulates in 32 bits with wrap-around.
bool ParseDigits(const char* text, int base, uint32_t* value, int* consumed) {
    uint32_t v = 0;
    int n = 0;
    // The outputs are written on success alone. Text that starts with a separator succeeds with
    // value 0 and length 0; "12,5" in base 10 gives 12 and 2.
    for (;; ++n) {
        char c = text[n];
        if (c == '\0' || c == ',' || c == '.' || IsSpace(c)) break;
        int d = DigitValue(c);
        if (d < 0 || d >= base) return false;
        v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    }
    *value = v;
    *consumed = n;
    return true;
}

// strchr also finds the terminating zero, so '\0' counts as a conversion here; Run tests for the
// end of the format separately.
bool IsConversion(char c) { return std::strchr("dibouxcsefg[%", c) != nullptr; }

}  // namespace

// Returns the number of characters used, or 0 for text that does not parse. A 0x prefix replaces
// the caller's base and counts as two characters, so "0x1F" in base 10 stores 31 and returns 4.
int RFILE_atob(int32_t* result, const char* text, int base) {
    int consumed = 0;
    const char* p = text;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
        consumed = 2;
    }
    if (base == 16) {
        // The dotted form high.low packs two hexadecimal halves.
        const char* dot = nullptr;
        // Stopping at a comma or whitespace keeps a dot in a later value from being taken for this
        // one's.
        for (const char* q = p; *q != '\0' && *q != ',' && !IsSpace(*q); ++q) {
            if (*q == '.') {
                dot = q;
                break;
            }
        }
        if (dot != nullptr) {
            size_t highLength = static_cast<size_t>(dot - p);
            // One of the 20 bytes is for the terminator.
            if (highLength > 19) return 0;
            char high[20];
            std::memcpy(high, p, highLength);
            high[highLength] = '\0';
            uint32_t highValue, lowValue;
            int highUsed, lowUsed;
            if (!ParseDigits(high, 16, &highValue, &highUsed)) return 0;
            // A second dot, as in "1.2.3", rejects the number. Failures in the dotted form leave
            // *result as it was, while the plain form below sets it to 0 first.
            if (!ParseDigits(dot + 1, 16, &lowValue, &lowUsed) || dot[1 + lowUsed] == '.') return 0;
            *result = static_cast<int32_t>(highValue * 65536u + lowValue);
            // "1.8" in base 16 stores 1 * 65536 + 8 = 65544 and returns 3; written "0x1.8" it
            // returns 5.
            return consumed + static_cast<int>(highLength) + 1 + lowUsed;
        }
    }
    *result = 0;
    uint32_t value;
    int used;
    if (!ParseDigits(p, base, &value, &used)) return 0;
    *result = static_cast<int32_t>(value);
    return consumed + used;
}

namespace {

// Walks the format and the text side by side. Run handles whitespace and literals itself and
// passes each conversion to Convert, which takes the next destination, stores the value and moves
// mPos. A false from Convert ends the scan, and what was stored before stays stored.
class Scanner {
public:
    Scanner(const char* text, std::span<const RFILE_scan_target> targets)
        : mText(text), mLength(std::strlen(text)), mTargets(targets) {}

    size_t Position() const { return mPos; }

    int Run(const char* format) {
        const char* f = format;
        while (*f != '\0') {
            // Once the text is used up, the remaining conversions take no destination and add
            // nothing to the count.
            if (mPos >= mLength) break;
            if (IsSpace(*f)) {
                while (IsSpace(*f)) ++f;
                // Whitespace inside the format moves nothing in the text; at the format's end it
                // skips the text's whitespace, so the stream is left after it.
                if (*f == '\0') {
                    SkipSpace();
                    break;
                }
                continue;
            }
            if (*f != '%') {
                SkipSpace();
                if (mPos >= mLength || mText[mPos] != *f) break;
                ++mPos;
                ++f;
                continue;
            }
            ++f;
            bool suppress = false;
            size_t width = 0;
            // Gathers '*' and the width and steps over other characters such as length modifiers:
            // "%*5ld" gives suppress, width 5 and conversion 'd'.
            while (*f != '\0' && !IsConversion(*f)) {
                if (*f == '*') {
                    suppress = true;
                } else if (*f >= '1' && *f <= '9') {
                    while (*f >= '0' && *f <= '9') {
                        // The width stops growing at 100000 so that it cannot overflow, but its
                        // remaining digits are still consumed.
                        if (width < 100000) width = width * 10 + static_cast<size_t>(*f - '0');
                        ++f;
                    }
                    continue;
                }
                ++f;
            }
            if (*f == '\0') break;
            char conversion = *f++;
            // The format pointer goes by reference because a set moves it past the closing
            // bracket; integers only look at the character it points to.
            if (!Convert(conversion, suppress, width, f)) break;
            if (!suppress) ++mCount;
        }
        return mCount;
    }

private:
    void SkipSpace() {
        while (mPos < mLength && IsSpace(mText[mPos])) ++mPos;
    }

    const RFILE_scan_target* NextTarget(bool suppress, std::initializer_list<RFILE_scan_target::Kind> kinds) {
        static const RFILE_scan_target none;
        // A suppressed conversion uses up no destination. It gets a placeholder rather than null,
        // because null makes Convert stop the scan.
        if (suppress) return &none;
        if (mNext >= mTargets.size()) return Fail("more conversions than destinations");
        const RFILE_scan_target* target = &mTargets[mNext++];
        for (auto kind : kinds)
            if (target->kind == kind) return target;
        return Fail("destination of the wrong kind");
    }

    const RFILE_scan_target* Fail(const char* why) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "File layer: formatted read stopped: %s", why);
        return nullptr;
    }

    // Stores `count` characters of the window plus a terminator at `terminator`.
    bool StoreText(const RFILE_scan_target* target, size_t start, size_t count, size_t terminator) {
        if (target->kind == RFILE_scan_target::Kind::None) return true;
        size_t available = mLength > start ? mLength - start : 0;
        size_t copied = count < available ? count : available;
        if (target->kind == RFILE_scan_target::Kind::String) {
            static_cast<std::string*>(target->pointer)->assign(mText + start, copied);
            return true;
        }
        // "%5c" with three characters left copies 3 and writes zeros at 3 and 5, so the capacity
        // must be at least 6. Even a plain %c needs 2.
        if (terminator >= target->capacity || copied >= target->capacity) {
            Fail("text longer than its destination");
            return false;
        }
        char* out = static_cast<char*>(target->pointer);
        std::memcpy(out, mText + start, copied);
        out[copied] = '\0';
        out[terminator] = '\0';
        return true;
    }

    // Needs mPos no greater than mLength, or the subtraction would wrap.
    size_t Clamp(size_t count) const { return count < mLength - mPos ? count : mLength - mPos; }

    bool Convert(char conversion, bool suppress, size_t width, const char*& f) {
        using Kind = RFILE_scan_target::Kind;
        switch (conversion) {
            case 'c': {
                if (width == 0) width = 1;
                const RFILE_scan_target* target = NextTarget(suppress, {Kind::Chars, Kind::String});
                if (target == nullptr || !StoreText(target, mPos, width, width)) return false;
                mPos += Clamp(width);
                return true;
            }
            case 's': {
                SkipSpace();
                // Whitespace ends the text only when no width is given; a given width is taken as
                // it stands.
                if (width == 0)
                    while (mPos + width < mLength && !IsSpace(mText[mPos + width])) ++width;
                const RFILE_scan_target* target = NextTarget(suppress, {Kind::Chars, Kind::String});
                if (target == nullptr || !StoreText(target, mPos, width, width)) return false;
                mPos += Clamp(width);
                return true;
            }
            case 'd':
            case 'u':
            case 'o':
            case 'x':
            case 'b': {
                int base = conversion == 'o' ? 8 : conversion == 'x' ? 16 : conversion == 'b' ? 2 : 10;
                SkipSpace();
                size_t length = width > 0 ? Clamp(width) : TokenLength(*f);
                // Leaves room for the terminator in the token buffer.
                if (length > 1023) length = 1023;
                const RFILE_scan_target* target = NextTarget(suppress, {Kind::Int32, Kind::UInt32});
                if (target == nullptr) return false;
                if (!suppress) {
                    char token[1024];
                    std::memcpy(token, mText + mPos, length);
                    token[length] = '\0';
                    int32_t value = 0;
                    RFILE_atob(&value, token, base);
                    // Signed and unsigned destinations receive the same 32 bits: 4294967295 reads
                    // back as -1 through an Int32.
                    std::memcpy(target->pointer, &value, sizeof value);
                }
                mPos += length;
                return true;
            }
            case 'f': {
                SkipSpace();
                int32_t whole = 0, fraction = 0;
                // For "3.25" the whole part is 3, the fraction is 25 with 2 digits and the scale
                // is 100, giving 3.25.
                mPos += static_cast<size_t>(RFILE_atob(&whole, mText + mPos, 10));
                int digits = 0;
                // At the end of the text this reads the terminating zero, so the text must be
                // zero-terminated.
                if (mText[mPos] == '.') {
                    digits = RFILE_atob(&fraction, mText + mPos + 1, 10);
                    mPos += 1 + static_cast<size_t>(digits);
                }
                float scale = 1.0f;
                for (int i = 0; i < digits; ++i) scale *= 10.0f;
                const RFILE_scan_target* target = NextTarget(suppress, {Kind::Float});
                if (target == nullptr) return false;
                if (!suppress)
                    *static_cast<float*>(target->pointer) =
                        static_cast<float>(whole) + static_cast<float>(fraction) / scale;
                return true;
            }
            case '[': {
                bool negate = *f == '^';
                if (negate) ++f;
                // The set is a plain list of characters without ranges: "a-z" means 'a', '-' and
                // 'z'.
                const char* set = f;
                while (*f != '\0' && *f != ']') ++f;
                size_t setLength = static_cast<size_t>(f - set);
                if (*f == ']') ++f;
                size_t limit = width > 0 ? Clamp(width) : mLength - mPos;
                size_t run = 0;
                while (run < limit) {
                    // memchr with a length is used because the set is not terminated where it
                    // ends. "%[^,]" on "ab,c" stops at the comma with a run of 2.
                    bool inSet = std::memchr(set, mText[mPos + run], setLength) != nullptr;
                    if (inSet == negate) break;
                    ++run;
                }
                const RFILE_scan_target* target = NextTarget(suppress, {Kind::Chars, Kind::String});
                if (target == nullptr || !StoreText(target, mPos, run, run)) return false;
                mPos += run;
                return true;
            }
            default:  // i, e, g and % read nothing
                return true;
        }
    }

    // Without a width an integer token runs to the next occurrence of the
    // format's following character, or to the next whitespace.
    size_t TokenLength(char next) const {
        size_t end = mPos;
        if (next != '\0' && !IsSpace(next)) {
            const void* found = std::memchr(mText + mPos, next, mLength - mPos);
            // The match may lie beyond whitespace: "%d,%d" on "12 ,5" makes the token "12 ", which
            // still parses as 12 and leaves the position on the comma.
            if (found != nullptr) return static_cast<size_t>(static_cast<const char*>(found) - mText) - mPos;
        }
        while (end < mLength && !IsSpace(mText[end])) ++end;
        return end - mPos;
    }

    // The text is not copied, so it must outlive the scanner.
    const char* mText;
    size_t mLength;
    std::span<const RFILE_scan_target> mTargets;
    size_t mNext = 0;
    size_t mPos = 0;
    int mCount = 0;
};

}  // namespace

int RFILE_vscanf(RFILE_handle_t* handle, const char* format, std::span<const RFILE_scan_target> targets) {
    if (handle == nullptr || handle->stream == nullptr || format == nullptr) return 0;
    int start = RFILE_tell(handle);
    char window[1024] = {};
    // Reading at most 1023 bytes into a zeroed window keeps the last byte as terminator. A single
    // call therefore sees no further than that, and a zero byte in the data ends the text earlier.
    int got = RFILE_read(window, 1, 1023, handle);
    if (got < 0) got = 0;
    Scanner scanner(window, targets);
    int count = scanner.Run(format);
    // The read went ahead by up to a whole window, so the stream is put back to just after the
    // consumed part: start 100 with 7 characters used gives 107.
    RFILE_seek(handle, static_cast<int32_t>(start + static_cast<int>(scanner.Position())), 0);
    return count;
}
