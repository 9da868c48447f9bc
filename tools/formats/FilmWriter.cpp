/*
 * Encodes a short Ogg film in memory and can write it to disk. Build checks the options, sends the
 * frames from DrawFrame through Theora and a sine tone through Vorbis, and lets CollectPages cut
 * each stream into pages stamped with a time. Header pages go out first, in the order Ogg
 * requires, and the data pages of both streams are then merged by time. TheoraParts and
 * VorbisParts own the library state, so an early return releases it too.
 */
#include "FilmWriter.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// A finished page copied out of libogg, with the time in seconds that decides its place in the
// merge.
struct TimedPage {
    double time;
    Bytes bytes;
};

void AppendPage(Bytes& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Pages of one stream with the time at which their last packet ends; a page
// that ends no packet takes the time of the page before it.
template <class Time>
void CollectPages(ogg_stream_state& stream, bool flush, std::vector<TimedPage>& pages, Time timeOf) {
    ogg_page page;
    // Flushing forces out whatever packets are waiting, while pageout holds them back until a page
    // is reasonably full.
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        const ogg_int64_t granule = ogg_page_granulepos(&page);
        double time = pages.empty() ? 0.0 : pages.back().time;
        // Ogg gives a page on which no packet ends the granule position -1, which has no time of
        // its own.
        if (granule >= 0) time = timeOf(granule);
        Bytes bytes;
        // The page points into the stream's own buffers, which later calls reuse, so its bytes are
        // copied at once.
        AppendPage(bytes, page);
        pages.push_back({time, std::move(bytes)});
    }
}

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// Build can return before the encoder or the stream exists, so the encoder starts as null and
// streamOpen tells the destructor whether there is a stream to clear.
struct TheoraParts {
    th_info info;
    th_comment comment;
    th_enc_ctx* encoder = nullptr;
    ogg_stream_state stream;
    bool streamOpen = false;

    TheoraParts() {
        th_info_init(&info);
        th_comment_init(&comment);
    }
    ~TheoraParts() {
        if (streamOpen) ogg_stream_clear(&stream);
        th_encode_free(encoder);
        th_comment_clear(&comment);
        th_info_clear(&info);
    }
};

struct VorbisParts {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    bool dspOpen = false;
    ogg_stream_state stream;
    bool streamOpen = false;

    VorbisParts() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~VorbisParts() {
        if (streamOpen) ogg_stream_clear(&stream);
        // The block and the dsp state refer to the info they were set up from, so they are cleared
        // before it.
        if (dspOpen) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
};

// The caller's picture in studio-range Y'CbCr (BT.601); the frame's
// rounding beyond the picture repeats its last row and column.
void ConvertFrame(int index, const FilmOptions& o, const th_info& info, std::vector<uint8_t>& y,
                  std::vector<uint8_t>& cb, std::vector<uint8_t>& cr) {
    const int fw = static_cast<int>(info.frame_width), fh = static_cast<int>(info.frame_height);
    // A fresh zeroed buffer for each frame means that pixels the callback leaves alone come out
    // black, not as remains of the previous picture.
    std::vector<uint8_t> rgb(static_cast<size_t>(o.width) * o.height * 3, 0);
    o.picture(index, rgb);
    auto at = [&](int col, int row) {
        // With a picture 50 wide in a frame of 64, columns 50 to 63 all read column 49.
        const size_t i = (static_cast<size_t>(std::min(row, o.height - 1)) * o.width + std::min(col, o.width - 1)) * 3;
        return std::array<double, 3>{double(rgb[i]), double(rgb[i + 1]), double(rgb[i + 2])};
    };
    for (int row = 0; row < fh; ++row)
        for (int col = 0; col < fw; ++col) {
            const auto [r, g, b] = at(col, row);
            // White gives 16 + 219.859 * 255 / 256, which rounds to 235, and black gives 16, so
            // luma stays in range without a clamp.
            y[static_cast<size_t>(row) * fw + col] =
                static_cast<uint8_t>(std::lround(16.0 + (65.738 * r + 129.057 * g + 25.064 * b) / 256.0));
        }
    for (int row = 0; row < fh / 2; ++row)
        for (int col = 0; col < fw / 2; ++col) {
            // A 4:2:0 chroma sample covers two by two pixels, so their mean colour is what gets
            // converted.
            double r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const auto p = at(col * 2 + dx, row * 2 + dy);
                    r += p[0] / 4;
                    g += p[1] / 4;
                    b += p[2] / 4;
                }
            const size_t i = static_cast<size_t>(row) * (fw / 2) + col;
            // The three factors add up to zero, so any grey gives exactly 128. Pure blue reaches
            // 240, the upper limit.
            cb[i] = static_cast<uint8_t>(std::clamp(std::lround(128.0 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256.0), 16L, 240L));
            cr[i] = static_cast<uint8_t>(std::clamp(std::lround(128.0 + (112.439 * r - 94.154 * g - 18.285 * b) / 256.0), 16L, 240L));
        }
}

// Fills the three planes for one frame, handing over to ConvertFrame when the caller paints the
// pictures. The planes must already have the coded frame's size, with chroma halved both ways.
void DrawFrame(int index, const FilmOptions& o, const th_info& info, std::vector<uint8_t>& y,
               std::vector<uint8_t>& cb, std::vector<uint8_t>& cr) {
    if (o.picture) return ConvertFrame(index, o, info, y, cb, cr);
    const int fw = static_cast<int>(info.frame_width), fh = static_cast<int>(info.frame_height);
    const int size = FilmWriter::SquareSize(o.width, o.height);
    const int sx = FilmWriter::SquareX(index, o.width);
    const int sy = (o.height - size) / 2;
    for (int row = 0; row < fh; ++row)
        for (int col = 0; col < fw; ++col) {
            const bool inSquare = col >= sx && col < sx + size && row >= sy && row < sy + size;
            // The gradient adds at most 79 across and 19 down, so it never passes 114 and the
            // square at 235 stands out clearly.
            y[static_cast<size_t>(row) * fw + col] =
                inSquare ? 235 : static_cast<uint8_t>(16 + (col * 80) / std::max(1, fw) + (row * 20) / std::max(1, fh));
        }
    for (int row = 0; row < fh / 2; ++row)
        for (int col = 0; col < fw / 2; ++col) {
            // Chroma is decided by the top left pixel of each two by two group. SquareX and
            // SquareSize return even numbers, so the square's left and right edges fall between
            // chroma samples.
            const bool inSquare = col * 2 >= sx && col * 2 < sx + size && row * 2 >= sy && row * 2 < sy + size;
            cb[static_cast<size_t>(row) * (fw / 2) + col] = inSquare ? 90 : 128;
            cr[static_cast<size_t>(row) * (fw / 2) + col] = inSquare ? 240 : 128;
        }
}

}  // namespace

int FilmWriter::SquareSize(int width, int height) { return std::max(4, (std::min(width, height) / 4) & ~1); }

// The height is not known here, so the span leaves room for the largest square this width allows;
// the real one is no larger and stays inside the picture. At width 64 the span is 48 and the step
// 4, so frame 11 starts at 44 and frame 12 wraps to 0.
int FilmWriter::SquareX(int index, int width) {
    const int span = std::max(1, width - SquareSize(width, width));
    const int step = std::max(2, (width / 16) & ~1);
    return ((index * step) % span) & ~1;
}

// The output is emptied at once and filled only after all encoding has succeeded, so a failure
// leaves it empty.
bool FilmWriter::Build(const FilmOptions& o, Bytes& out, std::string* error) {
    out.clear();
    if (!o.video && !o.audio) return Fail(error, "a film needs pictures or sound");
    if (o.video && (o.width < 16 || o.height < 16 || o.width > 4096 || o.height > 4096 || (o.width & 1) ||
                    (o.height & 1)))
        return Fail(error, "picture size must be even and between 16 and 4096");
    if (o.video && (o.frames < 1 || o.fpsNumerator < 1 || o.fpsDenominator < 1))
        return Fail(error, "need at least one frame and a positive frame rate");
    if (o.audio && (o.channels < 1 || o.channels > 2 || o.sampleRate < 8000 || o.sampleRate > 48000))
        return Fail(error, "sound must have 1 or 2 channels at 8000-48000 Hz");

    TheoraParts theora;
    VorbisParts vorbis;
    std::vector<TimedPage> headerPages, videoPages, audioPages;
    ogg_packet packet;

    if (o.video) {
        th_info& ti = theora.info;
        // Theora codes whole macroblocks of 16 by 16 pixels, so a width of 50 becomes 64. The
        // picture fields keep the true size, which is the part a player shows.
        ti.frame_width = static_cast<ogg_uint32_t>((o.width + 15) & ~15);
        ti.frame_height = static_cast<ogg_uint32_t>((o.height + 15) & ~15);
        ti.pic_width = static_cast<ogg_uint32_t>(o.width);
        ti.pic_height = static_cast<ogg_uint32_t>(o.height);
        ti.pic_x = 0;
        ti.pic_y = 0;
        ti.fps_numerator = static_cast<ogg_uint32_t>(o.fpsNumerator);
        ti.fps_denominator = static_cast<ogg_uint32_t>(o.fpsDenominator);
        ti.aspect_numerator = 1;
        ti.aspect_denominator = 1;
        ti.colorspace = TH_CS_UNSPECIFIED;
        ti.pixel_fmt = TH_PF_420;
        // A target bitrate of zero makes the encoder work to the quality setting instead.
        ti.target_bitrate = 0;
        ti.quality = std::clamp(o.quality, 0, 63);
        // Six bits of the granule position count the frames since the last keyframe, which limits
        // keyframes to 64 frames apart.
        ti.keyframe_granule_shift = 6;
        theora.encoder = th_encode_alloc(&ti);
        if (theora.encoder == nullptr) return Fail(error, "the Theora encoder refused the picture settings");
        // Picks the highest speed level the encoder offers, trading compression for time; if the
        // query fails, the default stays.
        int level = 0;
        if (th_encode_ctl(theora.encoder, TH_ENCCTL_GET_SPLEVEL_MAX, &level, sizeof level) == 0)
            th_encode_ctl(theora.encoder, TH_ENCCTL_SET_SPLEVEL, &level, sizeof level);
        // The serial number tells the multiplexed streams apart, so it must differ from the one
        // given to the Vorbis stream.
        ogg_stream_init(&theora.stream, 0x7401);
        theora.streamOpen = true;
        // Takes only the first header packet, and the flush below gives it a page to itself. The
        // other Theora headers must wait until Vorbis has placed its own first page.
        if (th_encode_flushheader(theora.encoder, &theora.comment, &packet) <= 0)
            return Fail(error, "the Theora encoder gave no header");
        ogg_stream_packetin(&theora.stream, &packet);
        CollectPages(theora.stream, true, headerPages, [](ogg_int64_t) { return 0.0; });
    }
    if (o.audio) {
        if (vorbis_encode_init_vbr(&vorbis.info, o.channels, o.sampleRate, 0.3f) != 0)
            return Fail(error, "the Vorbis encoder refused the sound settings");
        vorbis_analysis_init(&vorbis.dsp, &vorbis.info);
        vorbis_block_init(&vorbis.dsp, &vorbis.block);
        // Set only once both the dsp state and the block are initialised, since the destructor
        // clears them together.
        vorbis.dspOpen = true;
        ogg_stream_init(&vorbis.stream, 0x7602);
        vorbis.streamOpen = true;
        ogg_packet identification, comment, codebooks;
        vorbis_analysis_headerout(&vorbis.dsp, &vorbis.comment, &identification, &comment, &codebooks);
        ogg_stream_packetin(&vorbis.stream, &identification);
        CollectPages(vorbis.stream, true, headerPages, [](ogg_int64_t) { return 0.0; });
        // These two packets stay queued in the stream until the remaining Theora headers have been
        // paged.
        ogg_stream_packetin(&vorbis.stream, &comment);
        ogg_stream_packetin(&vorbis.stream, &codebooks);
    }
    // Every stream's first page before any other, then the other headers.
    if (o.video) {
        // The encoder has to hand over all its headers before it is given a frame; zero means none
        // are left.
        while (th_encode_flushheader(theora.encoder, &theora.comment, &packet) > 0)
            ogg_stream_packetin(&theora.stream, &packet);
        CollectPages(theora.stream, true, headerPages, [](ogg_int64_t) { return 0.0; });
    }
    // Flushing closes the header pages, so the first sound packet starts on a fresh page, as the
    // Vorbis mapping for Ogg demands.
    if (o.audio) CollectPages(vorbis.stream, true, headerPages, [](ogg_int64_t) { return 0.0; });

    if (o.video) {
        const th_info& ti = theora.info;
        const size_t lumaSize = size_t{ti.frame_width} * ti.frame_height;
        std::vector<uint8_t> y(lumaSize), cb(lumaSize / 4), cr(lumaSize / 4);
        auto timeOf = [&](ogg_int64_t granule) { return th_granule_time(theora.encoder, granule); };
        for (int i = 0; i < o.frames; ++i) {
            DrawFrame(i, o, ti, y, cb, cr);
            th_ycbcr_buffer planes;
            planes[0] = {static_cast<int>(ti.frame_width), static_cast<int>(ti.frame_height),
                         static_cast<int>(ti.frame_width), y.data()};
            for (int p = 1; p < 3; ++p)
                planes[p] = {static_cast<int>(ti.frame_width / 2), static_cast<int>(ti.frame_height / 2),
                             static_cast<int>(ti.frame_width / 2), p == 1 ? cb.data() : cr.data()};
            if (th_encode_ycbcr_in(theora.encoder, planes) != 0) return Fail(error, "the Theora encoder refused a picture");
            // Tells the encoder that no frame follows, so that it marks its final packet as the
            // end of the stream.
            const int last = i == o.frames - 1;
            while (th_encode_packetout(theora.encoder, last, &packet) > 0)
                ogg_stream_packetin(&theora.stream, &packet);
            CollectPages(theora.stream, false, videoPages, timeOf);
        }
        CollectPages(theora.stream, true, videoPages, timeOf);
    }

    if (o.audio) {
        // With pictures the tone takes their length: 12 frames at 25 per second last 0.48 seconds,
        // which is 10584 samples at 22050 Hz. At least one sample is always written.
        const double seconds =
            o.video ? static_cast<double>(o.frames) * o.fpsDenominator / o.fpsNumerator : o.audioSeconds;
        const long total = std::max(1L, std::lround(seconds * o.sampleRate));
        auto timeOf = [&](ogg_int64_t granule) { return vorbis_granule_time(&vorbis.dsp, granule); };
        // Called after each write to turn the blocks that are ready, perhaps none, into packets.
        // Analysis gets no packet to fill because the bitrate manager collects the blocks and
        // hands the packets out.
        auto drain = [&] {
            while (vorbis_analysis_blockout(&vorbis.dsp, &vorbis.block) == 1) {
                vorbis_analysis(&vorbis.block, nullptr);
                vorbis_bitrate_addblock(&vorbis.block);
                while (vorbis_bitrate_flushpacket(&vorbis.dsp, &packet))
                    ogg_stream_packetin(&vorbis.stream, &packet);
            }
            CollectPages(vorbis.stream, false, audioPages, timeOf);
        };
        const double step = 2.0 * std::numbers::pi * o.toneHz / o.sampleRate;
        for (long done = 0; done < total;) {
            // The last chunk takes what is left: 10584 samples make ten chunks of 1024 and one of
            // 344.
            const int chunk = static_cast<int>(std::min(1024L, total - done));
            float** buffer = vorbis_analysis_buffer(&vorbis.dsp, chunk);
            for (int i = 0; i < chunk; ++i) {
                // The phase comes from the sample's number in the whole tone, so the wave runs on
                // without a jump between chunks.
                const float value = static_cast<float>(o.toneAmplitude * std::sin(step * static_cast<double>(done + i)));
                for (int c = 0; c < o.channels; ++c) buffer[c][i] = value;
            }
            vorbis_analysis_wrote(&vorbis.dsp, chunk);
            done += chunk;
            drain();
        }
        // Writing zero samples declares the end of the sound, which lets the encoder release its
        // last blocks; without it the tail would stay inside.
        vorbis_analysis_wrote(&vorbis.dsp, 0);
        drain();
        CollectPages(vorbis.stream, true, audioPages, timeOf);
    }

    for (const TimedPage& page : headerPages) out.insert(out.end(), page.bytes.begin(), page.bytes.end());
    // Interleave by time, pictures first on a tie.
    size_t v = 0, a = 0;
    while (v < videoPages.size() || a < audioPages.size()) {
        // Only the front pages are compared, so each stream keeps its own order, and once one list
        // runs out the other supplies the rest.
        const bool takeVideo =
            a == audioPages.size() || (v < videoPages.size() && videoPages[v].time <= audioPages[a].time);
        const Bytes& bytes = takeVideo ? videoPages[v++].bytes : audioPages[a++].bytes;
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return true;
}

bool FilmWriter::WriteTo(const std::string& path, const FilmOptions& options, std::string* error) {
    Bytes bytes;
    std::string problem;
    // Build's messages lack the path, so it is added here; WriteFileBytes puts it in its own.
    if (!Build(options, bytes, &problem)) return Fail(error, path + ": " + problem);
    return WriteFileBytes(path, bytes, error);
}
