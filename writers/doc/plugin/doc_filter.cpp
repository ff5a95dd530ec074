// The Word binary writer plug-in: the frame's entry calls this.
#include "doc/WordDocument.h"

long c_cofifdata::write_filter() { return wordbin::write_word_document(this); }
