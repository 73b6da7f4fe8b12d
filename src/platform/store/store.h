#pragma once

// A small text kept between runs of the app (the player's preferences): a file under the
// user's config folder natively, the page's localStorage in the browser, memory in tests.
// A store that is missing, full or refused reads as empty and fails its writes; callers play on.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace arena::store {

class TextStore {
public:
    virtual ~TextStore() = default;
    // The text last written; nullopt when there is none or it cannot be read.
    virtual std::optional<std::string> Read() = 0;
    // False when the text could not be kept (no room, no permission, no storage).
    virtual bool Write(const std::string& text) = 0;
};

// A file, written whole to a temporary beside it and renamed over it, so a crash mid-write
// leaves the old text; the folders to it are made on the first write. Only a regular file of at
// most kMostFileBytes is read: anything else at the path (a folder, a named pipe, a device, a
// larger file) reads as no text, as a missing file does.
class FileStore : public TextStore {
public:
    static constexpr size_t kMostFileBytes = 64 * 1024;

    explicit FileStore(std::string path) : path_(std::move(path)) {}
    std::optional<std::string> Read() override;
    bool Write(const std::string& text) override;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Memory that can be told to refuse (tests of a full or forbidden store).
class MemoryStore : public TextStore {
public:
    std::optional<std::string> Read() override { return refuseReads ? std::nullopt : text; }
    bool Write(const std::string& value) override {
        ++writes;
        if (refuseWrites) {
            return false;
        }
        text = value;
        return true;
    }
    std::optional<std::string> text;
    bool refuseReads = false;
    bool refuseWrites = false;
    int writes = 0;
};

// `$XDG_CONFIG_HOME/<app>/<file>`, else `$HOME/.config/<app>/<file>`; empty when neither is
// set (no place to keep anything).
std::string ConfigFilePath(const std::string& app, const std::string& file);
// A FileStore at ConfigFilePath, or a MemoryStore when there is no such place.
std::unique_ptr<TextStore> OpenConfigFile(const std::string& app, const std::string& file);

// The page's localStorage under `key` (the browser build only).
std::unique_ptr<TextStore> OpenLocalStorage(const std::string& key);

}  // namespace arena::store
