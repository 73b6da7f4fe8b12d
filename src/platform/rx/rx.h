#pragma once

// The whole stream layer in one include, for game code. Engine headers that only hand out
// streams should include rx/observable.h (and rx/subject.h or rx/reactive_property.h) alone.

#include "platform/rx/observable.h"
#include "platform/rx/operators.h"
#include "platform/rx/reactive_collection.h"
#include "platform/rx/reactive_property.h"
#include "platform/rx/require.h"
#include "platform/rx/scheduler.h"
#include "platform/rx/subject.h"
#include "platform/rx/time.h"
