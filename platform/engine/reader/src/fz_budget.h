/* One document's MuPDF context, and what it may cost. Part of the MuPDF
 * adapter: only the fz_*.c files include this.
 *
 * Each document gets a context of its own, made with fz_new_context, never
 * cloned: its own resource store and its own allocator. Contexts cloned
 * from one base shared the store, and a lookup in it compared one
 * document's resource keys with another document's objects while that
 * document was being read on another thread. Each context has its own
 * FreeType lock too; the contexts share one lock only around what uses
 * MuPDF's process-wide pointers (a JPX decode, text shaping), see
 * fz_budget.c.
 *
 * The allocator counts what the document holds against a limit and refuses
 * what would pass it, so MuPDF fails with FZ_ERROR_MEMORY (after emptying
 * the store) instead of growing without end; once the read is stopped it
 * refuses everything, so a decoder that allocates as it goes stops too.
 * What FreeType makes while the context's FreeType lock is held is counted
 * but never refused (FreeType does not get over every refusal). */
#ifndef TV_READER_FZ_BUDGET_H
#define TV_READER_FZ_BUDGET_H

#include <mupdf/fitz.h>
#include <stddef.h>

/* The bytes one document may hold at once: TV_READER_MEMORY_MB from the
 * environment when it is set (at least 16), else an eighth of the
 * machine's memory, no less than 256 MB and no more than 2 GB. */
size_t rd_memory_limit(void);

/* A new context for one document with a store of `store` bytes and a
 * memory limit of `limit` bytes, document handlers registered and MuPDF's
 * messages silenced. Null when it cannot be made. Caller disposes with
 * rd_drop_context. Used by one thread at a time. */
fz_context* rd_new_context(size_t limit, size_t store);

/* Drops the context and its counting; null is accepted. */
void rd_drop_context(fz_context* ctx);

/* From any thread, also a signal handler's: every allocation of the
 * context fails from now on. */
void rd_budget_stop(fz_context* ctx);

/* Whether the last allocation request was refused because it would have
 * passed the limit (rather than by the system). */
int rd_budget_refused(fz_context* ctx);

/* Whether any request was refused by the limit since the page began
 * (rd_budget_new_page). */
int rd_budget_refused_page(fz_context* ctx);

/* The most the context held at once, in bytes. */
size_t rd_budget_peak(fz_context* ctx);

/* The adapter's own arrays of a page (plain malloc, freed without the
 * context) count against the limit too: each growth is charged, and the
 * charge ends when the next page begins. rd_budget_charge answers 0 (and
 * marks the refusal) when `more` bytes would pass the limit. */
void rd_budget_new_page(fz_context* ctx);
int rd_budget_charge(fz_context* ctx, size_t more);

#endif
