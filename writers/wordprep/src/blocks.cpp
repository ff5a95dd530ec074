// Block helpers of the pre-processing.
#include "blocks.h"

#include <cstring>

#include "frame/iterator.h"

namespace wordprep {

// Gives a zero-filled block; a negative size counts as 0. The copying code relies on the zeros,
// which read as null slots in records not yet filled.
long new_handle(callback_t cb, long size, char*** out) {
    *out = nullptr;
    char** h = nullptr;
    long rc = cofif_ournewhandle(cb, &h, size < 0 ? 0 : size);
    if (rc != 0) return rc;
    // An allocation that reports success but yields no handle becomes an error, so a result of 0
    // means *out is set.
    if (h == nullptr) return tv_err::kBadBlock;
    if (size > 0 && *h) std::memset(*h, 0, static_cast<size_t>(size));
    *out = h;
    return 0;
}

long new_handle_with(callback_t cb, const void* bytes, long size, char*** out) {
    long rc = new_handle(cb, size, out);
    if (rc == 0 && bytes && size > 0) std::memcpy(**out, bytes, static_cast<size_t>(size));
    return rc;
}

long copy_handle(callback_t cb, char** source, char*** out, bool empty_as_null) {
    *out = nullptr;
    // A null source answers 0 with *out null, so callers cannot take 0 as proof of a block.
    if (source == nullptr) return 0;
    long size = handle_size(cb, source);
    if (size == 0 && empty_as_null) return 0;
    return new_handle_with(cb, size > 0 ? *source : nullptr, size, out);
}

long copy_pointer(callback_t cb, char* source, char** out) {
    *out = nullptr;
    if (source == nullptr) return 0;
    long size = pointer_size(cb, source);
    char* p = nullptr;
    long rc = cofif_ournewpointer(cb, &p, size);
    if (rc != 0) return rc;
    if (p == nullptr) return tv_err::kBadBlock;
    if (size > 0) std::memcpy(p, source, static_cast<size_t>(size));
    *out = p;
    return 0;
}

// On success free_iterator releases the iterator and the records together; on failure the records
// still belong to the caller.
long new_iterator(callback_t cb, char** records, size_t record_size, char*** out) {
    long rc = new_handle(cb, c_iterator_object::kObjectSize, out);
    if (rc != 0) return rc;
    unsigned char* p = bytes_of(*out);
    tv::store_ptr(p + c_interface_handler_class::kRecordsOff, records);
    tv::store_le<int64_t>(p + c_interface_handler_class::kRecSizeOff, static_cast<int64_t>(record_size));
    tv::store_ptr(p + c_interface_handler_class::kCallbackOff, cb);
    return 0;
}

// Suits records without blocks of their own; others need free_iterator_with, or their blocks would
// be lost.
void free_iterator(callback_t cb, char** it) {
    if (it == nullptr) return;
    free_handle(cb, iterator_records(it));
    free_handle(cb, it);
}

}  // namespace wordprep
