// The reader of compiled script files (".scb"): text lines of classes,
// variables, functions and sizes, each class followed by its quads as raw
// bytes between "~" marks. A file that does not read completely is refused
// as a whole, with a report naming the file and the piece that failed.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "script/ClassInformations.h"
#include "engine/QLListAutoDelete.h"
#include "platform/RFILE.h"

class SCSerialize {
public:
    // The largest member, volatile or temporary area a class or function
    // may ask for: the size a BeginFunction quad can name.
    static constexpr int32_t kMaxAreaSize = 65535;

    SCSerialize() = default;
    ~SCSerialize();
    SCSerialize(const SCSerialize&) = delete;
    SCSerialize& operator=(const SCSerialize&) = delete;

    // Opens name + ".scb" under the first search prefix that has it. Returns
    // false without a report when no prefix has it.
    bool OpenSCB(const std::string& name);
    // Reads the held file; the classes are appended to those held. Returns
    // the number of fields and raw bytes read, 0 when the file is refused
    // (then no class of it is kept).
    int32_t ReadSCB();
    bool CloseSCB();
    // Deletes every class.
    int32_t Destroy();

    bool IsDebug() const { return mbDebug; }
    const std::string& GetFileName() const { return mstrFileName; }
    // The folder of the open file, ending in a separator, or "".
    std::string GetFolder() const;

    // Piece readers for the records. Scan fails (and reports) unless the
    // formatted read gives exactly `expected` fields.
    template <class... Targets>
    bool Scan(const char* piece, int expected, const char* format, Targets&&... targets) {
        if (mbFailed) return false;
        const int32_t at = RFILE_tell(mpFile);
        const int32_t left = Remaining();
        int got = RFILE_scanf(mpFile, format, targets...);
        mlFields += got;
        if (got == expected) return true;
        // Stopped by the end of the file: a cut, not a malformed line.
        if (Remaining() == 0) return RanOut(piece, at, -1, left);
        return Fail("%s is missing or malformed", piece);
    }
    // A formatted read whose field count the caller judges itself.
    template <class... Targets>
    int ScanOptional(const char* format, Targets&&... targets) {
        if (mbFailed) return 0;
        int got = RFILE_scanf(mpFile, format, targets...);
        mlFields += got;
        return got;
    }
    // Reads a number that ends at whitespace as a token and parses it
    // strictly: the formatted reader would take a missing number (a file cut
    // after its label) for 0.
    bool ScanNumber(const char* piece, const char* format, int32_t& value);
    bool ReadRaw(void* bytes, int count, const char* piece);
    // Reads one byte that must be "~".
    bool ReadTilde(const char* piece);
    bool CheckAreaSize(int32_t size, const char* name);
    // Bytes between the read position and the end of the file.
    int32_t Remaining() const;
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A read that ran out, said in the record reader's form: "FILE, RECORD,
    // offset AT: PIECE: WANTED bytes wanted, LEFT left"; a text piece, whose
    // length the file does not give, passes a negative WANTED.
    bool RanOut(const char* piece, int32_t at, int64_t wanted, int32_t left);
    // Names the record being read ("class NAME") in the reports of a read
    // that runs out.
    void SetRecordName(std::string record) { mstrRecord = std::move(record); }

    bool mbDebug = false;
    RFILE_handle_t* mpFile = nullptr;
    QLListAutoDelete<ClassInformations*> mlistClasses;

private:
    bool ReadClasses(QLListAutoDelete<ClassInformations*>& classes);
    bool CheckEnd();

    std::string mstrFileName;
    std::string mstrRecord = "header";
    int32_t mlFields = 0;
    bool mbFailed = false;
};
