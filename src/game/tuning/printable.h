#pragma once

// Outside text shown back to the person who typed it (a key of a settings file, a file name, a
// command-line value): control characters and bytes that are not UTF-8 are written as escapes,
// so a message stays on one line and cannot drive the terminal, and long text is cut with an
// ellipsis, so a message stays short whatever the input.

#include <cstddef>
#include <string>
#include <string_view>

namespace GameAssets::Scripts::GameSettingsNamespace {

// How many bytes of outside text a message shows by default.
inline constexpr std::size_t kShownTextBytes = 64;

// `text` with \n, \r, \t, \\ and \xHH escapes for control characters (C0, DEL, C1, the line
// and paragraph separators) and for bytes that are not part of valid UTF-8, cut after
// `maxBytes` bytes of output (never inside an escape or a character) with a trailing "…".
std::string Printable(std::string_view text, std::size_t maxBytes = kShownTextBytes);

}  // namespace GameAssets::Scripts::GameSettingsNamespace
