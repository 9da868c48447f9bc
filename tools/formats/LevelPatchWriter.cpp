/*
 * Turns Patch structs into the bytes of the patch hunk and makes the JPEG pictures they carry.
 * PatchHunkBody writes a short header and then calls PatchRecord for each patch;
 * DamagedPatchRecord starts from the same record, so its output differs only by the chosen damage.
 * JpegPlain fills a pixel buffer and leaves the encoding to JpegPicture, which goes through a
 * scratch file on disk.
 */
#include "LevelPatchWriter.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "LittleEndianWriter.h"
#include "engine/QLFile.h"
#include "engine/QLPictureJpeg.h"

namespace LevelWriter {

namespace {

// A 16-bit count, then x and y of each point; an empty polygon is just the count 0.
void PutPatchPolygon(LittleEndianWriter& out, const std::vector<Point16>& vertices) {
    out.U16(static_cast<uint16_t>(vertices.size()));
    for (const Point16& p : vertices) out.I16(p.x).I16(p.y);
}

}  // namespace

// The order of the fields is the format. The second byte tells whether the five bytes of element
// data follow, so they must be left out when it is 0. The picture goes in without a length field
// before it.
Bytes PatchRecord(const Patch& patch) {
    LittleEndianWriter out;
    out.U8(patch.usable).U8(patch.hasElement ? 1 : 0);
    if (patch.hasElement) out.U8(patch.showUnapplied).U8(patch.animate).U8(patch.showApplied).U16(patch.element);
    out.U8(patch.noTriggerLines).U16(patch.layer).U16(patch.parameter).U8(patch.reversible);
    out.U16(patch.x).U16(patch.y).U16(patch.width).U16(patch.height);
    out.Raw(patch.picture);
    // Unapplied comes before applied, and each list has its own count even when empty.
    for (const auto* masks : {&patch.masksUnapplied, &patch.masksApplied}) {
        out.U16(static_cast<uint16_t>(masks->size()));
        for (const auto& [layer, index] : *masks) out.U16(layer).U16(index);
    }
    for (const auto* obstacles : {&patch.obstaclesUnapplied, &patch.obstaclesApplied}) {
        out.U16(static_cast<uint16_t>(obstacles->size()));
        for (uint16_t index : *obstacles) out.U16(index);
    }
    for (const auto* polygon : {&patch.walkableUnapplied, &patch.walkableApplied, &patch.obstacleUnapplied,
                                &patch.obstacleApplied, &patch.trigger, &patch.secondTrigger})
        PutPatchPolygon(out, *polygon);
    out.I16(patch.referenceX).I16(patch.referenceY);
    return out.bytes();
}

Bytes PatchHunkBody(const std::vector<Patch>& patches, uint32_t version) {
    LittleEndianWriter out;
    out.U32(version).U16(static_cast<uint16_t>(patches.size()));
    for (const Patch& patch : patches) out.Raw(PatchRecord(patch));
    return out.bytes();
}

Bytes JpegPicture(uint16_t width, uint16_t height, const std::vector<uint8_t>& rgb) {
    // Too few pixels give an empty result, since the copy below reads the full size; surplus bytes
    // are ignored. Widening to size_t first keeps the product from overflowing int.
    if (width == 0 || height == 0 || rgb.size() < size_t{width} * height * 3) return {};
    QLPictureJpeg picture;
    picture.mlQuality = 90;
    picture.mePixelFormat = QLPicturePixel::RGB24;
    picture.mulSize = static_cast<uint32_t>(size_t{width} * height * 3);
    picture.mpData = new uint8_t[picture.mulSize];
    std::copy(rgb.begin(), rgb.begin() + picture.mulSize, picture.mpData);
    picture.musWidth = width;
    picture.musHeight = height;
    picture.musPitch = static_cast<uint16_t>(width * 3u);
    // The encoder writes to a stream: a scratch file of this process in the
    // working folder, the only place the file layer writes data files.
    static std::atomic<unsigned> counter{0};
    // The process id keeps processes sharing the folder apart, and the atomic counter keeps calls
    // within one process apart, also from several threads.
    const std::string path = "patch_scratch_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".jpg";
    Bytes bytes;
    {
        // The inner block ends the writing, with the file closed, before the same path is read
        // back.
        QLFile file;
        if (file.Open(path, QLFile::kWriteNew) != QLFile::kNoError) return {};
        const bool saved = picture.SaveToStream(file);
        file.Close();
        if (!saved) {
            std::filesystem::remove(path);
            return {};
        }
    }
    ReadFileBytes(path, bytes);
    // With an error code, remove does not throw, so a scratch file that cannot be deleted does not
    // cost the caller the picture.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return bytes;
}

Bytes JpegPlain(uint16_t width, uint16_t height, uint8_t red, uint8_t green, uint8_t blue) {
    std::vector<uint8_t> rgb(size_t{width} * height * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = red;
        rgb[i + 1] = green;
        rgb[i + 2] = blue;
    }
    return JpegPicture(width, height, rgb);
}

Bytes DamagedPatchRecord(const Patch& patch, PatchDamage damage) {
    Patch copy = patch;
    switch (damage) {
        case PatchDamage::CutInPicture: {
            Bytes bytes = PatchRecord(patch);
            // Must match what PatchRecord writes before the picture: 16 bytes, or 21 with an
            // element. With no element and a 100-byte picture the record is cut to 66 bytes,
            // losing the lists and polygons too.
            const size_t pictureAt = 2 + (patch.hasElement ? 5 : 0) + 1 + 2 + 2 + 1 + 8;
            bytes.resize(pictureAt + patch.picture.size() / 2);
            return bytes;
        }
        case PatchDamage::ElementBeyond:
            // Without this flag PatchRecord would not write the element index at all.
            copy.hasElement = true;
            copy.element = 0xFFFF;
            break;
        case PatchDamage::MaskBeyond: copy.masksUnapplied.push_back({0, 0xFFFF}); break;
        case PatchDamage::ObstacleBeyond: copy.obstaclesApplied.push_back(0xFFFF); break;
        case PatchDamage::OutsideBackground: copy.x = 0xFFF0; break;
        // Only the width field changes; the picture keeps its size.
        case PatchDamage::ZeroWidth: copy.width = 0; break;
        case PatchDamage::LayerBeyond: copy.layer = 0xFFFF; break;
    }
    return PatchRecord(copy);
}

}  // namespace LevelWriter
