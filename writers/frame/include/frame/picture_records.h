// Picture-container records shared by the engine, which builds and walks the
// containers, and the writers, which read shapes through host selector 54.
// Packed, little-endian; one definition for every side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#pragma pack(push, 1)

// The caller's reference to an open container (64 bytes).
struct afs_pict_container_ref {
    int64_t word0;        // 0: cleared when started
    char** picture;       // 8: the container's data handle
    int64_t word16;       // 16
    int64_t state;        // 24: 1 when started and when ended
    char** result;        // 32: answer handle of operations 9 and 5 and of selector 85
    int64_t next_shape;   // 40: host's: index of the next shape
    int64_t next_offset;  // 48: host's: byte offset of the next shape
    int64_t word56;       // 56
};

// One shape's header (112 bytes); its property tags and their data follow.
struct afs_pci_shape_header {
    uint8_t byte0;
    uint8_t no_fill;  // 1
    uint8_t byte2;
    int8_t horizontal;  // 3
    int8_t vertical;    // 4
    uint8_t bytes5[5];
    int16_t tag_count;  // 10: number of property tags
    int16_t lock_word;  // 12
    uint8_t bytes14[4];
    int16_t shadow;      // 18
    int16_t nesting;     // 20
    int16_t group_link;  // 22
    uint8_t bytes24[2];
    uint16_t kind;  // 26
    uint8_t bytes28[4];
    int64_t child_count;     // 32: members of a group
    int64_t kind_parameter;  // 40
    int64_t subtype;         // 48: arrowheads or picture file type
    uint8_t bytes56[24];
    double top;  // 80: edges in points
    double left;
    double bottom;
    double right;

    int16_t PropertyCount() const { return tag_count; }
    void SetPropertyCount(int16_t n) { tag_count = n; }
    uint16_t Kind() const { return kind; }
    void SetKind(uint16_t k) { kind = k; }
    int64_t MemberCount() const { return child_count; }
    void SetMemberCount(int64_t n) { child_count = n; }
    double Top() const { return top; }
    double Left() const { return left; }
    double Bottom() const { return bottom; }
    double Right() const { return right; }
    void SetEdges(double t, double l, double b, double r) {
        top = t;
        left = l;
        bottom = b;
        right = r;
    }
    // Fields without a name are kept as delivered; reach them by offset.
    template <class T>
    T Get(size_t off) const {
        T v;
        std::memcpy(&v, raw() + off, sizeof(T));
        return v;
    }
    template <class T>
    void Set(size_t off, T v) {
        std::memcpy(raw() + off, &v, sizeof(T));
    }
    unsigned char* raw() { return reinterpret_cast<unsigned char*>(this); }
    const unsigned char* raw() const { return reinterpret_cast<const unsigned char*>(this); }
};

// One property tag (16 bytes): id, offset of the value from the start of the
// data area, length of the value, and a fourth word kept with the tag (1 on
// the tags the model adds itself).
struct afs_pci_property_tag {
    uint32_t id;
    uint32_t offset;
    uint32_t length;
    uint32_t count;
};

// A colour of the shape records: one byte not read, then red, green, blue in
// memory order.
struct afs_pci_rgb {
    uint8_t unused;
    uint8_t red, green, blue;
};

// Pen record (property 0x1002, 32 bytes). The width word holds whole points
// in its high 16 bits and hundredths of a point in its low 16 bits.
struct afs_pci_pen {
    int32_t width;       // 0
    afs_pci_rgb colour;  // 4
    int16_t style;       // 8: 0 plain; other codes compound or dashed lines
    uint8_t bytes10[22];
};

// Fill record (property 0x1003, 112 bytes). A record built with its unnamed
// bytes zero is an opaque fill.
struct afs_pci_fill {
    afs_pci_rgb colour;     // 0: the plain fill's colour
    uint16_t transparency;  // 4: 0 opaque up to 65535 clear, for every colour of the fill
    uint8_t bytes6[10];
    int16_t gradient;  // 16: 0 plain; 2-4 linear at an angle, 5 and 6 radial
    uint8_t bytes18[6];
    afs_pci_rgb gradient_colour;  // 24: the fill colour of a gradient
    afs_pci_rgb gradient_end;     // 28: the gradient's second colour
    uint8_t bytes32[80];
};

// One text run of a shape's text (property 0x1012, 172 bytes; the tag's
// count gives the number of runs). The run's bytes lie in property 0x1010.
struct afs_pci_shape_text_prop {
    uint8_t bytes0[64];
    afs_pci_rgb colour;  // 64
    uint8_t bytes68[8];
    uint32_t text_offset;  // 76: first byte of the run in the text property
    uint32_t text_length;  // 80
    float size;            // 84: points
    float spacing;         // 88: character spacing, points (a form field's letters spread over its cells)
    uint32_t flags;        // 92: pci_text_flag bits
    uint8_t bytes96[64];
    uint16_t font_index;  // 160: into the document's font list
    uint8_t bytes162[10];
};

// Form-field record (property 0x1026, 36 bytes). The blocks it names belong
// to whoever writes the field's control data, which releases them.
struct afs_pci_intractiveform_info {
    char* name;           // 0: master pointer of UTF-16 text (the field is its handle)
    char* value;          // 8: likewise
    int16_t button_kind;  // 16: 1 submit, 2 reset, else a plain button
    int16_t checked;      // 18: 1 checked (readers of one byte see the same)
    char** items;         // 20: handle of 8-byte master pointers of UTF-16 item texts
    char* selection;      // 28: pointer block of 64-bit item indices, from 0
};

#pragma pack(pop)

// Shape kinds of form controls, which carry a form-field record.
namespace pci_form_kind {
constexpr uint16_t kPushButton = 20, kRadioButton = 21, kCheckBox = 22, kTextField = 23, kTextArea = 24,
                   kComboBox = 25, kListBox = 26, kMultipleListBox = 27, kPasswordField = 28;
}
inline bool pci_is_form_kind(uint16_t kind) {
    return kind >= pci_form_kind::kPushButton && kind <= pci_form_kind::kPasswordField;
}

// An opacity from 0 (clear) to 1 (opaque) as the fill's transparency word,
// and back; an opacity out of range is held to the range, one that is not a
// number is opaque.
inline uint16_t pci_fill_transparency(double opacity) {
    if (!(opacity < 1)) return 0;
    if (!(opacity > 0)) return 65535;
    return static_cast<uint16_t>((1 - opacity) * 65535 + 0.5);
}
inline double pci_fill_opacity(uint16_t transparency) { return 1 - transparency / 65535.0; }

// Flag bits of afs_pci_shape_text_prop::flags.
namespace pci_text_flag {
constexpr uint32_t kBold = 0x2, kItalic = 0x4, kUnderline = 0x8, kDoubleUnderline = 0x100,
                   kSuperscript = 0x200, kSubscript = 0x400, kStrikethrough = 0x800;
}

static_assert(sizeof(afs_pci_rgb) == 4);
static_assert(sizeof(afs_pci_pen) == 32);
static_assert(offsetof(afs_pci_pen, colour) == 4);
static_assert(offsetof(afs_pci_pen, style) == 8);
static_assert(sizeof(afs_pci_fill) == 112);
static_assert(offsetof(afs_pci_fill, transparency) == 4);
static_assert(offsetof(afs_pci_fill, gradient) == 16);
static_assert(offsetof(afs_pci_fill, gradient_colour) == 24);
static_assert(offsetof(afs_pci_fill, gradient_end) == 28);
static_assert(sizeof(afs_pci_shape_text_prop) == 172);
static_assert(offsetof(afs_pci_shape_text_prop, colour) == 64);
static_assert(offsetof(afs_pci_shape_text_prop, text_offset) == 76);
static_assert(offsetof(afs_pci_shape_text_prop, text_length) == 80);
static_assert(offsetof(afs_pci_shape_text_prop, size) == 84);
static_assert(offsetof(afs_pci_shape_text_prop, flags) == 92);
static_assert(offsetof(afs_pci_shape_text_prop, font_index) == 160);
static_assert(sizeof(afs_pci_intractiveform_info) == 36);
static_assert(offsetof(afs_pci_intractiveform_info, checked) == 18);
static_assert(offsetof(afs_pci_intractiveform_info, items) == 20);
static_assert(offsetof(afs_pci_intractiveform_info, selection) == 28);

static_assert(sizeof(afs_pict_container_ref) == 64);
static_assert(offsetof(afs_pict_container_ref, picture) == 8);
static_assert(offsetof(afs_pict_container_ref, result) == 32);
static_assert(sizeof(afs_pci_shape_header) == 112);
static_assert(offsetof(afs_pci_shape_header, tag_count) == 10);
static_assert(offsetof(afs_pci_shape_header, kind) == 26);
static_assert(offsetof(afs_pci_shape_header, child_count) == 32);
static_assert(offsetof(afs_pci_shape_header, subtype) == 48);
static_assert(offsetof(afs_pci_shape_header, top) == 80);
static_assert(offsetof(afs_pci_shape_header, right) == 104);
static_assert(sizeof(afs_pci_property_tag) == 16);
static_assert(offsetof(afs_pci_property_tag, length) == 8);
