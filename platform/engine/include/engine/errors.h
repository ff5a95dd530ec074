// The engine's result codes are the shared ones of the platform layer
// (mac/errors.h); engine_err names them where the engine answers them.
#pragma once

#include "mac/errors.h"

namespace engine_err = tv_err;
