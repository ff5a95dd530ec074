// The shared test kit: the failing host, live-block checks and the
// failed-allocation sweep, temporary folders, corpus paths, commands.
#pragma once

#include "testkit/command.h"
#include "testkit/files.h"
#include "testkit/host.h"
#include "testkit/leaks.h"
#include "testkit/plugin.h"
#include "testkit/recall.h"
