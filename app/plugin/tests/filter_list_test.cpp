/*
 * Checks how the filter list is built, sorted and searched; the list is a handle of records made
 * from an engine's answer block. fake_answer lays out such a block in memory it owns,
 * fa_build_filter_list appends the block's file types to the list held by a list_guard, and the
 * sort and lookup functions then work on that same list. The prefix lookups run after the sort, so
 * the indexes they return are those of the sorted order.
 */
#include "plugin/filter_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mac/memory.h"

namespace {

// A fake engine answer: one answer block with translators built from names.
struct fake_answer {
    std::vector<std::vector<uint8_t>> names;
    std::vector<std::vector<unsigned char*>> name_ptrs;
    std::vector<std::vector<nuvik_file_type>> types;
    std::vector<nuvik_translator_info> translators;
    nuvik_answer_block block{};
    nuvik_query_rec query{};

    explicit fake_answer(const std::vector<std::vector<std::string>>& per_translator) {
        names.reserve(64);
        for (const auto& tr : per_translator) {
            name_ptrs.emplace_back();
            types.emplace_back();
            for (const auto& n : tr) {
                std::vector<uint8_t> p(n.size() + 1);
                p[0] = uint8_t(n.size());
                std::memcpy(p.data() + 1, n.data(), n.size());
                names.push_back(std::move(p));
                // This points at the inner vector's heap buffer, not at the vector itself, so it
                // stays good when names grows and moves its elements.
                name_ptrs.back().push_back(names.back().data());
                nuvik_file_type ft{};
                ft.creator = 0x41424344;
                ft.file_type = 0x54595045 + uint32_t(types.back().size());
                std::memcpy(ft.extension, "doc0", 4);
                std::memcpy(ft.further, "docx\0\0\0\0", 8);
                types.back().push_back(ft);
            }
        }
        // The translators are filled in a second pass because they hold data() pointers into the
        // inner vectors, which may move their storage while names and types are still being added.
        for (size_t i = 0; i < name_ptrs.size(); ++i) {
            nuvik_translator_info t{};
            t.number = 0x10000 + 7 + uint32_t(i);  // only the low 16 bits count
            t.type_count = uint32_t(name_ptrs[i].size());
            t.names = name_ptrs[i].data();
            t.types = types[i].data();
            translators.push_back(t);
        }
        for (int i = 0; i < 20; ++i) block.piece[i] = uint8_t(i + 1);
        block.translator_count = uint32_t(translators.size());
        block.translators = translators.data();
        query.folder_ref = reinterpret_cast<void*>(uintptr_t(1));
        // The query carries the block's address as an integer. It points into this very object, so
        // a fake_answer has to be used where it was built and must outlive the build call.
        query.one = int64_t(reinterpret_cast<intptr_t>(&block));
    }
};

std::string name_of(const fa_filters_record& r) {
    return std::string(reinterpret_cast<const char*>(r.name + 1), r.name[0]);
}

std::vector<std::string> names_of(fa_filters_record** list) {
    std::vector<std::string> out;
    for (long i = 0; i < fa_filter_count(list); ++i) out.push_back(name_of((*list)[i]));
    return out;
}

struct list_guard {
    fa_filters_record** list = nullptr;
    // Runs on an early return from a failed ASSERT too, so the handle is released on either path.
    ~list_guard() { DisposeHandle(reinterpret_cast<Handle>(list)); }
};

TEST(FilterList, BuildCopiesEveryFileTypeInAnswerOrder) {
    fake_answer a({{"Rich Text", "Plain Text"}, {"HTML"}});
    list_guard g;
    EXPECT_EQ(fa_build_filter_list(&g.list, &a.query, k_filters_document_writers), 0);
    ASSERT_EQ(fa_filter_count(g.list), 3);
    EXPECT_EQ(names_of(g.list), (std::vector<std::string>{"Rich Text", "Plain Text", "HTML"}));
    // Record 1 is the second type of the first translator, hence 0x54595045 + 1 as its file type.
    // Its translator number 0x10007 is cut to 7, and record 2 comes from the next translator,
    // 0x10008, which gives 8.
    const fa_filters_record& r = (*g.list)[1];
    EXPECT_EQ(r.creator, 0x41424344u);
    EXPECT_EQ(r.file_type, 0x54595046u);
    EXPECT_EQ(std::memcmp(r.extension, "doc0", 4), 0);
    EXPECT_EQ(std::memcmp(r.further, "docx", 4), 0);
    EXPECT_EQ(r.piece[0], 1);
    EXPECT_EQ(r.piece[19], 20);
    EXPECT_EQ(r.translator, 7);
    EXPECT_EQ((*g.list)[2].translator, 8);
}

TEST(FilterList, LongNamesAreCutTo63AndMalformedAnswersAddNothing) {
    fake_answer a({{std::string(80, 'x')}});
    list_guard g;
    fa_build_filter_list(&g.list, &a.query, k_filters_document_readers);
    ASSERT_EQ(fa_filter_count(g.list), 1);
    EXPECT_EQ((*g.list)[0].name[0], 63);

    // The builds below reuse the list that already holds one record. A null translator array, a
    // type count far above the one type present and a query without a block must neither add to it
    // nor empty it, so the count stays 1.
    fake_answer bad({{"A"}});
    bad.block.translators = nullptr;
    fa_build_filter_list(&g.list, &bad.query, k_filters_document_readers);
    bad.block.translators = bad.translators.data();
    bad.translators[0].type_count = 100000;
    fa_build_filter_list(&g.list, &bad.query, k_filters_document_readers);
    nuvik_query_rec empty{};
    fa_build_filter_list(&g.list, &empty, k_filters_document_readers);
    EXPECT_EQ(fa_filter_count(g.list), 1);
}

struct sort_case {
    short kind;
    std::vector<std::string> in;
    std::vector<std::string> out;
};

class FilterSort : public ::testing::TestWithParam<sort_case> {};

TEST_P(FilterSort, OrdersAsClientsAndServerExpect) {
    const sort_case& c = GetParam();
    fake_answer a({c.in});
    list_guard g;
    fa_build_filter_list(&g.list, &a.query, c.kind);
    fa_sort_filter_lists(&g.list, c.kind);
    EXPECT_EQ(names_of(g.list), c.out);
}

// In the writers case Word, Rich Text and Unicode form the alphabetical front, followed by Excel,
// HTML, PPT and OmniGraffle. Within the Excel group 97 precedes 2007, which is neither the input
// order nor plain text order.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterSort,
    ::testing::Values(
        // Readers: purely alphabetical without regard to case.
        sort_case{k_filters_document_readers,
                  {"beta", "Alpha", "HTML", "alpha2"},
                  {"Alpha", "alpha2", "beta", "HTML"}},
        // Document writers: the four groups follow the alphabetical front part.
        sort_case{k_filters_document_writers,
                  {"OmniGraffle 5", "Microsoft Excel 2007", "Rich Text", "HTML", "Microsoft PPT 97",
                   "Microsoft Word 2007", "Microsoft Excel 97", "Unicode UTF-16 Win"},
                  {"Microsoft Word 2007", "Rich Text", "Unicode UTF-16 Win", "Microsoft Excel 97",
                   "Microsoft Excel 2007", "HTML", "Microsoft PPT 97", "OmniGraffle 5"}},
        // A name shorter than a group prefix stays in the sorted part.
        sort_case{k_filters_document_writers, {"HTM", "Omni", "Zed"}, {"HTM", "Omni", "Zed"}},
        // Image writers are not grouped even when the names match.
        sort_case{k_filters_image_writers, {"OmniGraffle", "HTML", "PNG"}, {"HTML", "OmniGraffle", "PNG"}}));

TEST(FilterList, LastWithPrefixAndBounds) {
    fake_answer a({{"Rich Text", "Plain", "Rich Text 2", "Unicode UTF-16 Windows"}});
    list_guard g;
    fa_build_filter_list(&g.list, &a.query, k_filters_document_writers);
    fa_sort_filter_lists(&g.list, k_filters_document_writers);
    // Sorted, the list reads Plain, Rich Text, Rich Text 2, Unicode UTF-16 Windows, so the last
    // "Rich" is at index 2. A prefix without a match also gives 0, the index of a real record, so
    // the result alone does not tell the two apart.
    EXPECT_EQ(fa_last_filter_with_prefix(g.list, "Rich"), 2);
    EXPECT_EQ(fa_last_filter_with_prefix(g.list, "Unicode UTF-16 Win"), 3);
    EXPECT_EQ(fa_last_filter_with_prefix(g.list, "Nothing"), 0);
    EXPECT_EQ(fa_filter_at(g.list, -1), nullptr);
    EXPECT_EQ(fa_filter_at(g.list, 4), nullptr);
    EXPECT_EQ(fa_filter_count(nullptr), 0);
}

}  // namespace
