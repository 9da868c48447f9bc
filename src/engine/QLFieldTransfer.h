// Moves a run of fixed-width fields of a saved section by the stream's
// mode: written through the stream, read through a bounded record reader
// over it, so a count is checked against the bytes left before anything is
// made for it and a problem is reported as "file, record, offset N:
// problem". Before handing the stream to another section's routine, call
// Pause: the next field starts a new reader where that routine stopped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"

class QLFieldTransfer {
public:
    QLFieldTransfer(QLFile& file, std::string record) : mFile(file), mstrRecord(std::move(record)) {}
    QLFieldTransfer(const QLFieldTransfer&) = delete;
    QLFieldTransfer& operator=(const QLFieldTransfer&) = delete;

    bool Reading() const { return mFile.mbRead; }
    // Names what the following fields are, for reports.
    void Name(std::string record) {
        mstrRecord = std::move(record);
        if (mReader) mReader->SetRecordName(mstrRecord);
    }

    template <class T>
    bool Field(T& value) {
        if (!Reading())
            return QLSerializeField(mFile, value) >= 0 ||
                   mFile.ReportFailure("engine/QLFieldTransfer", __LINE__, mstrRecord);
        return Reader().Read(value);
    }
    bool Bytes(void* buffer, uint32_t count) {
        if (!Reading())
            return count == 0 || mFile.Serialize(buffer, static_cast<int>(count)) >= 0 ||
                   mFile.ReportFailure("engine/QLFieldTransfer", __LINE__, mstrRecord);
        return Reader().ReadBytes(buffer, count);
    }
    // A count of items of at least `itemSize` bytes each: on reading it must
    // fit in what the file has left.
    template <class T>
    bool Count(T& count, uint64_t itemSize) {
        if (!Field(count)) return false;
        return !Reading() || Reader().CheckCount(count, itemSize, mstrRecord.c_str());
    }
    // Reports a problem of what was read in the reader's form; false. While
    // writing there is no reader: the problem is reported as it is.
    bool Fail(const char* problem) {
        if (!Reading()) {
            QLError(false, "engine/QLFieldTransfer", __LINE__, "%s: %s",
                    QLRecordReader::Place(mFile.mstrName, mstrRecord, mFile.mulPosition).c_str(), problem);
            return false;
        }
        return Reader().Fail("%s", problem);
    }

    // Names the record the stream is in, for the reports of a routine that
    // reads or writes it straight (QLFile::ReportFailure).
    void NameStreamRecord(std::string record) { mFile.mstrRecord = std::move(record); }
    // The stream goes to another routine; the next field reads afresh.
    QLFile& Pause() {
        mReader.reset();
        return mFile;
    }
    QLRecordReader& Reader() {
        if (!mReader) mReader.emplace(mFile, mstrRecord);
        return *mReader;
    }

private:
    QLFile& mFile;
    std::string mstrRecord;
    std::optional<QLRecordReader> mReader;
};
