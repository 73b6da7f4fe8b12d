/*
 * Loads and saves one small text file through POSIX reads and the standard file library, and picks
 * its place from the environment. Reading checks the opened file's kind and size before taking its
 * bytes; writing fills a sibling file, then renames it over the target. File errors come back as
 * nullopt or false. With no folder to use, the factory falls back to memory.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/store/store.h"

namespace arena::store {

std::optional<std::string> FileStore::Read() {
    // Not blocking on the open: a named pipe put at the path would wait for a writer.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    // Checks the open descriptor, not the path, so the file examined is the one read even if the
    // path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<unsigned long long>(info.st_size) > kMostFileBytes) {
        return std::nullopt;
    }
    // At most one byte past the bound, however the file grows while it is read.
    std::string text(kMostFileBytes + 1, '\0');
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    // A file of exactly 65536 bytes passes; one that grew after the size check fills the
    // 65537-byte buffer and is rejected, not cut short.
    if (got > kMostFileBytes) {
        return std::nullopt;
    }
    text.resize(got);
    return text;
}

bool FileStore::Write(const std::string& text) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path path(path_);
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), error);
        if (error) {
            return false;
        }
    }
    const std::string temporary = path_ + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        out << text;
        // Pushes buffered bytes out first, so a failed write, such as on a full disk, shows in the
        // stream state tested next.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temporary, error);
            return false;
        }
    }
    fs::rename(temporary, path, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

std::string ConfigFilePath(const std::string& app, const std::string& file) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid by its own rules and is ignored.
    if (xdg != nullptr && xdg[0] == '/') {
        return std::string(xdg) + "/" + app + "/" + file;
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return std::string(home) + "/.config/" + app + "/" + file;
    }
    return "";
}

std::unique_ptr<TextStore> OpenConfigFile(const std::string& app, const std::string& file) {
    std::string path = ConfigFilePath(app, file);
    // Text kept in this fallback lasts only as long as the store object.
    if (path.empty()) {
        return std::make_unique<MemoryStore>();
    }
    return std::make_unique<FileStore>(std::move(path));
}

}  // namespace arena::store
