// The model answers the shared codes (mac/errors.h); model_err names them
// where the model answers its own: kNothingToWrite ("Extract only images"
// found nothing, not an error) and kCountOverflow.
#pragma once

#include "mac/errors.h"

namespace model_err = tv_err;
