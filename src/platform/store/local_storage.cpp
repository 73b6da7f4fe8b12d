#include "platform/store/store.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

#include <cstdlib>

// The page's side. Storage may be missing (a private window, a file: page), full, or refused by
// the browser's settings; every call catches and answers as an empty store.
// clang-format off
EM_JS(char*, arena_store_read, (const char* key), {
    try {
        var text = window.localStorage.getItem(UTF8ToString(key));
        if (text === null) return 0;
        var size = lengthBytesUTF8(text) + 1;
        var out = _malloc(size);
        stringToUTF8(text, out, size);
        return out;
    } catch (e) {
        return 0;
    }
});

EM_JS(int, arena_store_write, (const char* key, const char* text), {
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on
#endif

namespace arena::store {

#ifdef __EMSCRIPTEN__
namespace {
class LocalStorage : public TextStore {
public:
    explicit LocalStorage(std::string key) : key_(std::move(key)) {}
    std::optional<std::string> Read() override {
        char* text = arena_store_read(key_.c_str());
        if (text == nullptr) {
            return std::nullopt;
        }
        std::string out(text);
        std::free(text);
        return out;
    }
    bool Write(const std::string& text) override {
        return arena_store_write(key_.c_str(), text.c_str()) != 0;
    }

private:
    std::string key_;
};
}  // namespace

std::unique_ptr<TextStore> OpenLocalStorage(const std::string& key) {
    return std::make_unique<LocalStorage>(key);
}
#else
std::unique_ptr<TextStore> OpenLocalStorage(const std::string& /*key*/) {
    return std::make_unique<MemoryStore>();
}
#endif

}  // namespace arena::store
