#pragma once
// For the tests that run themselves again as a child inside a private session (a D-Bus session
// bus with a notification server or a keyring): an environment variable set for a scope, whether
// a program is installed, and a command's whole output.

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace qh::test {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = ::getenv(name)) old_ = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

inline bool onPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// What the command (through the shell) writes to stdout and stderr, once it has ended.
inline std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
        char buf[4096];
        std::size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// The processes still running (zombies do not count) whose environment holds `entry`
// ("HOME=/tmp/qh-tokens-x/home"): what a private session left behind once it should be over.
inline std::vector<std::string> runningWithEnv(const std::string& entry) {
    std::vector<std::string> out;
    std::error_code ec;
    // Processes come and go meanwhile: the walk goes on past one that is gone.
    for (auto it = std::filesystem::directory_iterator("/proc", ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        const auto& p = *it;
        const std::string pid = p.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream env(p.path() / "environ", std::ios::binary);
        const std::string nul(1, '\0');
        const std::string all = nul + std::string((std::istreambuf_iterator<char>(env)), {});
        // Every entry ends with a NUL, the last one too.
        if (all.find(nul + entry + nul) == std::string::npos) continue;
        std::ifstream stat(p.path() / "stat");
        const std::string line((std::istreambuf_iterator<char>(stat)), {});
        const auto close = line.rfind(')');
        if (close == std::string::npos || (close + 2 < line.size() && line[close + 2] == 'Z')) continue;
        out.push_back(pid + " " + line.substr(0, close + 1));
    }
    return out;
}

}  // namespace qh::test
