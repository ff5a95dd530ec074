// The platform layer: one include for all of it.
#pragma once

#include "mac/files.h"
#include "mac/memory.h"
#include "mac/resources.h"
#include "mac/textencoding.h"
#include "mac/types.h"
#include "mac/utils.h"
