#pragma once

// Feeds the page's input into the engine's Input: every finger and pen on the canvas as a touch
// (several at once), the mouse's left button as the mouse touch, keys pressed anywhere on the
// page but in the HTML text field, and the page losing focus. Positions are drawing-buffer
// pixels from the canvas's top-left corner.

namespace arena::input {
class Input;
}

namespace arena::web {

// Starts feeding `input`, which must outlive the page (the app's lifetime). Once.
void ConnectInput(input::Input& input);

}  // namespace arena::web
