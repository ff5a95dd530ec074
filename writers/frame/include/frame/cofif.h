// Everything a writer plug-in needs of the frame: the entry, the host
// callback and its wrappers, the cofif records and their accessors, the
// release code and the font script emulation.
#pragma once

#include "frame/byte_order.h"
#include "frame/disposal.h"
#include "frame/document.h"
#include "frame/document_records.h"
#include "frame/engine_records.h"
#include "frame/entry.h"
#include "frame/font_script.h"
#include "frame/host_memory.h"
#include "frame/host_selectors.h"
#include "frame/iterator.h"
#include "frame/plugin_records.h"
#include "frame/table_records.h"
#include "frame/text_records.h"
