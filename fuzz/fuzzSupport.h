#pragma once
// What every fuzz target shares: a private documents folder on a memory file system where there
// is one (the loaders under test read and write real files, and an fsync on tmpfs costs
// nothing), quiet logs, and a check that stops the run with a message when a property fails.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/log.h"

namespace qh::fuzz {

inline std::filesystem::path documentsDir(const char* target) {
    namespace fs = std::filesystem;
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path dir = base / ("qh_fuzz_" + std::string(target) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The loaders explain every damaged file in the log; thousands of lines a second only slow the
// fuzzer down. Sanitizer reports go straight to the descriptor and are not affected.
inline void quietLogs() {
    setLogToStderr(false);
    std::cerr.setstate(std::ios::failbit);
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "\nPROPERTY FAILED: %s\n", what);
    std::abort();
}

inline void check(bool ok, const char* what) {
    if (!ok) fail(what);
}

}  // namespace qh::fuzz
