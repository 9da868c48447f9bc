/*
 * Runs the Ogg film decoder over small films generated for each test and checks the pictures,
 * sound, times, log lines and end codes it gives back. MakeFilm writes a film to the test's folder
 * and reads its bytes back; FilmSource then serves those bytes through the read and seek
 * callbacks, and DecodeAll collects frames until the decoder reports something other than a ready
 * frame. Tests of damage first use SplitPages to find the Ogg pages, so that cuts and flipped
 * bytes land in a chosen header or body. The callbacks point into the FilmSource, so it is
 * declared before its decoder and outlives it.
 */
#include "platform/oggdecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "FilmWriter.h"
#include "LogCapture.h"
#include "TempFolder.h"

namespace {

// A film in memory behind the decoder's two callbacks.
struct FilmSource {
    Bytes bytes;
    // Stays between 0 and bytes.size(): Read clamps to what is left and Seek refuses targets
    // outside, so the subtraction in Read cannot wrap.
    size_t position = 0;
    size_t extra = 0;  // bytes handed out beyond what is asked
    // Counts calls to Seek, refused ones included.
    int seeks = 0;

    // At the end of the film this returns an empty vector, which is how the decoder learns that
    // there is no more data.
    std::vector<uint8_t> Read(unsigned count) {
        // With 100 bytes left, a request for 40 gives 40, or all 100 when extra is 9000.
        const size_t n = std::min(bytes.size() - position, size_t{count} + extra);
        std::vector<uint8_t> out(bytes.begin() + static_cast<ptrdiff_t>(position),
                                 bytes.begin() + static_cast<ptrdiff_t>(position + n));
        position += n;
        return out;
    }

    // Returns the new position, or -1 with the position unchanged when the target lies before the
    // start or past the end. The end itself is a valid target.
    int64_t Seek(oggdecoder::seekmode_t mode, int64_t offset) {
        ++seeks;
        const int64_t base = mode == oggdecoder::seek_start     ? 0
                             : mode == oggdecoder::seek_current ? static_cast<int64_t>(position)
                                                                : static_cast<int64_t>(bytes.size());
        const int64_t target = base + offset;
        if (target < 0 || target > static_cast<int64_t>(bytes.size())) return -1;
        position = static_cast<size_t>(target);
        return target;
    }

    // The lambda keeps a bare pointer to this object, so the source must not be moved or destroyed
    // while a decoder still holds the callback.
    oggdecoder::read_callback_t Reader() {
        return [this](unsigned count) { return Read(count); };
    }
    oggdecoder::seek_callback_t Seeker() {
        return [this](oggdecoder::seekmode_t mode, int64_t offset) { return Seek(mode, offset); };
    }
};

struct Decoded {
    // Holds the last value readframe returned; -1 means that no read was made.
    int result = -1;  // what ended the film
    std::vector<oggdecoder::frame_t> pictures;
    std::vector<oggdecoder::frame_t> sounds;
    size_t soundSamples = 0;  // per channel
};

// Reads until the decoder stops giving frames; a stuck decoder fails the test
// instead of hanging it.
Decoded DecodeAll(oggdecoder& decoder, int limit = 100000) {
    Decoded out;
    oggdecoder::frame_t frame;
    for (int i = 0; i < limit; ++i) {
        // The same frame object is handed in each time, so whatever should be kept has to be
        // copied or moved out before the next turn.
        out.result = decoder.readframe(frame);
        if (out.result != oggdecoder::kFrameReady) return out;
        if (frame.type == oggdecoder::kPicture) {
            out.pictures.push_back(frame);
        } else {
            EXPECT_EQ(frame.type, oggdecoder::kSound);
            // Sound is interleaved 16-bit samples, so bytes / 2 / channels gives samples per
            // channel: 4096 bytes in stereo are 1024.
            const size_t channels = static_cast<size_t>(frame.properties.at("numchannels"));
            out.soundSamples += frame.data.size() / 2 / channels;
            // The size was added up before this move, because the move may leave frame.data empty.
            out.sounds.push_back(std::move(frame));
        }
    }
    // Reached only after limit ready frames in a row; the result is then still kFrameReady, so a
    // caller's check of the end code fails as well.
    ADD_FAILURE() << "the decoder never reached the end";
    return out;
}

// Byte ranges of the Ogg pages of a film.
struct PageSpan {
    size_t start, size;
};

// Walks from page to page by the sizes in their headers and stops at the first place without a
// page signature. The segment table is read on trust, so the input should be a whole film as the
// writer made it, not a cut one.
std::vector<PageSpan> SplitPages(const Bytes& film) {
    std::vector<PageSpan> pages;
    size_t at = 0;
    while (at + 27 <= film.size() && std::memcmp(&film[at], "OggS", 4) == 0) {
        // Byte 26 of an Ogg page header counts the segments, and that many length bytes follow the
        // 27 fixed ones. Two segments of 255 and 10 bytes make a page of 27 + 2 + 265 = 294 bytes.
        const size_t segments = film[at + 26];
        size_t size = 27 + segments;
        for (size_t i = 0; i < segments; ++i) size += film[at + 27 + i];
        pages.push_back({at, size});
        at += size;
    }
    return pages;
}

class CinematicTest : public TempFolderTest {
protected:
    // Uses EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so do
    // not compile in a function that returns one. A failed write is reported and the test goes on.
    Bytes MakeFilm(const FilmOptions& options) {
        const std::string path = (mRoot / "film.ogv").string();
        std::string error;
        EXPECT_TRUE(FilmWriter::WriteTo(path, options, &error)) << error;
        Bytes bytes;
        EXPECT_TRUE(ReadFileBytes(path, bytes, &error)) << error;
        return bytes;
    }
};

// The index runs over the interleaved samples of all channels. The copy avoids reading an int16_t
// through a pointer into a byte buffer, which need not be aligned for it.
int16_t SampleAt(const oggdecoder::frame_t& frame, size_t index) {
    int16_t value;
    std::memcpy(&value, frame.data.data() + index * 2, 2);
    return value;
}

TEST_F(CinematicTest, GeneratedFilmGivesItsMovingPicturesAndItsTone) {
    FilmOptions options;  // 64 x 48, 12 frames at 25 fps, stereo 22050 Hz
    FilmSource source{MakeFilm(options)};
    oggdecoder decoder(source.Reader(), source.Seeker());
    Decoded film = DecodeAll(decoder);

    EXPECT_EQ(film.result, oggdecoder::kEndOfData);
    EXPECT_TRUE(decoder.hastheora());
    EXPECT_TRUE(decoder.hasvorbis());
    ASSERT_EQ(film.pictures.size(), 12u);
    // Starts below zero so that even a first time of 0 would pass the strictly rising check.
    int64_t previous = -1;
    for (size_t i = 0; i < film.pictures.size(); ++i) {
        const oggdecoder::frame_t& picture = film.pictures[i];
        const auto& p = picture.properties;
        EXPECT_EQ(p.at("numplanes"), 3);
        EXPECT_EQ(p.at("plane0width"), 64);
        EXPECT_EQ(p.at("plane0height"), 48);
        EXPECT_EQ(p.at("plane1width"), 32);
        EXPECT_EQ(p.at("plane2height"), 24);
        EXPECT_EQ(p.at("plane0offset"), 0);
        // The planes lie one after another. The height of 48 is already a multiple of 16, so no
        // padding rows come between them here.
        EXPECT_EQ(p.at("plane1offset"), 48 * p.at("plane0stride"));
        EXPECT_EQ(p.at("plane2offset"), p.at("plane1offset") + 24 * p.at("plane1stride"));
        // The buffer ends exactly with the last row of the third plane.
        EXPECT_EQ(picture.data.size(), static_cast<size_t>(p.at("plane2offset") + 24 * p.at("plane2stride")));
        EXPECT_GT(picture.time, previous);
        previous = picture.time;

        // The bright square's left edge on the middle row follows the writer.
        const uint8_t* row = picture.data.data() + 24 * p.at("plane0stride");
        // Takes the first pixel on the row brighter than 180. If there is none, find_if returns
        // row + 64 and the edge reads as 64. The two pixels of tolerance allow for lossy coding.
        const int edge = static_cast<int>(std::find_if(row, row + 64, [](uint8_t y) { return y > 180; }) - row);
        EXPECT_NEAR(edge, FilmWriter::SquareX(static_cast<int>(i), 64), 2) << "picture " << i;
    }
    // Theora stamps a picture with the end of its display time.
    EXPECT_EQ(film.pictures.back().time, 12 * 40000);

    ASSERT_FALSE(film.sounds.empty());
    EXPECT_EQ(film.sounds[0].properties.at("numchannels"), 2);
    EXPECT_EQ(film.sounds[0].properties.at("rate"), 22050);
    EXPECT_EQ(film.sounds[0].time, 0);
    // Twelve pictures at 25 a second last 0.48 s, which is 10584 samples per channel at 22050 Hz;
    // the sound may differ from that by up to 1024.
    EXPECT_NEAR(static_cast<double>(film.soundSamples), 12 * 22050 / 25.0, 1024);
    // The peak is taken over both channels. Samples are widened to int before abs, so -32768 has a
    // positive counterpart.
    int peak = 0;
    for (const auto& sound : film.sounds)
        for (size_t i = 0; i < sound.data.size() / 2; ++i) peak = std::max(peak, std::abs(int{SampleAt(sound, i)}));
    EXPECT_NEAR(peak, 16384, 3000);

    // The end stays the end.
    oggdecoder::frame_t frame;
    EXPECT_EQ(decoder.readframe(frame), oggdecoder::kEndOfData);
}

// Pictures the caller paints come out in Y'CbCr: left half red, right half
// white on a picture whose coded frame is rounded up.
TEST_F(CinematicTest, PaintedPicturesComeOutInTheirColours) {
    // 40 x 30 is not a multiple of 16 either way, so Theora codes a 48 x 32 frame and the decoder
    // has to give the visible part only.
    FilmOptions options;
    options.width = 40;
    options.height = 30;
    options.frames = 3;
    // The painter ignores the picture number, so all three pictures are the same.
    options.picture = [](int, std::vector<uint8_t>& rgb) {
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                uint8_t* p = &rgb[(static_cast<size_t>(y) * 40 + x) * 3];
                p[0] = 255;
                p[1] = p[2] = x < 20 ? 0 : 255;
            }
    };
    FilmSource source{MakeFilm(options)};
    oggdecoder decoder(source.Reader(), source.Seeker());
    Decoded film = DecodeAll(decoder);
    // Pictures that repeat the one before are coded as repeats.
    ASSERT_GE(film.pictures.size(), 1u);
    const oggdecoder::frame_t& picture = film.pictures[0];
    const auto& p = picture.properties;
    // Finds a byte by the plane's own offset and stride, since rows may be wider than the visible
    // picture. Coordinates are in the plane's pixels, so chroma ones are half the luma ones.
    auto plane = [&](int n, int x, int y) {
        const std::string k = "plane" + std::to_string(n);
        return int{picture.data[static_cast<size_t>(p.at(k + "offset") + y * p.at(k + "stride") + x)]};
    };
    // The points sit well away from the colour border at x = 20, where coding would blend the
    // halves. In video-range Y'CbCr pure red has a luma of about 16 + 65.5 = 81.5 and a Cr of 240;
    // white has 235 and a neutral 128.
    EXPECT_NEAR(plane(0, 5, 15), 82, 6) << "red's luma";
    EXPECT_NEAR(plane(2, 2, 7), 240, 8) << "red's Cr";
    EXPECT_NEAR(plane(0, 35, 15), 235, 6) << "white's luma";
    EXPECT_NEAR(plane(1, 17, 7), 128, 6) << "white's Cb";
}

TEST_F(CinematicTest, PlaneSizesFollowThePictureSize) {
    struct Case {
        int width, height;
        int chromaWidth, chromaHeight;
    };
    for (const Case c : {Case{640, 480, 320, 240}, Case{40, 30, 20, 15}}) {
        FilmOptions options;
        options.width = c.width;
        options.height = c.height;
        options.frames = 1;
        options.audio = false;
        FilmSource source{MakeFilm(options)};
        oggdecoder decoder(source.Reader(), source.Seeker());
        oggdecoder::frame_t frame;
        ASSERT_EQ(decoder.readframe(frame), oggdecoder::kFrameReady);
        ASSERT_EQ(frame.type, oggdecoder::kPicture);
        const auto& p = frame.properties;
        // Rounds up to whole 16-pixel blocks: 30 becomes 32, while 480 stays. Plane offsets count
        // these coded rows, so for the small picture the third plane starts after 32 luma rows and
        // 16 chroma rows, not after 30 and 15.
        const int frameHeight = (c.height + 15) & ~15;
        EXPECT_EQ(p.at("plane0width"), c.width);
        EXPECT_EQ(p.at("plane0height"), c.height);
        EXPECT_EQ(p.at("plane1width"), c.chromaWidth);
        EXPECT_EQ(p.at("plane1height"), c.chromaHeight);
        EXPECT_EQ(p.at("plane2width"), c.chromaWidth);
        EXPECT_EQ(p.at("plane2height"), c.chromaHeight);
        EXPECT_GE(p.at("plane0stride"), c.width);
        EXPECT_EQ(p.at("plane2offset"), frameHeight * p.at("plane0stride") + frameHeight / 2 * p.at("plane1stride"));
        // With one picture and no sound, the read after the picture must already be the end.
        EXPECT_EQ(decoder.readframe(frame), oggdecoder::kEndOfData);
    }
}

TEST_F(CinematicTest, SoundOnlyFilmGivesSoundThenTheEnd) {
    for (int channels : {1, 2}) {
        FilmOptions options;
        options.video = false;
        options.channels = channels;
        options.sampleRate = 44100;
        options.audioSeconds = 0.5;
        FilmSource source{MakeFilm(options)};
        oggdecoder decoder(source.Reader(), source.Seeker());
        Decoded film = DecodeAll(decoder);
        EXPECT_EQ(film.result, oggdecoder::kEndOfData);
        EXPECT_FALSE(decoder.hastheora());
        EXPECT_TRUE(film.pictures.empty());
        ASSERT_FALSE(film.sounds.empty());
        for (const auto& sound : film.sounds) {
            EXPECT_EQ(sound.properties.at("numchannels"), channels);
            // A frame never splits a sample group: its size is a multiple of 2 bytes in mono and
            // of 4 in stereo.
            EXPECT_EQ(sound.data.size() % (2 * static_cast<size_t>(channels)), 0u);
        }
        // All of the half second, the last block included.
        EXPECT_NEAR(static_cast<double>(film.soundSamples), 22050, 64) << channels << " channels";
    }
}

TEST_F(CinematicTest, LoudToneClipsToTheSampleRange) {
    FilmOptions options;
    options.video = false;
    options.channels = 1;
    // A peak of 1.5 times full scale is about 49150, more than 16 bits can hold, so the decoder
    // has to clamp it.
    options.toneAmplitude = 1.5;
    FilmSource source{MakeFilm(options)};
    oggdecoder decoder(source.Reader(), source.Seeker());
    Decoded film = DecodeAll(decoder);
    int16_t high = 0, low = 0;
    for (const auto& sound : film.sounds)
        for (size_t i = 0; i < sound.data.size() / 2; ++i) {
            high = std::max(high, SampleAt(sound, i));
            low = std::min(low, SampleAt(sound, i));
        }
    // Both limits must be met exactly; a tone that wrapped round or was scaled down would miss
    // them.
    EXPECT_EQ(high, 32767);
    EXPECT_EQ(low, -32768);
}

TEST_F(CinematicTest, StreamsWithoutTheoraOrVorbisGiveNothing) {
    Bytes noise(20000);
    // Computed rather than random, so each run feeds the decoder the same noise.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7919 >> 3);
    for (const Bytes& bytes : {Bytes{}, noise}) {
        FilmSource source{bytes};
        oggdecoder decoder(source.Reader(), source.Seeker());
        oggdecoder::frame_t frame;
        EXPECT_EQ(decoder.readframe(frame), oggdecoder::kNoStreams);
        // Asking again must give the same answer.
        EXPECT_EQ(decoder.readframe(frame), oggdecoder::kNoStreams);
    }
    // No callbacks at all.
    oggdecoder empty(nullptr, nullptr);
    oggdecoder::frame_t frame;
    EXPECT_EQ(empty.readframe(frame), oggdecoder::kNoStreams);
}

TEST_F(CinematicTest, TruncatedFilmsEndCleanly) {
    FilmOptions options;
    options.frames = 8;
    const Bytes whole = MakeFilm(options);
    const std::vector<PageSpan> pages = SplitPages(whole);
    // The cuts below index pages[2], so a shorter film has to stop the test here.
    ASSERT_GT(pages.size(), 4u);
    // Cuts inside the first page, inside the headers, mid-way and just
    // short of the end.
    for (size_t cut : {size_t{40}, pages[2].start + 10, whole.size() / 2, whole.size() - 7}) {
        FilmSource source{Bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut))};
        oggdecoder decoder(source.Reader(), source.Seeker());
        Decoded film = DecodeAll(decoder);
        // Which end code comes depends on whether the headers survived the cut: without them there
        // are no streams, with them the film just ends early.
        EXPECT_TRUE(film.result == oggdecoder::kEndOfData || film.result == oggdecoder::kNoStreams) << cut;
        EXPECT_LE(film.pictures.size(), 8u);
        // Seven bytes short spoils only the last page, so at most one of the eight pictures may be
        // lost.
        if (cut == whole.size() - 7) {
            EXPECT_GE(film.pictures.size(), 7u);
        }
    }
}

// A film cut inside its codec headers says where the headers ran out, in
// the engine's form of a read that ran out: the page that did not come
// whole, the bytes it wants and those left of it.
TEST_F(CinematicTest, AFilmCutInItsHeadersSaysWhere) {
    const Bytes whole = MakeFilm(FilmOptions{});
    const std::vector<PageSpan> pages = SplitPages(whole);
    const PageSpan page = pages[2];
    // Length of the page's header with its segment table, the point from which the whole page size
    // is known.
    const size_t header = 27 + whole[page.start + 26];
    // Builds the start of the expected line; the offset is where the incomplete page begins, not
    // where the film was cut.
    auto at = [](const PageSpan& cut) { return "film.ogv, codec headers, offset " + std::to_string(cut.start) + ": "; };
    struct Case {
        // Until the fixed 27 bytes of a page header are there, its size is unknown and 27 is what
        // is wanted. Once the segment table is in too, the wanted number is the full page size, as
        // in the case with header + 5 bytes left.
        size_t cut;
        std::string line;
    };
    // The first two pages begin the picture's and the sound's streams.
    for (const Case& c : {Case{pages[0].start + 10, at(pages[0]) + "27 bytes wanted, 10 left"},
                          Case{0, at(pages[0]) + "27 bytes wanted, 0 left"},
                          Case{pages[1].start + 20, at(pages[1]) + "27 bytes wanted, 20 left"},
                          Case{page.start + 10, at(page) + "27 bytes wanted, 10 left"},
                          Case{page.start + 20, at(page) + "27 bytes wanted, 20 left"},
                          Case{page.start + header + 5, at(page) + std::to_string(page.size) + " bytes wanted, " +
                                                            std::to_string(header + 5) + " left"},
                          Case{page.start, at(page) + "27 bytes wanted, 0 left"}}) {
        SCOPED_TRACE(c.cut);
        FilmSource source{Bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(c.cut))};
        // Made before the decoder so that nothing it logs is missed.
        LogCapture log;
        // The third argument is the name that the log line starts with.
        oggdecoder decoder(source.Reader(), source.Seeker(), "film.ogv");
        oggdecoder::frame_t frame;
        EXPECT_EQ(decoder.readframe(frame), oggdecoder::kNoStreams);
        // Exactly one line: the cut must not be reported twice.
        EXPECT_EQ(log.Count(c.line), 1u) << testing::PrintToString(log.Lines());
    }
}

TEST_F(CinematicTest, DamagedDataPagesAreSkipped) {
    FilmOptions options;
    options.frames = 10;
    Bytes film = MakeFilm(options);
    const std::vector<PageSpan> pages = SplitPages(film);
    // Scribble over the body of every third page after the headers.
    for (size_t i = 6; i < pages.size(); i += 3)
        for (size_t b = pages[i].start + 30; b < pages[i].start + pages[i].size; b += 5) film[b] ^= 0x5A;
    // The stored checksums no longer match the altered bytes, so libogg drops those pages and the
    // decoder sees gaps. Pictures may be lost, which is why only the upper limit of ten is checked
    // below.
    FilmSource source{film};
    oggdecoder decoder(source.Reader(), source.Seeker());
    Decoded decoded = DecodeAll(decoder);
    EXPECT_EQ(decoded.result, oggdecoder::kEndOfData);
    EXPECT_LE(decoded.pictures.size(), 10u);
}

// The pages are: Theora first header, Vorbis first header, the other Theora
// headers, the other Vorbis headers, then data. A header error ends the
// header search; a stream left without all three headers is not decoded.
TEST_F(CinematicTest, StreamsWithBrokenHeadersAreLeftOut) {
    const Bytes whole = MakeFilm(FilmOptions{});
    const std::vector<PageSpan> pages = SplitPages(whole);
    ASSERT_GT(pages.size(), 4u);
    struct Case {
        size_t page;
        bool keepChecksum;  // false: the page is dropped; true: its packet is refused
        bool theora, vorbis;
    };
    // A dropped Theora page leaves a gap that shows only at the next Theora
    // page, after the Vorbis headers are in: the sound still plays.
    for (const Case c : {Case{2, false, false, true}, Case{2, true, false, false}, Case{3, false, true, false},
                         Case{3, true, true, false}}) {
        Bytes film = whole;
        const PageSpan span = pages[c.page];
        // The body starts after the 27 fixed bytes and the segment table.
        const size_t body = span.start + 27 + film[span.start + 26];
        film[body + 2] ^= 0xFF;  // inside the first packet's codec magic
        // With a fresh checksum libogg accepts the page, and the codec itself meets the bad
        // packet; without it libogg drops the page before the codec sees it.
        if (c.keepChecksum) {
            // The pointers go into film, so ogg_page_checksum_set writes the new checksum straight
            // into the bytes to be decoded.
            ogg_page page;
            page.header = &film[span.start];
            page.header_len = static_cast<long>(body - span.start);
            page.body = &film[body];
            page.body_len = static_cast<long>(span.start + span.size - body);
            ogg_page_checksum_set(&page);
        }
        FilmSource source{film};
        oggdecoder decoder(source.Reader(), source.Seeker());
        Decoded decoded = DecodeAll(decoder);
        SCOPED_TRACE(testing::Message() << "page " << c.page << " checksum kept " << c.keepChecksum);
        // A refused packet on page 2 ends the search before the Vorbis headers on page 3 are read,
        // so both streams are lost. A bad page 3 comes after Theora is complete and costs only the
        // sound.
        EXPECT_EQ(decoder.hastheora(), c.theora);
        EXPECT_EQ(decoder.hasvorbis(), c.vorbis);
        EXPECT_EQ(decoded.pictures.size(), c.theora ? 12u : 0u);
        EXPECT_EQ(decoded.sounds.empty(), !c.vorbis);
        EXPECT_EQ(decoded.result, c.theora || c.vorbis ? oggdecoder::kEndOfData : oggdecoder::kNoStreams);
    }
}

// What the decoder says of a film's streams goes through the program's log,
// where a log file keeps it among the lines around it; nothing waits in
// standard output's buffer until the exit.
TEST_F(CinematicTest, StreamLinesAndHeaderErrorsGoToTheLog) {
    const Bytes whole = MakeFilm(FilmOptions{});
    Bytes broken = whole;
    // Page 3 holds the remaining Vorbis headers; the Theora ones are already in by then.
    const PageSpan vorbisHeaders = SplitPages(whole)[3];
    const size_t body = vorbisHeaders.start + 27 + broken[vorbisHeaders.start + 26];
    broken[body + 2] ^= 0xFF;
    ogg_page page;
    page.header = &broken[vorbisHeaders.start];
    page.header_len = static_cast<long>(body - vorbisHeaders.start);
    page.body = &broken[body];
    page.body_len = static_cast<long>(vorbisHeaders.start + vorbisHeaders.size - body);
    // Renewed so that the page gets past libogg and the error comes from the Vorbis header parser.
    ogg_page_checksum_set(&page);
    struct Case {
        const Bytes* film;
        const char* line;
        SDL_LogPriority priority;
    };
    for (const Case& c : {Case{&whole, "is Theora 64x48 25.00 fps 4:2:0 video", SDL_LOG_PRIORITY_INFO},
                          Case{&whole, "is Vorbis 2 channel 22050 Hz audio", SDL_LOG_PRIORITY_INFO},
                          Case{&broken, "Error parsing Vorbis stream headers", SDL_LOG_PRIORITY_WARN}}) {
        SCOPED_TRACE(c.line);
        FilmSource source{*c.film};
        LogCapture log;
        // Has to be paired with GetCapturedStdout in each round, as gtest allows only one capture
        // of standard output at a time.
        testing::internal::CaptureStdout();
        oggdecoder decoder(source.Reader(), source.Seeker());
        oggdecoder::frame_t frame;
        // Holds for the broken film too, because its pictures can still be decoded.
        EXPECT_EQ(decoder.readframe(frame), oggdecoder::kFrameReady);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_GE(log.Count(c.line), 1u) << testing::PrintToString(log.Lines());
        // Works both ways: the whole film must log no warning, and the broken one at least one.
        EXPECT_EQ(log.CountAtLeast(SDL_LOG_PRIORITY_WARN) > 0, c.priority == SDL_LOG_PRIORITY_WARN);
    }
}

TEST_F(CinematicTest, ReaderThatHandsOutTooMuchCannotOverflow) {
    FilmSource source{MakeFilm(FilmOptions{})};
    // Reads return up to 9000 bytes more than asked, still bounded by the film's end. The source
    // moves past the surplus, so if the decoder does not keep it the film has holes; either end
    // code is therefore accepted.
    source.extra = 9000;
    oggdecoder decoder(source.Reader(), source.Seeker());
    Decoded film = DecodeAll(decoder);
    EXPECT_TRUE(film.result == oggdecoder::kEndOfData || film.result == oggdecoder::kNoStreams);
}

TEST_F(CinematicTest, WithoutSeekingTheFirstPicturesAreKept) {
    FilmSource seekable{MakeFilm(FilmOptions{})};
    oggdecoder rewinding(seekable.Reader(), seekable.Seeker());
    Decoded withSeek = DecodeAll(rewinding);
    // One seek is made for the whole film.
    EXPECT_EQ(seekable.seeks, 1);

    // Only the bytes are copied; the position starts at 0 again, although the first source has
    // been read through.
    FilmSource forwardOnly{seekable.bytes};
    oggdecoder straight(forwardOnly.Reader(), nullptr);
    Decoded withoutSeek = DecodeAll(straight);
    ASSERT_EQ(withoutSeek.pictures.size(), withSeek.pictures.size());
    for (size_t i = 0; i < withSeek.pictures.size(); ++i) {
        // Times are the ends of display: 40000 for the first picture and 480000 for the twelfth.
        EXPECT_EQ(withSeek.pictures[i].time, static_cast<int64_t>(i + 1) * 40000) << i;
        EXPECT_EQ(withoutSeek.pictures[i].time, withSeek.pictures[i].time) << i;
    }
    // The first picture is the one that would go missing or change if data read during the header
    // search were thrown away.
    EXPECT_EQ(withoutSeek.pictures[0].data, withSeek.pictures[0].data);
    EXPECT_EQ(withoutSeek.soundSamples, withSeek.soundSamples);
}

TEST_F(CinematicTest, ResetPlaysTheFilmAgain) {
    FilmSource source{MakeFilm(FilmOptions{})};
    oggdecoder decoder(source.Reader(), source.Seeker());
    Decoded first = DecodeAll(decoder);
    // The first pass has moved the source forward and only Seek can take it back, so playing again
    // depends on the seek callback.
    decoder.reset();
    Decoded second = DecodeAll(decoder);
    ASSERT_EQ(second.pictures.size(), first.pictures.size());
    for (size_t i = 0; i < first.pictures.size(); ++i) EXPECT_EQ(second.pictures[i].time, first.pictures[i].time) << i;
    EXPECT_EQ(second.soundSamples, first.soundSamples);
    // Later pictures build on earlier ones, so an equal last picture shows that nothing stale from
    // the first pass leaked in.
    EXPECT_EQ(second.pictures.back().data, first.pictures.back().data);

    // Terminated early, and again by the destructor: nothing is freed twice.
    decoder.terminate();
    decoder.terminate();
    oggdecoder::frame_t frame;
    // A terminated decoder does not start again by itself, although its source is still there.
    EXPECT_EQ(decoder.readframe(frame), oggdecoder::kNoStreams);
}

TEST_F(CinematicTest, CallbacksCanBeReplaced) {
    FilmSource source{MakeFilm(FilmOptions{})};
    oggdecoder decoder(nullptr, nullptr);
    // Set before the first readframe, so the search for streams already uses the new callbacks.
    decoder.setcallbacks(source.Reader(), source.Seeker());
    Decoded film = DecodeAll(decoder);
    EXPECT_EQ(film.pictures.size(), 12u);
}

}  // namespace
