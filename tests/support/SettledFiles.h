// Files a test has just written, which the file layer should take as
// settled, as it takes the files installed before play: while a
// SettledFiles lives, it keeps the digest of any file it reads
// (RFILE_set_settle_seconds(0)). The test must then make each change of a
// file seen in its status-change time, which Change does.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>

#include "platform/RFILE.h"

class SettledFiles {
public:
    SettledFiles() : mWindow(RFILE_set_settle_seconds(0)) {}
    ~SettledFiles() { RFILE_set_settle_seconds(mWindow); }
    SettledFiles(const SettledFiles&) = delete;
    SettledFiles& operator=(const SettledFiles&) = delete;

    // Runs `change` on the file `path` and waits until the file's
    // status-change time differs from the one it had before: a change
    // within the file system's step of time keeps it (in play, the settle
    // window sees to such changes). Meanwhile the file's modification time
    // is set again to what it is, which moves the status-change time once
    // the step has passed.
    static void Change(const char* path, const std::function<void()>& change) {
        struct stat before {};
        ASSERT_EQ(::stat(path, &before), 0) << path;
        change();
        for (;;) {
            struct stat now {};
            ASSERT_EQ(::stat(path, &now), 0) << path;
            if (now.st_ctim.tv_sec != before.st_ctim.tv_sec || now.st_ctim.tv_nsec != before.st_ctim.tv_nsec) return;
            const timespec times[2] = {{0, UTIME_OMIT}, now.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, path, times, 0), 0) << path;
        }
    }

private:
    int64_t mWindow;
};
