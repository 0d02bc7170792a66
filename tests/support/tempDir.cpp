/*
 * Creates a uniquely named folder on construction and deletes it on destruction, retrying once
 * with the owner's rights restored.
 */
#include "tests/support/tempDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace qh::test {
namespace fs = std::filesystem;

namespace {

fs::path makeFolder(const std::string& tag) {
    // mkdtemp overwrites the X's in this buffer, so name then holds the real path.
    std::string name = (fs::temp_directory_path() / ("qh-" + tag + "-XXXXXX")).string();
    if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp " + name + ": " + std::strerror(errno));
    return name;
}

}  // namespace

TempDir::TempDir(const std::string& tag) : path(makeFolder(tag)) {}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) {
        // A test that took away its own rights to a folder (a read-only documents folder) gets
        // them back here, so nothing of it is left behind.
        ec.clear();
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        // Rights are added before increment() descends, so a locked subfolder can be entered;
        // symlinks are passed over because permissions() would follow them to their targets.
        for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (std::error_code e; !it->is_symlink(e) && it->is_directory(e))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, e);
        ec.clear();
        fs::remove_all(path, ec);
    }
    // Reported as a non-fatal failure, since an exception leaving a destructor would end the test
    // run.
    if (ec) ADD_FAILURE() << "the test's folder " << path << " could not be removed: " << ec.message();
}

void TempDir::write(const std::string& name, const std::string& text) const {
    // ofstream makes no folders: "a/b.txt" needs path/a first.
    fs::create_directories((path / name).parent_path());
    std::ofstream(path / name, std::ios::binary) << text;
}

}  // namespace qh::test
