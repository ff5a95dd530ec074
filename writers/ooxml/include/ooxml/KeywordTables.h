// The keyword tables: every element name, attribute name, namespace name,
// relationship type, content type and fixed value the OOXML writers emit.
// A writer names a word by a table number and an index within that table;
// CXMLWriter::MapKeywordWithStringConstants turns the pair into the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Table numbers. 21 to 28 are reserved (no entries); anything else is not a
// table.
using XMLKeywordTable = int16_t;
namespace xmltable {
constexpr XMLKeywordTable DrawingTagName = 1;
constexpr XMLKeywordTable DrawingAttributeValueName = 2;
constexpr XMLKeywordTable PMLTagNames = 3;
constexpr XMLKeywordTable PMLTagAttributeValue = 4;
constexpr XMLKeywordTable AppPropTagName = 5;
constexpr XMLKeywordTable AppPropAttributeValuesName = 6;
constexpr XMLKeywordTable DocumentCorePropTagNames = 7;
constexpr XMLKeywordTable DocumentCorePropAttributeValueNames = 8;
constexpr XMLKeywordTable RMLTagNames = 9;
constexpr XMLKeywordTable RMLAttributeValueNames = 10;
constexpr XMLKeywordTable ContentTypesTagNames = 11;
constexpr XMLKeywordTable ContentTypesAttributeValueNames = 12;
constexpr XMLKeywordTable WPMLTagNames = 13;
constexpr XMLKeywordTable WPMLAttributeValueNames = 14;
constexpr XMLKeywordTable WPSTagNames = 15;
constexpr XMLKeywordTable WPSAttributeValueNames = 16;
constexpr XMLKeywordTable VMLTagNames = 17;
constexpr XMLKeywordTable VMLAttributeValueNames = 18;
constexpr XMLKeywordTable EXCELTagNames = 19;
constexpr XMLKeywordTable EXCELAttributeValueNames = 20;
constexpr XMLKeywordTable First = 1;
constexpr XMLKeywordTable LastWithEntries = 20;
constexpr XMLKeywordTable LastReserved = 28;
}  // namespace xmltable

namespace ooxml_keywords {
extern const char* const DrawingTagName[140];
extern const char* const DrawingAttributeValueName[204];
extern const char* const PMLTagNames[38];
extern const char* const PMLTagAttributeValue[60];
extern const char* const AppPropTagName[28];
extern const char* const AppPropAttributeValuesName[7];
extern const char* const DocumentCorePropTagNames[12];
extern const char* const DocumentCorePropAttributeValueNames[9];
extern const char* const RMLTagNames[2];
extern const char* const RMLAttributeValueNames[35];
extern const char* const ContentTypesTagNames[3];
extern const char* const ContentTypesAttributeValueNames[39];
extern const char* const WPMLTagNames[114];
extern const char* const WPMLAttributeValueNames[119];
extern const char* const WPSTagNames[25];
extern const char* const WPSAttributeValueNames[33];
extern const char* const VMLTagNames[54];
extern const char* const VMLAttributeValueNames[115];
extern const char* const EXCELTagNames[76];
extern const char* const EXCELAttributeValueNames[78];

// The entries of a table and their number. A valid but reserved table
// (21 to 28) gives null with count 0; a number that is no table gives null
// and -1. Borrowed constant storage; never freed.
const char* const* Table(long table, long* count);

// The entry at (table, index), or null when the table has no such entry.
const char* Lookup(long table, long index);
// The same entry with its length (measured once per table); an empty view
// with a null data pointer when the table has no such entry.
std::string_view LookupView(long table, long index);
}  // namespace ooxml_keywords
