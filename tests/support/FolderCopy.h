// Copies a folder tree for a test. The demo folder is shared: another test
// program running at the same time may add or remove a file of it (a saved
// game written and deleted), and a copy that meets a file gone is tried
// again.
#pragma once

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

inline void CopyFolderTree(const std::filesystem::path& from, const std::filesystem::path& to) {
    const auto options = std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing;
    for (int attempt = 1;; ++attempt) {
        std::error_code error;
        std::filesystem::copy(from, to, options, error);
        if (!error) return;
        if (attempt == 5) throw std::filesystem::filesystem_error("copying a folder tree", from, to, error);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
