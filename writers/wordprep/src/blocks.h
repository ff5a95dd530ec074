// Small block helpers of the pre-processing: sizes, own copies of blocks,
// the handle slots of records and iterator blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/byte_order.h"
#include "frame/host_memory.h"

namespace wordprep {

using callback_t = host_sel::callback_t;

// Bytes of a handle's block; 0 for null or an invalid handle.
inline long handle_size(callback_t cb, char** h) {
    long size = 0;
    cofif_ourgethandlesize(cb, h, &size);
    return size;
}
inline long pointer_size(callback_t cb, char* p) {
    long size = 0;
    cofif_ourgetpointersize(cb, p, &size);
    return size;
}
// Records of `record_size` a handle holds.
inline long record_count(callback_t cb, char** h, size_t record_size) {
    return handle_size(cb, h) / static_cast<long>(record_size);
}

inline unsigned char* bytes_of(char** h) { return reinterpret_cast<unsigned char*>(*h); }

// The handle in the 8-byte slot at `off` of a record.
inline char** slot(const unsigned char* rec, size_t off) { return tv::load_ptr<char**>(rec + off); }
inline void set_slot(unsigned char* rec, size_t off, char** h) { tv::store_ptr(rec + off, h); }

// A new handle of `size` bytes holding `size` bytes from `bytes` (when
// given; the rest zero); 0 or the host's code.
long new_handle(callback_t cb, long size, char*** out);
long new_handle_with(callback_t cb, const void* bytes, long size, char*** out);
// An own copy of a whole handle; null copies as null (0 answered). `empty_as_null`: an
// empty source copies as null too.
long copy_handle(callback_t cb, char** source, char*** out, bool empty_as_null = false);
// An own copy of a pointer block; null copies as null.
long copy_pointer(callback_t cb, char* source, char** out);

inline void free_handle(callback_t cb, char** h) {
    char** local = h;
    cofif_ourdisposehandle(cb, &local);
}
inline void free_pointer(callback_t cb, char* p) {
    if (p) cofif_ourdisposepointer(cb, p);
}

// Iterator blocks (36 bytes) in a handle: the records handle at 0.
inline char** iterator_records(char** it) { return it && *it ? slot(bytes_of(it), 0) : nullptr; }
// A new iterator block over `records` (which it then owns) with the record
// size and callback set.
long new_iterator(callback_t cb, char** records, size_t record_size, char*** out);
// Frees an iterator block and its records handle.
void free_iterator(callback_t cb, char** it);

// Frees the data blocks of an object handle's records, then the handle.
void dispose_object_records(callback_t cb, char** objects);
// Frees the cell areas of a table handle's records, then the handle.
void dispose_saved_tables(callback_t cb, char** tables);

// A position behind a cut of `length` bytes at `start`: positions up to the
// start stay, positions inside the cut go to its start, later ones move back.
inline int64_t shifted(int64_t position, int64_t start, int64_t length) {
    if (position <= start) return position;
    if (position < start + length) return start;
    return position - length;
}

}  // namespace wordprep
