/* What the MuPDF adapter trusts of its input: the file must be a regular
 * file, opened without ever blocking, and a PDF has only the pages its page
 * tree holds, whatever count it claims. Part of the adapter: only the
 * fz_*.c files include this. */
#ifndef TV_READER_FZ_INPUT_H
#define TV_READER_FZ_INPUT_H

#include <mupdf/fitz.h>
#include <stdio.h>

/* Opens `path` for reading when it is a regular file. A folder, a device or
 * a pipe is refused before it is read (opening is non-blocking, so a pipe
 * without a writer cannot hold the caller). Answers RD_OK with *out open
 * (caller closes it), else RD_ERR_NOT_FOUND, RD_ERR_ACCESS or
 * RD_ERR_NOT_FILE with *out null. */
long rd_open_regular(const char* path, FILE** out);

/* The pages the document has: for a PDF the pages its page tree really
 * holds, no more than its claimed count; a damaged count (a tree that
 * claims billions of pages over one) thus costs only the pages there are.
 * May throw; call inside fz_try. */
int rd_pages_present(fz_context* ctx, fz_document* doc);

#endif
