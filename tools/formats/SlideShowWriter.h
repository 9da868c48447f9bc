// Authors files of 16-bit pictures stored back to back with nothing before,
// between or after them: the slide shows and the loading pictures
// ("Loading.pak": first picture, second picture, sand picture).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "PictureSixteenWriter.h"

class SlideShowWriter {
public:
    // Appends one picture stream with the given body kind.
    bool Add(const PictureSixteenWriter& picture, uint32_t kind = PictureSixteenWriter::kBzip2,
             std::string* error = nullptr);
    // Appends bytes as they are (a damaged or cut picture, in tests).
    void AddRaw(const Bytes& bytes);
    size_t Count() const { return mCount; }

    const Bytes& Build() const { return mBytes; }
    bool WriteTo(const std::string& path, std::string* error = nullptr) const;

private:
    Bytes mBytes;
    size_t mCount = 0;
};
