// The workbook writer (xls_filter): the delivered document as a BIFF8
// workbook in a compound file, one worksheet per page or all pages on one.
#pragma once

class c_cofifdata;

// Builds the document's general layer, the Workbook stream and the two
// summary streams in memory, then writes the compound file to the output
// fork. 0 or the first error; nothing is written when the document or the
// workbook cannot be built.
long xls_write_filter(c_cofifdata* cofif);
