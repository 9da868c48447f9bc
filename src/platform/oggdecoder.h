// Decodes one Ogg stream with a Theora picture stream and a Vorbis sound
// stream into frames: interleaved 16-bit sound blocks and Y'CbCr pictures.
// It reads through the callbacks its owner supplies, so it knows nothing of
// files; the film player connects it to the engine's streams.
#pragma once

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class oggdecoder {
public:
    enum seekmode_t { seek_start = 0, seek_current = 1, seek_end = 2 };

    // Up to `count` bytes of the stream; fewer at its end, none after it.
    using read_callback_t = std::function<std::vector<uint8_t>(unsigned count)>;
    // Repositions the stream; the new position, negative on failure.
    using seek_callback_t = std::function<int64_t(seekmode_t mode, int64_t offset)>;

    static constexpr uint32_t kPicture = 1;
    static constexpr uint32_t kSound = 2;

    struct frame_t {
        uint32_t type = 0;
        int64_t time = 0;  // microseconds, pictures only
        std::vector<uint8_t> data;
        std::map<std::string, int32_t> properties;
    };

    // Results of readframe.
    static constexpr int kFrameReady = 0;
    static constexpr int kNoStreams = 1;
    static constexpr int kEndOfData = 2;

    // Bytes asked of the read callback at a time.
    static constexpr unsigned kReadSize = 4096;

    // `name` names the stream in the decoder's reports.
    oggdecoder(read_callback_t read, seek_callback_t seek, std::string name = "film");
    virtual ~oggdecoder();
    oggdecoder(const oggdecoder&) = delete;
    oggdecoder& operator=(const oggdecoder&) = delete;

    void setcallbacks(read_callback_t read, seek_callback_t seek);
    void init();
    int readframe(frame_t& frame);
    int buffer_data(ogg_sync_state* sync);
    int queue_page(ogg_page* page);
    void reset();
    void terminate();

    bool hastheora() const { return theora_p == 3; }
    bool hasvorbis() const { return vorbis_p == 3; }

private:
    // The steps of init, in order.
    void identify_streams();
    void read_headers();
    void report_cut_headers();
    void start_theora();
    void describe_theora();
    void start_vorbis();
    void restart_after_headers();
    void fillsound(frame_t& frame, float** pcm, int samples);
    void fillpicture(frame_t& frame, ogg_int64_t granulepos);
    void droptheora();
    void dropvorbis();
    bool rewind();

    ogg_sync_state oy{};
    ogg_page og{};
    ogg_stream_state vo{};
    ogg_stream_state to{};
    th_info ti{};
    th_comment tc{};
    vorbis_info vi{};
    vorbis_dsp_state vd{};
    vorbis_block vb{};
    vorbis_comment vc{};
    ogg_packet op{};
    th_pixel_fmt px_fmt = TH_PF_420;
    th_dec_ctx* td = nullptr;
    th_setup_info* ts = nullptr;
    int theora_p = 0;
    int vorbis_p = 0;
    bool stateflag = false;
    bool initialised = false;
    read_callback_t read_cb;
    seek_callback_t seek_cb;
    std::string name;
    // Bytes of the stream handed to the sync layer since the start, so
    // that a report can say where a page lies.
    int64_t position = 0;

    // Set once terminate has released the library state, so a second
    // terminate (the destructor after an explicit call) frees nothing twice.
    bool released = false;
    bool endofdata = false;
};
