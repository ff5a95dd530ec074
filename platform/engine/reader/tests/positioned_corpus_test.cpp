// Retain layout on the corpus: every word the flowing read delivers stands
// in a text box of its page, and the text boxes keep the words pdftotext
// finds as well as the flowing read does.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "builder/cofif_builder.h"
#include "frame/document.h"
#include "hostile_pdf.h"
#include "mac/mac.h"
#include "reader/cofif_feed.h"
#include "reader/positioned.h"
#include "reader/reader.h"
#include "testkit/testkit.h"

namespace {

namespace fs = std::filesystem;

// The text of the document's areas of one type (the running heads' areas
// for type 0), one after the other.
std::string area_text(char** document, uint32_t type) {
    auto* doc = reinterpret_cast<c_cofifdata*>(*document);
    c_area** areas = nullptr;
    doc->get_area(&areas);
    if (!areas || !IsHandleValid(reinterpret_cast<char**>(areas))) return "";
    size_t n = size_t(GetHandleSize(reinterpret_cast<char**>(areas))) / c_area::kRecordSize;
    std::string s;
    for (size_t i = 0; i < n; i++) {
        const c_area& a = (*areas)[i];
        const uint32_t t = a.get_area_type();
        const bool head = t == c_area::kHeader || t == c_area::kFooter || t == c_area::kEvenHeader ||
                          t == c_area::kEvenFooter;
        if (type == c_area::kHeader ? !head : t != type) continue;
        char** text = nullptr;
        a.get_text(&text);
        if (!text || !IsHandleValid(text) || !*text) continue;
        s.append(*text, size_t(GetHandleSize(text)));
        s += '\r';
    }
    return s;
}

// A box keeps the page's line ends, and a word the page broke with a
// hyphen stays broken at its line's end; a reader (and the flow) reads it
// whole: "taki-" over "mata" is "takimata".
std::string read_whole(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '-' && i > 0 && std::isalpha(static_cast<unsigned char>(text[i - 1])) &&
            i + 2 < text.size() && text[i + 1] == '\n' &&
            std::islower(static_cast<unsigned char>(text[i + 2]))) {
            i++;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::map<std::string, int> words_of(const std::string& text) {
    std::map<std::string, int> words;
    std::string w;
    for (char c : text + " ") {
        if (std::isalnum(static_cast<unsigned char>(c)))
            w += c;
        else if (!w.empty()) {
            words[w]++;
            w.clear();
        }
    }
    return words;
}

TEST(PositionedCorpus, TextBoxesHoldEveryWordOfEveryPage) {
    int files = 0;
    double flowing_words = 0, kept_words = 0, flowing_ref = 0, positioned_ref = 0, weights = 0;
    double flowing_seconds = 0, positioned_seconds = 0;
    for (const auto& e : fs::directory_iterator(testkit::corpus() / "samples")) {
        if (e.path().extension() != ".pdf" || fs::file_size(e.path()) == 0) continue;
        if (e.path().filename().string().rfind("005-", 0) == 0) continue;  // needs its password
        SCOPED_TRACE(e.path().filename().string());
        reader::document_model doc;
        std::string msg;
        ASSERT_EQ(reader::read_document(e.path().string(), {}, doc, &msg), 0) << msg;
        std::string texts[2], others[2];
        for (bool positioned : {false, true}) {
            reader::feed_options opt;
            opt.positioned = positioned;
            opt.line_ends = positioned;
            char** built = nullptr;
            auto t0 = std::chrono::steady_clock::now();
            ASSERT_EQ(reader::build_cofif(doc, opt, &built), 0);
            std::chrono::duration<double> spent = std::chrono::steady_clock::now() - t0;
            (positioned ? positioned_seconds : flowing_seconds) += spent.count();
            texts[positioned] = area_text(built, positioned ? c_area::kTextBox : c_area::kMainText);
            if (positioned) texts[positioned] = read_whole(texts[positioned]);
            // Running heads are their own areas in both readings.
            others[positioned] = area_text(built, c_area::kHeader);
            cofif_dispose_document(built);
        }
        // The running heads stand in each page's boxes too, not in areas of
        // their own.
        EXPECT_TRUE(others[1].empty());
        std::map<std::string, int> flowing = words_of(texts[0] + others[0]), boxed = words_of(texts[1]);
        double want = 0, kept = 0;
        for (const auto& [w, n] : flowing) {
            want += n;
            auto it = boxed.find(w);
            kept += it == boxed.end() ? 0 : std::min(n, it->second);
        }
        files++;
        flowing_words += want;
        kept_words += kept;
        EXPECT_GE(want > 0 ? kept / want : 1, 0.995);
        // Against pdftotext, the boxes keep what the flowing read keeps.
        const testkit::WordRecall r0 = testkit::word_recall(e.path(), texts[0] + others[0]);
        const testkit::WordRecall r1 = testkit::word_recall(e.path(), texts[1] + others[1]);
        ASSERT_TRUE(r0.measured && r1.measured) << r0.report << r1.report;
        EXPECT_GE(r1.recall, r0.recall - 0.005);
        flowing_ref += r0.words * r0.recall;
        positioned_ref += r1.words * r1.recall;
        weights += r0.words;
    }
    EXPECT_GT(files, 20);
    std::printf(
        "retain layout over %d files: %.4f of the flowing read's words in text boxes; "
        "pdftotext recall %.4f (flowing %.4f); feed %.3fs (flowing %.3fs)\n",
        files, flowing_words > 0 ? kept_words / flowing_words : 1, positioned_ref / weights,
        flowing_ref / weights, positioned_seconds, flowing_seconds);
}

}  // namespace

// Text set up or down the page (an axis label, a margin note) stands in a
// box of its own whose record says which way it runs.
TEST(PositionedCorpus, TextRunningUpOrDownThePageKeepsItsDirection) {
    const std::string content =
        "BT /F1 12 Tf 0 1 -1 0 60 40 Tm (Rising label text) Tj ET\n"
        "BT /F1 12 Tf 0 -1 1 0 300 360 Tm (Falling label) Tj ET\n"
        "BT /F1 12 Tf 1 0 0 1 120 200 Tm (Across the page) Tj ET\n";
    testkit::TempDir tmp("tvpositioned");
    const std::string path =
        tmp.write("turned.pdf",
                  hostile::pdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                                "<</Type/Page/Parent 2 0 R/MediaBox[0 0 400 400]/Contents 4 0 R"
                                "/Resources<</Font<</F1 5 0 R>>>>>>",
                                hostile::stream("", content),
                                "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"}))
            .string();
    reader::document_model doc;
    ASSERT_EQ(reader::read_document(path, {}, doc), 0);
    ASSERT_EQ(doc.pages.size(), 1u);
    int64_t ids = 0;
    std::map<std::string, int64_t> direction;
    for (const reader::text_box_plan& b : reader::plan_text_boxes(doc.pages[0], ids)) {
        std::string text;
        for (const reader::paragraph& p : b.paragraphs)
            for (const reader::text_line& l : p.lines) {
                for (const reader::glyph& g : l.glyphs) text += char(g.c);
                text += '|';
            }
        direction[text] = b.direction;
        EXPECT_EQ(b.link, 0) << text;
    }
    ASSERT_EQ(direction.size(), 3u) << ::testing::PrintToString(direction);
    EXPECT_EQ(direction["Rising label text|"], 2);
    EXPECT_EQ(direction["Falling label|"], 1);
    EXPECT_EQ(direction["Across the page|"], 0);
}
