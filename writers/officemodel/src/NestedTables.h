// Which nested table a table placeholder in a cell stands for.
#pragma once

#include "frame/document.h"

class c_area;
class c_object;

// A table placeholder in a cell names the nested table by that table's own
// number, so only the cell's rectangle and the text position tie the object
// to the cell, and several tables can have a cell of that rectangle with a
// table at that position. The engine lists the nested tables in the order in
// which it lays out the tables' cells (table by table), so the cell takes the
// candidate of its own rank among those cells. `k` is the first candidate
// (CheckForObject's answer); the answer is the object that belongs to this
// cell, `k` itself when nothing else competes.
long NestedTableObject(c_cofifdata& cofif, c_area* area, unsigned position, c_object** objects,
                       long objectCount, long k);
