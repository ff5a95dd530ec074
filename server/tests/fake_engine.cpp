/*
 * Plays the conversion engine for tests: entry answers the engine's selectors with fixed format
 * tables and pretended reads and writes. The shared state g steers it, for example to wait for a
 * cancel or hand over skipped pages, and also records what each call was given. A read starts a
 * new record in g.last and leaves a document handle, a write adds to that record, and dispose
 * frees the handle. Source paths ending in .bad and destination paths ending in .fail bring on
 * errors.
 */
#include "fake_engine.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "mac/files.h"
#include "mac/memory.h"

namespace fake {

state g;

namespace {

// The members point into each other: block to translators, those to types and name_ptrs, and
// name_ptrs to the bytes in names. The vectors must not grow after construction, and a copy would
// still point into the table it was copied from.
struct translator_table {
    std::vector<std::vector<uint8_t>> names;
    std::vector<unsigned char*> name_ptrs;
    std::vector<nuvik_file_type> types;
    std::vector<nuvik_translator_info> translators;
    nuvik_answer_block block{};

    translator_table(std::initializer_list<std::pair<uint32_t, const char*>> entries) {
        names.reserve(entries.size());
        for (auto& [number, name] : entries) {
            size_t n = std::strlen(name);
            std::vector<uint8_t> p(n + 1);
            // Names carry their length in the first byte and have no closing zero: "PDF" is stored
            // as 3, 'P', 'D', 'F'.
            p[0] = uint8_t(n);
            std::memcpy(p.data() + 1, name, n);
            names.push_back(std::move(p));
            nuvik_file_type ft{};
            ft.creator = number;
            ft.file_type = number + 1000;
            types.push_back(ft);
        }
        size_t i = 0;
        for (auto& [number, name] : entries) {
            (void)name;
            name_ptrs.push_back(names[i].data());
            ++i;
        }
        // Addresses of elements are taken only in this last pass, when types and name_ptrs are
        // complete; an earlier push_back could have moved them.
        i = 0;
        for (auto& [number, name] : entries) {
            (void)name;
            nuvik_translator_info t{};
            t.number = number;
            t.type_count = 1;
            t.names = &name_ptrs[i];
            t.types = &types[i];
            translators.push_back(t);
            ++i;
        }
        block.translator_count = uint32_t(translators.size());
        block.translators = translators.data();
    }
};

// A static local, so the pointers that query gives out stay valid until the program ends.
translator_table& readers() {
    static translator_table t{{300, "PDF"}};
    return t;
}
translator_table& writers() {
    static translator_table t{{100, "Rich Text"},
                              {101, "Plain Text"},
                              {102, "Rich Text Format 2"},
                              {103, "Unicode UTF-16 Windows"},
                              {104, "HTML"}};
    return t;
}
translator_table& images() {
    static translator_table t{{200, "PNG"}};
    return t;
}

// Gives an empty string for a null reference or one that has no path, so ends_with simply finds no
// match.
std::string path_of(void* ref) {
    UInt8 buf[1100];
    if (!ref || FSRefMakePath(static_cast<FSRef*>(ref), buf, sizeof buf) != noErr) return {};
    return reinterpret_cast<char*>(buf);
}

bool ends_with(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

long query(nuvik_query_rec* q) {
    auto* cls = static_cast<nuvik_filter_class*>(q->class_rec);
    translator_table* t = nullptr;
    if (cls->kind == nuvik_kind::kDocReadersAlt) t = &readers();
    if (cls->kind == nuvik_kind::kDocWritersAlt) t = &writers();
    if (cls->kind == nuvik_kind::kImageWriters) t = &images();
    // An unknown class fails before the record is changed.
    if (!t) return -50;
    // A non-null mark, not the address of an object; it must not be dereferenced.
    q->folder_ref = reinterpret_cast<void*>(uintptr_t(1));
    q->one = int64_t(reinterpret_cast<intptr_t>(&t->block));
    q->class_rec = reinterpret_cast<void*>(uintptr_t(0x1000 + cls->kind % 16));
    return 0;
}

// The hook runs first, even when no callback is set. A nonzero answer from the callback asks for a
// stop, and the callers end their work on it.
long progress(nuvik_iorec_block* r, unsigned long stage) {
    if (g.before_progress) g.before_progress(stage);
    auto fn = reinterpret_cast<nuvik_progress_fn>(r->progress);
    return fn ? fn(stage, 0, r->progress_ref) : 0;
}

// Copies the contents instead of keeping pointers, because the server frees these buffers when the
// request ends. The password and title loops rely on a zero unit after the text.
void record_slots(conversion_options* o, seen& s) {
    s.password.clear();
    s.password_set = o->slots[2] != nullptr;
    if (auto* p = static_cast<const uint16_t*>(o->slots[2]))
        for (size_t i = 0; p[i] != 0; ++i) s.password.push_back(char16_t(p[i]));
    s.fonts.clear();
    // Slot 4 becomes fonts[0] and slot 11 fonts[7]; a missing font gives an empty string, so the
    // positions hold.
    for (int slot = 4; slot <= 11; ++slot) {
        auto* f = static_cast<const unsigned char*>(o->slots[slot]);
        s.fonts.push_back(f ? std::string(reinterpret_cast<const char*>(f + 1), f[0]) : "");
    }
    s.title.clear();
    s.sheet.clear();
    // What slot 12 points to depends on kind: a spreadsheet has 76 bytes of sheet data there,
    // anything else a block that begins with a pointer to the title.
    if (auto* page = static_cast<const uint8_t*>(o->slots[12])) {
        if (o->kind & conversion_kind::kSpreadsheet) {
            s.sheet.assign(page, page + 76);
        } else {
            const uint16_t* t;
            std::memcpy(&t, page, sizeof t);
            if (t)
                for (size_t i = 0; t[i] != 0; ++i) s.title.push_back(char16_t(t[i]));
        }
    }
}

long read(nuvik_iorec_block* r) {
    g.reads++;
    conversion_options* o = r->options;
    {
        std::lock_guard<std::mutex> lock(g.m);
        // Starting from an empty record keeps values of an earlier conversion out; write later
        // fills in its own fields without clearing these.
        g.last = seen{};
        g.last.reader_id = r->reader_id;
        g.last.kind_at_read = o->kind;
        g.last.page_background_at_read = o->byte45;
        g.last.source = path_of(r->file_ref);
        record_slots(o, g.last);
    }
    if (long rc = progress(r, 2)) return rc;
    // Calls the callback from a second thread while this one waits in join. A nonzero answer is
    // reported as 17952 whatever its value was, and k_read_error means that no stop came within
    // wait_rounds calls.
    if (g.wait_for_cancel && g.poll_from_thread) {
        long rc = 0;
        std::thread poll([&] {
            for (int i = 0; i < g.wait_rounds && rc == 0; ++i) {
                rc = progress(r, 7);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        poll.join();
        return rc != 0 ? 17952 : k_read_error;
    }
    if (g.wait_for_cancel) {
        // The limit ends a test whose cancel never arrives: 100 rounds sleep for at least 500 ms
        // and then give k_read_error. Unlike the threaded case, the callback's own value is
        // returned.
        for (int i = 0; i < g.wait_rounds; ++i) {
            if (long rc = progress(r, 3)) return rc;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return k_read_error;
    }
    if (long rc = progress(r, 3)) return rc;
    if (ends_with(path_of(r->file_ref), ".bad")) return k_read_error;

    Handle doc = NewHandleClear(128);
    if (g.skip_pages) {
        Ptr list = NewPtrClear(12);
        // The first word is the count, so this lists two pages, 4 and 9, in 12 bytes.
        const uint32_t pages[3] = {2, 4, 9};
        std::memcpy(list, pages, sizeof pages);
        o->slots[1] = list;  // handed over: the engine keeps no reference
    }
    r->document = doc;
    // Adds its bit and keeps warnings that are already set.
    o->warnings |= 0x20;
    return 0;
}

long write(nuvik_iorec_block* r) {
    g.writes++;
    conversion_options* o = r->options;
    {
        std::lock_guard<std::mutex> lock(g.m);
        g.last.writer_id = r->writer_id;
        g.last.kind_at_write = o->kind;
        g.last.page_background_at_write = o->byte45;
        g.last.destination = path_of(r->dest_ref);
    }
    // The engine may change the font records; the server sends them back.
    if (Handle fl = static_cast<Handle>(o->slots[3]); fl && GetHandleSize(fl) >= 440) (*fl)[0] = 'Z';
    // A stop at any stage returns at once and leaves the document alone; freeing it is up to a
    // later dispose call.
    for (unsigned long stage : {4ul, 5ul, 6ul, 7ul})
        if (long rc = progress(r, stage)) return rc;
    // Fails only after all stages were reported, so a test sees full progress followed by an
    // error.
    if (ends_with(path_of(r->dest_ref), ".fail")) return k_write_error;
    return 0;
}

long dispose(nuvik_iorec_block* r) {
    void* doc;
    // Taken as raw bytes because a query answer's record is released through this selector too,
    // not only a conversion block.
    std::memcpy(&doc, reinterpret_cast<uint8_t*>(r) + 8, sizeof doc);
    if (!doc) return 0;  // the release of a query answer: nothing to free here
    g.disposes++;
    DisposeHandle(static_cast<Handle>(doc));
    return 0;
}

}  // namespace

long entry(long selector, void* record, void*) {
    switch (selector) {
        case nuvik_sel::kQuery:
            return query(static_cast<nuvik_query_rec*>(record));
        case nuvik_sel::kRead:
            return read(static_cast<nuvik_iorec_block*>(record));
        case nuvik_sel::kWrite:
            return write(static_cast<nuvik_iorec_block*>(record));
        case nuvik_sel::kDispose:
            return dispose(static_cast<nuvik_iorec_block*>(record));
        case nuvik_sel::kReleaseList:
            // The tables are static, so a released list has nothing to free.
            return 0;
        default:
            return -50;
    }
}

}  // namespace fake
