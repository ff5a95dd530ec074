// Work handed from an OS thread (a plug-in's worker) to the GUI thread.
#pragma once

#include <functional>

namespace gui {

// Safe from any thread: `work` runs on the GUI thread, in the order posted,
// when the GUI thread next delivers its events (App::ProcessEvents, or its
// event loop). Work posted while no App exists is dropped.
void PostToGui(std::function<void()> work);

}  // namespace gui
