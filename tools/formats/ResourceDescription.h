// A readable description of a resource file, one record per line:
//   # a comment
//   compression raw|zlib|bzip2        body kind of the pictures made below
//   picture ID [deferred] PIC
//   collection ID [deferred] PIC...
//   button|toggle|inputfield|slider|radio ID [deferred] [depth2] STATE=PIC...
//   cursor ID [flags=N] [hotspot=X,Y] [framelength=N] PIC...
//   text ID                           then one "| string" line per string
//   wave ID                           then one "| name" line per name
// A picture is pattern:WxH (the test pattern), solid:WxH:RRGGBB or
// file:PATH (a 16-bit picture file, placed as it is; PATH relative to the
// description's folder). Strings are UTF-8 and take the escapes \n, \t, \0
// and \\; one space after the bar is dropped.
#pragma once

#include <string>

#include "ResourceWriter.h"

class ResourceDescription {
public:
    // False, with "line N: problem", on the first line that is wrong.
    static bool Parse(const std::string& text, const std::string& folder, ResourceWriter& writer,
                      std::string* error = nullptr);
};
