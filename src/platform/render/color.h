#pragma once

#include "platform/core/color.h"

namespace arena::render {

using arena::Color;
using arena::LerpColor;
using arena::PackRgba8;
using arena::UnpackRgba8;

}  // namespace arena::render
