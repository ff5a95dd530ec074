// Scores the ruled tables the reader finds in the table documents of the
// corpus against their ground truth with the ICDAR 2013 measure: precision
// and recall of the adjacency relations between neighbouring non-empty
// cells, each relation carrying the text of both cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "reader/layout.h"
#include "reader/reader.h"
#include "testkit/testkit.h"

namespace {

namespace fs = std::filesystem;

// Row and column ranges are inclusive at both ends: a cell in one row and one column has r0 == r1
// and c0 == c1. Cells the reader found are turned into this form too, so relations_of can treat
// both sides alike.
struct gt_cell {
    int r0, r1, c0, c1;
    std::string text;
};

struct gt_table {
    // Counted from 1, while the reader's page numbers count from 0; comparisons add 1 to the
    // reader's number.
    int page = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // union of the cell boxes, PDF space
    std::vector<gt_cell> cells;
};

std::string unescape(std::string s) {
    static const std::pair<const char*, const char*> ents[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
    // Each replacement is one character long, so at + 1 is just past it. An ampersand just
    // produced is therefore not matched again in the same pass: "&amp;amp;" becomes "&amp;".
    for (auto [from, to] : ents)
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
            s.replace(at, std::strlen(from), to);
    return s;
}

// Letters and digits only, lower case: extractors differ in spacing,
// ligatures and punctuation attachment.
std::string norm(const std::string& s) {
    // A text made only of punctuation or spaces, such as "-", comes out empty, and relations_of
    // then treats its cell as an empty one. "Total (%)" becomes "total".
    std::string out;
    // The loop variable is unsigned because std::isalnum is undefined for negative values. Bytes
    // from 0x80 up are kept so that the two-byte mark standing for a non-ASCII letter survives.
    for (unsigned char c : s)
        if (std::isalnum(c) || c >= 0x80) out.push_back(char(std::tolower(c)));
    return out;
}

int attr(const std::string& tag, const char* name, int fallback) {
    // Both quote styles occur in the set.
    std::string key = std::string(" ") + name + "=\"";
    // The space in front of the name makes it match from its start, so it is not found as the tail
    // of a longer attribute name.
    size_t at = tag.find(key);
    // The key is reassigned inside the call so that key.size() below fits whichever quote style
    // matched.
    if (at == std::string::npos) at = tag.find(key = std::string(" ") + name + "='");
    if (at == std::string::npos) return fallback;
    // Parsing stops at the closing quote, and the fraction is cut off: "12.7" gives 12.
    return int(std::strtod(tag.c_str() + at + key.size(), nullptr));
}

// The text between <name ...> and </name> from `from`; `tag` receives the
// opening tag. Answers npos when there is none.
size_t element(const std::string& xml, const std::string& name, size_t from, std::string& tag,
               std::string& body) {
    // The caller passes the returned position back as `from` to walk through elements of the same
    // name one after another.
    size_t open = xml.find("<" + name, from);
    if (open == std::string::npos) return open;
    size_t gt = xml.find('>', open);
    if (gt == std::string::npos) return std::string::npos;
    // The tag runs from '<' up to but not including '>', so attr finds each attribute with its
    // leading space.
    tag = xml.substr(open, gt - open);
    // A self-closing element has no closing tag to look for. The body is cleared because the
    // caller reuses the same string, which may still hold the previous element's text.
    if (xml[gt - 1] == '/') {
        body.clear();
        return gt + 1;
    }
    // The first closing tag ends the element, so an element must not contain another of the same
    // name.
    size_t close = xml.find("</" + name + ">", gt);
    if (close == std::string::npos) return std::string::npos;
    body = xml.substr(gt + 1, close - gt - 1);
    // The 3 covers "</" and ">": for "cell" the result is close + 7, the first character after
    // "</cell>".
    return close + name.size() + 3;
}

// Each region becomes one table, and its cells are searched only within that region's body. A file
// that cannot be opened reads as empty text and yields no tables.
std::vector<gt_table> load_truth(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string xml = ss.str();
    std::vector<gt_table> out;
    std::string rtag, rbody;
    for (size_t at = element(xml, "region", 0, rtag, rbody); at != std::string::npos;
         at = element(xml, "region", at, rtag, rbody)) {
        gt_table t;
        t.page = attr(rtag, "page", 1);
        bool first = true;
        std::string ctag, cbody;
        for (size_t c = element(rbody, "cell", 0, ctag, cbody); c != std::string::npos;
             c = element(rbody, "cell", c, ctag, cbody)) {
            gt_cell cell;
            // A cell without an end row or end column covers just its start, since the start
            // serves as the fallback.
            cell.r0 = attr(ctag, "start-row", 0);
            cell.r1 = attr(ctag, "end-row", cell.r0);
            cell.c0 = attr(ctag, "start-col", 0);
            cell.c1 = attr(ctag, "end-col", cell.c0);
            std::string tag, body;
            if (element(cbody, "content", 0, tag, body) != std::string::npos) cell.text = unescape(body);
            if (element(cbody, "bounding-box", 0, tag, body) != std::string::npos) {
                float x1 = float(attr(tag, "x1", 0)), x2 = float(attr(tag, "x2", 0));
                float y1 = float(attr(tag, "y1", 0)), y2 = float(attr(tag, "y2", 0));
                // The first box seeds the union. Starting from the zeros in gt_table would stretch
                // every table to the page origin.
                if (first) {
                    t.x0 = x1, t.x1 = x2, t.y0 = y1, t.y1 = y2;
                    first = false;
                } else {
                    t.x0 = std::min(t.x0, x1), t.x1 = std::max(t.x1, x2);
                    t.y0 = std::min(t.y0, y1), t.y1 = std::max(t.y1, y2);
                }
            }
            t.cells.push_back(cell);
        }
        out.push_back(std::move(t));
    }
    return out;
}

using relation = std::tuple<std::string, std::string, char>;

// Adjacency relations of one grid: each non-empty cell with its nearest
// non-empty neighbour to the right (rows overlapping) and below (columns
// overlapping).
void relations_of(const std::vector<gt_cell>& cells, std::multiset<relation>& out) {
    // Each cell gives at most one relation to the right and one below, even when it spans several
    // neighbours: a header over three columns is tied to just one cell beneath it.
    for (const gt_cell& a : cells) {
        std::string ta = norm(a.text);
        if (ta.empty()) continue;
        const gt_cell* right = nullptr;
        const gt_cell* below = nullptr;
        for (const gt_cell& b : cells) {
            // The cell itself is recognised by address, not by content, because two different
            // cells may hold the same text.
            if (&a == &b || norm(b.text).empty()) continue;
            // Inclusive ranges overlap when each starts no later than the other ends: rows 0-1 and
            // 1-3 share row 1, rows 0-1 and 2-3 share none.
            bool rows = b.r0 <= a.r1 && b.r1 >= a.r0;
            bool cols = b.c0 <= a.c1 && b.c1 >= a.c0;
            // A candidate must start beyond the last column of `a`. The comparison is strict, so
            // among candidates starting in the same column the earliest in the list wins; the
            // order of cells can thus decide which relation is recorded.
            if (rows && b.c0 > a.c1 && (!right || b.c0 < right->c0)) right = &b;
            if (cols && b.r0 > a.r1 && (!below || b.r0 < below->r0)) below = &b;
        }
        // The direction is part of the relation, so the same two texts side by side and one above
        // the other do not match each other.
        if (right) out.insert({ta, norm(right->text), 'h'});
        if (below) out.insert({ta, norm(below->text), 'v'});
    }
}

// Paragraphs are joined without a separator; norm drops spaces and punctuation before any
// comparison, so the missing gap does not matter there.
std::string cell_text(const reader::table_cell& c) {
    std::string s;
    for (const reader::paragraph& p : c.paragraphs)
        for (const reader::glyph& g : reader::joined_glyphs(p)) {
            char32_t ch = g.c;
            if (ch < 0x80)
                s.push_back(char(ch));
            else
                s += "\xC2\xB7";  // any non-ASCII letter: same mark on both sides
        }
    return s;
}

std::string truth_text_ascii(const std::string& utf8) {
    std::string s;
    // One mark is written per non-ASCII character, to match the one mark per glyph in cell_text.
    // Only lead bytes (top two bits set) produce it and continuation bytes are dropped: "é",
    // stored as C3 A9, yields a single mark.
    for (size_t i = 0; i < utf8.size(); i++) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80)
            s.push_back(char(c));
        else if ((c & 0xC0) == 0xC0)
            s += "\xC2\xB7";
    }
    return s;
}

// With TV_TABLES_DUMP=<file stem> set, prints that file's tables row by row.
void dump_tables(const std::string& stem, const reader::document_model& doc) {
    const char* only = std::getenv("TV_TABLES_DUMP");
    if (!only || stem != only) return;
    for (const auto& page : doc.pages)
        for (const auto& tb : page.tables) {
            std::printf("table on page %d at %.0f,%.0f-%.0f,%.0f: %d x %d, %zu borders\n", page.number + 1,
                        tb.box.x0, tb.box.y0, tb.box.x1, tb.box.y1, tb.rows(), tb.cols(), tb.borders.size());
            // The grid lines and rules are printed only for the file already selected by
            // TV_TABLES_DUMP.
            if (std::getenv("TV_TABLES_GRID")) {
                std::printf("  rows:");
                for (float y : tb.row_y) std::printf(" %.1f", y);
                std::printf("\n  cols:");
                for (float x : tb.col_x) std::printf(" %.1f", x);
                std::printf("\n");
                for (const auto& s : tb.borders)
                    std::printf("  rule %.1f,%.1f-%.1f,%.1f\n", s.x0, s.y0, s.x1, s.y1);
            }
            // No cell has row -1, so the first cell opens a line too. A new line starts whenever
            // the row differs from the previous cell's.
            int row = -1;
            for (const auto& c : tb.cells) {
                if (c.row != row) std::printf("\n  ");
                row = c.row;
                if (c.col_span > 1 || c.row_span > 1)
                    std::printf("%s <%d,%d %dx%d> | ", cell_text(c).c_str(), c.row, c.col, c.row_span,
                                c.col_span);
                else
                    std::printf("%s | ", cell_text(c).c_str());
            }
            std::printf("\n");
        }
}

TEST(TablesTest, IcdarAdjacencyRelationsOfRuledTables) {
    const fs::path dir = testkit::corpus("tables");
    ASSERT_TRUE(fs::is_directory(dir));
    size_t truth_total = 0, found_total = 0, correct_total = 0;
    int ruled_tables = 0, ruled_missed = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".pdf") continue;
        std::string stem = entry.path().stem().string();
        std::vector<gt_table> truth = load_truth(dir / (stem + "-str.xml"));
        reader::read_request req;
        // Pictures and links play no part in the score, so they are not requested.
        req.pictures = false;
        req.links = false;
        reader::document_model doc;
        long rc = reader::read_document(entry.path().string(), req, doc);
        if (fs::file_size(entry.path()) == 0) {
            // The set carries one empty file: it must fail cleanly.
            EXPECT_EQ(rc, reader_err::kNotThisReader) << stem;
            continue;
        }
        ASSERT_EQ(rc, 0) << stem;
        dump_tables(stem, doc);

        // Truth relations only of the tables that are drawn with rules: a
        // table counts as ruled when we found a table over most of its area.
        std::multiset<relation> truth_rel, found_rel;
        // Decides for each truth table whether it is drawn with rules and whether the reader found
        // it. Only found tables add their relations to truth_rel.
        for (const gt_table& t : truth) {
            const reader::page_model* page = nullptr;
            for (const auto& p : doc.pages)
                if (p.number + 1 == t.page) page = &p;
            if (!page) continue;
            // Ground truth boxes count y from the bottom of the page.
            reader::rect box{t.x0, page->height - t.y1, t.x1, page->height - t.y0};
            bool ruled = false;
            // Shapes of all drawings on the page are pooled before rules are derived from them, so
            // a table's lines may come from several drawings.
            std::vector<reader::shape> shapes;
            for (const auto& d : page->drawings)
                shapes.insert(shapes.end(), d.shapes.begin(), d.shapes.end());
            int h = 0, v = 0;
            // Adds a rule to h or v when it lies within 12 units of the region and overlaps more
            // than half of its width or height. For a region from x 100 to 500, a horizontal rule
            // from 80 to 350 overlaps by 250, over the 200 needed.
            auto count = [&](const reader::segment& s) {
                // A rule of the table: it lies along the region, near it.
                const float m = 12;
                if (s.horizontal()) {
                    if (s.y0 >= box.y0 - m && s.y0 <= box.y1 + m &&
                        std::min(s.x1, box.x1) - std::max(s.x0, box.x0) > 0.5f * box.width())
                        h++;
                } else if (s.x0 >= box.x0 - m && s.x0 <= box.x1 + m &&
                           std::min(s.y1, box.y1) - std::max(s.y0, box.y0) > 0.5f * box.height())
                    v++;
            };
            // Counting borders of found tables as well as rules derived from the raw shapes lets a
            // table count as ruled even if the reader missed it.
            for (const auto& tb : page->tables)
                for (const auto& s : tb.borders) count(s);
            for (const auto& s : reader::rules_from_shapes(shapes)) count(s);
            // Three vertical rules bound at least two columns; a plain frame with two sides does
            // not reach this.
            ruled = h >= 2 && v >= 3;
            bool found = false;
            for (const auto& tb : page->tables) {
                // Overlap of the two boxes along x and y; zero or negative means they do not meet,
                // and both must be checked because two negatives would multiply to a positive
                // area. One found table alone must cover over half the region: for 400 by 200 that
                // is more than 40000.
                float ix = std::min(tb.box.x1, box.x1) - std::max(tb.box.x0, box.x0);
                float iy = std::min(tb.box.y1, box.y1) - std::max(tb.box.y0, box.y0);
                if (ix > 0 && iy > 0 && ix * iy > 0.5f * box.width() * box.height()) found = true;
            }
            if (std::getenv("TV_TABLES_VERBOSE"))
                std::printf("%s page %d: rules %d/%d, found %d\n", stem.c_str(), t.page, h, v, int(found));
            if (ruled) {
                ruled_tables++;
                // The failure is recorded without ending the test, so the remaining tables and
                // files are still scored.
                if (!found) {
                    ruled_missed++;
                    ADD_FAILURE() << stem << ": ruled table on page " << t.page << " not found";
                }
            }
            // A missed table does not lower recall, because its relations are never added. Missing
            // ruled tables are caught by ruled_missed instead.
            if (!found) continue;
            // Works on a copy, since the truth is const here, and reduces the text to the same
            // marks that cell_text writes.
            std::vector<gt_cell> cells = t.cells;
            for (gt_cell& c : cells) c.text = truth_text_ascii(c.text);
            relations_of(cells, truth_rel);
        }
        // Every table found on any page counts here, whether or not a truth table matches it, so a
        // spurious table lowers precision.
        for (const auto& page : doc.pages)
            for (const auto& tb : page.tables) {
                // Row and span become an inclusive range: row 2 with span 3 covers rows 2 to 4.
                std::vector<gt_cell> cells;
                for (const auto& c : tb.cells)
                    cells.push_back(
                        {c.row, c.row + c.row_span - 1, c.col, c.col + c.col_span - 1, cell_text(c)});
                relations_of(cells, found_rel);
            }
        size_t correct = 0;
        // A matched relation is removed from the pool, so each truth relation can be credited
        // once. If the truth holds a relation twice and the reader finds it three times, two are
        // correct.
        std::multiset<relation> pool = truth_rel;
        for (const relation& r : found_rel) {
            auto it = pool.find(r);
            if (it != pool.end()) {
                pool.erase(it);
                correct++;
            }
        }
        // What is left in the pool after matching is what the reader failed to produce.
        if (const char* only = std::getenv("TV_TABLES_DUMP"); only && stem == only)
            for (const relation& r : pool)
                std::printf("missed %c: %s -> %s\n", std::get<2>(r), std::get<0>(r).c_str(),
                            std::get<1>(r).c_str());
        if (const char* only = std::getenv("TV_TABLES_EXTRA"); only && stem == only) {
            // Matching is repeated on a fresh copy, because the pool has already been used up;
            // this time the found relations without a partner are printed.
            std::multiset<relation> rest = truth_rel;
            for (const relation& r : found_rel) {
                auto it = rest.find(r);
                if (it != rest.end())
                    rest.erase(it);
                else
                    std::printf("extra %c: %s -> %s\n", std::get<2>(r), std::get<0>(r).c_str(),
                                std::get<1>(r).c_str());
            }
        }
        if (std::getenv("TV_TABLES_VERBOSE"))
            std::printf("%s: truth %zu found %zu correct %zu\n", stem.c_str(), truth_rel.size(),
                        found_rel.size(), correct);
        // Counts are summed over all files before dividing, so files with many relations weigh
        // more than small ones.
        truth_total += truth_rel.size();
        found_total += found_rel.size();
        correct_total += correct;
    }
    double precision = found_total ? double(correct_total) / double(found_total) : 1.0;
    double recall = truth_total ? double(correct_total) / double(truth_total) : 1.0;
    std::printf(
        "ruled tables: %d, missed %d; adjacency relations: precision %.3f recall %.3f (truth %zu, found "
        "%zu, correct %zu)\n",
        ruled_tables, ruled_missed, precision, recall, truth_total, found_total, correct_total);
    EXPECT_EQ(ruled_missed, 0);
    // Without this check a corpus with no ruled table would pass, as precision and recall default
    // to 1.0 when nothing was counted.
    EXPECT_GT(ruled_tables, 0);
    // Held at what is reached now, a little under (0.969 and 0.992).
    EXPECT_GE(recall, 0.985);
    EXPECT_GE(precision, 0.965);
}

// The relations of every table the reader found in `doc`.
std::multiset<relation> found_relations(const reader::document_model& doc,
                                        const std::set<int>* pages = nullptr) {
    std::multiset<relation> out;
    // The set holds page numbers counted from 1, as in the truth; a null pointer lets every page
    // through.
    for (const auto& page : doc.pages)
        if (!pages || pages->count(page.number + 1))
            for (const auto& tb : page.tables) {
                std::vector<gt_cell> cells;
                for (const auto& c : tb.cells)
                    cells.push_back(
                        {c.row, c.row + c.row_span - 1, c.col, c.col + c.col_span - 1, cell_text(c)});
                relations_of(cells, out);
            }
    return out;
}

// Tables set without rules: every table of the truth counts, and every
// table found on the pages the truth covers counts against it (the truth of
// this set has no boxes, and some of it covers only a document's first page).
TEST(TablesTest, IcdarAdjacencyRelationsOfStreamTables) {
    const fs::path dir = testkit::corpus("stream-tables");
    ASSERT_TRUE(fs::is_directory(dir));
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".pdf") files.push_back(entry.path());
    // Directory iteration has no fixed order; sorting keeps the printed report comparable between
    // runs.
    std::sort(files.begin(), files.end());
    double f1_sum = 0;
    for (const fs::path& pdf : files) {
        std::string stem = pdf.stem().string();
        std::multiset<relation> truth_rel;
        std::set<int> truth_pages;
        for (const gt_table& t : load_truth(dir / (stem + "-str.xml"))) {
            // Collected so that tables found on pages the truth does not cover are left out of the
            // precision.
            truth_pages.insert(t.page);
            std::vector<gt_cell> cells = t.cells;
            for (gt_cell& c : cells) c.text = truth_text_ascii(c.text);
            relations_of(cells, truth_rel);
        }
        reader::read_request req;
        req.pictures = false;
        req.links = false;
        reader::document_model doc;
        ASSERT_EQ(reader::read_document(pdf.string(), req, doc), 0) << stem;
        dump_tables(stem, doc);
        std::multiset<relation> found_rel = found_relations(doc, &truth_pages), pool = truth_rel;
        size_t correct = 0;
        for (const relation& r : found_rel) {
            auto it = pool.find(r);
            if (it != pool.end()) {
                pool.erase(it);
                correct++;
            }
        }
        if (const char* only = std::getenv("TV_TABLES_DUMP"); only && stem == only)
            for (const relation& r : pool)
                std::printf("missed %c: %s -> %s\n", std::get<2>(r), std::get<0>(r).c_str(),
                            std::get<1>(r).c_str());
        // An empty side scores 0 here, not 1 as in the ruled test, so a file in which nothing is
        // found pulls the mean down.
        double p = found_rel.empty() ? 0 : double(correct) / double(found_rel.size());
        double r = truth_rel.empty() ? 0 : double(correct) / double(truth_rel.size());
        // Harmonic mean of both, guarded against dividing by zero: precision 0.9 and recall 0.6
        // give 1.08 / 1.5 = 0.72.
        double f1 = p + r > 0 ? 2 * p * r / (p + r) : 0;
        std::printf("stream table %-28s precision %.3f recall %.3f F1 %.3f (truth %zu, found %zu)\n",
                    stem.c_str(), p, r, f1, truth_rel.size(), found_rel.size());
        // Each file adds one score, so a small file weighs as much as a large one in the mean.
        f1_sum += f1;
    }
    // Must come before the division by the number of files.
    ASSERT_FALSE(files.empty());
    double mean = f1_sum / double(files.size());
    std::printf("stream tables: %zu files, mean F1 %.3f\n", files.size(), mean);
    // Guards against losing what is found now (0.969).
    EXPECT_GE(mean, 0.965);
}

// Text aligned in columns that is no table: the samples (none holds a
// table without rules; one is prose in two columns), a contents page, a
// bulleted list, numbered notes, choices set out in columns, a form's
// sentences beside its signature lines.
TEST(TablesTest, AlignedTextThatIsNoTableStaysText) {
    const fs::path corpus = testkit::corpus();
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(corpus / "samples"))
        if (entry.path().extension() == ".pdf" && fs::file_size(entry.path()) > 0)
            files.push_back(entry.path());
    for (const char* name :
         {"bug886717.pdf", "bug1868759.pdf", "bug1815476.pdf", "issue13211.pdf", "issue6127.pdf"})
        files.push_back(corpus / "real" / name);
    for (const fs::path& pdf : files) {
        reader::read_request req;
        req.pictures = false;
        req.links = false;
        // Skipped before reading, as every remaining file has to be read with result 0.
        if (pdf.filename().string().find("password") != std::string::npos) continue;
        reader::document_model doc;
        ASSERT_EQ(reader::read_document(pdf.string(), req, doc), 0) << pdf.filename();
        // Tables with borders are allowed in these files; only a table without any border is a
        // failure.
        for (const auto& page : doc.pages)
            for (const auto& tb : page.tables)
                EXPECT_FALSE(tb.borders.empty())
                    << pdf.filename() << " page " << page.number + 1 << ": a table without rules";
    }
}

// A form's ruled rows left empty for the user to fill in are rows of its
// table, each at its height with its rule under it: the grid of the family
// members to add, under its header row.
TEST(TablesTest, AFormsEmptyRuledRowsStayRows) {
    reader::read_request req;
    req.pictures = false;
    reader::document_model doc;
    ASSERT_EQ(reader::read_document((testkit::corpus() / "real" / "issue6127.pdf").string(), req, doc), 0);
    // Fatal on purpose: the loop below indexes the second page directly.
    ASSERT_GE(doc.pages.size(), 2u);
    // Points into doc, which must stay alive and unchanged while the grid is examined.
    const reader::table* form = nullptr;
    for (const reader::table& t : doc.pages[1].tables)
        for (const reader::table_cell& cell : t.cells)
            for (const reader::paragraph& p : cell.paragraphs) {
                // The paragraph's glyphs are gathered into one string so the heading can be
                // searched as a whole. Only row 0 qualifies, which picks the table by its header.
                std::u32string text;
                for (const reader::glyph& g : reader::joined_glyphs(p)) text.push_back(g.c);
                if (cell.row == 0 && text.find(U"FAMILLE") != std::u32string::npos) form = &t;
            }
    ASSERT_NE(form, nullptr);
    int empty = 0;
    // Starts after the header row.
    for (int r = 1; r < form->rows(); r++) {
        bool blank = true;
        // A row is blank when no cell starting in it has a paragraph; a cell that reaches in from
        // a row above is not considered.
        for (const reader::table_cell& cell : form->cells)
            if (cell.row == r) blank = blank && cell.paragraphs.empty();
        if (!blank) continue;
        empty++;
        // row_y holds the edges between rows, so row r lies between entries r and r + 1, with the
        // larger value at its bottom.
        const float y0 = form->row_y[size_t(r)], y1 = form->row_y[size_t(r) + 1];
        EXPECT_GE(y1 - y0, 10.0f) << "row " << r;
        // Looks for a horizontal rule at the row's bottom edge across the full width of the table.
        EXPECT_NE(reader::rule_along(*form, true, y1, form->box.x0, form->box.x1), nullptr) << "row " << r;
    }
    // Guards the loop above, whose checks would pass unnoticed if the empty rows had been dropped
    // or merged.
    EXPECT_GE(empty, 8);
}

}  // namespace
