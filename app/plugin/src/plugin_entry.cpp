// The plug-in library's one export, called by the runtime with its resolver.
#include "methods_internal.h"

extern "C" __attribute__((visibility("default"))) void tvgui_plugin_entry(tvgui_resolver resolver) {
    appcore_plugin_entry(resolver);
}
