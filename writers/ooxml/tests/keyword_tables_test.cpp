/*
 * Pins down the numbered keyword tables that the XML writers draw their strings from: how long
 * each table is and how numbers without a table answer, what stands at chosen positions, and
 * whether the namespace names agree with the schema files. Two tests read the arrays straight from
 * ooxml_keywords::Table, while the position test goes through
 * CXMLWriter::MapKeywordWithStringConstants, so that lookup is covered as well. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "ooxml/KeywordTables.h"
#include "ooxml/XMLWriter.h"
#include "testkit/testkit.h"

namespace {

TEST(KeywordTables, SizesAndReservedNumbers) {
    // Table numbers start at 1 and this array at 0, hence sizes[t - 1]: table 9 must hold
    // sizes[8], which is 2 entries, so its last valid index is 1.
    const long sizes[] = {140, 204, 38, 60, 28, 7, 12, 9, 2, 35, 3, 39, 114, 119, 25, 33, 54, 115, 76, 78};
    for (long t = 1; t <= 20; ++t) {
        long count = 0;
        const char* const* entries = ooxml_keywords::Table(t, &count);
        ASSERT_NE(entries, nullptr) << t;
        EXPECT_EQ(count, sizes[t - 1]) << "table " << t;
        for (long i = 0; i < count; ++i) EXPECT_NE(entries[i], nullptr) << t << "/" << i;
    }
    // These two numbers answer with no entries and a count of 0, while the numbers in the next
    // loop give -1. Each count starts at a different value, so a call that leaves it untouched
    // fails.
    for (long t : {21L, 28L}) {
        long count = -5;
        EXPECT_EQ(ooxml_keywords::Table(t, &count), nullptr);
        EXPECT_EQ(count, 0);
    }
    for (long t : {0L, 29L, -1L}) {
        long count = 0;
        EXPECT_EQ(ooxml_keywords::Table(t, &count), nullptr);
        EXPECT_EQ(count, -1);
    }
}

struct Entry {
    long table, index;
    const char* text;
};

// Entries the writers depend on by position, including the odd ones that
// must stay exactly as they are.
TEST(KeywordTables, EntriesByPosition) {
    // Indexes count from 0, so {1, 139} is the last of the 140 entries of table 1. Repeated texts,
    // such as "ctr" at 19 and 52 of table 2, are separate positions: dropping one would shift
    // every later entry.
    const Entry entries[] = {
        {9, 1, "Relationship"},
        {11, 2, "Default"},
        {12, 17, "application/vnd.openxmlformats-officedocument.vmlDrawing"},
        {5, 15, "Company "},
        {4, 30, "Comparision"},
        {2, 128, ""},
        {14, 16, "w14 wp14"},
        {1, 0, "grpSp"},
        {1, 139, "oneCellAnchor"},
        {2, 19, "ctr"},
        {2, 52, "ctr"},
        {2, 203, "oneCell"},
        {2, 126, "http://schemas.openxmlformats.org/drawingml/2006/main"},
        {2, 182, "http://schemas.openxmlformats.org/drawingml/2006/table"},
        {3, 37, "zoom"},
        {4, 59, "ru"},
        {6, 6, "lpstr"},
        {7, 11, "contentStatus"},
        {8, 8, "dcterms:W3CDTF"},
        {10, 8, "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image"},
        {10, 9, "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"},
        {10, 11, "External"},
        {10, 34, "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings"},
        {12, 1, "http://schemas.openxmlformats.org/package/2006/content-types"},
        {12, 38, "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"},
        {13, 111, "vAlign"},
        {14, 46, "xml:space"},
        {14, 116, "margin"},
        {15, 24, "textFill"},
        {16, 32, "seq"},
        {17, 4, "imagedata"},
        {17, 15, "imagedata"},
        {17, 43, "u"},
        {17, 44, "u"},
        {17, 53, "DropLines"},
        {18, 11, "style"},
        {18, 27, "m"},
        {18, 31, "e"},
        {18, 39, "path"},
        {18, 111, "text-align:left"},
        {18, 114, "weight"},
        {19, 75, "oddFooter"},
        {20, 11, "http://schemas.openxmlformats.org/spreadsheetml/2006/main"},
        {20, 77, "rupBuild"},
    };
    for (const auto& e : entries) {
        const char* name = nullptr;
        ASSERT_EQ(CXMLWriter::MapKeywordWithStringConstants(e.index, &name, static_cast<int16_t>(e.table)), 0)
            << e.table << "/" << e.index;
        EXPECT_STREQ(name, e.text) << "table " << e.table << " index " << e.index;
    }
}

// Every namespace name of the tables that an OOXML schema declares must be
// spelled as the schema spells it.
TEST(KeywordTables, NamespaceNamesMatchTheSchemas) {
    const std::filesystem::path dir = testkit::shared_dir() / "schemas" / "ooxml";
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no schemas";
    std::string all;
    for (const auto& f : std::filesystem::recursive_directory_iterator(dir)) {
        if (f.path().extension() != ".xsd") continue;
        // Joining all schemas into one string lets a single search cover them, whatever order the
        // directory walk takes.
        all += testkit::read_file(f.path());
    }
    std::set<std::string> checked;
    for (long t = 1; t <= 20; ++t) {
        long count = 0;
        const char* const* entries = ooxml_keywords::Table(t, &count);
        for (long i = 0; i < count; ++i) {
            std::string s = entries[i];
            bool ooxmlNamespace = s.rfind("http://schemas.openxmlformats.org/", 0) == 0 &&
                                  s.find("/relationships/") == std::string::npos;
            // Not declared by these schemas: the package relationships
            // namespace, the table graphic-data URI (an identifier, not a
            // namespace) and markup compatibility.
            if (!ooxmlNamespace || s == "http://schemas.openxmlformats.org/package/2006/relationships" ||
                s == "http://schemas.openxmlformats.org/drawingml/2006/table" ||
                s == "http://schemas.openxmlformats.org/markup-compatibility/2006") {
                continue;
            }
            // The closing quote is part of the search, so a name that is merely the beginning of a
            // longer declared one does not pass.
            EXPECT_NE(all.find("targetNamespace=\"" + s + "\""), std::string::npos) << s;
            checked.insert(s);
        }
    }
    // Without this floor the test would pass even if no entry had been compared; the set counts a
    // name once however many tables repeat it.
    EXPECT_GE(checked.size(), 10u);
}

}  // namespace
