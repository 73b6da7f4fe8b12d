#include "platform/fsm/state_machine.h"

namespace arena::fsm {

// Out of line so that the class has one home for its vtable.
InvalidTransition::~InvalidTransition() = default;

}  // namespace arena::fsm
