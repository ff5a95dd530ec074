// CCSSWriter: VML attribute values with an inner syntax of their own, written
// into the element its embedded XML writer is writing: CSS-like style lists
// (position:absolute;margin-left:12pt) and path strings (m0,0l100,0e).
//
// Usage: open the element through `writer` (AddTag without closing), start
// an attribute with AddAttribute, append properties or values (the last one
// closes the value), close the tag through `writer`.
//
// Every member answers 0, the host's error, or -1 for a keyword table or
// index that does not exist or a count that does not match the values given.
#pragma once

#include <concepts>
#include <cstdint>

#include "officemodel/CWrapper.h"
#include "ooxml/XMLWriter.h"

class CCSSWriter {
  public:
    // Path commands of VMLAttributeValueNames.
    static constexpr int16_t kMoveTo = 27, kLineTo = 28, kCurveTo = 29, kClose = 30, kEnd = 31;
    // Pass as unit for a number without "pt", and as separator for the last
    // value.
    static constexpr long kNone = -1;

    long Initialize(CWrapper wrapper) { return writer.Initialize(wrapper); }

    // " ", the prefixed name, "=" and the opening double quote.
    long AddAttribute(int16_t name, XMLKeywordTable table, XMLNamespacePrefix prefix, int16_t placement);
    // name ":" value ["pt"] then ";" or, when last, the closing quote. The
    // value is the block's bytes (whole size; nothing for null) or, with
    // isKeyword, the keyword whose index is the block's decimal text.
    long AddCSSProperty(int16_t name, char* value, XMLKeywordTable table, uint8_t isKeyword, uint8_t last,
                        long unit);
    // The number in decimal, or the keyword at that index with isKeyword.
    long AddCSSProperty(int16_t name, int64_t number, XMLKeywordTable table, uint8_t isKeyword, uint8_t last,
                        long unit);
    // The number with 15 significant digits, no trailing point.
    long AddCSSProperty(int16_t name, double number, XMLKeywordTable table, uint8_t last, long unit);
    // One number ["pt"], then "," or, with separator kNone, the closing quote.
    long AddCSSValue(double value, long separator, long unit);
    // count integers, each ["pt"], "," between them unless separator is
    // kNone, then the closing quote; count 0 appends nothing.
    template <std::integral S, std::integral U, std::integral C, std::integral... Values>
    long AddCSSValue(S separator, U unit, C count, Values... values) {
        const int64_t list[] = {static_cast<int64_t>(values)..., 0};
        if (static_cast<long>(count) != static_cast<long>(sizeof...(values))) return -1;
        return AddCSSValues(static_cast<long>(separator), static_cast<long>(unit), list,
                            static_cast<long>(count));
    }
    long AddCSSValues(long separator, long unit, const int64_t* values, long count);
    // The closing double quote.
    long CloseValue() { return writer.AppendString("\""); }
    // The command's keyword and count integers separated by ","; command
    // kEnd appends the closing quote after its keyword and takes none.
    template <std::integral C, std::integral... Values>
    long BuildPath(int16_t command, C count, Values... values) {
        const int64_t list[] = {static_cast<int64_t>(values)..., 0};
        if (static_cast<long>(count) != static_cast<long>(sizeof...(values))) return -1;
        return BuildPathValues(command, list, static_cast<long>(count));
    }
    long BuildPathValues(int16_t command, const int64_t* values, long count);
    // Writes the attribute (text member of AddAttributeValue) and frees its
    // value block.
    long WriteAttribute(AttributeValue attribute);

    CXMLWriter writer;

  private:
    long AppendUnitAndEnd(long unit, bool last, const char* separator);
};
