#include "platform/oggdecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <SDL.h>

oggdecoder::oggdecoder(read_callback_t read, seek_callback_t seek, std::string name)
    : read_cb(std::move(read)), seek_cb(std::move(seek)), name(std::move(name)) {}

oggdecoder::~oggdecoder() { terminate(); }

void oggdecoder::setcallbacks(read_callback_t read, seek_callback_t seek) {
    read_cb = std::move(read);
    seek_cb = std::move(seek);
}

int oggdecoder::buffer_data(ogg_sync_state* sync) {
    if (!read_cb) return 0;
    std::vector<uint8_t> bytes = read_cb(kReadSize);
    // The sync buffer is only as big as what was asked for.
    const size_t count = std::min<size_t>(bytes.size(), kReadSize);
    if (count == 0) return 0;
    char* buffer = ogg_sync_buffer(sync, static_cast<long>(count));
    if (buffer == nullptr) return 0;
    std::memcpy(buffer, bytes.data(), count);
    ogg_sync_wrote(sync, static_cast<long>(count));
    position += static_cast<int64_t>(count);
    return static_cast<int>(count);
}

int oggdecoder::queue_page(ogg_page* page) {
    if (theora_p) ogg_stream_pagein(&to, page);
    if (vorbis_p) ogg_stream_pagein(&vo, page);
    return 0;
}

bool oggdecoder::rewind() {
    if (!seek_cb || seek_cb(seek_start, 0) < 0) return false;
    position = 0;
    return true;
}

void oggdecoder::droptheora() {
    ogg_stream_clear(&to);
    theora_p = 0;
}

void oggdecoder::dropvorbis() {
    ogg_stream_clear(&vo);
    vorbis_p = 0;
}

void oggdecoder::init() {
    if (initialised) return;
    initialised = true;

    ogg_sync_init(&oy);
    vorbis_info_init(&vi);
    vorbis_comment_init(&vc);
    th_comment_init(&tc);
    th_info_init(&ti);
    stateflag = false;
    ts = nullptr;

    identify_streams();
    read_headers();

    // A stream whose headers did not all arrive cannot be decoded.
    if (theora_p && theora_p < 3) droptheora();
    if (vorbis_p && vorbis_p < 3) dropvorbis();

    start_theora();
    th_setup_free(ts);
    ts = nullptr;

    start_vorbis();
    restart_after_headers();
}

// Identify the streams from the pages that begin them.
void oggdecoder::identify_streams() {
    while (!stateflag) {
        if (buffer_data(&oy) == 0) {
            // Cut before any stream began: the headers never come, and
            // read_headers has none to wait for.
            if (!theora_p && !vorbis_p) report_cut_headers();
            break;
        }
        int got;
        while ((got = ogg_sync_pageout(&oy, &og)) != 0) {
            if (got < 0) continue;  // skipped damaged bytes; look on
            if (!ogg_page_bos(&og)) {
                queue_page(&og);
                stateflag = true;
                break;
            }
            ogg_stream_state test;
            if (ogg_stream_init(&test, ogg_page_serialno(&og)) != 0) continue;
            ogg_packet first;
            bool taken = false;
            if (ogg_stream_pagein(&test, &og) == 0 && ogg_stream_packetout(&test, &first) == 1) {
                if (!theora_p && th_decode_headerin(&ti, &tc, &ts, &first) >= 0) {
                    to = test;
                    theora_p = 1;
                    taken = true;
                } else if (!vorbis_p && vorbis_synthesis_headerin(&vi, &vc, &first) == 0) {
                    vo = test;
                    vorbis_p = 1;
                    taken = true;
                }
            }
            if (!taken) ogg_stream_clear(&test);
        }
    }
}

// The remaining header packets of each known stream.
void oggdecoder::read_headers() {
    while ((theora_p && theora_p < 3) || (vorbis_p && vorbis_p < 3)) {
        bool failed = false;
        int got;
        while (theora_p && theora_p < 3 && (got = ogg_stream_packetout(&to, &op)) != 0) {
            if (got < 0 || th_decode_headerin(&ti, &tc, &ts, &op) <= 0) {
                SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Film decoder: Error parsing Theora stream headers; corrupt stream?");
                failed = true;
                break;
            }
            ++theora_p;
        }
        if (failed) break;
        while (vorbis_p && vorbis_p < 3 && (got = ogg_stream_packetout(&vo, &op)) != 0) {
            if (got < 0 || vorbis_synthesis_headerin(&vi, &vc, &op) != 0) {
                SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Film decoder: Error parsing Vorbis stream headers; corrupt stream?");
                failed = true;
                break;
            }
            ++vorbis_p;
        }
        if (failed) break;
        got = ogg_sync_pageout(&oy, &og);
        if (got > 0) {
            queue_page(&og);
        } else if (got == 0 && buffer_data(&oy) == 0) {
            report_cut_headers();
            break;
        }
    }
}

// The headers ran out, said in the engine's form of a read that ran out:
// "FILE, RECORD, offset N: K bytes wanted, M left", N where the page that
// did not come whole begins, K its size as far as its header tells and M
// the bytes of it there are.
void oggdecoder::report_cut_headers() {
    const long held = oy.fill - oy.returned;
    long wanted = 27;
    if (held >= wanted) {
        const unsigned char* page = oy.data + oy.returned;
        const long segments = page[26];
        wanted += segments;
        if (held >= wanted)
            for (long i = 0; i < segments; ++i) wanted += page[27 + i];
    }
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "%s, codec headers, offset %lld: %ld bytes wanted, %ld left", name.c_str(),
                static_cast<long long>(position - held), wanted, held);
}

void oggdecoder::start_theora() {
    if (theora_p) {
        td = th_decode_alloc(&ti, ts);
        if (td == nullptr) {
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Film decoder: Error creating the Theora decoder; corrupt stream?");
            droptheora();
        }
    }
    if (theora_p) {
        describe_theora();
    } else {
        th_info_clear(&ti);
        th_comment_clear(&tc);
    }
}

void oggdecoder::describe_theora() {
    const double fps = ti.fps_denominator != 0 ? static_cast<double>(ti.fps_numerator) / ti.fps_denominator : 0.0;
    px_fmt = ti.pixel_fmt;
    const char* sampling = " video (unknown chroma sampling)";
    switch (ti.pixel_fmt) {
        case TH_PF_420: sampling = " 4:2:0 video"; break;
        case TH_PF_422: sampling = " 4:2:2 video"; break;
        case TH_PF_444: sampling = " 4:4:4 video"; break;
        default: break;
    }
    // Through the log, so that a log file holds it where it happened among
    // the other lines, not at exit with standard output.
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Ogg logical stream %lx is Theora %dx%d %.02f fps%s",
                static_cast<unsigned long>(to.serialno), static_cast<int>(ti.pic_width),
                static_cast<int>(ti.pic_height), fps, sampling);
    if (ti.pic_width != ti.frame_width || ti.pic_height != ti.frame_height)
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "  Frame content is %dx%d with offset (%d,%d).",
                    static_cast<int>(ti.frame_width), static_cast<int>(ti.frame_height), static_cast<int>(ti.pic_x),
                    static_cast<int>(ti.pic_y));
}

void oggdecoder::start_vorbis() {
    if (vorbis_p) {
        if (vorbis_synthesis_init(&vd, &vi) != 0) {
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Film decoder: Error creating the Vorbis decoder; corrupt stream?");
            dropvorbis();
        } else {
            vorbis_block_init(&vd, &vb);
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Ogg logical stream %lx is Vorbis %d channel %ld Hz audio.",
                        static_cast<unsigned long>(vo.serialno), vi.channels, vi.rate);
        }
    }
    if (!vorbis_p) {
        vorbis_info_clear(&vi);
        vorbis_comment_clear(&vc);
    }
}

// Decode from the beginning again; what the sync state still holds lies
// after the headers and would otherwise be decoded twice. Without a
// rewind the packets already queued are the start of the data: keep them.
void oggdecoder::restart_after_headers() {
    if (rewind()) {
        ogg_sync_reset(&oy);
        if (theora_p) ogg_stream_reset(&to);
        if (vorbis_p) ogg_stream_reset(&vo);
    }
}

void oggdecoder::fillsound(frame_t& frame, float** pcm, int samples) {
    const int channels = vi.channels;
    frame.type = kSound;
    frame.time = 0;
    frame.properties.clear();
    frame.properties["numchannels"] = channels;
    frame.properties["rate"] = static_cast<int32_t>(vi.rate);
    frame.data.resize(static_cast<size_t>(samples) * static_cast<size_t>(channels) * sizeof(int16_t));
    uint8_t* out = frame.data.data();
    for (int i = 0; i < samples; ++i) {
        for (int c = 0; c < channels; ++c) {
            const float v = pcm[c][i] * 32767.0f;
            int16_t sample;
            if (v >= 32767.0f)
                sample = 32767;
            else if (v <= -32768.0f)
                sample = -32768;
            else if (std::isnan(v))
                sample = 0;
            else
                sample = static_cast<int16_t>(v);  // truncates toward zero
            std::memcpy(out, &sample, sizeof sample);
            out += sizeof sample;
        }
    }
}

void oggdecoder::fillpicture(frame_t& frame, ogg_int64_t granulepos) {
    th_ycbcr_buffer planes;
    th_decode_ycbcr_out(td, planes);

    frame.type = kPicture;
    const double micro = th_granule_time(td, granulepos) * 1000000.0;
    frame.time = (micro > -9.2e18 && micro < 9.2e18) ? static_cast<int64_t>(micro) : 0;

    size_t stride[3];
    size_t bytes[3];
    size_t total = 0;
    for (int p = 0; p < 3; ++p) {
        stride[p] = static_cast<size_t>(std::abs(planes[p].stride));
        bytes[p] = static_cast<size_t>(planes[p].height) * stride[p];
        total += bytes[p];
    }

    frame.properties.clear();
    frame.properties["numplanes"] = 3;
    const int32_t chromaWidth = static_cast<int32_t>(ti.pic_width / 2);
    const int32_t chromaHeight = static_cast<int32_t>(ti.pic_height / 2);
    const int32_t widths[3] = {static_cast<int32_t>(ti.pic_width), chromaWidth, chromaWidth};
    const int32_t heights[3] = {static_cast<int32_t>(ti.pic_height), chromaHeight, chromaHeight};
    size_t offset = 0;
    for (int p = 0; p < 3; ++p) {
        const std::string name = "plane" + std::to_string(p);
        frame.properties[name + "offset"] = static_cast<int32_t>(offset);
        frame.properties[name + "stride"] = static_cast<int32_t>(stride[p]);
        frame.properties[name + "width"] = widths[p];
        frame.properties[name + "height"] = heights[p];
        offset += bytes[p];
    }

    // Rows top-down at the stride's distance; the decoder may hand them out
    // bottom-up (negative stride). Only the plane's own width is read from
    // each row, the rest of a row stays zero.
    frame.data.assign(total, 0);
    uint8_t* out = frame.data.data();
    for (int p = 0; p < 3; ++p) {
        const size_t rowBytes = std::min(static_cast<size_t>(planes[p].width), stride[p]);
        for (int y = 0; y < planes[p].height; ++y) {
            const unsigned char* row = planes[p].data + static_cast<ptrdiff_t>(y) * planes[p].stride;
            std::memcpy(out + static_cast<size_t>(y) * stride[p], row, rowBytes);
        }
        out += bytes[p];
    }
}

int oggdecoder::readframe(frame_t& frame) {
    init();
    if (!theora_p && !vorbis_p) return kNoStreams;
    endofdata = false;

    for (;;) {
        // Whether this pass took anything out of the streams: the end is
        // reported only once they have nothing left.
        bool took = false;
        if (vorbis_p) {
            float** pcm = nullptr;
            const int samples = vorbis_synthesis_pcmout(&vd, &pcm);
            if (samples > 0) {
                fillsound(frame, pcm, samples);
                vorbis_synthesis_read(&vd, samples);
                return kFrameReady;
            }
            const int got = ogg_stream_packetout(&vo, &op);
            if (got != 0) took = true;
            if (got > 0 && vorbis_synthesis(&vb, &op) == 0) vorbis_synthesis_blockin(&vd, &vb);
        }
        if (theora_p) {
            const int got = ogg_stream_packetout(&to, &op);
            if (got != 0) took = true;
            // Header packets met again after the rewind are passed over
            // whole: their page's granule position (0) would set the
            // decoder's clock back by one picture.
            const bool header = got > 0 && op.bytes > 0 && (op.packet[0] & 0x80) != 0;
            if (got > 0 && !header) {
                if (op.granulepos >= 0)
                    th_decode_ctl(td, TH_DECCTL_SET_GRANPOS, &op.granulepos, sizeof(op.granulepos));
                ogg_int64_t granulepos = -1;
                if (th_decode_packetin(td, &op, &granulepos) == 0) {
                    fillpicture(frame, granulepos);
                    return kFrameReady;
                }
            }
        }
        if (endofdata) {
            if (!took) return kEndOfData;
            continue;
        }
        if (buffer_data(&oy) == 0) endofdata = true;
        int got;
        while ((got = ogg_sync_pageout(&oy, &og)) != 0)
            if (got > 0) queue_page(&og);
    }
}

void oggdecoder::reset() {
    const bool rewound = rewind();
    if (!initialised || released) return;
    if (rewound) ogg_sync_reset(&oy);
    if (theora_p) {
        ogg_stream_reset(&to);
        // The film's clock starts again: tell the decoder the granule
        // position of the first picture (a keyframe; streams from 3.2.1 on
        // count it as frame 1), or it stamps it as following the last
        // picture of the previous pass.
        const bool countsFromOne = ti.version_major > 3 || (ti.version_major == 3 && ti.version_minor > 2) ||
                                   (ti.version_major == 3 && ti.version_minor == 2 && ti.version_subminor >= 1);
        ogg_int64_t first = static_cast<ogg_int64_t>(countsFromOne ? 1 : 0) << ti.keyframe_granule_shift;
        th_decode_ctl(td, TH_DECCTL_SET_GRANPOS, &first, sizeof first);
    }
    if (vorbis_p) {
        ogg_stream_reset(&vo);
        vorbis_synthesis_restart(&vd);
    }
}

void oggdecoder::terminate() {
    if (!initialised || released) return;
    released = true;
    if (vorbis_p) {
        ogg_stream_clear(&vo);
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
    }
    if (theora_p) {
        ogg_stream_clear(&to);
        th_decode_free(td);
        td = nullptr;
        th_comment_clear(&tc);
        th_info_clear(&ti);
    }
    ogg_sync_clear(&oy);
    theora_p = 0;
    vorbis_p = 0;
}
