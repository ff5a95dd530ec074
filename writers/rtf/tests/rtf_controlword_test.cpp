// The control-word resources: every id of the vocabulary has its word, the
// words that fill fixed slots have their lengths, and every word is one an
// outside RTF reader knows (LibreOffice's RTF keyword table).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>

#include "RtfInternal.h"
#include "mac/resources.h"
#include "testkit/testkit.h"

namespace {

rtf::ControlWords LoadWords() {
    rtf::ControlWords words;
    static const long resources = tvmac_OpenResFilePath(TVRTF_TEST_RESOURCES, fsRdPerm);
    EXPECT_EQ(words.load(testkit::host::callback, static_cast<int>(resources)), 0);
    return words;
}

TEST(RtfControlWords, EveryIdHasItsWord) {
    const rtf::ControlWords words = LoadWords();
    long count = 0;
    for (long id = 0; id < 1100; ++id)
        if (!words.word(id).empty()) ++count;
    // The 282 words of the vocabulary, the enhanced-metafile word, the
    // word that lays a shape below the text, the line-break, the
    // column-break and the character-shading words, the six words of a
    // complex script's run, the name of the program that wrote it, the
    // two words of a landscape page, the kerning word, the note's number
    // the six lines of an underline other than solid, the header's and
    // footer's distances from the page's edge, a shape's stacking place,
    // the word that turns a cell's text to read up it and the one that
    // counts endnotes in digits.
    EXPECT_EQ(count, 309);
    EXPECT_EQ(words.word(1061), "\\generator");
    EXPECT_EQ(words.word(1062), "\\lndscpsxn");
    EXPECT_EQ(words.word(1063), "\\landscape");
    EXPECT_EQ(words.word(1064), "\\kerning");
    EXPECT_EQ(words.word(1065), "\\chftn");
    EXPECT_EQ(words.word(1066), "\\uld");
    EXPECT_EQ(words.word(1071), "\\ulwave");
    EXPECT_EQ(words.word(1072), "\\headery");
    EXPECT_EQ(words.word(1073), "\\footery");
    EXPECT_EQ(words.word(1075), "\\cltxbtlr");
    EXPECT_EQ(words.word(1076), "\\aftnnar");
    EXPECT_EQ(words.word(1055), "\\rtlch");
    EXPECT_EQ(words.word(1058), "\\afs");
    EXPECT_EQ(words.word(1052), "\\line");
    EXPECT_EQ(words.word(1053), "\\column");
    EXPECT_EQ(words.word(100), "\\\\");
    EXPECT_EQ(words.word(335), "\\rtf1");
    EXPECT_EQ(words.word(792), "shapeType");  // a shape-property name: no backslash
    EXPECT_EQ(words.word(1049).substr(0, 4), " EQ ");
}

struct Slot {
    long id;
    size_t length;
};

TEST(RtfControlWords, SlotWordsHaveTheirLengths) {
    const rtf::ControlWords words = LoadWords();
    for (Slot s : {Slot{300, 4},
                   {317, 5},
                   {319, 5},
                   {501, 6},
                   {515, 6},
                   {522, 6},
                   {532, 7},
                   {533, 7},
                   {701, 8},
                   {703, 8},
                   {704, 8},
                   {706, 8},
                   {723, 8},
                   {724, 8},
                   {1049, 25}})
        EXPECT_EQ(words.word(s.id).size(), s.length) << s.id << " " << words.word(s.id);
    for (long id : {336, 337, 338}) EXPECT_LE(words.word(id).size(), 5u) << id;
}

TEST(RtfControlWords, EveryWordIsOneAReaderKnows) {
    const char* library = "/usr/lib/libreoffice/program/libwriterfilterlo.so";
    if (access(library, R_OK) != 0) GTEST_SKIP() << "LibreOffice missing";
    const testkit::CommandResult strings = testkit::run(std::string("strings -n 2 ") + library);
    ASSERT_EQ(strings.status, 0);
    // The linker keeps a word that ends a longer one only inside it: every
    // ending of every string counts.
    std::set<std::string> known;
    std::istringstream lines(strings.output);
    for (std::string line; std::getline(lines, line);)
        for (size_t i = 0; i < line.size(); ++i) known.insert(line.substr(i));
    const rtf::ControlWords words = LoadWords();
    for (long id = 0; id < 1100; ++id) {
        std::string w = words.word(id);
        // Shape-property names are names of the drawing format, which the
        // reader takes from its own list (partly); the ruby head is text.
        if (w.empty() || id == 1049 || w[0] != '\\') continue;
        w.erase(0, 1);
        if (w.size() == 1) continue;  // control symbols
        while (w.size() > 1 && std::isdigit(static_cast<unsigned char>(w.back()))) w.pop_back();  // \rtf1
        EXPECT_TRUE(known.count(w)) << id << ": " << w;
    }
}

}  // namespace
