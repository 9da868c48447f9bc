// Authors small Ogg films with the libraries' own encoders: Theora 4:2:0
// pictures of a bright square moving left to right over a gradient (or
// pictures painted by the caller), and a Vorbis sine tone. Either stream
// may be left out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FileBytes.h"

struct FilmOptions {
    bool video = true;
    int width = 64;        // picture size; the coded frame is rounded up to 16
    int height = 48;
    int frames = 12;
    int fpsNumerator = 25;
    int fpsDenominator = 1;
    int quality = 32;      // Theora quality 0-63
    // When set, paints picture `index` instead of the square: `rgb` holds
    // width x height pixels of three bytes (red, green, blue), row by row.
    std::function<void(int index, std::vector<uint8_t>& rgb)> picture;

    bool audio = true;
    int sampleRate = 22050;
    int channels = 2;
    double toneHz = 440.0;
    double toneAmplitude = 0.5;  // 1 is full scale; above it clips when decoded
    // Sound length without pictures; with pictures the tone lasts as long
    // as they do.
    double audioSeconds = 0.5;
};

class FilmWriter {
public:
    // The square's left edge in frame `index` of a picture `width` wide.
    static int SquareX(int index, int width);
    static int SquareSize(int width, int height);

    static bool Build(const FilmOptions& options, Bytes& out, std::string* error = nullptr);
    static bool WriteTo(const std::string& path, const FilmOptions& options, std::string* error = nullptr);
};
