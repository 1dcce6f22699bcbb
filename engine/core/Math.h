#pragma once

// Every math type of the engine in one include.
#include "engine/core/Color.h"
#include "engine/core/Geometry.h"
#include "engine/core/Transform.h"
