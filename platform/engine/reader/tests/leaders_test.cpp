// Leader dots from a label to its value, through the DOCX writer: dots set
// close or apart become a right tab stop with a dot leader at the value's
// end, none left as text, so that the dots fill the room up to the value
// whatever the output face's widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "hostile_pdf.h"
#include "reader/reader.h"
#include "testkit/testkit.h"

namespace {

// A price list in Helvetica 11: each dish, its dots from `x` and its price
// flush right at 525.
std::string price_list_pdf() {
    const auto at = hostile::helvetica_line;
    std::string spaced, close;
    for (int k = 0; k < 55; k++) spaced += " .";
    for (int k = 0; k < 105; k++) close += ".";
    // Helvetica's full stop and space are 0.278 of the size wide, its
    // figures 0.556: "6.50" is 20.8 wide.
    const std::string ink = at(70, 700, "Soup of the day") + at(155.4f, 700, spaced) +
                            at(504.2f, 700, "6.50") + at(70, 670, "Potted shrimps") + at(150, 670, close) +
                            at(504.2f, 670, "8.90");
    return hostile::helvetica_page(ink);
}

// The DOCX body part of `pdf_bytes` converted in `dir` as `name`; empty,
// with a failure, where the conversion fails.
std::string docx_body(const testkit::TempDir& dir, const std::string& name, const std::string& pdf_bytes) {
    const std::string pdf = dir.write(name + ".pdf", pdf_bytes).string();
    const std::string docx = (dir / (name + ".docx")).string();
    const testkit::CommandResult r =
        testkit::run(testkit::quote((testkit::bin_dir() / "tessivarox-cli").string()) + " " +
                         testkit::quote(pdf) + " " + testkit::quote(docx) + " --format docx",
                     true);
    if (r.status != 0) {
        ADD_FAILURE() << r.output;
        return "";
    }
    return testkit::run("unzip -p " + testkit::quote(docx) + " word/document.xml").output;
}

// The paragraph of the document part that holds `text`.
std::string paragraph_with(const std::string& xml, const std::string& text) {
    const size_t at = xml.find(text);
    if (at == std::string::npos) return "";
    const size_t from = xml.rfind("<w:p>", at), to = xml.find("</w:p>", at);
    return from == std::string::npos || to == std::string::npos ? "" : xml.substr(from, to - from);
}

TEST(LeadersTest, DotsSetApartOrCloseBecomeTheStopsLeader) {
    const testkit::TempDir dir("leaders");
    const std::string xml = docx_body(dir, "prices", price_list_pdf());
    ASSERT_FALSE(xml.empty());
    const std::regex right_stop("<w:tab w:val=\"right\" w:leader=\"(\\w+)\" w:pos=\"(\\d+)\"/>");
    std::smatch m;
    // Either way the stop ends the price where the page does, and the
    // price follows the tab.
    const struct {
        const char *label, *price;
    } rows[] = {{"Soup of the day", "6.50"}, {"Potted shrimps", "8.90"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const std::string p = paragraph_with(xml, row.label);
        ASSERT_TRUE(std::regex_search(p, m, right_stop)) << p;
        EXPECT_EQ(m[1].str(), "dot");
        EXPECT_NEAR(std::stoi(m[2].str()) / 20.0, 525 - 70, 2);
        EXPECT_EQ(p.find(".."), std::string::npos) << p;
        EXPECT_EQ(p.find(". ."), std::string::npos) << p;
        EXPECT_NE(p.find(std::string("\t") + row.price), std::string::npos) << p;
    }
}

// Helvetica's widths (thousandths of the size) of the letters used below.
float helvetica_width(const std::string& s) {
    float w = 0;
    for (char c : s) {
        const char* wide = "abdeghnopqu";
        w += c == ' ' || c == 'f' || c == 't' || c == 'i' || c == 'l' ? (c == 'i' || c == 'l' ? 222 : 278)
             : c == 'r'                                               ? 333
             : c == 'm'                                               ? 833
             : std::strchr(wide, c)                                   ? 556
             : c >= 'A' && c <= 'Z'                                   ? 722
                                                                      : 500;
    }
    return w * 11 / 1000;
}

// A menu in two columns as a browser sets one in Helvetica 11: each
// dish, its leader's dots set apart on a grid of the column and its price,
// one figure, flush right at the column's edge, each set on its own. The
// dots stop short of the price by more than a word space, on a grid: the
// white before the one-figure prices lines up down each column.
std::string two_column_menu_pdf(std::vector<std::pair<std::string, std::string>>& dishes) {
    const char* names[] = {"Tiramisu",       "Panna cotta", "Gnocchi al pesto", "Burrata",
                           "Cappuccino",     "Affogato",    "Risotto",          "Espresso",
                           "Olive marinate", "Bistecca",    "Lemon tart",       "Minestrone"};
    std::string ink = hostile::helvetica_line(57, 760, "Menu");
    const float pitch = 2 * 0.278f * 11;
    for (int c = 0; c < 2; c++) {
        const float x = 57 + 260 * float(c), right = x + 220;
        for (int r = 0; r < 12; r++) {
            const std::string name = names[(r + 5 * c) % 12], price = std::to_string(3 + (r * 3 + c) % 7);
            const float y = 720 - 16.5f * float(r), price_x = right - 0.556f * 11;
            const float name_end = x + helvetica_width(name);
            // The first grid place a blank after the name, the last 9.5
            // points short of the price.
            int k = int(std::ceil((name_end + 3 - x) / pitch));
            std::string dots;
            const float first = x + float(k) * pitch;
            for (; x + float(k) * pitch + 3.06f <= price_x - 9.5f; k++) dots += ". ";
            ink += hostile::helvetica_line(x, y, name) + hostile::helvetica_line(first, y, dots) +
                   hostile::helvetica_line(price_x, y, price);
            dishes.emplace_back(name, price);
        }
    }
    return hostile::helvetica_page(ink);
}

// Each column's dishes read down it, one paragraph each: the dish, a tab
// to a right stop with a dot leader, its price. Cut at the white before
// the prices, the page made a table whose rows split the leaders, or
// columns that each read one column's prices beside the next one's dishes.
TEST(LeadersTest, AMenusColumnsKeepEachDishWithItsPrice) {
    const testkit::TempDir dir("leaders");
    std::vector<std::pair<std::string, std::string>> dishes;
    const std::string xml = docx_body(dir, "menu", two_column_menu_pdf(dishes));
    ASSERT_FALSE(xml.empty());
    EXPECT_EQ(xml.find("<w:tbl>"), std::string::npos);
    EXPECT_NE(xml.find("<w:cols w:num=\"2\""), std::string::npos) << xml.substr(0, 4000);
    // Each paragraph's text, its runs' text joined.
    std::vector<std::string> texts;
    const std::regex paragraph("<w:p>(.*?)</w:p>"), run_text("<w:t(?: [^>]*)?>([^<]*)</w:t>");
    for (auto p = std::sregex_iterator(xml.begin(), xml.end(), paragraph); p != std::sregex_iterator(); ++p) {
        const std::string body = (*p)[1].str();
        std::string text;
        for (auto t = std::sregex_iterator(body.begin(), body.end(), run_text); t != std::sregex_iterator();
             ++t)
            text += (*t)[1].str();
        if (body.find("w:leader=\"dot\"") != std::string::npos) text = "leader:" + text;
        texts.push_back(text);
    }
    size_t at = 0;
    for (const auto& d : dishes) {
        SCOPED_TRACE(d.first);
        const auto it =
            std::find(texts.begin() + long(at), texts.end(), "leader:" + d.first + "\t" + d.second);
        ASSERT_NE(it, texts.end()) << ::testing::PrintToString(texts);
        at = size_t(it - texts.begin()) + 1;
    }
}

}  // namespace

// A wine list under its centred title: the group's name, the heads over
// the prices ("15 cl" and "bottle") set right on a line of their own, the
// wines' lines under them running their dots to both prices. The heads'
// stop counts from the page's margin, as their indent does: counted from
// the heads' own start, it stood that much short, "bottle" right after
// "15 cl".
TEST(LeadersTest, HeadsOverThePricesTabFromTheMargin) {
    const auto at = [](float x, float top, float size, const std::string& s) {
        return hostile::line_from_top(x, top, size, s, 842);
    };
    // Helvetica's full stop is 0.278 of the size wide.
    const float dot = 0.278f * 10.5f;
    auto dots = [&](float from, float to) {
        return std::string(size_t(std::max(0.0f, (to - from) / dot)), '.');
    };
    std::string ink = at(205, 84, 26, "Le Petit Bistrot") +
                      at(236, 111, 10.5f, "Carte des vins et boissons") + at(62.5f, 139, 12, "VINS BLANCS") +
                      at(396.2f, 155, 9, "15 cl") +
                      // "bottle" is 22 wide at 9 points: it ends at 484.8.
                      at(462.8f, 155, 9, "bottle");
    const char* wines[][3] = {
        {"Chablis 2024", "9.50", "44.00"},
        {"Sancerre 2024", "10.00", "48.00"},
        {"Riesling 2022", "-", "62.00"},
        {"Picpoul 2025", "6.50", "29.00"},
    };
    for (int r = 0; r < 4; r++) {
        const float top = 171 + 15 * float(r), end = 62.5f + helvetica_width(wines[r][0]) * 10.5f / 11;
        const float glass = 433 - helvetica_width(wines[r][1]) * 10.5f / 11,
                    bottle = 484.8f - helvetica_width(wines[r][2]) * 10.5f / 11;
        ink += at(62.5f, top, 10.5f, wines[r][0]) + at(end, top, 10.5f, dots(end, glass) + wines[r][1]) +
               at(433, top, 10.5f, dots(433, bottle) + wines[r][2]);
    }
    const testkit::TempDir dir("leaders");
    const std::string xml = docx_body(dir, "wines", hostile::helvetica_page(ink));
    ASSERT_FALSE(xml.empty());
    const std::string p = paragraph_with(xml, "15 cl");
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(p, m, std::regex("<w:tab w:val=\"\\w+\" w:leader=\"\\w+\" w:pos=\"(\\d+)\"/>")))
        << p;
    EXPECT_NEAR(std::stoi(m[1].str()) / 20.0, 484.8 - 62.5, 2) << p;
}
