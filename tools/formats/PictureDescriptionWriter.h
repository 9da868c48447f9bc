// PictureDescriptionWriter: for the art tools, writes painted pictures as
// zlib-packed .16 files into a folder and gathers the lines of the resource
// description (qlres's input) that name them.
#pragma once

#include <filesystem>
#include <string>

#include "PictureSixteenWriter.h"

class PictureDescriptionWriter {
public:
    // `tool` prefixes the messages on standard error.
    PictureDescriptionWriter(std::filesystem::path folder, std::string tool);

    // Writes FOLDER/NAME.16 and returns the description's token for it; a
    // failure is reported and remembered for Finish.
    std::string Save(const PictureSixteenWriter& picture, const std::string& name);
    void Line(const std::string& line);

    // Writes FOLDER/FILE_NAME: `head`, then the gathered lines. False when
    // a picture or the description could not be written.
    bool Finish(const std::string& fileName, const std::string& head);

private:
    std::filesystem::path mFolder;
    std::string mTool;
    std::string mLines;
    bool mFailed = false;
};
