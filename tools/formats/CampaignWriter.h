// Authors campaign files (".cpg"): 8-bit text lines ended by CR LF, each a
// comment (";"), a section line ("[name]", one per episode in play order,
// and "Final" for the closing material) or a key=value line.
#pragma once

#include <string>
#include <vector>

#include "FileBytes.h"

class CampaignWriter {
public:
    CampaignWriter& Comment(const std::string& text);
    CampaignWriter& Section(const std::string& name);
    CampaignWriter& Key(const std::string& key, const std::string& value);
    // A line exactly as given, for files that are not well formed.
    CampaignWriter& Line(const std::string& text);

    // The lines joined, each followed by `lineEnd`.
    std::string Text(const std::string& lineEnd = "\r\n") const;
    Bytes Build(const std::string& lineEnd = "\r\n") const;
    bool WriteTo(const std::string& path, std::string* error = nullptr) const;

private:
    std::vector<std::string> mLines;
};
