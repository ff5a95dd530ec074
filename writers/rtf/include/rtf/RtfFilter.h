// The RTF writer (rtf_filter): turns one delivered cofif document into one
// RTF file written to the output fork from its start.
//
// The writer reads the document through the frame's record accessors and
// builds no document model. Every control word is written by a numeric id
// whose text comes from the 'RTFR' resources of the plug-in's resource file
// (resources/README.md lists them). Text from the document is always
// escaped: braces and backslashes become control symbols, characters outside
// 7-bit ASCII become \u escapes with a fallback, control bytes other than tab
// are never copied.
//
// Errors: 0 for success, else the first code met: 8192 for a host block
// that is not valid or cannot grow, the host's code of a resource that
// cannot be fetched, 17985 when the output position cannot be set, the File
// Manager's code of a failed write. What was written before a failure stays
// in the output file; the engine removes a failed output.
#pragma once

class c_cofifdata;

// The document's areas, table cell areas and objects are as delivered again
// when this returns, whatever the result.
long rtf_write_filter(c_cofifdata* document);
