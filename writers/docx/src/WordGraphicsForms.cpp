// Form controls (shape kinds 20 to 28) as text boxes at their places that
// hold one legacy form field each: a text input for text and password
// fields, a check box for check boxes and radio buttons, a drop-down list
// for combo and list boxes; a push button shows its caption. The
// form-field record's blocks are the writer's: they are released here.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "docx/WordGraphics.h"
#include "officemodel/CDocument.h"
#include "officemodel/CFont.h"
#include "officemodel/CShape.h"
#include "ooxml/XMLEscape.h"

namespace {

constexpr uint32_t kFormField = 0x1026;
constexpr uint32_t kTextRuns = 0x1012;
using namespace pci_form_kind;
// Word keeps at most this many entries in a drop-down field.
constexpr size_t kMostEntries = 25;
// A form field's name is a bookmark name: at most this long.
constexpr size_t kLongestName = 20;
// Points: the most character spacing Word takes.
constexpr double kMostSpacing = 1584;
// A comb field's letters are set in its own face where the record spaces
// each of them for it; else in a fixed-pitch face, each then spaced to the
// next cell (the spacing of the record's first run is reckoned for its
// letters, this share of the size wide).
constexpr const char* kCombFace = "Courier New";
constexpr double kFixedPitch = 0.6;
// Points: the text box's inset on the left.
constexpr double kInset = 1;
// A line of text is this share of its size high, at single spacing.
constexpr double kLineHeight = 1.15;

// What the record holds, read out of its blocks.
struct FieldTexts {
    std::u16string name, value;
    std::vector<std::u16string> items;
    std::vector<int64_t> selected;
    bool checked = false;
};

std::u16string TextOf(CWrapper& wrapper, char** block) {
    if (block == nullptr) return {};
    const long size = wrapper.GetHandleSize(block);
    if (size < 2 || *block == nullptr) return {};
    std::u16string s(static_cast<size_t>(size / 2), u'\0');
    std::memcpy(&s[0], *block, s.size() * 2);
    return s;
}

// Reads the record and releases its blocks (each checked by the host's
// block services, which refuse one that is not live).
FieldTexts TakeFieldTexts(CWrapper& wrapper, char* record, long length) {
    FieldTexts out;
    if (record == nullptr || length < static_cast<long>(sizeof(afs_pci_intractiveform_info))) return out;
    afs_pci_intractiveform_info info;
    std::memcpy(&info, record, sizeof info);
    out.checked = (info.checked & 0xFF) == 1;
    char** name = reinterpret_cast<char**>(info.name);
    char** value = reinterpret_cast<char**>(info.value);
    out.name = TextOf(wrapper, name);
    out.value = TextOf(wrapper, value);
    // The record is packed: its block fields are read into aligned ones.
    char** items = info.items;
    char* selection = info.selection;
    if (items != nullptr) {
        const long size = wrapper.GetHandleSize(items);
        for (long at = 0; at + 8 <= size; at += 8) {
            char** item = nullptr;
            std::memcpy(&item, *items + at, sizeof item);
            out.items.push_back(TextOf(wrapper, item));
            wrapper.DisposeHandle(&item);
        }
        wrapper.DisposeHandle(&items);
    }
    if (selection != nullptr) {
        const long size = wrapper.GetPtrSize(selection);
        for (long at = 0; at + 8 <= size; at += 8) {
            int64_t i = 0;
            std::memcpy(&i, selection + at, sizeof i);
            out.selected.push_back(i);
        }
        wrapper.DisposePointer(selection);
    }
    wrapper.DisposeHandle(&name);
    wrapper.DisposeHandle(&value);
    // The record now names no block.
    std::memset(record, 0, sizeof info);
    return out;
}

std::string Attribute(const std::u16string& s) {
    return xmlescape::EscapeUtf16(reinterpret_cast<const uint16_t*>(s.data()), s.size(),
                                  xmlescape::Context::Attribute);
}

// A bookmark name: letters, digits and underscores, from a letter, not too
// long; empty when nothing of the field's name is left.
std::string BookmarkName(const std::u16string& name) {
    std::string out;
    for (char16_t c : name) {
        if (out.size() >= kLongestName) break;
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool digit = c >= u'0' && c <= u'9';
        if (letter || ((digit || c == u'_') && !out.empty()))
            out.push_back(static_cast<char>(c));
        else if (!out.empty() && (c == u' ' || c == u'.' || c == u'-'))
            out.push_back('_');
    }
    return out;
}

// The size (half-points) and colour of a control's text: those of its
// run when it has one; else as large as the control leaves room for, as a
// viewer sets a field whose size fits the box.
// One letter of a comb field measured in its own face: its UTF-16 units
// in the value and the spacing after it.
struct CombLetter {
    size_t at = 0, units = 0;
    double spacing = 0;
};

struct ControlText {
    long halfPoints = 0;
    std::string colour;  // "RRGGBB", empty for the default
    double spacing = 0;  // points after each letter (a comb field's cells)
    // A comb field measured in its own face: the face (escaped for an
    // attribute), its letters, the room before the first.
    std::string face;
    std::vector<CombLetter> letters;
    double lead = 0;
    // The face of the field's text (escaped for an attribute); empty for
    // the document's default.
    std::string runFace;
};

// The name of a document font, escaped for an attribute; empty when the
// index names none.
std::string FaceOf(CDocument* document, uint16_t index) {
    const CFont* font = document != nullptr ? document->m_fonts.GetIndexFont(index) : nullptr;
    const long nameLength = font != nullptr && font->m_name != nullptr ? font->GetNameLength() : 0;
    if (nameLength <= 0 || nameLength >= 256) return {};
    return xmlescape::Escape(font->m_name, static_cast<size_t>(nameLength), xmlescape::Context::Attribute);
}

// The letters' widths from their spacings: the last one's is what is left
// of its cell after it, each other's takes the next to the middle of its
// cell. Answers the room before the first letter that puts it in the
// middle of its cell.
double CombLead(const std::vector<CombLetter>& letters, double cell) {
    double width = cell - 2 * letters.back().spacing;
    for (size_t k = letters.size() - 1; k-- > 0;) width = 2 * (cell - letters[k].spacing) - width;
    return (cell - width) / 2;
}

ControlText TextOfControl(CShape* shape, double height, CDocument* document) {
    ControlText text;
    text.halfPoints = std::max(8L, std::min(24L, static_cast<long>(std::lround(height * 0.7 * 2))));
    long runLength = 0;
    if (const char* runs = shape->GetPropertyData(kTextRuns, &runLength);
        runs != nullptr && runLength >= static_cast<long>(sizeof(afs_pci_shape_text_prop))) {
        afs_pci_shape_text_prop first;
        std::memcpy(&first, runs, sizeof first);
        if (first.size >= 1 && first.size <= 1638) text.halfPoints = std::lround(first.size * 2);
        if (std::isfinite(first.spacing) && first.spacing > 0 && first.spacing <= kMostSpacing)
            text.spacing = first.spacing;
        char digits[8];
        std::snprintf(digits, sizeof digits, "%02X%02X%02X", first.colour.red, first.colour.green,
                      first.colour.blue);
        text.colour = digits;
        // The letters' own runs, in order, each of one or two units.
        const size_t count = static_cast<size_t>(runLength) / sizeof first;
        for (size_t r = 1; text.spacing > 0 && r < count; ++r) {
            afs_pci_shape_text_prop run;
            std::memcpy(&run, runs + r * sizeof run, sizeof run);
            const size_t at = run.text_offset / 2, units = run.text_length / 2;
            const size_t next = text.letters.empty() ? 0 : text.letters.back().at + text.letters.back().units;
            if (at != next || (units != 1 && units != 2) || !std::isfinite(run.spacing) ||
                std::fabs(run.spacing) > kMostSpacing) {
                text.letters.clear();
                break;
            }
            text.letters.push_back({at, units, run.spacing});
        }
        text.runFace = FaceOf(document, first.font_index);
        if (!text.letters.empty() && !text.runFace.empty()) {
            text.face = text.runFace;
            text.lead = CombLead(text.letters, text.spacing + kFixedPitch * first.size);
        } else {
            text.letters.clear();
        }
    }
    return text;
}

// A name the document holds already (the buttons of one radio group share
// theirs) gets a number after it; the name is then held.
std::string UniqueName(std::vector<std::string>& used, const std::u16string& fieldName) {
    std::string name = BookmarkName(fieldName);
    if (name.empty()) return name;
    const std::string base = name;
    for (int n = 2; std::find(used.begin(), used.end(), name) != used.end(); ++n) {
        const std::string suffix = "_" + std::to_string(n);
        name = base.substr(0, kLongestName - suffix.size()) + suffix;
    }
    used.push_back(name);
    return name;
}

// The parts of a form field: every run of it in the control's text
// properties, the field's name.
struct FieldMarkup {
    std::string run;     // "<w:r><w:rPr>...</w:rPr>", open
    std::string spaced;  // the same with a comb field's letter spacing; empty for other fields
    // A comb field measured in its own face: each letter's run, open, and
    // its units in the value.
    std::vector<std::pair<std::string, CombLetter>> letters;
    std::string name;

    std::string Begin(const std::string& inner) const {
        std::string head = run + "<w:fldChar w:fldCharType=\"begin\"><w:ffData>";
        head += name.empty() ? "<w:name w:val=\"\"/>" : "<w:name w:val=\"" + name + "\"/>";
        head += "<w:enabled/><w:calcOnExit w:val=\"0\"/>" + inner + "</w:ffData></w:fldChar></w:r>";
        return head;
    }
    std::string Instruction(const char* word) const {
        return run + "<w:instrText xml:space=\"preserve\"> " + word + " </w:instrText></w:r>";
    }
    std::string End() const { return run + "<w:fldChar w:fldCharType=\"end\"/></w:r>"; }
};

std::string CheckBoxField(const FieldMarkup& m, const FieldTexts& field, double height) {
    const long box = std::max(8L, std::min(72L, static_cast<long>(std::lround(height * 2))));
    return m.Begin("<w:checkBox><w:size w:val=\"" + std::to_string(box) + "\"/><w:default w:val=\"" +
                   (field.checked ? "1" : "0") + "\"/></w:checkBox>") +
           m.Instruction("FORMCHECKBOX") + m.End();
}

std::string DropDownField(const FieldMarkup& m, const FieldTexts& field) {
    std::string entries;
    // A list shows its first entry when none is chosen: a field with
    // nothing chosen shows what it holds (a value typed in, or blanks)
    // from an entry of its own put first.
    const bool none = field.selected.empty();
    const std::u16string shown = !field.value.empty() ? field.value : u"\u2002\u2002\u2002\u2002\u2002";
    const size_t n = std::min(field.items.size(), kMostEntries - (none ? 1 : 0));
    const int64_t chosen = none ? 0 : field.selected.front();
    entries = "<w:ddList><w:result w:val=\"" +
              std::to_string(chosen >= 0 && size_t(chosen) < n ? chosen : 0) + "\"/>";
    if (none) entries += "<w:listEntry w:val=\"" + Attribute(shown) + "\"/>";
    for (size_t i = 0; i < n; ++i) entries += "<w:listEntry w:val=\"" + Attribute(field.items[i]) + "\"/>";
    entries += "</w:ddList>";
    return m.Begin(entries) + m.Instruction("FORMDROPDOWN") + m.End();
}

// Text and password fields; a password's value never arrives.
std::string TextField(const FieldMarkup& m, const FieldTexts& field, bool password) {
    const std::u16string value = password ? std::u16string() : field.value;
    std::string shown;
    const std::string text = xmlescape::EscapeUtf16(reinterpret_cast<const uint16_t*>(value.data()),
                                                    value.size(), xmlescape::Context::Text);
    // Lines of a multi-line value break where the value does.
    size_t from = 0;
    while (from <= text.size()) {
        size_t to = text.find_first_of("\n", from);
        std::string line = text.substr(from, to == std::string::npos ? std::string::npos : to - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!shown.empty() || from > 0) shown += m.run + "<w:br/></w:r>";
        shown += m.run + "<w:t xml:space=\"preserve\">" + line + "</w:t></w:r>";
        if (to == std::string::npos) break;
        from = to + 1;
    }
    // A comb field's letters each stand in their cell: every one but the
    // last spaced to the next (the last one's spacing would run past the
    // box and wrap it).
    if (!m.spaced.empty() && !value.empty() && value.find(u'\n') == std::u16string::npos &&
        value.find(u'\r') == std::u16string::npos) {
        size_t last = value.size() - 1;
        if (last > 0 && value[last] >= 0xDC00 && value[last] <= 0xDFFF) --last;
        auto escaped = [](const std::u16string& s) {
            return xmlescape::EscapeUtf16(reinterpret_cast<const uint16_t*>(s.data()), s.size(),
                                          xmlescape::Context::Text);
        };
        shown.clear();
        if (!m.letters.empty()) {
            // Each letter its own spacing; letters past the cells after them.
            size_t end = 0;
            for (const auto& [run, letter] : m.letters) {
                if (letter.at + letter.units > value.size()) break;
                shown += run + "<w:t xml:space=\"preserve\">" +
                         escaped(value.substr(letter.at, letter.units)) + "</w:t></w:r>";
                end = letter.at + letter.units;
            }
            if (end < value.size())
                shown += m.run + "<w:t xml:space=\"preserve\">" + escaped(value.substr(end)) + "</w:t></w:r>";
        } else {
            if (last > 0)
                shown = m.spaced + "<w:t xml:space=\"preserve\">" + escaped(value.substr(0, last)) +
                        "</w:t></w:r>";
            shown += m.run + "<w:t xml:space=\"preserve\">" + escaped(value.substr(last)) + "</w:t></w:r>";
        }
    }
    // An empty field shows the blanks Word gives one.
    if (value.empty())
        shown = m.run +
                "<w:t xml:space=\"preserve\">\xE2\x80\x82\xE2\x80\x82\xE2\x80\x82"
                "\xE2\x80\x82\xE2\x80\x82</w:t></w:r>";
    std::string input = "<w:textInput>";
    if (!password && !text.empty()) input += "<w:default w:val=\"" + Attribute(value) + "\"/>";
    input += "</w:textInput>";
    return m.Begin(input) + m.Instruction("FORMTEXT") + m.run +
           "<w:fldChar w:fldCharType=\"separate\"/></w:r>" + shown + m.End();
}

// The control's paragraph content: a form field of its kind, or a push
// button's caption as text (nothing in a document presses it).
std::string ControlBody(uint16_t kind, const FieldMarkup& m, const FieldTexts& field, double height) {
    switch (kind) {
        case kRadioButton:
        case kCheckBox:
            return CheckBoxField(m, field, height);
        case kComboBox:
        case kListBox:
        case kMultipleListBox:
            return DropDownField(m, field);
        case kPushButton:
            return m.run + "<w:t xml:space=\"preserve\">" +
                   xmlescape::EscapeUtf16(reinterpret_cast<const uint16_t*>(field.value.data()),
                                          field.value.size(), xmlescape::Context::Text) +
                   "</w:t></w:r>";
        default:
            return TextField(m, field, kind == kPasswordField);
    }
}

}  // namespace

long CWordGraphics::WriteFormControl(CShape* shape) {
    const uint16_t kind = shape->GetKind();
    long length = 0;
    char* record = shape->GetPropertyData(kFormField, &length);
    const FieldTexts field = TakeFieldTexts(wrapper, record, length);

    if (commonData->textboxTemplateWritten == 0) {
        if (long e = WriteTemplate(); e != 0) return e;
        commonData->textboxTemplateWritten = 1;
    }
    const afs_pci_shape_header& h = shape->header;
    const double height = std::fabs(h.Bottom() - h.Top());
    ControlText text = TextOfControl(shape, height, document);
    // A check box is drawn as large as its text: as large as its widget.
    const bool box = kind == kCheckBox || kind == kRadioButton;
    if (box) text.halfPoints = std::max(8L, std::min(72L, static_cast<long>(std::lround(height * 2))));

    // A box lower than its line of text (forms often draw a field as a
    // rule to write on) grows about its middle to hold the line.
    const afs_pci_shape_header kept = shape->header;
    const double line = text.halfPoints / 2.0 * 1.25;
    if (height < line) {
        const double middle = (h.Top() + h.Bottom()) / 2;
        shape->header.top = middle - line / 2;
        shape->header.bottom = middle + line / 2;
    }
    long err = Append("<v:shape");
    if (err == 0) err = WriteShapeIdentification(shape);
    if (err == 0) err = Write2DTransformation(shape);
    shape->header = kept;
    if (err == 0) err = AddTextboxTemplateReference();
    if (err == 0) err = WriteLineProperties(shape);
    if (err == 0) err = WriteShapeFill(shape);
    if (err == 0) err = Append(">");
    if (err == 0) err = WriteLockProperties();
    // A comb field's first letter stands in the middle of the first cell.
    const bool comb = text.spacing > 0 && kind == kTextField;
    const bool own = comb && !text.letters.empty();
    const long lead =
        comb ? std::lround(std::max(0.0, (own ? text.lead : text.spacing / 2) - kInset) * 20) : 0;
    // A field of one line shows it in the middle of its box, as viewers
    // set it; a multi-line one from its top.
    const bool oneLine = kind == kTextField || kind == kPasswordField || kind == kComboBox;
    const long before =
        oneLine ? std::lround(std::max(0.0, (height - text.halfPoints / 2.0 * kLineHeight) / 2) * 20) : 0;
    if (err == 0)
        err = Append(
            (std::string(box ? "<v:textbox inset=\"0,0,0,0\">" : "<v:textbox inset=\"1pt,0,1pt,0\">") +
             "<w:txbxContent><w:p><w:pPr><w:spacing w:before=\"" + std::to_string(before) +
             "\" w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>" +
             (lead > 0 ? "<w:ind w:left=\"" + std::to_string(lead) + "\"/>" : std::string()) + "</w:pPr>")
                .c_str());
    FieldMarkup markup;
    // A comb field unmeasured in its face is set in a fixed-pitch one; a
    // check box shows no text.
    const std::string faceName = own ? text.face : comb ? kCombFace : box ? std::string() : text.runFace;
    const std::string face = faceName.empty()
                                 ? std::string()
                                 : "<w:rFonts w:ascii=\"" + faceName + "\" w:hAnsi=\"" + faceName + "\"/>";
    const std::string looks =
        (text.colour.empty() ? std::string() : "<w:color w:val=\"" + text.colour + "\"/>");
    const std::string size = "<w:sz w:val=\"" + std::to_string(text.halfPoints) + "\"/>";
    markup.run = "<w:r><w:rPr>" + face + looks + size + "</w:rPr>";
    auto spaced = [&](double points) {
        return "<w:r><w:rPr>" + face + looks + "<w:spacing w:val=\"" +
               std::to_string(std::lround(points * 20)) + "\"/>" + size + "</w:rPr>";
    };
    if (comb) markup.spaced = spaced(text.spacing);
    // Every letter but the last spaced to the next (the last one's spacing
    // would run past the box and wrap it).
    for (size_t k = 0; own && k < text.letters.size(); ++k)
        markup.letters.emplace_back(
            k + 1 < text.letters.size() ? spaced(text.letters[k].spacing) : markup.run, text.letters[k]);
    markup.name = UniqueName(commonData->formFieldNames, field.name);
    const std::string body = ControlBody(kind, markup, field, height);
    if (err == 0) err = Append(body.c_str());
    if (err == 0) err = Append("</w:p></w:txbxContent></v:textbox>");
    if (err == 0 && groupMode == 0) err = WriteWrapStyle(shape);
    if (err == 0) err = Append("</v:shape>");
    if (err == 0) err = Flush();
    return err;
}
