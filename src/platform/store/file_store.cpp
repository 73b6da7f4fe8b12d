#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/store/store.h"

namespace arena::store {

std::optional<std::string> FileStore::Read() {
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    return text.str();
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
    if (path.empty()) {
        return std::make_unique<MemoryStore>();
    }
    return std::make_unique<FileStore>(std::move(path));
}

}  // namespace arena::store
