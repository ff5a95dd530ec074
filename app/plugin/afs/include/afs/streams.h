// Streams and flavors: typed data (flavors, four-character codes) moved
// between a medium and the program. A stream is a numbered entry with
// handlers and a parameter block; a flavor is an entry of the flavor table,
// whose bit in a mask is 1 shifted left by its position. A read or write
// names a stream and a mask; the driver narrows the mask with the stream's
// constructor and runs its reader or writer flavor by flavor.
//
// Codes: 36866 write to the medium failed, 36867 read failed, 36868 no
// stream list, 36880 nothing new on the medium, 36881 a caller's stream
// without open and close routines, 36882 no flavor table, 36883 no such
// stream, 36885 no registered flavor in the mask, 16384 memory.
#pragma once

#include <cstdint>

#include "mac/memory.h"

constexpr long k_stm_write_failed = 36866;
constexpr long k_stm_read_failed = 36867;
constexpr long k_stm_no_list = 36868;
constexpr long k_stm_nothing_new = 36880;
constexpr long k_stm_no_routines = 36881;
constexpr long k_stm_no_flavor_table = 36882;
constexpr long k_stm_no_stream = 36883;
constexpr long k_stm_no_flavor = 36885;

struct stm_context;
struct stm_flavor_record;

using stm_open_fn = long (*)(long number);
using stm_constructor_fn = long (*)(void* parm, uint32_t* mask, uint8_t direction);
using stm_destructor_fn = long (*)(void* parm, uint8_t direction);
using stm_reader_fn = long (*)(Handle data, uint32_t flavor, void* parm, long* size);
using stm_writer_fn = long (*)(Handle data, uint32_t flavor, void* parm);
using stm_replacement_fn = long (*)(Handle data, void* parm, uint32_t flavor);
using stm_override_fn = stm_replacement_fn (*)(uint32_t flavor, uint8_t direction);
using stm_flavor_fn = long (*)(stm_flavor_record* record, stm_context* context);
using stm_translator_fn = long (*)(stm_context* context);

// The flavor being processed; its constructor fills the last three.
struct stm_flavor_record {
    uint32_t code;
    stm_flavor_fn constructor;
    stm_flavor_fn destructor;
    stm_translator_fn read_translator;
    stm_translator_fn write_translator;
};

// One read or write.
struct stm_context {
    Handle data;
    void* parm;
    long previous_size;
    long last_size;
    uint32_t mask;
    long number;
    uint32_t flavor;
    uint8_t direction;  // 0 read, 1 write
    void* caller;
};

long afs_api_add_stream(long number, stm_open_fn open, stm_open_fn close);
long afs_api_installstreamhandlers(long number, stm_constructor_fn constructor, stm_destructor_fn destructor,
                                   stm_reader_fn reader, stm_writer_fn writer, stm_override_fn override_fn,
                                   void* spare);
long afs_api_installstreamparmblock(long number, void* parm);
long afs_api_deletestream(long number);
long afs_stream_count();

long afs_api_add_flavor(uint32_t code, stm_flavor_fn constructor);
uint32_t afs_fcn_flavor_code(uint32_t code);
uint8_t afs_fcn_flavor_present(uint32_t code);
uint32_t afs_fcn_allflavorspresent();
long afs_api_get_os_flavor_from_list(uint32_t* code, long index);
// Forgets every stream and flavor (the framework's end; tests).
void afs_streams_reset();

// Walks a mask: the iterator starts at position 0.
struct stm_flavor_iterator {
    stm_flavor_record record;
    long next;
};
uint32_t get_next_flavor(uint32_t mask, stm_flavor_iterator* it, uint32_t* code);
long ssp_loop_thru_flavors(long (*check)(void* parm, uint32_t code, uint32_t bit), void* parm,
                           uint32_t* mask);

long afs_api_read_flavor_from_stream(long number, uint32_t mask, void* parm);
long afs_api_write_flavor_to_stream(long number, uint32_t mask, void* parm);
long stm_streamdata(stm_context* context);
long stm_streamdata_core(stm_context* context);
long oursegloader1(long (*routine)(void*), void* argument);

// The flavor constructor of 'hfs ' and 'fssP'.
long dfh_hfs_constructor(stm_flavor_record* record, stm_context* context);
