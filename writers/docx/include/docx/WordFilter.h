// The word-processing writer's step of a conversion: reads the delivered
// document into the Office model, has CWordDocument write and pack the
// package, and releases the model and every temporary file on every path.
#pragma once

class c_cofifdata;

// 0 or the first non-zero code of the model reader, the builder or the
// model's disposal, unchanged. The delivered document is only read.
long docx_write_filter(c_cofifdata* document);
