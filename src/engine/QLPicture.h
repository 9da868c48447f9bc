// A picture held in memory: a pixel buffer with its format and size. The
// file codecs derive from it; it carries the pixel work shared by all of
// them (format conversion, resize, crop, median filter, deep copies) and the
// moves between pictures and draw surfaces: files become surfaces through
// SaveToSurface, surfaces become files through LoadFromSurface.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <string>

class QLDrawManager;
class QLFile;
class QLRecordReader;

enum class QLPicturePixel : uint32_t {
    Bits1 = 0,     // one bit per pixel, most significant bit first
    Indexed8 = 1,  // 8-bit indexed
    RGB15 = 2,     // red 10-14, green 5-9, blue 0-4
    RGB16 = 3,     // RGB565: red 11-15, green 5-10, blue 0-4
    RGB24 = 4,     // bytes red, green, blue
    Bits32 = 5,    // four bytes per pixel
    None = 0xFFFF  // a new picture
};

// Accepted and ignored: every conversion is exact bit arithmetic.
enum class QLPictureConversionHint : uint32_t { Default = 0 };
enum class QLPictureReSizeHint : uint32_t { Fast = 0, Nice = 1 };
enum class QLPictureExpandHint : uint32_t { Default = 0 };

// What GetInfoFromFile read from a file's header.
struct QLPictureInfo {
    uint16_t musWidth = 0;
    uint16_t musHeight = 0;
    uint16_t musBitsPerPixel = 0;
    uint32_t mulByteSize = 0;
};

// Width and height of the picture a crop was cut from. Same member names as
// the geometry vector, which lives in a library above this one.
struct QLPictureSourceSize {
    float x = 0.0f;
    float y = 0.0f;
};

// Geometry points and vectors (x, y floats) from the libraries above.
template <class T>
concept QLPictureXY = requires(const T& value) {
    { value.x } -> std::convertible_to<float>;
    { value.y } -> std::convertible_to<float>;
};

class QLPicture {
public:
    QLPicture();
    // Takes the pixels of a draw surface (see LoadFromSurface).
    QLPicture(QLDrawManager* draw, uint32_t surface);
    virtual ~QLPicture();
    QLPicture(const QLPicture&) = delete;
    // Deep copy of format, size and pixels (not the info record).
    QLPicture& operator=(const QLPicture& other);

    virtual void Erase();
    virtual QLPictureInfo* GetInfoFromFile(const std::string& name);
    virtual bool LoadFromFile(const std::string& name);
    // Reads from the stream's position through a record reader over the
    // rest of the stream (LoadFromRecord).
    virtual bool LoadFromStream(QLFile& file);
    // Reads a picture that starts at the reader's position, through
    // sub-readers of its parts: "header", "body" (or "<name> header" and
    // so on inside another file's record, `name` saying which picture).
    // A damaged picture is reported once, in the reader's form, and leaves
    // the picture without pixels.
    bool LoadFromRecord(QLRecordReader& reader, const std::string& name = {});
    // Replaces the pixels by the surface's (0 is the screen), as RGB16 with
    // the pitch in pixels; false when the surface cannot be locked.
    virtual bool LoadFromSurface(QLDrawManager* draw, uint32_t surface);
    virtual bool SaveToFile(const std::string& name);
    virtual bool SaveToStream(QLFile& file);
    // Copies the pixels into a surface of the same size, converting 15- and
    // 24-bit pictures to RGB16 first. False, the surface untouched, when the
    // sizes differ, the picture holds too few bytes or the lock fails.
    virtual bool SaveToSurface(QLDrawManager* draw, uint32_t surface);
    virtual uint8_t* GetDataPointer() const { return mpData; }
    virtual uint32_t GetSize() const { return mulSize; }
    virtual uint16_t GetWidth() const { return musWidth; }
    virtual uint16_t GetHeight() const { return musHeight; }
    virtual uint16_t GetPitch() const { return musPitch; }
    virtual bool IsValid() const { return mulSize != 0; }

    QLPicturePixel GetPixelFormat() const { return mePixelFormat; }
    static uint16_t BitsPerPixel(QLPicturePixel format);

    bool SetPixelFormat(QLPicturePixel format, QLPictureConversionHint hint = QLPictureConversionHint::Default);
    bool ConvertRGB16ToRGB15(QLPictureConversionHint hint = QLPictureConversionHint::Default);
    bool ConvertRGB15ToRGB16(QLPictureConversionHint hint = QLPictureConversionHint::Default);
    bool ConvertRGB16ToRGB24(QLPictureConversionHint hint = QLPictureConversionHint::Default);
    bool ConvertRGB15ToRGB24(QLPictureConversionHint hint = QLPictureConversionHint::Default);
    bool ConvertRGB24ToRGB16(QLPictureConversionHint hint = QLPictureConversionHint::Default);
    bool ConvertRGB24ToRGB15(QLPictureConversionHint hint = QLPictureConversionHint::Default);

    bool OperatorSetSize(float width, float height, QLPictureReSizeHint hint);
    template <QLPictureXY Vector>
    bool OperatorSetSize(const Vector& size, QLPictureReSizeHint hint) {
        return OperatorSetSize(static_cast<float>(size.x), static_cast<float>(size.y), hint);
    }
    bool ResizeRGB1615(float width, float height);
    bool ResizeRGB16Nice(float width, float height);
    bool ResizeRGB15Nice(float width, float height);
    // Block averages of width x height values at a stride (in pixels).
    static uint16_t ComputeArrayOfPixelRGB16(const void* pixels, uint32_t stride, uint16_t width, uint16_t height);
    static uint16_t ComputeArrayOfPixelRGB15(const void* pixels, uint32_t stride, uint16_t width, uint16_t height);

    bool OperatorCrop(float x, float y, float width, float height);
    template <QLPictureXY Point, QLPictureXY Vector>
    bool OperatorCrop(const Point& origin, const Vector& size) {
        return OperatorCrop(static_cast<float>(origin.x), static_cast<float>(origin.y), static_cast<float>(size.x),
                            static_cast<float>(size.y));
    }
    // A new plain picture holding the rectangle; the caller deletes it.
    QLPicture* GetCroppedPicture(float x, float y, float width, float height) const;
    template <QLPictureXY Point, QLPictureXY Vector>
    QLPicture* GetCroppedPicture(const Point& origin, const Vector& size) const {
        return GetCroppedPicture(static_cast<float>(origin.x), static_cast<float>(origin.y),
                                 static_cast<float>(size.x), static_cast<float>(size.y));
    }
    template <QLPictureXY Vector>
    bool OperatorExpand(const Vector&, QLPictureExpandHint) {
        return false;
    }

    bool FilterMedian(uint16_t windowWidth, uint16_t windowHeight);
    bool FilterMedianRGB16(uint16_t windowWidth, uint16_t windowHeight);
    bool FilterMedianRGB15(uint16_t windowWidth, uint16_t windowHeight);
    static bool CompareRGB16(uint16_t a, uint16_t b);
    static bool CompareRGB15(uint16_t a, uint16_t b);

    // Deep copy including the info record and source size.
    bool Clone(const QLPicture& other);

    QLPicturePixel mePixelFormat;
    QLPictureInfo mInfo;  // the last header read, not this picture's size
    uint8_t* mpData;      // owned; rows top to bottom
    uint8_t* mpPalette;   // owned; no reader fills it
    uint32_t mulSize;     // bytes of mpData; 0 means no pixels
    uint16_t musWidth;
    uint16_t musHeight;
    // Row stride. In bytes for pictures read by the codecs, converted or
    // cropped; in pixels for resized pictures and those taken from surfaces.
    // The resizes read it as pixels, the crops as bytes; the median filter
    // and the TGA writer use the width instead.
    uint16_t musPitch;
    QLPictureSourceSize mvecSourceSize;  // set by GetCroppedPicture

protected:
    // Converts every pixel of inBytes into a new buffer of outBytes each.
    template <class Convert>
    bool Repack(uint32_t inBytes, uint32_t outBytes, QLPicturePixel format, Convert convert);
    // Replaces the pixel buffer (owned from now on) and its byte size.
    void TakePixels(uint8_t* data, uint32_t size);
    // The codec's reading, for LoadFromRecord; a picture that cannot read
    // files answers false.
    virtual bool ReadRecord(QLRecordReader& reader, const std::string& name);
    // The name of one part of a picture in reports: `part` for a file of
    // its own, "<name> <part>" inside another file.
    static std::string PartName(const std::string& name, const char* part);

    // Little-endian fields for the writers; false on a short transfer.
    static bool WriteU8(QLFile& file, uint8_t value);
    static bool WriteU16(QLFile& file, uint16_t value);
    static bool WriteU32(QLFile& file, uint32_t value);
    static bool WriteBytes(QLFile& file, const void* buffer, uint64_t count);

    // GetInfoFromFile's work: the info record emptied, then, when the file
    // opens and holds `headerSize` bytes, `read` takes the header and
    // answers width, height and bits per pixel (false: not this format).
    // The byte size follows from them.
    QLPictureInfo* ReadInfo(const std::string& name, uint32_t headerSize,
                            const std::function<bool(QLRecordReader&, QLPictureInfo&)>& read);

    // Open a file by name (reading through the search paths, or writing)
    // and run LoadFromStream or SaveToStream on it.
    bool LoadNamed(const std::string& name);
    bool SaveNamed(const std::string& name);

private:
    bool ResizeNice(float width, float height, bool sixteen);
    // Clips a rectangle to the picture; a rectangle inside is unchanged.
    void ClipRectangle(float& x, float& y, float& width, float& height) const;
    void CopyRectangle(float x, float y, float width, float height, uint8_t* destination,
                       uint32_t destinationSize) const;
    bool FilterMedianWith(uint16_t windowWidth, uint16_t windowHeight, bool (*compare)(uint16_t, uint16_t));
};
