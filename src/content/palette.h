#pragma once

// The game's palette: bright, saturated colours that stay apart on a small screen, over a
// calm light floor.

#include "platform/render/color.h"

namespace arena::content::palette {

using render::Color;

inline constexpr Color kSky = Color::Hex(0x9ad9f5);
inline constexpr Color kFloorA = Color::Hex(0xdbe8f5);
inline constexpr Color kFloorB = Color::Hex(0xc9daed);
inline constexpr Color kFloorLine = Color::Hex(0x9db3cc);
inline constexpr Color kFloorCentre = Color::Hex(0x7f9cc0);
inline constexpr Color kGrass = Color::Hex(0x86c96b);
inline constexpr Color kWallRed = Color::Hex(0xff5d5d);
inline constexpr Color kWallWhite = Color::Hex(0xf8f9fa);
inline constexpr Color kWallPost = Color::Hex(0x3b4a5a);
inline constexpr Color kGear = Color::Hex(0xffc531);
inline constexpr Color kGearDark = Color::Hex(0xe39b12);
inline constexpr Color kTrap = Color::Hex(0xb14dff);
inline constexpr Color kTrapDark = Color::Hex(0x4b2a73);
inline constexpr Color kTyre = Color::Hex(0x2f3640);
inline constexpr Color kHub = Color::Hex(0xc9d1d9);
inline constexpr Color kGlass = Color::Hex(0x3d5a80);
inline constexpr Color kChrome = Color::Hex(0xe9ecef);
inline constexpr Color kDark = Color::Hex(0x343a40);
inline constexpr Color kLight = Color::Hex(0xfff3bf);
inline constexpr Color kTailLight = Color::Hex(0xff2e4c);
inline constexpr Color kSkin = Color::Hex(0xffd8a8);
inline constexpr Color kShadow = Color::Hex(0x1d2733, 0.28f);
// The player's start shield: a light cyan glow that leaves the car readable through it.
inline constexpr Color kShield = Color::Hex(0x5ee7ff, 0.42f);

}  // namespace arena::content::palette
