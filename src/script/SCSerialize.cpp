/*
 * Turns a compiled script file into class records and keeps either all of them or none. OpenSCB
 * finds the file, ReadSCB takes the header, the classes and the tail in that order, and the
 * records call back into the piece readers here. These share the read position, the field count
 * and a failure flag. Once the flag is set, Scan and ReadRaw return false at once and later
 * failures are not reported, so the report that stands is the one nearest the cause.
 */
#include "script/SCSerialize.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"

namespace {
const char* const kSource = "script/SCSerialize";

bool IsWhitespace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
}  // namespace

SCSerialize::~SCSerialize() {
    CloseSCB();
    Destroy();
}

bool SCSerialize::OpenSCB(const std::string& name) {
    // A file still held is closed first, or its handle would be lost when mpFile is set again.
    CloseSCB();
    std::string path = name + ".scb";
    if (QLFile::GetValidPath(path) != QLFile::kNoError) return false;
    mpFile = RFILE_open_from_file(path.c_str(), "rb");
    if (mpFile == nullptr) {
        QLError(false, kSource, __LINE__, "SCSerialize::OpenSCB: Could not open input file(.scb)\n");
        return false;
    }
    mstrFileName = path;
    return true;
}

bool SCSerialize::CloseSCB() {
    if (mpFile == nullptr) return false;
    bool closed = RFILE_close(mpFile) == 0;
    mpFile = nullptr;
    return closed;
}

int32_t SCSerialize::Destroy() {
    mlistClasses.Destroy();
    return 1;
}

std::string SCSerialize::GetFolder() const {
    // Either kind of slash counts: "data/ai/x.scb" gives "data/ai/".
    size_t slash = mstrFileName.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : mstrFileName.substr(0, slash + 1);
}

int32_t SCSerialize::ReadSCB() {
    if (mpFile == nullptr) return 0;
    // The count and the failure flag belong to one file; left set, a refused file would make every
    // read of the next one fail.
    mlFields = 0;
    mbFailed = false;
    mstrRecord = "header";
    float version = 0.0f;
    int32_t debug = 0;
    if (!Scan("the header line", 1, "version %f, ", &version) || !ScanNumber("the debug flag", "debug %s\n", debug))
        return 0;
    // An exact comparison works here because 1.0 has an exact float form, so "1.00" parses to the
    // same value.
    if (version != 1.0f) {
        QLError(false, kSource, __LINE__, "File version of .scb not good.\n");
        Fail("version %.2f cannot be read, only 1.00", static_cast<double>(version));
        return 0;
    }
    mbDebug = debug != 0;
    // The new classes wait in a local list, which deletes them on the early return below. They
    // join mlistClasses only after the tail has been checked too, so classes from earlier files
    // are untouched by a refusal.
    QLListAutoDelete<ClassInformations*> classes;
    if (!ReadClasses(classes) || !CheckEnd()) return 0;
    while (!classes.IsEmpty()) {
        mlistClasses.InsertLast(classes[0]);
        classes.DeleteFirst();  // moves the pointer out without deleting it
    }
    return mlFields;
}

bool SCSerialize::ReadClasses(QLListAutoDelete<ClassInformations*>& classes) {
    int32_t count = 0;
    if (!ScanNumber("the class count", "nbOfClasses %s\n", count)) return false;
    // Classes are made as they are read, so a wrong count costs nothing.
    for (int32_t i = 0; i < count; ++i) {
        // Named by its place until its line gives its name.
        mstrRecord = "class " + std::to_string(i + 1);
        auto* information = new ClassInformations;
        // Inserted before it is read, so that the list owns the object if Serialize fails.
        classes.InsertLast(information);
        if (!information->Serialize(*this, mbDebug)) return false;
    }
    return true;
}

// Only whitespace may follow the last class.
bool SCSerialize::CheckEnd() {
    uint8_t buffer[256];
    int got;
    while ((got = RFILE_read(buffer, 1, sizeof buffer, mpFile)) > 0) {
        for (int i = 0; i < got; ++i)
            if (!IsWhitespace(buffer[i])) return Fail("unexpected data after the last class");
    }
    return true;
}

bool SCSerialize::ScanNumber(const char* piece, const char* format, int32_t& value) {
    std::string token;
    const int32_t at = RFILE_tell(mpFile);
    const int32_t left = Remaining();
    // "%s" runs to the next whitespace, so a number followed directly by a comma would keep the
    // comma and be refused below. Such fields are read with "%d" through Scan instead.
    if (!Scan(piece, 1, format, &token)) return false;
    if (token.empty() && Remaining() == 0) return RanOut(piece, at, -1, left);
    // INT32_MAX has ten digits, so a longer token is refused, leading zeros included, and the
    // 64-bit sum below cannot overflow. "2147483648" has ten digits and passes here, but fails the
    // range test after the loop.
    if (token.empty() || token.size() > 10) return Fail("%s is not a number", piece);
    int64_t parsed = 0;
    for (char c : token) {
        // A sign is refused as well, so the result is never negative. "305" builds up as 3, 30,
        // 305.
        if (c < '0' || c > '9') return Fail("%s \"%s\" is not a number", piece, token.c_str());
        parsed = parsed * 10 + (c - '0');
    }
    if (parsed > INT32_MAX) return Fail("%s %s is too large", piece, token.c_str());
    value = static_cast<int32_t>(parsed);
    return true;
}

// A read that runs out says where in the record reader's form: "FILE,
// RECORD, offset N: PIECE: K bytes wanted, M left".
bool SCSerialize::ReadRaw(void* bytes, int count, const char* piece) {
    if (mbFailed) return false;
    const int32_t at = RFILE_tell(mpFile);
    const int32_t left = Remaining();
    int got = RFILE_read(bytes, 1, count, mpFile);
    if (got > 0) mlFields += got;
    if (got == count) return true;
    // A short read with enough bytes left is a read error, not a cut. With 9 wanted, 20 left gives
    // this report and 4 left gives the one from RanOut.
    if (count <= left) return Fail("%s could not be read", piece);
    return RanOut(piece, at, count, left);
}

// The wanted size is 64 bits wide because a quad count times its least size can pass INT32_MAX.
// The result is false in every case, so callers can return it directly.
bool SCSerialize::RanOut(const char* piece, int32_t at, int64_t wanted, int32_t left) {
    if (mbFailed) return false;
    mbFailed = true;
    const std::string place = QLRecordReader::Place(mstrFileName, mstrRecord, static_cast<uint64_t>(at));
    if (wanted < 0)
        QLError(false, kSource, __LINE__, "%s: %s: cut by the end of the file, %d bytes left", place.c_str(), piece,
                left);
    else
        QLError(false, kSource, __LINE__, "%s: %s: %lld bytes wanted, %d left", place.c_str(), piece,
                static_cast<long long>(wanted), left);
    return false;
}

bool SCSerialize::ReadTilde(const char* piece) {
    uint8_t mark = 0;
    if (!ReadRaw(&mark, 1, piece)) return false;
    if (mark != '~') return Fail("%s is not followed by \"~\"", piece);
    return true;
}

bool SCSerialize::CheckAreaSize(int32_t size, const char* name) {
    if (size >= 0 && size <= kMaxAreaSize) return true;
    return Fail("%s %d is not between 0 and %d", name, size, kMaxAreaSize);
}

int32_t SCSerialize::Remaining() const {
    // Clamped so that a position past the end counts as nothing left.
    int32_t left = RFILE_size(mpFile) - RFILE_tell(mpFile);
    return left > 0 ? left : 0;
}

bool SCSerialize::Fail(const char* format, ...) {
    if (mbFailed) return false;
    mbFailed = true;
    // A longer problem text is cut to 511 characters and its terminator.
    char problem[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(problem, sizeof problem, format, arguments);
    va_end(arguments);
    QLError(false, kSource, __LINE__, "SCSerialize::ReadSCB: %s: %s at byte %d; the file is not loaded.\n",
            mstrFileName.c_str(), problem, RFILE_tell(mpFile));
    return false;
}
