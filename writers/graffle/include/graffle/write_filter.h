// The diagram writer's write: the delivered document as one property list
// in the output file. 0, the model's or host's code, or the File Manager's
// code of the output write; nothing is written unless the whole list was
// built.
#pragma once

#include "frame/document.h"

namespace graffle {
long write_filter(c_cofifdata* delivered);
}
