/*
 * Replaces files through a temporary sibling: the bytes go to a new file in the target's own
 * folder, which is then renamed over the target. Sharing the folder keeps both names on one file
 * system, which rename needs. The version returning bool does the work and reports through an
 * optional string, and the throwing version wraps it. Folder creation and whole-file reading
 * report their failures by exceptions.
 */
#include "base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace base {

namespace {

// One write may take only part of the data, so the loop drops what was taken and carries on. A
// call interrupted by a signal is repeated, and empty data succeeds without any call.
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Gives false so that callers can fill the message and return in one statement. The code is a
// parameter because clean-up calls may change errno before the message is built.
bool failed(std::string* error, const std::string& what, const std::filesystem::path& file,
            int code) {
    if (error) *error = what + " " + file.string() + ": " + std::strerror(code);
    return false;
}

}  // namespace

bool tryWriteFileAtomically(const std::filesystem::path& file, std::string_view data,
                            std::string* error, AtomicWrite how) {
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    // A name of this write's own (other threads and processes may write the same file at the
    // same time), short and of fixed length so that any name the folder takes works.
    std::string temp = (folder / ".tmp-XXXXXX").string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return failed(error, "cannot create a file in", folder, errno);
    // Permissions are set on the open descriptor before the rename, so the file never appears
    // under its final name with other ones.
    bool ok = ::fchmod(fd, static_cast<mode_t>(how.mode)) == 0 && writeAll(fd, data) &&
              (!how.durable || ::fsync(fd) == 0);
    // Saved before close and unlink can overwrite errno; it is used only when something failed.
    int code = errno;
    if (::close(fd) != 0 && ok) ok = false, code = errno;
    if (!ok) {
        ::unlink(temp.c_str());
        return failed(error, "cannot write", temp, code);
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        code = errno;
        ::unlink(temp.c_str());
        return failed(error, "cannot rename onto", file, code);
    }
    if (how.durable) {
        // Makes the rename itself durable.
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return true;
}

void writeFileAtomically(const std::filesystem::path& file, std::string_view data,
                         AtomicWrite how) {
    std::string error;
    if (!tryWriteFileAtomically(file, data, &error, how)) throw std::runtime_error(error);
}

void createPrivateFolder(const std::filesystem::path& folder) {
    if (folder.empty()) return;
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return;
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        std::filesystem::create_directories(folder.parent_path());
    }
    // EEXIST is accepted because another thread or process may create the folder after the check
    // above.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::filesystem::filesystem_error("cannot create folder", folder,
                                                std::error_code(errno, std::generic_category()));
    }
}

std::string readWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace base
