/*
 * Replaces files in one step, creates folders and reads files whole. A write goes to a temporary
 * file in the target's own folder, is synced, renamed over the target, and the folder is synced
 * last; this order is what leaves either the old or the new content after a crash.
 */
#include "services/AtomicFile.h"

#include "services/Random.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quorb::services {

namespace {
[[noreturn]] void fail(const std::string& what, const std::filesystem::path& file) {
    throw std::runtime_error(what + " " + file.string() + ": " + std::strerror(errno));
}
}  // namespace

void writeFileAtomically(const std::filesystem::path& file, const void* data, size_t size) {
    // The temporary name is short and of fixed length, so that any name the folder takes works.
    auto temp = file.parent_path() / (".tmp-" + randomHex(8));
    // O_EXCL makes an existing file of that name an error, so another writer's temporary file is
    // never reused.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) fail("cannot create", temp);
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
        // A write may take fewer bytes than asked: after 4096 of 10000, p moves on by 4096 and
        // 5904 are left.
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            ::unlink(temp.c_str());
            fail("cannot write", temp);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(temp.c_str());
        fail("cannot sync", temp);
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        fail("cannot rename onto", file);
    }
    // A bare file name has an empty parent, so the current folder is synced. A folder that cannot
    // be opened is no error, as the new content is already in place.
    int dir = ::open(file.parent_path().empty() ? "." : file.parent_path().c_str(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void createPrivateFolder(const std::filesystem::path& folder) {
    if (folder.empty()) return;
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return;
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        std::filesystem::create_directories(folder.parent_path());
    }
    // EEXIST is accepted because another process may create the folder after the check above.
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

}  // namespace quorb::services
