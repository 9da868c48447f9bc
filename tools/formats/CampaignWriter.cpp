/*
 * Gathers campaign text line by line, each adding call returning the writer so that calls can be
 * chained, and joins the lines only when text or bytes are asked for.
 */
#include "CampaignWriter.h"

CampaignWriter& CampaignWriter::Comment(const std::string& text) { return Line(";" + text); }

CampaignWriter& CampaignWriter::Section(const std::string& name) { return Line("[" + name + "]"); }

CampaignWriter& CampaignWriter::Key(const std::string& key, const std::string& value) {
    return Line(key + "=" + value);
}

CampaignWriter& CampaignWriter::Line(const std::string& text) {
    mLines.push_back(text);
    return *this;
}

std::string CampaignWriter::Text(const std::string& lineEnd) const {
    std::string text;
    for (const std::string& line : mLines) text += line + lineEnd;
    return text;
}

Bytes CampaignWriter::Build(const std::string& lineEnd) const {
    const std::string text = Text(lineEnd);
    return Bytes(text.begin(), text.end());
}

// Uses Build's default line end; another ending needs a direct call to Build or Text.
bool CampaignWriter::WriteTo(const std::string& path, std::string* error) const {
    return WriteFileBytes(path, Build(), error);
}
