#pragma once

// Everything of the UI toolkit in one include.

#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/element.h"
#include "platform/ui/floating_number.h"
#include "platform/ui/image.h"
#include "platform/ui/indicator.h"
#include "platform/ui/input_field.h"
#include "platform/ui/joystick.h"
#include "platform/ui/label.h"
#include "platform/ui/markup.h"
#include "platform/ui/minimap.h"
#include "platform/ui/text.h"
#include "platform/ui/text_input.h"
#include "platform/ui/ui_system.h"
