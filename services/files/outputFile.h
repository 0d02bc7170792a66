#pragma once
// OutputFile: a file that a long job makes (a replay's video) and that the player names on the
// command line. The job writes it under a temporary name beside its place, and only a whole file
// is renamed into that place at the end: a job stopped or killed half-way leaves nothing at the
// name, never a truncated video that looks like a real one.
//
// What is at the name before is looked at first, without following a link: a FIFO, a device, a
// socket or a folder is refused (writing into one would hang or wreck something that is not
// ours), and an existing file or link is replaced only when the caller was asked to. A link is
// replaced as a link: the file it points to stays as it was. A name that begins with "-" is
// refused too, as the encoder (or a player's shell) would take it for an option.
//
// The temporary name carries the job's pid, ".<name>.<pid>.XXXXXX<ext>", like the atomic
// writer's, so the next job for the same folder clears what a killed one left.

#include <filesystem>
#include <optional>
#include <string>

namespace qh {

class OutputFile {
public:
    // Nothing, with the reason in one line, when `target` cannot be written as asked.
    static std::optional<OutputFile> prepare(const std::filesystem::path& target, bool replace, std::string& why);

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    ~OutputFile();  // discards the temporary file unless it was committed

    // Where the job writes; the same folder and ending as the target.
    const std::filesystem::path& temporary() const { return temp_; }
    const std::filesystem::path& target() const { return target_; }
    // Moves the finished file to its name (not over a file that appeared meanwhile, unless
    // replacing was asked for); false with the reason, and the temporary file gone.
    bool commit(std::string& why);
    void discard();

private:
    OutputFile(std::filesystem::path target, std::filesystem::path temp, bool replace)
        : target_(std::move(target)), temp_(std::move(temp)), replace_(replace) {}
    std::filesystem::path target_, temp_;
    bool replace_ = false;
};

}  // namespace qh
