// The styles part: the table-of-contents styles appended to it.
#include <gtest/gtest.h>

#include <string>

#include "docx/WordStyle.h"
#include "officemodel/CBookmark.h"
#include "testkit/testkit.h"
#include "text_fixture.h"

namespace docx_text_test {
namespace {

// The search resumes one character after each match, so overlapping matches would count too.
size_t Count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

TEST(WordStyleWriter, AFailedContentsLevelLeavesTheStylesWellFormed) {
    Document d;
    CTableOfContents contents;
    contents.InitializeTableOfContents(d.doc.m_wrapper);
    CBookmark mark;
    mark.Init();
    ASSERT_EQ(contents.m_bookmarks.AddBookmarkToList(&mark), 0);
    CText text;
    BuildText(text, {Plain("entry\r")});
    // All nine levels share the same paragraph and style, as only their number matters here.
    for (int level = 0; level < 9; ++level) {
        ASSERT_EQ(contents.m_paragraphs.AddParagraphToList(Paragraph(text, 0)), 0);
        ASSERT_EQ(contents.m_styles.AddStyleToList(text.m_styles.GetIndexStyle(0)), 0);
    }
    // Every allocation of the nine levels fails in turn.
    long failures = 0;
    // Each round refuses a later allocation, until n passes the last one made and the run
    // succeeds. The bound ends the test if that never happens.
    for (long n = 1;; ++n) {
        ASSERT_LT(n, 2000);
        CWordStyle style;
        style.Init(d.doc.m_wrapper, &d.doc, nullptr, 0, 0, nullptr);
        long err = 0;
        {
            // Opened after Init and closed before the text is read, so the refusal is aimed at
            // GenerateTocStyles alone.
            testkit::HostScope scope;
            testkit::host::fail_at(n);
            err = style.GenerateTocStyles(&contents);
        }
        // The text is copied out before Dispose; a null handle means nothing was written.
        char** handle = style.writer.writer.GetTextHandle();
        const std::string xml =
            handle != nullptr ? std::string(*handle, static_cast<size_t>(style.writer.writer.Length())) : "";
        style.writer.writer.Dispose();
        // The space after the name keeps the enclosing w:styles tag out of the count.
        EXPECT_EQ(Count(xml, "<w:style "), Count(xml, "</w:style>")) << "allocation " << n << "\n" << xml;
        if (err == 0) {
            EXPECT_EQ(Count(xml, "</w:style>"), 9u);
            break;
        }
        ++failures;
        EXPECT_EQ(err, testkit::kAllocationRefused);
        EXPECT_GE(Count(xml, "</w:style>"), 8u) << "one level at most is lost";
    }
    // Without at least one refusal the checks on a failed level would never have run.
    EXPECT_GT(failures, 0);
    text.DisposeText();
    contents.m_bookmarks.DisposeBookmarkList();
    contents.m_paragraphs.DisposeParagraphList();
    contents.m_styles.DisposeStyleList();
}

}  // namespace
}  // namespace docx_text_test
