/*
 * Builds style, coordinate and path attribute values piece by piece in a CXMLWriter. A caller
 * opens the attribute with AddAttribute, which leaves the double quote open, appends properties,
 * numbers or path commands, and lets the final piece write the closing quote. Nothing here records
 * whether a quote is open, so that order is the caller's to keep. WriteAttribute stands apart: it
 * writes a complete attribute from one entry.
 */
#include "ooxml/CSSWriter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

long CCSSWriter::AddAttribute(int16_t name, XMLKeywordTable table, XMLNamespacePrefix prefix,
                              int16_t placement) {
    return writer.AddAttributeName(name, table, prefix, placement);
}

// Any unit other than kNone adds "pt", and after the last value the closing quote takes the place
// of the separator. With a unit and ";" the number 12 comes out as 12pt; in the middle of a style
// and as 12pt" at its end.
long CCSSWriter::AppendUnitAndEnd(long unit, bool last, const char* separator) {
    long err = 0;
    if (unit != kNone && (err = writer.AppendString("pt")) != 0) return err;
    return writer.AppendString(last ? "\"" : separator);
}

long CCSSWriter::AddCSSProperty(int16_t name, char* value, XMLKeywordTable table, uint8_t isKeyword,
                                uint8_t last, long unit) {
    const char* nameText = nullptr;
    long err = CXMLWriter::MapKeywordWithStringConstants(name, &nameText, table);
    if (err != 0) return err;
    const CWrapper wrapper = writer.Wrapper();
    const char* keyword = nullptr;
    long valueLength = 0;
    if (isKeyword && value) {
        char digits[32] = {0};
        // The digits need not end in a NUL, so at most 31 bytes go into the zeroed 32-byte buffer
        // and atol is sure to find an end.
        std::memcpy(digits, value, static_cast<size_t>(std::clamp<long>(wrapper.GetPtrSize(value), 0, 31)));
        if ((err = CXMLWriter::MapKeywordWithStringConstants(std::atol(digits), &keyword, table)) != 0)
            return err;
    } else if (value) {
        valueLength = wrapper.GetPtrSize(value);
    }
    // Both lookups are done by now, so an unknown name or keyword has returned before the text was
    // touched.
    if ((err = writer.AppendString(nameText)) != 0 || (err = writer.AppendString(":")) != 0) return err;
    if (keyword) {
        err = writer.AppendString(keyword);
    } else if (valueLength > 0) {
        err = writer.AppendValueText(value, valueLength, true);
    }
    if (err != 0) return err;
    return AppendUnitAndEnd(unit, last != 0, ";");
}

long CCSSWriter::AddCSSProperty(int16_t name, int64_t number, XMLKeywordTable table, uint8_t isKeyword,
                                uint8_t last, long unit) {
    const char* nameText = nullptr;
    long err = CXMLWriter::MapKeywordWithStringConstants(name, &nameText, table);
    if (err != 0) return err;
    const char* keyword = nullptr;
    char digits[32];
    long length = 0;
    if (isKeyword) {
        if ((err = CXMLWriter::MapKeywordWithStringConstants(number, &keyword, table)) != 0) return err;
    } else {
        length = CXMLWriter::FormatInteger(number, digits);
    }
    if ((err = writer.AppendString(nameText)) != 0 || (err = writer.AppendString(":")) != 0) return err;
    err = keyword ? writer.AppendString(keyword) : writer.AppendBytes(digits, length);
    if (err != 0) return err;
    return AppendUnitAndEnd(unit, last != 0, ";");
}

long CCSSWriter::AddCSSProperty(int16_t name, double number, XMLKeywordTable table, uint8_t last, long unit) {
    const char* nameText = nullptr;
    long err = CXMLWriter::MapKeywordWithStringConstants(name, &nameText, table);
    if (err != 0) return err;
    char text[64];
    long length = CXMLWriter::FormatDouble(number, text);
    if ((err = writer.AppendString(nameText)) != 0 || (err = writer.AppendString(":")) != 0) return err;
    if ((err = writer.AppendBytes(text, length)) != 0) return err;
    return AppendUnitAndEnd(unit, last != 0, ";");
}

// Here separator kNone marks the last value and closes the quote; with any other number a comma
// follows, whatever that number is.
long CCSSWriter::AddCSSValue(double value, long separator, long unit) {
    char text[64];
    long length = CXMLWriter::FormatDouble(value, text);
    long err = writer.AppendBytes(text, length);
    if (err != 0) return err;
    return AppendUnitAndEnd(unit, separator == kNone, ",");
}

// The closing quote comes with the value at count - 1, so a count of 0 writes nothing and leaves
// the quote open. With a separator and no unit, the values 10 and 20 give 10,20".
long CCSSWriter::AddCSSValues(long separator, long unit, const int64_t* values, long count) {
    if (count < 0 || (count > 0 && !values)) return -1;
    for (long i = 0; i < count; ++i) {
        char digits[32];
        long length = CXMLWriter::FormatInteger(values[i], digits);
        long err = writer.AppendBytes(digits, length);
        if (err == 0 && unit != kNone) err = writer.AppendString("pt");
        if (err == 0) {
            if (i + 1 == count) {
                err = writer.AppendString("\"");
            } else if (separator != kNone) {
                err = writer.AppendString(",");
            }
        }
        if (err != 0) return err;
    }
    return 0;
}

long CCSSWriter::BuildPathValues(int16_t command, const int64_t* values, long count) {
    const char* keyword = nullptr;
    long err = CXMLWriter::MapKeywordWithStringConstants(command, &keyword, xmltable::VMLAttributeValueNames);
    if (err != 0) return err;
    // Checked before the keyword is appended, so that a refused call adds nothing to the path.
    if (count < 0 || (count > 0 && !values)) return -1;
    if ((err = writer.AppendString(keyword)) != 0) return err;
    // kEnd closes the attribute and ignores the values; after any other command the quote stays
    // open for the next one.
    if (command == kEnd) return writer.AppendString("\"");
    for (long i = 0; i < count; ++i) {
        char digits[32];
        long length = CXMLWriter::FormatInteger(values[i], digits);
        if (i > 0 && (err = writer.AppendString(",")) != 0) return err;
        if ((err = writer.AppendBytes(digits, length)) != 0) return err;
    }
    return 0;
}

long CCSSWriter::WriteAttribute(AttributeValue attribute) {
    long err = writer.AddAttributeValue(attribute.nameIndex, attribute.value, attribute.table,
                                        attribute.prefix, attribute.placement, attribute.isKeyword);
    // The entry's block is freed even when the write failed, so the caller must not use or free it
    // again. The write's error takes precedence over that of the free.
    if (attribute.value) {
        long freed = writer.Wrapper().DisposePointer(attribute.value);
        if (err == 0) err = freed;
    }
    return err;
}
