/*
 * Collects encoded pictures end to end in memory, then writes them out as one file.
 */
#include "SlideShowWriter.h"

bool SlideShowWriter::Add(const PictureSixteenWriter& picture, uint32_t kind, std::string* error) {
    // Built aside first, so a picture that fails leaves the bytes and the count unchanged.
    Bytes stream;
    if (!picture.Build(kind, stream, error)) return false;
    mBytes.insert(mBytes.end(), stream.begin(), stream.end());
    ++mCount;
    return true;
}

void SlideShowWriter::AddRaw(const Bytes& bytes) { mBytes.insert(mBytes.end(), bytes.begin(), bytes.end()); }

bool SlideShowWriter::WriteTo(const std::string& path, std::string* error) const {
    return WriteFileBytes(path, mBytes, error);
}
