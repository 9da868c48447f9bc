/*
 * Saves each painted picture at once but holds the description lines in memory until Finish, which
 * also reports any picture that failed earlier.
 */
#include "PictureDescriptionWriter.h"

#include <cstdio>
#include <fstream>
#include <utility>

PictureDescriptionWriter::PictureDescriptionWriter(std::filesystem::path folder, std::string tool)
    : mFolder(std::move(folder)), mTool(std::move(tool)) {}

std::string PictureDescriptionWriter::Save(const PictureSixteenWriter& picture, const std::string& name) {
    std::string error;
    if (!picture.WriteTo((mFolder / (name + ".16")).string(), PictureSixteenWriter::kZlib, &error)) {
        std::fprintf(stderr, "%s: %s\n", mTool.c_str(), error.c_str());
        mFailed = true;
    }
    return "file:" + name + ".16";
}

void PictureDescriptionWriter::Line(const std::string& line) { mLines += line + "\n"; }

bool PictureDescriptionWriter::Finish(const std::string& fileName, const std::string& head) {
    std::ofstream out(mFolder / fileName);
    out << head << mLines;
    // Closing flushes the buffer, so a write that fails only then still shows in the stream state
    // tested below.
    out.close();
    return !mFailed && static_cast<bool>(out);
}
