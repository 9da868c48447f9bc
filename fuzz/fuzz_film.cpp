// Films: the decoder reads the input through its callbacks until it stops
// giving frames (bounded, so a decoder that never ends is a timeout).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/oggdecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t position = 0;
    oggdecoder decoder(
        [&](unsigned count) {
            const size_t n = std::min(size - position, size_t{count});
            std::vector<uint8_t> out(data + position, data + position + n);
            position += n;
            return out;
        },
        [&](oggdecoder::seekmode_t mode, int64_t offset) -> int64_t {
            const int64_t base = mode == oggdecoder::seek_start     ? 0
                                 : mode == oggdecoder::seek_current ? static_cast<int64_t>(position)
                                                                    : static_cast<int64_t>(size);
            const int64_t target = base + offset;
            if (target < 0 || target > static_cast<int64_t>(size)) return -1;
            position = static_cast<size_t>(target);
            return target;
        });
    oggdecoder::frame_t frame;
    for (int i = 0; i < 100000 && decoder.readframe(frame) == oggdecoder::kFrameReady; ++i) {
    }
    return 0;
}
