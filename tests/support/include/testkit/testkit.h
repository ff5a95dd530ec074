// The shared test kit: the failing host, live-block checks and the
// failed-allocation sweep, temporary folders, corpus paths and runs, commands,
// made-up PDF files, picture containers.
#pragma once

#include "testkit/command.h"
#include "testkit/container.h"
#include "testkit/corpus.h"
#include "testkit/files.h"
#include "testkit/host.h"
#include "testkit/leaks.h"
#include "testkit/pdf.h"
#include "testkit/plugin.h"
#include "testkit/recall.h"
#include "testkit/writer.h"
