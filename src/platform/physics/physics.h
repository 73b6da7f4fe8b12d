#pragma once

// The physics layer: colliders, rigid bodies, trigger streams and queries of one engine.

#include "platform/physics/collider.h"
#include "platform/physics/geometry.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
