// Form controls delivered by selector 54: the stored form-field record of
// a control becomes the record the writers read, its texts in new blocks.
#include "engine/form_fields.h"

#include "host_internal.h"

namespace host {

namespace {

// The blocks a delivery made, released again when it cannot finish.
struct made_blocks {
    std::vector<Handle> handles;
    Ptr pointer = nullptr;
    void release() {
        for (Handle h : handles) DisposeHandle(h);
        if (pointer) DisposePtr(pointer);
        handles.clear();
        pointer = nullptr;
    }
};

// A UTF-16 text as a new handle; null for an empty text (a field without
// it), and `ok` false when the block cannot be made.
Handle text_block(const std::u16string& s, made_blocks& made, bool& ok) {
    if (s.empty() || !ok) return nullptr;
    Handle h = NewHandle(static_cast<Size>(s.size() * 2));
    if (!h) {
        ok = false;
        return nullptr;
    }
    std::memcpy(*h, s.data(), s.size() * 2);
    made.handles.push_back(h);
    return h;
}

}  // namespace

bool deliver_form_field(const uint8_t* stored, size_t len, std::vector<uint8_t>& out) {
    nuvik::pci_form_field f;
    afs_pci_intractiveform_info rec{};
    if (stored && len >= sizeof rec) {
        // The state words stand in the stored record as they are delivered.
        afs_pci_intractiveform_info head;
        std::memcpy(&head, stored, sizeof head);
        rec.button_kind = head.button_kind;
        rec.checked = head.checked;
    }
    if (nuvik::pci_load_form_field(stored, len, f)) {
        made_blocks made;
        bool ok = true;
        // The record's text fields hold handles: the writers check each
        // against the host's live blocks before they read it.
        Handle name = text_block(f.name, made, ok), value = text_block(f.value, made, ok);
        Handle items = nullptr;
        if (ok && !f.items.empty()) {
            items = NewHandleClear(static_cast<Size>(f.items.size() * 8));
            ok = items != nullptr;
            if (ok) made.handles.push_back(items);
            for (size_t i = 0; ok && i < f.items.size(); ++i) {
                // An empty entry still needs a block of its own to count.
                Handle item = f.items[i].empty() ? NewHandle(0) : text_block(f.items[i], made, ok);
                if (f.items[i].empty()) {
                    ok = item != nullptr;
                    if (ok) made.handles.push_back(item);
                }
                if (ok) write_ptr(*items + i * 8, item);
            }
        }
        if (ok && !f.selected.empty()) {
            made.pointer = NewPtr(static_cast<Size>(f.selected.size() * 8));
            ok = made.pointer != nullptr;
            if (ok) std::memcpy(made.pointer, f.selected.data(), f.selected.size() * 8);
        }
        if (!ok) {
            made.release();
            return false;
        }
        std::memcpy(&rec.name, &name, sizeof name);
        std::memcpy(&rec.value, &value, sizeof value);
        rec.items = items;
        rec.selection = made.pointer;
        // What the writer does not release goes when the conversion ends.
        if (tv_conversion* conv = current_conversion()) {
            conv->handed_handles.insert(conv->handed_handles.end(), made.handles.begin(), made.handles.end());
            if (made.pointer) conv->handed_pointers.push_back(made.pointer);
        }
    }
    // A damaged stored record gives a record without texts.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&rec);
    out.assign(p, p + sizeof rec);
    return true;
}

}  // namespace host
