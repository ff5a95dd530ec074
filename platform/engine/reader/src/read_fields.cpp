// Form fields from the adapter's page records into the page model.
#include "read_fields.h"

namespace reader {

// Keeps the page's order but drops fields with an empty box, so an index into the result may
// differ from one into p.fields.
std::vector<form_field> fields_of(const rd_page& p, const std::vector<int>& font_ids) {
    std::vector<form_field> out;
    // An offset past the end gives an empty string; any other is read up to its zero byte, so the
    // strings must end in one.
    auto str = [&](size_t off) { return off < p.n_strings ? std::string(p.strings + off) : std::string(); };
    for (size_t i = 0; i < p.n_fields; i++) {
        const rd_field& rf = p.fields[i];
        form_field f;
        f.box = {rf.box.x0, rf.box.y0, rf.box.x1, rf.box.y1};
        f.kind = rf.kind;
        f.checked = (rf.flags & RD_FIELD_CHECKED) != 0;
        f.read_only = (rf.flags & RD_FIELD_READ_ONLY) != 0;
        f.button = (rf.flags & RD_FIELD_SUBMIT) ? 1 : (rf.flags & RD_FIELD_RESET) ? 2 : 0;
        f.name = str(rf.name);
        // A password's value is not copied into the model.
        if (rf.kind != RD_FIELD_PASSWORD) f.value = str(rf.value);
        f.caption = str(rf.caption);
        // The entries lie one after another in the strings.
        size_t at = rf.items;
        // With "Red" at offset 10, the next entry is read at 10 + 3 + 1 = 14.
        for (int32_t k = 0; k < rf.n_items && at < p.n_strings; k++) {
            f.items.push_back(str(at));
            at += f.items.back().size() + 1;
        }
        for (int32_t k = 0; k < rf.n_selected; k++) {
            const size_t s = size_t(rf.first_selected) + size_t(k);
            if (rf.first_selected < 0 || s >= p.n_selected) break;
            // Checked against the items read, which can be fewer than n_items when the strings run
            // out.
            if (p.selected[s] >= 0 && size_t(p.selected[s]) < f.items.size())
                f.selected.push_back(p.selected[s]);
        }
        f.size = rf.size;
        f.comb = rf.comb;
        // An index outside font_ids leaves f.font at its default.
        if (rf.font >= 0 && size_t(rf.font) < font_ids.size()) f.font = font_ids[size_t(rf.font)];
        f.rgb = rf.rgb;
        if (rf.filled) f.fill = rf.fill_rgb;
        if (rf.bordered) {
            f.border = rf.border_rgb;
            f.border_width = rf.border_width;
        }
        if (f.box.empty()) continue;
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace reader
