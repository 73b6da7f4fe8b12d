#pragma once

// What every fuzz target checks of a refusal: one line of bounded length with no control
// characters, whatever the input was. A breach aborts, which the fuzzer reports as a find.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace arena::fuzz {

// The longest refusal line any input may produce.
inline constexpr std::size_t kLongestRefusal = 600;

inline void CheckRefusal(std::string_view message) {
    const char* broken = nullptr;
    if (message.empty()) {
        broken = "an empty refusal";
    } else if (message.size() > kLongestRefusal) {
        broken = "a refusal longer than the bound";
    }
    for (char c : message) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            broken = "a control character in a refusal";
        }
    }
    if (broken != nullptr) {
        std::fprintf(stderr, "%s (%zu bytes): %.*s\n", broken, message.size(),
                     static_cast<int>(message.size() > 2000 ? 2000 : message.size()),
                     message.data());
        std::abort();
    }
}

}  // namespace arena::fuzz
