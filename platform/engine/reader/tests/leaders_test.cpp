// Leader dots from a label to its value, through the DOCX writer: dots set
// close become a right tab stop with a dot leader; dots set apart stay
// text after a right tab stop of no leader, which they run up to the value
// with, as the page sets them (an output's dot leader sets its dots close).
#include <gtest/gtest.h>

#include <regex>
#include <string>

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

// The paragraph of the document part that holds `text`.
std::string paragraph_with(const std::string& xml, const std::string& text) {
    const size_t at = xml.find(text);
    if (at == std::string::npos) return "";
    const size_t from = xml.rfind("<w:p>", at), to = xml.find("</w:p>", at);
    return from == std::string::npos || to == std::string::npos ? "" : xml.substr(from, to - from);
}

TEST(LeadersTest, DotsSetApartStayTextBeforeTheirValue) {
    const testkit::TempDir dir("leaders");
    const std::string pdf = dir.write("prices.pdf", price_list_pdf()).string();
    const std::string docx = (dir / "prices.docx").string();
    const testkit::CommandResult r =
        testkit::run(testkit::quote((testkit::bin_dir() / "tessivarox-cli").string()) + " " +
                         testkit::quote(pdf) + " " + testkit::quote(docx) + " --format docx",
                     true);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string xml = testkit::run("unzip -p " + testkit::quote(docx) + " word/document.xml").output;
    const std::regex right_stop("<w:tab w:val=\"right\" w:leader=\"(\\w+)\" w:pos=\"(\\d+)\"/>");
    std::smatch m;

    // Spaced: the dots stay text after the tab, their pitch kept as letter
    // spacing (a blank and a dot of Helvetica 11 apart: 3.06 points
    // between them), up to the price; the stop has no leader and ends the
    // price where the page does.
    const std::string soup = paragraph_with(xml, "Soup of the day");
    ASSERT_TRUE(std::regex_search(soup, m, right_stop)) << soup;
    EXPECT_EQ(m[1].str(), "none");
    EXPECT_NEAR(std::stoi(m[2].str()) / 20.0, 525 - 70, 2);
    EXPECT_NE(soup.find("Soup of the day\t<"), std::string::npos) << soup;
    ASSERT_TRUE(std::regex_search(soup, m,
                                  std::regex("<w:spacing w:val=\"(\\d+)\"/>.*?<w:t xml:space=\"preserve\">"
                                             "(\\.{40,})</w:t>")))
        << soup;
    EXPECT_NEAR(std::stoi(m[1].str()), 61, 2);
    EXPECT_LT(soup.find(m[2].str()), soup.find("6.50"));

    // Close: the dots are the stop's leader, none stays text.
    const std::string shrimps = paragraph_with(xml, "Potted shrimps");
    ASSERT_TRUE(std::regex_search(shrimps, m, right_stop)) << shrimps;
    EXPECT_EQ(m[1].str(), "dot");
    EXPECT_EQ(shrimps.find(".."), std::string::npos) << shrimps;
    EXPECT_NE(shrimps.find("\t8.90"), std::string::npos) << shrimps;
}

}  // namespace
