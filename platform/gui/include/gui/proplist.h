// Property lists: the design-time values of a window or a control, applied
// right after the object is created and registered.
//
// A list is read as its bytes and their length, with no length prefix and no
// header: entries back to back, each a property name, one blank (0x20) and a
// value whose encoding follows the property's declared kind in the object's
// class (Boolean 1 byte; Integer 4 bytes big-endian signed; Color 3 bytes
// r, g, b; String a 4-byte big-endian length and UTF-8 bytes; Double 8 bytes
// big-endian IEEE). The kind comes from the class, never from the name alone:
// `Value` is one byte for a check box and four for a tab panel.
//
// Errors: a list that runs past its end, a name the class lacks or an entry
// without its blank gives kErrBadList or kErrUnknownProperty, and then nothing
// of the list is applied.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gui/runtime.h"

namespace gui {

struct PropEntry {
    std::string name;
    PropValue value;
};

// Decodes a whole list against the target's property table.
long ParsePropertyList(const PropertyTarget& target, std::string_view list, std::vector<PropEntry>* out);
// Decodes, then assigns every entry in list order.
long ApplyPropertyList(PropertyTarget& target, std::string_view list);

// Builds a list in the same encoding (windows laid out in code, tests).
class PropListBuilder {
  public:
    PropListBuilder& Boolean(std::string_view name, bool v);
    PropListBuilder& Integer(std::string_view name, int32_t v);
    // Left, Top, Width and Height.
    PropListBuilder& Bounds(int32_t left, int32_t top, int32_t width, int32_t height) {
        return Integer("Left", left).Integer("Top", top).Integer("Width", width).Integer("Height", height);
    }
    PropListBuilder& Colour(std::string_view name, Color c);
    PropListBuilder& String(std::string_view name, std::string_view v);
    PropListBuilder& Double(std::string_view name, double v);
    const std::string& Bytes() const { return bytes_; }

  private:
    void Name(std::string_view name);
    void U32(uint32_t v);
    std::string bytes_;
};

}  // namespace gui
