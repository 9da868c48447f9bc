#include "script/ClassInformations.h"

#include "engine/QLError.h"
#include "platform/RFILE.h"
#include "script/SCSerialize.h"

namespace {

const char* const kSource = "script/ClassInformations";

// Longest assembly text of one quad; the compiler writes a few dozen bytes.
constexpr size_t kMaxAssemblyText = 65536;

int32_t LittleEndian32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}

}  // namespace

bool ClassInformations::Serialize(SCSerialize& reader, bool debug) {
    // "fileName %s , " may be missing; the failed match then consumes only
    // whitespace and the name stays empty.
    std::string fileName;
    if (reader.ScanOptional("fileName %s , ", &fileName) == 1) mstrFileName = fileName;
    int32_t variableCount = 0;
    if (!reader.Scan("a class line", 2, "className %s\nnbOfVariables %d, ", &mstrClassName, &variableCount) ||
        !reader.ScanNumber("sizeOfVariables", "sizeOfVariables %s\n", mlSizeOfVariables))
        return false;
    reader.SetRecordName("class " + mstrClassName);
    if (!reader.CheckAreaSize(mlSizeOfVariables, "sizeOfVariables")) return false;
    if (debug) {
        for (int32_t i = 0; i < variableCount; ++i) {
            MemberVariable variable;
            if (!variable.Serialize(reader)) return false;
            mlistMemberVariables.InsertLast(variable);
        }
    }
    int32_t functionCount = 0;
    if (!reader.ScanNumber("a function count", "nbOfFunctions %s\n", functionCount)) return false;
    for (int32_t i = 0; i < functionCount; ++i) {
        auto* function = new FunctionInformations;
        mlistFunctions.InsertLast(function);
        if (!function->Serialize(reader, debug)) return false;
    }
    if (!ReadQuads(reader, debug)) return false;
    if (debug) ReadSourceLines(reader);
    return true;
}

bool ClassInformations::ReadQuads(SCSerialize& reader, bool debug) {
    int32_t count = 0;
    if (!reader.ScanNumber("a quad count", "nbOfQuads %s\n", count)) return false;
    const int32_t at = RFILE_tell(reader.mpFile);
    // Each quad takes at least its 9 bytes and a "~" (debug files add a
    // text, a "~" and 4 bytes), so a count the file cannot hold is refused
    // before anything is allocated for it.
    const int32_t leastBytes = debug ? 15 : 10;
    if (count > reader.Remaining() / leastBytes)
        return reader.RanOut("its quads", at, int64_t{count} * leastBytes, reader.Remaining());
    marrayQuads.Resize(count);
    marrayAssemblyTexts.Resize(count);
    marrayLineNumbers.Resize(count);
    for (int32_t i = 0; i < count; ++i) {
        if (debug) {
            if (!ReadAssemblyText(reader, i)) return false;
            uint8_t line[4];
            if (!reader.ReadRaw(line, 4, "a quad's source line number")) return false;
            marrayLineNumbers[i] = LittleEndian32(line);
        }
        uint8_t bytes[VMQuad::kDiskSize];
        if (!reader.ReadRaw(bytes, VMQuad::kDiskSize, "a quad")) return false;
        marrayQuads[i].FromDisk(bytes);
        if (!reader.ReadTilde("a quad")) return false;
    }
    return true;
}

// Everything up to the next "~" is the text, kept verbatim; the "~" is
// consumed. The formatted reader sees a window of the file that ends at a
// zero byte, so the text is gathered piece by piece until the "~".
bool ClassInformations::ReadAssemblyText(SCSerialize& reader, int32_t index) {
    std::string text;
    for (;;) {
        std::string piece;
        reader.ScanOptional("%[^~]", &piece);
        text += piece;
        uint8_t next = 0;
        if (!reader.ReadRaw(&next, 1, "a quad's assembly text")) return false;
        if (next == '~') break;
        text += static_cast<char>(next);
        if (text.size() > kMaxAssemblyText)
            return reader.Fail("class %s: the assembly text of quad %d has no end", mstrClassName.c_str(), index);
    }
    marrayAssemblyTexts[index] = std::move(text);
    return true;
}

// The source file is looked for by its base name beside the compiled
// script: a name from the file must not lead anywhere else.
void ClassInformations::ReadSourceLines(SCSerialize& reader) {
    size_t slash = mstrFileName.find_last_of("/\\");
    std::string baseName = slash == std::string::npos ? mstrFileName : mstrFileName.substr(slash + 1);
    if (baseName.empty() || baseName == "." || baseName == "..") return;
    std::string path = reader.GetFolder() + baseName;
    RFILE_handle_t* file = RFILE_open_from_file(path.c_str(), "r");
    if (file == nullptr) {
        QLError(false, kSource, __LINE__, " Unable to open script file : %s\n", path.c_str());
        return;
    }
    std::string line;
    char buffer[4096];
    int got;
    while ((got = RFILE_read(buffer, 1, sizeof buffer, file)) > 0) {
        for (int i = 0; i < got; ++i) {
            if (buffer[i] == '\n') {
                marraySourceLines.InsertLast(line);
                line.clear();
            } else {
                line.push_back(buffer[i]);
            }
        }
    }
    if (!line.empty()) marraySourceLines.InsertLast(line);
    RFILE_close(file);
}
