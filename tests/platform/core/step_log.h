#pragma once

// A component that writes its enable, disable and destruction steps to a log as
// "<name>:<step>", for tests of what runs when.

#include <string>
#include <utility>
#include <vector>

#include "platform/core/engine.h"

namespace arena::testing {

using Log = std::vector<std::string>;

class Steps : public Component {
public:
    Steps(Log& log, std::string name) : log_(log), name_(std::move(name)) {}

protected:
    void OnEnable() override { log_.push_back(name_ + ":enable"); }
    void OnDisable() override { log_.push_back(name_ + ":disable"); }
    void OnDestroy() override { log_.push_back(name_ + ":destroy"); }

    Log& log_;
    std::string name_;
};

}  // namespace arena::testing
