// The presentation binary writer (ppt_filter): the delivered document as a
// presentation of the binary format in a compound file, one slide per page
// with the page's text boxes, drawings and pictures.
#pragma once

class c_cofifdata;

// Reads the document's pages, builds the "PowerPoint Document", "Pictures",
// "Current User" and both summary streams in memory, then writes the
// compound file to the output fork. 0 or the first error; nothing is
// written when the document or the presentation cannot be built.
long ppt_write_filter(c_cofifdata* cofif);
