#pragma once
// A folder of the test's own under the system's temporary folder ($TMPDIR, else /tmp). mkdtemp
// makes it, so its name is unique across tests and parallel runs and only its owner may enter it
// (mode 0700); it goes, with everything in it, when the object goes.
//
// The removal waits for nothing: whatever writes into the folder (a service, a thread, a child
// process) must be gone by then. A fixture therefore declares its TempDir before the members that
// write into it, since members are destroyed in reverse order.

#include <filesystem>
#include <string>

namespace qh::test {

class TempDir {
public:
    // tag names the folder ("qh-<tag>-XXXXXX"), so a leftover one says whose it was.
    explicit TempDir(const std::string& tag = "test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::filesystem::path operator/(const std::filesystem::path& name) const { return path / name; }
    std::string file(const std::string& name) const { return (path / name).string(); }
    // Writes text to the file of that name, making the folders on its way.
    void write(const std::string& name, const std::string& text) const;

    const std::filesystem::path path;
};

}  // namespace qh::test
