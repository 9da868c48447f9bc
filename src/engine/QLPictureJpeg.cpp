/*
 * Decodes JPEG data into packed 24-bit RGB pixels and encodes such pixels back, with libjpeg doing
 * the coding. ReadRecord passes a record reader to Decode, whose source callbacks feed the library
 * blocks of up to 4096 bytes; SaveToStream passes the pixels to Encode, whose destination
 * callbacks write blocks to the file. Library errors leave through longjmp to the setjmp in Decode
 * or Encode, so the error manager must be in place before a codec object is created. Decoded
 * carries pixels, size and end-of-data state back to ReadRecord, which checks them before the
 * picture's fields change.
 */
#include "engine/QLPictureJpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"

// Answers the number of bytes moved. A negative result counts as 0, since cast to size_t it would
// look like a huge count.
size_t JFREAD(QLFile* file, void* buffer, size_t count) {
    const int done = file->Serialize2(buffer, static_cast<int>(count), false);
    return done > 0 ? static_cast<size_t>(done) : 0;
}

// The callbacks compare the answer with the count they asked for, so a short write is an error
// too. The const_cast is there because one Serialize2 serves both directions; the last argument
// picks writing.
size_t JFWRITE(QLFile* file, const void* buffer, size_t count) {
    const int done = file->Serialize2(const_cast<void*>(buffer), static_cast<int>(count), true);
    return done > 0 ? static_cast<size_t>(done) : 0;
}

namespace {

const char* const kSource = "engine/QLPictureJpeg";
constexpr size_t kBufferSize = 4096;

// The library's standard error handler ends the process: errors jump back
// to the caller instead, which answers false.
struct ErrorManager {
    // Must stay the first member: the library hands back only a pointer to this part, and the
    // callbacks cast it to the whole struct. Source and Destination rely on the same layout.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    QLRecordReader* reader;  // warnings go there; none when writing
};

// The library expects this callback not to return. The text is formatted before the jump, while
// the error's code and parameters are at hand.
[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings (damaged data the decoder can go on with) go to the log.
void OutputMessage(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (errors->reader != nullptr)
        errors->reader->Warn("JPEG warning: %s", text);
    else
        QLError(false, kSource, __LINE__, "JPEG warning: %s", text);
}

// Takes the leading fields that compress and decompress objects share, so it serves both.
// jpeg_std_error fills the whole table, so the two replacements must come after it.
void UseErrorManager(ErrorManager& errors, jpeg_common_struct& cinfo, QLRecordReader* reader) {
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = ErrorExit;
    errors.pub.output_message = OutputMessage;
    errors.message[0] = '\0';
    errors.reader = reader;
}

// ---------------------------------------------------------------- source

struct Source {
    jpeg_source_mgr pub;
    QLRecordReader* reader;
    JOCTET* buffer;
    bool startOfFile;
    bool ranDry;  // the stream ended before the end marker
};

void InitSource(j_decompress_ptr cinfo) { reinterpret_cast<Source*>(cinfo->src)->startOfFile = true; }

// An exhausted stream gets a fake end marker, as the library's own source
// does, and is remembered: the picture is then refused as truncated.
boolean FillInputBuffer(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<Source*>(cinfo->src);
    // Never asks for more than the record holds: with 5000 bytes left the calls get 4096, then
    // 904, then 0, which leads to the fake end marker. A failed read is handled like the end of
    // the data.
    size_t count = static_cast<size_t>(std::min<uint64_t>(kBufferSize, source->reader->Left()));
    if (count != 0 && !source->reader->ReadBytes(source->buffer, count)) count = 0;
    if (count == 0) {
        // The flag is still set only on the first fill, so a stream without a single byte is an
        // error, while one that ends later gets a warning and the fake marker.
        if (source->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        count = 2;
        source->ranDry = true;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = count;
    source->startOfFile = false;
    // FALSE would suspend the decoder. As that never happens here, DecodeBody needs no handling
    // for calls that stop halfway.
    return TRUE;
}

// Skips across block borders. With 96 bytes buffered and 5000 to skip, 4904 remain after the first
// block and 808 after a full second one, which are then skipped inside the third. On an exhausted
// stream each refill still gives two bytes, so the loop ends.
void SkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* source = cinfo->src;
    while (count > static_cast<long>(source->bytes_in_buffer)) {
        count -= static_cast<long>(source->bytes_in_buffer);
        FillInputBuffer(cinfo);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}

// Nothing to release: the buffer belongs to the library's pool, and DecodeBody still needs the
// count of unread bytes.
void TermSource(j_decompress_ptr) {}

// Both allocations come from the permanent pool, which lasts until the decompress object is
// destroyed. The image pool is emptied by jpeg_finish_decompress, after which DecodeBody still
// reads this struct.
void UseStreamSource(j_decompress_ptr cinfo, QLRecordReader* reader) {
    auto* source = static_cast<Source*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(Source)));
    source->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kBufferSize));
    source->pub.init_source = InitSource;
    source->pub.fill_input_buffer = FillInputBuffer;
    source->pub.skip_input_data = SkipInputData;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = TermSource;
    // An empty buffer makes the decoder's first read call FillInputBuffer.
    source->pub.bytes_in_buffer = 0;
    source->pub.next_input_byte = nullptr;
    source->reader = reader;
    source->startOfFile = true;
    source->ranDry = false;
    cinfo->src = &source->pub;
}

// ---------------------------------------------------------------- destination

struct Destination {
    jpeg_destination_mgr pub;
    QLFile* file;
    JOCTET* buffer;
};

// Called by jpeg_start_compress. The image pool is enough for the buffer, as the library calls
// TermDestination before it empties that pool.
void InitDestination(j_compress_ptr cinfo) {
    auto* destination = reinterpret_cast<Destination*>(cinfo->dest);
    destination->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kBufferSize));
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = kBufferSize;
}

// The library calls this when the buffer is full, so the whole block is written, whatever
// free_in_buffer says.
boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    auto* destination = reinterpret_cast<Destination*>(cinfo->dest);
    if (JFWRITE(destination->file, destination->buffer, kBufferSize) != kBufferSize) ERREXIT(cinfo, JERR_FILE_WRITE);
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = kBufferSize;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    auto* destination = reinterpret_cast<Destination*>(cinfo->dest);
    // The last block is usually partly filled: with 1000 bytes free, 3096 are written.
    const size_t count = kBufferSize - destination->pub.free_in_buffer;
    if (count > 0 && JFWRITE(destination->file, destination->buffer, count) != count) ERREXIT(cinfo, JERR_FILE_WRITE);
}

void UseStreamDestination(j_compress_ptr cinfo, QLFile* file) {
    auto* destination = static_cast<Destination*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(Destination)));
    destination->pub.init_destination = InitDestination;
    destination->pub.empty_output_buffer = EmptyOutputBuffer;
    destination->pub.term_destination = TermDestination;
    destination->file = file;
    destination->buffer = nullptr;
    cinfo->dest = &destination->pub;
}

// ---------------------------------------------------------------- coding

struct Decoded {
    uint32_t maxWidth = 0xFFFF;  // larger pictures are refused before decoding
    uint32_t maxHeight = 0xFFFF;
    bool tooLarge = false;
    uint8_t* pixels = nullptr;  // owned by the caller, also after a failure
    uint32_t width = 0;
    uint32_t height = 0;
    size_t left = 0;  // bytes read ahead of the end marker
    bool ranDry = false;
    char message[JMSG_LENGTH_MAX] = "";
};

// Between setjmp and a jump back only plain C state lives, so the jump
// skips no destructor; the work sits in these helpers to keep the frame
// that calls setjmp free of clobbered locals.
void DecodeBody(jpeg_decompress_struct& cinfo, QLRecordReader& reader, Decoded& result) {
    jpeg_create_decompress(&cinfo);
    UseStreamSource(&cinfo, &reader);
    jpeg_read_header(&cinfo, TRUE);
    // Checked on the header alone, before the decoder allocates its working memory. This is not a
    // library error: Decode answers true, and tooLarge tells the caller. A picture exactly at the
    // limit passes.
    if (cinfo.image_width > result.maxWidth || cinfo.image_height > result.maxHeight) {
        result.width = cinfo.image_width;
        result.height = cinfo.image_height;
        result.tooLarge = true;
        jpeg_destroy_decompress(&cinfo);
        return;
    }
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // Computed in 64 bits, as two 16-bit sides can exceed 32: 40000 x 40000 pixels need
    // 4,800,000,000 bytes and are refused below.
    const uint64_t size = uint64_t{cinfo.output_width} * cinfo.output_height * 3;
    if (cinfo.output_components != 3) ERREXIT(&cinfo, JERR_CONVERSION_NOTIMPL);
    if (cinfo.output_width > 0xFFFF || cinfo.output_height > 0xFFFF || size > std::numeric_limits<uint32_t>::max())
        ERREXIT1(&cinfo, JERR_IMAGE_TOO_BIG, 0xFFFF);
    result.width = cinfo.output_width;
    result.height = cinfo.output_height;
    // The non-throwing form turns a lack of memory into a library error, so it takes the same
    // cleanup path as the others.
    result.pixels = new (std::nothrow) uint8_t[size == 0 ? 1 : size];
    if (result.pixels == nullptr) ERREXIT(&cinfo, JERR_OUT_OF_MEMORY);
    const size_t rowBytes = size_t{cinfo.output_width} * 3;
    while (cinfo.output_scanline < cinfo.output_height) {
        // The library advances output_scanline as it delivers rows, so it also gives the position:
        // at a width of 100, row 2 starts at byte 600.
        JSAMPROW row = result.pixels + cinfo.output_scanline * rowBytes;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    // Reads on to the end marker, so only after this call does bytes_in_buffer count what lies
    // behind the JPEG.
    jpeg_finish_decompress(&cinfo);
    const auto* source = reinterpret_cast<Source*>(cinfo.src);
    result.left = source->pub.bytes_in_buffer;
    result.ranDry = source->ranDry;
    jpeg_destroy_decompress(&cinfo);
}

bool Decode(QLRecordReader& reader, Decoded& result) {
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    ErrorManager errors;
    // Comes before jpeg_create_decompress, which keeps the err pointer while clearing the rest; a
    // failure during creation then jumps back too.
    UseErrorManager(errors, *reinterpret_cast<jpeg_common_struct*>(&cinfo), &reader);
    if (setjmp(errors.jump) != 0) {
        // The message is copied out because the error manager dies with this frame. Pixels
        // allocated before the error stay in the result for the caller to delete.
        std::memcpy(result.message, errors.message, sizeof result.message);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    DecodeBody(cinfo, reader, result);
    return true;
}

void EncodeBody(jpeg_compress_struct& cinfo, QLFile& file, const uint8_t* pixels, uint32_t width, uint32_t height,
                int quality) {
    jpeg_create_compress(&cinfo);
    UseStreamDestination(&cinfo, &file);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; they also set the
    // quality tables, so jpeg_set_quality must follow.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Refuses a width or height of zero with an error, so an empty picture is not saved.
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = size_t{width} * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(pixels) + cinfo.next_scanline * rowBytes;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Flushes the last block through TermDestination, so a write error can still jump back from
    // here.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
}

// The message buffer must hold JMSG_LENGTH_MAX bytes. Blocks written before a failure are not
// taken back from the file.
bool Encode(QLFile& file, const uint8_t* pixels, uint32_t width, uint32_t height, int quality, char* message) {
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    ErrorManager errors;
    UseErrorManager(errors, *reinterpret_cast<jpeg_common_struct*>(&cinfo), nullptr);
    if (setjmp(errors.jump) != 0) {
        std::memcpy(message, errors.message, JMSG_LENGTH_MAX);
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    EncodeBody(cinfo, file, pixels, width, height, quality);
    return true;
}

}  // namespace

QLPictureJpeg::QLPictureJpeg() : mlQuality(kDefaultQuality) {}

bool QLPictureJpeg::LoadFromFile(const std::string& name) { return LoadNamed(name); }

bool QLPictureJpeg::SaveToFile(const std::string& name) { return SaveNamed(name); }

bool QLPictureJpeg::ReadRecord(QLRecordReader& reader, const std::string& name) {
    // The JPEG's length is known once it is decoded: the part covers the
    // rest of the record, and what follows the end marker is given back.
    QLRecordReader data(reader, PartName(name, "JPEG data"), reader.Left());
    Decoded result;
    // Zero keeps 65535, and larger limits are cut to it, so an accepted size fits the 16-bit width
    // and height below.
    if (mulMaxWidth != 0) result.maxWidth = std::min<uint32_t>(mulMaxWidth, 0xFFFF);
    if (mulMaxHeight != 0) result.maxHeight = std::min<uint32_t>(mulMaxHeight, 0xFFFF);
    const bool decoded = Decode(data, result);
    // Tested first because Decode answers true here. No pixels exist yet, so there are none to
    // delete.
    if (decoded && result.tooLarge)
        return data.Fail("a JPEG of %u x %u pixels, larger than the %u x %u it may be", result.width, result.height,
                         result.maxWidth, result.maxHeight);
    // A truncated JPEG may decode with a mere warning, its missing part filled in by the library;
    // ranDry is what gets it refused.
    if (!decoded || result.ranDry) {
        delete[] result.pixels;
        if (!decoded) return data.Fail("damaged JPEG: %s", result.message);
        return data.Fail("the JPEG data ends before its end marker");
    }
    musWidth = static_cast<uint16_t>(result.width);
    musHeight = static_cast<uint16_t>(result.height);
    mePixelFormat = QLPicturePixel::RGB24;
    musPitch = static_cast<uint16_t>(musWidth * 3);
    // The 32-bit product cannot overflow: DecodeBody refused sizes beyond that range.
    TakePixels(result.pixels, result.width * result.height * 3);
    // If the JPEG ends at byte 5000 of a 10000-byte record, two blocks were read, and 8192 - 5000
    // = 3192 bytes go back.
    return result.left == 0 || data.Unread(result.left);
}

bool QLPictureJpeg::SaveToStream(QLFile& file) {
    if (mePixelFormat != QLPicturePixel::RGB24) SetPixelFormat(QLPicturePixel::RGB24);
    // The format is tested again because the conversion may not have produced RGB24.
    if (mePixelFormat != QLPicturePixel::RGB24) {
        QLError(false, kSource, __LINE__, "Cannot save a picture of pixel format %u as JPEG",
                static_cast<unsigned>(mePixelFormat));
        return false;
    }
    // Encode reads width x 3 bytes for each row with no gaps, so a 100 x 50 picture needs 15000
    // bytes. A larger buffer is accepted and its excess ignored.
    if (uint64_t{musWidth} * musHeight * 3 > mulSize) {
        QLError(false, kSource, __LINE__, "Cannot save a %u x %u picture holding only %u bytes as JPEG", musWidth,
                musHeight, mulSize);
        return false;
    }
    char message[JMSG_LENGTH_MAX] = "";
    if (!Encode(file, mpData, musWidth, musHeight, mlQuality, message)) {
        QLError(false, kSource, __LINE__, "Cannot save a JPEG picture: %s", message);
        return false;
    }
    return true;
}
