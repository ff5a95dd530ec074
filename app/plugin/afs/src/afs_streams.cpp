// The stream list, the flavor table and the stream driver.
#include <cstring>

#include "afs/afs.h"
#include "afs/streams.h"

namespace {

// A null routine is tolerated: the driver tests constructor, destructor, reader, writer and
// override_fn before calling them.
struct stream_entry {
    long number;
    stm_open_fn open;
    stm_open_fn close;
    stm_constructor_fn constructor;
    stm_destructor_fn destructor;
    stm_reader_fn reader;
    stm_writer_fn writer;
    stm_override_fn override_fn;
    void* spare;
    void* parm;
};

// An entry's position in the table fixes its mask bit, so the order of registration decides both
// the bits and the order in which the driver tries flavors.
struct flavor_entry {
    uint32_t code;
    stm_flavor_fn constructor;
};

Handle gstream_list_hndl = nullptr;
short total_streams = 0;
Handle gdfh_constr_tbl = nullptr;

constexpr uint32_t k_text = 0x54455854;  // 'TEXT'
constexpr uint32_t k_styl = 0x7374796C;  // 'styl'

// The block is relocatable, so the master pointer is followed afresh on each call; a pointer kept
// across a resize may be stale.
stream_entry* streams() {
    return gstream_list_hndl ? reinterpret_cast<stream_entry*>(*gstream_list_hndl) : nullptr;
}

// The first match wins when a number is registered twice. The result points into the list block
// and holds only until a stream is added or deleted.
stream_entry* find_stream(long number) {
    for (short i = 0; i < total_streams; ++i)
        if (streams()[i].number == number) return &streams()[i];
    return nullptr;
}

// The count comes from the block's size, with no separate counter: on a 64-bit host with 16-byte
// entries, a 48-byte block gives 3.
long flavor_count() {
    return gdfh_constr_tbl ? GetHandleSize(gdfh_constr_tbl) / long(sizeof(flavor_entry)) : 0;
}

flavor_entry* flavors() {
    return gdfh_constr_tbl ? reinterpret_cast<flavor_entry*>(*gdfh_constr_tbl) : nullptr;
}

// The drag-and-drop stream needs a drag manager, which this platform's
// runtime does not offer; its open and close routines have nothing to do.
long ssp_open_dndstream(long) { return 0; }
long ssp_close_dndstream(long number) { return afs_api_deletestream(number); }
long ssp_open_scrapstream(long) { return 0; }
long ssp_close_scrapstream(long number) { return afs_api_deletestream(number); }
// Because this answers false, stream 2 is listed with its routines but its open is not called.
bool drag_manager_present() { return false; }

long data_hfs_translator(stm_context*) { return 0; }

long dfh_hfs_destructor(stm_flavor_record* record, stm_context*) {
    record->constructor = nullptr;
    record->read_translator = record->write_translator = nullptr;
    return 0;
}

}  // namespace

long afs_api_add_stream(long number, stm_open_fn open, stm_open_fn close) {
    if (!gstream_list_hndl) {
        gstream_list_hndl = afs_api_NewHandleClear(sizeof(stream_entry));
        if (!gstream_list_hndl) return k_stm_no_list;
    } else if (long rc =
                   afs_api_SetHandleSize(gstream_list_hndl, long(sizeof(stream_entry)) * (total_streams + 1));
               rc != 0) {
        return rc;
    }
    // The total rises only once the memory is there, so a failed allocation or resize leaves the
    // list as it was.
    stream_entry& e = streams()[total_streams++];
    // A resize does not promise zeroed bytes, and a handler that was not installed must read as
    // null.
    std::memset(&e, 0, sizeof e);
    e.number = number;
    // Streams 1 and 2 use the built-in routines and ignore the ones passed in, so null arguments
    // are fine for them; other numbers need both.
    if (number == 1) {
        e.open = ssp_open_scrapstream;
        e.close = ssp_close_scrapstream;
    } else if (number == 2) {
        e.open = ssp_open_dndstream;
        e.close = ssp_close_dndstream;
    } else if (!open || !close) {
        return k_stm_no_routines;
    } else {
        e.open = open;
        e.close = close;
    }
    if (number == 1) {
        e.open(number);
    } else if (number == 2) {
        // Stream 3 takes neither branch below: its routines are stored, but nothing is opened
        // here.
        if (drag_manager_present()) e.open(number);
    } else if (number != 3) {
        return e.open(number);
    }
    return 0;
}

long afs_api_installstreamhandlers(long number, stm_constructor_fn constructor, stm_destructor_fn destructor,
                                   stm_reader_fn reader, stm_writer_fn writer, stm_override_fn override_fn,
                                   void* spare) {
    stream_entry* e = find_stream(number);
    if (!e) return k_stm_no_stream;
    e->constructor = constructor;
    e->destructor = destructor;
    e->reader = reader;
    e->writer = writer;
    e->override_fn = override_fn;
    e->spare = spare;
    return 0;
}

long afs_api_installstreamparmblock(long number, void* parm) {
    stream_entry* e = find_stream(number);
    if (!e) return k_stm_no_stream;
    e->parm = parm;
    return 0;
}

long afs_api_deletestream(long number) {
    stream_entry* e = find_stream(number);
    if (!e) return k_stm_no_stream;
    long at = long(e - streams());
    // Closes the gap by moving the later entries down; deleting the first of 3 moves 3 - 0 - 1 = 2
    // entries, deleting the last moves none.
    std::memmove(e, e + 1, sizeof(stream_entry) * size_t(total_streams - at - 1));
    --total_streams;
    // An empty list has no block at all, which sends the next add down its allocating branch.
    if (total_streams == 0) {
        afs_api_DisposeHandle(gstream_list_hndl);
        gstream_list_hndl = nullptr;
    } else {
        afs_api_SetHandleSize(gstream_list_hndl, long(sizeof(stream_entry)) * total_streams);
    }
    return 0;
}

long afs_stream_count() { return total_streams; }

long afs_api_add_flavor(uint32_t code, stm_flavor_fn constructor) {
    // Must be read before the block grows: afterwards flavor_count() would already include the new
    // slot and the entry would land one past the end.
    long n = flavor_count();
    if (!gdfh_constr_tbl) {
        gdfh_constr_tbl = afs_api_NewHandleClear(sizeof(flavor_entry));
        if (!gdfh_constr_tbl) return k_stm_no_flavor_table;
    } else if (long rc = afs_api_SetHandleSize(gdfh_constr_tbl, long(sizeof(flavor_entry)) * (n + 1));
               rc != 0) {
        return rc;
    }
    flavors()[n] = {code, constructor};
    return 0;
}

// Turns a code into its mask bit: the third flavor registered gives 1 << 2 = 4. Zero means not
// registered within the first 32 places, which is all a 32-bit mask can name.
uint32_t afs_fcn_flavor_code(uint32_t code) {
    long n = flavor_count();
    for (long i = 0; i < n && i < 32; ++i)
        if (flavors()[i].code == code) return 1u << i;
    return 0;
}

uint8_t afs_fcn_flavor_present(uint32_t code) { return afs_fcn_flavor_code(code) ? 1 : 0; }

uint32_t afs_fcn_allflavorspresent() {
    long n = flavor_count();
    // Three flavors give (1 << 3) - 1 = 7. Shifting a 32-bit value by 32 is undefined, hence the
    // separate case for a full mask.
    return n >= 32 ? ~0u : (1u << n) - 1;
}

long afs_api_get_os_flavor_from_list(uint32_t* code, long index) {
    long n = flavor_count();
    if (!code) return 0;
    // The index counts from 1; anything outside the table stores code 0.
    if (!gdfh_constr_tbl || index < 1 || index > n) {
        *code = 0;
        return 0;
    }
    *code = flavors()[index - 1].code;
    return n > index + 1 ? index + 1 : 0;
}

// Drops both tables without running any stream's close routine.
void afs_streams_reset() {
    if (gstream_list_hndl) DisposeHandle(gstream_list_hndl);
    if (gdfh_constr_tbl) DisposeHandle(gdfh_constr_tbl);
    gstream_list_hndl = gdfh_constr_tbl = nullptr;
    total_streams = 0;
}

uint32_t get_next_flavor(uint32_t mask, stm_flavor_iterator* it, uint32_t* code) {
    // Stops once no set bit can remain at or above next. For mask 10 the calls return 2, then 8,
    // then 0, since 16 exceeds 10. The 64-bit shift keeps the comparison sound at high positions.
    if (!it || it->next >= 32 || (1ull << it->next) > mask) return 0;
    long pos = it->next;
    while (pos < 32 && !(mask & (1u << pos))) ++pos;
    if (pos >= 32) return 0;
    if (pos < flavor_count()) {
        it->record.code = flavors()[pos].code;
        it->record.constructor = flavors()[pos].constructor;
    }
    if (code) *code = it->record.code;
    it->next = pos + 1;
    return 1u << pos;
}

long ssp_loop_thru_flavors(long (*check)(void*, uint32_t, uint32_t), void* parm, uint32_t* mask) {
    if (!mask || !check) return 0;
    stm_flavor_iterator it{};
    uint32_t code = 0;
    for (uint32_t bit; (bit = get_next_flavor(*mask, &it, &code)) != 0;)
        if (check(parm, code, bit) == 0) *mask &= ~bit;
    return 0;
}

// Reading ends at the first flavor read successfully, except that text may go on to its style;
// writing goes through every flavor in the mask.
long stm_streamdata_core(stm_context* c) {
    stream_entry* e = find_stream(c->number);
    stm_reader_fn reader = e ? e->reader : nullptr;
    stm_writer_fn writer = e ? e->writer : nullptr;
    stm_override_fn override_fn = e ? e->override_fn : nullptr;
    long result = 0;
    uint32_t text_bit = afs_fcn_flavor_code(k_text), styl_bit = afs_fcn_flavor_code(k_styl);
    bool styled = text_bit && styl_bit;
    for (long pos = 0; pos < 32 && pos < flavor_count(); ++pos) {
        uint32_t bit = 1u << pos;
        if (!(c->mask & bit)) continue;
        stm_flavor_record r{flavors()[pos].code, flavors()[pos].constructor, nullptr, nullptr, nullptr};
        // The override is asked per flavor, and the routine it returns takes precedence over the
        // stream's own reader or writer.
        stm_replacement_fn replacement = override_fn ? override_fn(r.code, c->direction) : nullptr;
        if (!r.constructor) continue;
        // The constructor fills in the record's translators and destructor; if it fails, the
        // flavor is skipped and the next one tried.
        if (long rc = r.constructor(&r, c); rc != 0) {
            result = rc;
            continue;
        }
        c->flavor = r.code;
        if (c->direction == 0) {
            long size = 0;
            long rc = replacement ? replacement(c->data, c->parm, r.code)
                      : reader    ? reader(c->data, r.code, c->parm, &size)
                                  : long(k_stm_read_failed);
            if (rc != 0) {
                result = rc;
                // Style is useless without its text. The loop tests the mask on each pass, so this
                // skips a style registered after the text.
                if (styled && bit == text_bit) c->mask &= ~styl_bit;
                continue;
            }
            // Keeps the text's size while its style is read: 10 bytes of text, then 4 of style,
            // leave previous 10 and last 4.
            c->previous_size = c->last_size;
            c->last_size = size;
            long tr = r.read_translator ? r.read_translator(c) : 0;
            if (r.destructor) r.destructor(&r, c);
            if (styled && bit == text_bit) {
                if (tr != 0) {
                    c->mask &= ~styl_bit;
                } else if (c->mask & styl_bit) {
                    result = tr;
                    continue;  // the style goes with the text
                }
            }
            return tr;
        }
        // Writing translates before handing over, the reverse of reading; a failed translation
        // means nothing is written for this flavor.
        long tr = r.write_translator ? r.write_translator(c) : 0;
        if (tr == 0)
            result = replacement ? replacement(c->data, c->parm, r.code)
                     : writer    ? writer(c->data, r.code, c->parm)
                                 : long(k_stm_write_failed);
        else
            result = tr;
        if (tr != 0 && styled && bit == text_bit) c->mask &= ~styl_bit;
        if (r.destructor) r.destructor(&r, c);
    }
    return result;
}

long stm_streamdata(stm_context* c) {
    // This entry pointer is held across all the callbacks, so none of them may add or delete a
    // stream.
    stream_entry* e = c->number ? find_stream(c->number) : nullptr;
    if (!c->parm && e) c->parm = e->parm;
    if (e && e->constructor) {
        // The constructor gets the mask by address and may change it. When it fails, the
        // destructor is not run.
        if (long rc = e->constructor(c->parm, &c->mask, c->direction); rc != 0) return rc;
    }
    // Comes after the constructor so that bits it set for unregistered flavors are dropped too.
    c->mask &= afs_fcn_allflavorspresent();
    long result = c->mask ? stm_streamdata_core(c) : k_stm_no_flavor;
    if (e && e->destructor) e->destructor(c->parm, c->direction);
    return result;
}

namespace {
long run_stream(long number, uint32_t mask, void* caller, uint8_t direction) {
    stm_context c{};
    c.mask = mask;
    c.number = number;
    c.direction = direction;
    // The caller's pointer goes into its own field, leaving parm to be filled from the stream's
    // installed block.
    c.caller = caller;
    long rc = oursegloader1([](void* p) { return stm_streamdata(static_cast<stm_context*>(p)); }, &c);
    // The run owns whatever handle the callbacks leave in data and frees it on success and failure
    // alike.
    if (c.data) DisposeHandle(c.data);
    return rc;
}
}  // namespace

long afs_api_read_flavor_from_stream(long number, uint32_t mask, void* parm) {
    return run_stream(number, mask, parm, 0);
}
long afs_api_write_flavor_to_stream(long number, uint32_t mask, void* parm) {
    return run_stream(number, mask, parm, 1);
}

long oursegloader1(long (*routine)(void*), void* argument) { return routine ? routine(argument) : 0; }

// Both translators simply report success, so the data passes through unchanged.
long dfh_hfs_constructor(stm_flavor_record* record, stm_context*) {
    record->destructor = dfh_hfs_destructor;
    record->read_translator = record->write_translator = data_hfs_translator;
    return 0;
}
