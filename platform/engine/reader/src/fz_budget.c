#include "fz_budget.h"

#include <mupdf/pdf.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef struct {
    size_t limit;
    size_t used, peak; /* only the thread using the context changes them */
    size_t page_bytes; /* the adapter's own arrays of the page being read */
    int refused;
    int refused_page;  /* any refusal since the page began */
    int freetype_held; /* how deep that thread holds the FreeType lock */
    atomic_int stop;
    pthread_mutex_t freetype; /* the document's FreeType lock */
} budget;

/* Each block carries its size in front, so that freeing can count it; 16
 * bytes keep the block aligned as malloc's are. */
enum { HEAD = 16 };

/* Whether `more` bytes are refused (marking a refusal by the limit).
 * Nothing is refused while the thread holds the FreeType lock: FreeType
 * does not get over every refusal. A glyph load refused the glyph loader's
 * last array after its points were made keeps a capacity it has no array
 * for, and writes the glyph's next point through a null pointer; a glyph
 * whose load failed keeps a box of no size in MuPDF's cache, so its text
 * reads as blank. What is made under the lock (a glyph's outline, a face's
 * tables: a font's work, not a page's) is counted, and the requests after
 * it find the limit passed. Nor does MuPDF then scavenge its store under
 * the lock. */
static int refuse(budget* b, size_t more) {
    if (b->freetype_held) return 0;
    if (atomic_load_explicit(&b->stop, memory_order_relaxed)) return 1;
    if (more > b->limit || b->used + b->page_bytes > b->limit - more) {
        b->refused = b->refused_page = 1;
        return 1;
    }
    return 0;
}

static void* b_malloc(void* user, size_t size) {
    budget* b = (budget*)user;
    unsigned char* p;
    if (refuse(b, size)) return NULL;
    p = (unsigned char*)malloc(size + HEAD);
    if (!p) return NULL;
    memcpy(p, &size, sizeof size);
    b->used += size;
    if (b->used > b->peak) b->peak = b->used;
    b->refused = 0;
    return p + HEAD;
}

static void b_free(void* user, void* ptr) {
    budget* b = (budget*)user;
    unsigned char* p;
    size_t size;
    if (!ptr) return;
    p = (unsigned char*)ptr - HEAD;
    memcpy(&size, p, sizeof size);
    b->used -= size;
    free(p);
}

static void* b_realloc(void* user, void* old, size_t size) {
    budget* b = (budget*)user;
    unsigned char *p, *q;
    size_t old_size;
    if (!old) return b_malloc(user, size);
    p = (unsigned char*)old - HEAD;
    memcpy(&old_size, p, sizeof old_size);
    if (size > old_size && refuse(b, size - old_size)) return NULL;
    q = (unsigned char*)realloc(p, size + HEAD);
    if (!q) return NULL;
    memcpy(q, &size, sizeof size);
    b->used = b->used - old_size + size;
    if (b->used > b->peak) b->peak = b->used;
    b->refused = 0;
    return q + HEAD;
}

/* MuPDF's FreeType lock guards the FreeType library and the fonts of a
 * context, and also two process-wide pointers: the context through which
 * OpenJPEG allocates (set for a JPX decode) and the one through which
 * HarfBuzz does (set while text is shaped). Every document here has a
 * context of its own, never cloned, with its own FreeType library and
 * fonts, which one thread at a time uses: so the FreeType lock is the
 * document's own, and what touches those two pointers (a JPX decode, text
 * shaping) takes g_statics as well, one document at a time. Conversions at
 * once then share no lock while they measure glyphs and load fonts. */
static pthread_mutex_t g_statics = PTHREAD_MUTEX_INITIALIZER;

static void lock_fn(void* user, int lock) {
    budget* b = (budget*)user;
    if (lock != FZ_LOCK_FREETYPE) return;
    pthread_mutex_lock(&b->freetype);
    b->freetype_held++;
}

static void unlock_fn(void* user, int lock) {
    budget* b = (budget*)user;
    if (lock != FZ_LOCK_FREETYPE) return;
    b->freetype_held--;
    pthread_mutex_unlock(&b->freetype);
}

/* The link redirects MuPDF's calls of these to the wrappers below
 * (--wrap), which hold g_statics around the real ones. A decode that fails
 * throws through fz_always, so the lock is let go on every path. */
fz_pixmap* __real_fz_load_jpx(fz_context* ctx, const unsigned char* data, size_t size, fz_colorspace* cs);
void __real_fz_load_jpx_info(fz_context* ctx, const unsigned char* data, size_t size, int* w, int* h,
                             int* xres, int* yres, fz_colorspace** cspace);
void __real_fz_hb_lock(fz_context* ctx);
void __real_fz_hb_unlock(fz_context* ctx);
fz_pixmap* __wrap_fz_load_jpx(fz_context* ctx, const unsigned char* data, size_t size, fz_colorspace* cs);
void __wrap_fz_load_jpx_info(fz_context* ctx, const unsigned char* data, size_t size, int* w, int* h,
                             int* xres, int* yres, fz_colorspace** cspace);
void __wrap_fz_hb_lock(fz_context* ctx);
void __wrap_fz_hb_unlock(fz_context* ctx);

fz_pixmap* __wrap_fz_load_jpx(fz_context* ctx, const unsigned char* data, size_t size, fz_colorspace* cs) {
    fz_pixmap* pix = NULL;
    fz_var(pix);
    pthread_mutex_lock(&g_statics);
    fz_try(ctx) pix = __real_fz_load_jpx(ctx, data, size, cs);
    fz_always(ctx) pthread_mutex_unlock(&g_statics);
    fz_catch(ctx) fz_rethrow(ctx);
    return pix;
}

void __wrap_fz_load_jpx_info(fz_context* ctx, const unsigned char* data, size_t size, int* w, int* h,
                             int* xres, int* yres, fz_colorspace** cspace) {
    pthread_mutex_lock(&g_statics);
    fz_try(ctx) __real_fz_load_jpx_info(ctx, data, size, w, h, xres, yres, cspace);
    fz_always(ctx) pthread_mutex_unlock(&g_statics);
    fz_catch(ctx) fz_rethrow(ctx);
}

void __wrap_fz_hb_lock(fz_context* ctx) {
    pthread_mutex_lock(&g_statics);
    __real_fz_hb_lock(ctx);
}

void __wrap_fz_hb_unlock(fz_context* ctx) {
    __real_fz_hb_unlock(ctx);
    pthread_mutex_unlock(&g_statics);
}

/* MuPDF keeps each shading it loads in the store; each is some 34 kB (its
 * colours sampled), and a page may paint hundreds of them, each once, so
 * the store would hold megabytes of them long after the page (it lets go
 * only when full). The link redirects MuPDF's calls that store a loaded
 * resource here: a shading is not stored, it lives as long as its use, and
 * one used again is loaded again, to the same record. (Taking it out of
 * the store after the load would not do: the store does not count out
 * what is removed, and would soon evict everything else.) */
void __real_pdf_store_item(fz_context* ctx, pdf_obj* key, void* val, size_t itemsize);
void __wrap_pdf_store_item(fz_context* ctx, pdf_obj* key, void* val, size_t itemsize);

void __wrap_pdf_store_item(fz_context* ctx, pdf_obj* key, void* val, size_t itemsize) {
    if (val && ((fz_storable*)val)->drop == fz_drop_shade_imp) return;
    __real_pdf_store_item(ctx, key, val, itemsize);
}

/* MuPDF reports damage it repairs on stderr; a converter keeps quiet and
 * answers with codes instead. */
static void quiet(void* user, const char* message) {
    (void)user;
    (void)message;
}

size_t rd_memory_limit(void) {
    const size_t mb = (size_t)1 << 20;
    const char* env = getenv("TV_READER_MEMORY_MB");
    long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    size_t share;
    if (env && *env) {
        long long v = atoll(env);
        if (v >= 16 && (unsigned long long)v <= SIZE_MAX / mb) return (size_t)v * mb;
    }
    share = pages > 0 && page > 0 ? (size_t)pages / 8 * (size_t)page : 0;
    if (share < 256 * mb) share = 256 * mb;
    if (share > 2048 * mb) share = 2048 * mb;
    return share;
}

fz_context* rd_new_context(size_t limit, size_t store) {
    fz_alloc_context alloc;
    fz_locks_context locks;
    pthread_mutexattr_t attr;
    fz_context* ctx;
    budget* b = (budget*)calloc(1, sizeof *b);
    if (!b) return NULL;
    b->limit = limit;
    atomic_init(&b->stop, 0);
    alloc.user = b;
    alloc.malloc = b_malloc;
    alloc.realloc = b_realloc;
    alloc.free = b_free;
    /* Recursive: an allocation under the FreeType lock that the system
     * refuses scavenges the store, and dropping a cached font there takes
     * the lock again on the same thread. */
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&b->freetype, &attr);
    pthread_mutexattr_destroy(&attr);
    locks.user = b;
    locks.lock = lock_fn;
    locks.unlock = unlock_fn;
    ctx = fz_new_context(&alloc, &locks, store);
    if (!ctx) {
        pthread_mutex_destroy(&b->freetype);
        free(b);
        return NULL;
    }
    fz_set_warning_callback(ctx, quiet, NULL);
    fz_set_error_callback(ctx, quiet, NULL);
    fz_try(ctx) fz_register_document_handlers(ctx);
    fz_catch(ctx) {
        rd_drop_context(ctx);
        ctx = NULL;
    }
    return ctx;
}

void rd_drop_context(fz_context* ctx) {
    budget* b;
    if (!ctx) return;
    b = (budget*)ctx->alloc.user;
    fz_drop_context(ctx);
    pthread_mutex_destroy(&b->freetype);
    free(b);
}

void rd_budget_stop(fz_context* ctx) { atomic_store(&((budget*)ctx->alloc.user)->stop, 1); }

int rd_budget_refused(fz_context* ctx) { return ((budget*)ctx->alloc.user)->refused; }

size_t rd_budget_peak(fz_context* ctx) { return ((budget*)ctx->alloc.user)->peak; }

int rd_budget_refused_page(fz_context* ctx) { return ((budget*)ctx->alloc.user)->refused_page; }

void rd_budget_new_page(fz_context* ctx) {
    budget* b = (budget*)ctx->alloc.user;
    b->page_bytes = 0;
    b->refused_page = 0;
}

int rd_budget_charge(fz_context* ctx, size_t more) {
    budget* b = (budget*)ctx->alloc.user;
    if (atomic_load_explicit(&b->stop, memory_order_relaxed)) return 0;
    if (more > b->limit || b->used + b->page_bytes > b->limit - more) {
        b->refused = b->refused_page = 1;
        return 0;
    }
    b->page_bytes += more;
    if (b->used + b->page_bytes > b->peak) b->peak = b->used + b->page_bytes;
    return 1;
}
