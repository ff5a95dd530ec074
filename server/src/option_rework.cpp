/*
 * Adjusts the option record of a conversion in place, once for reading and once for writing. The
 * read pass loads the flag words into locals, runs them through a chain of steps for the requested
 * kind of output, and stores them at the end; later steps test and undo bits set by earlier ones,
 * so their order is part of the result. The write pass starts from a kind word supplied by the
 * caller and clears the bits that do not apply.
 */
#include "server/option_rework.h"

#include <cstring>

#include "engine/records.h"
#include "server/protocol.h"

namespace tvserver {

using namespace tvproto;

// The first byte is the length and the text follows it, so the length is checked before comparing:
// "Rich" needs a length byte of at least 4. A null name matches nothing.
bool name_has_prefix(const uint8_t* pascal_name, const char* prefix) {
    if (!pascal_name) return false;
    size_t n = std::strlen(prefix);
    return pascal_name[0] >= n && std::memcmp(pascal_name + 1, prefix, n) == 0;
}

namespace {
// True when at least one bit of mask is set, not only when all are.
inline bool has(uint32_t k, uint32_t mask) { return (k & mask) != 0; }
}  // namespace

void set_proper_options_for_read(uint8_t* o, const uint8_t* name) {
    // The static-form choice is no page-image kind: it is held aside from the
    // masks below, which would otherwise drop the tables and annotations of
    // every reading that asks for it.
    const uint32_t static_form = opt_u32(o, opt::kind) & kind::static_form;
    uint32_t k = opt_u32(o, opt::kind) & ~kind::static_form;
    uint32_t r = opt_u32(o, opt::word4);
    uint32_t x = opt_u32(o, opt::word104);
    bool flowing_mark = false;
    bool text_only = false;
    // Decided on the incoming kind, before the steps below alter it, though used only in the
    // layout step.
    const bool slide_tables =
        name && conversion_kind::takes_slide_tables(reinterpret_cast<const char*>(name + 1), name[0], k);

    // Fixed fields: compression copy and the resolutions.
    set_opt_u32(o, opt::word108, opt_u32(o, opt::compression));
    write_u16_le(o + opt::res84, 72);
    write_u16_le(o + opt::res86, 300);
    write_u16_le(o + opt::res88, 72);

    r |= 0x12001;
    if (has(k, 0x8800001)) r |= 0x4000;

    if (has(k, kind::presentation)) {
        k |= 0x10001;
        if (has(k, kind::flowing)) {
            k |= 0x8000;
            // With 0x1000000 gone, the inner test under extract_text below cannot succeed for a
            // flowing presentation.
            k &= ~(0x4000u | 0x1000000u);
            flowing_mark = true;
        }
        if (has(k, kind::extract_text)) {
            text_only = true;
            if (has(k, 0x1000000)) {
                k |= 0x8000;
                k &= ~(0x1000u | 0x20000u);
            }
        }
        if (has(k, kind::extract_images)) {
            k |= 0x8000;
            k &= ~(0x800u | 0x20000u | 0x1000000u);
        }
        if (has(k, kind::retain_layout)) k &= ~0x8u;
        if (name_has_prefix(name, "OmniGraffle")) {
            r |= 0x80000000u;
            x |= 0x10;
        }
    }

    if (has(k, kind::spreadsheet)) {
        if (has(k, kind::extract_text)) {
            k |= 0x4;
            k &= ~0x700000u;
        }
        if (has(k, kind::extract_images)) k &= ~0x40000u;
        if (has(k, kind::extract_images | kind::extract_text)) {
            k |= 0x4;
            k &= ~0x20000u;
        }
        k |= 0x18008;
        k &= ~0x5800u;
        r |= 0x20000;
        // This tests word8 of the record, not the kind word.
        if (has(opt_u32(o, opt::word8), 0x400)) r |= 0x4000;
    }

    if (!has(k, kind::only_images)) r &= ~0x780u;

    if (has(k, kind::retain_layout)) {
        if (!has(k, kind::spreadsheet)) k &= ~0x40000u;
        if (!has(k, kind::web_page | kind::spreadsheet)) {
            k &= ~0x8u;
            k |= 0x4;
        }
        k |= 0x2;
        // The order of these lines settles 0x8: it is dropped for plain layouts, put back for word
        // processing, and dropped again for a presentation that is not flowing.
        if (has(k, kind::word_processing) && !name_has_prefix(name, "Microsoft PPT 97")) k |= 0x8;
        if (has(k, kind::presentation) && !flowing_mark) k &= ~0x8u;
        if (slide_tables) k |= conversion_kind::kTables;
    }

    // Can take back the 0x4000 added near the top: 0x16001 becomes 0x12001, since the lowest bit
    // lies outside the mask.
    if (has(k, 0x6000830)) r &= ~0x407Eu;
    if (has(k, 0x6000000)) k &= ~0x40008u;
    if (has(k, kind::word_processing) && has(k, kind::extract_text)) {
        // Removes the 0x2, 0x4 and 0x8 that the layout step may have set, so it must follow that
        // step.
        k &= ~0x102000Eu;
        r &= ~0x2u;
        text_only = true;
    }
    if (has(k, 0x830)) k &= ~0x107000Eu;

    uint32_t image_type = opt_u32(o, opt::image_type);
    if (has(k, kind::only_images | kind::page_images)) {
        // 0x800 is cleared only here, after the two tests above that depend on it.
        k &= ~0xD800u;
        r |= 0x1;
        image_type = k_image_png;
        set_opt_u32(o, opt::image_type, k_image_png);
        if (has(k, kind::only_images) && has(k, 0x100000)) k |= 0x200000;
    }

    if (text_only) k &= ~0x300000u;

    if (has(k, kind::web_page)) {
        if (has(k, kind::retain_layout | kind::flowing)) k |= 0x8;
        k |= 0x10000;
        // Comes after the image step, which needs 0x100000 to add 0x200000: an only_images web
        // page holding 0x300000 keeps 0x200000.
        k &= ~0x100000u;
    }

    o[opt::byte45] = 0;

    // The exclusion of the 2007 name in the next test means one name gains at most one of 0x40 and
    // 0x80.
    if (!has(k, kind::retain_layout) &&
        (name_has_prefix(name, "Microsoft Word 2007") || name_has_prefix(name, "Rich Text")))
        x |= 0x40;
    // The Word binary writers keep a flowing page's set-apart text in its
    // flow, but write text boxes: a chart's labels may stand in boxes over
    // it there. The other static-form writers (plain text) write the main
    // text alone, and would lose them.
    if (!has(k, kind::retain_layout) && name_has_prefix(name, "Microsoft Word") &&
        !name_has_prefix(name, "Microsoft Word 2007"))
        x |= 0x80;

    set_opt_u32(o, opt::image_type92, image_type);
    set_opt_u32(o, opt::image_type96, image_type);
    set_opt_u32(o, opt::colour_type, k_colour_rgb);
    set_opt_u32(o, opt::kind, k | static_form);
    set_opt_u32(o, opt::word4, r);
    set_opt_u32(o, opt::word104, x);
}

void set_options_for_write(uint8_t* o) {
    uint32_t k = opt_u32(o, opt::kind);
    if (has(k, kind::presentation)) {
        uint32_t clear = 0x45000E;
        if (has(k, kind::flowing | kind::extract_images)) clear |= 0x1000000;
        if (has(k, kind::extract_text)) clear |= 0x300000;
        set_opt_u32(o, opt::kind, k & ~clear);
    }
    if (has(k, kind::spreadsheet)) {
        uint32_t w8 = opt_u32(o, opt::word8);
        // Both masks may apply; the images mask already covers the text one, so together they
        // clear 0x1E0001.
        if (has(k, kind::extract_images)) w8 &= ~0x1E0001u;
        if (has(k, kind::extract_text)) w8 &= ~0x40001u;
        set_opt_u32(o, opt::word8, w8);
    }
}

// An only_images request just loses the 0x200000 that k0 lacked while holding 0x100000.
// Presentations and spreadsheets restart from k0, dropping other changes to the kind word;
// remaining kinds are left as they are.
void rework_options_for_write(uint8_t* o, uint32_t k0) {
    if (has(k0, kind::only_images)) {
        if (has(k0, 0x100000) && !has(k0, 0x200000))
            set_opt_u32(o, opt::kind, opt_u32(o, opt::kind) & ~0x200000u);
    } else if (has(k0, kind::presentation | kind::spreadsheet)) {
        set_opt_u32(o, opt::kind, k0);
        set_options_for_write(o);
    }
}

}  // namespace tvserver
