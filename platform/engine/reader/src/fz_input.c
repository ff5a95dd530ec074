#include "fz_input.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <mupdf/pdf.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fz_adapter.h"

static long code_of(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
            return RD_ERR_ACCESS;
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return RD_ERR_NOT_FOUND;
        default:
            return RD_ERR_OPEN;
    }
}

long rd_open_regular(const char* path, FILE** out) {
    struct stat st;
    int fd, flags;
    *out = NULL;
    /* Looked at before opening: opening a device can itself act. */
    if (stat(path, &st) != 0) return code_of(errno);
    if (!S_ISREG(st.st_mode)) return RD_ERR_NOT_FILE;
    fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return code_of(errno);
    /* And again on what was opened, in case the path changed meanwhile. */
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return RD_ERR_NOT_FILE;
    }
    flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    *out = fdopen(fd, "rb");
    if (!*out) {
        close(fd);
        return RD_ERR_MEMORY;
    }
    return RD_OK;
}

/* The Pages nodes a walk marked, unmarked when it ends. */
typedef struct {
    pdf_obj** nodes;
    int n, cap;
} walk;

static void keep_marked(fz_context* ctx, walk* w, pdf_obj* node) {
    if (w->n == w->cap) {
        int cap = w->cap ? w->cap * 2 : 32;
        w->nodes = (pdf_obj**)fz_realloc(ctx, w->nodes, (size_t)cap * sizeof *w->nodes);
        w->cap = cap;
    }
    w->nodes[w->n++] = node;
}

/* Pages under `node`, counted up to `limit`. Pages nodes stay marked until
 * the walk ends, so that a node met again (a loop, or a subtree that
 * several branches share) adds nothing: the walk costs no more than the
 * Kids arrays the file holds. Pages trees are shallow; a deeper one adds
 * nothing either. */
static int count_leaves(fz_context* ctx, walk* w, pdf_obj* node, int depth, int limit, int found) {
    pdf_obj* kids;
    int i, n;
    if (found >= limit || depth > 64 || !pdf_is_dict(ctx, node)) return found;
    kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    if (!pdf_is_array(ctx, kids)) return found + 1;
    if (pdf_mark_obj(ctx, node)) return found;
    keep_marked(ctx, w, node);
    n = pdf_array_len(ctx, kids);
    for (i = 0; i < n && found < limit; i++)
        found = count_leaves(ctx, w, pdf_array_get(ctx, kids, i), depth + 1, limit, found);
    return found;
}

int rd_pages_present(fz_context* ctx, fz_document* doc) {
    pdf_document* pdf = pdf_specifics(ctx, doc);
    int claimed = fz_count_pages(ctx, doc);
    pdf_obj* root;
    walk w = {NULL, 0, 0};
    int found = 0, i;
    if (!pdf) return claimed;
    fz_var(found);
    root = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/Pages");
    /* A count past what an int holds arrives wrapped, maybe negative. */
    fz_try(ctx) found = count_leaves(ctx, &w, root, 0, claimed > 0 ? claimed : INT_MAX, 0);
    fz_always(ctx) {
        for (i = 0; i < w.n; i++) pdf_unmark_obj(ctx, w.nodes[i]);
        fz_free(ctx, w.nodes);
    }
    fz_catch(ctx) fz_rethrow(ctx);
    /* MuPDF finds a page by its number through the claimed count: in our
     * copy of the document the tree now claims what it holds. */
    if (found != claimed && found > 0) {
        fz_try(ctx) pdf_dict_put_int(ctx, root, PDF_NAME(Count), found);
        fz_catch(ctx) {
            if (fz_caught(ctx) == FZ_ERROR_MEMORY) fz_rethrow(ctx);
        }
    }
    return found;
}
