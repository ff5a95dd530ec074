// Reading and writing property lists.
#include "gui/proplist.h"

#include <bit>
#include <cstring>

namespace gui {
namespace {

// A cursor over the list that checks every read against the list's length.
class Reader {
  public:
    explicit Reader(std::string_view s) : s_(s) {}
    bool AtEnd() const { return pos_ >= s_.size(); }
    bool Bytes(size_t n, std::string_view* out) {
        // Comparing against what is left, rather than pos_ + n against the size, cannot wrap round
        // for a huge n; pos_ stays at or below the size, so the subtraction is sound. On failure
        // neither the cursor nor out changes.
        if (s_.size() - pos_ < n) return false;
        *out = s_.substr(pos_, n);
        pos_ += n;
        return true;
    }
    bool U8(uint8_t* v) {
        std::string_view b;
        if (!Bytes(1, &b)) return false;
        *v = static_cast<uint8_t>(b[0]);
        return true;
    }
    bool U32Be(uint32_t* v) {
        std::string_view b;
        if (!Bytes(4, &b)) return false;
        *v = 0;
        // Most significant byte first: 00 00 01 02 builds up 1, then (1 << 8) | 2 = 258. Without
        // the cast a byte of 0x80 or more could be sign-extended over the bits gathered so far.
        for (char c : b) *v = (*v << 8) | static_cast<uint8_t>(c);
        return true;
    }
    bool U64Be(uint64_t* v) {
        std::string_view b;
        if (!Bytes(8, &b)) return false;
        *v = 0;
        for (char c : b) *v = (*v << 8) | static_cast<uint8_t>(c);
        return true;
    }
    // The name runs up to the next blank, which is skipped.
    bool Name(std::string_view* out) {
        // No blank ahead, or one right at the cursor (an empty name), fails and leaves the cursor
        // where it was.
        size_t blank = s_.find(' ', pos_);
        if (blank == std::string_view::npos || blank == pos_) return false;
        *out = s_.substr(pos_, blank - pos_);
        pos_ = blank + 1;
        return true;
    }

  private:
    std::string_view s_;
    size_t pos_ = 0;
};

// Accepts ASCII letters, digits and underscores, with no digit in front: "_x1" passes, "1x" and an
// empty name do not. The explicit ranges keep the result independent of the locale.
bool ValidName(std::string_view n) {
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (n.empty() || !letter(n[0])) return false;
    for (char c : n)
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

// The list carries no type tags, so kind alone decides how many bytes are taken. A wrong kind
// would put the cursor out of step for the entries that follow.
bool ReadValue(Reader& r, PropKind kind, PropValue* out) {
    switch (kind) {
        case PropKind::Boolean: {
            uint8_t b;
            // A byte other than 0 or 1 is an error, not another way to write true.
            if (!r.U8(&b) || b > 1) return false;
            *out = b == 1;
            return true;
        }
        case PropKind::Integer: {
            uint32_t u;
            // The four bytes are the two's complement pattern, so FF FF FF FF becomes -1.
            if (!r.U32Be(&u)) return false;
            *out = static_cast<int32_t>(u);
            return true;
        }
        case PropKind::Color: {
            std::string_view b;
            if (!r.Bytes(3, &b)) return false;
            *out = Color{static_cast<uint8_t>(b[0]), static_cast<uint8_t>(b[1]), static_cast<uint8_t>(b[2])};
            return true;
        }
        case PropKind::String: {
            uint32_t n;
            std::string_view b;
            // A length running past the end fails in Bytes before anything is copied. The count,
            // not a terminator, ends the text, so it may hold blanks and zero bytes.
            if (!r.U32Be(&n) || !r.Bytes(n, &b)) return false;
            *out = std::string(b);
            return true;
        }
        case PropKind::Double: {
            uint64_t u;
            // The eight bytes are the double's own bit pattern, so the value comes back exactly as
            // written.
            if (!r.U64Be(&u)) return false;
            *out = std::bit_cast<double>(u);
            return true;
        }
    }
    return false;
}

}  // namespace

// An entry is a name, a blank and the value's bytes, with nothing between entries. An empty list
// is valid. After an error, out still holds the entries read before the bad one.
long ParsePropertyList(const PropertyTarget& target, std::string_view list, std::vector<PropEntry>* out) {
    out->clear();
    Reader r(list);
    while (!r.AtEnd()) {
        std::string_view name;
        if (!r.Name(&name) || !ValidName(name)) return kErrBadList;
        auto kind = target.KindOf(name);
        // Without a kind the value's length is unknown, so an unknown property cannot be skipped
        // and ends the parse.
        if (!kind) return kErrUnknownProperty;
        PropEntry e{std::string(name), {}};
        if (!ReadValue(r, *kind, &e.value)) return kErrBadList;
        out->push_back(std::move(e));
    }
    return kNoErr;
}

// The whole list is parsed before the first property is set, so a list with an error leaves the
// target as it was. The setters then run in list order, duplicates included, and the last one
// wins.
long ApplyPropertyList(PropertyTarget& target, std::string_view list) {
    std::vector<PropEntry> entries;
    if (long err = ParsePropertyList(target, list, &entries)) return err;
    for (const auto& e : entries) target.SetProperty(e.name, e.value);
    return kNoErr;
}

// The name is written unchecked; the caller must pass one that ValidName accepts, since a blank
// inside it would end the name early.
void PropListBuilder::Name(std::string_view name) {
    bytes_.append(name);
    bytes_.push_back(' ');
}

void PropListBuilder::U32(uint32_t v) {
    // High byte first, as U32Be reads it: 258 goes out as 00 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(static_cast<char>((v >> shift) & 0xFF));
}

PropListBuilder& PropListBuilder::Boolean(std::string_view name, bool v) {
    Name(name);
    bytes_.push_back(v ? 1 : 0);
    return *this;
}

PropListBuilder& PropListBuilder::Integer(std::string_view name, int32_t v) {
    Name(name);
    U32(static_cast<uint32_t>(v));
    return *this;
}

PropListBuilder& PropListBuilder::Colour(std::string_view name, Color c) {
    Name(name);
    bytes_.push_back(static_cast<char>(c.r));
    bytes_.push_back(static_cast<char>(c.g));
    bytes_.push_back(static_cast<char>(c.b));
    return *this;
}

PropListBuilder& PropListBuilder::String(std::string_view name, std::string_view v) {
    Name(name);
    U32(static_cast<uint32_t>(v.size()));
    bytes_.append(v);
    return *this;
}

PropListBuilder& PropListBuilder::Double(std::string_view name, double v) {
    Name(name);
    uint64_t u = std::bit_cast<uint64_t>(v);
    // High half first, so that the two halves read back through U64Be as one number.
    U32(static_cast<uint32_t>(u >> 32));
    U32(static_cast<uint32_t>(u));
    return *this;
}

}  // namespace gui
