// Host memory, handle and file wrappers. Every document block a writer uses
// is a host block reached through the host callback; each wrapper checks the
// platform heap (and the block) first, so a damaged heap or a stale block
// gives 8192 instead of a host call. A null callback is treated the same way.
#pragma once

#include <cstddef>
#include <new>

#include "frame/host_selectors.h"

// ---- memory (the first argument is always the host callback) ----
long cofif_ournewpointer(host_sel::callback_t callback, char** out, long size);
long cofif_ournewhandle(host_sel::callback_t callback, char*** out, long size);
long cofif_oursetpointersize(host_sel::callback_t callback, char** block, long* size);
long cofif_oursethandlesize(host_sel::callback_t callback, char** handle, long* size);
// Always 0; the variable becomes null. A null variable asks nothing. Without
// a callback a live handle is freed through the platform itself, so that
// clearing the variable never loses the block.
long cofif_ourdisposehandle(host_sel::callback_t callback, char*** handle);
long cofif_ourdisposepointer(host_sel::callback_t callback, char* block);
// Locks only a valid handle; otherwise nothing happens.
void cofif_ourhlock(host_sel::callback_t callback, char** handle);
// Always reaches the host (when there is a callback).
void cofif_ourhunlock(host_sel::callback_t callback, char** handle);
// The size is 0 before the call and stays 0 for an invalid block.
void cofif_ourgethandlesize(host_sel::callback_t callback, char** handle, long* size);
void cofif_ourgetpointersize(host_sel::callback_t callback, char* block, long* size);

// The same contracts with one more flag, ignored here.
long cofif_ournewhandle_scalable(host_sel::callback_t callback, char*** out, long size, unsigned char flag);
long cofif_oursethandlesize_scalable(host_sel::callback_t callback, char** handle, long* size,
                                     unsigned char flag);
void cofif_ourgethandlesize_scalable(host_sel::callback_t callback, char** handle, long* size,
                                     unsigned char flag);
long cofif_ourdisposehandle_scalable(host_sel::callback_t callback, char*** handle, unsigned char flag);
void cofif_ourhlock_scalable(host_sel::callback_t callback, char** handle, unsigned char flag);
void cofif_ourhunlock_scalable(host_sel::callback_t callback, char** handle, unsigned char flag);

// Allocates a handle of `size` bytes into *out when the heap is valid and
// always returns null: nothing is constructed, the block is only reachable
// through the variable.
void* operator new(std::size_t size, host_sel::callback_t callback, char*** out) noexcept;
void* operator new[](std::size_t size, host_sel::callback_t callback, char*** out) noexcept;

// ---- open forks (32-bit reference numbers) ----
// 0, or 17985 when the File Manager call fails (the size is then unchanged).
long cofif_ourgeteof(int fork, long long* size);
long cofif_ourgetfpos(int fork, long long* position);
long cofif_ourseteof(int fork, long size);
long cofif_oursetfileptr(long offset, short mode, int fork);
long cofif_skipbytes(long count, int fork);
// The File Manager's result widened from 16 bits; *length receives the
// count written or read.
long cofif_ourwrite(const void* data, long* length, int fork);
long cofif_ourread(char* data, long* length, int fork);

// Sets `count` bytes to zero; a count of 0 or less does nothing.
void ourmem_clear(void* block, long count);
