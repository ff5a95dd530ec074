// The common column grid of all tables of a document: every distinct cell
// left edge and table right edge, ascending. A table continued on the next
// page with its columns a few points off is moved onto the columns of the
// table before it.
#pragma once

#include "officemodel/CWrapper.h"

class c_cofifdata;

// Builds the grid into `grid` (a null handle variable receives a new
// handle). Always 0: a value whose growth fails is skipped.
long SetTableGridValues(CWrapper wrapper, c_cofifdata* cofif, long**& grid);
// Adds `value` when it is not among the first `count` values.
long CheckAndAddGrid(CWrapper wrapper, long**& grid, long value, long& count);
