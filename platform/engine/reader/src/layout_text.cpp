// Lines, reading order and paragraphs.
#include <algorithm>
#include <cmath>
#include <cwctype>
#include <iterator>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <utility>

#include "layout_intervals.h"
#include "mac/utf8.h"
#include "reader/layout.h"
#include "reader/layout_lists.h"

namespace reader {

namespace {

// Thresholds of the layout steps. An "em" is the size of the line (or
// glyph) in question, in points; shares are plain fractions.

// Glyphs and lines.
constexpr float kUnsizedGlyph = 10.0f;  // points, the size taken for a glyph that has none
constexpr float kLeastHeight = 0.1f;    // points, the least height an overlap is a share of

// Shifted glyphs: smaller than the line's main size and off its baseline.
constexpr float kMainSizeTolerance = 0.1f;  // share of the main size that still counts as it
constexpr float kShiftedMaxSize = 0.9f;     // share of the main size, at most, of a shifted glyph
constexpr float kRaisedMin = 0.2f;          // em above the baseline for a superscript
constexpr float kLoweredMin = 0.1f;         // em below the baseline for a subscript
// A raised glyph a hair smaller than the line's size (a style sheet's
// "smaller" on a note's mark or a unit's power gives 0.9 to 0.97 of it)
// is a superscript when it stands this far up, too far for a mere size
// change within the line.
constexpr float kNearSizeMax = 0.98f;   // share of the main size, at most, of such a glyph
constexpr float kNearRaisedMin = 0.3f;  // em above the baseline, at least
constexpr float kNearRaisedMax = 0.6f;  // em above the baseline, at most: higher is another row
constexpr size_t kRaisedRunGlyphs = 3;  // glyphs, at most, of a run raised beside larger ones
// Neighbouring glyphs of one line the text extractor gave that stand on
// other rows of a formula.
constexpr float kOtherRow = 0.45f;    // em of the larger, at least, between their baselines
constexpr float kSameRowSize = 0.9f;  // share of the larger's size the smaller has: one size
constexpr float kRowUnder = 0.6f;     // em of the larger, at least, a smaller glyph stands under it
constexpr float kLimitRise = 0.3f;    // em of the larger, at least, a limit stands off its sign's baseline
constexpr float kLimitAcross = 0.5f;  // share of the narrower's width a limit and its sign share

// Underlines and strikes.
constexpr float kLevelTolerance = 0.5f;   // points a straight stroke may rise over its length
constexpr float kBarMaxHeight = 2.5f;     // points, a filled bar thicker than this is no rule
constexpr float kRuleMinWidth = 3.0f;     // points
constexpr float kMinLineSize = 4.0f;      // points, the least size a line is taken to have
constexpr float kRuleOverrun = 2.0f;      // points a decoration may run past its text
constexpr float kBarPastParts = 0.5f;     // em a fraction's bar may run past its parts on each side
constexpr float kUnderlineAbove = 0.05f;  // em above the baseline, at most, of an underline
constexpr float kUnderlineBelow = 0.3f;   // em below the baseline, at most
constexpr float kDoubleGap = 0.3f;        // em between a double underline's strokes, at most
constexpr float kStrikeHigh = 0.45f;      // em above the baseline, at most, of a strike
constexpr float kStrikeLow = 0.15f;       // em above the baseline, at least
constexpr size_t kWaveCurves = 6;         // curves a wavy underline swings in, at least
constexpr float kWaveHeight = 4.0f;       // points from its crests to its troughs, at most
constexpr float kWaveLength = 4.0f;       // times that height it runs, at least

// Reading order.
constexpr float kBandOverlap = 0.3f;       // share of the smaller height two boxes of one band share
constexpr float kTallItem = 3.0f;          // times a band's median height: a figure beside rows
constexpr float kGutterInset = 0.5f;       // points a gutter stands inside the text's extent
constexpr int kMaxNesting = 6;             // columns within columns, at most
constexpr float kCutSlack = 1.0f;          // points a box may reach over a cut across the page
constexpr size_t kTailZoneMinRows = 3;     // rows a zone needs before rows under a gap leave it
constexpr size_t kTailMaxRows = 2;         // rows under a gap that read after the columns
constexpr float kTailGap = 1.5f;           // times the tail rows' height: a clear gap over them
constexpr float kRuledTailGap = 1.0f;      // the same for tail rows over a rule across the columns
constexpr float kTailOutstands = 1.25f;    // times the widest white between the zone's rows over it
constexpr float kRunOnLeadLines = 2.0f;    // median line heights of white over a column running on alone
constexpr float kLeadOutstands = 1.5f;     // times any other white in its zone, that white at least
constexpr float kStripMinWidth = 15.0f;    // points, a column narrower than this is a strip
constexpr float kStripLineHeights = 2.5f;  // median line heights, likewise
constexpr size_t kGutterMinRows = 3;       // rows a gutter must last to part columns
constexpr float kZoneLeadLines = 4.0f;     // median line heights of white across: a zone ends there
constexpr float kColumnHeadLead = 0.5f;    // its heights of white under a column's first line, at most
constexpr float kFlushSlack = 1.0f;        // points two lines flush at their starts differ by, at most
constexpr float kHeadRowLines = 2.0f;      // median line heights, at most, of a zone's first row read across
constexpr float kHeadGapLines = 1.0f;      // median line heights of white, at least, under that row
constexpr size_t kRowEndsMin = 2;          // pieces ending rows, at least, that read with their rows
constexpr float kRowsApartLines = 0.5f;    // lines of white between rows set apart as items, at least
constexpr float kRaggedLeftEm = 2.0f;      // em the starts of pieces set at a right tab stop spread, at least
constexpr float kTermShare = 0.5f;         // of its text's width: a term hanging before it, at most
constexpr float kLoneDotLines = 0.4f;      // median line heights a leader's lone dot is wide, at most
constexpr size_t kLoneDots = 3;            // such dots a row's leader has, at least
constexpr float kDotPitchSlack = 1.0f;     // points the steps between those dots differ by, at most
constexpr float kPageNumberLines = 3.0f;   // median line heights a row's page number is wide, at most
constexpr size_t kFigureRows = 3;          // short pieces on row after row, at least, that end those rows
constexpr float kUnderLeadLines = 0.5f;    // median line heights of white over lines read after columns
constexpr float kLevelEndLines = 1.5f;     // median line heights within which columns end level
constexpr float kHeadlineLines = 1.5f;     // median line heights a headline over columns stands, at least
constexpr float kPastEdgeLines = 0.5f;     // median line heights a line reaching past its column stands out
constexpr float kLeadStandsOut = 0.25f;    // median line heights that white is wider than the others near it
constexpr float kListingNames = 0.67f;     // share of a listing's widest line its row names are wide, at most
constexpr float kRunsOnLines = 1.0f;       // median line heights of white, at most, over text running on
constexpr float kQuoteLines = 8.0f;        // median line heights a pull quote across columns is high, at most
constexpr float kQuoteInset = 1.0f;        // median line heights its text stands in from both edges, at least
constexpr float kRuleHeight = 0.3f;  // share of a line's height a rule over or under it is high, at most
// A heading under columns: its rows at most, the white over it at least
// (median line heights), and how much nearer it stands to what follows
// than to its column's text, at least (points).
constexpr size_t kHeadUnderRows = 2;
constexpr float kHeadUnderLead = 0.4f;
constexpr float kHeadUnderCloser = 1.0f;

// Paragraphs.
constexpr float kTouchGapEm = 0.1f;         // em apart, at most, pieces of a row that touch
constexpr float kRowOverlap = 0.5f;         // share of the smaller height: pieces of one row
constexpr float kPieceOverrun = 1.0f;       // points a row's next piece may start inside the last
constexpr float kTabBaselineEm = 0.5f;      // smaller em a piece set apart may sit off its row's baseline
constexpr float kSameBaselineEm = 0.15f;    // smaller em baselines of one row's pieces may differ by
constexpr float kAlignTolerance = 2.0f;     // points, at least, an edge may miss and still align
constexpr float kAlignToleranceEm = 0.5f;   // em, likewise
constexpr float kEvenSpaceSlack = 0.05f;    // points word spaces of one width may differ by
constexpr float kSpaceGridMost = 0.15f;     // points a setter's grid may move a word, at most
constexpr size_t kGridGaps = 4;             // word gaps of a line that show the setter's grid, at least
constexpr size_t kNaturalGaps = 4;          // word gaps of a face that tell its own width, at least
constexpr float kSameStart = 0.5f;          // points lines set from one edge may start apart
constexpr size_t kFewEndingTogether = 2;    // lines that may end together by chance
constexpr float kPastJustifiedEnd = 1.0f;   // points a last line may end past a justified one's end
constexpr float kOwnRightEm = 1.5f;         // em lines set flush right may end short of their column
constexpr float kPairRoom = 0.1f;           // share of its width a centred pair's line may grow by
constexpr float kPairSlack = 1.0f;          // points it may grow by besides, each side
constexpr size_t kPairWords = 3;            // words each of its lines holds at most
constexpr float kItemTextTolerance = 1.5f;  // points off an item's first word of its next line
constexpr float kStepCap = 1.6f;            // em, the usual baseline step counted at most
constexpr float kStepGuess = 1.3f;          // em, the step of a run too short to measure
constexpr float kGapFactor = 1.35f;         // times the usual step: a paragraph gap
constexpr float kGapSlack = 1.0f;           // points added to that
constexpr float kOutdentLead = 1.2f;        // times the step from a term to its description: more lead
constexpr float kSizeChange = 0.2f;         // share of the larger size: a heading and its text
constexpr float kSizeStep = 0.08f;          // share of the larger size: lines set in two sizes
constexpr float kSmallCapLeast = 0.6f;      // a small capital's size over its full one's, at least
constexpr float kSmallCapMost = 0.85f;      // and at most
constexpr float kSameSizePt = 0.125f;       // points glyphs of one size may differ by
constexpr float kWiderFaceRoomEm = 0.5f;    // em a ragged edge leaves for a face a little wider
constexpr float kShortLine = 0.15f;         // share of the column a line ends short of its edge
constexpr float kRaggedShortfall = 2.0f;    // line heights ragged lines may all end short of the margin
constexpr float kFitSlack = 0.5f;           // points a word must fit by to have fit at a line's end
constexpr float kHandBreakGapEm = 2.0f;     // em a hand-broken justified line's word gaps reach, on the mean
constexpr float kNaturalSpaceEm = 0.35f;    // em a face's own word space takes, at most
constexpr size_t kMeasureLines = 3;         // lines that reach a run's widest, at least, to show its measure
constexpr size_t kWrapMeasureLines = 2;     // lines at the run's widest that show where ragged lines wrap
constexpr float kJustifiedShare = 0.6f;     // share of a run's worded lines at its measure: justified text
constexpr float kJustifiedShortEm = 2.0f;   // em short of a justified run's measure: a paragraph's last line
constexpr float kParagraphLeadPt = 1.5f;    // points of lead over the usual step, at least: a paragraph gap
constexpr float kParagraphLeadEm = 0.15f;   // em, likewise
constexpr size_t kLeadMeasureSteps = 2;     // line steps a run needs before lead over them counts
constexpr size_t kWrappedSteps = 3;         // steps under lines at the measure that show the text's step
constexpr float kSameStepShare = 0.08f;     // share of a step another may differ by and be the same
constexpr float kWrappedStepEm = 3.0f;      // em, a wrapped line's step at most: double spacing, not rows
constexpr float kWideColumnEm = 20.0f;      // em, a column narrower than this has no short lines
constexpr float kStackedCellEm = 3.0f;      // em, a cell narrower than this stacks no lines of their own
constexpr float kFillsColumnEm = 1.5f;      // em a line filling a narrow column ends short of it, at most
constexpr size_t kListingGlyphs = 12;       // fewer glyphs tell no face's pitch
constexpr float kWholeAdvances = 0.2f;      // whole advances, give or take this: white in a fixed-pitch face
constexpr float kColumnAdvances = 3.0f;     // advances of white between words, at least: a column's gap
constexpr float kIndentEm = 0.8f;           // em, an indented first line
constexpr float kSetInEm = 4.0f;            // em, deeper than any hang or first-line indent
constexpr float kHangMostEm = 6.0f;         // em from a label's start to its text, at most
constexpr size_t kRunInWords = 4;           // words a run-in head in a face of its own opens with, at most
constexpr size_t kHungLineWords = 3;        // words, at least, of a line whose next one hangs in under it
constexpr float kFieldReachEm = 12.0f;      // em, at most, from a label's end to its control
constexpr float kSameIndent = 1.0f;         // points, two lines start at one edge
constexpr float kFullLine = 0.85f;          // share of the column a line of running text fills
constexpr size_t kBlankRun = 4;             // underscores, at least, of a blank to fill in
constexpr float kCentredBreakGap = 0.3f;    // ems, a word space the next word would need
constexpr float kRightBreakGutter = 2.0f;   // em, white kept from the text left of flush-right lines
constexpr float kFlushRightShort = 0.5f;    // share of the room left of them, at most, of short lines
// A nested item's label is set off from its text by this much white, at
// least: ems of its size, and times the widest word space of its line.
constexpr float kNestedLabelGapEm = 0.5f;
constexpr float kNestedLabelOverSpace = 1.5f;
constexpr float kTabGapEm =
    2.5f;  // em between pieces of a row: a tab, not a space (missing glyphs leave less)
constexpr float kMixedSizeRatio = 2.0f;  // times the smaller size: pieces of sizes far apart
constexpr float kHugeSizeRatio = 3.0f;   // times the smaller size: text that shares rows only level
constexpr float kHugeOffEm = 1.0f;       // smaller em off such text's baseline: on no row with it
constexpr float kMixedTabGapEm = 0.75f;  // larger em between those: a tab, not a space
constexpr float kNumberGapEm = 0.8f;     // em after a contents line's number: set apart, not a space
constexpr float kTypedGapEm = 1.0f;      // em of white typed out in spaces between pieces: a tab
constexpr float kLabelGapEm = 1.0f;  // em after a label's colon (a form's "Invoice no:"): a tab, not a space
constexpr float kSignGapEm = 1.0f;   // em after a cell's currency sign before its figure: a tab, not a space
// Pieces of sizes less far apart (a band's title beside a small label at
// its right end) stand apart at this many of the larger em.
constexpr float kApartSizeRatio = 1.5f;
constexpr float kApartTabGapEm = 1.75f;
// Short pieces (a rating scale's heads "1 2 3 4 5", single marks) this
// many em apart, at least, stand at tab stops; each holds at most this
// many glyphs.
constexpr float kShortTabGapEm = 1.5f;
constexpr size_t kShortPieceGlyphs = 3;
// White inside a line this many em wide, at least, before text that
// starts (this many points apart at most) where text set apart on two
// rows near it starts, this many of its em over or under it at most, is
// a tab to that column.
constexpr float kColumnTabGapEm = 1.0f;
constexpr float kColumnSlack = 1.0f;
constexpr float kColumnRowsEm = 3.0f;
constexpr size_t kColumnRows = 2;
// A row of nothing but chord names, each at a tab (a song's chords over
// the syllables they change on), sets the next at a tab from this many em:
// a space there, no wider than a third of it, moves the chord off its
// syllable.
constexpr float kChordTabGapEm = 1.0f;
// So many such pieces, at least, whose middles step at one pitch to this
// many points, stand at tab stops however close.
constexpr size_t kPitchRun = 6;
constexpr float kPitchSlack = 1.0f;
// Their white between differs by this many points, or is this many em.
constexpr float kPitchWhiteSpread = 1.5f;
constexpr float kPitchApartEm = 0.8f;
// A bar of short items (a site's menu "Home  Archive  About") stands at
// tab stops: so many gaps at least, each this many em and this many times
// the row's widest word space, the narrowest so many of them alike to this
// many points; each item holds at most this many words.
constexpr size_t kBarGaps = 3;
constexpr float kBarGapEm = 1.2f;
constexpr float kBarGapOverSpace = 3.0f;
constexpr float kBarWhiteSpread = 1.0f;
constexpr size_t kBarItemWords = 3;
// A line next to it, this many line heights apart at most, that shares
// both its ends to this many points fills a measure: justified text.
constexpr float kBarNeighbourHeights = 2.5f;
constexpr float kBarSameEnd = 2.0f;
// White of at least this many em, and this many times each word space
// after it, before text that starts where text on another row does: a tab.
constexpr float kAlignedTabGapEm = 0.6f;
constexpr float kAlignedGapOver = 1.25f;
// After a full stop such white is this many em at least, and this many
// times each other space of the row, after a word of this many letters at
// most (an abbreviation's).
constexpr float kAbbreviatedTabGapEm = 1.5f;
constexpr float kAbbreviatedGapOver = 4.0f;
constexpr size_t kAbbreviationLetters = 4;
// The white before such text follows this many words at most (a label's).
constexpr size_t kAlignedLabelWords = 3;
// Or up to this many (a CV's dates, "Sep 2015 – Dec 2019", beside its
// entries) where the white is this many em at least and this many times
// each other space of the row: no running text sets so much apart.
constexpr size_t kAlignedLongLabelWords = 6;
constexpr float kAlignedLongGapEm = 1.5f;
constexpr float kAlignedLongGapOver = 3.0f;
// So does a figure of up to this many glyphs after any piece (a chart's
// years along its axis, a bar's value beside its label): running text sets
// no figure apart by white alone.
constexpr size_t kShortFigureGlyphs = 7;
constexpr float kHeadingGapEm =
    0.6f;  // em after a heading's number: a tab, not a space (wider than any face's)
constexpr float kHeadingGapOver = 1.5f;    // times the line's widest other word gap, at least
constexpr size_t kSectionDigits = 3;       // digits of one part of a section number, at most
constexpr size_t kLeaderDots = 3;          // leader dots before a contents line's number
constexpr size_t kTrailingLeaderDots = 6;  // leader dots that end a line, or lead to words
constexpr size_t kLeaderValueWords = 3;    // words a leader leads to, at most
constexpr size_t kLeaderValueGlyphs = 24;  // letters (and spaces) of those words, at most
constexpr size_t kLongLeaderDots = 20;     // leader dots that lead to a longer value
constexpr size_t kLongValueWords = 6;      // words such a value holds, at most
constexpr size_t kLongValueGlyphs = 48;    // letters (and spaces) of those words, at most
// Running heads: the top or bottom share of the page, and how far a
// head's place may drift from page to page (points).
constexpr float kHeadZone = 0.1f;
constexpr float kHeadDrift = 3.0f;
// A page's edge line (what may be its running head) is the band of lines
// within this share of their height of the line nearest the edge, with at
// least this many of its heights of white between it and the body.
constexpr float kHeadBandShare = 0.5f;
constexpr float kHeadApartLines = 1.0f;
// A band closer to the body than that may still be a running head where
// its size is at most this many times that of the body's line nearest it.
constexpr float kCloseHeadSize = 1.1f;
// Nor is one no further over the body's first line than this share of its
// height, of that line's size within this share: the lines run on.
constexpr float kRunOnWhite = 0.5f, kRunOnSize = 0.05f;
constexpr float kPageGround = 0.9f;  // share of the page's width and height a page's ground covers
// The last lines of columns side by side over a foot end within this many
// of the foot's heights over it.
constexpr float kFootReachLines = 3.0f;
// A table row's ground next to the edge band (a striped table's last row
// over a bare one at the page's foot) is at most this many of the band's
// heights tall.
constexpr float kRowGroundLines = 4.0f;
// A head stands on this many pages at least (of its side, for a head of
// the odd or the even pages only), and on this share of them at least.
constexpr size_t kHeadMinPages = 2;
constexpr float kHeadShare = 0.5f;
// A head the body comes closer to than its own height keeps clear of it
// by this share of its height at least.
constexpr float kHeadCloseShare = 0.5f;
// A page's number in a running line has this many digits at most; the
// page count after it stands this many letters on at most (" of ", "/").
constexpr size_t kHeadNumberDigits = 4;
constexpr size_t kHeadCountGap = 4;
// A chapter's heading the heads over its pages name runs to this many
// lines at most.
constexpr size_t kChapterHeadingLines = 2;
// The output sets its header and footer this far from the page's edge
// (points): a numbered line is taken as one where the body keeps clear of
// that, or each page's body would lose room and run onto the next.
constexpr float kOutputHeadEdge = 36.0f;
// Room the body's first or last lines may need beside a running line as
// the output sets them (its own line heights), points: a line of 11-point
// type and its leading. (A book's folio set in its bottom margin under a
// line's white is its foot.)
constexpr float kOutputHeadRoom = 13.0f;
// A rule this thin at most (points), drawn along a running line (over a
// foot, under a head, or beside it on its row) within the line's height,
// is the line's own.
constexpr float kHeadRuleThick = 3.0f;

// Footnotes.
constexpr float kNoteMaxSize = 0.9f;        // share of the body size, at most, of a note
constexpr float kNoteRuleMaxHeight = 2.0f;  // points, the rule over notes
constexpr float kNoteRuleMaxWidth = 0.7f;   // share of the column's width, the rule is shorter
constexpr float kNoteRuleGap = 1.0f;        // points the rule may overlap the note under it
constexpr float kNoteMarkAlign = 1.0f;      // points, a note's mark as far in as the first
constexpr float kNoteMarkInset = 2.0f;      // points a note's mark stands in from the column
constexpr size_t kNoteMarkMax = 3;          // characters of a note's mark, at most
constexpr size_t kMaxBracketLabel = 8;      // characters in a reference's "[Knu84]", at most
constexpr float kFootZone = 0.5f;           // share of the page above the foot's notes
constexpr float kNoteHang = 0.5f;           // ems of white, at least, between a mark and its hanging text
constexpr float kNoteTextInset = 6.0f;      // ems a note's further paragraph starts in from its mark, at most
constexpr float kTermHangEm = 0.45f;        // em of white, at least, after a term hanging before its text
constexpr float kNoteLabelGapEm = 1.0f;     // em of white, at least, after a note's label set apart

}  // namespace

void rect::add(const rect& r) {
    if (x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0) {
        *this = r;
        return;
    }
    x0 = std::min(x0, r.x0);
    y0 = std::min(y0, r.y0);
    x1 = std::max(x1, r.x1);
    y1 = std::max(y1, r.y1);
}

// The commonest size in quarter points, the smallest of equals. Asked of
// every line many times over: most lines are of one size, and the others
// are counted without a map.
float text_line::size() const {
    if (glyphs.empty()) return 0.0f;
    auto quarters = [](const glyph& g) { return int(std::lround(g.size * 4)); };
    const float first_size = glyphs.front().size;
    size_t i = 1;
    while (i < glyphs.size() && glyphs[i].size == first_size) i++;
    const int first = quarters(glyphs.front());
    while (i < glyphs.size() && quarters(glyphs[i]) == first) i++;
    if (i == glyphs.size()) return float(first) / 4;
    std::vector<int> keys(glyphs.size());
    for (size_t k = 0; k < glyphs.size(); k++) keys[k] = quarters(glyphs[k]);
    std::sort(keys.begin(), keys.end());
    int best = keys.front();
    size_t best_n = 0;
    for (size_t k = 0; k < keys.size();) {
        size_t end = k;
        while (end < keys.size() && keys[end] == keys[k]) end++;
        if (end - k > best_n) {
            best = keys[k];
            best_n = end - k;
        }
        k = end;
    }
    return float(best) / 4;
}

std::u32string text_line::text() const {
    std::u32string s;
    s.reserve(glyphs.size());
    for (const glyph& g : glyphs) s.push_back(g.c);
    return s;
}

static rect bounds_of(const std::vector<glyph>& gs) {
    rect r;
    bool first = true;
    for (const glyph& g : gs) {
        if (first) {
            r = g.box;
            first = false;
        } else {
            r.x0 = std::min(r.x0, g.box.x0);
            r.y0 = std::min(r.y0, g.box.y0);
            r.x1 = std::max(r.x1, g.box.x1);
            r.y1 = std::max(r.y1, g.box.y1);
        }
    }
    return r;
}

// Whether a blank stands within the piece's ink, not at its ends: a
// producer that draws a right-to-left line's runs in reading order, each
// left to right, begins and ends runs with the spaces between them.
static bool blank_among_ink(const glyph& b, const std::vector<glyph>& gs) {
    // Points of the blank's middle from the ink's ends, at least.
    constexpr float kInside = 0.5f;
    float x0 = 0, x1 = 0;
    bool any = false;
    for (const glyph& g : gs) {
        if (g.c == U' ' || g.c == U'\t' || g.c == 0xA0) continue;
        x0 = any ? std::min(x0, g.box.x0) : g.box.x0;
        x1 = any ? std::max(x1, g.box.x1) : g.box.x1;
        any = true;
    }
    return any && b.box.cx() > x0 + kInside && b.box.cx() < x1 - kInside;
}

// Takes the trailing spaces off a piece (and the leading ones, kept so far
// for the piece to judge); one word space taken off its end is kept in
// mind. Blanks among its ink stay.
static void strip_end_spaces(text_line& piece) {
    auto blank = [](const glyph& g) { return g.c == U' ' || g.c == U'\t' || g.c == 0xA0; };
    size_t lead = 0;
    while (lead < piece.glyphs.size() && blank(piece.glyphs[lead]) &&
           !blank_among_ink(piece.glyphs[lead], piece.glyphs))
        lead++;
    piece.glyphs.erase(piece.glyphs.begin(), piece.glyphs.begin() + long(lead));
    size_t n = 0;
    for (; !piece.glyphs.empty() && (piece.glyphs.back().c == U' ' || piece.glyphs.back().c == U'\t') &&
           !blank_among_ink(piece.glyphs.back(), piece.glyphs);
         n++)
        piece.glyphs.pop_back();
    piece.word_space_after = n == 1;
    piece.spaces_after = n > 1;
}

std::vector<text_line> split_at_gaps(const text_line& line, float factor) {
    std::vector<text_line> out;
    if (!line.horizontal || line.glyphs.size() < 2) {
        out.push_back(line);
        return out;
    }
    text_line cur;
    cur.horizontal = true;
    cur.baseline = line.baseline;
    float last_x1 = 0;
    bool have_ink = false;
    for (const glyph& g : line.glyphs) {
        bool space = g.c == U' ' || g.c == U'\t' || g.c == 0xA0;
        float size = g.size > 0 ? g.size : kUnsizedGlyph;
        if (!space && have_ink && g.box.x0 - last_x1 > factor * size) {
            // Trailing spaces belong to neither piece.
            strip_end_spaces(cur);
            cur.box = bounds_of(cur.glyphs);
            out.push_back(std::move(cur));
            cur = text_line();
            cur.horizontal = true;
            cur.baseline = line.baseline;
            have_ink = false;
        }
        cur.glyphs.push_back(g);
        if (!space) {
            last_x1 = g.box.x1;
            have_ink = true;
        }
    }
    strip_end_spaces(cur);
    if (!cur.glyphs.empty()) {
        cur.box = bounds_of(cur.glyphs);
        out.push_back(std::move(cur));
    }
    if (out.empty()) out.push_back(line);
    return out;
}

std::vector<size_t> row_cuts(const std::vector<glyph>& glyphs, const std::vector<float>& origins) {
    std::vector<size_t> cuts;
    if (origins.size() != glyphs.size()) return cuts;
    size_t prev = glyphs.size();
    for (size_t i = 0; i < glyphs.size(); i++) {
        const glyph& g = glyphs[i];
        if (g.c == U' ' || g.c == U'\t' || g.c == 0xA0) continue;
        if (prev < glyphs.size()) {
            const glyph& p = glyphs[prev];
            const float em =
                std::max(p.size > 0 ? p.size : kUnsizedGlyph, g.size > 0 ? g.size : kUnsizedGlyph);
            const float apart = std::fabs(origins[i] - origins[prev]);
            const float ps = p.size > 0 ? p.size : kUnsizedGlyph, gs = g.size > 0 ? g.size : kUnsizedGlyph;
            bool cut = false;
            if (large_operator(p.c) != large_operator(g.c)) {
                // A sign's scripts stand far off its baseline beside it; a
                // limit over or under it shares its width.
                const float across = std::min(p.box.x1, g.box.x1) - std::max(p.box.x0, g.box.x0);
                cut =
                    apart > kLimitRise * em && across > kLimitAcross * std::min(p.box.width(), g.box.width());
            } else if (std::min(ps, gs) >= kSameRowSize * em) {
                // Glyphs of one size on baselines this far apart stand in
                // rows of their own (a numerator beside its row); a hair
                // smaller one raised less than a row is a superscript.
                const float small_base = ps < gs ? origins[prev] : origins[i];
                const float large_base = ps < gs ? origins[i] : origins[prev];
                const float rise = large_base - small_base;  // page y grows downwards
                const bool script =
                    std::min(ps, gs) <= kNearSizeMax * em && rise > 0 && rise <= kNearRaisedMax * em;
                cut = apart > kOtherRow * em && !script;
            } else {
                // A smaller glyph raised is a superscript, however high;
                // lowered this far, it is a row under (a limit). So is one
                // lowered more than its own size, its top under the larger's
                // baseline (a big figure's label, drawn right before or after
                // it): a subscript's top rises over the baseline.
                const float small_base = ps < gs ? origins[prev] : origins[i];
                const float large_base = ps < gs ? origins[i] : origins[prev];
                const glyph& small = ps < gs ? p : g;
                cut = small_base - large_base > kRowUnder * em ||
                      (small_base - large_base > std::min(ps, gs) && small.box.y0 >= large_base);
            }
            if (cut) cuts.push_back(i);  // the spaces before it end the piece before
        }
        prev = i;
    }
    return cuts;
}

void mark_shifts(text_line& line, const std::vector<float>& origins) {
    if (origins.size() != line.glyphs.size() || line.glyphs.size() < 2) return;
    float main = line.size();
    if (main <= 0) return;
    // The baseline of the main-size text.
    float sum = 0;
    int n = 0;
    for (size_t i = 0; i < line.glyphs.size(); i++)
        if (std::fabs(line.glyphs[i].size - main) < kMainSizeTolerance * main && line.glyphs[i].c != U' ') {
            sum += origins[i];
            n++;
        }
    if (!n) return;
    float base = sum / float(n);
    for (size_t i = 0; i < line.glyphs.size(); i++) {
        glyph& g = line.glyphs[i];
        if (g.c == U' ' || g.size >= kNearSizeMax * main) continue;
        float rise = base - origins[i];  // page y grows downwards
        if (g.size >= kShiftedMaxSize * main) {
            if (rise > kNearRaisedMin * main && rise <= kNearRaisedMax * main) g.shift = 2;
        } else if (rise > kRaisedMin * main)
            g.shift = 1;
        else if (rise < -kLoweredMin * main)
            g.shift = -1;
    }
    // A short run raised beside figures larger than the line's main size (a
    // price's currency sign set to the top of its figures, "$" by "29" over
    // a small "/month") is a superscript to them: measured against the
    // small text of the line it stood at no more than its own size. The
    // run goes on over spaces (a drop cap's first line is no short run).
    auto blank = [&](size_t k) {
        const char32_t c = line.glyphs[k].c;
        return c == U' ' || c == U'\t' || c == 0xA0;
    };
    const size_t n_glyphs = line.glyphs.size();
    for (size_t i = 0; i < n_glyphs;) {
        const glyph& first = line.glyphs[i];
        if (blank(i) || first.shift != 0 || first.size < kNearSizeMax * main) {
            i++;
            continue;
        }
        size_t end = i, last = i, inked = 0;
        for (; end < n_glyphs; end++) {
            if (blank(end)) continue;
            if (line.glyphs[end].size != first.size ||
                std::fabs(origins[end] - origins[i]) >= kLoweredMin * first.size)
                break;
            last = end;
            inked++;
        }
        for (const size_t by : {i > 0 ? i - 1 : n_glyphs, last + 1}) {
            if (inked > kRaisedRunGlyphs || by >= n_glyphs || line.glyphs[by].c < U'0' ||
                line.glyphs[by].c > U'9' || line.glyphs[by].size * kShiftedMaxSize < first.size)
                continue;
            const glyph& large = line.glyphs[by];
            if (origins[by] - origins[i] > kRaisedMin * large.size) {
                for (size_t k = i; k <= last; k++) line.glyphs[k].shift = blank(k) ? 0 : 1;
                break;
            }
        }
        i = last + 1;
    }
}

namespace {

// A box to tick on a form, empty, ticked or crossed (a ballot box, a white
// square).
bool check_box(char32_t c) { return (c >= 0x2610 && c <= 0x2612) || c == 0x25A1 || c == 0x274F; }

// Whether a piece is a label and the blank to fill in after it, a run of
// dots or underscores (a form's "Date ........", a word processor's dotted
// tab leader). A blank alone may be anything's mark.
bool labelled_blank(const text_line& l) {
    auto fill = [](char32_t c) { return c == U'_' || c == U'.' || c == 0x2026; };
    auto g = l.glyphs.rbegin();
    while (g != l.glyphs.rend() && g->c == U' ') ++g;
    size_t run = 0;
    for (; g != l.glyphs.rend() && fill(g->c); ++g) run++;
    return run >= kBlankRun && std::any_of(g, l.glyphs.rend(), [&](const glyph& c) {
               return c.c != U' ' && c.c != U'\t' && !fill(c.c);
           });
}

constexpr float kDotSize = 2.0f;      // points a dot of a drawn leader is wide and high, at most
constexpr float kDotGap = 4.0f;       // points between the dots of one leader, at most
constexpr float kDotLevel = 0.5f;     // points the dots of one leader differ in height by, at most
constexpr size_t kLeastDots = 5;      // dots a drawn leader has, at least
constexpr float kLeaderReach = 1.5f;  // em between a leader's end and the text it joins, at most
constexpr float kLeaderLevel = 0.2f;  // em the baselines of a leader and its value differ by, at most
constexpr float kCellWhiteEm = 0.6f;  // em of white after a leader's value, at least, that ends its cell

struct dot_run {
    float x0 = 0, x1 = 0, y = 0;
    std::vector<size_t> dots;  // into the shapes
};

// Rows of small dots at one height, close and evenly set: leaders a page
// draws (a menu's or a contents list's dotted border) rather than types.
std::vector<dot_run> dot_runs(const std::vector<shape>& shapes) {
    std::vector<size_t> dots;
    for (size_t i = 0; i < shapes.size(); i++) {
        const rect& b = shapes[i].box;
        if (b.width() <= kDotSize && b.height() <= kDotSize && b.width() > 0 && b.height() > 0)
            dots.push_back(i);
    }
    std::sort(dots.begin(), dots.end(), [&](size_t a, size_t b) {
        const rect &p = shapes[a].box, &q = shapes[b].box;
        return std::fabs(p.cy() - q.cy()) > kDotLevel ? p.cy() < q.cy() : p.x0 < q.x0;
    });
    std::vector<dot_run> out;
    dot_run run;
    auto close = [&] {
        if (run.dots.size() >= kLeastDots) out.push_back(run);
        run = dot_run();
    };
    for (size_t i : dots) {
        const rect& b = shapes[i].box;
        if (!run.dots.empty() &&
            (std::fabs(b.cy() - run.y) > kDotLevel || b.x0 - run.x1 > kDotGap || b.x0 < run.x1))
            close();
        if (run.dots.empty()) {
            run.x0 = b.x0;
            run.y = b.cy();
        }
        run.x1 = b.x1;
        run.dots.push_back(i);
    }
    close();
    return out;
}

}  // namespace

void join_drawn_leaders(std::vector<text_line>& lines, std::vector<shape>& shapes) {
    std::vector<char> used(shapes.size(), 0), gone(lines.size(), 0);
    for (const dot_run& run : dot_runs(shapes)) {
        // The pieces of text the leader runs between, on its row.
        long left = -1, right = -1;
        for (size_t k = 0; k < lines.size(); k++) {
            const text_line& l = lines[k];
            if (gone[k] || !l.horizontal || l.glyphs.empty() || run.y < l.box.y0 || run.y > l.box.y1)
                continue;
            const float reach = kLeaderReach * std::max(kMinLineSize, l.size());
            if (l.box.x1 <= run.x0 + kDotGap && run.x0 - l.box.x1 <= reach &&
                (left < 0 || l.box.x1 > lines[size_t(left)].box.x1))
                left = long(k);
            if (l.box.x0 >= run.x1 - kDotGap && l.box.x0 - run.x1 <= reach &&
                (right < 0 || l.box.x0 < lines[size_t(right)].box.x0))
                right = long(k);
        }
        if (left < 0 || right < 0) continue;
        // A value a cell's white apart from the next cell's text on its row
        // (a directory's grid, each cell a name, a leader and a number):
        // the text after that white is a piece of its own, which the next
        // leader on the row may start from.
        {
            const text_line& v = lines[size_t(right)];
            const float em = std::max(kMinLineSize, v.size());
            auto blank = [](char32_t c) { return c == U' ' || c == U'\t'; };
            for (size_t i = 1; i < v.glyphs.size(); i++) {
                if (blank(v.glyphs[i].c)) continue;
                size_t last = i - 1;
                while (last > 0 && blank(v.glyphs[last].c)) last--;
                if (blank(v.glyphs[last].c)) continue;
                if (v.glyphs[i].box.x0 - v.glyphs[last].box.x1 > kCellWhiteEm * em) {
                    text_line head = v, tail = v;
                    head.glyphs.assign(v.glyphs.begin(), v.glyphs.begin() + long(last) + 1);
                    tail.glyphs.assign(v.glyphs.begin() + long(i), v.glyphs.end());
                    head.box = bounds_of(head.glyphs);
                    tail.box = bounds_of(tail.glyphs);
                    head.ends_at_field = false;
                    lines[size_t(right)] = std::move(head);
                    lines.push_back(std::move(tail));
                    gone.push_back(0);
                    break;
                }
            }
        }
        text_line& a = lines[size_t(left)];
        const text_line& b = lines[size_t(right)];
        glyph tab;
        tab.c = U'\t';
        tab.leader = 1;
        tab.size = a.glyphs.back().size;
        tab.font = a.glyphs.back().font;
        append_piece(a, b, tab);
        gone[size_t(right)] = 1;
        for (size_t i : run.dots) used[i] = 1;
    }
    drop_marked(lines, gone);
    drop_marked(shapes, used);
}

namespace {

bool typed_dot(char32_t c) { return c == U'.' || c == U' ' || c == 0x2026; }

// The leader dots that end `l` (its last glyphs, the blanks among them
// counted out), or that open it.
size_t dots_at(const text_line& l, bool end) {
    size_t dots = 0;
    const size_t n = l.glyphs.size();
    for (size_t i = 0; i < n && typed_dot(l.glyphs[end ? n - 1 - i : i].c); i++) {
        const char32_t c = l.glyphs[end ? n - 1 - i : i].c;
        dots += c == U'.' ? 1 : c == 0x2026 ? 3 : 0;
    }
    return dots;
}

// The line of `lines` nearest after line k on its row (before it, where
// not `after`) within a leader's reach of it, or -1.
long line_beside(const std::vector<text_line>& lines, const std::vector<char>& gone, size_t k, bool after) {
    const text_line& l = lines[k];
    const float size = std::max(kMinLineSize, l.size());
    long best = -1;
    for (size_t j = 0; j < lines.size(); j++) {
        const text_line& r = lines[j];
        if (j == k || gone[j] || !r.horizontal || r.glyphs.empty() ||
            std::fabs(r.baseline - l.baseline) > kLeaderLevel * size)
            continue;
        const float gap = after ? r.box.x0 - l.box.x1 : l.box.x0 - r.box.x1;
        if (gap < 0 || gap > kLeaderReach * size) continue;
        if (best < 0 ||
            (after ? r.box.x0 < lines[size_t(best)].box.x0 : r.box.x1 > lines[size_t(best)].box.x1))
            best = long(j);
    }
    return best;
}

// Whether `l` is a leader's value: a few short words.
bool short_value(const text_line& l) {
    size_t words = 1;
    for (size_t i = 1; i < l.glyphs.size(); i++) words += l.glyphs[i].c == U' ' && l.glyphs[i - 1].c != U' ';
    return l.glyphs.size() <= kLeaderValueGlyphs && words <= kLeaderValueWords;
}

}  // namespace

void join_typed_leaders(std::vector<text_line>& lines) {
    std::vector<char> gone(lines.size(), 0);
    // Dots that open a line go with the label before them, a word space
    // apart (in the dots' colour and size: the leader takes its look from
    // it)...
    for (size_t k = 0; k < lines.size(); k++) {
        if (gone[k] || !lines[k].horizontal || dots_at(lines[k], false) < kLeaderDots) continue;
        const long label = line_beside(lines, gone, k, false);
        if (label < 0) continue;
        text_line& l = lines[size_t(label)];
        const size_t at = l.glyphs.size();
        append_at_tab(l, lines[k]);
        const rect gap = l.glyphs[at].box;
        l.glyphs[at] = lines[k].glyphs.front();
        l.glyphs[at].c = U' ';
        l.glyphs[at].box = gap;
        gone[k] = 1;
    }
    // ...and dots that end one take the value after them at a tab, which
    // the leader's tab takes in (more words, or a blank of dots of its own,
    // are the text of a column beside).
    for (size_t k = 0; k < lines.size(); k++) {
        if (gone[k] || !lines[k].horizontal || dots_at(lines[k], true) < kLeaderDots) continue;
        const long value = line_beside(lines, gone, k, true);
        if (value < 0 || !short_value(lines[size_t(value)]) ||
            dots_at(lines[size_t(value)], true) >= kLeaderDots)
            continue;
        append_at_tab(lines[k], lines[size_t(value)]);
        gone[size_t(value)] = 1;
    }
    drop_marked(lines, gone);
}

void append_piece(text_line& line, const text_line& next, glyph gap) {
    gap.box = {line.box.x1, next.box.y0, next.box.x0, next.box.y1};
    line.glyphs.push_back(gap);
    line.glyphs.insert(line.glyphs.end(), next.glyphs.begin(), next.glyphs.end());
    line.box.add(next.box);
    line.ends_at_field = next.ends_at_field;
    line.rule_right = next.rule_right;
    line.word_space_after = next.word_space_after;
    line.spaces_after = next.spaces_after;
    line.fixed_pitch = line.fixed_pitch && next.fixed_pitch;
}

void append_at_tab(text_line& line, const text_line& next) {
    glyph tab = line.glyphs.back();
    tab.c = U'\t';
    tab.shift = 0;
    tab.decoration = 0;
    append_piece(line, next, tab);
}

void space_out_fixed_pitch(text_line& line) {
    if (!line.horizontal || !line.fixed_pitch) return;
    // A tab (pieces set far apart: a head's parts, a leader) stays one.
    auto blank = [](const glyph& g) { return g.c == U' ' || g.c == 0xA0; };
    std::vector<float> widths;
    for (const glyph& g : line.glyphs)
        if (!blank(g) && g.c != U'\t') widths.push_back(g.box.width());
    if (widths.empty()) return;
    std::nth_element(widths.begin(), widths.begin() + long(widths.size() / 2), widths.end());
    const float advance = widths[widths.size() / 2];
    if (advance <= 0) return;
    std::vector<glyph> out;
    out.reserve(line.glyphs.size());
    for (const glyph& g : line.glyphs) {
        if (blank(g) && !out.empty() && blank(out.back())) continue;
        if (blank(g) || out.size() < 2 || !blank(out.back())) {
            out.push_back(g);
            continue;
        }
        // The white from the last letter to this one, in whole advances:
        // else one space, widened (a justified line's). White as wide as
        // a column's gap is one however it falls off the face's grid (a
        // receipt's figures set flush right): as many spaces as fit in it.
        glyph sp = out.back();
        out.pop_back();
        const float from = out.back().box.x1, advances = (g.box.x0 - from) / advance;
        long n = std::lround(advances);
        if (advances >= kColumnAdvances)
            n = long(std::floor(advances + kWholeAdvances));
        else if (n < 1 || std::fabs(advances - float(n)) > kWholeAdvances)
            n = 1;
        sp.c = U' ';
        for (long i = 0; i < n; i++) {
            sp.box.x0 = from + float(i) * advance;
            sp.box.x1 = sp.box.x0 + advance;
            out.push_back(sp);
        }
        out.push_back(g);
    }
    line.glyphs = std::move(out);
}

namespace {

// The dashes of a thin bar filled as a row of rectangles side by side (a
// browser's dashed underline, one fill of its dashes); 0 for a bar drawn
// whole.
int16_t bar_dash(const shape& s) {
    std::vector<std::pair<float, float>> spans;
    for (const path_cmd& c : s.cmds) {
        if (c.op == path_op::close) continue;
        if (c.op == path_op::move || spans.empty()) spans.push_back({c.p[0], c.p[0]});
        spans.back().first = std::min(spans.back().first, c.p[0]);
        spans.back().second = std::max(spans.back().second, c.p[0]);
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); i++)
        if (spans[i].first < spans[i - 1].second) return 0;  // overlapping: no row of dashes
    return row_dash(spans, s.box.height());
}

// A thin stroke of curves that swing up and down along a level line (a
// wavy underline, as an office program draws it).
bool wavy(const shape& s) {
    if (!s.stroke || s.fill || s.cmds.size() < kWaveCurves + 1 || s.cmds[0].op != path_op::move ||
        s.box.height() > kWaveHeight || s.box.width() < kWaveLength * s.box.height())
        return false;
    const float mid = s.box.cy();
    size_t up = 0, down = 0;
    for (size_t k = 1; k < s.cmds.size(); k++) {
        const path_cmd& c = s.cmds[k];
        if (c.op != path_op::curve) return false;
        const float swing = (c.p[1] + c.p[3]) / 2 - mid;  // its control points' side
        up += swing < 0;
        down += swing > 0;
    }
    return up >= kWaveCurves / 2 && down >= kWaveCurves / 2;
}

}  // namespace

void apply_decorations(std::vector<text_line>& lines, std::vector<shape>& shapes, float page_width,
                       const std::vector<char>* held) {
    std::vector<char> used(shapes.size(), 0);
    std::vector<float> sizes(lines.size(), -1.0f);  // each line's, once asked
    // The solid underlines taken, by their line, height and ends.
    struct taken_line {
        size_t line;
        float y, x0, x1;
    };
    std::vector<taken_line> underlines;
    // A second solid stroke of an underline's ends right under it is the
    // other half of a double underline (a redline's inserted text): left a
    // rule, it stood between the line's and the next, and split the
    // paragraph there. The glyphs under both read double underlined.
    auto doubled = [&](size_t k, float y, float x0, float x1) {
        const float size = std::max(kMinLineSize, lines[k].size());
        for (const taken_line& t : underlines) {
            if (t.line != k || std::fabs(t.x0 - x0) > kRuleOverrun || std::fabs(t.x1 - x1) > kRuleOverrun ||
                std::fabs(y - t.y) < kLevelTolerance || std::fabs(y - t.y) > kDoubleGap * size)
                continue;
            for (glyph& g : lines[k].glyphs)
                if (g.box.cx() >= std::max(x0, t.x0) && g.box.cx() <= std::min(x1, t.x1) &&
                    g.decoration == 1 && g.decoration_line == 0)
                    g.decoration = 3;
            return true;
        }
        return false;
    };
    auto level_stroke = [](const shape& s) {
        return (s.stroke && s.cmds.size() == 2 && s.cmds[1].op == path_op::line &&
                std::fabs(s.cmds[0].p[1] - s.cmds[1].p[1]) < kLevelTolerance && s.dash == 0) ||
               (s.fill && s.box.height() <= kBarMaxHeight && s.box.width() >= kRuleMinWidth &&
                std::none_of(s.cmds.begin(), s.cmds.end(),
                             [](const path_cmd& c) { return c.op == path_op::curve; }) &&
                bar_dash(s) == 0);
    };
    for (size_t i = 0; i < shapes.size(); i++) {
        if (held && (*held)[i]) continue;
        const shape& s = shapes[i];
        // A straight horizontal stroke or a thin filled bar.
        bool straight = s.stroke && s.cmds.size() == 2 && s.cmds[1].op == path_op::line &&
                        std::fabs(s.cmds[0].p[1] - s.cmds[1].p[1]) < kLevelTolerance;
        bool bar = s.fill && s.box.height() <= kBarMaxHeight && s.box.width() >= kRuleMinWidth &&
                   std::none_of(s.cmds.begin(), s.cmds.end(),
                                [](const path_cmd& c) { return c.op == path_op::curve; });
        const bool wave = !straight && !bar && wavy(s);
        if (!(straight || bar || wave) || s.box.width() < kRuleMinWidth) continue;
        // A dotted, dashed or wavy underline keeps its kind of line.
        const uint8_t line = wave ? kWavyLine : uint8_t(straight ? s.dash : bar_dash(s));
        float y = s.box.cy(), x0 = s.box.x0, x1 = s.box.x1;
        for (size_t k = 0; k < lines.size(); k++) {
            text_line& l = lines[k];
            if (!l.horizontal || l.glyphs.empty()) continue;
            // (A link's underline under a line the paper's edge cut off
            // runs on past the edge under the words that were cut.)
            const bool cut = page_width > 0 && l.box.x1 > page_width && x1 > page_width;
            const bool past = x0 < l.box.x0 - kRuleOverrun || (x1 > l.box.x1 + kRuleOverrun && !cut);
            if (past && (x1 < l.box.x0 || x0 > l.box.x1)) continue;
            if (sizes[k] < 0) sizes[k] = std::max(kMinLineSize, l.size());
            const float size = sizes[k];
            uint8_t kind = 0;
            if (y >= l.baseline - kUnderlineAbove * size && y <= l.baseline + kUnderlineBelow * size)
                kind = 1;
            else if (y >= l.baseline - kStrikeHigh * size && y <= l.baseline - kStrikeLow * size)
                kind = 2;
            if (!kind || (wave && kind != 1)) continue;
            // Over nothing but a fraction's raised numerator and lowered
            // denominator joined to the row, the rule is their bar: the
            // numerator is underlined, so the bar shows under it in the
            // output rather than struck through both parts.
            bool raised = false, lowered = false, level = false;
            float parts0 = x1, parts1 = x0;
            for (const glyph& g : l.glyphs)
                if (g.c != U' ' && g.box.cx() >= x0 && g.box.cx() <= x1) {
                    (g.shift > 0 ? raised : g.shift < 0 ? lowered : level) = true;
                    parts0 = std::min(parts0, g.box.x0);
                    parts1 = std::max(parts1, g.box.x1);
                }
            const bool fraction = raised && lowered && !level;
            // Past the text, it is a rule of its own; but a fraction's bar
            // may run a little past its parts on both sides (a browser pads
            // the numerator it underlines).
            if (past &&
                !(fraction && x0 >= parts0 - kBarPastParts * size && x1 <= parts1 + kBarPastParts * size))
                continue;
            bool any = false;
            for (size_t j = 0; j < l.glyphs.size(); j++) {
                glyph& g = l.glyphs[j];
                if (g.box.cx() < x0 || g.box.cx() > x1) continue;
                any = true;
                if (!fraction) {
                    g.decoration = kind;
                    g.decoration_line = line;
                } else if (g.c == U' ') {
                    // A space between the numerator's terms stands with
                    // them, so that their bar runs on unbroken.
                    if (j > 0 && j + 1 < l.glyphs.size() && l.glyphs[j - 1].shift > 0 &&
                        l.glyphs[j + 1].shift > 0) {
                        g.shift = l.glyphs[j - 1].shift;
                        g.decoration = 1;
                    }
                } else if (g.shift > 0) {
                    g.decoration = 1;
                }
            }
            if (any) {
                used[i] = 1;
                if (kind == 1 && line == 0 && !fraction) {
                    doubled(k, y, x0, x1);
                    underlines.push_back({k, y, x0, x1});
                }
                break;
            }
        }
    }
    // A double underline's lower stroke may lie past the band an underline
    // keeps to.
    for (size_t i = 0; i < shapes.size() && !underlines.empty(); i++) {
        if (used[i] || (held && (*held)[i]) || !level_stroke(shapes[i])) continue;
        const rect& b = shapes[i].box;
        for (const taken_line& t : underlines)
            if (b.cy() > t.y && doubled(t.line, b.cy(), b.x0, b.x1)) {
                used[i] = 1;
                break;
            }
    }
    // Keeps the shapes no decoration took.
    drop_marked(shapes, used);
}

// ---- reading order ----

namespace {

struct band {
    std::vector<int> items;
    float y0, y1;
};

std::vector<band> make_bands(const std::vector<rect>& boxes, const std::vector<int>& items) {
    std::vector<int> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) { return boxes[a].y0 < boxes[b].y0; });
    std::vector<band> bands;
    for (int i : sorted) {
        const rect& r = boxes[i];
        if (!bands.empty()) {
            band& last = bands.back();
            // Same band when the vertical overlap is a good part of the
            // smaller height (superscripts and mixed sizes stay in one).
            float overlap = std::min(last.y1, r.y1) - std::max(last.y0, r.y0);
            float h = std::max(kLeastHeight, std::min(r.height(), last.y1 - last.y0));
            if (overlap > kBandOverlap * h) {
                last.items.push_back(i);
                last.y1 = std::max(last.y1, r.y1);
                continue;
            }
        }
        bands.push_back({{i}, r.y0, r.y1});
    }
    return bands;
}

void order_rec(const std::vector<rect>& boxes, const std::vector<char>& fixed, const std::vector<rect>& text,
               const std::vector<int>& items, float min_gutter, int depth, bool rtl,
               std::vector<column_run>& out);

// The rows of one band, top to bottom, each left to right. An item joins
// the row whose first item it overlaps by a good part of the smaller
// height; overlapping the row's last item is not enough, so lines set
// stepwise (a label a little above and right of the next line) are rows
// of their own rather than one row read across. Nor does an item join a
// row whose first item holds both it and another of its size standing over
// or under it (a drawn box's two lines of label), or stands clear beside
// both (a letterhead's name beside its address lines set flush right):
// those are two rows, else read left to right the lower line could come
// first.
std::vector<std::vector<int>> rows_of(const std::vector<rect>& boxes, const std::vector<rect>& text,
                                      std::vector<int> items) {
    const std::vector<rect>& body = text.empty() ? boxes : text;
    std::stable_sort(items.begin(), items.end(), [&](int a, int b) { return body[a].y0 < body[b].y0; });
    auto row_overlap = [&](const rect& a, const rect& b) {
        const float overlap = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
        return overlap >= kRowOverlap * std::max(kLeastHeight, std::min(a.height(), b.height()));
    };
    auto holds = [](const rect& f, const rect& a) {
        return a.x0 >= f.x0 && a.x1 <= f.x1 && a.y0 >= f.y0 && a.y1 <= f.y1;
    };
    std::vector<std::vector<int>> rows;
    for (int i : items) {
        const rect& r = boxes[i];
        bool joined = false;
        for (size_t k = rows.size(); k-- > 0 && !joined;) {
            const rect& f = boxes[rows[k].front()];
            auto stacked = [&](int j) {
                const rect& o = boxes[j];
                return std::min(o.x1, r.x1) > std::max(o.x0, r.x0) && !row_overlap(o, r) &&
                       std::min(o.height(), r.height()) >= kSameRowSize * std::max(o.height(), r.height()) &&
                       ((holds(f, o) && holds(f, r)) || f.x1 <= std::min(o.x0, r.x0) ||
                        f.x0 >= std::max(o.x1, r.x1));
            };
            if (row_overlap(body[rows[k].front()], body[i]) &&
                std::none_of(rows[k].begin(), rows[k].end(), stacked)) {
                rows[k].push_back(i);
                joined = true;
            }
        }
        if (!joined) rows.push_back({i});
    }
    for (auto& row : rows)
        std::stable_sort(row.begin(), row.end(), [&](int l, int r) { return boxes[l].x0 < boxes[r].x0; });
    return rows;
}

// [x0, x1]: the stretch the run reads across, at least (lines set across
// columns above them, however short).
void emit_single(const std::vector<rect>& boxes, const std::vector<rect>& text,
                 const std::vector<band>& bands, size_t from, size_t to, std::vector<column_run>& out,
                 float x0 = 1e9f, float x1 = -1e9f) {
    column_run run;
    bool first = true;
    for (size_t b = from; b < to; b++) {
        std::vector<int> rest = bands[b].items, big;
        // A tall item (a figure with its labels over it) makes one band of
        // everything beside it: the rest row by row, the tall items where
        // their tops come.
        if (rest.size() > 2) {
            std::vector<float> h;
            for (int i : rest) h.push_back(boxes[i].height());
            std::nth_element(h.begin(), h.begin() + long(h.size() / 2), h.end());
            float tall = kTallItem * std::max(1.0f, h[h.size() / 2]);
            std::vector<int> small;
            for (int i : rest) (boxes[i].height() > tall ? big : small).push_back(i);
            if (!big.empty() && small.size() > 1)
                rest = std::move(small);
            else
                big.clear();
        }
        std::stable_sort(big.begin(), big.end(), [&](int l, int r) { return boxes[l].y0 < boxes[r].y0; });
        std::vector<int> row;
        size_t next_big = 0;
        for (const std::vector<int>& sub : rows_of(boxes, text, rest)) {
            float top = 1e9f;
            for (int i : sub) top = std::min(top, boxes[i].y0);
            while (next_big < big.size() && boxes[big[next_big]].y0 <= top) row.push_back(big[next_big++]);
            row.insert(row.end(), sub.begin(), sub.end());
        }
        row.insert(row.end(), big.begin() + long(next_big), big.end());
        for (int i : row) {
            run.items.push_back(i);
            if (first) {
                run.box = boxes[i];
                first = false;
            } else
                run.box.add(boxes[i]);
        }
    }
    if (run.items.empty()) return;
    run.box.x0 = std::min(run.box.x0, x0);
    run.box.x1 = std::max(run.box.x1, x1);
    out.push_back(std::move(run));
}

void emit_columns(const std::vector<rect>& boxes, const std::vector<char>& fixed,
                  const std::vector<rect>& text, const std::vector<band>& bands, size_t from, size_t to,
                  const std::vector<interval>& gut, float min_gutter, int depth, bool rtl,
                  std::vector<column_run>& out) {
    std::vector<std::vector<int>> cols(gut.size() + 1);
    for (size_t b = from; b < to; b++)
        for (int i : bands[b].items) {
            float cx = boxes[i].cx();
            size_t c = 0;
            while (c < gut.size() && cx > gut[c].a) c++;
            cols[c].push_back(i);
        }
    // A block on one side set wholly in the white between two lines of
    // the other (a letterhead's address right of its name over it and the
    // client's line under it; a manual page's section heading hung out left
    // of the example over it and the text under it) stands between them,
    // not beside them: the lines over it read first, then it, then the
    // lines under it.
    for (size_t side : {1, 0}) {
        if (cols.size() != 2 || rtl || cols[0].empty() || cols[1].empty()) break;
        const std::vector<int>& block = cols[side];
        const std::vector<int>& other = cols[1 - side];
        float top = 1e9f, bottom = -1e9f;
        for (int i : block) {
            top = std::min(top, boxes[i].y0);
            bottom = std::max(bottom, boxes[i].y1);
        }
        std::vector<int> over, under;
        for (int i : other)
            if (boxes[i].y1 <= top)
                over.push_back(i);
            else if (boxes[i].y0 >= bottom)
                under.push_back(i);
        if (!over.empty() && !under.empty() && over.size() + under.size() == other.size()) {
            order_rec(boxes, fixed, text, over, min_gutter, depth + 1, rtl, out);
            order_rec(boxes, fixed, text, block, min_gutter, depth + 1, rtl, out);
            order_rec(boxes, fixed, text, under, min_gutter, depth + 1, rtl, out);
            return;
        }
    }
    // Columns read left to right (right to left on a page written so),
    // but one that ends above the top of a column read before it (a short
    // block at the top right over a title at the left) stands over it,
    // not beside it: it reads first.
    if (rtl) std::reverse(cols.begin(), cols.end());
    std::vector<float> top(cols.size(), 1e9f), bottom(cols.size(), -1e9f);
    for (size_t c = 0; c < cols.size(); c++)
        for (int i : cols[c]) {
            top[c] = std::min(top[c], boxes[i].y0);
            bottom[c] = std::max(bottom[c], boxes[i].y1);
        }
    std::vector<char> done(cols.size(), 0);
    for (size_t n = 0; n < cols.size(); n++) {
        size_t pick = cols.size();
        for (size_t c = 0; c < cols.size() && pick == cols.size(); c++) {
            if (done[c]) continue;
            bool under = false;
            for (size_t o = 0; o < cols.size() && !under; o++)
                under = o != c && !done[o] && !cols[o].empty() && !cols[c].empty() && bottom[o] < top[c];
            if (!under) pick = c;
        }
        if (pick == cols.size())  // no column free of one above it: the first left
            for (pick = 0; done[pick];) pick++;
        done[pick] = 1;
        if (!cols[pick].empty()) order_rec(boxes, fixed, text, cols[pick], min_gutter, depth + 1, rtl, out);
    }
}

// A stretch of bands [from, to) that shares its gutters (none for a
// single-column zone).
struct zone {
    size_t from, to;
    std::vector<interval> gut;
    float x0 = 1e9f, x1 = -1e9f;  // the stretch it reads across, at least
    bool beside_figures = false;  // its rows are counted beside its figures (text_rows)
};

// The x-extent of a band's items, added to [x0, x1].
void band_extent(const std::vector<rect>& boxes, const band& b, float& x0, float& x1) {
    for (int i : b.items) {
        x0 = std::min(x0, boxes[i].x0);
        x1 = std::max(x1, boxes[i].x1);
    }
}

std::vector<interval> zone_gutters(const std::vector<rect>& boxes, const std::vector<band>& bands,
                                   size_t from, size_t to, float lo, float hi, float min_gutter);

// Whether band `lone`, a single line, stands over a line of `under` as the
// line before it in one column: flush with it at both edges (full lines of
// running text, not a menu's lines flush at their start only), of its
// size, with no more white between than lines of running text keep. A browser sets the other
// column's first line that much lower when it opens with a heading's top
// margin, so the two bands do not overlap at all.
bool heads_column_under(const std::vector<rect>& boxes, const band& lone, const band& under) {
    if (lone.items.size() != 1) return false;
    const rect& l = boxes[size_t(lone.items[0])];
    return std::any_of(under.items.begin(), under.items.end(), [&](int i) {
        const rect& n = boxes[size_t(i)];
        const float lead = n.y0 - l.y1;
        return lead >= 0 && lead <= kColumnHeadLead * l.height() &&
               std::min(n.height(), l.height()) >= kSameRowSize * std::max(n.height(), l.height()) &&
               std::fabs(n.x0 - l.x0) <= kFlushSlack && std::fabs(n.x1 - l.x1) <= kFlushSlack;
    });
}

// Whether band `b`, set large under the columns of bands [from, b) with
// gutters `gut`, heads columns of its own: it crosses some of those
// gutters, and those it keeps (`kept`) run only beside it, down columns
// that end level with the ones it spans and start again under it no
// higher than they do. That is a story's headline over some of a page's
// columns, the story above ending at its foot in all of them (a front
// page's bands of stories, each headline over four of its five columns):
// the columns beside it belong to the story above, and the gutter running
// on down them would read them on past it, through the stories under it.
bool heads_columns_under(const std::vector<rect>& boxes, const std::vector<band>& bands, size_t from,
                         size_t b, const std::vector<interval>& gut, const std::vector<interval>& kept,
                         float line) {
    // (Columns over it and under it, not a row of choices over a question.)
    if (b - from < kGutterMinRows || bands.size() - b <= kGutterMinRows) return false;
    // (Set larger than their text: a row of the same size heads a table's
    // columns, or is a line of it.)
    if (bands[b].y1 - bands[b].y0 < kHeadlineLines * line) return false;
    float bx0 = 1e9f, bx1 = -1e9f;
    band_extent(boxes, bands[b], bx0, bx1);
    // The band's own side of the gutters it keeps.
    float left = -1e9f, right = 1e9f;
    for (const interval& g : kept) {
        if (g.a >= bx1 - kGutterInset)
            right = std::min(right, g.a);
        else if (g.b <= bx0 + kGutterInset)
            left = std::max(left, g.b);
        else
            return false;  // a gutter through it: columns beside and under it
    }
    if (std::none_of(gut.begin(), gut.end(), [&](const interval& g) { return g.a > bx0 && g.b < bx1; }))
        return false;
    auto beside = [&](int i) { return boxes[size_t(i)].cx() < left || boxes[size_t(i)].cx() > right; };
    float foot_beside = -1e9f, foot_spanned = -1e9f, top_beside = 1e9f, top_spanned = 1e9f;
    for (size_t k = from; k < bands.size(); k++) {
        if (k == b) continue;
        for (int i : bands[k].items) {
            const rect& r = boxes[size_t(i)];
            if (k < b) {
                float& foot = beside(i) ? foot_beside : foot_spanned;
                foot = std::max(foot, r.y1);
            } else {
                float& top = beside(i) ? top_beside : top_spanned;
                top = std::min(top, r.y0);
            }
        }
    }
    const float level = kLevelEndLines * line;
    return foot_beside > -1e9f && foot_spanned > -1e9f && top_beside < 1e9f && top_spanned < 1e9f &&
           std::fabs(foot_beside - foot_spanned) <= level && top_beside >= top_spanned - level;
}

// Zones: consecutive bands that share a gutter; a band that crosses every
// gutter of the zone (a title, a full-width paragraph) ends it.
std::vector<zone> find_zones(const std::vector<rect>& boxes, const std::vector<band>& bands, float lo,
                             float hi, float min_gutter, float line) {
    const float max_lead = kZoneLeadLines * line;
    std::vector<zone> zones;
    size_t start = 0;
    std::vector<interval> zone_free = free_intervals(boxes, bands[0].items, lo, hi);
    float zx0 = 1e9f, zx1 = -1e9f;
    band_extent(boxes, bands[0], zx0, zx1);
    for (size_t b = 1; b <= bands.size(); b++) {
        bool close = b == bands.size();
        std::vector<interval> next_free;
        float nx0 = zx0, nx1 = zx1;
        if (!close) {
            std::vector<interval> band_free = free_intervals(boxes, bands[b].items, lo, hi);
            next_free = intersect(zone_free, band_free);
            band_extent(boxes, bands[b], nx0, nx1);
            bool had = !gutters_in(zone_free, zx0, zx1, min_gutter, kGutterInset).empty();
            bool keeps = !gutters_in(next_free, nx0, nx1, min_gutter, kGutterInset).empty();
            bool band_has = !gutters_in(band_free, nx0, nx1, min_gutter, kGutterInset).empty();
            close = had ? !keeps : band_has;  // a single-column zone ends where columns begin
            if (!close && had &&
                heads_columns_under(boxes, bands, start, b,
                                    gutters_in(zone_free, zx0, zx1, min_gutter, kGutterInset),
                                    gutters_in(next_free, nx0, nx1, min_gutter, kGutterInset), line))
                close = true;
            // A lone first line standing beside the top of the band under
            // it, within one of its columns, starts that column one line
            // higher than the others (a browser keeps a paragraph's top
            // margin at the head of the first column only): the columns
            // start with it.
            // It stands within the band's text: a line reaching out left or
            // right of it (a heading set out over a list's labels and their
            // text) is no column's first line.
            if (!had && band_has && keeps && b == start + 1 &&
                (bands[b].y0 < bands[b - 1].y1 || heads_column_under(boxes, bands[b - 1], bands[b]))) {
                float bx0 = 1e9f, bx1 = -1e9f;
                band_extent(boxes, bands[b], bx0, bx1);
                close = std::any_of(bands[b - 1].items.begin(), bands[b - 1].items.end(), [&](int i) {
                    return boxes[size_t(i)].x0 < bx0 - kGutterInset ||
                           boxes[size_t(i)].x1 > bx1 + kGutterInset;
                });
            }
            // Columns do not reach over a wide white stretch across them
            // (an address block's last lines over a table's head).
            close = close || bands[b].y0 - bands[b - 1].y1 > max_lead;
        }
        // The same line at the foot of text across the page (a lead over
        // the columns) starts the columns too, when it stands right of
        // the first: the first column's text keeps its top margin, the
        // next one's does not.
        if (close && b < bands.size() && b > start + 1 && bands[b - 1].items.size() == 1 &&
            bands[b].y0 < bands[b - 1].y1 &&
            gutters_in(zone_free, zx0, zx1, min_gutter, kGutterInset).empty()) {
            const std::vector<interval> band_free = free_intervals(boxes, bands[b].items, lo, hi);
            float ex0 = 1e9f, ex1 = -1e9f;
            band_extent(boxes, bands[b - 1], ex0, ex1);
            band_extent(boxes, bands[b], ex0, ex1);
            const std::vector<interval> gut = gutters_in(band_free, ex0, ex1, min_gutter, kGutterInset);
            std::vector<interval> lone_free =
                intersect(free_intervals(boxes, bands[b - 1].items, lo, hi), band_free);
            if (!gut.empty() && boxes[bands[b - 1].items[0]].x0 >= gut[0].b &&
                !gutters_in(lone_free, ex0, ex1, min_gutter, kGutterInset).empty()) {
                zones.push_back({start, b - 1, zone_gutters(boxes, bands, start, b - 1, lo, hi, min_gutter)});
                start = b - 1;
                zone_free = std::move(lone_free);
                zx0 = ex0;
                zx1 = ex1;
                continue;
            }
        }
        if (close) {
            zones.push_back({start, b, gutters_in(zone_free, zx0, zx1, min_gutter, kGutterInset)});
            if (b == bands.size()) break;
            start = b;
            zone_free = free_intervals(boxes, bands[b].items, lo, hi);
            zx0 = 1e9f;
            zx1 = -1e9f;
            band_extent(boxes, bands[b], zx0, zx1);
        } else {
            zone_free = std::move(next_free);
            zx0 = nx0;
            zx1 = nx1;
        }
    }
    return zones;
}

// The gutters of the bands [from, to) on their own.
std::vector<interval> zone_gutters(const std::vector<rect>& boxes, const std::vector<band>& bands,
                                   size_t from, size_t to, float lo, float hi, float min_gutter) {
    std::vector<interval> left = free_intervals(boxes, bands[from].items, lo, hi);
    float x0 = 1e9f, x1 = -1e9f;
    for (size_t a = from; a < to; a++) {
        if (a > from) left = intersect(left, free_intervals(boxes, bands[a].items, lo, hi));
        band_extent(boxes, bands[a], x0, x1);
    }
    return gutters_in(left, x0, x1, min_gutter, kGutterInset);
}

// Whether band `at` is a rule across the whole of bands [from, to) that
// stands right under them, within `reach` of their foot.
bool ruled_under(const std::vector<rect>& boxes, const std::vector<band>& bands, size_t from, size_t to,
                 size_t at, float reach) {
    if (at >= bands.size() || bands[at].y0 - bands[to - 1].y1 > reach) return false;
    float x0 = 1e9f, x1 = -1e9f;
    for (size_t a = from; a < to; a++) band_extent(boxes, bands[a], x0, x1);
    float rx0 = 1e9f, rx1 = -1e9f;
    band_extent(boxes, bands[at], rx0, rx1);
    const bool thin = std::all_of(bands[at].items.begin(), bands[at].items.end(),
                                  [&](int i) { return boxes[size_t(i)].height() <= kRuleHeight * reach; });
    return thin && rx0 <= x0 + reach && rx1 >= x1 - reach;
}

// A row or two below a clear gap across every column of a zone (a caption
// over the table that follows, a page number under the columns) reads
// after the columns, not as the tail of the one it happens to stand in.
// A row of larger text over a rule across every column (a section's
// heading over its rule, the next section's columns under it) heads what
// follows the columns under a narrower gap. A zone of three rows loses
// one so: the two left over it read row by row, as two blocks of two
// lines side by side do (signatures over a certificate's number).
void detach_tails(const std::vector<rect>& boxes, const std::vector<band>& bands, float lo, float hi,
                  float min_gutter, std::vector<zone>& zones) {
    for (size_t zi = 0; zi < zones.size(); zi++) {
        zone& z = zones[zi];
        if (z.gut.empty() || z.to - z.from < kTailZoneMinRows) continue;
        for (size_t k = 1; k <= kTailMaxRows && z.to - k >= z.from + kTailZoneMinRows - 1; k++) {
            size_t b = z.to - k;
            float bottom = -1e9f, tallest = 0;
            for (size_t a = z.from; a < b; a++) bottom = std::max(bottom, bands[a].y1);
            for (size_t a = b; a < z.to; a++) tallest = std::max(tallest, bands[a].y1 - bands[a].y0);
            std::vector<float> heights;
            for (size_t a = z.from; a < b; a++) heights.push_back(bands[a].y1 - bands[a].y0);
            std::nth_element(heights.begin(), heights.begin() + long(heights.size() / 2), heights.end());
            const bool heading = tallest > (1 + kSizeChange) * heights[heights.size() / 2];
            const float gap =
                heading && ruled_under(boxes, bands, z.from, z.to, z.to, tallest) ? kRuledTailGap : kTailGap;
            // Rows set as far apart all down the zone (a worksheet's sums
            // in two columns) show no gap over their last ones: those go on
            // in their columns.
            float widest = 0, foot = bands[z.from].y1;
            for (size_t a = z.from + 1; a < b; foot = std::max(foot, bands[a].y1), a++)
                widest = std::max(widest, bands[a].y0 - foot);
            if (bands[b].y0 - bottom > gap * tallest && tallest > 0 &&
                bands[b].y0 - bottom > kTailOutstands * widest) {
                zone tail{b, z.to, {}};
                z.to = b;
                // The gutters of what is left: the rows cut off may have
                // stood inside one.
                z.gut = zone_gutters(boxes, bands, z.from, z.to, lo, hi, min_gutter);
                zones.insert(zones.begin() + long(zi) + 1, tail);
                break;
            }
        }
    }
}

// The column of zone z that box i stands in, by its centre.
size_t zone_column(const zone& z, const std::vector<rect>& boxes, int i) {
    size_t c = 0;
    while (c < z.gut.size() && boxes[i].cx() > z.gut[c].a) c++;
    return c;
}

// The column each band of zone z keeps to, from its end up while one
// does; past the zone's columns for the bands above.
std::vector<size_t> columns_kept_to_end(const zone& z, const std::vector<rect>& boxes,
                                        const std::vector<band>& bands) {
    const size_t n = z.gut.size() + 1;
    std::vector<size_t> only(z.to - z.from, n);
    for (size_t b = z.to; b-- > z.from;) {
        size_t c = zone_column(z, boxes, bands[b].items.front());
        for (int i : bands[b].items)
            if (zone_column(z, boxes, i) != c) c = n;
        if (c == n || (b + 1 < z.to && only[b + 1 - z.from] != c)) break;
        only[b - z.from] = c;
    }
    return only;
}

// The widest white between items of `items` one under the next, by their
// tops; negative when none parts them.
float widest_lead(const std::vector<rect>& boxes, std::vector<int> items) {
    std::sort(items.begin(), items.end(), [&](int a, int b) { return boxes[a].y0 < boxes[b].y0; });
    float widest = -1e9f, foot = 1e9f;
    for (size_t k = 0; k < items.size(); k++) {
        const rect& r = boxes[items[k]];
        if (k > 0) widest = std::max(widest, r.y0 - foot);
        foot = k > 0 ? std::max(foot, r.y1) : r.y1;
    }
    return widest;
}

// Text under a white across a zone's columns that stands out from every
// other white in the zone, running on in one column alone after the
// others ended over it (an invoice's title and addresses under the
// sender's block set beside its logo), reads after the columns as a zone
// of its own: it is no column's text. So does such text under a narrower
// white, one that stands out from the whites over it only, when it reaches
// out past that column's lines over it into the white that parted them
// from the column beside (a letter's subject and salutation under its
// addressee's block, the date and reference block beside that ended
// higher): a column's text keeps to its measure.
void detach_run_on(const std::vector<rect>& boxes, const std::vector<band>& bands, float lo, float hi,
                   float min_gutter, float line, std::vector<zone>& zones) {
    for (size_t zi = 0; zi < zones.size(); zi++) {
        zone& z = zones[zi];
        if (z.gut.empty()) continue;
        const std::vector<size_t> only = columns_kept_to_end(z, boxes, bands);
        size_t b = z.to;
        while (b > z.from + 1 && only[b - 1 - z.from] <= z.gut.size()) b--;
        if (b == z.to) continue;
        // The white over each band, the widest over the run-on text.
        std::vector<float> white(z.to - z.from, 0);
        float foot = bands[z.from].y1, lead = -1e9f;
        size_t at = z.to;
        for (size_t k = z.from + 1; k < z.to; foot = std::max(foot, bands[k].y1), k++) {
            white[k - z.from] = bands[k].y0 - foot;
            if (k >= b && white[k - z.from] > lead) {
                lead = white[k - z.from];
                at = k;
            }
        }
        if (at == z.to) continue;
        float others = 0;
        for (size_t k = z.from + 1; k < z.to; k++)
            if (k != at) others = std::max(others, white[k - z.from]);
        const size_t c = only[b - z.from];
        // The widest white between the lines of each column over it, and
        // how many lines the run-on column holds there.
        std::vector<std::vector<int>> held(z.gut.size() + 1);
        for (size_t k = z.from; k < at; k++)
            for (int i : bands[k].items) held[zone_column(z, boxes, i)].push_back(i);
        float over = -1e9f;
        for (const std::vector<int>& col : held) over = std::max(over, widest_lead(boxes, col));
        float cx0 = 1e9f, cx1 = -1e9f, tx0 = 1e9f, tx1 = -1e9f;
        for (size_t k = z.from; k < z.to; k++)
            for (int i : bands[k].items)
                if (k >= at) {
                    tx0 = std::min(tx0, boxes[i].x0);
                    tx1 = std::max(tx1, boxes[i].x1);
                } else if (zone_column(z, boxes, i) == c) {
                    cx0 = std::min(cx0, boxes[i].x0);
                    cx1 = std::max(cx1, boxes[i].x1);
                }
        const bool reaches_out = (c < z.gut.size() && tx1 > cx1 + line) || (c > 0 && tx0 < cx0 - line);
        const bool apart = lead >= kRunOnLeadLines * line && lead >= kLeadOutstands * others;
        // (The blocks' own whites, two rows at least, tell the lead.)
        const bool reaching = !apart && reaches_out && held[c].size() >= 2 && lead >= kHeadUnderLead * line &&
                              lead >= kLeadOutstands * over;
        if (!apart && !reaching) continue;
        zone tail{at, z.to, zone_gutters(boxes, bands, at, z.to, lo, hi, min_gutter)};
        // What reaches out is set across the columns.
        for (size_t k = z.from; k < at && reaching; k++) band_extent(boxes, bands[k], tail.x0, tail.x1);
        z.to = at;
        z.gut = zone_gutters(boxes, bands, z.from, z.to, lo, hi, min_gutter);
        zones.insert(zones.begin() + long(zi) + 1, tail);
    }
}

// The rows of text bands [from, to) run down. A band with a table in it
// holds as many rows as the table is lines tall (tables side by side, a
// cheat sheet's columns each a table of its rows, make one band, yet run
// down many rows); counted `beside_figures`, one with a tall, wide item
// (a picture with lines beside it, not a bracket round a formula's parts)
// as many as the lines beside it make. A row of rules alone (a
// signature's line over its label) is no row of its own.
size_t text_rows(const std::vector<rect>& boxes, const std::vector<char>& fixed,
                 const std::vector<band>& bands, size_t from, size_t to, float line, bool beside_figures) {
    size_t n = 0;
    for (size_t b = from; b < to; b++) {
        size_t rows = 0;
        std::vector<rect> tall;
        std::vector<int> rest;
        for (int i : bands[b].items) {
            const rect& r = boxes[size_t(i)];
            if (r.height() <= kRuleHeight * line) continue;
            const bool table = size_t(i) < fixed.size() && (fixed[size_t(i)] & kTableBox);
            rows = std::max(rows, table ? std::max<size_t>(1, size_t(r.height() / line)) : size_t(1));
            if (table) continue;
            if (beside_figures && r.height() > kTallItem * line && r.width() > kTallItem * line)
                tall.push_back(r);
            else
                rest.push_back(i);
        }
        // (Labels over a figure are no rows beside it.)
        std::vector<int> beside;
        for (int i : rest)
            if (std::none_of(tall.begin(), tall.end(), [&](const rect& t) {
                    return std::min(t.x1, boxes[size_t(i)].x1) > std::max(t.x0, boxes[size_t(i)].x0);
                }))
                beside.push_back(i);
        // They are lines of words on one side of the figures, a column
        // beside them (a diagram's labels are short, and stand round it).
        const auto one_side = [&](bool right) {
            return std::all_of(beside.begin(), beside.end(), [&](int i) {
                if (boxes[size_t(i)].width() <= kTallItem * line) return false;
                return std::all_of(tall.begin(), tall.end(), [&](const rect& t) {
                    return right ? boxes[size_t(i)].x0 >= t.x1 : boxes[size_t(i)].x1 <= t.x0;
                });
            });
        };
        if (!tall.empty() && beside.size() > 1 && (one_side(true) || one_side(false)))
            rows = std::max(rows, make_bands(boxes, beside).size());
        n += rows;
    }
    return n;
}

// A heading under columns over what follows them (a section's title over
// its table where the page goes back to one column): the zone's last row
// or two stand in its first column alone, under the foot of every other
// column, and nearer to what follows than to that column's text over
// them, with a heading's white over them. They head what follows, across
// the columns, not the column's foot.
void detach_heads_under(const std::vector<rect>& boxes, const std::vector<char>& fixed,
                        const std::vector<band>& bands, float line, std::vector<zone>& zones) {
    for (size_t zi = 0; zi + 1 < zones.size(); zi++) {
        zone& z = zones[zi];
        if (z.gut.empty() || z.to >= bands.size() ||
            text_rows(boxes, fixed, bands, z.from, z.to, line, true) <= kGutterMinRows)
            continue;
        float others = -1e9f;  // the foot of the columns right of the first
        for (size_t a = z.from; a < z.to; a++)
            for (int i : bands[a].items)
                if (zone_column(z, boxes, i) > 0) others = std::max(others, boxes[i].y1);
        if (others < -1e8f) continue;
        const float under = bands[z.to].y0 - bands[z.to - 1].y1;
        if (under < 0) continue;
        for (size_t t = z.to - 1;
             t > z.from && text_rows(boxes, fixed, bands, z.from, t, line, true) >= kGutterMinRows &&
             z.to - t <= kHeadUnderRows;
             t--) {
            if (bands[t].y0 < others || std::any_of(bands[t].items.begin(), bands[t].items.end(),
                                                    [&](int i) { return zone_column(z, boxes, i) > 0; }))
                break;
            const float over = bands[t].y0 - bands[t - 1].y1;
            if (over < kHeadUnderLead * line || over <= under + kHeadUnderCloser) continue;
            zone rest{t, z.to, {}};
            for (size_t a = z.from; a < t; a++) band_extent(boxes, bands[a], rest.x0, rest.x1);
            z.to = t;
            // (The columns keep the rows they were judged to run down.)
            z.beside_figures = true;
            zones.insert(zones.begin() + long(zi) + 1, rest);
            break;
        }
    }
}

// Lines under a white lead across every column of a zone, where the
// columns end level (each within a line or so of the lowest), that keep
// to one column down to the zone's end, and are no running text of it
// (short lines, or one reaching past its edge into the gutter: a list set
// across the page under balanced columns), read after the columns rather
// than at the foot of the column they happen to stand in. The lead must
// stand out: wider than any white between the lines above it in that
// column or between the lines under it. Text going on in the column under
// a paragraph's gap, or one column running on alone under where the
// others ended, stays in it.
void detach_under_columns(const std::vector<rect>& boxes, const std::vector<band>& bands, float line,
                          std::vector<zone>& zones) {
    for (size_t zi = 0; zi < zones.size(); zi++) {
        zone& z = zones[zi];
        if (z.gut.empty()) continue;
        const size_t n = z.gut.size() + 1;
        auto column = [&](int i) { return zone_column(z, boxes, i); };
        const std::vector<size_t> only = columns_kept_to_end(z, boxes, bands);
        float foot = -1e9f;
        for (size_t b = z.from; b < z.to; foot = std::max(foot, bands[b].y1), b++) {
            const float lead = bands[b].y0 - foot;
            if (b < z.from + kGutterMinRows || only[b - z.from] == n || lead < kUnderLeadLines * line)
                continue;
            const size_t c = only[b - z.from];
            std::vector<float> top(n, 1e9f), bottom(n, -1e9f);
            std::vector<size_t> rows(n, 0);
            std::vector<int> above, under;
            float x0 = 1e9f, x1 = -1e9f;
            for (size_t a = z.from; a < b; a++) {
                std::vector<char> in(n, 0);
                for (int i : bands[a].items) {
                    const size_t k = column(i);
                    top[k] = std::min(top[k], boxes[i].y0);
                    bottom[k] = std::max(bottom[k], boxes[i].y1);
                    in[k] = 1;
                    if (k != c) continue;
                    x0 = std::min(x0, boxes[i].x0);
                    x1 = std::max(x1, boxes[i].x1);
                }
                for (size_t k = 0; k < n; k++) rows[k] += in[k];
            }
            // The column's lines beside the others (a heading over it and
            // the white under that aside).
            const float beside = *std::max_element(top.begin(), top.end());
            for (size_t a = z.from; a < b; a++)
                for (int i : bands[a].items)
                    if (column(i) == c && boxes[i].y1 > beside) above.push_back(i);
            // Columns that run down rows enough and end level.
            bool level = true;
            for (size_t k = 0; k < n; k++)
                level = level && rows[k] >= kGutterMinRows && bottom[k] >= foot - kLevelEndLines * line;
            if (!level || x1 <= x0) continue;
            size_t full = 0;
            bool past = false;
            for (size_t a = b; a < z.to; a++)
                for (int i : bands[a].items) {
                    under.push_back(i);
                    if (boxes[i].x1 >= x0 + kFullLine * (x1 - x0)) full++;
                    past = past || boxes[i].x1 > x1 + kPastEdgeLines * line;
                }
            const float clear = lead - kLeadStandsOut * line;
            if ((!past && 2 * full >= under.size()) || widest_lead(boxes, above) > clear ||
                widest_lead(boxes, under) > clear)
                continue;
            // What stays keeps its gutters: fewer rows leave them no
            // narrower. What leaves is set across the columns.
            zone rest{b, z.to, {}};
            for (size_t a = z.from; a < b; a++) band_extent(boxes, bands[a], rest.x0, rest.x1);
            z.to = b;
            zones.insert(zones.begin() + long(zi) + 1, rest);
            break;
        }
    }
}

// Whether zone z's first row has pieces wholly left and wholly right of
// all that stands under it, and between them pieces set in from both
// edges of that: labels across a form's row of boxes over small print
// centred under the middle one. A paragraph's first line, with a note in
// each margin, is flush with the lines under it at one edge at least.
bool flanked_row(const std::vector<rect>& boxes, const std::vector<band>& bands, const zone& z) {
    float ux0 = 1e9f, ux1 = -1e9f;
    for (size_t b = z.from + 1; b < z.to; b++) band_extent(boxes, bands[b], ux0, ux1);
    bool left = false, right = false, inside = false;
    for (int i : bands[z.from].items) {
        const rect& r = boxes[i];
        if (r.x1 <= ux0)
            left = true;
        else if (r.x0 >= ux1)
            right = true;
        else if (r.x0 > ux0 + kAlignTolerance && r.x1 < ux1 - kAlignTolerance)
            inside = true;
        else
            return false;
    }
    return left && right && inside;
}

// A zone's first row holding all that its right-hand columns hold (a
// running head's title on the left, its address on the right, over a list
// that keeps to the left) is a row read across, not the top of a column
// read after the other: it leaves the zone, which starts again under it.
// So does a row that flanks what stands under it (flanked_row). A tall
// first band (text beside a figure) is no such row.
void detach_heads(const std::vector<rect>& boxes, const std::vector<band>& bands, float lo, float hi,
                  float min_gutter, float line, std::vector<zone>& zones) {
    for (size_t zi = 0; zi < zones.size(); zi++) {
        zone& z = zones[zi];
        if (z.gut.empty() || z.to - z.from < 2) continue;
        const band& head = bands[z.from];
        if (head.y1 - head.y0 > kHeadRowLines * line) continue;
        std::vector<bool> below(z.gut.size() + 1, false), in_head(z.gut.size() + 1, false);
        auto column = [&](int i) { return zone_column(z, boxes, i); };
        for (int i : head.items) in_head[column(i)] = true;
        for (size_t b = z.from + 1; b < z.to; b++)
            for (int i : bands[b].items) below[column(i)] = true;
        // The lone columns stand right of every column that goes on (a
        // note in the left margin beside a paragraph's first line, a
        // label over a column of names on the right, keep their column),
        // and a clear gap parts the row from what follows.
        size_t first_lone = below.size(), last_on = below.size();
        for (size_t c = 0; c < below.size(); c++) {
            if (in_head[c] && !below[c] && first_lone == below.size()) first_lone = c;
            if (below[c]) last_on = c;
        }
        if (!flanked_row(boxes, bands, z) &&
            (first_lone == below.size() || last_on == below.size() || last_on > first_lone ||
             bands[z.from + 1].y0 - head.y1 < kHeadGapLines * line))
            continue;
        zone rest{z.from + 1, z.to, zone_gutters(boxes, bands, z.from + 1, z.to, lo, hi, min_gutter)};
        z.to = z.from + 1;
        z.gut.clear();
        zones.insert(zones.begin() + long(zi) + 1, rest);
    }
}

// Whether band b reads across the gutters `gut` as one row: a row of
// pieces spread out on both sides of a gutter no less than across it (a
// form's choices, each after its box, the gutter one of the spaces
// between them). A column's line would not stand apart within itself
// wider than from the column beside it.
bool row_across(const std::vector<rect>& boxes, const band& b, const std::vector<interval>& gut) {
    std::vector<rect> row;
    for (int i : b.items) row.push_back(boxes[size_t(i)]);
    std::sort(row.begin(), row.end(), [](const rect& x, const rect& y) { return x.x0 < y.x0; });
    for (const interval& g : gut) {
        float left = -1, right = -1, across = -1, reach = -1e9f;
        for (size_t k = 0; k < row.size(); k++) {
            if (k > 0) {
                const float gap = row[k].x0 - reach;
                if (row[k].x1 <= g.a)
                    left = std::max(left, gap);
                else if (reach <= g.a && row[k].x0 >= g.b)
                    across = gap;
                else if (reach >= g.b)
                    right = std::max(right, gap);
            }
            reach = std::max(reach, row[k].x1);
        }
        if (across <= 0 || left < across || right < across) return false;
    }
    return true;
}

// A zone's first row that reads across its gutters (row_across) is no
// head of its columns: read down them, its pieces right of a gutter would
// follow the text under the row's left part (a form's last choices came
// after the signature line under them). It leaves the zone, which keeps
// the gutters of the rows under it.
void detach_rows_across(const std::vector<rect>& boxes, const std::vector<band>& bands, float lo, float hi,
                        float min_gutter, std::vector<zone>& zones) {
    for (size_t zi = 0; zi < zones.size(); zi++) {
        zone& z = zones[zi];
        if (z.gut.empty() || z.to - z.from < 2 || !row_across(boxes, bands[z.from], z.gut)) continue;
        zone rest{z.from + 1, z.to, zone_gutters(boxes, bands, z.from + 1, z.to, lo, hi, min_gutter)};
        z.to = z.from + 1;
        z.gut.clear();
        zones.insert(zones.begin() + long(zi) + 1, rest);
    }
}

float median_height(const std::vector<rect>& boxes, const std::vector<int>& items) {
    std::vector<float> heights;
    for (int i : items) heights.push_back(boxes[i].height());
    std::nth_element(heights.begin(), heights.begin() + long(heights.size() / 2), heights.end());
    return heights[heights.size() / 2];
}

// A strip too narrow to be a column (the bullets or numbers of a list
// beside their items) reads with the text next to it: the gutter between
// them goes. A heading alone on its row, set out left of the strip's
// pieces (a manual's "SEE ALSO" under its list's tags), widens it into no
// column: it reads in its row as well.
void drop_narrow_strips(const std::vector<rect>& boxes, const std::vector<band>& bands,
                        const std::vector<int>& items, std::vector<zone>& zones) {
    const float line = median_height(boxes, items);
    float narrow = std::max(kStripMinWidth, kStripLineHeights * line);
    for (zone& z : zones) {
        // The width of what each column holds, by the items' centres (as
        // the columns are cut); the narrowest too-narrow one goes first.
        while (!z.gut.empty()) {
            auto column = [&](int i) { return zone_column(z, boxes, i); };
            // Whether band b holds one column's pieces alone.
            auto alone = [&](size_t b) {
                return std::all_of(bands[b].items.begin(), bands[b].items.end(),
                                   [&](int i) { return column(i) == column(bands[b].items.front()); });
            };
            std::vector<float> c0(z.gut.size() + 1, 1e9f), c1(z.gut.size() + 1, -1e9f),
                shared_x0(z.gut.size() + 1, 1e9f);
            for (size_t b = z.from; b < z.to; b++)
                if (!alone(b))
                    for (int i : bands[b].items)
                        shared_x0[column(i)] = std::min(shared_x0[column(i)], boxes[i].x0);
            for (size_t b = z.from; b < z.to; b++)
                for (int i : bands[b].items) {
                    const size_t c = column(i);
                    if (alone(b) && shared_x0[c] < 1e9f && boxes[i].x0 < shared_x0[c] - line) continue;
                    c0[c] = std::min(c0[c], boxes[i].x0);
                    c1[c] = std::max(c1[c], boxes[i].x1);
                }
            size_t worst = c0.size();
            float worst_w = narrow;
            for (size_t c = 0; c < c0.size(); c++) {
                float w = c1[c] >= c0[c] ? c1[c] - c0[c] : 0;
                if (w < worst_w) {
                    worst_w = w;
                    worst = c;
                }
            }
            if (worst == c0.size()) break;
            z.gut.erase(z.gut.begin() + long(worst < z.gut.size() ? worst : worst - 1));
        }
    }
}

// Whether a row outside zone z runs from about x0 to end flush at x1:
// the text's measure ends there, so a piece ending there stands inside it
// (an entry's date at the text's right edge, like the dates of the entries
// over it), not out in a margin.
bool measure_ends_at(const std::vector<rect>& boxes, const std::vector<band>& bands, const zone& z, float x0,
                     float x1) {
    for (size_t b = 0; b < bands.size(); b++) {
        if (b >= z.from && b < z.to) continue;
        float bx0 = 1e9f, bx1 = -1e9f;
        band_extent(boxes, bands[b], bx0, bx1);
        if (bx0 <= x0 + kAlignTolerance && std::fabs(bx1 - x1) <= kAlignTolerance) return true;
    }
    return false;
}

// The furthest the lines outside zone `z` that start at `x0` (or left of
// it) reach right, and how many there are: the text's measure, which
// ragged lines fall short of.
std::pair<float, size_t> measure_outside(const std::vector<rect>& boxes, const std::vector<band>& bands,
                                         const zone& z, float x0) {
    float reach = -1e9f;
    size_t n = 0;
    for (size_t b = 0; b < bands.size(); b++) {
        if (b >= z.from && b < z.to) continue;
        float bx0 = 1e9f, bx1 = -1e9f;
        band_extent(boxes, bands[b], bx0, bx1);
        if (bx0 > x0 + kAlignTolerance) continue;
        reach = std::max(reach, bx1);
        n++;
    }
    return {reach, n};
}

// A column whose every piece ends a row of the columns left of it, all
// set flush right at one edge and never two on neighbouring rows (the
// dates on the title line of each entry of a CV, set at a right tab stop)
// unless each is a displayed equation's number (equations set one under
// another, their numbers flush or not) or the rows stand apart by white
// of their own and the pieces start wherever their lengths leave them (an
// order of service's items, each with its hymn or its reader flush right,
// one such item under another; a second reading set flush right under
// the first, alone on its row), is no column: each piece reads
// with its row, where a tab parts it from the row's text. A column of
// text runs down row after row; notes in a margin end where their words
// do. A lone piece does so only
// level with the zone's first row, a short one from the text's left edge
// with longer lines under it (an entry's title and date, where the zone
// ends under the entry's first lines), a long one from that edge, set
// at a tab stop further off than a line's height, over shorter lines only
// (a letterhead's name and its document's title over the address: no
// paragraph's lines fall short of its first line's end so) or ending at
// the text's measure, as
// a row outside the zone does (the last entry's date, short lines under
// it), or no further from its row than the row's own pieces stand apart
// (the last of a row of choices, each after its box): beside a
// paragraph's first line it is a note in the margin, beside a row set in
// a label under a form's field, and a piece rows tall part of a formula.
void drop_row_ends(const std::vector<rect>& boxes, const std::vector<char>& fixed,
                   const std::vector<band>& bands, float line, std::vector<zone>& zones) {
    auto numbered = [&](int i) {
        return size_t(i) < fixed.size() && (fixed[size_t(i)] & kEquationNumberBox);
    };
    for (zone& z : zones) {
        for (size_t c = z.gut.size(); c >= 1; c--) {
            auto column = [&](int i) { return zone_column(z, boxes, i); };
            // (Whether the column holds equations' numbers alone, or three
            // pieces or more no wider than a page number: a price list's
            // figures, a form's amounts, flush right on row after row.)
            bool numbers = true, figures = true;
            size_t held = 0;
            for (size_t b = z.from; b < z.to; b++)
                for (int i : bands[b].items)
                    if (column(i) == c) {
                        numbers = numbers && numbered(i);
                        figures = figures && boxes[i].width() <= kPageNumberLines * line;
                        held++;
                    }
            figures = figures && held >= kFigureRows;
            // (Text set at a right tab stop starts wherever its length
            // leaves it; a column's lines keep their left edge.)
            float x0_lo = 1e9f, x0_hi = -1e9f, tallest = 0;
            for (size_t b = z.from; b < z.to; b++)
                for (int i : bands[b].items)
                    if (column(i) == c) {
                        x0_lo = std::min(x0_lo, boxes[i].x0);
                        x0_hi = std::max(x0_hi, boxes[i].x0);
                        tallest = std::max(tallest, boxes[i].height());
                    }
            const bool ragged = x0_hi - x0_lo >= kRaggedLeftEm * tallest;
            size_t pieces = 0, last = 0, rowed = 0;
            float x1_lo = 1e9f, x1_hi = -1e9f;
            bool ends = true;
            for (size_t b = z.from; b < z.to && ends; b++) {
                bool here = false, left = false, right = false;
                for (int i : bands[b].items) {
                    const size_t k = column(i);
                    if (k == c) {
                        here = true;
                        x1_lo = std::min(x1_lo, boxes[i].x1);
                        x1_hi = std::max(x1_hi, boxes[i].x1);
                    } else if (k < c)
                        left = true;
                    else
                        right = true;
                }
                if (!here) continue;
                const bool apart = ragged && pieces > 0 && b == last + 1 &&
                                   bands[b].y0 - bands[last].y1 >= kRowsApartLines * line;
                // (A piece alone on its row, off the rows of the others, is
                // a row of its own: a psalm's Latin title flush right under
                // its number, under the running head's right end.)
                const bool alone = !left && !right && (pieces == 0 || b > last + 1);
                ends =
                    (left || apart || alone) && (pieces == 0 || b > last + 1 || apart || numbers || figures);
                rowed += left ? 1 : 0;
                last = b;
                pieces++;
            }
            ends = ends && rowed > 0;
            bool title_row = pieces == 1 && last == z.from;
            // (The lone piece may come with its box: the column's first edge.)
            bool row_item = false;
            if (pieces == 1 && ends) {
                std::vector<rect> row;
                float from = 1e9f;
                for (int i : bands[last].items) {
                    if (column(i) < c)
                        row.push_back(boxes[i]);
                    else if (column(i) == c)
                        from = std::min(from, boxes[i].x0);
                }
                std::sort(row.begin(), row.end(), [](const rect& a, const rect& b) { return a.x0 < b.x0; });
                float widest = -1, reach = -1e9f;
                for (size_t k = 0; k < row.size(); k++) {
                    if (k > 0) widest = std::max(widest, row[k].x0 - reach);
                    reach = std::max(reach, row[k].x1);
                }
                row_item = widest > 0 && from - reach <= widest + kAlignTolerance;
                // The last word of a justified line, its space stretched to
                // the measure's end: within a line's height of its row, and
                // ending where rows outside the zone that start with this
                // one end (a note in the margin stands past the measure).
                row_item = row_item || (!row.empty() && from - reach <= line &&
                                        measure_ends_at(boxes, bands, z, row.front().x0, x1_hi));
            }
            if (title_row) {
                rect piece;
                for (int i : bands[z.from].items)
                    if (column(i) == c) piece = boxes[i];
                bool level = false;
                float x0 = 1e9f, row_x0 = 1e9f, row_x1 = -1e9f, under_x1 = -1e9f;
                for (size_t b = z.from; b < z.to; b++)
                    for (int i : bands[b].items) {
                        if (column(i) >= c) continue;
                        const rect& r = boxes[i];
                        x0 = std::min(x0, r.x0);
                        if (b > z.from) {
                            under_x1 = std::max(under_x1, r.x1);
                            continue;
                        }
                        row_x0 = std::min(row_x0, r.x0);
                        row_x1 = std::max(row_x1, r.x1);
                        const float h = std::max(kLeastHeight, std::max(piece.height(), r.height()));
                        level =
                            level || std::min(piece.y1, r.y1) - std::max(piece.y0, r.y0) >= kRowOverlap * h;
                    }
                // (Or it starts well inside the measure of the text
                // outside the zone and ends at its end or a little past it,
                // where ragged lines end short of the margin: a subtitle's
                // date flush right at the margin over a few short lines,
                // where a note in the margin stands clear of the measure.)
                const auto [measure, measured] = measure_outside(boxes, bands, z, row_x0);
                const bool margin_tab = measured >= kMeasureLines && piece.x0 < measure - line &&
                                        piece.x1 >= measure - kAlignTolerance &&
                                        piece.x1 <= measure + kRaggedShortfall * line;
                title_row = level && row_x0 <= x0 + kAlignTolerance &&
                            (under_x1 - row_x1 >= kShortLine * (under_x1 - x0) ||
                             (row_x1 - under_x1 >= kShortLine * (row_x1 - x0) && piece.x0 - row_x1 > line) ||
                             measure_ends_at(boxes, bands, z, row_x0, piece.x1) || margin_tab);
            }
            const bool enough = pieces >= kRowEndsMin || title_row;
            // (Equations' numbers need not share an edge: one set in a
            // framed theorem stands in from those outside the frame.)
            const bool flush = x1_hi - x1_lo <= kAlignTolerance || numbers;
            if (ends && ((enough && flush) || row_item)) z.gut.erase(z.gut.begin() + long(c - 1));
        }
    }
}

// The ends of contents rows: in each row, leader dots each standing on
// its own, evenly set, up to a page number, or the number alone, all flush
// right at one edge, each row's entry left of them. A short entry's dots
// start past where a longer one's text ends, so a few rows may have white
// running down between entries and numbers; read as a column, the numbers
// would follow all the entries. One row's dots at least tell the list.
void drop_leader_ends(const std::vector<rect>& boxes, const std::vector<band>& bands, float line,
                      std::vector<zone>& zones) {
    for (zone& z : zones) {
        for (size_t c = z.gut.size(); c >= 1; c--) {
            auto column = [&](int i) { return zone_column(z, boxes, i); };
            float x1_lo = 1e9f, x1_hi = -1e9f;
            bool rows = true, dotted = false;
            for (size_t b = z.from; b < z.to && rows; b++) {
                std::vector<rect> end;
                bool entry = false;
                for (int i : bands[b].items) {
                    if (column(i) >= c)
                        end.push_back(boxes[i]);
                    else
                        entry = true;
                }
                if (!entry || end.empty()) {
                    rows = false;
                    break;
                }
                std::sort(end.begin(), end.end(), [](const rect& p, const rect& q) { return p.x0 < q.x0; });
                const rect& number = end.back();
                x1_lo = std::min(x1_lo, number.x1);
                x1_hi = std::max(x1_hi, number.x1);
                const size_t dots = end.size() - 1;
                if (number.width() > kPageNumberLines * line || (dots > 0 && dots < kLoneDots)) {
                    rows = false;
                    break;
                }
                float step_lo = 1e9f, step_hi = -1e9f;
                for (size_t k = 0; k < dots; k++) {
                    rows = rows && end[k].width() <= kLoneDotLines * line;
                    if (k == 0) continue;
                    step_lo = std::min(step_lo, end[k].x0 - end[k - 1].x0);
                    step_hi = std::max(step_hi, end[k].x0 - end[k - 1].x0);
                }
                rows = rows && (dots == 0 || step_hi - step_lo <= kDotPitchSlack);
                dotted = dotted || dots > 0;
            }
            if (rows && dotted && x1_hi - x1_lo <= kAlignTolerance) z.gut.erase(z.gut.begin() + long(c - 1));
        }
    }
}

// A column whose pieces each open a block of the column right of it,
// level with the block's first row, all set flush left at one edge and
// never two on neighbouring rows (the dates before each entry of a CV, set
// in a column of their own), is no column either: each piece reads with
// its row, a tab parting it from the row's text, and the block's other
// rows follow it. The rows they open stand under more white than the
// zone's rows usually do: beside a line of running text a piece is a note
// in the margin. A heading alone on its row may stand among them, the
// first piece under it apart from it by that white.
void drop_row_labels(const std::vector<rect>& boxes, const std::vector<band>& bands, float line,
                     std::vector<zone>& zones) {
    for (zone& z : zones) {
        if (z.gut.empty() || z.to - z.from < kGutterMinRows) continue;
        std::vector<float> leads;
        for (size_t b = z.from + 1; b < z.to; b++) leads.push_back(bands[b].y0 - bands[b - 1].y1);
        // (The lead a block keeps between its own lines: where most blocks
        // hold one or two lines, the white between blocks is the median.)
        std::nth_element(leads.begin(), leads.begin() + long(leads.size() / 4), leads.end());
        const float opens = leads[leads.size() / 4] + kLeadStandsOut * line;
        for (size_t c = z.gut.size(); c-- > 0;) {
            auto column = [&](int i) { return zone_column(z, boxes, i); };
            size_t beside = 0, pieces = 0, last = 0;
            float x0_lo = 1e9f, x0_hi = -1e9f;
            bool labels = true, heading_over = false;
            for (size_t b = z.from; b < z.to && labels; b++) {
                bool right = false;
                float x0 = 1e9f;
                for (int i : bands[b].items) {
                    const size_t k = column(i);
                    if (k == c) x0 = std::min(x0, boxes[i].x0);
                    if (k == c + 1) right = true;
                }
                if (x0 == 1e9f) continue;
                // (A piece right under such a heading opens its block with
                // it, the white over the heading parting them from the rows
                // before: a glossary's letter over its first term.)
                const bool apart = b == z.from || bands[b].y0 - bands[b - 1].y1 >= opens ||
                                   (right && heading_over && last + 1 == b);
                labels = (pieces == 0 || b > last + 1 || apart) && (!right || apart);
                heading_over = !right && apart;
                if (right) {  // (a heading alone on its row stands where it will)
                    x0_lo = std::min(x0_lo, x0);
                    x0_hi = std::max(x0_hi, x0);
                }
                last = b;
                pieces++;
                beside += right ? 1 : 0;
            }
            // (One piece alone, opening the zone's first row beside a block
            // that wraps under it, is a term hanging before its text when
            // it is narrow beside that text: a single line of a column
            // beside another would fill its own column's width.)
            bool term = false;
            if (pieces == 1 && beside == 1) {
                float piece_x0 = 1e9f, piece_x1 = -1e9f, text_x0 = 1e9f, text_x1 = -1e9f;
                for (int i : bands[z.from].items)
                    if (column(i) == c) {
                        piece_x0 = std::min(piece_x0, boxes[i].x0);
                        piece_x1 = std::max(piece_x1, boxes[i].x1);
                    }
                for (size_t b = z.from; b < z.to; b++)
                    for (int i : bands[b].items)
                        if (column(i) == c + 1) {
                            text_x0 = std::min(text_x0, boxes[i].x0);
                            text_x1 = std::max(text_x1, boxes[i].x1);
                        }
                // It opens its text's block, white over both, and stands at
                // the page's margin, where text outside the zone starts too:
                // a note in the margin left of the text stands apart.
                const bool opens_block = z.from == 0 || bands[z.from].y0 - bands[z.from - 1].y1 >= opens;
                bool at_margin = false;
                for (size_t b = 0; b < bands.size() && !at_margin; b++)
                    if (b < z.from || b >= z.to)
                        for (int i : bands[b].items)
                            at_margin = at_margin || std::fabs(boxes[i].x0 - piece_x0) <= kAlignTolerance;
                // And the text wraps: each of its lines but the last runs
                // to its measure.
                bool wraps = true;
                for (size_t b = z.from; b + 1 < z.to; b++) {
                    float x1 = -1e9f;
                    for (int i : bands[b].items)
                        if (column(i) == c + 1) x1 = std::max(x1, boxes[i].x1);
                    wraps = wraps && x1 >= text_x1 - line;
                }
                term = piece_x1 > piece_x0 && piece_x1 - piece_x0 <= kTermShare * (text_x1 - text_x0) &&
                       opens_block && at_margin && wraps;
            }
            if (labels && (beside >= kRowEndsMin || term) && x0_hi - x0_lo <= kAlignTolerance)
                z.gut.erase(z.gut.begin() + long(c));
        }
    }
}

// Two columns beside each other on one row only, the first going on
// under it where the second has nothing and the second only under that
// (an option's tag beside its text, a heading under the tag, a table set
// in from the heading under it), are no columns: each row reads across,
// the tag with its text and the heading over the table.
void drop_one_row_beside(const std::vector<rect>& boxes, const std::vector<band>& bands,
                         std::vector<zone>& zones) {
    for (zone& z : zones) {
        if (z.gut.size() != 1) continue;
        size_t both = 0, left = 0, right = 0;
        bool ordered = true;
        for (size_t b = z.from; b < z.to; b++) {
            bool l = false, r = false;
            for (int i : bands[b].items) (zone_column(z, boxes, i) == 0 ? l : r) = true;
            if (l && r) {
                both++;
            } else if (l) {
                ordered = ordered && right == 0;
                left++;
            } else {
                right++;
            }
        }
        if (both == 1 && left > 0 && right > 0 && ordered) z.gut.clear();
    }
}

// A zone of lines in a fixed-pitch face whose white runs down between
// its lines' pieces is a listing's, not columns: comments set out right
// of their code, where a line of the listing runs on across the white
// right under or over the zone (a row whose comment stands nearer); a
// closing brace and the end of the picture under a line indented past
// them, where no row holds pieces either side of the white; a comment
// beside one row alone. It reads row by row. (Typewritten columns share
// their rows and end at a white.)
void drop_listing_gutters(const std::vector<rect>& boxes, const std::vector<char>& fixed,
                          const std::vector<band>& bands, float line, std::vector<zone>& zones) {
    auto is_fixed = [&](int i) { return size_t(i) < fixed.size() && (fixed[size_t(i)] & kFixedPitchBox); };
    for (zone& z : zones) {
        if (z.gut.empty()) continue;
        // (The text under the listing's last piece right of a white, left
        // of them all, is a heading and what follows it, in any face.)
        size_t last = z.from, beyond = 0;  // rows with pieces right of a white
        for (size_t b = z.from; b < z.to; b++) {
            const std::vector<int>& items = bands[b].items;
            if (std::none_of(items.begin(), items.end(), [&](int i) { return zone_column(z, boxes, i) > 0; }))
                continue;
            last = b + 1;
            beyond++;
        }
        bool listing = true, shared = false;
        float lead = 0;  // the widest white between the zone's rows
        for (size_t b = z.from; b < z.to && listing; b++) {
            const band& bd = bands[b];
            listing = b >= last || std::all_of(bd.items.begin(), bd.items.end(), is_fixed);
            shared = shared || std::any_of(bd.items.begin(), bd.items.end(), [&](int i) {
                         return zone_column(z, boxes, i) != zone_column(z, boxes, bd.items.front());
                     });
            if (b > z.from) lead = std::max(lead, bd.y0 - bands[b - 1].y1);
        }
        if (!listing) continue;
        // Band k holds a listing's line across every gutter of the zone,
        // no further from it than its rows stand apart.
        auto runs_across = [&](size_t k, float white) {
            const band& bd = bands[k];
            if (white > lead + kLeadStandsOut * line ||
                !std::all_of(bd.items.begin(), bd.items.end(), is_fixed))
                return false;
            return std::all_of(z.gut.begin(), z.gut.end(), [&](const interval& g) {
                return std::any_of(bd.items.begin(), bd.items.end(),
                                   [&](int i) { return boxes[i].x0 < g.a && boxes[i].x1 > g.b; });
            });
        };
        const bool across = (z.to < bands.size() && runs_across(z.to, bands[z.to].y0 - bands[z.to - 1].y1)) ||
                            (z.from > 0 && runs_across(z.from - 1, bands[z.from].y0 - bands[z.from - 1].y1));
        // Names left of the white, each level with a row of the text right
        // of it and all well narrower than that text's widest line, label
        // its rows (a setting's name before its value): typewritten columns
        // run to one measure.
        bool labels = z.gut.size() == 1;
        float names = 0, text = 0;  // the widest piece on each side
        for (size_t b = z.from; b < z.to && labels; b++) {
            bool left = false, right = false;
            for (int i : bands[b].items) {
                const bool l = zone_column(z, boxes, i) == 0;
                (l ? left : right) = true;
                (l ? names : text) = std::max(l ? names : text, boxes[i].width());
            }
            labels = !left || right;
        }
        labels = labels && names <= kListingNames * text;
        if (across || !shared || beyond < 2 || labels) z.gut.clear();
    }
}

// A gutter that lasts fewer than three rows is a wide word space or a
// short tabulation, not a column break: such zones read as one column
// together with their single-column neighbours (rows as text_rows counts
// them).
std::vector<zone> merge_short_gutters(const std::vector<rect>& boxes, const std::vector<char>& fixed,
                                      const std::vector<band>& bands, float line, std::vector<zone>& zones) {
    std::vector<zone> merged;
    for (zone& z : zones) {
        if (!z.gut.empty() &&
            text_rows(boxes, fixed, bands, z.from, z.to, line, z.beside_figures) < kGutterMinRows)
            z.gut.clear();
        if (!merged.empty() && merged.back().gut.empty() && z.gut.empty()) {
            merged.back().to = z.to;
            merged.back().x0 = std::min(merged.back().x0, z.x0);
            merged.back().x1 = std::max(merged.back().x1, z.x1);
        } else
            merged.push_back(std::move(z));
    }
    return merged;
}

// Text over one column of the zone under it (a CV's name and profile over
// its main column, the sidebar beside starting lower under a photo), that
// runs on into that column with no more white than a line's, flush with
// its edge, where no other column starts higher, is the column's head:
// the zone takes it. Read across the page over the columns, its last
// paragraph would be cut where the columns begin (over the first column
// too, where it reads in the same order).
void join_column_heads(const std::vector<rect>& boxes, const std::vector<band>& bands, float line,
                       std::vector<zone>& zones) {
    for (size_t zi = 0; zi + 1 < zones.size(); zi++) {
        const zone& head = zones[zi];
        zone& z = zones[zi + 1];
        if (!head.gut.empty() || z.gut.empty() || head.to - head.from < kGutterMinRows) continue;
        float hx0 = 1e9f, hx1 = -1e9f, foot = -1e9f;
        for (size_t b = head.from; b < head.to; b++) {
            band_extent(boxes, bands[b], hx0, hx1);
            foot = std::max(foot, bands[b].y1);
        }
        size_t c = 0;
        while (c < z.gut.size() && hx0 >= z.gut[c].b - kAlignTolerance) c++;
        if (c < z.gut.size() && hx1 > z.gut[c].a + kAlignTolerance) continue;
        std::vector<float> top(z.gut.size() + 1, 1e9f), left(z.gut.size() + 1, 1e9f);
        for (size_t b = z.from; b < z.to; b++)
            for (int i : bands[b].items) {
                size_t k = 0;
                while (k < z.gut.size() && boxes[i].cx() > z.gut[k].a) k++;
                top[k] = std::min(top[k], boxes[i].y0);
                left[k] = std::min(left[k], boxes[i].x0);
            }
        bool leads = true;
        for (size_t k = 0; k < top.size(); k++) leads = leads && top[k] >= top[c] - kAlignTolerance;
        if (!leads || top[c] - foot > kRunsOnLines * line || std::fabs(left[c] - hx0) > kAlignTolerance)
            continue;
        z.from = head.from;
        zones.erase(zones.begin() + long(zi));
    }
}

// Whether zone q, between the zones of columns a over it and b under it,
// is a pull quote set across those columns, inside one of the page's
// columns (a column beside runs on past it): short, its text set in from
// both edges of [lo, hi], with rules at most beside, and the columns over
// and under it the same.
bool pull_quote(const std::vector<rect>& boxes, const std::vector<band>& bands, const zone& a, const zone& q,
                const zone& b, float lo, float hi, float line) {
    if (a.gut.empty() || !q.gut.empty() || a.gut.size() != b.gut.size()) return false;
    for (size_t k = 0; k < a.gut.size(); k++)
        if (std::min(a.gut[k].b, b.gut[k].b) <= std::max(a.gut[k].a, b.gut[k].a)) return false;
    if (bands[q.to - 1].y1 - bands[q.from].y0 > kQuoteLines * line) return false;
    bool text = false;
    for (size_t k = q.from; k < q.to; k++)
        for (int i : bands[k].items) {
            const rect& r = boxes[size_t(i)];
            if (r.height() <= kRuleHeight * line) continue;
            if (r.x0 < lo + kQuoteInset * line || r.x1 > hi - kQuoteInset * line) return false;
            text = true;
        }
    return text;
}

// Columns that a pull quote interrupts: each column over and under it
// reads on as one, the quote after the first column's part over it.
void emit_around_quote(const std::vector<rect>& boxes, const std::vector<char>& fixed,
                       const std::vector<rect>& text, const std::vector<band>& bands, const zone& a,
                       const zone& q, const zone& b, float min_gutter, int depth, bool rtl,
                       std::vector<column_run>& out) {
    std::vector<std::vector<int>> over(a.gut.size() + 1), under(a.gut.size() + 1);
    for (const auto& [z, cols] : {std::pair{&a, &over}, std::pair{&b, &under}})
        for (size_t k = z->from; k < z->to; k++)
            for (int i : bands[k].items) {
                size_t c = 0;
                while (c < z->gut.size() && boxes[size_t(i)].cx() > z->gut[c].a) c++;
                (*cols)[c].push_back(i);
            }
    if (rtl) {
        std::reverse(over.begin(), over.end());
        std::reverse(under.begin(), under.end());
    }
    for (size_t c = 0; c < over.size(); c++) {
        if (c > 0) over[c].insert(over[c].end(), under[c].begin(), under[c].end());
        if (!over[c].empty()) order_rec(boxes, fixed, text, over[c], min_gutter, depth + 1, rtl, out);
        if (c > 0) continue;
        emit_single(boxes, text, bands, q.from, q.to, out, q.x0, q.x1);
        if (!under[0].empty()) order_rec(boxes, fixed, text, under[0], min_gutter, depth + 1, rtl, out);
    }
}

void order_rec(const std::vector<rect>& boxes, const std::vector<char>& fixed, const std::vector<rect>& text,
               const std::vector<int>& items, float min_gutter, int depth, bool rtl,
               std::vector<column_run>& out) {
    std::vector<band> bands = make_bands(boxes, items);
    if (bands.empty()) return;
    if (depth > kMaxNesting) {
        emit_single(boxes, text, bands, 0, bands.size(), out);
        return;
    }
    float lo = 1e9f, hi = -1e9f;
    for (int i : items) {
        lo = std::min(lo, boxes[i].x0);
        hi = std::max(hi, boxes[i].x1);
    }
    const float line = std::max(1.0f, median_height(boxes, items));
    std::vector<zone> zones = find_zones(boxes, bands, lo, hi, min_gutter, line);
    detach_tails(boxes, bands, lo, hi, min_gutter, zones);
    detach_run_on(boxes, bands, lo, hi, min_gutter, line, zones);
    detach_heads(boxes, bands, lo, hi, min_gutter, line, zones);
    detach_rows_across(boxes, bands, lo, hi, min_gutter, zones);
    drop_narrow_strips(boxes, bands, items, zones);
    drop_row_ends(boxes, fixed, bands, line, zones);
    drop_leader_ends(boxes, bands, line, zones);
    drop_row_labels(boxes, bands, line, zones);
    drop_one_row_beside(boxes, bands, zones);
    detach_under_columns(boxes, bands, line, zones);
    detach_heads_under(boxes, fixed, bands, line, zones);
    drop_listing_gutters(boxes, fixed, bands, line, zones);
    std::vector<zone> merged = merge_short_gutters(boxes, fixed, bands, line, zones);
    join_column_heads(boxes, bands, line, merged);
    for (size_t zi = 0; zi < merged.size(); zi++) {
        const zone& z = merged[zi];
        // (Across the whole page, what parts two zones of columns is a
        // heading: the columns under it read after those over it.)
        if (depth > 0 && zi + 2 < merged.size() &&
            pull_quote(boxes, bands, z, merged[zi + 1], merged[zi + 2], lo, hi, line)) {
            emit_around_quote(boxes, fixed, text, bands, z, merged[zi + 1], merged[zi + 2], min_gutter, depth,
                              rtl, out);
            zi += 2;
        } else if (z.gut.empty())
            emit_single(boxes, text, bands, z.from, z.to, out, z.x0, z.x1);
        else
            emit_columns(boxes, fixed, text, bands, z.from, z.to, z.gut, min_gutter, depth, rtl, out);
    }
}

}  // namespace

std::vector<column_run> order_reading(const std::vector<rect>& boxes, float min_gutter, bool right_to_left,
                                      const std::vector<char>& fixed, const std::vector<rect>& text,
                                      std::vector<float> cuts) {
    // A cut that a box reaches over parts nothing.
    cuts.erase(std::remove_if(cuts.begin(), cuts.end(),
                              [&](float y) {
                                  return std::any_of(boxes.begin(), boxes.end(), [&](const rect& b) {
                                      return b.y0 < y - kCutSlack && b.y1 > y + kCutSlack;
                                  });
                              }),
               cuts.end());
    std::sort(cuts.begin(), cuts.end());
    std::vector<std::vector<int>> slices(cuts.size() + 1);
    for (size_t i = 0; i < boxes.size(); i++) {
        const size_t at = size_t(std::upper_bound(cuts.begin(), cuts.end(), boxes[i].cy()) - cuts.begin());
        slices[at].push_back(int(i));
    }
    std::vector<column_run> out;
    for (const std::vector<int>& items : slices)
        if (!items.empty()) order_rec(boxes, fixed, text, items, min_gutter, 0, right_to_left, out);
    return out;
}

// ---- paragraphs ----

// Glyph widths this uniform (standard deviation over mean) are a fixed-pitch face.
constexpr double kFixedPitchSpread = 0.08;

void pitch_census::add(const glyph& g) {
    if (g.c == U' ' || g.c == U'\t' || g.c == 0xA0) return;  // blanks may be drawn at any width
    // (A fixed-pitch face has no ideographs: they come from a face of
    // their own, at a width of their own.)
    if (is_cjk(g.c)) return;
    // (A slanted face's box is wider than its advance by its lean.)
    const double rel = (g.box.width() - std::fabs(g.lean)) / std::max(g.size, 1.0f);
    sum += rel;
    sum2 += rel * rel;
    n++;
}

void pitch_census::add(const text_line& l) {
    for (const glyph& g : l.glyphs) add(g);
}

bool pitch_census::fixed(size_t least) const {
    if (n == 0 || n < least) return false;
    const double mean = sum / double(n), var = sum2 / double(n) - mean * mean;
    return mean > 0 && std::sqrt(std::max(var, 0.0)) < kFixedPitchSpread * mean;
}

namespace {

// A currency sign set apart from its figure (a money column's "$" flush
// left, the figures flush right) reads with the figure: a space, not a tab
// to a column of its own. A sign set after a figure ("12.50 \u20ac") is
// that figure's, and the next column's figure stands apart from it.
bool sign_of_figure(const text_line& piece, const text_line& next) {
    const std::vector<glyph>& g = piece.glyphs;
    auto digit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
    const size_t n = g.size();
    const bool after_figure =
        (n >= 2 && digit(g[n - 2].c)) || (n >= 3 && g[n - 2].c == U' ' && digit(g[n - 3].c));
    return n > 0 && is_currency_sign(g.back().c) && !after_figure &&
           (n == 1 || g[n - 2].c == U' ' || g[n - 2].c == U'\t') && !next.glyphs.empty() &&
           digit(next.glyphs.front().c);
}

static bool is_letter(char32_t c);

// The way a line reads, as most of its letters do: 1 right to left, -1
// left to right, 0 neither (no letters, or as many each way).
int reading_side(const text_line& l) {
    long rtl = 0, ltr = 0;
    for (const glyph& g : l.glyphs) {
        rtl += is_right_to_left(g.c);
        ltr += is_letter(g.c);
    }
    return rtl > ltr ? 1 : ltr > rtl ? -1 : 0;
}

// `l` turned over the upright line at half `twice_axis`: its boxes
// mirrored, its glyphs kept in reading order.
static text_line turned_over(const text_line& l, float twice_axis) {
    auto turn = [&](rect& r) {
        const float x0 = r.x0;
        r.x0 = twice_axis - r.x1;
        r.x1 = twice_axis - x0;
    };
    text_line t = l;
    turn(t.box);
    for (glyph& g : t.glyphs) turn(g.box);
    return t;
}

// Whether the pieces of a row read right to left: as its first letters
// say (row_reading_side, with `around` the text around it), else where
// more of their letters are right-to-left ones than not. Each piece is in
// logical order already; the row's order is the pieces' from the right.
// The row is judged whole: two of its pieces alone (a Latin word and the
// comma after it) can say otherwise.
bool right_to_left_row(const std::vector<const text_line*>& pieces, bool around) {
    const int side = row_reading_side(pieces, around);
    if (side != 0) return side > 0;
    long lean = 0;
    for (const text_line* l : pieces)
        for (const glyph& g : l->glyphs) lean += is_right_to_left(g.c) ? 1 : is_letter(g.c) ? -1 : 0;
    return lean > 0;
}

// `left`, the row so far, after `right`, the piece on its right, with
// `gap` between them: the row reads right to left.
void prepend_piece(text_line& left, const text_line& right, glyph gap) {
    text_line row = right;
    // Pieces that touch are parted where the direction turns, within a
    // word ("CloudLab," with its comma on the Hebrew side): no space.
    const float em = std::max(kMinLineSize, gap.size);
    const bool touch = gap.c == U' ' && right.box.x0 - left.box.x1 <= kTouchGapEm * em;
    if (!touch) {
        // The space a right-to-left piece ends with is the one between them.
        while (!row.glyphs.empty() && row.glyphs.back().c == U' ' && gap.c == U' ') row.glyphs.pop_back();
        gap.box = {left.box.x1, right.box.y0, right.box.x0, right.box.y1};
        row.glyphs.push_back(gap);
    }
    // A left-to-right piece at the row's left end shows the stops that
    // end the right-to-left line on its left: they come last.
    const bool latin = std::none_of(left.glyphs.begin(), left.glyphs.end(),
                                    [](const glyph& g) { return is_right_to_left(g.c); });
    auto stop = [](char32_t c) {
        return c == U'.' || c == U',' || c == U':' || c == U';' || c == U'!' || c == U'?';
    };
    size_t stops = 0;
    while (latin && stops < left.glyphs.size() && stop(left.glyphs[stops].c)) stops++;
    if (stops == left.glyphs.size()) stops = 0;
    row.glyphs.insert(row.glyphs.end(), left.glyphs.begin() + long(stops), left.glyphs.end());
    row.glyphs.insert(row.glyphs.end(), left.glyphs.begin(), left.glyphs.begin() + long(stops));
    row.box.add(left.box);
    row.word_space_after = left.word_space_after;
    row.fixed_pitch = left.fixed_pitch && right.fixed_pitch;
    left = std::move(row);
}

// Whether `piece`, moved down by `shift`, would stand over another of
// `lines` that it clears where it is.
bool runs_into_others(const text_line& piece, float shift, const std::vector<text_line>& lines) {
    rect moved = piece.box;
    moved.y0 += shift;
    moved.y1 += shift;
    for (const text_line& m : lines) {
        if (&m == &piece || std::min(m.box.x1, moved.x1) <= std::max(m.box.x0, moved.x0)) continue;
        const float h = kRowOverlap * std::max(kLeastHeight, std::min(m.box.height(), moved.height()));
        if (std::min(m.box.y1, moved.y1) - std::max(m.box.y0, moved.y0) > h &&
            std::min(m.box.y1, piece.box.y1) - std::max(m.box.y0, piece.box.y0) <= h)
            return true;
    }
    return false;
}

// Whether `b` may follow `a` on one visual row: both horizontal, `b`
// starting where `a` ends or after, their heights overlapping. Over a
// diagram their baselines agree as well: labels a few points off each
// other's (a state's name beside the two lines on its arrow, boxes side by
// side set a little apart) are rows of their own, each at its height,
// rather than moved onto one baseline.
bool row_pieces(const text_line& a, const text_line& b) {
    if (!a.horizontal || !b.horizontal || b.box.x0 < a.box.x1 - kPieceOverrun) return false;
    // A note beside a chart reads on its own: joined to the value over a
    // bar on its row, each of its lines stood in a line of the chart's,
    // set at the chart's pitch over the next.
    if (a.beside_figure != b.beside_figure) return false;
    const float overlap = std::min(a.box.y1, b.box.y1) - std::max(a.box.y0, b.box.y0);
    if (overlap <= kRowOverlap * std::max(kLeastHeight, std::min(a.box.height(), b.box.height())))
        return false;
    // Text many times larger than the other (a chapter's number beside
    // its label and title) shares no row with a line more than that line's
    // em off its baseline: moved onto the number's, the title would drop
    // under the rule set below it. (A letterhead's name sits level with one
    // of the lines beside it; an icon beside its label is not that large.)
    const float small = std::max(kMinLineSize, std::min(a.size(), b.size()));
    if (std::max(a.size(), b.size()) >= kHugeSizeRatio * small &&
        std::fabs(a.baseline - b.baseline) > kHugeOffEm * small)
        return false;
    return !(a.over_diagram || b.over_diagram) ||
           std::fabs(a.baseline - b.baseline) <= kTabBaselineEm * small;
}

// The order in which join_rows takes `lines`, and for each place whether
// that line joins the one before it. A line joins, on its left, the piece
// of its row whose baseline is nearest its own (of pieces on one baseline,
// the nearest across), and only where it is that piece's nearest on the
// right as well: a large piece beside several small lines (a letterhead's
// firm name beside its address block) joins the line it sits on, not the
// first its top reaches. Each row so made reads where its lowest piece
// stood among the others (a large piece stands where its top comes).
std::vector<std::pair<size_t, bool>> row_order(const std::vector<text_line>& lines) {
    const size_t n = lines.size();
    constexpr size_t none = size_t(-1);
    std::vector<size_t> by_top(n);
    std::iota(by_top.begin(), by_top.end(), size_t(0));
    std::sort(by_top.begin(), by_top.end(),
              [&](size_t a, size_t b) { return lines[a].box.y0 < lines[b].box.y0; });
    // The pieces each line may join on its left and on its right.
    std::vector<std::vector<size_t>> on_left(n), on_right(n);
    for (size_t k = 0; k < n; k++) {
        const size_t i = by_top[k];
        for (size_t m = k + 1; m < n && lines[by_top[m]].box.y0 < lines[i].box.y1; m++) {
            const size_t j = by_top[m];
            for (const auto& [a, b] : {std::pair{i, j}, std::pair{j, i}})
                if (row_pieces(lines[a], lines[b])) {
                    on_right[a].push_back(b);
                    on_left[b].push_back(a);
                }
        }
    }
    // Of the pieces next to line `i` on one side (none of the others
    // between them and it: the formula between a question's words, not
    // the words after it), the one on the nearest baseline; of those on
    // one baseline, the nearest across.
    auto nearest = [&](size_t i, const std::vector<size_t>& cands, bool left_side) {
        size_t best = none;
        for (size_t c : cands) {
            const bool hidden = std::any_of(cands.begin(), cands.end(), [&](size_t d) {
                return left_side ? row_pieces(lines[c], lines[d]) : row_pieces(lines[d], lines[c]);
            });
            if (hidden) continue;
            if (best == none) {
                best = c;
                continue;
            }
            const text_line &l = lines[i], &a = lines[c], &b = lines[best];
            const float da = std::fabs(a.baseline - l.baseline), db = std::fabs(b.baseline - l.baseline);
            const float tol =
                kSameBaselineEm * std::max(kMinLineSize, std::min({l.size(), a.size(), b.size()}));
            if (std::fabs(da - db) > tol ? da < db : left_side ? a.box.x1 > b.box.x1 : a.box.x0 < b.box.x0)
                best = c;
        }
        return best;
    };
    std::vector<size_t> left(n, none), right(n, none);
    for (size_t i = 0; i < n; i++) {
        left[i] = nearest(i, on_left[i], true);
        right[i] = nearest(i, on_right[i], false);
    }
    std::vector<size_t> mate(n, none);  // the line each joins on its left
    for (size_t b = 0; b < n; b++)
        if (left[b] != none && right[left[b]] == b) mate[b] = left[b];
    std::vector<size_t> next(n, none), head(n, none);
    for (size_t b = 0; b < n; b++)
        if (mate[b] != none) next[mate[b]] = b;
    // Each row's place: its lowest piece (the first such in `lines`).
    std::vector<size_t> anchor(n, none);
    for (size_t h = 0; h < n; h++) {
        if (mate[h] != none) continue;
        size_t at = h;
        for (size_t k = h; k != none; k = next[k]) {
            head[k] = h;
            if (lines[k].box.height() < lines[at].box.height() - kLeastHeight ||
                (lines[k].box.height() <= lines[at].box.height() + kLeastHeight && k < at))
                at = k;
        }
        anchor[h] = at;
    }
    std::vector<std::pair<size_t, bool>> order;
    order.reserve(n);
    for (size_t i = 0; i < n; i++) {
        // (Pieces narrower than the overrun may each follow the other.)
        if (head[i] == none) {
            order.push_back({i, false});
            continue;
        }
        if (anchor[head[i]] != i) continue;
        for (size_t k = head[i]; k != none; k = next[k]) order.push_back({k, k != head[i]});
    }
    return order;
}

// Whether a row's pieces, left to right, are the items of a bar set apart
// by one white much wider than its word spaces. A justified line's
// stretched spaces are alike too, but it fills its measure as the lines
// beside it do, and a browser marks the spaces it cut it at.
// `rows` holds each row's box, the row's own at `self`.
static bool even_bar(const std::vector<const text_line*>& row, const std::vector<rect>& rows, size_t self) {
    if (row.size() < kBarGaps + 1) return false;
    float space = 0;
    for (const text_line* p : row) {
        if (!p->horizontal || p->word_space_after || p->glyphs.empty()) return false;
        // (A mark between words, "TV & Radio", is no word of its own.)
        size_t words = 0;
        bool word = false;
        for (const glyph& g : p->glyphs) {
            if (g.c == U'\t') return false;
            if (g.c == U' ') {
                word = false;
                space = std::max(space, g.box.width());
            } else if (!word && std::iswalnum(wint_t(g.c))) {
                word = true;
                words++;
            }
        }
        if (words > kBarItemWords) return false;
    }
    std::vector<float> gaps;
    for (size_t k = 1; k < row.size(); k++) {
        const text_line& a = *row[k - 1];
        const text_line& b = *row[k];
        const float gap = b.box.x0 - a.box.x1;
        const float em = std::max(kMinLineSize, std::max(a.glyphs.back().size, b.glyphs.front().size));
        if (gap < kBarGapEm * em || gap < kBarGapOverSpace * space) return false;
        gaps.push_back(gap);
    }
    const float least = *std::min_element(gaps.begin(), gaps.end());
    if (size_t(std::count_if(gaps.begin(), gaps.end(),
                             [&](float g) { return g <= least + kBarWhiteSpread; })) < kBarGaps)
        return false;
    const rect& box = rows[self];
    const float reach = kBarNeighbourHeights * box.height();
    for (size_t r = 0; r < rows.size(); r++) {
        const rect& o = rows[r];
        const float apart = std::fabs(o.cy() - box.cy());
        if (r != self && apart > kRowOverlap * box.height() && apart <= reach &&
            std::fabs(o.x0 - box.x0) <= kBarSameEnd && std::fabs(o.x1 - box.x1) <= kBarSameEnd)
            return false;
    }
    return true;
}

namespace {

// Whether a piece is a number alone, as a step of a method is labelled
// ("3", "12."): a few digits, a full stop or a parenthesis after them.
bool step_number(const text_line& l) {
    std::u32string s;
    for (const glyph& g : l.glyphs)
        if (g.c != U' ') s.push_back(g.c);
    if (!s.empty() && (s.back() == U'.' || s.back() == U')')) s.pop_back();
    return !s.empty() && s.size() <= 2 &&
           std::all_of(s.begin(), s.end(), [](char32_t c) { return c >= U'0' && c <= U'9'; });
}

}  // namespace

// Whether glyphs [a, b) name a chord as song sheets print it: a root A to
// G, a sharp or flat, a quality and extensions ("m7", "maj7", "sus4",
// "dim", "7b9", "add9"), and a bass note after a slash ("D7/F#").
static bool chord_name(std::vector<glyph>::const_iterator a, std::vector<glyph>::const_iterator b) {
    std::u32string s;
    for (auto g = a; g != b; ++g) s += g->c;
    size_t k = 0;
    auto note = [&] {
        if (k >= s.size() || s[k] < U'A' || s[k] > U'G') return false;
        k++;
        if (k < s.size() && (s[k] == U'#' || s[k] == U'b' || s[k] == 0x266F || s[k] == 0x266D)) k++;
        return true;
    };
    if (s.size() > 8 || !note()) return false;
    static const char32_t* const parts[] = {U"maj", U"min", U"dim",    U"aug",   U"sus", U"add",
                                            U"m",   U"M",   U"+",      U"-",     U"#",   U"b",
                                            U"(",   U")",   U"\u00B0", U"\u00F8"};
    while (k < s.size() && s[k] != U'/') {
        if (s[k] >= U'0' && s[k] <= U'9') {
            k++;
            continue;
        }
        bool found = false;
        for (const char32_t* p : parts) {
            const std::u32string part(p);
            if (s.compare(k, part.size(), part) == 0) {
                k += part.size();
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    if (k == s.size()) return true;
    k++;
    return note() && k == s.size();
}

// Pieces of one visual row joined into one line, left to right (right to
// left where the row reads so), with a space between pieces.
bool piece_starts_at(const text_line& l, float x, const std::vector<text_line>& pieces);

std::vector<text_line> join_rows(const std::vector<text_line>& lines) {
    std::vector<text_line> out;
    const bool around = right_to_left_page(lines);
    const std::vector<std::pair<size_t, bool>> order = row_order(lines);
    // Whether each row the order makes reads right to left, judged over
    // all its pieces.
    std::vector<char> leftwards(order.size(), 0);
    // Whether each place is an item of a bar (even_bar).
    std::vector<char> bar(order.size(), 0);
    struct row_span {
        size_t from, to;  // places in the order
        rect box;
    };
    std::vector<row_span> rows;
    for (size_t i = 0; i < order.size();) {
        size_t e = i + 1;
        while (e < order.size() && order[e].second) e++;
        std::vector<const text_line*> pieces;
        for (size_t k = i; k < e; k++) pieces.push_back(&lines[order[k].first]);
        std::fill(leftwards.begin() + long(i), leftwards.begin() + long(e),
                  char(e - i > 1 && right_to_left_row(pieces, around)));
        rect box = pieces.front()->box;
        for (const text_line* p : pieces) box.add(p->box);
        rows.push_back({i, e, box});
        i = e;
    }
    std::vector<rect> boxes;
    for (const row_span& r : rows) boxes.push_back(r.box);
    for (size_t r = 0; r < rows.size(); r++) {
        std::vector<const text_line*> pieces;
        for (size_t k = rows[r].from; k < rows[r].to; k++) pieces.push_back(&lines[order[k].first]);
        if (!leftwards[rows[r].from] && even_bar(pieces, boxes, r))
            std::fill(bar.begin() + long(rows[r].from), bar.begin() + long(rows[r].to), char(1));
    }
    for (size_t place = 0; place < order.size(); place++) {
        const auto& [at, joins] = order[place];
        const text_line& l = lines[at];
        if (joins && !out.empty() && l.horizontal && out.back().horizontal) {
            text_line& last = out.back();
            float overlap = std::min(last.box.y1, l.box.y1) - std::max(last.box.y0, l.box.y0);
            float h = std::max(kLeastHeight, std::min(l.box.height(), last.box.height()));
            if (overlap > kRowOverlap * h && l.box.x0 >= last.box.x1 - kPieceOverrun) {
                // Pieces set apart on their row keep their places: a tab
                // to where the next one starts. The white is measured in
                // the text either side of it (a heading earlier on the row
                // sets no measure for a label's value), and a label's
                // colon with more than a word space after it sets its value
                // apart (label widths differ, the values line up).
                const float before = last.glyphs.empty() ? last.size() : last.glyphs.back().size;
                const float after = l.glyphs.empty() ? l.size() : l.glyphs.front().size;
                const float em = std::max(kMinLineSize, std::max(before, after));
                const float gap = l.box.x0 - last.box.x1;
                const bool label = !last.glyphs.empty() && last.glyphs.back().c == U':';
                // A form's next choice opens with its box, set an em or more
                // after the one before: a tab there too.
                const bool choice = !l.glyphs.empty() && check_box(l.glyphs.front().c);
                // So does a form's field, a label and the blank to fill in
                // after it, or the label after such a blank ("Name ......
                // Date ...... Signature ......"): the fields line up from
                // line to line. (A contents line's dots run to a figure.)
                const bool field = (labelled_blank(last) || labelled_blank(l)) && !l.glyphs.empty() &&
                                   !(l.glyphs.front().c >= U'0' && l.glyphs.front().c <= U'9');
                glyph sp;
                // Two short pieces stand apart at less: no word is cut
                // there; nor before a figure (a bar's value beside its
                // label, years along a chart's axis).
                // (The row so far ends in such a piece set at a tab.)
                using glyph_at = std::vector<glyph>::const_iterator;
                auto figure = [](glyph_at a, glyph_at b) {
                    return b > a && size_t(b - a) <= kShortFigureGlyphs &&
                           std::all_of(a, b, [](const glyph& g) {
                               return (g.c >= U'0' && g.c <= U'9') || g.c == U',' || g.c == U'.' ||
                                      g.c == U'%' || g.c == U'-' || g.c == 0x2212;
                           });
                };
                auto short_piece = [&](glyph_at a, glyph_at b) {
                    return (b > a && size_t(b - a) <= kShortPieceGlyphs) || figure(a, b);
                };
                auto short_end = [&](const text_line& t) {
                    size_t n = 0;
                    while (n < t.glyphs.size() && t.glyphs[t.glyphs.size() - 1 - n].c != U' ' &&
                           t.glyphs[t.glyphs.size() - 1 - n].c != U'\t')
                        n++;
                    return short_piece(t.glyphs.end() - long(n), t.glyphs.end()) &&
                           (n == t.glyphs.size() || t.glyphs[t.glyphs.size() - 1 - n].c == U'\t');
                };
                const bool short_pieces =
                    (figure(l.glyphs.begin(), l.glyphs.end()) ||
                     (short_end(last) && short_piece(l.glyphs.begin(), l.glyphs.end()))) &&
                    std::none_of(l.glyphs.begin(), l.glyphs.end(),
                                 [](const glyph& g) { return g.c == U' '; });
                // (Every piece of the row so far a chord's name, set at a
                // tab: short words of a heading justified across its
                // cell, "Pct  of  FTSE", are no such row.)
                auto chord_piece = [&](glyph_at a, glyph_at b) { return b > a && chord_name(a, b); };
                auto chord_row = [&](const text_line& t) {
                    glyph_at from = t.glyphs.begin();
                    for (glyph_at k = from;; ++k) {
                        if (k != t.glyphs.end() && k->c != U'\t') continue;
                        if (!chord_piece(from, k)) return false;
                        if (k == t.glyphs.end()) return true;
                        from = k + 1;
                    }
                };
                const bool chord_row_piece = chord_piece(l.glyphs.begin(), l.glyphs.end()) && chord_row(last);
                // Pieces of sizes far apart (a firm's name beside its
                // address) stand apart at less than the larger em: no
                // word space is wider than a third of it.
                const float least = std::max(kMinLineSize, std::min(before, after));
                const bool mixed = (em >= kMixedSizeRatio * least && gap >= kTabGapEm * least &&
                                    gap >= kMixedTabGapEm * em) ||
                                   (em >= kApartSizeRatio * least && gap >= kApartTabGapEm * em);
                // White the producer typed out in spaces, wider than an em,
                // sets the next piece at a tab stop too.
                const bool typed = last.spaces_after && gap >= kTypedGapEm * em;
                // So does a rule drawn between them (a tear line, a column rule).
                const bool ruled = l.box.x0 >= last.rule_right;
                // So does a piece that starts a column rows near it share,
                // where those rows are no lines of this text: white before
                // a piece of its own rows' column is tab_to_aligned_text's.
                const bool column =
                    l.starts_column && gap >= kColumnTabGapEm * em && !piece_starts_at(l, l.box.x0, lines);
                sp.c = (gap >= kTabGapEm * em || mixed || typed || ruled || column || l.by_box ||
                        ((label || choice || field) && gap >= kLabelGapEm * em) ||
                        (short_pieces && gap >= kShortTabGapEm * em) ||
                        (chord_row_piece && gap >= kChordTabGapEm * em) || bar[place]) &&
                               !sign_of_figure(last, l)
                           ? U'\t'
                           : U' ';
                // A piece set apart whose baseline differs (a letterhead's
                // firm name beside its logo, half a line higher) stands in a
                // line of its own where, set on the row's baseline, it would
                // run into a line under or over it.
                const float small = std::max(kMinLineSize, std::min(before, after));
                if (sp.c == U'\t' && std::fabs(l.baseline - last.baseline) > kTabBaselineEm * small &&
                    runs_into_others(l, last.baseline - l.baseline, lines)) {
                    out.push_back(l);
                    continue;
                }
                sp.size = last.glyphs.empty() ? l.size() : last.glyphs.back().size;
                sp.font = last.glyphs.empty() ? 0 : last.glyphs.back().font;
                if (leftwards[place])
                    prepend_piece(last, l, sp);
                else {
                    // A step's number set apart before its text, off the
                    // text's baseline (centred in a drawn circle), leaves
                    // the row on the text's: on the number's, the step's
                    // space over it grew by the difference.
                    const bool number_before = step_number(last) && l.size() >= last.size() &&
                                               std::count_if(l.glyphs.begin(), l.glyphs.end(),
                                                             [](const glyph& g) { return g.c == U' '; }) >= 2;
                    append_piece(last, l, sp);
                    if (number_before) last.baseline = l.baseline;
                }
                // Code set apart on its row keeps its columns as spaces.
                space_out_fixed_pitch(last);
                continue;
            }
        }
        out.push_back(l);
    }
    // Labels over a diagram read down it by their heights: a row set a few
    // points over the one before it (an arrow's lines beside the state they
    // lead to) comes first, as a flow of lines never goes back up.
    for (auto run = out.begin(); run != out.end();) {
        auto end = std::find_if(run, out.end(), [](const text_line& l) { return !l.over_diagram; });
        std::stable_sort(run, end,
                         [](const text_line& a, const text_line& b) { return a.baseline < b.baseline; });
        run = std::find_if(end, out.end(), [](const text_line& l) { return l.over_diagram; });
    }
    return out;
}

bool near(float a, float b, float tol) { return std::fabs(a - b) <= tol; }

bool has_tab(const text_line& l) {
    return std::any_of(l.glyphs.begin(), l.glyphs.end(), [](const glyph& g) { return g.c == U'\t'; });
}

// The Greek breathings and accents standing alone (U+1FBD, U+1FBF on):
// signs among the polytonic letters, no letters themselves.
static bool greek_spacing_accent(char32_t c) {
    return c == 0x1FBD || (c >= 0x1FBF && c <= 0x1FC1) || (c >= 0x1FCD && c <= 0x1FCF) ||
           (c >= 0x1FDD && c <= 0x1FDF) || (c >= 0x1FED && c <= 0x1FEF) || c >= 0x1FFD;
}

// Latin, Greek and Cyrillic letters, with Vietnamese and polytonic Greek.
static bool is_letter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') ||
           (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x370 && c <= 0x52F) ||
           (c >= 0x1E00 && c <= 0x1FFF && !greek_spacing_accent(c));
}

bool leader_glyph(char32_t c) { return c == U'.' || c == U' ' || c == U'\t' || c == 0x2026; }

// Where a line's leader dots run, [from, value), and its value after them
// to `end`: a contents line's page number after three dots or more, or a
// few words set flush after a longer run ("Board review ...... 12 March"),
// with `long_values` a few more after a very long run. False where the
// line is no such line.
bool leader_value(const text_line& l, size_t& from, size_t& value, bool long_values = false) {
    const std::vector<glyph>& g = l.glyphs;
    size_t end = g.size();
    while (end > 0 && g[end - 1].c == U' ') end--;
    // The dots before `at`, as many as lead to it.
    auto dots_before = [&](size_t at) {
        size_t dots = 0;
        while (at > 0 && leader_glyph(g[at - 1].c)) {
            dots += g[at - 1].c == U'.' ? 1 : g[at - 1].c == 0x2026 ? 3 : 0;
            at--;
        }
        from = at;
        return at > 0 ? dots : 0;
    };
    size_t i = end;
    while (i > 0 && ((g[i - 1].c >= U'0' && g[i - 1].c <= U'9') || g[i - 1].c == U'i' || g[i - 1].c == U'v' ||
                     g[i - 1].c == U'x'))
        i--;
    if (i < end && dots_before(i) >= kLeaderDots) {
        value = i;
        return true;
    }
    // Words after the dots: a dot ends them only where a dot or a space
    // comes before it (not "No. 5" nor "1,234.50").
    size_t words = 1;
    i = end;
    while (i > 0 && !((g[i - 1].c == U'.' || g[i - 1].c == 0x2026 || g[i - 1].c == U'\t') &&
                      (i == 1 || leader_glyph(g[i - 2].c)))) {
        if (g[i - 1].c == U' ' && i < end && g[i].c != U' ') words++;
        i--;
    }
    while (i < end && g[i].c == U' ') i++;
    if (i == end) return false;
    const size_t run = dots_before(i);
    const bool long_run = long_values && run >= kLongLeaderDots;
    if (words > (long_run ? kLongValueWords : kLeaderValueWords) ||
        end - i > (long_run ? kLongValueGlyphs : kLeaderValueGlyphs))
        return false;
    // A value starts with a letter, a figure or a currency sign (", con" is
    // prose going on after a blank to fill in).
    const char32_t first = g[i].c;
    if (!(is_letter(first) || (first >= U'0' && first <= U'9') || first == U'$' || first == 0x20AC ||
          first == 0xA3))
        return false;
    value = i;
    if (run < kTrailingLeaderDots) return false;
    // Blanks to fill in earlier on the line make it a form's prose.
    size_t dots = 0;
    for (size_t k = 0; k < from; k++) {
        dots = g[k].c == U'.' ? dots + 1 : g[k].c == 0x2026 ? dots + 3 : g[k].c == U' ' ? dots : 0;
        if (dots >= kLeaderDots) return false;
    }
    return true;
}

// A contents line: it ends in a number, or a few words, after a run of
// leader dots.
bool leader_line(const text_line& l, bool long_values = false) {
    size_t from = 0, value = 0;
    return leader_value(l, from, value, long_values);
}

// A contents line's leader dots (with the spaces and tabs among them) as
// one tab with a dot leader to its value, so that the dots fill the room
// up to the value, and the value stays at the line's end, whatever the
// output's font: dots kept as text run short of it, or past it and wrap,
// in a face of other widths. (Dots set apart, ". . . .", come out set
// close: no output's leader sets them apart.)
void collapse_leader(text_line& l, bool long_values = false) {
    size_t from = 0, number = 0;
    if (!leader_value(l, from, number, long_values) || number == from) return;
    glyph tab = l.glyphs[from];
    tab.c = U'\t';
    tab.leader = 1;
    tab.spacing = 0;
    tab.box.x1 = l.glyphs[number - 1].box.x1;
    l.glyphs.erase(l.glyphs.begin() + long(from), l.glyphs.begin() + long(number));
    l.glyphs.insert(l.glyphs.begin() + long(from), tab);
}

// Leader dots that end a line, with nothing after them (a form's line to
// fill in, a label leading to figures set apart) as a tab
// with a dot leader to where they end: dots set as text run past the end
// in a wider font and wrap onto a line of their own.
void collapse_trailing_leader(text_line& l) {
    size_t end = l.glyphs.size();
    while (end > 0 && l.glyphs[end - 1].c == U' ') end--;
    size_t from = end, dots = 0;
    while (from > 0 && (l.glyphs[from - 1].c == U'.' || l.glyphs[from - 1].c == U' ' ||
                        l.glyphs[from - 1].c == U'\t' || l.glyphs[from - 1].c == 0x2026)) {
        dots += l.glyphs[from - 1].c == U'.' ? 1 : l.glyphs[from - 1].c == 0x2026 ? 3 : 0;
        from--;
    }
    // An ellipsis ending a sentence is no leader. A line of dots alone (a
    // line to write an answer on) is a leader from the line's start: as
    // text it would run on into the lines beside it.
    if (dots < kTrailingLeaderDots) return;
    glyph tab = l.glyphs[from];
    tab.c = U'\t';
    tab.leader = 1;
    tab.box.x1 = l.glyphs[end - 1].box.x1;
    l.glyphs.erase(l.glyphs.begin() + long(from), l.glyphs.end());
    l.glyphs.push_back(tab);
    l.box.x1 = tab.box.x1;
}

// A contents line's section number set apart from its title ("2.1   Naming"):
// the gap, wider than a word space, is a tab to where the title starts, so
// that titles after numbers of any width stay aligned in the output's face.
void tab_after_number(text_line& l) {
    auto numeral = [](char32_t c) { return (c >= U'0' && c <= U'9') || c == U'.'; };
    size_t i = 0;
    while (i < l.glyphs.size() && l.glyphs[i].c == U' ') i++;
    if (i == l.glyphs.size()) return;
    // An appendix's number may open with its letter ("A.1").
    if (l.glyphs[i].c >= U'A' && l.glyphs[i].c <= U'Z' && i + 1 < l.glyphs.size() &&
        l.glyphs[i + 1].c == U'.')
        i++;
    else if (l.glyphs[i].c < U'0' || l.glyphs[i].c > U'9')
        return;
    while (i < l.glyphs.size() && numeral(l.glyphs[i].c)) i++;
    size_t title = i;
    while (title < l.glyphs.size() && l.glyphs[title].c == U' ') title++;
    if (title == i || title == l.glyphs.size()) return;
    const glyph& number_end = l.glyphs[i - 1];
    const float em = std::max(kMinLineSize, number_end.size);
    if (l.glyphs[title].box.x0 - number_end.box.x1 < kNumberGapEm * em) return;
    glyph tab = l.glyphs[i];
    tab.c = U'\t';
    tab.box.x0 = number_end.box.x1;
    tab.box.x1 = l.glyphs[title].box.x0;
    l.glyphs.erase(l.glyphs.begin() + long(i), l.glyphs.begin() + long(title));
    l.glyphs.insert(l.glyphs.begin() + long(i), tab);
}

// The glyphs of the letter a schedule's or an annex's clause number opens
// with ("A.1", "B.2.3"): a capital and a stop before a figure. A letter
// and a stop before a word ("A. Smith", "U.S.") opens no number.
size_t number_letter(const std::vector<glyph>& g) {
    return g.size() > 2 && g[0].c >= U'A' && g[0].c <= U'Z' && g[1].c == U'.' && g[2].c >= U'0' &&
                   g[2].c <= U'9'
               ? 2
               : 0;
}

// A heading's section number set apart from its title by a tab ("1.2",
// then the title at its tab stop): the gap is wider than a word space and
// than the line's other gaps, which justified text widens alike. Kept as a
// tab, the title starts where it did whatever the output's face. A number
// ending in a dot ("1.") is a list's label, read as such elsewhere. A
// minute's number joins the year and the item with a slash ("24/109").
void tab_after_section_number(text_line& l) {
    auto digit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
    const std::vector<glyph>& g = l.glyphs;
    if (!l.horizontal || g.empty()) return;
    size_t i = number_letter(g), run = 0;
    if (!digit(g[i].c)) return;
    for (; i < g.size() && (digit(g[i].c) || g[i].c == U'.' || g[i].c == U'/'); i++) {
        if (g[i].shift != 0) return;  // a note's raised number
        if ((g[i].c == U'.' || g[i].c == U'/') && (run == 0 || i + 1 == g.size() || !digit(g[i + 1].c)))
            return;
        run = digit(g[i].c) ? run + 1 : 0;
        if (run > kSectionDigits) return;
    }
    size_t title = i;
    while (title < g.size() && g[title].c == U' ') title++;
    if (title == i || title == g.size() || digit(g[title].c)) return;
    const float em = std::max(kMinLineSize, g[i - 1].size);
    const float gap = g[title].box.x0 - g[i - 1].box.x1;
    if (gap < kHeadingGapEm * em) return;
    for (size_t k = title + 1; k < g.size(); k++) {
        if (g[k].c != U' ') continue;
        size_t next = k;
        while (next < g.size() && g[next].c == U' ') next++;
        if (next < g.size() && gap < kHeadingGapOver * (g[next].box.x0 - g[k - 1].box.x1)) return;
        k = next;
    }
    glyph tab = g[i];
    tab.c = U'\t';
    tab.box.x0 = g[i - 1].box.x1;
    tab.box.x1 = g[title].box.x0;
    l.glyphs.erase(l.glyphs.begin() + long(i), l.glyphs.begin() + long(title));
    l.glyphs.insert(l.glyphs.begin() + long(i), tab);
}

// A line that stands alone: set in pieces apart on its row (a form's
// labels, a row of figures) or a contents line.
bool stands_alone(const text_line& l) { return has_tab(l) || leader_line(l); }

// A line that holds a figure alone ("12.5%", "(4,150)", "-31.1%"): figures
// stacked so are a column of them (a sheet's column printed on a page of
// its own), each on its line, not words wrapped to a narrow measure.
bool lone_figure(const text_line& l) {
    bool digit = false;
    for (const glyph& g : l.glyphs) {
        const char32_t c = g.c;
        if (c >= U'0' && c <= U'9')
            digit = true;
        else if (!(c == U'.' || c == U',' || c == U'%' || c == U'(' || c == U')' || c == U'+' || c == U'-' ||
                   c == 0x2212 || is_currency_sign(c)))
            return false;
    }
    return digit;
}

// Whether a line is a figure and one word beside it (a sheet's row of a
// target and whether it was met): `end` is where the figure ends, `at`
// where the word starts.
static bool figure_and_word(const text_line& l, float& end, float& at) {
    const std::vector<glyph>& g = l.glyphs;
    size_t k = 0;
    while (k < g.size() && g[k].c != U' ') k++;
    size_t w = k;
    while (w < g.size() && g[w].c == U' ') w++;
    if (k == 0 || w == k || w == g.size()) return false;
    text_line figure;
    figure.glyphs.assign(g.begin(), g.begin() + long(k));
    if (!lone_figure(figure)) return false;
    for (size_t j = w; j < g.size(); j++)
        if (g[j].c == U' ' || g[j].c == U'\t') return false;
    end = g[k - 1].box.x1;
    at = g[w].box.x0;
    return true;
}

// Whether the first of two lines holds a label hanging before the
// second's text ("To:" before an address): a word of the first line after
// the label starts where the second line does.
float bullet_text_x(const text_line& l);
size_t hanging_number(const text_line& l, size_t* number_end = nullptr);

// Whether `l` opens with a label in square brackets ("[12]", "[Knu84]")
// and a space after it: a reference list's entry.
static bool bracketed_label(const text_line& l) {
    const std::vector<glyph>& g = l.glyphs;
    if (g.empty() || g[0].c != U'[') return false;
    size_t i = 1;
    while (i < g.size() && i <= kMaxBracketLabel && (is_letter(g[i].c) || (g[i].c >= U'0' && g[i].c <= U'9')))
        i++;
    return i > 1 && i + 1 < g.size() && g[i].c == U']' && g[i + 1].c == U' ';
}

// Whether `next` opens with the label that follows `first`'s in one list
// ("2." after "1.", "(c)" after "(b)", a reference list's "[8]" after
// "[7]"): the same kind and form, counting one up. Bullets count nothing.
static bool next_number(const text_line& first, const text_line& next) {
    auto bracketed_number = [](const text_line& l) {
        long n = 0;
        if (!bracketed_label(l)) return -1L;
        for (size_t i = 1; l.glyphs[i].c != U']'; i++) {
            if (l.glyphs[i].c < U'0' || l.glyphs[i].c > U'9') return -1L;
            n = n * 10 + long(l.glyphs[i].c - U'0');
        }
        return n;
    };
    if (const long n = bracketed_number(first); n >= 0) return bracketed_number(next) == n + 1;
    list_item a, b;
    if (!list_label(first, a) || !list_label(next, b)) return false;
    if (a.label.empty() || b.label.empty() || a.label.back() != b.label.back() ||
        (a.label[0] == U'(') != (b.label[0] == U'('))
        return false;
    return label_follows(a, b);
}

// Whether `next` goes on from `tagged`, a tag and a tab before its text
// (an option beside what it does; a CV's heading and an entry's dates
// before the entry): `tagged` holds tabs, no leader, with text of words
// after the last; `next` holds none and starts where that text does. A
// lone word there wrapped nothing under it: it is a label of its own (a
// pie's, on the baseline of the share under another label across it).
static bool hangs_from_tab(const text_line& tagged, const text_line& next) {
    size_t at = 0;
    for (size_t i = 0; i < tagged.glyphs.size(); i++)
        if (tagged.glyphs[i].c == U'\t') {
            if (tagged.glyphs[i].leader) return false;
            at = i;
        }
    if (at == 0 || has_tab(next)) return false;
    size_t from = at + 1, to = tagged.glyphs.size();
    while (from < to && tagged.glyphs[from].c == U' ') from++;
    while (to > from && tagged.glyphs[to - 1].c == U' ') to--;
    if (from == to || std::none_of(tagged.glyphs.begin() + long(from), tagged.glyphs.begin() + long(to),
                                   [](const glyph& g) { return g.c == U' '; }))
        return false;
    return std::fabs(tagged.glyphs[from].box.x0 - next.box.x0) <= kSameIndent;
}

bool hangs_before(const text_line& first, const text_line& second) {
    if (first.box.x0 >= second.box.x0 - kSameIndent) return false;
    for (size_t i = 1; i < first.glyphs.size(); i++)
        if (first.glyphs[i - 1].c == U' ' && first.glyphs[i].c != U' ' &&
            std::fabs(first.glyphs[i].box.x0 - second.box.x0) <= kSameIndent)
            return true;
    return false;
}

// Whether the second word of `l` starts within `tol` of x: the text after
// a label (a bullet, a number) that the lines under it go on from.
bool second_word_near(const text_line& l, float x, float tol) {
    for (size_t i = 1; i < l.glyphs.size(); i++)
        if (l.glyphs[i - 1].c == U' ' && l.glyphs[i].c != U' ')
            return std::fabs(l.glyphs[i].box.x0 - x) <= tol;
    return false;
}

// Where the text after a line's label starts (a bullet, an item's or a
// clause's number, a tag before a tab), or a negative value for none.
float label_text_x(const text_line& l) {
    const float bullet = bullet_text_x(l);
    if (bullet >= 0) return bullet;
    const std::vector<glyph>& g = l.glyphs;
    list_item item;
    if (list_label(l, item) && item.label_glyphs < g.size()) return g[item.label_glyphs].box.x0;
    if (const size_t text = hanging_number(l)) return g[text].box.x0;
    const auto tab = std::find_if(g.begin(), g.end(), [](const glyph& t) { return t.c == U'\t'; });
    if (tab == g.begin() || tab == g.end() || tab->leader) return -1;
    const auto text = std::find_if(tab + 1, g.end(), [](const glyph& t) { return t.c != U' '; });
    return text == g.end() ||
                   std::find_if(text, g.end(), [](const glyph& t) { return t.c == U'\t'; }) != g.end()
               ? -1
               : text->box.x0;
}

// A line's word gaps in one face, its spaces' neighbours apart.
struct face_gaps {
    int font = 0;
    float size = 0;
    std::vector<float> gaps;  // in order of width
    // The widths of the spaces drawn in those gaps, in order of width.
    std::vector<float> spaces;
    // The middle gap: a sentence's wider space leaves it where it was.
    float middle() const { return gaps[gaps.size() / 2]; }
    // How far apart the narrowest gaps lie, those within `most` of the
    // narrowest (a sentence's wider space left out): where the setter
    // placed words to a coarse grid, gaps of one width scatter so far.
    float scatter(float most) const {
        float far = gaps.front();
        for (float g : gaps)
            if (g <= gaps.front() + most) far = g;
        return far - gaps.front();
    }
};

// The word gaps of a line after x (a label's white is none), face by face:
// a bold name's spaces are wider than the regular text's around it on the
// same ragged lines.
std::vector<face_gaps> word_gaps(const text_line& l, float x) {
    std::vector<face_gaps> faces;
    const std::vector<glyph>& g = l.glyphs;
    for (size_t i = 1; i + 1 < g.size(); i++) {
        if (g[i].c != U' ' || g[i - 1].c == U' ' || g[i + 1].c == U' ' || g[i + 1].box.x0 <= x) continue;
        auto f = std::find_if(faces.begin(), faces.end(),
                              [&](const face_gaps& f) { return f.font == g[i].font && f.size == g[i].size; });
        if (f == faces.end()) f = faces.insert(faces.end(), face_gaps{g[i].font, g[i].size, {}, {}});
        f->gaps.push_back(g[i + 1].box.x0 - g[i - 1].box.x1);
        f->spaces.push_back(g[i].box.width());
    }
    for (face_gaps& f : faces) {
        std::sort(f.gaps.begin(), f.gaps.end());
        std::sort(f.spaces.begin(), f.spaces.end());
    }
    return faces;
}

// Whether a line's word gaps are stretched so wide (kHandBreakGapEm each
// on the mean, far past what a setter stretches a wrapped line to) that
// the next line's first word, with a space, would have fit in the white
// beyond the line's own spaces: a line broken by hand (a term over its
// definition) that the setter justified across the measure all the same.
bool broken_by_hand(const text_line& l, const text_line& next) {
    if (l.glyphs.empty() || next.glyphs.empty() || l.glyphs.back().c == U'-' || l.glyphs.back().c == 0xAD)
        return false;
    const float em = std::max(kMinLineSize, l.size());
    float white = 0;
    size_t gaps = 0;
    for (const face_gaps& f : word_gaps(l, -std::numeric_limits<float>::infinity()))
        for (const float g : f.gaps) {
            white += g;
            gaps++;
        }
    if (gaps == 0 || white < float(gaps) * kHandBreakGapEm * em) return false;
    return white - float(gaps) * kNaturalSpaceEm * em >= first_word_width(next) + kNaturalSpaceEm * em;
}

// Whether a paragraph of a few lines starting together, whose lines but
// the last end together too, is set ragged all the same: its word spaces
// are the font's own, of one width from line to line (two lines at least
// holding spaces), or of the width `natural` gives for their face (the
// column's last lines', which no setter stretches) where only one line
// holds spaces. Justified lines stretch theirs, each line by its own
// amount. (More lines ending together are justified whatever their
// spaces: a setter may stretch the letters instead.) Some setters place
// words to a coarse grid: one line's own gaps, all of one width, show how
// far apart that grid sets them.
bool ragged_by_spaces(const paragraph& p, const std::vector<face_gaps>* natural = nullptr) {
    if (p.lines.size() > kFewEndingTogether + 1 || p.lines.size() < 2 ||
        p.lines.back().box.x1 >= p.lines[0].box.x1 - kSameStart)
        return false;
    // A list item's lines start where its text does, its bullet or number
    // hanging before it, or under the label; the white after the label is
    // no word space.
    const float item_x = label_text_x(p.lines[0]);
    const float start = p.lines[1].box.x0;
    if (std::fabs(start - p.lines[0].box.x0) > kSameStart && std::fabs(start - item_x) > kSameStart)
        return false;
    std::vector<std::vector<face_gaps>> lines;
    float grid = 0;
    for (size_t li = 0; li < p.lines.size(); li++) {
        const text_line& l = p.lines[li];
        if (li > 0 && std::fabs(l.box.x0 - start) > kSameStart) return false;
        std::vector<face_gaps> faces = word_gaps(l, item_x);
        for (const face_gaps& f : faces)
            if (f.gaps.size() >= kGridGaps) grid = std::max(grid, f.scatter(kSpaceGridMost));
        if (!faces.empty()) lines.push_back(std::move(faces));
    }
    const float slack = kEvenSpaceSlack + grid;
    if (lines.size() == 1 && natural) {
        return std::all_of(lines[0].begin(), lines[0].end(), [&](const face_gaps& f) {
            const auto n = std::find_if(natural->begin(), natural->end(), [&](const face_gaps& m) {
                return m.font == f.font && m.size == f.size;
            });
            if (n == natural->end() || n->gaps.size() < kNaturalGaps) return false;
            const float own = n->middle();
            return std::max(f.gaps.back(), own) - std::min(f.gaps.front(), own) <= slack;
        });
    }
    // One face at least holds spaces on two lines, to compare lines by.
    std::vector<face_gaps> faces;
    bool compared = false;
    for (const std::vector<face_gaps>& line : lines)
        for (const face_gaps& f : line) {
            auto o = std::find_if(faces.begin(), faces.end(),
                                  [&](const face_gaps& m) { return m.font == f.font && m.size == f.size; });
            if (o == faces.end()) {
                faces.push_back(f);
                continue;
            }
            o->gaps.insert(o->gaps.end(), f.gaps.begin(), f.gaps.end());
            o->spaces.insert(o->spaces.end(), f.spaces.begin(), f.spaces.end());
            compared = true;
        }
    if (compared && std::all_of(faces.begin(), faces.end(), [&](const face_gaps& f) {
            const auto ends = std::minmax_element(f.gaps.begin(), f.gaps.end());
            return *ends.second - *ends.first <= slack;
        }))
        return true;
    // Spaces drawn all of one width, each line's gaps but the last line's
    // as wide as they are, none wider: a justified line stretches or
    // shrinks all its gaps; the gaps of these differ only where a pair
    // kerned with a space ("L ", " A") narrows them.
    if (!compared) return false;
    bool measured = false;
    for (const face_gaps& f : faces) {
        const auto drawn = std::minmax_element(f.spaces.begin(), f.spaces.end());
        if (*drawn.first <= 0 || *drawn.second - *drawn.first > kEvenSpaceSlack) return false;
    }
    for (size_t li = 0; li + 1 < p.lines.size(); li++)
        for (const face_gaps& f : word_gaps(p.lines[li], item_x)) {
            const float drawn = f.spaces.back();
            if (std::fabs(f.middle() - drawn) > kEvenSpaceSlack || f.gaps.back() > drawn + kEvenSpaceSlack)
                return false;
            measured = true;
        }
    return measured;
}

// Whether the lines of p but its last all end together, the last no
// further.
bool ends_together(const paragraph& p) {
    const float end = p.lines[0].box.x1;
    for (size_t i = 1; i + 1 < p.lines.size(); i++)
        if (!near(p.lines[i].box.x1, end, kAlignTolerance)) return false;
    return p.lines.back().box.x1 <= end + kAlignTolerance;
}

// Whether p's last line ends further right than the lines over it: they
// did not fill the column, so they are not justified to it (a footer's
// block of two ragged lines, the second the longer).
bool last_runs_past(const paragraph& p) {
    float end = p.lines[0].box.x1;
    for (size_t i = 1; i + 1 < p.lines.size(); i++) end = std::max(end, p.lines[i].box.x1);
    return p.lines.back().box.x1 > end + kPastJustifiedEnd;
}

// Where the words that open `l` in a face of their own end (a
// dictionary's bold headword before its plain text): the first inked
// glyph after a word space set in another font, a few words in, the line
// after it mostly in other faces; 0 where the line keeps one face, changes
// it inside its first word or further on, or goes on mostly in the first
// (a sign in a formula's face amid the text), or opens with no letter.
// `face` takes the font of those words.
size_t run_in_end(const text_line& l, int* face = nullptr) {
    const std::vector<glyph>& g = l.glyphs;
    auto blank = [](char32_t c) { return c == U' ' || c == U'\t'; };
    size_t i = 0;
    while (i < g.size() && blank(g[i].c)) i++;
    if (i == g.size() || !is_letter(g[i].c)) return 0;
    const int opening = g[i].font;
    if (face) *face = opening;
    size_t words = 1;
    for (; i < g.size() && (blank(g[i].c) || g[i].font == opening); i++)
        if (i > 0 && !blank(g[i].c) && blank(g[i - 1].c)) words++;
    if (i == g.size() || !blank(g[i - 1].c) || words > kRunInWords) return 0;
    size_t same = 0, inked = 0;
    for (size_t k = i; k < g.size(); k++)
        if (!blank(g[k].c)) {
            inked++;
            same += g[k].font == opening ? 1 : 0;
        }
    return 2 * same < inked ? i : 0;
}

// Whether `b`, under `a` in a run whose text wraps at `measure`, goes on
// from `a` set in as a hanging indent sets its lines: `a`'s line of a few
// words had no room for `b`'s first word, and `b` starts in from `a` by an
// indent, no more than a hang reaches. (Words set flush right, one a line,
// start in from each other as they come.)
bool hangs_in_under(const text_line& a, const text_line& b, float measure) {
    const float size = std::max(kMinLineSize, a.size());
    const float in = b.box.x0 - a.box.x0;
    size_t words = 1;
    for (size_t i = 1; i < a.glyphs.size(); i++)
        if (a.glyphs[i].c != U' ' && a.glyphs[i - 1].c == U' ') words++;
    return a.horizontal && b.horizontal && words >= kHungLineWords && in >= kIndentEm * size &&
           in <= kHangMostEm * size &&
           std::fabs(std::max(kMinLineSize, b.size()) - size) <= kSizeChange * size &&
           end_with_next_word(a, b, kCentredBreakGap, kMinLineSize) > measure + kFitSlack;
}

// Whether `b`, under a line of verse `a` too long for the measure, is its
// turnover: the overflow set on the row below, in deeper than a hang goes
// (far in, or flush right), `a` having had no room for its first word. A
// drop cap sets its first lines in by far less.
bool turns_over(const text_line& a, const text_line& b, float measure) {
    const float size = std::max(kMinLineSize, a.size());
    return a.horizontal && b.horizontal && a.drop_cap <= 1 && b.box.x0 - a.box.x0 > kHangMostEm * size &&
           b.box.x1 <= measure + kFitSlack &&
           std::fabs(std::max(kMinLineSize, b.size()) - size) <= kSizeChange * size &&
           end_with_next_word(a, b, kCentredBreakGap, kMinLineSize) > measure + kFitSlack;
}

// Whether `l`, under the lines `run` of a paragraph, starts out left of
// the edge they all keep (no first line set out from it) by more than any
// hang or indent, they reaching the measure: they stood beside a shape
// floated left in the column and `l` is the text going on under it. (Lines
// beside a shape floated right end short of the measure, and part there.)
bool beside_float(const std::vector<text_line>& run, const text_line& l, float measure, float size) {
    const text_line& prev = run.back();
    if (!l.horizontal || l.box.x0 >= prev.box.x0 - kSetInEm * size || prev.box.x1 < measure - size ||
        run.front().box.x0 < prev.box.x0 - kSameIndent)
        return false;
    return std::all_of(run.begin() + 1, run.end(),
                       [&](const text_line& t) { return near(t.box.x0, prev.box.x0, kSameIndent); });
}

// A list item of one line hangs its label as one that wraps does: its
// text at the indent, the label before it; so does an item whose number
// hangs before its text ("(a)", then white to the hang).
bool hang_one_line_item(paragraph& p, const rect& col) {
    const text_line& l = p.lines[0];
    float x = bullet_text_x(l);
    if (x < 0)
        if (const size_t text = hanging_number(l))
            if (l.glyphs[text].box.x0 - l.box.x0 <= kHangMostEm * std::max(kMinLineSize, l.size()))
                x = l.glyphs[text].box.x0;  // (farther off: a row in pieces)
    if (x <= l.box.x0) return false;
    p.left_indent = std::max(0.0f, x - col.x0);
    p.first_indent = l.box.x0 - x;
    return true;
}

// `measure_x1`, where positive, is the right edge the run's widest lines
// share short of the column's (text inset in a ruled frame): justified
// lines end there; `measure_x0` the left edge they share, where
// right-to-left justified lines end.
// The Arabic tatweel: a stroke that stretches the join between two letters.
constexpr char32_t kTatweel = 0x0640;

void finish(paragraph& p, const rect& col, float measure_x1 = -1, float measure_x0 = -1) {
    if (p.lines.empty()) return;
    p.box = p.lines[0].box;
    for (const text_line& l : p.lines) p.box.add(l.box);
    p.column = col;
    float size = std::max(kMinLineSize, p.lines[0].size());
    float tol = std::max(kAlignTolerance, kAlignToleranceEm * size);
    size_t n = p.lines.size();
    float others_x0 = n > 1 ? p.lines[1].box.x0 : p.lines[0].box.x0;
    for (size_t i = 1; i < n; i++) others_x0 = std::min(others_x0, p.lines[i].box.x0);
    p.left_indent = std::max(0.0f, others_x0 - col.x0);
    p.first_indent = p.lines[0].box.x0 - others_x0;
    const bool lone_item = n == 1 && hang_one_line_item(p, col);
    p.right_indent = std::max(0.0f, col.x1 - p.box.x1);
    if (n > 1) p.line_spacing = (p.lines[n - 1].baseline - p.lines[0].baseline) / float(n - 1);
    // Alignment from the line edges: centred and flush-right lines hold for
    // every line; justified lines fill the column but for the last.
    bool lefts = true, rights = true, all_right = true, centres = true, indented = false;
    bool centres_but_last = true;
    for (size_t i = 0; i < n; i++) {
        const rect& b = p.lines[i].box;
        bool at_right = near(b.x1, col.x1, tol);
        if (i > 0 && !near(b.x0, others_x0, tol)) lefts = false;
        if (i + 1 < n && !at_right && !(measure_x1 > 0 && near(b.x1, measure_x1, tol))) rights = false;
        if (!at_right) all_right = false;
        if (!near(b.cx(), col.cx(), tol)) {
            centres = false;
            if (i + 1 < n) centres_but_last = false;
        }
        if (b.x0 > col.x0 + tol) indented = true;
    }
    // Lines after the first that all start on the column's edge make a
    // left-bound paragraph, however its lines happen to end.
    // (Not two lines ending together on the column's right edge, each in
    // faces the other does not use: a margin's bold section number over
    // its italic catchline, set flush right, the wider on the left edge.)
    auto shares_face = [](const text_line& a, const text_line& b) {
        return std::any_of(a.glyphs.begin(), a.glyphs.end(), [&](const glyph& g) {
            return g.c != U' ' && std::any_of(b.glyphs.begin(), b.glyphs.end(), [&](const glyph& h) {
                       return h.c != U' ' && h.font == g.font;
                   });
        });
    };
    const bool flush_right_pair = n == 2 && near(p.lines[0].box.x1, col.x1, kAlignTolerance) &&
                                  near(p.lines[1].box.x1, col.x1, kAlignTolerance) &&
                                  !shares_face(p.lines[0], p.lines[1]);
    bool left_bound = n > 1 && lefts && near(others_x0, col.x0, tol) && !flush_right_pair;
    // A row in pieces is placed by its tab stops from the left.
    bool tabbed = std::any_of(p.lines.begin(), p.lines.end(), has_tab);
    // (But for a tab to the hang, its text going on in the lines under it:
    // a justified paragraph stays justified.)
    bool to_hang = false;
    if (n > 1 && tabbed && std::none_of(p.lines.begin() + 1, p.lines.end(), has_tab)) {
        const std::vector<glyph>& g = p.lines[0].glyphs;
        const auto tab = std::find_if(g.begin(), g.end(), [](const glyph& t) { return t.c == U'\t'; });
        to_hang = tab + 1 < g.end() && !tab->leader &&
                  std::find_if(tab + 1, g.end(), [](const glyph& t) { return t.c == U'\t'; }) == g.end() &&
                  near((tab + 1)->box.x0, others_x0, kItemTextTolerance);
    }
    // A single line that fills most of its column is no centred title: it
    // is a line of running text that happens to stand alone.
    bool full_line = n == 1 && p.lines[0].box.width() >= kFullLine * col.width();
    // Lines that all start and end together, inset from both sides of the
    // column (an abstract set narrower than the text): a justified block,
    // centred only by where it stands. Its last line may end short. Two
    // such lines of a few words are a centred pair (a table's heading of
    // two words, one over the other): as a block, the indents that centre
    // it would break its first line in a face a little wider.
    bool block =
        n > 1 && lefts && near(p.lines[0].box.x0, others_x0, tol) && (centres || (n > 2 && centres_but_last));
    auto few_words = [](const text_line& l) {
        size_t words = 0;
        for (size_t i = 0; i < l.glyphs.size(); i++)
            if (l.glyphs[i].c != U' ' && (i == 0 || l.glyphs[i - 1].c == U' ')) words++;
        return words <= kPairWords;
    };
    const bool pair = n == 2 && lefts && near(p.lines[0].box.x0, others_x0, tol) && centres &&
                      few_words(p.lines[0]) && few_words(p.lines[1]);
    // Lines of words that all start together well in from the column's
    // edge and all end on its right edge (text beside a picture at the
    // column's left, running on under it): a justified block set in, not
    // lines set flush right, which start where their widths leave them.
    const bool inset_block =
        n > 2 && lefts && near(p.lines[0].box.x0, others_x0, tol) &&
        std::all_of(p.lines.begin(), p.lines.end(), [](const text_line& l) {
            return std::any_of(l.glyphs.begin(), l.glyphs.end(), [](const glyph& g) { return g.c == U' '; });
        });
    // So is a clause hung from its number on the column's edge, its lines
    // of words under it all starting together and every line full (its
    // last filled by chance, or going on in the next column): flush-right
    // lines under a first one that wide would start where their widths
    // leave them.
    const bool hung_block =
        n > 2 && lefts && near(p.lines[0].box.x0, col.x0, tol) && p.lines[0].box.x0 < others_x0 - tol &&
        std::all_of(p.lines.begin() + 1, p.lines.end(), [](const text_line& l) {
            return std::any_of(l.glyphs.begin(), l.glyphs.end(), [](const glyph& g) { return g.c == U' '; });
        });
    // Lines of other widths centred on one axis a little off the column's
    // (an address block under a title beside a seal): centred about their
    // own axis. Two such lines may also be a paragraph's indented first
    // line over a short last one: only a first line wider than the second
    // (a wrapped title) counts.
    bool own_axis = !centres && (n > 2 ? !lefts
                                       : n == 2 && p.lines[0].box.width() > p.lines[1].box.width() &&
                                             !hangs_before(p.lines[0], p.lines[1]));
    float narrowest = p.lines[0].box.width(), widest = narrowest;
    for (size_t i = 0; i < n && own_axis; i++) {
        own_axis = near(p.lines[i].box.cx(), p.lines[0].box.cx(), tol);
        narrowest = std::min(narrowest, p.lines[i].box.width());
        widest = std::max(widest, p.lines[i].box.width());
    }
    own_axis = own_axis && widest - narrowest > 4 * tol && p.box.x0 > col.x0 + tol && p.box.x1 < col.x1 - tol;
    if (own_axis) centres = indented = true;
    // Lines of other widths that all end together a little short of the
    // column's right edge (an address set flush right in a letterhead's
    // cell, over a date set to the margin): flush right at their own edge.
    bool own_right = !all_right && !centres && n > 1 && !lefts && p.box.x1 >= col.x1 - kOwnRightEm * size;
    float shortest = p.box.width();
    for (size_t i = 0; i < n && own_right; i++) {
        own_right = near(p.lines[i].box.x1, p.box.x1, tol);
        shortest = std::min(shortest, p.lines[i].box.width());
    }
    own_right = own_right && p.box.width() - shortest > 4 * tol;
    if (own_right) all_right = indented = true;
    // A list item whose lines go on under its text, past its bullet, is
    // left-bound whatever its lines' middles (a hang as deep as its lines
    // end short of the column reads as centred).
    const float item_x = n > 1 && lefts ? bullet_text_x(p.lines[0]) : -1;
    if (item_x >= 0 && near(item_x, others_x0, tol)) left_bound = true;
    // So is an item of one line, however its line happens to stand in the
    // column (a panel's item about the panel's middle, or as long as the
    // panel is wide); a row of signs (a divider's "* * *") is no item.
    if (lone_item)
        for (const glyph& g : p.lines[0].glyphs)
            if (&g != &p.lines[0].glyphs[0] && g.c != U' ') {
                left_bound = left_bound || !bullet_sign(g.c);
                break;
            }
    // So is a numbered one whose number hangs before its text.
    list_item label;
    if (n > 1 && lefts && hangs_before(p.lines[0], p.lines[1]) &&
        (list_label(p.lines[0], label) || hanging_number(p.lines[0]) != 0))
        left_bound = true;
    // So is a clause whose label, whatever its shape ("A.1", "Art. 3"),
    // stands before a tab to the hang its lines go on under.
    if (to_hang) left_bound = true;
    // And a reference list's entry, its "[12]" on the column's edge and the
    // lines under it hung in: a short last line hung in as far as it ends
    // short of the column reads as centred only by chance.
    if (n > 1 && lefts && p.lines[0].box.x0 < others_x0 - tol && bracketed_label(p.lines[0]))
        left_bound = true;
    // Right to left, a justified paragraph's lines start at the right and
    // all but the last end at the left: the column's edges, the run's
    // measure's (a paragraph of two lines under a rule wider than the
    // text), or one edge that two lines or more share (a column set in
    // from a table's).
    const bool at_measure =
        measure_x1 > 0 && std::all_of(p.lines.begin(), p.lines.end(),
                                      [&](const text_line& l) { return near(l.box.x1, measure_x1, tol); });
    bool right_to_left_justified = n > 1 && (all_right || at_measure) && reading_side(p.lines[0]) > 0;
    const bool shared_left = n > 2 && near(p.lines[0].box.x0, p.box.x0, tol);
    for (size_t i = 0; i + 1 < n && right_to_left_justified; i++)
        right_to_left_justified = (near(p.lines[i].box.x0, col.x0, tol) ||
                                   (measure_x0 > 0 && near(p.lines[i].box.x0, measure_x0, tol)) ||
                                   (shared_left && near(p.lines[i].box.x0, p.box.x0, tol))) &&
                                  reading_side(p.lines[i + 1]) >= 0;
    if ((tabbed && !to_hang) || full_line)
        // A right-to-left line of running text stands at its start.
        p.alignment = full_line && !tabbed && reading_side(p.lines[0]) > 0 ? align::right : align::left;
    else if (block && !pair && !ragged_by_spaces(p) && !last_runs_past(p))
        p.alignment = align::justified;
    else if (right_to_left_justified && !ragged_by_spaces(p)) {
        p.alignment = align::justified;
        // Its lines but the last end at its left edge; the last ends
        // short there, where it is no indent.
        float x0 = p.lines[0].box.x0;
        for (size_t i = 1; i + 1 < n; i++) x0 = std::min(x0, p.lines[i].box.x0);
        p.left_indent = std::max(0.0f, x0 - col.x0);
        p.first_indent = 0;
    } else if (centres && indented && !left_bound)
        p.alignment = align::centre;
    else if (all_right && indented && !left_bound && !inset_block && !hung_block)
        p.alignment = align::right;
    else if (n > 1 && lefts && rights && !ragged_by_spaces(p) && !last_runs_past(p))
        p.alignment = align::justified;
    else if (n > kFewEndingTogether + 1 && left_bound && ends_together(p))
        p.alignment = align::justified;  // its column reaches past its text (a table's room beside it)
    else
        p.alignment = align::left;
    if (to_hang && p.alignment != align::justified) p.alignment = align::left;
    // A right-to-left list item starts at the right: its label stands
    // there, as far in from the column's edge as its indent, wherever its
    // last words end at the left.
    list_item item;
    const bool rtl_item = !tabbed && reading_side(p.lines[0]) > 0 && list_label(p.lines[0], item) &&
                          (p.alignment == align::left || p.alignment == align::right);
    if (rtl_item) p.alignment = align::right;
    if (p.alignment == align::centre || p.alignment == align::right) {
        p.left_indent = 0;
        p.first_indent = 0;
        p.right_indent = p.alignment == align::right && own_right ? col.x1 - p.box.x1 : 0;
    }
    if (rtl_item) p.right_indent = std::max(0.0f, col.x1 - p.lines[0].box.x1);
    // A lone right-to-left line starts at its right end: set flush there
    // at its place, as a left-to-right one is set from its left, its
    // closing stop stays at its left end (set from the left, the output
    // reads it left to right and moves the stop to the right end). So do
    // right-to-left lines that end together there and start apart, ragged
    // at the left (a paragraph set in a cell short of its edge).
    bool ragged_left = false, ends_together = true;
    for (const text_line& l : p.lines) {
        ragged_left = ragged_left || !near(l.box.x0, p.box.x0, tol);
        ends_together = ends_together && l.horizontal && near(l.box.x1, p.box.x1, tol);
    }
    if ((n == 1 || ragged_left) && ends_together && p.alignment == align::left && !tabbed && !lone_item &&
        reading_side(p.lines[0]) > 0) {
        p.alignment = align::right;
        // Lines the page broke short of the column's left edge break there
        // again, with room for a face a little wider.
        p.left_indent = n > 1 ? std::max(0.0f, p.box.x0 - col.x0 - kWiderFaceRoomEm * size) : 0.0f;
        p.first_indent = 0;
        p.right_indent = std::max(0.0f, col.x1 - p.box.x1);
    }
    // A centred pair keeps its two lines: indents hold them to their width,
    // with room for a face a little wider.
    if (p.alignment == align::centre && pair) {
        const float half = p.box.width() * (1 + kPairRoom) / 2 + kPairSlack;
        p.left_indent = std::max(0.0f, p.box.cx() - half - col.x0);
        p.right_indent = std::max(0.0f, col.x1 - p.box.cx() - half);
    }
    // Off the column's axis: indents that move the axis there.
    if (p.alignment == align::centre && own_axis) {
        const float off = p.lines[0].box.cx() - col.cx();
        (off > 0 ? p.left_indent : p.right_indent) = 2 * std::fabs(off);
    }
    // Justified Arabic is stretched by tatweels drawn between the letters
    // of its lines but the last: the page's stretching, not its words'
    // letters. The output justifies the lines again in its own face, so
    // kept they stretched the words twice, and stayed in them as text.
    if (p.alignment == align::justified)
        for (size_t i = 0; i + 1 < p.lines.size(); i++) {
            std::vector<glyph>& g = p.lines[i].glyphs;
            if (reading_side(p.lines[i]) > 0)
                g.erase(std::remove_if(g.begin(), g.end(), [](const glyph& x) { return x.c == kTatweel; }),
                        g.end());
        }
}

// A list item's bullet: the line's first glyph is a bullet sign (the
// symbol fonts' ones come through in the private-use block) set apart
// from the text, or an en dash set as a label.
// Answers where the item's text begins, or a negative value.
float bullet_text_x(const text_line& l) {
    if (l.glyphs.size() < 2 || !l.horizontal) return -1;
    const bool dash = dash_label(l);
    if (!bullet_sign(l.glyphs[0].c) && !dash) return -1;
    for (size_t i = 1; i < l.glyphs.size(); i++)
        if (l.glyphs[i].c != U' ')
            return dash || l.glyphs[i].box.x0 > l.glyphs[0].box.x1 + kBulletGap || i > 1 ? l.glyphs[i].box.x0
                                                                                         : -1;
    return -1;
}

// Whether `l`, under `prev`, the last line of a paragraph that opens with
// `first`, a labelled item or a clause whose number hangs before its text
// ("3.1"), opens an item of a list nested in it: its own label stands at
// the edge of `first`'s text, set off from its text by more white than a
// word space of the line (a tab's, not the space of running text that
// wrapped to a word like a label), and would have fit after `prev` within
// `measure` (no wrapped text runs on to it).
bool nested_label(const text_line& first, const text_line& prev, const text_line& l, float measure,
                  float size) {
    list_item outer, inner;
    if (!list_label(l, inner) || inner.label.empty() || inner.label_glyphs >= l.glyphs.size()) return false;
    size_t outer_text = 0;
    if (list_label(first, outer))
        outer_text = outer.label_glyphs;
    else
        outer_text = hanging_number(first);
    if (outer_text == 0 || outer_text >= first.glyphs.size()) return false;
    if (!near(l.box.x0, first.glyphs[outer_text].box.x0, kItemTextTolerance)) return false;
    const std::vector<glyph>& g = l.glyphs;
    const float label_end = g[inner.label.size() - 1].box.x1;
    if (prev.box.x1 + kCentredBreakGap * size + (label_end - l.box.x0) >= measure - kFitSlack) return false;
    const float gap = g[inner.label_glyphs].box.x0 - label_end;
    // The widest white between letters after the label's text begins (a
    // word space, drawn as a space or left as white).
    float widest = 0;
    size_t last = inner.label_glyphs;
    for (size_t i = inner.label_glyphs + 1; i < g.size(); i++) {
        if (g[i].c == U' ') continue;
        widest = std::max(widest, g[i].box.x0 - g[last].box.x1);
        last = i;
    }
    return gap > kNestedLabelGapEm * size && gap > kNestedLabelOverSpace * widest;
}

// Whether `l`, led by a spaced dash under `prev`, the last line of a
// paragraph that opens with `first`, is an item of a level nested in a
// list: `first` is the list's item and `l` stands deeper, or `first` is a
// dash item at `l`'s indent; and the dash and its first word would have
// fit after `prev` within `measure`. Text wrapped to a dash at a line's
// head had no room for it on the line before.
bool nested_dash(const text_line& first, const text_line& prev, const text_line& l, float measure,
                 float size) {
    const float text = spaced_dash_text_x(l);
    if (text < 0) return false;
    list_item item;
    const bool sibling = near(l.box.x0, first.box.x0, kSameIndent) && spaced_dash_text_x(first) >= 0;
    const bool under =
        l.box.x0 > first.box.x0 + kIndentEm * size &&
        (bullet_text_x(first) >= 0 || list_label(first, item) || spaced_dash_text_x(first) >= 0);
    if (!sibling && !under) return false;
    float word_end = text;
    for (const glyph& g : l.glyphs) {
        if (g.box.x0 < text) continue;
        if (g.c == U' ') break;
        word_end = g.box.x1;
    }
    return prev.box.x1 + kCentredBreakGap * size + (word_end - l.box.x0) < measure - kFitSlack;
}

// Whether line `b` stands on a row of its own under `a`, so close that
// their heights overlap, and shares no width with it: labels set
// stepwise, not the lines of one text. Pieces of one row are one line;
// lines a clear leading apart (a label over the value it heads) may be
// one text.
bool stepped(const text_line& a, const text_line& b) {
    if (b.box.x0 < a.box.x1 && b.box.x1 > a.box.x0) return false;
    float overlap = std::min(a.box.y1, b.box.y1) - std::max(a.box.y0, b.box.y0);
    return overlap > 0 &&
           overlap < kRowOverlap * std::max(kLeastHeight, std::min(a.box.height(), b.box.height()));
}

// Whether line `b` stands a row under `a`: their heights overlap by less
// than half the smaller (a fraction's foot under its row overlaps more).
bool under_row(const text_line& a, const text_line& b) {
    const float overlap = std::min(a.box.y1, b.box.y1) - std::max(a.box.y0, b.box.y0);
    return overlap < kRowOverlap * std::max(kLeastHeight, std::min(a.box.height(), b.box.height()));
}

// Whether no letter of `a` is set in a font that `b` uses: a heading in
// its own face against the text under it.
bool other_faces(const text_line& a, const text_line& b) {
    bool any = false;
    for (const glyph& g : a.glyphs) {
        if (g.c == U' ' || g.c == U'\t') continue;
        any = true;
        for (const glyph& h : b.glyphs)
            if (h.c != U' ' && h.c != U'\t' && h.font == g.font) return false;
    }
    return any;
}

// How far a note's mark raised after a line's text reaches over that
// text: a browser or a word processor sets the line that much lower, lead
// that parts no paragraphs. A raised mark that opens the line (a note's
// own number) leaves its lead to count.
float raised_lead(const text_line& l) {
    const float none = std::numeric_limits<float>::max();
    float top = none, raised = none;
    for (const glyph& g : l.glyphs) {
        if (g.c == U' ' || g.c == U'\t') continue;
        if (g.shift == 0)
            top = std::min(top, g.box.y0);
        else if (g.shift > 0 && top < none)
            raised = std::min(raised, g.box.y0);
    }
    return raised < top ? top - raised : 0.0f;
}

// The baseline step from `prev` down to `l`, without the lead a raised
// mark in `l` adds (where the step is more than that lead twice over: no
// row of its own sits so close).
float line_step(const text_line& prev, const text_line& l) {
    const float d = l.baseline - prev.baseline, lead = raised_lead(l);
    return d > 2 * lead ? d - lead : d;
}

// Whether line `next`, under `prev` in a table cell `col`, stands on a
// line of its own: the two end together or share a centre, and the first
// word of `next` would have fit after `prev` in the cell (a year over its
// unit). Text wrapped to the cell's measure leaves no such room; a strip a
// few letters wide (a form's line numbers) is left as it reads.
bool own_line_in_cell(const text_line& prev, const text_line& next, const rect& col) {
    const float size = std::max(kMinLineSize, prev.size());
    if (col.width() < kStackedCellEm * size) return false;
    const float tol = std::max(kAlignTolerance, kAlignToleranceEm * size);
    if (!near(prev.box.x1, next.box.x1, tol) && !near(prev.box.cx(), next.box.cx(), tol)) return false;
    return prev.box.width() + kCentredBreakGap * size + first_word_width(next) <= col.width();
}

// Centred lines the page broke short of the column (names over their
// affiliations, an address line by line), where the next line's first word
// would still have fit: the break is the page's own, and the output, which
// draws other widths, would run the lines together. Each such break starts
// a paragraph of its own.
// A piece of a centred paragraph stays centred on its axis, whatever its
// own width.
void keep_centred(paragraph& piece, const paragraph& whole) {
    piece.alignment = align::centre;
    piece.left_indent = whole.left_indent;
    piece.right_indent = whole.right_indent;
    piece.first_indent = 0;
}

// A lone line that stands on the column's axis or at its right edge only
// by chance: it starts where the text of another paragraph of its size
// in the column starts (a description under its option, a listing's
// second line under its first). It is set from that edge. So are lines
// that all start at that edge and all end at the right one: they fill the
// measure from the body's indent, justified (a paragraph that runs on to
// the next page, its last line full too), or set from the left where its
// spaces show it ragged. Centred lines that all start there are as wide
// as one another: no centring shows in them, and they take the alignment
// of the running text set from that edge.
void settle_chance_alignment(std::vector<paragraph>& set, const rect& col) {
    for (paragraph& p : set) {
        if (p.lines.empty() || (p.alignment != align::centre && p.alignment != align::right)) continue;
        const text_line& l = p.lines[0];
        const bool full = std::all_of(p.lines.begin(), p.lines.end(), [&](const text_line& t) {
            return near(t.box.x0, l.box.x0, kSameIndent);
        });
        if (p.lines.size() > 1 && !full) continue;
        const float size = std::max(kMinLineSize, l.size());
        bool shares_edge = false;
        int justified_runs = 0;  // the edge's running text: justified ones less ragged ones
        for (const paragraph& q : set) {
            if (&q == &p || q.lines.empty() ||
                (q.alignment != align::left && q.alignment != align::justified))
                continue;
            if (std::fabs(std::max(kMinLineSize, q.lines[0].size()) - size) > kSizeChange * size) continue;
            const float text_x0 = q.lines.size() > 1 ? q.lines[1].box.x0 : q.lines[0].box.x0;
            if (!near(text_x0, l.box.x0, kSameIndent) &&
                !(p.lines.size() > 1 && near(col.x0 + q.left_indent, l.box.x0, kSameIndent)))
                continue;
            shares_edge = true;
            if (q.lines.size() > 1) justified_runs += q.alignment == align::justified ? 1 : -1;
        }
        if (!shares_edge) continue;
        const bool even = p.alignment == align::right || justified_runs > 0;
        p.alignment = p.lines.size() > 1 && even && !ragged_by_spaces(p) ? align::justified : align::left;
        p.left_indent = std::max(0.0f, l.box.x0 - col.x0);
        p.first_indent = 0;
        if (p.lines.size() == 1) hang_one_line_item(p, col);
        p.right_indent = std::max(0.0f, col.x1 - p.box.x1);
    }
}

// The word gaps of the column's lines that end short of its edge, face by
// face (a paragraph's last line, a ragged one's lines), which no setter
// stretches.
std::vector<face_gaps> natural_gaps(const std::vector<paragraph>& set, const rect& col) {
    std::vector<face_gaps> out;
    for (const paragraph& p : set) {
        if (p.alignment == align::centre || p.alignment == align::right) continue;
        for (const text_line& l : p.lines) {
            const float tol = std::max(kAlignTolerance, kAlignToleranceEm * std::max(kMinLineSize, l.size()));
            if (!l.horizontal || has_tab(l) || l.box.x1 >= col.x1 - tol) continue;
            for (const face_gaps& f : word_gaps(l, -1)) {
                auto o = std::find_if(out.begin(), out.end(), [&](const face_gaps& m) {
                    return m.font == f.font && m.size == f.size;
                });
                if (o == out.end())
                    out.push_back(f);
                else
                    o->gaps.insert(o->gaps.end(), f.gaps.begin(), f.gaps.end());
            }
        }
    }
    for (face_gaps& f : out) std::sort(f.gaps.begin(), f.gaps.end());
    return out;
}

// A justified paragraph of a few lines of which one holds spaces (a line
// that fills the column over one word): its spaces, as wide as the
// column's unstretched ones, show it set ragged.
void settle_lone_spaced_lines(std::vector<paragraph>& set, const rect& col) {
    std::vector<face_gaps> natural;
    bool asked = false;
    for (paragraph& p : set) {
        if (p.alignment != align::justified || p.lines.size() < 2 || p.lines.size() > kFewEndingTogether + 1)
            continue;
        if (!asked) natural = natural_gaps(set, col);
        asked = true;
        if (ragged_by_spaces(p, &natural)) p.alignment = align::left;
    }
}

// A centred paragraph of several lines that stands within the body, `inset`
// in from each side of the column, wrapped to the body's measure: it keeps
// that measure, and its breaks are judged by it.
std::vector<paragraph> split_centred_breaks(std::vector<paragraph>& in, const rect& col, float inset) {
    std::vector<paragraph> out;
    for (paragraph& p : in) {
        if (p.alignment != align::centre || p.lines.size() < 2) {
            out.push_back(std::move(p));
            continue;
        }
        const float tol =
            std::max(kAlignTolerance, kAlignToleranceEm * std::max(kMinLineSize, p.lines[0].size()));
        float width = col.width();
        if (inset > 0 && p.left_indent == 0 && p.right_indent == 0 && p.box.x0 >= col.x0 + inset - tol &&
            p.box.x1 <= col.x1 - inset + tol) {
            p.left_indent = p.right_indent = inset;
            width -= 2 * inset;
        }
        paragraph cur;
        cur.space_before = p.space_before;
        float prev_bottom = 0;
        for (size_t i = 0; i < p.lines.size(); i++) {
            if (i > 0) {
                const text_line& prev = p.lines[i - 1];
                const float size = std::max(kMinLineSize, prev.size());
                const float room = prev.box.width() + kCentredBreakGap * size + first_word_width(p.lines[i]);
                // Letters of one width leave no doubt of the room a word
                // needs: set fixed-pitch, the next word fits by a letter.
                const bool pitch = prev.fixed_pitch && p.lines[i].fixed_pitch;
                if (room < width - (pitch ? kFitSlack : size)) {
                    finish(cur, col);
                    keep_centred(cur, p);
                    prev_bottom = cur.box.y1;
                    out.push_back(std::move(cur));
                    cur = paragraph();
                    cur.space_before = std::max(0.0f, p.lines[i].box.y0 - prev_bottom);
                }
            }
            cur.lines.push_back(p.lines[i]);
        }
        finish(cur, col);
        keep_centred(cur, p);
        out.push_back(std::move(cur));
    }
    return out;
}

// Lines of a narrow column broken where the next line's first word would
// still have fit, by more than a word space and an em (an address, a list
// of labels): text wrapped to its measure never leaves such room, so the
// page set these lines one by one, and every line stands as a paragraph.
// A block's measure is no narrower than the white right of it: a line
// that ends short of the block's edge (its widest line) may have run on
// up to a gutter short of `free_x1`, the next block beside.
bool set_line_by_line(const paragraph& p, const rect& col, float free_x1) {
    for (size_t i = 1; i < p.lines.size(); i++) {
        const text_line& prev = p.lines[i - 1];
        const float size = std::max(kMinLineSize, prev.size());
        float edge = col.x1;
        if (prev.box.x1 < col.x0 + kFullLine * col.width())
            edge = std::max(edge, free_x1 - kRightBreakGutter * size);
        if (prev.box.x1 + (kCentredBreakGap + 1) * size + first_word_width(p.lines[i]) < edge) return true;
    }
    return false;
}

// Lines on a slide broken by hand (a subtitle over the presenter's name):
// the run's box is no wider than its widest line, so its lines seem to
// fill their measure, but a slide's text box reaches across the slide, as
// far in from its right edge as its text stands from the left (or up to a
// block beside). A line that ends well short of that, with room for the
// next line's first word (no word cut there), was ended by hand: each line
// is a paragraph of its own, set from the left. Only a few lines: text
// wrapped in a narrower box of its own runs longer.
std::vector<paragraph> split_slide_breaks(std::vector<paragraph>& in, const rect& col, float free_x1,
                                          float page_x1) {
    std::vector<paragraph> out;
    out.reserve(in.size());
    for (paragraph& p : in) {
        const size_t n = p.lines.size();
        if (n < 2 || n > kFewEndingTogether + 1 ||
            (p.alignment != align::left && p.alignment != align::justified) ||
            bullet_text_x(p.lines[0]) >= 0) {
            out.push_back(std::move(p));
            continue;
        }
        float size = 0;
        for (const text_line& l : p.lines) size = std::max(size, std::max(kMinLineSize, l.size()));
        float reach = page_x1 - std::max(0.0f, p.box.x0);
        if (free_x1 > col.x1) reach = std::min(reach, free_x1 - kRightBreakGutter * size);
        const float measure = reach - p.box.x0;
        std::vector<size_t> breaks;
        for (size_t i = 0; i + 1 < n; i++) {
            const text_line& l = p.lines[i];
            const text_line& next = p.lines[i + 1];
            if (!l.horizontal || !next.horizontal || l.glyphs.empty() || next.glyphs.empty()) break;
            if (l.box.x1 < reach - kShortLine * measure &&
                end_with_next_word(l, next, kCentredBreakGap, kMinLineSize) + kFitSlack <= reach)
                breaks.push_back(i);
        }
        if (breaks.empty() || measure <= col.width()) {
            out.push_back(std::move(p));
            continue;
        }
        size_t from = 0;
        float prev_bottom = 0;
        for (size_t k = 0; k <= breaks.size(); k++) {
            const size_t to = k < breaks.size() ? breaks[k] + 1 : n;
            paragraph q;
            q.lines.assign(p.lines.begin() + long(from), p.lines.begin() + long(to));
            q.space_before = from == 0 ? p.space_before : std::max(0.0f, q.lines[0].box.y0 - prev_bottom);
            finish(q, col);
            // A lone short line may seem centred in the run's box: it is
            // set from the left, where it stands.
            if (q.alignment != align::left && q.alignment != align::justified) {
                float x0 = q.lines[0].box.x0;
                for (const text_line& l : q.lines) x0 = std::min(x0, l.box.x0);
                q.left_indent = std::max(0.0f, x0 - col.x0);
                q.first_indent = q.lines[0].box.x0 - x0;
            }
            q.alignment = align::left;
            q.right_indent = std::max(0.0f, col.x1 - q.box.x1);
            prev_bottom = q.box.y1;
            out.push_back(std::move(q));
            from = to;
        }
    }
    return out;
}

// Whether a line in a fixed-pitch face holds a run of spaces between two
// words, not after a sentence's end (where a typewriter sets two): columns
// of code.
bool spaced_columns(const text_line& l) {
    const std::vector<glyph>& g = l.glyphs;
    if (!l.fixed_pitch) return false;
    for (size_t k = 1; k + 2 < g.size(); k++)
        if (g[k].c == U' ' && g[k + 1].c == U' ' && g[k - 1].c != U' ' && g[k - 1].c != U'.' &&
            g[k - 1].c != U'!' && g[k - 1].c != U'?' && g[k - 1].c != U':')
            return true;
    return false;
}

// Whether a line in a fixed-pitch face holds a column's gap between two
// words: kColumnAdvances spaces in a row, at least.
bool column_gap(const text_line& l) {
    if (!l.fixed_pitch) return false;
    size_t run = 0;
    bool word = false;
    for (const glyph& g : l.glyphs) {
        if (g.c == U' ') {
            run++;
            continue;
        }
        if (word && float(run) >= kColumnAdvances) return true;
        word = true;
        run = 0;
    }
    return false;
}

// The advance of a line in a fixed-pitch face: its letters' usual width.
float fixed_advance(const text_line& l) {
    std::vector<float> widths;
    for (const glyph& g : l.glyphs)
        if (g.c != U' ' && g.c != 0xA0 && g.c != U'\t') widths.push_back(g.box.width());
    if (widths.empty()) return 0;
    std::nth_element(widths.begin(), widths.begin() + long(widths.size() / 2), widths.end());
    return widths[widths.size() / 2];
}

// Whether code breaks between `prev` and `next` where its author broke
// it: `prev` ends a statement or opens or closes a block there (its last
// glyph a brace or a tag's close, or a semicolon after a call's or a
// literal's close: "render);", "'x'};"), or `next` opens with a closing
// bracket, an end tag or a comment's close. Wrapped prose breaks after a
// word (a clause's "terms;" ends in a letter before its semicolon), and
// never just before a closing bracket.
bool breaks_code(const text_line& prev, const text_line& next) {
    const std::vector<glyph>& g = prev.glyphs;
    const std::vector<glyph>& n = next.glyphs;
    if (g.empty() || n.empty()) return false;
    const char32_t end = g.back().c, open = n.front().c;
    if (end == U'{' || end == U'}' || end == U'>') return true;
    if (open == U'}' || open == U']' || open == U')') return true;
    if (n.size() >= 2 && open == U'<' && n[1].c == U'/') return true;
    if (n.size() >= 3 && open == U'-' && n[1].c == U'-' && n[2].c == U'>') return true;
    if (end != U';' || g.size() < 2) return false;
    const char32_t before = g[g.size() - 2].c;
    return before == U')' || before == U']' || before == U'}' || before == U'"' || before == U'\'' ||
           before == U'>';
}

bool all_fixed_pitch(const paragraph& p) {
    return std::all_of(p.lines.begin(), p.lines.end(), [](const text_line& l) { return l.fixed_pitch; });
}

// Whether a line of a paragraph set in a fixed-pitch face, not its last,
// reaches the page's right edge (`page_x1`, 0 where unknown), with no
// room for one more letter on the page: the page cut it there (a
// browser's code block wider than the page), and the edge it reaches is
// no measure its text was wrapped to, however the lines cut at it line up.
bool cut_by_page(const paragraph& p, float page_x1) {
    if (page_x1 <= 0 || p.lines.size() < 2 || !all_fixed_pitch(p)) return false;
    for (size_t i = 0; i + 1 < p.lines.size(); i++)
        if (p.lines[i].box.x1 + fixed_advance(p.lines[i]) > page_x1) return true;
    return false;
}

// Whether a paragraph's lines, all set in a fixed-pitch face, break where
// no wrapping to a measure would (a listing's lines, each ended where its
// author ended it): code broken where its author broke it, or a line
// with room left for a word space (two after a sentence, as a
// typewriter sets them) and the next line's first word before the
// paragraph's widest line ends: text wrapped to any measure would have
// taken that word up. Counted in the face's own advances: a listing's
// breaks leave less room than a proportional word space and an em.
bool breaks_unwrapped(const paragraph& p) {
    if (p.lines.size() < 2 || !all_fixed_pitch(p)) return false;
    float widest = 0;
    for (const text_line& l : p.lines) widest = std::max(widest, l.box.x1);
    for (size_t i = 0; i + 1 < p.lines.size(); i++) {
        const text_line &prev = p.lines[i], &next = p.lines[i + 1];
        const float advance = fixed_advance(prev);
        if (advance <= 0 || prev.glyphs.empty()) continue;
        if (breaks_code(prev, next)) return true;
        const char32_t end = prev.glyphs.back().c;
        const float space = (end == U'.' || end == U'!' || end == U'?' || end == U':' ? 2 : 1) * advance;
        if (prev.box.x1 + space + first_word_width(next) <= widest + kWholeAdvances * advance) return true;
    }
    return false;
}

// Whether `l` ends in a blank to fill in: a run of underscores (a form's
// "Name: ______").
bool ends_in_blank(const text_line& l) {
    size_t run = 0;
    for (auto g = l.glyphs.rbegin(); g != l.glyphs.rend() && run < kBlankRun; ++g) {
        if (g->c == U' ' && run == 0) continue;
        if (g->c != U'_') break;
        run++;
    }
    return run >= kBlankRun;
}

// Each line of `p` as a paragraph of its own onto `out`, keeping the white
// between them. A line stays where it starts, even one that ends on the
// column's edge (which alone would read as flush right).
void paragraph_per_line(paragraph& p, const rect& col, std::vector<paragraph>& out) {
    float prev_bottom = 0;
    for (size_t i = 0; i < p.lines.size(); i++) {
        paragraph one;
        one.space_before = i == 0 ? p.space_before : std::max(0.0f, p.lines[i].box.y0 - prev_bottom);
        one.lines.push_back(std::move(p.lines[i]));
        finish(one, col);
        one.alignment = align::left;
        one.left_indent = std::max(0.0f, one.box.x0 - col.x0);
        one.first_indent = 0;
        one.right_indent = std::max(0.0f, col.x1 - one.box.x1);
        prev_bottom = one.box.y1;
        out.push_back(std::move(one));
    }
}

std::vector<paragraph> split_set_lines(std::vector<paragraph>& in, const rect& col, float free_x1,
                                       float page_x1) {
    std::vector<paragraph> out;
    out.reserve(in.size());
    for (paragraph& p : in) {
        const float size = std::max(kMinLineSize, p.lines.empty() ? 0.0f : p.lines[0].size());
        // Lines in a fixed-pitch face (a code listing) keep the page's
        // breaks at any width: wrapped prose fills its measure and leaves
        // no room for the next word, code lines end where they end.
        bool listing = false;
        if (p.lines.size() >= 2 && col.width() > kWideColumnEm * size) {
            pitch_census census;
            for (const text_line& l : p.lines) census.add(l);
            listing = census.fixed(kListingGlyphs);
        }
        // Code laid out in columns (runs of spaces between its words) is
        // no prose, even where a line fills the measure; nor are lines
        // broken where no measure would break them.
        // (The spaces after a clause's number to the hang its next line
        // starts at are no column's gap: only its text counts.)
        auto columned = [&](const text_line& l) {
            const float x = &l == &p.lines[0] && p.lines.size() > 1 ? label_text_x(l) : -1;
            if (x < 0 || std::fabs(x - p.lines[1].box.x0) > kSameStart) return spaced_columns(l);
            text_line text = l;
            text.glyphs.erase(text.glyphs.begin(),
                              std::find_if(text.glyphs.begin(), text.glyphs.end(),
                                           [&](const glyph& g) { return g.box.x0 >= x; }));
            return spaced_columns(text);
        };
        const bool columns = listing && std::any_of(p.lines.begin(), p.lines.end(), columned);
        // Lines in a fixed-pitch face whose words stand a column's gap
        // apart in every line (a receipt's items and their prices) are
        // rows, however they fill the column: no justified line widens a
        // space so far. (A clause's number hangs before its first line
        // alone.)
        const bool rows = all_fixed_pitch(p) && p.lines.size() >= 2 &&
                          std::all_of(p.lines.begin(), p.lines.end(), column_gap);
        // (A face its font calls fixed-pitch is one whatever the widths
        // its glyphs' boxes show, in a column of any width. Lines a clip
        // cuts at one edge end together there, and read as justified. A
        // list's item keeps its lines: its text was wrapped under its
        // label, a long address broken where the page ran out.)
        const bool fixed = listing || all_fixed_pitch(p);
        const bool unwrapped = fixed && p.alignment != align::centre && !p.lines.empty() &&
                               bullet_text_x(p.lines[0]) < 0 &&
                               (cut_by_page(p, page_x1) || breaks_unwrapped(p));
        // Lines that each end in a blank to fill in (a signature block's
        // "By: ____", "Name: ____") are a form's fields, one a line, however
        // near the column's edge their blanks reach: prose wraps at a word,
        // not after one blank every line.
        const bool fields = p.lines.size() >= 2 && std::all_of(p.lines.begin(), p.lines.end(), ends_in_blank);
        if (!unwrapped && !rows && !fields &&
            (p.alignment != align::left || p.lines.size() < 2 ||
             (col.width() > kWideColumnEm * size && !listing) ||
             (!columns && !set_line_by_line(p, col, free_x1)))) {
            out.push_back(std::move(p));
            continue;
        }
        paragraph_per_line(p, col, out);
    }
    return out;
}

// Whether the first word of `next` would have fit left of `prev`, a word
// space and a gutter short of `free_x0`.
bool right_break(const text_line& prev, const text_line& next, float free_x0) {
    const float size = std::max(kMinLineSize, prev.size());
    return prev.box.x0 - first_word_width(next) - (kCentredBreakGap + kRightBreakGutter) * size >= free_x0;
}

// Lines set flush right (each ends on the column's right edge, the last
// too) that the page broke where the next line's first word would still
// have fit to their left, short of the text to their left (`free_x0`) by a
// gutter: the breaks are the page's own (labels stacked at the right, a
// page's "Appendix 5" over its "Page 8 of 11"), and each piece between
// them stands as a right-aligned paragraph. Text wrapped to its measure
// fills it and leaves no such room, so it stays one paragraph; so do lines
// that also start together (a justified paragraph, its first line
// indented or not, in a block indented from the page's edge).
bool flush_right(const paragraph& p, const rect& col, float free_x0) {
    const size_t n = p.lines.size();
    if (n < 2 || p.alignment == align::left) return false;
    float widest = 0;
    for (const text_line& l : p.lines) {
        const float tol = std::max(kAlignTolerance, kAlignToleranceEm * std::max(kMinLineSize, l.size()));
        if (!l.horizontal || has_tab(l) || !near(l.box.x1, col.x1 - p.right_indent, tol)) return false;
        widest = std::max(widest, l.box.width());
    }
    bool together = true;  // the lines after the first start at one edge
    for (size_t i = 2; i < n && together; i++)
        together = near(p.lines[i].box.x0, p.lines[1].box.x0, kSameIndent);
    const float first = p.lines[0].box.x0, second = p.lines[1].box.x0;
    if (together && (n > 2 || near(first, second, kSameIndent))) return false;
    // Two long lines, the first set in from the second: an indented first
    // line, unless the second's first word would have fit in that room
    // with more to spare than an indent leaves (two lines of verse).
    if (n == 2 && first > second && widest > kFlushRightShort * (col.x1 - free_x0) &&
        !right_break(p.lines[0], p.lines[1], second))
        return false;
    return true;
}

std::vector<paragraph> split_right_breaks(std::vector<paragraph>& in, const rect& col, float free_x0) {
    std::vector<paragraph> out;
    out.reserve(in.size());
    for (paragraph& p : in) {
        bool any = false;
        if (flush_right(p, col, free_x0))
            for (size_t i = 1; i < p.lines.size() && !any; i++)
                any = right_break(p.lines[i - 1], p.lines[i], free_x0);
        if (!any) {
            out.push_back(std::move(p));
            continue;
        }
        std::vector<bool> breaks(p.lines.size(), false);
        for (size_t i = 1; i < p.lines.size(); i++)
            breaks[i] = right_break(p.lines[i - 1], p.lines[i], free_x0);
        paragraph cur;
        cur.space_before = p.space_before;
        float bottom = 0;
        for (size_t i = 0; i <= p.lines.size(); i++) {
            if (i == p.lines.size() || (i > 0 && breaks[i])) {
                finish(cur, col);
                cur.alignment = align::right;
                cur.left_indent = cur.first_indent = 0;
                cur.right_indent = p.right_indent;
                bottom = cur.box.y1;
                out.push_back(std::move(cur));
                cur = paragraph();
                if (i == p.lines.size()) break;
                cur.space_before = std::max(0.0f, p.lines[i].box.y0 - bottom);
            }
            cur.lines.push_back(std::move(p.lines[i]));
        }
    }
    return out;
}

// Whether a line opens with a clause's or an item's number hanging before
// its text ("2.2.1", "(b)", "iv."), set apart by white wider than a word
// space and than the line's other gaps: a tab to the hang. Justified text
// widens all of a line's gaps alike; a number that a sentence wrapped to
// the line's start keeps a word space. Answers where the text after the
// number starts (0 for none) and, in `number_end`, where the number ends.
// Whether the white before g[text], `gap` wide, is wider by far than each
// word gap of the line after it: white that sets a label apart, not a
// justified line's stretched spaces (which widen all its gaps alike).
bool white_stands_out(const std::vector<glyph>& g, size_t text, float gap, float over = kHeadingGapOver) {
    for (size_t k = text + 1; k < g.size(); k++) {
        if (g[k].c != U' ' && g[k].c != U'\t') continue;
        size_t next = k;
        while (next < g.size() && (g[next].c == U' ' || g[next].c == U'\t')) next++;
        if (next < g.size() && gap < over * (g[next].box.x0 - g[k - 1].box.x1)) return false;
        k = next;
    }
    return true;
}

// The blanks [end, text) of a line made one tab spanning their white.
void blanks_to_tab(text_line& l, size_t end, size_t text) {
    glyph tab = l.glyphs[end];
    tab.c = U'\t';
    tab.box.x0 = l.glyphs[end - 1].box.x1;
    tab.box.x1 = l.glyphs[text].box.x0;
    l.glyphs.erase(l.glyphs.begin() + long(end), l.glyphs.begin() + long(text));
    l.glyphs.insert(l.glyphs.begin() + long(end), tab);
}

size_t hanging_number(const text_line& l, size_t* number_end) {
    auto digit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
    const std::vector<glyph>& g = l.glyphs;
    if (!l.horizontal || g.size() < 3) return 0;
    size_t i = 0;
    list_item item;
    if (list_label(l, item) && !bullet_sign(g[0].c) && g[0].c != U'-') {
        i = item.label.size();
    } else {
        const size_t start = i = number_letter(g);
        for (size_t run = 0; i < g.size() && (digit(g[i].c) || (g[i].c == U'.' && run > 0)); i++)
            if ((run = digit(g[i].c) ? run + 1 : 0) > kSectionDigits) return 0;
        if (i == start) return 0;
    }
    for (size_t k = 0; k < i; k++)
        if (g[k].shift != 0) return 0;  // a note's raised number
    size_t text = i;
    while (text < g.size() && (g[text].c == U' ' || g[text].c == U'\t')) text++;
    if (text == i || text == g.size() || digit(g[text].c)) return 0;  // (figures in a row)
    const float em = std::max(kMinLineSize, g[i - 1].size);
    const float gap = g[text].box.x0 - g[i - 1].box.x1;
    if (gap < kHeadingGapEm * em || !white_stands_out(g, text, gap)) return 0;
    if (number_end) *number_end = i;
    return text;
}

// A clause whose number hangs before its text, its other lines going on
// under that text: the white after the number is a tab to the hang, so the
// text starts there whatever the output's face. (A list's label, "(a)" or
// "1.", goes to the list, which sets its text apart itself.)
void tab_to_hang(paragraph& p) {
    list_item item;
    if (p.lines.size() < 2 || list_label(p.lines[0], item)) return;
    text_line& first = p.lines[0];
    size_t end = 0;
    const size_t text = hanging_number(first, &end);
    if (text == 0) return;
    float others = p.lines[1].box.x0;
    for (size_t i = 2; i < p.lines.size(); i++) others = std::min(others, p.lines[i].box.x0);
    if (!near(first.glyphs[text].box.x0, others, kItemTextTolerance)) return;
    blanks_to_tab(first, end, text);
}

// The paragraph hangs from x, its first line `l` starting where it does.
void hang_from(paragraph& p, const text_line& l, float x) {
    p.left_indent = std::max(0.0f, x - p.column.x0);
    p.first_indent = l.box.x0 - x;
}

// A term on a line of its own with its text beside it ("--json  Write
// replies as JSON", a manual's option or command whose text fits after
// it): white wider than the line's word spaces, then the text, starting
// where the text under the column's other terms starts. That white is a
// tab to the hang, and the paragraph hangs from there as one whose text
// wraps under it does.
void tab_to_term_hang(std::vector<paragraph>& ps) {
    std::vector<float> starts;  // where the column's lines start
    for (const paragraph& p : ps)
        for (const text_line& l : p.lines) starts.push_back(l.box.x0);
    std::sort(starts.begin(), starts.end());
    for (paragraph& p : ps) {
        if (p.lines.size() != 1 || p.alignment != align::left) continue;
        text_line& l = p.lines[0];
        list_item item;
        if (!l.horizontal || has_tab(l) || bullet_text_x(l) >= 0 || list_label(l, item) || hanging_number(l))
            continue;
        const std::vector<glyph>& g = l.glyphs;
        const float em = std::max(kMinLineSize, l.size());
        for (size_t end = 1; end < g.size(); end++) {
            if (g[end].c != U' ') continue;
            size_t text = end;
            while (text < g.size() && g[text].c == U' ') text++;
            if (text == g.size() || g[text].box.x0 - l.box.x0 > kHangMostEm * em) break;
            const float x = g[text].box.x0, gap = x - g[end - 1].box.x1;
            if (gap < kTermHangEm * em || !white_stands_out(g, text, gap)) {
                end = text;
                continue;
            }
            const auto at = std::lower_bound(starts.begin(), starts.end(), x - kItemTextTolerance);
            // (A note's label, "NOTE" or "NOTE 3", an em or more before its
            // text, is set apart so whether or not other text starts there.)
            const std::vector<glyph> term(g.begin(), g.begin() + long(end));
            const bool label =
                gap >= kNoteLabelGapEm * em &&
                (numbered_tag(term) || std::all_of(term.begin(), term.end(), [](const glyph& c) {
                     return c.c >= U'A' && c.c <= U'Z';
                 }));
            if ((at != starts.end() && *at <= x + kItemTextTolerance) || label) {
                blanks_to_tab(l, end, text);
                hang_from(p, l, x);
            }
            break;
        }
    }
}

// A list item of one line whose label the page sets apart by little more
// than a space ("2. The", "iii.order"), its text where the text of an item
// labelled alike at its label's edge hangs (figures by figures, letters
// by letters or numerals: "i." may be either): it hangs from there as
// they do, its label a first-line indent before its text.
void hang_lone_items(std::vector<paragraph>& ps) {
    for (paragraph& p : ps) {
        if (p.lines.size() != 1 || p.alignment != align::left || p.first_indent < 0) continue;
        const text_line& l = p.lines[0];
        list_item item;
        if (!l.horizontal || has_tab(l) || !list_label(l, item) || item.label_glyphs >= l.glyphs.size())
            continue;
        const float x = l.glyphs[item.label_glyphs].box.x0;
        const bool beside = std::any_of(ps.begin(), ps.end(), [&](const paragraph& q) {
            list_item other;
            return &q != &p && !q.lines.empty() && q.first_indent < 0 &&
                   near(q.lines[0].box.x0, l.box.x0, kSameIndent) &&
                   near(q.column.x0 + q.left_indent, x, kItemTextTolerance) &&
                   list_label(q.lines[0], other) &&
                   (other.kind == item.kind ||
                    (other.kind != list_kind::bullet && item.kind != list_kind::bullet &&
                     (other.kind == list_kind::decimal) == (item.kind == list_kind::decimal)));
        });
        if (beside) hang_from(p, l, x);
    }
}

// A list item of one line whose label the page sets apart from its text
// by white that stands out, a tab further on (an exam's part alone between
// its answer lines: "(b)", white, its text, then "[2 marks]" set flush
// right): it hangs from its text as such an item with no tab does, so
// that the text keeps its place. The white is weighed against the word
// spaces before the tab alone: the tab's white goes to its stop. Weighed
// against that too it stood out from nothing, and the label took a space
// after it, the text running on from the label.
void hang_apart_items(std::vector<paragraph>& ps) {
    for (paragraph& p : ps) {
        if (p.lines.size() != 1 || p.alignment != align::left || p.first_indent < 0) continue;
        const text_line& l = p.lines[0];
        list_item item;
        if (!l.horizontal || !list_label(l, item) || !has_tab(l)) continue;
        text_line head = l;
        head.glyphs.erase(std::find_if(head.glyphs.begin() + long(item.label_glyphs), head.glyphs.end(),
                                       [](const glyph& g) { return g.c == U'\t'; }),
                          head.glyphs.end());
        const size_t text = hanging_number(head);
        const float size = std::max(kMinLineSize, l.size());
        if (text > 0 && l.glyphs[text].box.x0 - l.box.x0 <= kHangMostEm * size)
            hang_from(p, l, l.glyphs[text].box.x0);
    }
}

// A row's white after its first few words, wider than a word space and
// than each word space of the row (a manual's name beside its description,
// a value beside its meaning, an invoice's "Due date" beside the date):
// where the text after it starts, 0 for none; `end` is where the white
// starts. Where that text starts as text on another row does, the white is
// a tab to that place, so the text stays there whatever the output's face.
// A row of cells at tabs (a grid's "5  Letters", tab, "6  News") is
// weighed cell by cell, from the one starting at `from` to the next tab:
// a number opening a cell labels no list item, whose text would run on to
// the row's end.
// (The white after a bullet or an item's label goes to the list, as does
// a row's number with no tab after it; a justified line of some setters
// widens the space after a sentence most; set fixed-pitch, the white stays
// spaces.)
size_t white_before_aligned(const text_line& l, size_t& end, size_t from = 0) {
    list_item item;
    // (A row of leader dots goes to its leader tab.)
    if (!l.horizontal || l.rotation != 0 || l.fixed_pitch || l.glyphs.size() < 3 || bullet_text_x(l) >= 0 ||
        (from == 0 && hanging_number(l) && (!has_tab(l) || list_label(l, item))) || leader_line(l))
        return 0;
    const std::vector<glyph>& g = l.glyphs;
    // The cell's whites: where each starts and where the text after it does.
    std::vector<std::pair<size_t, size_t>> whites;
    for (size_t k = from + 1; k < g.size() && g[k].c != U'\t'; k++) {
        if (g[k].c != U' ' || g[k - 1].c == U' ') continue;
        size_t next = k;
        while (next < g.size() && g[next].c == U' ') next++;
        if (next < g.size() && g[next].c != U'\t') whites.emplace_back(k, next);
    }
    auto width = [&](const std::pair<size_t, size_t>& w) {
        return g[w.second].box.x0 - g[w.first - 1].box.x1;
    };
    for (size_t i = 0; i < whites.size() && i < kAlignedLongLabelWords; i++) {
        end = whites[i].first;
        const size_t text = whites[i].second;
        if (is_right_to_left(g[text].c)) continue;
        const float em = std::max(kMinLineSize, std::max(g[end - 1].size, g[text].size));
        const float gap = width(whites[i]);
        const bool long_label = i >= kAlignedLabelWords;
        if (gap < (long_label ? kAlignedLongGapEm : kAlignedTabGapEm) * em) continue;
        const char32_t last = g[end - 1].c;
        // (White after a full stop may be a justified line's widened
        // sentence space; white far wider than that and than every other
        // space of the row, after a short word, follows an abbreviated
        // label, "Order ref.".)
        const bool stop = end > 1 && (last == U'.' || last == U'!' || last == U'?');
        size_t letters = 0;  // the word's before its stop
        while (letters + 1 < end && std::iswalpha(wint_t(g[end - 2 - letters].c))) letters++;
        if (stop && (last != U'.' || letters > kAbbreviationLetters || gap < kAbbreviatedTabGapEm * em))
            continue;
        bool widest = true;
        for (size_t j = 0; j < whites.size() && widest; j++)
            widest = j == i || gap >= (stop         ? kAbbreviatedGapOver
                                       : long_label ? kAlignedLongGapOver
                                                    : kAlignedGapOver) *
                                          width(whites[j]);
        if ((stop || long_label) && !widest) continue;
        // (White after the first word only where the words before it are
        // a label's, letters and figures: not marks standing for a code.)
        if (i > 0 && !std::all_of(g.begin() + long(from), g.begin() + long(end), [](const glyph& c) {
                return c.c == U' ' || std::iswalnum(wint_t(c.c)) || c.c == U'.' || c.c == U',' ||
                       c.c == U'-' || c.c == 0x2013 || c.c == U'/' || c.c == U'(' || c.c == U')' ||
                       c.c == U'\'' || c.c == U'&';
            }))
            return 0;
        if (widest) return text;
    }
    return 0;
}

// Whether a piece on a row other than `l`'s starts at x.
bool piece_starts_at(const text_line& l, float x, const std::vector<text_line>& pieces) {
    const float h = std::max(kLeastHeight, l.box.height());
    return std::any_of(pieces.begin(), pieces.end(), [&](const text_line& p) {
        return p.horizontal && std::fabs(p.box.x0 - x) <= kSameIndent &&
               std::min(l.box.y1, p.box.y1) - std::max(l.box.y0, p.box.y0) <=
                   kRowOverlap * std::max(kLeastHeight, std::min(h, p.box.height()));
    });
}

// The white above before text that starts where a piece of the run's
// other rows does, in each cell of the row. Each tab made is noted in
// `made` (its line's baseline, its start).
void tab_to_aligned_text(std::vector<text_line>& lines, const std::vector<text_line>& pieces,
                         std::vector<std::pair<float, float>>& made) {
    for (text_line& l : lines) {
        for (size_t from = 0; from < l.glyphs.size();) {
            size_t end = 0;
            const size_t text = white_before_aligned(l, end, from);
            if (text != 0 && piece_starts_at(l, l.glyphs[text].box.x0, pieces)) {
                blanks_to_tab(l, end, text);
                made.emplace_back(l.baseline, l.glyphs[end].box.x0);
                from = end + 1;  // (its text is the cell's: no cell of its own)
            }
            while (from < l.glyphs.size() && l.glyphs[from].c != U'\t') from++;
            from++;
        }
    }
}

// A line of its own whose term stands before such a tab, its only one,
// hangs from the text after it, as a term's line with its text beside it
// does (see tab_to_term_hang).
void hang_from_aligned_tab(std::vector<paragraph>& ps, const std::vector<std::pair<float, float>>& made) {
    if (made.empty()) return;
    for (paragraph& p : ps) {
        if (p.lines.size() != 1 || p.alignment != align::left) continue;
        const text_line& l = p.lines[0];
        size_t at = 0;
        while (at < l.glyphs.size() && l.glyphs[at].c != U' ' && l.glyphs[at].c != U'\t') at++;
        if (at == 0 || at + 1 >= l.glyphs.size() || l.glyphs[at].c != U'\t' ||
            std::count_if(l.glyphs.begin(), l.glyphs.end(), [](const glyph& g) { return g.c == U'\t'; }) !=
                1 ||
            std::find(made.begin(), made.end(), std::make_pair(l.baseline, l.glyphs[at].box.x0)) ==
                made.end())
            continue;
        const float x = l.glyphs[at + 1].box.x0;
        hang_from(p, l, x);
    }
}

// An entry in three parts, a code, a name and the text that hangs after
// them (a manual's format specifier, its column's header and what it
// shows): where the text starts at the paragraph's hang (for an entry of
// one line, where another line of the run starts) and the name where a
// piece on another row starts, the white after the code and after the
// name are tabs to those places, however narrow the white a long name
// leaves before the hang; the entry of one line hangs from its text.
void tab_to_entry_hang(std::vector<paragraph>& ps, const std::vector<text_line>& pieces) {
    std::vector<float> starts;  // where the run's lines start
    for (const paragraph& p : ps)
        for (const text_line& l : p.lines) starts.push_back(l.box.x0);
    std::sort(starts.begin(), starts.end());
    auto blank = [](const glyph& g) { return g.c == U' ' || (g.c == U'\t' && !g.leader); };
    for (paragraph& p : ps) {
        if (p.lines.empty() || (p.lines.size() == 1 && p.alignment != align::left)) continue;
        text_line& l = p.lines[0];
        list_item item;
        if (!l.horizontal || l.rotation != 0 || l.fixed_pitch || bullet_text_x(l) >= 0 ||
            list_label(l, item) || hanging_number(l))
            continue;
        std::vector<glyph>& g = l.glyphs;
        // The code [0, a), the name [b, c), the text from d.
        size_t a = 0;
        while (a < g.size() && !blank(g[a])) a++;
        size_t b = a;
        while (b < g.size() && blank(g[b])) b++;
        size_t c = b;
        while (c < g.size() && !blank(g[c])) c++;
        size_t d = c;
        while (d < g.size() && blank(g[d])) d++;
        auto tab = [&](size_t from, size_t to) { return to == from + 1 && g[from].c == U'\t'; };
        // (Code and name are words: marks before the text, a bullet after
        // an item's number, go to the list.)
        auto word = [&](size_t from, size_t to) {
            return std::any_of(g.begin() + long(from), g.begin() + long(to),
                               [](const glyph& t) { return is_letter(t.c) || (t.c >= U'0' && t.c <= U'9'); });
        };
        if (a == 0 || d == g.size() || b == a || d == c || (tab(a, b) && tab(c, d)) || !word(0, a) ||
            !word(b, c) ||
            std::any_of(g.begin() + long(d), g.end(), [](const glyph& t) { return t.c == U'\t'; }))
            continue;
        const float x = g[d].box.x0;
        if (p.lines.size() > 1) {
            float others = p.lines[1].box.x0;
            for (size_t i = 2; i < p.lines.size(); i++) others = std::min(others, p.lines[i].box.x0);
            if (!near(x, others, kItemTextTolerance) ||
                std::any_of(p.lines.begin() + 1, p.lines.end(),
                            [](const text_line& t) { return has_tab(t); }))
                continue;
        } else {
            const auto at = std::lower_bound(starts.begin(), starts.end(), x - kItemTextTolerance);
            if (at == starts.end() || *at > x + kItemTextTolerance) continue;
        }
        const float em = std::max(kMinLineSize, l.size());
        const float after_code = g[b].box.x0 - g[a - 1].box.x1, after_name = x - g[c - 1].box.x1;
        if (after_code < kAlignedTabGapEm * em || after_name < kTermHangEm * em ||
            !white_stands_out(g, d, after_code, kAlignedGapOver) ||
            !white_stands_out(g, d, after_name, kAlignedGapOver) || !piece_starts_at(l, g[b].box.x0, pieces))
            continue;
        if (!tab(c, d)) blanks_to_tab(l, c, d);
        if (!tab(a, b)) blanks_to_tab(l, a, b);
        if (p.lines.size() == 1) {
            hang_from(p, l, x);
        }
    }
}

}  // namespace

void tab_to_column_text(table& t) {
    // Where text starts in each cell: its lines' starts and the text after their tabs.
    std::vector<std::vector<float>> starts(t.cells.size());
    for (size_t c = 0; c < t.cells.size(); c++)
        for (const paragraph& p : t.cells[c].paragraphs)
            for (const text_line& l : p.lines) {
                if (!l.horizontal) continue;
                starts[c].push_back(l.box.x0);
                for (size_t i = 0; i + 1 < l.glyphs.size(); i++)
                    if (l.glyphs[i].c == U'\t') starts[c].push_back(l.glyphs[i + 1].box.x0);
            }
    for (size_t c = 0; c < t.cells.size(); c++) {
        table_cell& cell = t.cells[c];
        if (cell.col_span != 1) continue;
        for (paragraph& p : cell.paragraphs) {
            if (p.lines.size() != 1 || p.alignment != align::left) continue;
            text_line& l = p.lines[0];
            size_t end = 0;
            const size_t text = white_before_aligned(l, end);
            if (text == 0) continue;
            const float x = l.glyphs[text].box.x0;
            bool aligned = false;
            for (size_t o = 0; o < t.cells.size() && !aligned; o++)
                if (o != c && t.cells[o].col == cell.col && t.cells[o].col_span == 1)
                    aligned = std::any_of(starts[o].begin(), starts[o].end(),
                                          [&](float s) { return std::fabs(s - x) <= kSameIndent; });
            if (aligned) blanks_to_tab(l, end, text);
        }
    }
}

void mark_field_ends(std::vector<text_line>& lines, const std::vector<rect>& fields) {
    if (fields.empty()) return;
    for (text_line& l : lines) {
        if (!l.horizontal || l.glyphs.empty()) continue;
        const float em = std::max(kMinLineSize, l.size());
        const float h = std::max(kLeastHeight, l.box.height());
        for (const rect& f : fields) {
            float overlap = std::min(l.box.y1, f.y1) - std::max(l.box.y0, f.y0);
            float gap = f.x0 - l.box.x1;
            if (overlap > kRowOverlap * std::min(h, std::max(kLeastHeight, f.height())) &&
                gap >= -kPieceOverrun && gap <= kFieldReachEm * em) {
                l.ends_at_field = true;
                break;
            }
        }
    }
}

void mark_rules_right(std::vector<text_line>& lines, const std::vector<segment>& rules) {
    constexpr float kRuleRows = 3.0f;  // heights of its row a parting rule runs, at least
    for (text_line& l : lines) {
        if (!l.horizontal) continue;
        const float h = std::max(kLeastHeight, l.box.height());
        for (const segment& r : rules)
            if (!r.horizontal() && r.x0 >= l.box.x1 - kPieceOverrun && r.x0 < l.rule_right &&
                r.y0 <= l.box.y0 + kPieceOverrun && r.y1 >= l.box.y1 - kPieceOverrun &&
                r.y1 - r.y0 >= kRuleRows * h)
                l.rule_right = r.x0;
    }
}

void mark_tiles_right(std::vector<text_line>& lines, const std::vector<rect>& tiles) {
    auto tile_of = [&](const text_line& l) {
        const rect* held = nullptr;
        for (const rect& t : tiles)
            if (t.x0 <= l.box.x0 + kPieceOverrun && t.x1 >= l.box.x1 - kPieceOverrun &&
                t.y0 <= l.box.y0 + kPieceOverrun && t.y1 >= l.box.y1 - kPieceOverrun &&
                (!held || t.width() < held->width()))
                held = &t;
        return held;
    };
    std::vector<const rect*> on(lines.size());
    for (size_t i = 0; i < lines.size(); i++) on[i] = lines[i].horizontal ? tile_of(lines[i]) : nullptr;
    for (size_t i = 0; i < lines.size(); i++) {
        if (!on[i]) continue;
        text_line& l = lines[i];
        const float h = std::max(kLeastHeight, std::min(l.box.height(), on[i]->height()));
        for (size_t j = 0; j < lines.size(); j++) {
            const text_line& o = lines[j];
            const float overlap = std::min(l.box.y1, o.box.y1) - std::max(l.box.y0, o.box.y0);
            if (on[j] && on[j] != on[i] && on[j]->x0 >= on[i]->x1 - kPieceOverrun &&
                overlap > kRowOverlap * h && o.box.x0 >= on[i]->x1)
                l.rule_right = std::min(l.rule_right, on[i]->x1);
        }
    }
}

namespace {

// The indices of `lines`, their pieces read from left to right.
std::vector<size_t> left_to_right(const std::vector<text_line>& lines) {
    std::vector<size_t> order(lines.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return lines[a].box.x0 < lines[b].box.x0; });
    return order;
}

// Pieces of one row: they overlap by more than a share of the lower one's height.
bool on_row(const rect& a, const rect& b) {
    const float h = std::max(kLeastHeight, std::min(a.height(), b.height()));
    return std::min(a.y1, b.y1) - std::max(a.y0, b.y0) > kRowOverlap * h;
}

// The next piece right of lines[a] on its row not yet joined to
// another; lines.size() where none is.
size_t next_on_row(const std::vector<text_line>& lines, const std::vector<char>& gone, size_t a) {
    const text_line& l = lines[a];
    size_t next = lines.size();
    for (size_t b = 0; b < lines.size(); b++) {
        const text_line& n = lines[b];
        if (b == a || gone[b] || !n.horizontal || n.glyphs.empty() || n.box.x0 < l.box.x1 - kPieceOverrun ||
            !on_row(l.box, n.box))
            continue;
        if (next == lines.size() || n.box.x0 < lines[next].box.x0) next = b;
    }
    return next;
}

}  // namespace

void join_field_rows(std::vector<text_line>& lines, const std::vector<rect>& fields) {
    constexpr float kNextLabelEm = 3.0f;  // em, at most, from a control's end to the next label
    if (fields.empty() || lines.size() < 2) return;
    const std::vector<size_t> order = left_to_right(lines);
    std::vector<char> gone(lines.size(), 0);
    for (size_t a : order) {
        if (gone[a]) continue;
        text_line& l = lines[a];
        // Each label of the row in turn, while it ends at a control with
        // the next label right after that control.
        while (l.horizontal && l.ends_at_field && !l.glyphs.empty()) {
            const float em = std::max(kMinLineSize, l.size());
            const float h = std::max(kLeastHeight, l.box.height());
            const rect* field = nullptr;
            for (const rect& f : fields) {
                const float overlap = std::min(l.box.y1, f.y1) - std::max(l.box.y0, f.y0);
                const float gap = f.x0 - l.box.x1;
                if (overlap > kRowOverlap * std::min(h, std::max(kLeastHeight, f.height())) &&
                    gap >= -kPieceOverrun && gap <= kFieldReachEm * em && (!field || f.x0 < field->x0))
                    field = &f;
            }
            if (!field) break;
            size_t next = lines.size();
            for (size_t b = 0; b < lines.size(); b++) {
                const text_line& n = lines[b];
                if (b == a || gone[b] || !n.horizontal || n.glyphs.empty() ||
                    n.box.x0 < field->x1 - kPieceOverrun || n.box.x0 - field->x1 > kNextLabelEm * em)
                    continue;
                const float overlap = std::min(l.box.y1, n.box.y1) - std::max(l.box.y0, n.box.y0);
                if (overlap <= kRowOverlap * std::max(kLeastHeight, std::min(h, n.box.height()))) continue;
                if (next == lines.size() || n.box.x0 < lines[next].box.x0) next = b;
            }
            if (next == lines.size()) break;
            // Nothing else of the row stands between the label and the next.
            const text_line& n = lines[next];
            const bool between = std::any_of(lines.begin(), lines.end(), [&](const text_line& o) {
                return &o != &l && &o != &n && o.box.x0 >= l.box.x1 && o.box.x1 <= n.box.x0 &&
                       std::min(l.box.y1, o.box.y1) > std::max(l.box.y0, o.box.y0);
            });
            if (between) break;
            append_at_tab(l, n);
            gone[next] = 1;
        }
    }
    drop_marked(lines, gone);
}

void join_labels_over_fields(std::vector<text_line>& lines, const std::vector<rect>& fields) {
    constexpr float kUnderLabelEm = 1.5f;  // em, at most, from a label's foot to the top of its control
    constexpr float kLabelInsetEm = 1.0f;  // em, at most, a label stands in from its control's left
    if (fields.size() < 2 || lines.size() < 2) return;
    // The control a line labels: it starts under the line's start, just
    // under it, and reaches past where the line starts.
    auto control_of = [&](const text_line& l) -> const rect* {
        const float em = std::max(kMinLineSize, l.size());
        const rect* best = nullptr;
        for (const rect& f : fields) {
            const float drop = f.y0 - l.box.y1;
            if (drop < -kPieceOverrun || drop > kUnderLabelEm * em || l.box.x0 < f.x0 - kPieceOverrun ||
                l.box.x0 - f.x0 > kLabelInsetEm * em || f.x1 <= l.box.x0)
                continue;
            if (!best || f.y0 < best->y0) best = &f;
        }
        return best;
    };
    const std::vector<size_t> order = left_to_right(lines);
    std::vector<char> gone(lines.size(), 0);
    for (size_t a : order) {
        if (gone[a] || !lines[a].horizontal || lines[a].glyphs.empty()) continue;
        const rect* field = control_of(lines[a]);
        text_line& l = lines[a];
        while (field) {
            const size_t next = next_on_row(lines, gone, a);
            if (next == lines.size()) break;
            // It labels a control of its own, past the end of this one.
            const rect* after = control_of(lines[next]);
            if (!after || after == field || lines[next].box.x0 < field->x1 - kPieceOverrun) break;
            append_at_tab(l, lines[next]);
            gone[next] = 1;
            field = after;
        }
    }
    drop_marked(lines, gone);
}

void join_across_marks(std::vector<text_line>& lines, const std::vector<rect>& marks) {
    constexpr float kMarkReachEm = 3.0f;     // em, at most, from a piece to the box after it and on
    constexpr float kFarQuestionEm = 25.0f;  // em, at most, from a question to its first choice's box
    constexpr float kMarkRowLines = 2.0f;    // times its row's height a box on it is high, at most
    constexpr float kMarkOffMiddle = 0.4f;   // its row's heights a box's middle is off the row's, at most
    if (marks.empty() || lines.size() < 2) return;
    // A box on a row stands level with its text; a mark higher than that
    // or off its middle (a pictogram beside a step's lines) stands beside
    // rows, no box on one of them: nothing far off joins across it.
    auto mark_on_row = [](const rect& row, const rect& m) {
        return on_row(row, m) && m.height() <= kMarkRowLines * row.height() &&
               std::fabs(m.cy() - row.cy()) <= kMarkOffMiddle * row.height();
    };
    const std::vector<size_t> order = left_to_right(lines);
    std::vector<char> gone(lines.size(), 0);
    for (size_t a : order) {
        if (gone[a]) continue;
        text_line& l = lines[a];
        while (l.horizontal && !l.glyphs.empty()) {
            const float em = std::max(kMinLineSize, l.size());
            const size_t next = next_on_row(lines, gone, a);
            if (next == lines.size()) break;
            const text_line& n = lines[next];
            // A box of the row in the white between, each close by.
            // (A ticked box holds the start of the piece after it, its tick.
            // A figure there numbers what follows, a step's badge: the
            // white before that may well be a gutter.)
            auto tick_in = [](const text_line& t, const rect& m) {
                const glyph& g = t.glyphs.front();
                return g.box.x1 <= m.x1 + kPieceOverrun && !(g.c >= U'0' && g.c <= U'9');
            };
            auto between = [&](const rect& m, float reach) {
                const bool ticked = n.box.x0 > m.x0 && n.box.x0 < m.x1 && tick_in(n, m);
                return m.x0 >= l.box.x1 - kPieceOverrun && (m.x1 <= n.box.x0 + kPieceOverrun || ticked) &&
                       m.x0 - l.box.x1 <= reach && n.box.x0 - m.x1 <= kMarkReachEm * em && on_row(l.box, m);
            };
            bool boxed = std::any_of(marks.begin(), marks.end(),
                                     [&](const rect& m) { return between(m, kMarkReachEm * em); });
            // A question far left of its answers' boxes ("Sex      [ ] Female
            // [ ] Male", the boxes lined up down the form), or two answers
            // far apart each after its box ("[x] Employed      [ ] Retired",
            // the choices in columns): the white before the box is no gutter
            // between columns where another box stands in or right after
            // the answer, or right before the piece, a row of choices. (An
            // answer is words: a figure's numbers beside its marks are none.)
            auto worded = [](const text_line& t) {
                return std::any_of(t.glyphs.begin(), t.glyphs.end(),
                                   [](const glyph& g) { return is_letter(g.c); });
            };
            if (!boxed && worded(n)) {
                const float em_n = std::max(kMinLineSize, n.size());
                const bool answer = std::any_of(marks.begin(), marks.end(), [&](const rect& o) {
                    return mark_on_row(l.box, o) && o.x0 < l.box.x0 && o.x1 + kMarkReachEm * em >= l.box.x0 &&
                           (l.box.x0 >= o.x1 - kPieceOverrun || tick_in(l, o));
                });
                for (const rect& m : marks) {
                    if (!between(m, kFarQuestionEm * em) || !mark_on_row(l.box, m)) continue;
                    boxed = answer || std::any_of(marks.begin(), marks.end(), [&](const rect& o) {
                                return o.x0 >= std::max(m.x1, n.glyphs.front().box.x1) - kPieceOverrun &&
                                       o.x0 - n.box.x1 <= kMarkReachEm * em_n && mark_on_row(n.box, o);
                            });
                    if (boxed) break;
                }
            }
            if (!boxed) break;
            append_at_tab(l, n);
            gone[next] = 1;
        }
    }
    drop_marked(lines, gone);
}

std::vector<rect> join_across_chips(std::vector<text_line>& lines, const std::vector<shape>& shapes) {
    constexpr float kChipTall = 1.4f;    // times its text's size a chip's ground is tall, at most
    constexpr float kChipReach = 1.5f;   // text sizes a chip's ground reaches past its word, at most
    constexpr float kChipsApart = 1.0f;  // text sizes between two chips of a row, at most
    constexpr float kChipsLeast = 0.3f;  // points between two chips, at least (cells' grounds touch)
    constexpr float kChipLevel = 0.5f;   // points two chips of a row differ in top and foot, at most
    constexpr float kChipWide = 3.0f;    // times its text's size a chip's ground is wide, at most
    constexpr float kStacked = 1.5f;     // points between grounds stacked in a table's column, at most
    std::vector<rect> joined;
    if (lines.empty() || shapes.empty()) return joined;
    auto blank = [](const glyph& g) { return g.c == U' ' || g.c == U'\t' || g.c == 0xA0; };
    // The chip the glyph g stands on, or null. A ground with another right
    // over or under it is a table's cell's, as its rows are stacked.
    auto chip_under = [&](const glyph& g) -> const shape* {
        const float size = std::max(kMinLineSize, g.size);
        for (const shape& s : shapes) {
            const rect& b = s.box;
            if (g.box.cx() <= b.x0 || g.box.cx() >= b.x1 || g.box.cy() <= b.y0 || g.box.cy() >= b.y1 ||
                b.height() > kChipTall * size || b.width() > kChipWide * size || !highlight_shape(s))
                continue;
            const bool stacked = std::any_of(shapes.begin(), shapes.end(), [&](const shape& o) {
                return &o != &s && o.fill && std::min(o.box.x1, b.x1) > std::max(o.box.x0, b.x0) &&
                       ((o.box.y0 >= b.y1 - kChipLevel && o.box.y0 - b.y1 <= kStacked) ||
                        (o.box.y1 <= b.y0 + kChipLevel && b.y0 - o.box.y1 <= kStacked));
            });
            return stacked ? nullptr : &s;
        }
        return nullptr;
    };
    // Whether the glyphs a and b, a the last of its word and b the first
    // of the next, stand on chips side by side, each hugging its word.
    auto chips_apart = [&](const glyph& a, const glyph& b) {
        const shape* left = chip_under(a);
        const shape* right = left ? chip_under(b) : nullptr;
        if (!right || left == right) return false;
        const float size = std::max(kMinLineSize, std::max(a.size, b.size));
        const rect &p = left->box, &q = right->box;
        const float apart = q.x0 - p.x1;
        return std::fabs(p.y0 - q.y0) <= kChipLevel && std::fabs(p.y1 - q.y1) <= kChipLevel &&
               apart >= kChipsLeast && apart <= kChipsApart * size && p.x1 - a.box.x1 <= kChipReach * size &&
               b.box.x0 - q.x0 <= kChipReach * size;
    };
    // (A no-break space: the row is one word to the columns found by the
    // white between words.)
    const std::vector<size_t> order = left_to_right(lines);
    std::vector<char> gone(lines.size(), 0);
    for (size_t a : order) {
        if (gone[a]) continue;
        text_line& l = lines[a];
        if (!l.horizontal || l.rotation != 0 || l.glyphs.empty()) continue;
        while (true) {
            const size_t next = next_on_row(lines, gone, a);
            if (next == lines.size()) break;
            const text_line& n = lines[next];
            auto last =
                std::find_if(l.glyphs.rbegin(), l.glyphs.rend(), [&](const glyph& g) { return !blank(g); });
            auto first =
                std::find_if(n.glyphs.begin(), n.glyphs.end(), [&](const glyph& g) { return !blank(g); });
            if (n.rotation != 0 || last == l.glyphs.rend() || first == n.glyphs.end() ||
                !chips_apart(*last, *first))
                break;
            glyph space = *last;
            space.c = 0xA0;
            space.shift = 0;
            space.decoration = 0;
            append_piece(l, n, space);
            joined.push_back(l.glyphs[l.glyphs.size() - n.glyphs.size() - 1].box);
            gone[next] = 1;
        }
        std::vector<glyph>& g = l.glyphs;
        for (size_t k = 0; k + 1 < g.size(); k++) {
            if (blank(g[k])) continue;
            size_t e = k + 1;
            while (e < g.size() && blank(g[e])) e++;
            if (e == g.size()) break;
            if (e > k + 1 && chips_apart(g[k], g[e]))
                for (size_t m = k + 1; m < e; m++) {
                    g[m].c = 0xA0;
                    joined.push_back(g[m].box);
                }
            k = e - 1;
        }
    }
    drop_marked(lines, gone);
    return joined;
}

void mark_column_starts(std::vector<text_line>& lines) {
    auto blank = [](const glyph& g) { return g.c == U' ' || g.c == U'\t' || g.c == 0xA0; };
    auto em_of = [](const glyph& a, const glyph& b) {
        return std::max(kMinLineSize, std::max(a.size, b.size));
    };
    auto usable = [](const text_line& l) {
        return l.horizontal && l.rotation == 0 && !l.fixed_pitch && !l.glyphs.empty();
    };
    // Where text set apart on its row starts: after white an em wide in
    // its line, or as a piece after another on its row.
    struct start {
        float x, baseline;
    };
    std::vector<start> starts;
    std::vector<char> apart(lines.size(), 0);
    for (size_t i = 0; i < lines.size(); i++) {
        const text_line& l = lines[i];
        if (!usable(l)) continue;
        const glyph* last = nullptr;
        for (const glyph& g : l.glyphs) {
            if (blank(g)) continue;
            if (last && g.box.x0 - last->box.x1 >= kColumnTabGapEm * em_of(*last, g))
                starts.push_back({g.box.x0, l.baseline});
            last = &g;
        }
        const float em = std::max(kMinLineSize, l.size());
        apart[i] = std::any_of(lines.begin(), lines.end(), [&](const text_line& k) {
            return &k != &l && usable(k) && std::fabs(k.baseline - l.baseline) <= kRowOverlap * em &&
                   k.box.x1 <= l.box.x0 - kColumnTabGapEm * em;
        });
        if (apart[i]) starts.push_back({l.box.x0, l.baseline});
    }
    if (starts.size() < kColumnRows) return;
    auto column_at = [&](float x, float baseline, float em) {
        size_t rows = 0;
        for (const start& s : starts) {
            const float dy = std::fabs(s.baseline - baseline);
            if (std::fabs(s.x - x) <= kColumnSlack && dy > kRowOverlap * em && dy <= kColumnRowsEm * em)
                rows++;
        }
        return rows >= kColumnRows;
    };
    for (size_t i = 0; i < lines.size(); i++)
        lines[i].starts_column = apart[i] && column_at(lines[i].box.x0, lines[i].baseline,
                                                       std::max(kMinLineSize, lines[i].size()));
}

void tab_across_marks(std::vector<text_line>& lines, const std::vector<rect>& marks) {
    if (marks.empty()) return;
    auto blank = [](const glyph& g) { return g.c == U' ' || g.c == U'\t' || g.c == 0xA0; };
    for (text_line& l : lines) {
        if (!l.horizontal || l.rotation != 0 || l.glyphs.size() < 2) continue;
        const float h = std::max(kLeastHeight, l.box.height());
        std::vector<const rect*> row;
        for (const rect& m : marks)
            if (m.x0 > l.box.x0 && m.x1 < l.box.x1 &&
                std::min(l.box.y1, m.y1) - std::max(l.box.y0, m.y0) >
                    kRowOverlap * std::max(kLeastHeight, std::min(h, m.height())))
                row.push_back(&m);
        if (row.empty()) continue;
        std::vector<glyph>& g = l.glyphs;
        for (size_t end = 1; end < g.size(); end++) {
            if (blank(g[end - 1])) continue;
            size_t text = end;
            while (text < g.size() && blank(g[text])) text++;
            if (text == g.size()) break;
            const float x0 = g[end - 1].box.x1, x1 = g[text].box.x0;
            const bool boxed = std::any_of(row.begin(), row.end(), [&](const rect* m) {
                return m->x0 >= x0 - kPieceOverrun && m->x1 <= x1 + kPieceOverrun;
            });
            if (!boxed || (text - end == 1 && g[end].c == U'\t')) {
                end = text;
                continue;
            }
            if (text > end) {
                blanks_to_tab(l, end, text);
            } else {
                glyph tab = g[end - 1];
                tab.c = U'\t';
                tab.shift = 0;
                tab.decoration = 0;
                tab.box.x0 = x0;
                tab.box.x1 = x1;
                g.insert(g.begin() + long(end), tab);
            }
            end++;
        }
    }
}

void tab_round_ticks(std::vector<text_line>& lines, const std::vector<rect>& boxes) {
    if (boxes.empty()) return;
    auto blank = [](const glyph& g) { return g.c == U' ' || g.c == U'\t' || g.c == 0xA0; };
    // The blanks [a, b) between two glyphs, a tab: one that is a tab
    // already stays.
    auto tab_over = [&](text_line& l, size_t a, size_t b) {
        std::vector<glyph>& g = l.glyphs;
        if (b - a == 1 && g[a].c == U'\t') return;
        if (b > a) {
            blanks_to_tab(l, a, b);
            return;
        }
        glyph tab = g[a - 1];
        tab.c = U'\t';
        tab.shift = 0;
        tab.decoration = 0;
        tab.box.x0 = g[a - 1].box.x1;
        tab.box.x1 = g[a].box.x0;
        g.insert(g.begin() + long(a), tab);
    };
    for (text_line& l : lines) {
        if (!l.horizontal || l.rotation != 0 || l.glyphs.empty()) continue;
        for (const rect& m : boxes) {
            std::vector<glyph>& g = l.glyphs;
            size_t at = 0;
            while (at < g.size() && (blank(g[at]) || g[at].box.cx() <= m.x0 || g[at].box.cx() >= m.x1 ||
                                     g[at].box.cy() <= m.y0 || g[at].box.cy() >= m.y1))
                at++;
            if (at == g.size()) continue;
            size_t before = at;
            while (before > 0 && blank(g[before - 1])) before--;
            if (before > 0 && g[before - 1].box.x1 <= m.x0 + kPieceOverrun) tab_over(l, before, at);
        }
        // A piece that opens with a box's mark keeps its place in the box.
        const glyph& g0 = l.glyphs.front();
        for (const rect& m : boxes)
            if (g0.box.cx() > m.x0 && g0.box.cx() < m.x1 && g0.box.cy() > m.y0 && g0.box.cy() < m.y1)
                l.by_box = true;
    }
}

static bool is_lower(char32_t c);

// A cell's currency sign set flush left apart from its figure (a sheet's
// money format, the figures flush right): the white between them is a
// tab, so that the figure keeps its place and the figures their edge. (On
// the page's row they read as one word: the sign takes no column.)
void tab_after_sign(text_line& l) {
    const std::vector<glyph>& g = l.glyphs;
    if (!l.horizontal || g.size() < 3 || !is_currency_sign(g[0].c) || g[1].c != U' ') return;
    size_t text = 1;
    while (text < g.size() && g[text].c == U' ') text++;
    if (text == g.size() || g[text].c < U'0' || g[text].c > U'9') return;
    for (size_t k = text; k < g.size(); k++)
        if (g[k].c == U' ' || g[k].c == U'\t') return;
    const float em = std::max(kMinLineSize, g[text].size);
    if (g[text].box.x0 - g[0].box.x1 < kSignGapEm * em) return;
    blanks_to_tab(l, 1, text);
}

// A row of short labels whose middles step at one steady pitch (a plan's
// week numbers over its bars, each centred in a column the page rules no
// edge for): the white before each is a tab to where it starts, so that
// each stands over its column whatever the output's face. A proportional
// face's words of running text never step so evenly for long; a
// fixed-pitch face's do, and keep their spaces.
void tab_to_steady_pitch(text_line& l) {
    if (!l.horizontal || l.rotation != 0 || l.fixed_pitch) return;
    const std::vector<glyph>& g = l.glyphs;
    auto blank = [](const glyph& c) { return c.c == U' ' || c.c == U'\t' || c.c == 0xA0; };
    struct word {
        size_t from, to;
        float mid;
    };
    std::vector<word> words;
    for (size_t k = 0; k < g.size();) {
        if (blank(g[k])) {
            k++;
            continue;
        }
        size_t e = k;
        while (e < g.size() && !blank(g[e])) e++;
        words.push_back({k, e, (g[k].box.x0 + g[e - 1].box.x1) / 2});
        k = e;
    }
    std::vector<size_t> tabbed;  // words with a tab before them, in order
    for (size_t i = 0; i + 1 < words.size();) {
        const float pitch = words[i + 1].mid - words[i].mid;
        size_t j = i + 1;
        while (j + 1 < words.size() && std::fabs(words[j + 1].mid - words[j].mid - pitch) <= kPitchSlack) j++;
        bool run = pitch > 0 && j - i + 1 >= kPitchRun;
        // (Labels, not leader dots; and their white is no word space of
        // one width: centred labels of other widths leave white of other
        // widths, labels of one width stand far apart.)
        float least = pitch, most = 0;
        for (size_t w = i; w <= j && run; w++) {
            run = words[w].to - words[w].from <= kShortPieceGlyphs &&
                  std::any_of(g.begin() + long(words[w].from), g.begin() + long(words[w].to),
                              [](const glyph& c) { return std::iswalnum(wint_t(c.c)) != 0; });
            if (w > i) {
                const float white = g[words[w].from].box.x0 - g[words[w - 1].to - 1].box.x1;
                least = std::min(least, white);
                most = std::max(most, white);
            }
        }
        const float em = std::max(kMinLineSize, g[words[i].from].size);
        run = run && (most - least >= kPitchWhiteSpread || least >= kPitchApartEm * em);
        if (!run) {
            i++;
            continue;
        }
        for (size_t w = std::max<size_t>(i, 1); w <= j; w++)
            if (tabbed.empty() || tabbed.back() != w) tabbed.push_back(w);
        i = j;
    }
    for (size_t k = tabbed.size(); k-- > 0;) {
        const size_t end = words[tabbed[k] - 1].to, text = words[tabbed[k]].from;
        if (text > end) blanks_to_tab(l, end, text);
    }
}

// A line set in alike from both edges of its column, by more than an
// indent: centred there (a listing's line is set at its indent, however
// far in that leaves it).
static bool centred_in(const text_line& l, const rect& col) {
    const float size = std::max(kMinLineSize, l.size());
    return !l.fixed_pitch && l.box.x0 > col.x0 + kIndentEm * size &&
           near(l.box.cx(), col.cx(), std::max(kAlignTolerance, kAlignToleranceEm * size));
}

// Whether a line opens with a form's field label: a capitalised word and
// its colon, then its value ("Name: ...", "Address: ...").
static bool opens_with_label(const text_line& l) {
    size_t k = 0;
    while (k < l.glyphs.size() && l.glyphs[k].c == U' ') k++;
    const size_t first = k;
    while (k < l.glyphs.size() && is_letter(l.glyphs[k].c)) k++;
    return k - first >= 2 && !is_lower(l.glyphs[first].c) && k + 1 < l.glyphs.size() &&
           l.glyphs[k].c == U':' && l.glyphs[k + 1].c == U' ';
}

// A line set in small capitals (a chapter's first line, the words after a
// scene break) is at the size of its full capitals, not of the smaller
// ones its most glyphs are: else it stands apart from the lines under it
// as a heading does. The small ones are capitals only, and the full ones
// letters at most a small cap's step above them (a drop cap is no such).
static float text_size(const text_line& l) {
    const float size = l.size();
    if (size <= 0) return size;
    float full = 0;
    bool any_small = false;
    for (const glyph& g : l.glyphs) {
        if (!is_letter(g.c)) continue;
        const float ratio = size / g.size;
        if (std::fabs(g.size - size) <= kSameSizePt) {
            if (is_lower(g.c)) return size;
            any_small = true;
        } else if (ratio >= kSmallCapLeast && ratio <= kSmallCapMost)
            full = std::max(full, g.size);
    }
    return any_small && full > 0 ? full : size;
}

// Whether the sentence of `prev`, ragged, runs on into `next`: `next` goes
// on in lower case under a line that ends in no stop, and its first word
// would not have fit after `prev`, a space between, within the measure the
// run's lines show (a long word that wrapped leaves a line well short of
// it).
static bool wraps_long_word(const text_line& prev, const text_line& next, float measure) {
    if (prev.glyphs.empty() || next.glyphs.empty() || !is_lower(next.glyphs.front().c)) return false;
    const char32_t end = prev.glyphs.back().c, last = next.glyphs.back().c;
    if (!is_letter(end) && end != U',') return false;
    // (Prose: a line of a few words over more words or a sentence's end,
    // both of letters; not a formula's pieces, nor a name over a web
    // address.)
    auto spaces = [](const text_line& t) {
        return std::count_if(t.glyphs.begin(), t.glyphs.end(), [](const glyph& g) { return g.c == U' '; });
    };
    auto worded = [](const text_line& t) {
        const auto ink =
            std::count_if(t.glyphs.begin(), t.glyphs.end(), [](const glyph& g) { return g.c != U' '; });
        const auto letters = std::count_if(t.glyphs.begin(), t.glyphs.end(), [](const glyph& g) {
            return is_letter(g.c) || g.c == U'.' || g.c == U',' || g.c == U'\'' || g.c == U'-';
        });
        return letters * 10 >= ink * 9;
    };
    if (spaces(prev) < 2 || (spaces(next) == 0 && last != U'.' && last != U',' && last != U';') ||
        !worded(prev) || !worded(next))
        return false;
    return end_with_next_word(prev, next, kCentredBreakGap, kMinLineSize) > measure + kFitSlack;
}

// Whether `l`, under the lone line `prev`, wraps at the measure to `next`,
// its text going on at its edge, at a step and with white under it that are
// both less than those over it by a paragraph's lead.
static bool wraps_closer(const text_line& prev, const text_line& l, const text_line& next, float measure,
                         float size) {
    if (!next.horizontal || prev.glyphs.empty() || prev.glyphs.back().c == U'-') return false;
    const float lead = std::max(kParagraphLeadPt, kParagraphLeadEm * size);
    const float over = line_step(prev, l), under = line_step(l, next);
    return under > 0 && over > under + lead && l.box.y0 - prev.box.y1 > next.box.y0 - l.box.y1 + lead &&
           l.box.x1 >= measure - kAlignTolerance && near(next.box.x0, l.box.x0, kSameIndent) &&
           std::fabs(std::max(kMinLineSize, next.size()) - size) <= kSizeChange * size;
}

// Whether `l` ends with an index entry's page list: words, a comma, then
// page numbers and ranges to its end, the last a figure. A list set over
// two lines breaks after a comma or in a range, so the entry ended here.
static bool ends_page_list(const text_line& l) {
    std::u32string t;
    for (const glyph& g : l.glyphs) t.push_back(g.c);
    while (!t.empty() && t.back() == U' ') t.pop_back();
    if (t.empty() || t.back() < U'0' || t.back() > U'9') return false;
    size_t i = t.size();
    auto in_list = [](char32_t c) {
        return (c >= U'0' && c <= U'9') || c == U' ' || c == U',' || c == U'-' || c == 0x2013;
    };
    while (i > 0 && in_list(t[i - 1])) i--;
    while (i < t.size() && t[i] == U' ') i++;
    return i > 0 && i < t.size() && t[i] == U',';
}

// Whether `l` opens as an index entry with its pages: a word first, then
// after a comma a page number.
static bool opens_with_pages(const text_line& l) {
    std::u32string t;
    for (const glyph& g : l.glyphs)
        if (g.c != U' ') t.push_back(g.c);
    if (t.empty() || !is_letter(t[0])) return false;
    for (size_t i = 1; i + 1 < t.size(); i++)
        if (t[i] == U',' && t[i + 1] >= U'0' && t[i + 1] <= U'9') return true;
    return false;
}

// Lines of a song or a poem set by hand in a run whose lines show no
// measure (none run on to one edge together): every line of the paragraph
// opens with a capital at the text's one start (the first after its label,
// a "Verse 1" or "Chorus" in the margin), every line but the last ends in a
// stop or a comma, and each ended where the next line's first word would
// still have fit short of the edge the page's left margin mirrors. Prose
// wrapped to a narrower measure leaves such room too, but its lines end
// mid-sentence; every line a clause of its own is verse, and each of its
// lines is a paragraph of its own.
static std::vector<paragraph> split_verse_breaks(std::vector<paragraph>& in, const rect& col, float free_x1,
                                                 float page_x1) {
    std::vector<paragraph> out;
    out.reserve(in.size());
    for (paragraph& p : in) {
        const size_t n = p.lines.size();
        bool verse = n >= kMeasureLines && p.alignment == align::left && bullet_text_x(p.lines[0]) < 0;
        const float x = verse ? p.lines[1].box.x0 : 0;
        if (verse) {
            const text_line& first = p.lines[0];
            verse = near(first.box.x0, x, kSameIndent) || std::fabs(label_text_x(first) - x) <= kSameIndent ||
                    hangs_before(first, p.lines[1]);
        }
        float size = 0;
        for (const text_line& l : p.lines) size = std::max(size, std::max(kMinLineSize, l.size()));
        float reach = page_x1 - std::max(0.0f, p.box.x0);
        if (free_x1 > col.x1) reach = std::min(reach, free_x1 - kRightBreakGutter * size);
        for (size_t i = 0; verse && i + 1 < n; i++) {
            const text_line& l = p.lines[i];
            const text_line& next = p.lines[i + 1];
            const char32_t end = l.glyphs.empty() ? 0 : l.glyphs.back().c;
            verse = l.horizontal && next.horizontal && !next.glyphs.empty() &&
                    std::u32string_view(U",.;:!?").find(end) != std::u32string_view::npos &&
                    near(next.box.x0, x, kSameIndent) && is_letter(next.glyphs.front().c) &&
                    !is_lower(next.glyphs.front().c) &&
                    end_with_next_word(l, next, kCentredBreakGap + 1, kMinLineSize) + kFitSlack <= reach;
        }
        if (!verse) {
            out.push_back(std::move(p));
            continue;
        }
        paragraph_per_line(p, col, out);
    }
    return out;
}

std::vector<paragraph> build_paragraphs(const std::vector<text_line>& in, const rect& col, bool in_cell,
                                        float free_x0, float free_x1, float body_inset, float page_x1,
                                        bool slide) {
    std::vector<text_line> lines = join_rows(in);
    std::vector<std::pair<float, float>> aligned_tabs;
    tab_to_aligned_text(lines, in, aligned_tabs);
    for (text_line& l : lines) {
        if (in_cell) tab_after_sign(l);
        tab_to_steady_pitch(l);
    }
    // A very long run of dots leads to a longer value too (a ticket's
    // "Check-in closes ..... 60 minutes before departure") among rows that
    // lead to short ones: left as text, the dots ran on with the next such
    // row as one justified paragraph. Not alone: a form's blank in running
    // text leads on to its prose as well.
    std::vector<char> leads(lines.size(), 0);
    for (size_t i = 0; i < lines.size(); i++)
        leads[i] = leader_line(lines[i]) ? 1 : leader_line(lines[i], true) ? 2 : 0;
    for (size_t i = 0; i < lines.size();) {
        size_t j = i;
        bool short_one = false;
        for (; j < lines.size() && leads[j]; j++) short_one = short_one || leads[j] == 1;
        for (size_t k = i; k < j; k++)
            if (!short_one) leads[k] = leads[k] == 1;
        i = j + (j == i);
    }
    for (size_t i = 0; i < lines.size(); i++) {
        text_line& l = lines[i];
        if (leads[i]) {
            tab_after_number(l);
            collapse_leader(l, leads[i] == 2);
        } else if (!in_cell)
            collapse_trailing_leader(l);
    }
    std::vector<paragraph> out;
    // The run's measure as its widest lines show it: running text that
    // fills it in several lines (justified, or wrapped to it).
    float measure = col.x0, measure_left = col.x1;
    for (const text_line& l : lines)
        if (l.horizontal) {
            measure = std::max(measure, std::min(l.box.x1, col.x1));
            measure_left = std::min(measure_left, std::max(l.box.x0, col.x0));
        }
    // A right-to-left line wraps at the measure's left edge: every such
    // line starts at its right, the last of a paragraph too.
    std::vector<char> rtl(lines.size(), 0);
    for (size_t i = 0; i < lines.size(); i++) rtl[i] = lines[i].horizontal && reading_side(lines[i]) > 0;
    auto reaches = [&](size_t i) {
        const text_line& l = lines[i];
        return l.horizontal &&
               (rtl[i] ? l.box.x0 <= measure_left + kAlignTolerance : l.box.x1 >= measure - kAlignTolerance);
    };
    size_t at_measure = 0;
    for (size_t i = 0; i < lines.size(); i++) at_measure += reaches(i) ? 1 : 0;
    const bool has_measure = at_measure >= kMeasureLines;
    // Most lines of words end at the measure: justified text, where only a
    // paragraph's last line stops short of it.
    size_t worded = 0;
    for (const text_line& l : lines)
        worded += l.horizontal &&
                  std::any_of(l.glyphs.begin(), l.glyphs.end(), [](const glyph& g) { return g.c == U' '; });
    const bool justified_run = has_measure && float(at_measure) >= kJustifiedShare * float(worded);
    // The usual baseline step of the run, to tell a paragraph gap.
    std::vector<float> steps;
    for (size_t i = 1; i < lines.size(); i++) {
        float d = line_step(lines[i - 1], lines[i]);
        if (d > 0) steps.push_back(d);
    }
    float step = 0;
    if (!steps.empty()) {
        std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
        step = steps[steps.size() / 2];
    }
    // The usual white between a line's box and the next one's, to tell lead
    // added between paragraphs from a line pushed down by taller text.
    std::vector<float> whites;
    for (size_t i = 1; i < lines.size(); i++)
        if (line_step(lines[i - 1], lines[i]) > 0) whites.push_back(lines[i].box.y0 - lines[i - 1].box.y1);
    float white = 0;
    if (!whites.empty()) {
        std::nth_element(whites.begin(), whites.begin() + whites.size() / 2, whites.end());
        white = whites[whites.size() / 2];
    }
    const bool step_measured = steps.size() >= kLeadMeasureSteps;
    // The step under lines that reach the measure, wrapped there: the
    // running text's own, where it is double spaced among lines set single
    // (a letter's body under its addresses), so that its lines, each set
    // that far under the last, do not stand apart as paragraphs.
    // (A line of words across a wide measure: a column of numbers, each
    // as wide as the next, reaches its measure too.)
    auto wrapped_line = [&](size_t i) {
        const text_line& t = lines[i];
        return has_measure && reaches(i) &&
               measure - col.x0 > kWideColumnEm * std::max(kMinLineSize, t.size()) &&
               std::any_of(t.glyphs.begin(), t.glyphs.end(), [](const glyph& g) { return g.c == U' '; });
    };
    std::vector<float> wrapped;
    for (size_t i = 1; i < lines.size(); i++) {
        const float d = line_step(lines[i - 1], lines[i]);
        if (d > 0 && wrapped_line(i - 1)) wrapped.push_back(d);
    }
    float wrapped_step = 0;
    if (wrapped.size() >= kWrappedSteps) {
        std::nth_element(wrapped.begin(), wrapped.begin() + wrapped.size() / 2, wrapped.end());
        wrapped_step = wrapped[wrapped.size() / 2];
    }
    // Where most steps in the run are gaps between paragraphs of a line or
    // two (a list of terms, each over its one-line description), their
    // median is that gap, not the step of a line to the next: the lines
    // that wrap at the measure keep the text's own, and a gap that wide
    // would run a term on into the description over it. The gap is kept:
    // a line that far under the last, in more white than the text's own
    // lines leave (not a line a tall formula pushed down as far), opens a
    // paragraph however full the last line.
    float gap_step = 0, own_white = 0;
    if (wrapped_step > 0 && step > wrapped_step + kParagraphLeadPt) {
        gap_step = step;
        step = wrapped_step;
        std::vector<float> own;
        for (size_t i = 1; i < lines.size(); i++)
            if (std::fabs(line_step(lines[i - 1], lines[i]) - step) <= kSameStepShare * step)
                own.push_back(lines[i].box.y0 - lines[i - 1].box.y1);
        if (own.empty()) {
            gap_step = 0;
        } else {
            std::nth_element(own.begin(), own.begin() + own.size() / 2, own.end());
            own_white = own[own.size() / 2];
        }
    }
    // Ragged lines wrap short of the measure, so no line shows the text's
    // step by reaching it: a line the next one's first word would not have
    // fit after does. Where most steps are gaps between paragraphs of a
    // line or two set ragged (a lease's definitions, each a paragraph of
    // its own), those lines keep the text's step and white for the lines of
    // their size; the median gap would run each definition on into the one
    // over it. A heading's lines keep the run's step: a title that wraps
    // stands further apart than the text.
    float ragged_step = 0, ragged_white = 0, ragged_size = 0;
    if (wrapped_step == 0) {
        std::vector<float> ran_steps, ran_whites, ran_sizes;
        for (size_t i = 1; i < lines.size(); i++) {
            const text_line &a = lines[i - 1], &b = lines[i];
            const float d = line_step(a, b);
            const float size = std::max(kMinLineSize, a.size());
            if (d <= 0 || !a.horizontal || !b.horizontal || stands_alone(a) || stands_alone(b) ||
                std::fabs(std::max(kMinLineSize, b.size()) - size) > kSizeChange * size ||
                b.box.x0 > a.box.x1 ||
                std::none_of(a.glyphs.begin(), a.glyphs.end(), [](const glyph& g) { return g.c == U' '; }) ||
                end_with_next_word(a, b, kCentredBreakGap, kMinLineSize) <= measure + kFitSlack)
                continue;
            ran_steps.push_back(d);
            ran_whites.push_back(b.box.y0 - a.box.y1);
            ran_sizes.push_back(size);
        }
        if (ran_steps.size() >= kWrappedSteps) {
            auto median = [](std::vector<float> v) {
                std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
                return v[v.size() / 2];
            };
            const float ran_step = median(ran_steps);
            if (step > ran_step + kParagraphLeadPt) {
                ragged_step = ran_step;
                ragged_white = std::min(white, median(ran_whites));
                ragged_size = median(ran_sizes);
            }
        }
    }
    // Entries that open with words in a face of their own and hang their
    // other lines in under them (a dictionary's headwords): there a line at
    // an entry's edge that opens in that face opens the next entry, however
    // far the line over it ran.
    // (The run's own text is set in its most used face: words in it open
    // no entry, but for a formula's signs set in another.)
    std::map<int, size_t> face_use;
    for (const text_line& l : lines)
        for (const glyph& g : l.glyphs)
            if (g.c != U' ' && g.c != U'\t') face_use[g.font]++;
    const int body_face =
        face_use.empty() ? -1 : std::max_element(face_use.begin(), face_use.end(), [](auto& a, auto& b) {
                                    return a.second < b.second;
                                })->first;
    auto opens_entry = [&](const text_line& l, int* face) {
        int f = -1;
        const bool opens = run_in_end(l, &f) > 0 && f != body_face;
        if (face) *face = f;
        return opens;
    };
    bool entries_hang = false;
    for (size_t i = 1; i < lines.size() && !entries_hang; i++)
        entries_hang = opens_entry(lines[i - 1], nullptr) && hangs_in_under(lines[i - 1], lines[i], measure);
    // A run that mixes lines in a fixed-pitch face with lines that are not:
    // there such a line (a listing's) reaches the measure where the page
    // cuts it off, not where running text wraps.
    const bool mixed_pitch =
        std::any_of(lines.begin(), lines.end(), [](const text_line& t) { return t.fixed_pitch; }) &&
        !std::all_of(lines.begin(), lines.end(), [](const text_line& t) { return t.fixed_pitch; });
    // A right-to-left line starts at its right and ends at its left: the
    // rules below read lines from the left, so such lines are read turned
    // over the column's middle, their letters still in reading order.
    std::vector<text_line> turned;
    if (std::any_of(rtl.begin(), rtl.end(), [](char r) { return r != 0; }))
        for (const text_line& t : lines) turned.push_back(turned_over(t, col.x0 + col.x1));
    std::vector<text_line> cur_turned;  // the paragraph's lines so far, turned
    paragraph cur;
    float prev_bottom = col.y0;
    // Where the paragraph being read is a description under a term: the
    // step from the term to it; else 0.
    float term_step = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        bool start = cur.lines.empty();
        float next_term = 0;  // the step from a term, where this line starts its description
        if (!start) {
            const int side = reading_side(cur.lines.back()), next_side = reading_side(lines[i]);
            const bool turn = side >= 0 && next_side >= 0 && side + next_side > 0;
            const std::vector<text_line>& run = turn ? cur_turned : cur.lines;
            const std::vector<text_line>& read = turn ? turned : lines;
            const float measure_here = turn ? col.x0 + col.x1 - measure_left : measure;
            const text_line& l = read[i];
            const text_line& prev = run.back();
            float size = std::max(kMinLineSize, text_size(l));
            float psize = std::max(kMinLineSize, text_size(prev));
            float d = line_step(prev, l);
            const bool ragged_text = ragged_step > 0 &&
                                     std::fabs(size - ragged_size) <= kSizeChange * ragged_size &&
                                     std::fabs(psize - ragged_size) <= kSizeChange * ragged_size;
            const float step_here = ragged_text ? ragged_step : step;
            const float white_here = ragged_text ? ragged_white : white;
            float expected = step_here > 0 ? std::min(step_here, kStepCap * std::max(size, psize))
                                           : kStepGuess * std::max(size, psize);
            float gap = expected * kGapFactor + kGapSlack;
            bool size_change = std::fabs(size - psize) > kSizeChange * std::max(size, psize);
            const bool stopped_short =
                prev.box.x1 < col.x1 - kShortLine * col.width() - size && col.width() > kWideColumnEm * size;
            // A line of running text across the column, edge to edge.
            auto fills = [&](const text_line& t) {
                return t.box.x0 <= col.x0 + size && t.box.x1 >= col.x1 - kFillsColumnEm * size;
            };
            auto short_of = [&](const text_line& t) {
                return t.box.x1 < col.x1 - kShortLine * col.width() - std::max(kMinLineSize, t.size());
            };
            // Whether `next`, under `t` with no more lead than `lead`, goes on
            // as its text back out at the column's left.
            auto out_again_under = [&](const text_line& t, const text_line& next, float lead, float most) {
                const float dn = line_step(t, next);
                return next.horizontal && dn > 0 && dn <= most &&
                       dn <= lead + std::max(kParagraphLeadPt, kParagraphLeadEm * size) &&
                       std::fabs(std::max(kMinLineSize, next.size()) - size) <= kSizeChange * size &&
                       next.box.x0 < t.box.x0 - kIndentEm * size && next.box.x0 >= col.x0 - size &&
                       bullet_text_x(next) < 0;
            };
            float item_x = bullet_text_x(run[0]);
            list_item item, prev_label;
            if (!l.horizontal || !prev.horizontal)
                start = true;
            else if (prev.ends_at_field)
                start = true;  // a label ends at its control: the next line is no more of it
            else if ((stands_alone(l) || stands_alone(prev)) &&
                     !(run.size() == 1 && d > 0 && d <= gap && !size_change && !stopped_short &&
                       hangs_from_tab(prev, l)))
                start = true;  // rows in pieces and contents lines are paragraphs of their own (but
                               // for the text beside a tag that wraps under itself, to the
                               // column's end)
            else if (lone_figure(prev) && lone_figure(l))
                start = true;  // a column of figures, a line each
            else if (float e0 = 0, a0 = 0, e1 = 0, a1 = 0;
                     figure_and_word(prev, e0, a0) && figure_and_word(l, e1, a1) &&
                     std::fabs(e0 - e1) <= kSameIndent && std::fabs(a0 - a1) <= kSameIndent)
                start = true;  // rows of a figure and a word beside it, each at one place: a line each
            else if (stepped(prev, l))
                start = true;  // lines that share no width are set apart, not one text
            else if (l.fixed_pitch != prev.fixed_pitch && d > 0 &&
                     (prev.box.x1 + (kCentredBreakGap + 1) * size + first_word_width(l) < col.x1 ||
                      (l.fixed_pitch && run.size() > 1 && near(run[run.size() - 2].box.x1, col.x1, size) &&
                       prev.box.x1 < run[run.size() - 2].box.x1 - size)))
                start = true;  // a listing's line under prose (or prose under a listing) whose
                               // first word the line before had room for, or a listing's line
                               // under a justified paragraph's line that stops short of the edge
                               // the others reach: no line wrapped to it
            else if (l.fixed_pitch && prev.fixed_pitch && d > 0 && l.box.x0 > prev.box.x0 + kSameIndent &&
                     short_of(l) && !list_label(run[0], item) && hanging_number(run[0]) == 0 &&
                     bullet_text_x(run[0]) < 0)
                start = true;  // a listing's line set in deeper than the one before, ending short:
                               // a line of its own at its indent (no label hangs before it)
            else if (in_cell && own_line_in_cell(prev, l, col))
                start = true;  // the cell's lines are stacked, not wrapped
            else if (in_cell && near(l.box.x0, prev.box.x0, kSameIndent) && opens_with_label(prev) &&
                     opens_with_label(l))
                start = true;  // a form's fields stacked at one edge (a name over its address
                               // under a signature line): a line each, however far the first runs
            else if (l.box.x0 > prev.box.x1 + size)
                start = true;  // text wrapped from a line goes on at its left, never past its end
            else if (run.size() == 1 && prev.box.x0 > col.cx() &&
                     prev.box.x1 >= col.x1 - kFillsColumnEm * psize && l.box.x0 <= col.x0 + size &&
                     right_break(prev, l, col.x0))
                start = true;  // a line alone at the right edge, past the middle, over a line back
                               // at the left whose first word would have fit before it: set flush
                               // right (a letter's date over its reference line), no first line
                               // indented that far
            else if (bullet_text_x(l) >= 0)
                start = true;  // the next item of a list
            else if (d > 0 && d <= gap && !size_change && nested_label(run[0], prev, l, measure_here, size))
                start = true;  // a nested list's first item at its item's text edge, under an
                               // item's line that need not have stopped short
            else if (d > 0 && nested_dash(run[0], prev, l, measure_here, size))
                start = true;  // a dash item set in under a list's item, or the next one of them
            else if (reading_side(l) > 0 && list_label(l, item) &&
                     (!turn || prev.box.x1 < col.x1 - size || l.box.x0 > prev.box.x0 + size))
                start = true;  // a right-to-left item under a line that stopped short of its end,
                               // or set in from the line over it at its start
            else if (d > 0 && run.size() > 1 && l.box.x0 < prev.box.x0 - size &&
                     l.box.x0 <= run[0].box.x0 + size && hangs_before(run[0], prev) &&
                     list_label(run[0], item) && list_label(l, item))
                start = true;  // the next label of a list whose labels hang before their text (a
                               // full last line of the item before runs on into none)
            else if (d > 0 && d <= gap && run.size() > 1 && bracketed_label(run[0]) && bracketed_label(l) &&
                     near(l.box.x0, run[0].box.x0, kSameIndent) && prev.box.x0 > l.box.x0 + kIndentEm * size)
                start = true;  // the next entry of a reference list set with a hanging indent: out
                               // again at the first entry's edge under its lines set in (however
                               // deep, not under its text's first word)
            else if (stopped_short && l.box.x0 > prev.box.x0 + size && list_label(l, item))
                start = true;  // an item set in under a short line (a list's lead-in)
            else if (d > 0 && d <= gap && !size_change && near(l.box.x0, run[0].box.x0, size) &&
                     list_label(run[0], prev_label) && list_label(l, item) && label_follows(prev_label, item))
                start = true;  // the next number of the paragraph's own label, at its edge: the
                               // next item (an item of one line that nearly filled the column,
                               // its label set off by a plain space, runs on into none)
            else if (d > 0 && d <= gap && !size_change && l.box.x0 <= prev.box.x0 + size &&
                     hanging_number(l) != 0)
                start = true;  // a clause's number hanging before its text opens a clause (an item
                               // of one line, or one whose last line ends near the column's edge)
            else if (d > 0 && d <= gap && !size_change && near(l.box.x0, run[0].box.x0, kSameIndent) &&
                     next_number(run[0], l))
                start = true;  // the next number of a list on the first item's label: items of one
                               // line each, however far across the column they reach
            else if (d > 0 && d <= gap && !size_change && run.size() > 1 &&
                     hangs_in_under(run[0], run[1], measure_here) &&
                     std::all_of(
                         run.begin() + 2, run.end(),
                         [&](const text_line& t) { return near(t.box.x0, prev.box.x0, kSameIndent); }) &&
                     near(prev.box.x0, run[1].box.x0, kSameIndent) &&
                     l.box.x0 < prev.box.x0 - kIndentEm * size &&
                     (near(l.box.x0, run[0].box.x0, kSameIndent) || l.box.x0 <= col.x0 + kSameIndent ||
                      (!justified_run && l.box.x0 > run[0].box.x0 + kIndentEm * size)))
                start = true;  // out again from the hanging indent all the paragraph's lines under its
                               // first keep, to its first line's edge or the column's, or to between
                               // that edge and the hang (an index's sub-entry under the run-over line
                               // of its entry): the next entry (a hung paragraph's lines never come
                               // back; text wrapped round a shape starts where the shape lets it)
            else if (d > 0 && d <= gap && !size_change && run.size() > 1 &&
                     turns_over(run[run.size() - 2], prev, measure_here) &&
                     near(l.box.x0, run[run.size() - 2].box.x0, kSameIndent))
                start = true;  // back out at a verse line's edge under its turnover (the rest of
                               // that line, set in past any hang on the row below): the next verse
                               // line, not more of the turnover
            else if (!in_cell && d > 0 && d <= gap && !size_change && run.size() > 1 &&
                     beside_float(run, l, measure_here, size))
                start = true;  // the lines beside a picture floated left in the column, then the
                               // text under it: apart, the output keeps those lines set in (one
                               // first-line indent would run the rest of them under the picture)
            else if (int face = -1, own = -2;
                     d > 0 && d <= gap && !size_change && entries_hang &&
                     near(l.box.x0, run[0].box.x0, kSameIndent) && opens_entry(l, &face) &&
                     opens_entry(run[0], &own) && face == own && !prev.glyphs.empty() &&
                     prev.glyphs.back().font != face && prev.glyphs.back().c != U'-' &&
                     std::all_of(run.begin() + 1, run.end(), [&](const text_line& t) {
                         return t.box.x0 >= run[0].box.x0 + kIndentEm * size;
                     }))
                start = true;  // a line at the entry's edge that opens in the face the entry's own
                               // words open in, where entries hang their lines: the next entry (the
                               // face running on from the line before goes on with it)
            else if (other_faces(l, prev) && (short_of(prev) || short_of(l)))
                start = true;  // a short line in a face of its own: a heading, or the text after one
            else if (!in_cell && d > 0 && psize - size > kSizeStep * psize && other_faces(prev, l) &&
                     other_faces(l, prev) && std::fabs(l.box.x0 - prev.box.x0) <= kSameIndent)
                start = true;  // a line a size smaller from the same edge under one in faces it does
                               // not use: a heading over its text however full (a catalogue card's
                               // name in bold over its description), no line wrapped
            else if (item_x >= 0 && near(l.box.x0, item_x, kItemTextTolerance) && d > 0 && d <= gap &&
                     !size_change)
                start = stopped_short;  // an item's text goes on under its first word, unless the
                                        // line before ended short: the item ended there
            else if (item_x >= 0 && run.size() == 1 && d > 0 && !size_change && i + 1 < read.size() &&
                     l.box.x0 < item_x - kIndentEm * size && read[i + 1].horizontal &&
                     bullet_text_x(read[i + 1]) < 0 && line_step(l, read[i + 1]) > 0 &&
                     d > line_step(l, read[i + 1]) + std::max(kParagraphLeadPt, kParagraphLeadEm * size))
                start = true;  // an item of one line, then a line back out left of its text with
                               // more lead over it than under it: the text after the list (an
                               // item's own lines go on under its text, or at its own step)
            else if (stopped_short && l.box.x0 > prev.box.x0 + kSetInEm * size &&
                     near(l.box.cx(), col.cx(), size) && !near(l.box.cx(), prev.box.cx(), size))
                start = true;  // centred far in under a short line that is not (a page's foot
                               // under a note): no line its text wrapped to
            else if (d > gap && wrapped_step > gap && wrapped_step <= kWrappedStepEm * size && !size_change &&
                     wrapped_line(i - 1) && l.box.x0 <= prev.box.x0 + size &&
                     near(d, wrapped_step, kSameStepShare * wrapped_step) &&
                     !(mixed_pitch && (prev.fixed_pitch || l.fixed_pitch)))
                start = false;  // a line wrapped at the measure, the next at the step the run's
                                // wrapped lines keep: double-spaced text goes on (not a listing's
                                // line among prose, nor the line after one, a line apart)
            else if (d <= 0 || d > gap)
                start = true;  // a wider gap, or a jump back up
            else if (size_change)
                start = true;  // a heading and its text
            else if (broken_by_hand(prev, l))
                start = true;  // a line the writer broke by hand, stretched across the measure
            else if (!in_cell && d > 0 && std::fabs(size - psize) > kSizeStep * std::max(size, psize) &&
                     end_with_next_word(prev, l, kCentredBreakGap + 1, kMinLineSize) <
                         measure_here - kFitSlack)
                start = true;  // a line a size smaller or larger under one that had room for its first
                               // word: no line wrapped to it, but a paragraph set in a size of its own
                               // (a definition's note under it)
            else if (!in_cell && step_measured &&
                     d > step_here + std::max(kParagraphLeadPt, kParagraphLeadEm * size) &&
                     l.box.y0 - prev.box.y1 >
                         white_here + std::max(kParagraphLeadPt, kParagraphLeadEm * size) &&
                     !prev.glyphs.empty() && prev.glyphs.back().c != U'-')
                start = true;  // lead over the run's own line step, in the white between the lines
                               // (not a taller line), under a line not broken in a word: the space
                               // a word processor keeps between paragraphs
            else if (!in_cell && !ragged_text && gap_step > 0 && step_measured &&
                     std::fabs(d - gap_step) <= kSameStepShare * gap_step &&
                     d > step_here + std::max(kParagraphLeadPt, kParagraphLeadEm * size) &&
                     l.box.y0 - prev.box.y1 >= white_here - kSameStepShare * gap_step &&
                     l.box.y0 - prev.box.y1 >
                         own_white + std::max(kParagraphLeadPt, kParagraphLeadEm * size) &&
                     (!has_measure || prev.box.x1 < measure_here - kAlignTolerance) && !prev.glyphs.empty() &&
                     prev.glyphs.back().c != U'-')
                start = true;  // the gap most paragraphs of the run keep between them, with their
                               // white, under a line not broken in a word nor wrapped at the measure:
                               // the next paragraph, after a last line however full (a letter's
                               // closing line under its body; a line a rule over a formula pushed
                               // down goes on)
            else if (!in_cell && run.size() == 1 && d > 0 && !size_change && i + 1 < read.size() &&
                     wraps_closer(prev, l, read[i + 1], measure_here, size))
                start = true;  // a lone line over one that wraps to its next at a closer step, with
                               // the white over it wider too: the lead a paragraph keeps over its
                               // first line (form lines set apart, then the text under them), which
                               // tells where the run's own step is that of the lone lines
            else if (!in_cell && run.size() == 1 && d > 0 && l.box.x0 < prev.box.x0 - kIndentEm * size &&
                     !prev.glyphs.empty() && prev.glyphs.back().c != U'-' &&
                     prev.box.x1 + (kCentredBreakGap + 1) * size + first_word_width(l) <
                         (centred_in(prev, col) ? col.x1 : measure_here) - kFitSlack)
                start = true;  // set out under a lone line that had room for its first word: that
                               // line was no indented first line wrapped here, but a paragraph of
                               // its own (the end of one run on from the page before, over a
                               // heading at the margin); a line centred in the column says
                               // nothing of the measure by its end (a figure's caption over the
                               // next table's, set at the left)
            else if (!in_cell && run.size() == 1 && d > 0 && d <= gap && !size_change &&
                     l.box.x0 > prev.box.x0 + kIndentEm * size && l.box.x0 < prev.box.x1 && item_x < 0 &&
                     !list_label(prev, prev_label) && hanging_number(prev) == 0 &&
                     end_with_next_word(prev, l, kCentredBreakGap + 1, kMinLineSize) < l.box.x1 - kFitSlack)
                start = true;  // set in under a lone line's words and running on past where that line
                               // had room for its first word (and a space to spare): no hanging indent
                               // wrapped it there, but a line of its own (an epigraph's source set
                               // flush right under it)
            else if (!in_cell && has_measure && d > 0 && d <= gap && !size_change &&
                     l.box.x0 > prev.box.x0 + kIndentEm * size &&
                     l.box.x0 - prev.box.x0 <= kHangMostEm * size && item_x < 0 &&
                     !list_label(run[0], prev_label) && hanging_number(run[0]) == 0 &&
                     reading_side(prev) <= 0 && !hangs_before(prev, l) && !centred_in(prev, col) &&
                     !centred_in(l, col) &&
                     end_with_next_word(prev, l, kCentredBreakGap + 1, kMinLineSize) <
                         measure_here - kFitSlack)
                start = true;  // set in by no more than a hang under a line that had room for its first
                               // word at the run's measure: a hang wraps only a full line, so this is
                               // a line of its own (an index's sub-entry under its entry)
            else if (!in_cell && d > 0 && d <= gap && !size_change &&
                     l.box.x0 > prev.box.x0 + kIndentEm * size &&
                     l.box.x0 - prev.box.x0 <= kHangMostEm * size && ends_page_list(prev) &&
                     opens_with_pages(l))
                start = true;  // set in by no more than a hang under an index entry's line, however
                               // full, that its page list ends: a sub-entry with pages of its own (a
                               // list runs over after a comma, with its next page number)
            else if (!in_cell && run.size() == 1 && i + 1 < read.size() &&
                     near(l.box.x0, prev.box.x0, kSameIndent) && prev.box.x1 < col.x1 - size &&
                     bullet_text_x(l) < 0 && bullet_text_x(prev) < 0 &&
                     out_again_under(l, read[i + 1], d, gap))
                start = true;  // two lines set in alike, the second one's next line back out at the
                               // left with no more lead: both are indented first lines, the first a
                               // paragraph of one line (a set-in block keeps its lines in; a heading
                               // set out takes more lead)
            else if (stopped_short && under_row(prev, l) && !prev.glyphs.empty() &&
                     prev.glyphs.back().c != U'-' && l.box.x0 > prev.box.x0 + kIndentEm * size &&
                     !((bullet_text_x(prev) >= 0 || list_label(prev, prev_label)) &&
                       second_word_near(prev, l.box.x0, kAlignTolerance)) &&
                     !near(l.box.cx(), prev.box.cx(), std::max(kAlignTolerance, kAlignToleranceEm * size)) &&
                     (l.box.x0 < prev.box.x1 || l.box.x0 - prev.box.x0 <= kHangMostEm * size) &&
                     prev.box.x1 + (kCentredBreakGap + 1) * size + first_word_width(l) < col.x1) {
                start = true;  // a line broken short (no word hyphenated) over text set in deeper a
                               // row under, below its own words or just past them as far as a
                               // hang goes (not the text after a list's label) and off its middle, whose
                               // first word would have fit after it: a term over its description (an option
                               // over what it does), which no wrapped line leaves
                next_term = d;
            } else if (term_step > 0 && d > kOutdentLead * term_step &&
                       l.box.x0 < run[0].box.x0 - kIndentEm * size)
                start = true;  // set out again under a description after more lead than from
                               // its term: the next term (a paragraph's own lines keep theirs)
            else if (run.size() > 1 && l.box.x0 < prev.box.x0 - kIndentEm * size &&
                     prev.baseline > run[run.size() - 2].baseline &&
                     d > kOutdentLead * (prev.baseline - run[run.size() - 2].baseline))
                start = true;  // set out again after more lead than the paragraph's own lines
                               // keep: the next block (a heading set out over a list)
            else if (stopped_short && (l.box.x0 <= prev.box.x0 + size || hangs_before(prev, l)) &&
                     !(!in_cell && at_measure >= kWrapMeasureLines && wraps_long_word(prev, l, measure_here)))
                start = true;  // the previous line stopped short: its paragraph ended (a label
                               // hanging before it, "To:" before an address, is no indent)
            else if (justified_run && d > 0 && d <= gap && !size_change && run.size() > 1 &&
                     run[run.size() - 2].box.x1 >= measure_here - kAlignTolerance &&
                     prev.box.x1 < measure_here - kJustifiedShortEm * size &&
                     !near(l.box.x1, prev.box.x1, kAlignTolerance) && l.box.x0 <= prev.box.x0 + size &&
                     !prev.glyphs.empty() && prev.glyphs.back().c != U'-' && !is_lower(l.glyphs.front().c))
                start = true;  // in justified text, a line short of the measure under one that
                               // reaches it is its paragraph's last (lines beside a float stop short
                               // together)
            else if (reading_side(prev) * reading_side(l) < 0)
                start = true;  // a paragraph reads one way: lines that read two ways are two
            else if (!in_cell &&
                     (has_measure || (i + 1 < read.size() && (hangs_in_under(l, read[i + 1], measure_here) ||
                                                              turns_over(l, read[i + 1], measure_here)))) &&
                     col.width() > kWideColumnEm * size && prev.box.x0 <= col.x0 + size &&
                     near(l.box.x0, prev.box.x0, kAlignTolerance) && !prev.glyphs.empty() &&
                     prev.glyphs.back().c != U'-' && is_letter(l.glyphs.front().c) &&
                     !is_lower(l.glyphs.front().c) && l.box.x1 >= measure_here - kShortLine * col.width() &&
                     prev.box.x1 + kCentredBreakGap * size + first_word_width(l) < measure_here - kFitSlack)
                start = true;  // a line broken where the next line, which runs on to the run's
                               // widest and opens with a capital, would still have had room for its
                               // first word: a line of verse (a wrapped line leaves no such room);
                               // ragged verse shows its measure by a line that turns over
            else if (col.width() <= kWideColumnEm * size && run.size() > 1 && fills(run[run.size() - 2]) &&
                     prev.box.x0 <= col.x0 + size &&
                     prev.box.x1 + (kCentredBreakGap + 1) * size + first_word_width(l) < col.x1)
                start = true;  // in a narrow column, a line that had room for the next word
                               // after a line that filled the column ended its paragraph
            else if (l.box.x0 > prev.box.x0 + kIndentEm * size && run.size() > 1 &&
                     (near(prev.box.x0, run[run.size() - 2].box.x0, kSameIndent) ||
                      near(l.box.x0, run[0].box.x0, kSameIndent)))
                start = true;  // an indented first line (as indented as this paragraph's own)
        }
        if (start && !cur.lines.empty()) {
            finish(cur, col, has_measure ? measure : -1, has_measure ? measure_left : -1);
            prev_bottom = cur.box.y1;
            out.push_back(std::move(cur));
            cur = paragraph();
            cur_turned.clear();
        }
        if (start) term_step = next_term;
        if (cur.lines.empty()) cur.space_before = std::max(0.0f, lines[i].box.y0 - prev_bottom);
        cur.lines.push_back(lines[i]);
        if (!turned.empty()) cur_turned.push_back(turned[i]);
    }
    if (!cur.lines.empty()) {
        finish(cur, col, has_measure ? measure : -1, has_measure ? measure_left : -1);
        out.push_back(std::move(cur));
    }
    std::vector<paragraph> centred = split_centred_breaks(out, col, in_cell ? 0.0f : body_inset);
    std::vector<paragraph> right = split_right_breaks(centred, col, std::min(free_x0, col.x0));
    std::vector<paragraph> lined = split_set_lines(right, col, free_x1, page_x1);
    std::vector<paragraph> set = !in_cell && slide && page_x1 > 0
                                     ? split_slide_breaks(lined, col, free_x1, page_x1)
                                     : std::move(lined);
    if (!in_cell && !slide && !has_measure && page_x1 > 0)
        set = split_verse_breaks(set, col, free_x1, page_x1);
    // Only a heading's line, alone: a tab in the first of several lines
    // would set it apart from the rest of its paragraph.
    if (!in_cell) {
        for (paragraph& p : set) {
            if (p.lines.size() == 1)
                tab_after_section_number(p.lines[0]);
            else
                tab_to_hang(p);
        }
        tab_to_entry_hang(set, in);
        tab_to_term_hang(set);
        hang_lone_items(set);
        hang_apart_items(set);
        hang_from_aligned_tab(set, aligned_tabs);
        settle_chance_alignment(set, col);
        settle_lone_spaced_lines(set, col);
    } else {
        // A figure set flush right in a cell keeps its room to the cell's
        // edge: a sheet's columns stand a point or two apart, and on the
        // edge it would touch the next column's text.
        for (paragraph& p : set)
            if (p.alignment == align::right) p.right_indent = std::max(0.0f, col.x1 - p.box.x1);
        // A question's number hanging before its text in a cell (a paper's
        // questions beside their marks' column) hangs there too: else the
        // number opens the first line a space before the text, which the
        // other lines start under.
        for (paragraph& p : set)
            if (p.lines.size() > 1) tab_to_hang(p);
    }
    return set;
}

// ---- running heads ----

namespace {

std::u32string signature(const paragraph& p) {
    std::u32string s;
    for (const glyph& g : joined_glyphs(p))
        if (g.c != U' ') s.push_back(g.c);
    return s;
}

// A pleading's line numbers down the margin: the output sets them in
// frames of their own at their place, so a head keeps clear of the body
// but not of them, and they come before the body's first line in the flow.
bool margin_numbers(const page_model& page, const flow_item& f) {
    return f.kind == flow_kind::paragraph && page.paragraphs[size_t(f.index)].line_numbers;
}

// A head stands apart: no drawing, picture or table under it (a label of a
// figure is none), and the body keeps clear of it by its own height. A word
// processor sets its header closer than that (a quarter centimetre): a head
// kept clear by half its height is close, and tells what stands next to it,
// for a repeated first line of the body is as close to the lines under it.
// A header without spacing of its own sits one line over the body, which
// only touches it.
struct apartness {
    bool apart = false, close = false, touching = false;
    std::u32string next;  // the signature of the nearest paragraph on the body's side
};

apartness stands_apart(const page_model& page, const paragraph& head, bool top) {
    const rect& h = head.box;
    const float clear = std::max(kMinLineSize, h.height());
    apartness out;
    float nearest = std::numeric_limits<float>::max(), least = nearest;
    for (const flow_item& f : page.flow) {
        rect b = flow_item_box(page, f);
        if (f.kind == flow_kind::paragraph && &page.paragraphs[size_t(f.index)] == &head) continue;
        if (margin_numbers(page, f)) continue;
        bool across = std::min(b.x1, h.x1) > std::max(b.x0, h.x0);
        bool under = std::min(b.y1, h.y1) > std::max(b.y0, h.y0) && across;
        if (f.kind != flow_kind::paragraph) {
            if (under) return out;
            continue;
        }
        if (std::min(b.y1, h.y1) > std::max(b.y0, h.y0)) continue;  // another head on its row
        float gap = top ? b.y0 - h.y1 : h.y0 - b.y1;
        least = std::min(least, gap);
        if (across && gap < nearest) {
            nearest = gap;
            out.next = signature(page.paragraphs[size_t(f.index)]);
        }
    }
    out.apart = least >= clear;
    out.close = !out.apart && least >= kHeadCloseShare * clear;
    out.touching = !out.apart && !out.close;
    return out;
}

// Where a running line may name its page: a paragraph of one line with
// words in it, and a run of digits, or a number alone. Its
// signature with that run masked (a browser's foot "file:///...  3/9"),
// the run's glyphs and its value.
struct numbered {
    std::u32string sig;
    size_t begin = 0, end = 0;
    long value = 0;
};

bool head_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

std::vector<numbered> page_numbers(const paragraph& p) {
    std::vector<numbered> out;
    if (p.lines.size() != 1) return out;
    const std::vector<glyph>& g = p.lines[0].glyphs;
    bool words = false, bare = true;
    for (const glyph& x : g) {
        words = words || (x.c >= U'A' && x.c <= U'Z') || (x.c >= U'a' && x.c <= U'z') || x.c >= 0xC0;
        bare = bare && (head_digit(x.c) || x.c == U' ');
    }
    if (!words && !bare) return out;
    for (size_t i = 0; i < g.size();) {
        if (!head_digit(g[i].c)) {
            i++;
            continue;
        }
        size_t end = i;
        long value = 0;
        while (end < g.size() && head_digit(g[end].c)) value = value * 10 + long(g[end++].c - U'0');
        if (end - i <= kHeadNumberDigits) {
            numbered n;
            n.begin = i;
            n.end = end;
            n.value = value;
            for (size_t k = 0; k < g.size(); k++) {
                if (k == i) n.sig.push_back(kPageNumberGlyph);
                if ((k < i || k >= end) && g[k].c != U' ') n.sig.push_back(g[k].c);
            }
            out.push_back(std::move(n));
        }
        i = end;
    }
    return out;
}

// Whether the drawing `d` is a rule of the running line `head`: see
// kHeadRuleThick.
bool head_rule(const drawing& d, const rect& head) {
    const rect& r = d.box;
    if (d.behind || std::min(r.width(), r.height()) > kHeadRuleThick) return false;
    const float apart = std::max({r.y0 - head.y1, head.y0 - r.y1, 0.0f});
    const bool along = std::min(r.x1, head.x1) > std::max(r.x0, head.x0);
    return apart == 0 || (along && apart <= head.height());
}

// The body keeps clear of a running line as the output sets it; the
// line's own rules go with it. A page whose text runs into the line's row
// (its text overflowing onto its foot) has no room there to lose.
bool room_for(const page_model& page, const paragraph& head, bool top) {
    // (The output gives the line a single line's pitch, whatever room its
    // face's ascenders and descenders take in the source.)
    float tall = 0;
    for (const text_line& l : head.lines) tall += kSingleLinePitch * l.size();
    const float need = kOutputHeadEdge + tall;
    auto on_row = [&](const rect& b) { return std::min(b.y1, head.box.y1) > std::max(b.y0, head.box.y0); };
    bool clear = true;
    for (const flow_item& f : page.flow) {
        if (f.kind == flow_kind::paragraph && &page.paragraphs[size_t(f.index)] == &head) continue;
        if (margin_numbers(page, f)) continue;
        if (f.kind == flow_kind::drawing && head_rule(page.drawings[size_t(f.index)], head.box)) continue;
        const rect b = flow_item_box(page, f);
        if (b.empty()) continue;
        if (f.kind == flow_kind::paragraph && on_row(b)) return true;
        // A drawing floats in the output: one beside the line, clear of its
        // width (the rules down a pleading's margin), is not in its way.
        if (f.kind == flow_kind::drawing && (b.x1 <= head.box.x0 || b.x0 >= head.box.x1)) continue;
        // A paragraph of several lines keeps the source's baseline step as
        // its pitch, so its lines stand where the page has them; a lone
        // line or a table's rows take the output's own heights and may
        // need room beside the head.
        const bool pitched = f.kind == flow_kind::paragraph &&
                             page.paragraphs[size_t(f.index)].lines.size() > 1 &&
                             page.paragraphs[size_t(f.index)].line_spacing > 0;
        const float room = need + (pitched ? 0 : kOutputHeadRoom);
        clear = clear && (top ? b.y0 >= room : b.y1 <= page.height - room);
    }
    return clear;
}

// The slide's text (but the running line `head`) reaching past the edge
// the output sets its header (footer) at.
bool text_past_head_edge(const page_model& page, int head, bool top) {
    return page.width > page.height &&
           std::any_of(page.flow.begin(), page.flow.end(), [&](const flow_item& f) {
               if ((f.kind != flow_kind::paragraph && f.kind != flow_kind::table) ||
                   (f.kind == flow_kind::paragraph && f.index == head))
                   return false;
               const rect b = flow_item_box(page, f);
               return !b.empty() && (top ? b.y0 < kOutputHeadEdge : b.y1 > page.height - kOutputHeadEdge);
           });
}

// The glyphs [begin, end) as the one glyph `c` over their boxes.
void mark_run(std::vector<glyph>& g, size_t begin, size_t end, char32_t c) {
    glyph mark = g[begin];
    for (size_t k = begin + 1; k < end; k++) mark.box.add(g[k].box);
    mark.c = c;
    g.erase(g.begin() + long(begin), g.begin() + long(end));
    g.insert(g.begin() + long(begin), mark);
}

// The running line with its page's number as the page-number glyph, and
// the number a few letters after it ("Page 3 of 9", "3/9") as the
// page-count glyph where it is the document's page count: the output's
// field then counts its own pages. Another total stays text.
paragraph with_page_number(const paragraph& p, size_t begin, size_t end, size_t pages) {
    paragraph out = p;
    std::vector<glyph>& g = out.lines[0].glyphs;
    size_t from = end, between = 0;
    for (; from < g.size() && !head_digit(g[from].c); from++) between += g[from].c != U' ' ? 1 : 0;
    size_t to = from;
    long total = 0;
    while (to < g.size() && head_digit(g[to].c) && to - from < kHeadNumberDigits)
        total = total * 10 + long(g[to++].c - U'0');
    const bool counted = from < to && (to == g.size() || !head_digit(g[to].c));
    if (counted && between <= kHeadCountGap && total == long(pages)) mark_run(g, from, to, kPageCountGlyph);
    mark_run(g, begin, end, kPageNumberGlyph);
    return out;
}

// A head stands at one place on its pages: as far from the page's top
// (bottom) edge, and from its left or right edge or its middle, so that a
// landscape page's head (set out to its own margins or centred on its own
// width) is the portrait pages' one.
bool same_place(const page_model& pa, const rect& a, const page_model& pb, const rect& b, bool top) {
    const float from_a = top ? a.y0 : pa.height - a.y0, from_b = top ? b.y0 : pb.height - b.y0;
    if (std::fabs(from_a - from_b) > kHeadDrift) return false;
    if (pa.width == pb.width && pa.height == pb.height) return std::fabs(a.cx() - b.cx()) <= kHeadDrift;
    return std::fabs(a.x0 - b.x0) <= kHeadDrift ||
           std::fabs((pa.width - a.x1) - (pb.width - b.x1)) <= kHeadDrift ||
           std::fabs((a.cx() - pa.width / 2) - (b.cx() - pb.width / 2)) <= kHeadDrift;
}

// A book's folio stands at the outside corner: as far from the left edge
// of a left-hand page as from the right edge of a right-hand one, at one
// height.
bool mirrored_place(const page_model& pa, const rect& a, const page_model& pb, const rect& b, bool top) {
    const float from_a = top ? a.y0 : pa.height - a.y0, from_b = top ? b.y0 : pb.height - b.y0;
    return std::fabs(from_a - from_b) <= kHeadDrift && std::fabs(a.x0 - (pb.width - b.x1)) <= kHeadDrift &&
           std::fabs(a.cx() - b.cx()) > kHeadDrift;
}

// A signature with its capitals small: a head set in capitals names the
// heading set in words.
std::u32string folded(std::u32string s) {
    for (char32_t& c : s)
        if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c += 32;
    return s;
}

// The chapter heads: a top line at one place on the pages (of one side, or
// all), its text changing in runs, each run's text a heading of the body
// (of a line or two) on or before the run's first page and after the run
// before. Each run is a chapter of its own from its heading's page on; its
// pages show its head. Answers the heads, their side and chapter, and the
// pages a chapter opens on that show no head of their own (a chapter's
// first page has none).
void chapter_heads(document_model& doc, std::vector<paragraph>& out, std::vector<head_pages>& on,
                   std::vector<int>& chapter, std::vector<size_t>& openings) {
    const size_t pages = doc.pages.size();
    struct spot {
        size_t page;
        int index;
        std::u32string sig;
    };
    std::vector<spot> spots;
    for (size_t pi = 0; pi < pages; pi++) {
        const page_model& page = doc.pages[pi];
        const float zone = kHeadZone * std::max(page.width, page.height);
        for (const flow_item& f : page.flow) {
            if (f.kind == flow_kind::drawing) continue;
            if (f.kind != flow_kind::paragraph) break;
            const paragraph& p = page.paragraphs[size_t(f.index)];
            std::u32string sig = folded(signature(p));
            if (p.lines.size() == 1 && p.box.y1 < zone && !sig.empty()) {
                const apartness a = stands_apart(page, p, true);
                if (a.apart || a.close) spots.push_back({pi, f.index, std::move(sig)});
            }
            break;
        }
    }
    if (spots.size() < kHeadMinPages) return;
    // The pages each spot's text stands on as a heading of the body.
    std::set<std::u32string> sigs;
    std::set<std::pair<size_t, int>> at;
    for (const spot& s : spots) {
        sigs.insert(s.sig);
        at.insert({s.page, s.index});
    }
    std::map<std::u32string, std::vector<size_t>> named;
    for (size_t pi = 0; pi < pages; pi++) {
        const page_model& page = doc.pages[pi];
        for (const flow_item& f : page.flow) {
            if (f.kind != flow_kind::paragraph || at.count({pi, f.index})) continue;
            const paragraph& p = page.paragraphs[size_t(f.index)];
            if (p.lines.size() > kChapterHeadingLines) continue;
            std::u32string sig = folded(signature(p));
            if (sigs.count(sig)) named[sig].push_back(pi);
        }
    }
    // The run of spots `run` as chapters: the page each opens on, or none.
    auto openings_of = [&](const std::vector<size_t>& run) {
        std::vector<size_t> opens;
        std::set<std::u32string> done;
        size_t after = 0;  // the page past the run before
        for (size_t k = 0; k < run.size();) {
            const spot& first = spots[run[k]];
            if (!done.insert(first.sig).second) return std::vector<size_t>();  // a chapter returns
            auto found = named.find(first.sig);
            if (found == named.end()) return std::vector<size_t>();
            size_t open = pages;
            for (size_t pi : found->second)
                if (pi >= after && pi <= first.page) open = pi;
            if (open == pages) return std::vector<size_t>();
            opens.push_back(open);
            while (k < run.size() && spots[run[k]].sig == first.sig) after = spots[run[k++]].page + 1;
        }
        return opens.size() >= kHeadMinPages ? opens : std::vector<size_t>();
    };
    std::vector<char> placed(spots.size(), 0);
    for (size_t i = 0; i < spots.size(); i++) {
        if (placed[i]) continue;
        const page_model& lead = doc.pages[spots[i].page];
        const rect& first = lead.paragraphs[size_t(spots[i].index)].box;
        std::vector<size_t> all, sides[2];
        for (size_t j = i; j < spots.size(); j++) {
            const page_model& page = doc.pages[spots[j].page];
            if (placed[j] ||
                !same_place(page, page.paragraphs[size_t(spots[j].index)].box, lead, first, true))
                continue;
            placed[j] = 1;
            all.push_back(j);
            sides[spots[j].page % 2].push_back(j);
        }
        // The whole run first (on one side's pages only, that side's), then
        // each side's (the other side naming the book at the same place).
        const head_pages whole = sides[1].empty()   ? head_pages::odd
                                 : sides[0].empty() ? head_pages::even
                                                    : head_pages::all;
        const std::pair<const std::vector<size_t>*, head_pages> tries[] = {
            {&all, whole}, {&sides[0], head_pages::odd}, {&sides[1], head_pages::even}};
        for (const auto& [run, kind] : tries) {
            const std::vector<size_t> opens = openings_of(*run);
            if (opens.empty()) continue;
            std::set<size_t> shown;
            size_t c = 0;
            for (size_t k = 0; k < run->size(); k++) {
                const spot& s = spots[(*run)[k]];
                if (k > 0 && s.sig != spots[(*run)[k - 1]].sig) c++;
                if (k == 0 || s.sig != spots[(*run)[k - 1]].sig) {
                    out.push_back(doc.pages[s.page].paragraphs[size_t(s.index)]);
                    on.push_back(kind);
                    chapter.push_back(int(c));
                }
                shown.insert(s.page);
                auto& flow = doc.pages[s.page].flow;
                flow.erase(std::find_if(flow.begin(), flow.end(), [&](const flow_item& f) {
                    return f.kind == flow_kind::paragraph && f.index == s.index;
                }));
            }
            for (size_t c2 = 0; c2 < opens.size(); c2++) {
                const size_t end = c2 + 1 < opens.size() ? opens[c2 + 1] : pages;
                for (size_t pi = opens[c2]; pi < end; pi++) {
                    doc.pages[pi].head_chapter = int(c2);
                    doc.pages[pi].header = true;
                }
                if (!shown.count(opens[c2])) openings.push_back(opens[c2]);
            }
            return;  // one chapter head to a document
        }
    }
}

void running(document_model& doc, bool top, std::vector<paragraph>& out, std::vector<head_pages>& on) {
    size_t pages = doc.pages.size();
    if (pages < kHeadMinPages) return;
    // Candidates: the first (or last) paragraphs of each page's flow that
    // lie in the top (bottom) tenth of the page, apart from the body.
    struct spot {
        size_t page;
        int index;
        size_t begin = 0, end = 0;  // the page's number, in a numbered line
        long value = 0;
        bool close = false;     // the body comes closer than the head's height
        bool touching = false;  // the body comes closer than half the head's height
        std::u32string next;    // what stands next to it on the body's side
    };
    std::map<std::u32string, std::vector<spot>> seen;
    for (size_t pi = 0; pi < pages; pi++) {
        const page_model& page = doc.pages[pi];
        std::map<std::u32string, bool> once;
        for (size_t k = 0; k < page.flow.size(); k++) {
            const flow_item& f = page.flow[top ? k : page.flow.size() - 1 - k];
            if (f.kind == flow_kind::drawing || margin_numbers(page, f)) continue;
            if (f.kind != flow_kind::paragraph) break;
            const paragraph& p = page.paragraphs[size_t(f.index)];
            // The zone is a share of the page's longer side: a landscape
            // page keeps the margins of the portrait ones. A line is in it
            // by its middle: a foot a letter-size layout set an inch over
            // an A4 page's edge reaches a little out of it with its
            // ascenders.
            const float zone = kHeadZone * std::max(page.width, page.height);
            bool inside = top ? p.box.y1 < zone : p.box.cy() > page.height - zone;
            // A foot read before a column beside it (a page number set
            // under the first column) is looked at too: whatever is taken
            // stands apart from all the rest.
            if (!inside && top) break;
            if (!inside) continue;
            std::u32string sig = signature(p);
            if (sig.empty() || once[sig]) continue;
            const apartness a = stands_apart(page, p, top);
            if (!a.apart && !a.close && !a.touching) continue;
            once[sig] = true;
            seen[sig].push_back({pi, f.index, 0, 0, 0, a.close, a.touching, a.next});
            for (numbered& n : page_numbers(p))
                if (!once[n.sig]) {
                    once[n.sig] = true;
                    seen[n.sig].push_back(
                        {pi, f.index, n.begin, n.end, n.value, a.close, a.touching, a.next});
                }
        }
    }
    // A head repeats at one place on the page; a numbered line's number
    // counts the pages.
    std::vector<std::pair<size_t, int>> remove;
    std::set<std::pair<size_t, int>> taken;
    // Each head taken: its (first) paragraph in `out`, its kind, the
    // paragraphs it stands for.
    struct head_taken {
        size_t out;
        head_pages kind;
        std::vector<std::pair<size_t, int>> pages;
    };
    std::vector<head_taken> accepted;
    size_t side_first = pages, side_last = 0;  // pages from the first to the last head of one side
    for (auto& [sig, where] : seen) {
        const spot& lead = where[0];
        const rect& first = doc.pages[lead.page].paragraphs[size_t(lead.index)].box;
        const bool numbers = lead.end > lead.begin;
        // A numbered line is a running one only where its number is the
        // output's own page number: a page of a longer report numbered 19
        // would read 1 in the page-number field, and there is no start
        // number to give it.
        if (numbers && lead.value != long(lead.page) + 1) continue;
        std::vector<std::pair<size_t, int>> same, apart, touching, mirrored;
        const spot* facing = nullptr;  // the first number at the other pages' outside corner
        std::set<std::u32string> nexts, all_nexts;
        for (const spot& w : where) {
            const rect& b = doc.pages[w.page].paragraphs[size_t(w.index)].box;
            if (numbers && w.value - long(w.page) != lead.value - long(lead.page)) continue;
            if (taken.count({w.page, w.index})) continue;
            if (!same_place(doc.pages[w.page], b, doc.pages[lead.page], first, top)) {
                if (numbers && !w.touching && (w.page - lead.page) % 2 == 1 &&
                    mirrored_place(doc.pages[w.page], b, doc.pages[lead.page], first, top)) {
                    mirrored.push_back({w.page, w.index});
                    if (!facing) facing = &w;
                }
                continue;
            }
            (w.touching ? touching : same).push_back({w.page, w.index});
            all_nexts.insert(w.next);
            if (w.touching) continue;
            if (!w.close) apart.push_back({w.page, w.index});
            nexts.insert(w.next);
        }
        // A head set close to the body is one where the body goes on
        // differently from page to page; a first line of the body that
        // repeats has the same lines under it on each, and is no head
        // where it stands close.
        if (apart.size() < same.size() && nexts.size() * 2 <= same.size()) same = apart;
        // Where the body only touches it, it is the head found clear of
        // the body on other pages (a header without spacing, over a
        // heading on one page and running text on the next) only when the
        // body goes on differently under it on every page.
        if (!same.empty() && all_nexts.size() == same.size() + touching.size() &&
            same.size() == nexts.size()) {
            same.insert(same.end(), touching.begin(), touching.end());
            std::sort(same.begin(), same.end());
        }
        if (same.empty()) continue;
        // Folios at the outside corners, each side's at its own place: a
        // head for each side, their numbers counting the pages together.
        const bool sides =
            numbers && facing && std::all_of(same.begin(), same.end(), [&](const std::pair<size_t, int>& w) {
                return (w.first - lead.page) % 2 == 0;
            });
        if (sides) {
            same.insert(same.end(), mirrored.begin(), mirrored.end());
            std::sort(same.begin(), same.end());
        }
        // A head on most pages of one side only (a book's even pages name
        // the book, its odd pages the chapter) goes on that side's pages.
        size_t odd = 0;
        for (auto w : same) odd += w.first % 2 == 0 ? 1 : 0;
        const size_t even = same.size() - odd, odd_pages = (pages + 1) / 2, even_pages = pages / 2;
        head_pages kind = head_pages::all;
        if (even == 0 && even_pages >= kHeadMinPages && odd >= kHeadMinPages && odd >= kHeadShare * odd_pages)
            kind = head_pages::odd;
        else if (odd == 0 && odd_pages >= kHeadMinPages && even >= kHeadMinPages &&
                 even >= kHeadShare * even_pages)
            kind = head_pages::even;
        else if (same.size() < kHeadMinPages || same.size() < kHeadShare * pages)
            continue;
        if (sides) kind = lead.page % 2 == 0 ? head_pages::odd : head_pages::even;
        if (numbers) {
            // The number counts the pages it stands on, every one from the
            // first to the last: a line missed on some of them (set too
            // close to the body there) would stand in the body on those.
            // And the body keeps clear of it as the output sets it on each.
            // A head with words of one side's pages (a book's, its folio
            // at the outer corner) counts every other page; a bare number
            // that the other side lacks stays in the body.
            const size_t step = kind != head_pages::all && sig.size() > 1 ? 2 : 1;
            bool every = same.front() == std::make_pair(lead.page, lead.index);
            for (size_t k = 1; k < same.size(); k++)
                every = every && same[k].first == same[k - 1].first + step;
            for (auto [pi, index] : same)
                every = every && room_for(doc.pages[pi], doc.pages[pi].paragraphs[size_t(index)], top);
            if (!every) continue;
        }
        // A slide (a page wider than tall) sets its text out to its edges:
        // where it reaches past the edge the output sets its header
        // (footer) at, the line stays in the body (a slide's label over
        // its title), else the slide's text comes off the rules and boxes
        // drawn around it.
        if (std::any_of(same.begin(), same.end(), [&](const std::pair<size_t, int>& w) {
                return text_past_head_edge(doc.pages[w.first], w.second, top);
            }))
            continue;
        const paragraph& shown = doc.pages[same[0].first].paragraphs[size_t(same[0].second)];
        accepted.push_back({out.size(), kind, same});
        out.push_back(numbers ? with_page_number(shown, lead.begin, lead.end, pages) : shown);
        on.push_back(kind);
        if (sides) {
            out.push_back(with_page_number(doc.pages[facing->page].paragraphs[size_t(facing->index)],
                                           facing->begin, facing->end, pages));
            on.push_back(kind == head_pages::odd ? head_pages::even : head_pages::odd);
        }
        taken.insert(same.begin(), same.end());
        if (kind != head_pages::all) {
            side_first = std::min(side_first, same.front().first);
            side_last = std::max(side_last, same.back().first);
        }
    }
    // Heads at one place on pages of their own (a workbook's sheets, each
    // footed with its name) cannot all stand on every page: the one on the
    // most pages (the first of equals) is the head, the others stay in
    // their pages' text.
    std::vector<char> dropped(accepted.size(), 0);
    for (size_t i = 0; i < accepted.size(); i++)
        for (size_t j = 0; j < accepted.size(); j++) {
            const head_taken &a = accepted[i], &b = accepted[j];
            if (i == j || dropped[j] || a.kind != head_pages::all || b.kind != head_pages::all ||
                b.pages.size() > a.pages.size() ||
                (b.pages.size() == a.pages.size() && b.pages[0].first < a.pages[0].first))
                continue;
            const page_model &pa = doc.pages[a.pages[0].first], &pb = doc.pages[b.pages[0].first];
            const rect &ra = out[a.out].box, &rb = out[b.out].box;
            const float from_a = top ? ra.y0 : pa.height - ra.y0, from_b = top ? rb.y0 : pb.height - rb.y0;
            if (std::fabs(from_a - from_b) > kHeadDrift || ra.x0 >= rb.x1 || rb.x0 >= ra.x1) continue;
            const bool shared =
                std::any_of(a.pages.begin(), a.pages.end(), [&](const std::pair<size_t, int>& w) {
                    return std::any_of(b.pages.begin(), b.pages.end(),
                                       [&](const std::pair<size_t, int>& v) { return v.first == w.first; });
                });
            if (!shared) dropped[j] = 1;
        }
    if (std::find(dropped.begin(), dropped.end(), 1) != dropped.end()) {
        std::vector<paragraph> kept;
        std::vector<head_pages> kept_on;
        for (size_t i = 0; i < out.size(); i++) {
            const auto it = std::find_if(accepted.begin(), accepted.end(),
                                         [&](const head_taken& h) { return h.out == i; });
            if (it != accepted.end() && dropped[size_t(it - accepted.begin())]) continue;
            kept.push_back(std::move(out[i]));
            kept_on.push_back(on[i]);
        }
        out = std::move(kept);
        on = std::move(kept_on);
    }
    for (size_t i = 0; i < accepted.size(); i++)
        if (!dropped[i]) remove.insert(remove.end(), accepted[i].pages.begin(), accepted[i].pages.end());
    for (auto [pi, index] : remove) {
        (top ? doc.pages[pi].header : doc.pages[pi].footer) = true;
        auto& flow = doc.pages[pi].flow;
        for (size_t k = 0; k < flow.size(); k++)
            if (flow[k].kind == flow_kind::paragraph && flow[k].index == index) {
                flow.erase(flow.begin() + long(k));
                break;
            }
    }
    // The pages between a side's heads show the heads (their side's or
    // none), so that the sides do not break the document into a section
    // per page.
    for (size_t pi = side_first; pi <= side_last && pi < pages; pi++)
        (top ? doc.pages[pi].header : doc.pages[pi].footer) = true;
    std::vector<size_t> order(out.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&out](size_t a, size_t b) { return out[a].box.y0 < out[b].box.y0; });
    std::vector<paragraph> sorted;
    std::vector<head_pages> sides;
    for (size_t i : order) {
        sorted.push_back(std::move(out[i]));
        sides.push_back(on[i]);
    }
    out = std::move(sorted);
    on = std::move(sides);
}

float body_size(const page_model& page);

// A word processor's first page set apart: the running header shows
// from the second page on but not on the first, and the first has a
// footer of its own (a letter's company details). The first page's lone
// line of words at its foot, clear of the body and smaller than it, is
// that footer: shown on the first page alone, it goes to the page's foot
// as a footer rather than standing in the body over the page's notes.
void first_page_footer(document_model& doc) {
    if (!doc.footer.empty() || doc.header.empty() || doc.pages.size() < kHeadMinPages) return;
    page_model& first = doc.pages[0];
    if (first.header || !doc.pages[1].header || first.flow.size() < 2 ||
        first.flow.back().kind != flow_kind::paragraph)
        return;
    const paragraph& p = first.paragraphs[size_t(first.flow.back().index)];
    const float zone = kHeadZone * std::max(first.width, first.height);
    if (p.lines.size() != 1 || p.box.cy() <= first.height - zone || signature(p).empty() ||
        !stands_apart(first, p, false).apart)
        return;
    // It says something: a bare number is the page's folio (a chapter's
    // opening page numbered at its foot), which fixed text would keep
    // however the output's pages fall. Under the page's notes, though, the
    // folio 1 is the footer with the page-number field, at whatever size:
    // the output sets the notes under all of the body, and the folio would
    // stand over them.
    size_t words = 0;
    const std::vector<glyph> text = joined_glyphs(p);
    for (size_t i = 0; i < text.size(); i++)
        if (is_letter(text[i].c) && (i == 0 || !is_letter(text[i - 1].c))) words++;
    const std::vector<numbered> numbers = words == 0 ? page_numbers(p) : std::vector<numbered>();
    const std::vector<int> under = numbers.size() == 1 ? under_notes(first) : std::vector<int>();
    const bool folio = numbers.size() == 1 && numbers[0].value == 1 &&
                       std::find(under.begin(), under.end(), first.flow.back().index) != under.end();
    if (folio)
        doc.footer.push_back(with_page_number(p, numbers[0].begin, numbers[0].end, doc.pages.size()));
    else if (words >= 2 && p.lines[0].size() <= kNoteMaxSize * body_size(first))
        doc.footer.push_back(p);
    else
        return;
    doc.footer_pages.push_back(head_pages::all);
    first.footer = true;
    first.flow.pop_back();
}

// A single page's folio under its footnotes (a page of a longer report):
// the output sets the notes at the foot of the body, under everything in
// it, so in the body the number would stand over them; no page-number
// field shows it (the output's page is its first), so it is the footer as
// the page shows it.
void single_page_folio(document_model& doc) {
    if (doc.pages.size() != 1 || !doc.footer.empty()) return;
    page_model& page = doc.pages[0];
    const std::vector<int> under = under_notes(page);
    const float zone = kHeadZone * std::max(page.width, page.height);
    if (under.size() != 1 || page.flow.empty() || page.flow.back().kind != flow_kind::paragraph ||
        page.flow.back().index != under[0])
        return;
    const paragraph& p = page.paragraphs[size_t(under[0])];
    if (p.lines.size() != 1 || p.box.cy() <= page.height - zone || page_numbers(p).empty()) return;
    doc.footer.push_back(p);
    doc.footer_pages.push_back(head_pages::all);
    page.footer = true;
    page.flow.pop_back();
}

}  // namespace

std::vector<text_line> take_page_heads(std::vector<text_line>& lines, const std::vector<shape>& shapes,
                                       float page_width, float page_height, std::vector<rect>* close) {
    const float zone = kHeadZone * std::max(page_width, page_height);
    std::vector<char> head(lines.size(), 0);
    for (const bool top : {true, false}) {
        // The band of lines nearest the page's edge.
        float edge = top ? 1e9f : -1e9f;
        for (const text_line& l : lines)
            if (l.horizontal && !l.glyphs.empty())
                edge = top ? std::min(edge, l.box.y0) : std::max(edge, l.box.y1);
        std::vector<char> in(lines.size(), 0);
        std::vector<size_t> band;  // left to right
        rect box;
        for (size_t i = 0; i < lines.size(); i++) {
            const rect& l = lines[i].box;
            if (lines[i].glyphs.empty() || head[i] ||
                (top ? l.y0 >= edge + l.height() * kHeadBandShare
                     : l.y1 <= edge - l.height() * kHeadBandShare))
                continue;
            in[i] = 1;
            band.push_back(i);
            box.add(l);
        }
        if (band.empty() || (top ? box.cy() > zone : box.cy() < page_height - zone)) continue;
        std::sort(band.begin(), band.end(),
                  [&](size_t a, size_t b) { return lines[a].box.x0 < lines[b].box.x0; });
        // A line inside a drawn box is the box's (a ruled table's first
        // row); a ground under the whole page boxes nothing.
        auto box_round = [&](const shape& s, const rect& r) {
            return (s.fill || s.stroke) && s.box.x0 <= r.cx() && s.box.x1 >= r.cx() && s.box.y0 <= r.cy() &&
                   s.box.y1 >= r.cy() &&
                   (s.box.width() < kPageGround * page_width || s.box.height() < kPageGround * page_height);
        };
        // A blank line's white at least parts it from the body. Pieces of
        // one head stand over a body that runs across the white between
        // them; the first lines of columns side by side do not.
        float white = 1e9f, next_size = 0;  // (the size of the body's line nearest)
        rect next_box;                      // (and its box)
        std::vector<char> bridged(band.size(), 0);
        bridged[0] = 1;
        // A ground that ends right next to the band, no taller than a few
        // of its lines, whose lines start or end where two of the band's
        // lines do, is the ground of the row before the band in one
        // table: the band is the table's next row, left bare, and stays
        // with the rows over it.
        // (A browser paints the ground cell by cell: the grounds beside it
        // at its height are the row's ground with it.)
        std::vector<char> row_ground(shapes.size(), 0);
        for (size_t si = 0; si < shapes.size(); si++) {
            const shape& s = shapes[si];
            const float gap = top ? s.box.y0 - box.y1 : box.y0 - s.box.y1;
            if (!(s.fill || s.stroke) || gap < 0 || gap > box.height() ||
                s.box.height() > kRowGroundLines * box.height())
                continue;
            rect ground = s.box;
            if (s.fill)
                for (bool grown = true; grown;) {
                    grown = false;
                    for (const shape& o : shapes)
                        if (o.fill && (o.box.x0 < ground.x0 || o.box.x1 > ground.x1) &&
                            o.box.cy() > ground.y0 && o.box.cy() < ground.y1 && abutting(ground, o.box)) {
                            ground.add(o.box);
                            grown = true;
                        }
                }
            std::vector<char> band_kept(band.size(), 0);
            size_t kept = 0;
            for (size_t i = 0; i < lines.size(); i++) {
                const rect& l = lines[i].box;
                if (in[i] || lines[i].glyphs.empty() || l.cx() < ground.x0 || l.cx() > ground.x1 ||
                    l.cy() < ground.y0 || l.cy() > ground.y1)
                    continue;
                bool here = false;
                for (size_t k = 0; k < band.size(); k++) {
                    const rect& b = lines[band[k]].box;
                    if (std::fabs(l.x0 - b.x0) > kHeadDrift && std::fabs(l.x1 - b.x1) > kHeadDrift) continue;
                    band_kept[k] = 1;
                    here = true;
                }
                kept += here ? 1 : 0;
            }
            row_ground[si] = kept >= 2 && std::count(band_kept.begin(), band_kept.end(), 1) >= 2;
        }
        for (size_t i = 0; i < lines.size(); i++) {
            if (in[i] || lines[i].glyphs.empty()) continue;
            const rect& l = lines[i].box;
            // A box's edge between the band and a line of the box parts
            // them as white would: a box a browser carries on from the
            // page before starts at the body's top, its text within a line
            // of the head, and one it carries on to the next ends at the
            // body's foot, over the foot. So does the ground it paints
            // under the body alone, short of the head and the foot.
            bool parted = false;
            if (top ? l.y0 >= box.y1 : l.y1 <= box.y0)
                for (size_t si = 0; si < shapes.size() && !parted; si++) {
                    const shape& s = shapes[si];
                    parted = (s.fill || s.stroke) && !row_ground[si] && s.box.x0 <= l.cx() &&
                             s.box.x1 >= l.cx() && s.box.y0 <= l.cy() && s.box.y1 >= l.cy() &&
                             (top ? s.box.y0 >= box.y1 : s.box.y1 <= box.y0);
                }
            if (!parted && (top ? l.y0 - box.y1 : box.y0 - l.y1) < white) {
                white = top ? l.y0 - box.y1 : box.y0 - l.y1;
                next_size = lines[i].size();
                next_box = l;
            }
            for (size_t k = 1; k < band.size(); k++)
                bridged[k] = bridged[k] || (l.x0 < lines[band[k]].box.x0 && l.x1 > lines[band[k - 1]].box.x1);
        }
        // A piece over nothing at all is no column's first line: a head's
        // page number over the column a patent's last page leaves empty.
        for (size_t k = 1; k < band.size(); k++) {
            const rect& piece = lines[band[k]].box;
            bool over = false;
            for (size_t i = 0; i < lines.size() && !over; i++)
                over = !in[i] && !lines[i].glyphs.empty() && lines[i].box.x0 < piece.x1 &&
                       lines[i].box.x1 > piece.x0;
            bridged[k] = bridged[k] || !over;
        }
        const bool boxed =
            std::any_of(shapes.begin(), shapes.end(), [&](const shape& s) { return box_round(s, box); });
        // A foot under columns side by side (a browser's address and page
        // number under its navigation list and its article) is a line of
        // neither, however close they end over it: it reaches across the
        // gutter between two lines side by side that end near it, and no
        // piece of it starts where a line over it starts, as the columns'
        // own last lines at one height would, each at its column's edge.
        bool under_columns = !top && white > 0;
        if (under_columns) {
            std::vector<rect> ends;
            for (size_t i = 0; i < lines.size(); i++) {
                if (in[i] || head[i] || lines[i].glyphs.empty()) continue;
                const rect& l = lines[i].box;
                if (l.y1 >= box.y0 - kFootReachLines * box.height()) ends.push_back(l);
                for (size_t k : band) {
                    const rect& piece = lines[k].box;
                    if (std::fabs(l.x0 - piece.x0) <= kHeadDrift) under_columns = false;
                }
            }
            bool gutter = false;
            for (const rect& a : ends)
                for (const rect& b : ends)
                    gutter = gutter || (a.x1 < b.x0 && box.x0 < a.x1 && box.x1 > b.x0 &&
                                        std::none_of(ends.begin(), ends.end(), [&](const rect& c) {
                                            return c.x0 < b.x0 && c.x1 > a.x1;
                                        }));
            under_columns = under_columns && gutter;
        }
        if (boxed || std::find(bridged.begin(), bridged.end(), 0) != bridged.end()) continue;
        if (white < box.height() * kHeadApartLines && !under_columns) {
            // (A heading set close over its text is larger than that text.)
            float size = 0;
            for (size_t i : band) size = std::max(size, lines[i].size());
            // A lone line over the body's first line at that line's size
            // and left edge, no further from it than lines of one
            // paragraph stand, is that paragraph's first line (a last
            // page's two lines of small print): a head tight over the
            // text leaves more white than its leading.
            const bool runs_on = band.size() == 1 && white <= kRunOnWhite * box.height() &&
                                 std::fabs(size - next_size) <= kRunOnSize * next_size &&
                                 std::fabs(box.x0 - next_box.x0) <= kHeadDrift;
            if (close && white > 0 && size <= kCloseHeadSize * next_size && !runs_on)
                for (size_t i : band) close->push_back(lines[i].box);
            continue;
        }
        for (size_t i : band) head[i] = 1;
    }
    std::vector<text_line> heads, rest;
    for (size_t i = 0; i < lines.size(); i++) (head[i] ? heads : rest).push_back(std::move(lines[i]));
    lines = std::move(rest);
    return heads;
}

void extract_running_heads(document_model& doc) {
    std::vector<paragraph> chapters;
    std::vector<head_pages> chapter_sides;
    std::vector<int> chapter_of;
    std::vector<size_t> openings;
    if (doc.pages.size() >= kHeadMinPages) chapter_heads(doc, chapters, chapter_sides, chapter_of, openings);
    std::vector<size_t> flows;
    for (size_t pi : openings) flows.push_back(doc.pages[pi].flow.size());
    running(doc, true, doc.header, doc.header_pages);
    // A chapter's first page shows no head where none was taken from it.
    for (size_t k = 0; k < openings.size(); k++)
        if (doc.pages[openings[k]].flow.size() == flows[k]) doc.pages[openings[k]].header = false;
    if (!chapters.empty()) {
        // The book's heads and the chapters' in one list, top down.
        doc.header_chapter.assign(doc.header.size(), -1);
        for (size_t k = 0; k < chapters.size(); k++) {
            doc.header.push_back(std::move(chapters[k]));
            doc.header_pages.push_back(chapter_sides[k]);
            doc.header_chapter.push_back(chapter_of[k]);
        }
        std::vector<size_t> order(doc.header.size());
        for (size_t i = 0; i < order.size(); i++) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return doc.header[a].box.y0 < doc.header[b].box.y0; });
        std::vector<paragraph> heads;
        std::vector<head_pages> sides;
        std::vector<int> of;
        for (size_t i : order) {
            heads.push_back(std::move(doc.header[i]));
            sides.push_back(doc.header_pages[i]);
            of.push_back(doc.header_chapter[i]);
        }
        doc.header = std::move(heads);
        doc.header_pages = std::move(sides);
        doc.header_chapter = std::move(of);
    }
    running(doc, false, doc.footer, doc.footer_pages);
    first_page_footer(doc);
    single_page_folio(doc);
    if (doc.header.empty() && doc.footer.empty()) return;
    // The body's bounds no longer hold the heads: the margins come from it.
    for (page_model& page : doc.pages) {
        // (Nor do the grounds the text stands over: they float at their
        // places.)
        auto over_text = [&](const rect& r) {
            return std::any_of(page.paragraphs.begin(), page.paragraphs.end(), [&](const paragraph& p) {
                return !p.box.empty() && p.box.cx() >= r.x0 && p.box.cx() <= r.x1 && p.box.cy() >= r.y0 &&
                       p.box.cy() <= r.y1;
            });
        };
        rect all, behind;
        for (const flow_item& f : page.flow) {
            // (Nor do line numbers down the margin, which the output sets
            // in frames at their places, as the first reading left them.)
            if (margin_numbers(page, f)) continue;
            const rect box = flow_item_box(page, f);
            const bool ground =
                (f.kind == flow_kind::drawing && page.drawings[size_t(f.index)].behind) ||
                (f.kind == flow_kind::picture && page.pictures[size_t(f.index)].behind && over_text(box));
            (ground ? behind : all).add(box);
        }
        for (const note& n : page.notes)
            for (const paragraph& p : n.text) all.add(p.box);
        page.text_box = all.empty() ? behind : all;
    }
}

// ---- footnotes ----

static bool is_lower(char32_t c) {
    // Polytonic Greek sets each letter's small forms in the first half of
    // its row of sixteen, the capitals in the second; the row from U+1F70
    // is all small.
    if (c >= 0x1F00 && c <= 0x1FFF) return is_letter(c) && ((c & 0xF) < 8 || (c >= 0x1F70 && c <= 0x1F7D));
    return (c >= U'a' && c <= U'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7) || (c >= 0x3AC && c <= 0x3CE) ||
           (c >= 0x430 && c <= 0x45F);
}

namespace {

bool note_mark_char(char32_t c) {
    return (c >= U'0' && c <= U'9') || c == U'*' || c == 0x2020 || c == 0x2021 || c == 0xA7 || c == 0xB6;
}

float body_size(const page_model& page) {
    std::map<int, size_t> counts;
    for (const paragraph& p : page.paragraphs)
        for (const text_line& l : p.lines)
            for (const glyph& g : l.glyphs)
                if (g.c != U' ') counts[int(std::lround(g.size * 2))]++;
    int best = 0;
    size_t n = 0;
    for (auto& [k, c] : counts)
        if (c > n) {
            n = c;
            best = k;
        }
    return float(best) / 2;
}

// Notes set one under the other can come out of the paragraph step as one
// paragraph when a note's last line runs almost to the column's edge: a
// small paragraph whose first line begins with a mark is cut before every
// later line that begins with a mark just as far in (set in, or hanging
// its text as the first does), or with the next number in turn.
void split_note_blocks(page_model& page, float body) {
    auto mark_end = [](const text_line& l) {
        size_t m = 0;
        while (m < l.glyphs.size() && m < kNoteMarkMax && note_mark_char(l.glyphs[m].c)) m++;
        return m > 0 && m < l.glyphs.size() && l.glyphs[m].c == U' ' ? m : 0;
    };
    auto marked = [&](const text_line& l) { return mark_end(l) > 0; };
    // The number a line opens with, set close before a capital (a word
    // processor's note mark, not raised, that keeps no space after it), or
    // with a space after it; else 0.
    auto number_of = [&](const text_line& l) {
        size_t m = 0;
        int n = 0;
        while (m < l.glyphs.size() && m < kNoteMarkMax && l.glyphs[m].c >= U'0' && l.glyphs[m].c <= U'9')
            n = n * 10 + int(l.glyphs[m++].c - U'0');
        if (m == 0 || m >= l.glyphs.size()) return 0;
        const char32_t after = l.glyphs[m].c;
        return after == U' ' || (after >= U'A' && after <= U'Z') ? n : 0;
    };
    // Where the text after a line's mark starts, when a tab's width of
    // white parts the two (a word processor's note, its mark flush with
    // the column and its text hanging); else -1.
    auto hanging_text = [&](const text_line& l) {
        const size_t m = mark_end(l);
        size_t t = m;
        while (t < l.glyphs.size() && l.glyphs[t].c == U' ') t++;
        if (!m || t >= l.glyphs.size() || l.glyphs[t].box.x0 - l.glyphs[m - 1].box.x1 < kNoteHang * l.size())
            return -1.0f;
        return l.glyphs[t].box.x0;
    };
    for (size_t k = 0; k < page.flow.size(); k++) {
        if (page.flow[k].kind != flow_kind::paragraph) continue;
        paragraph& p = page.paragraphs[size_t(page.flow[k].index)];
        bool raised = !p.lines[0].glyphs.empty() && p.lines[0].glyphs[0].shift == 1;
        const int number = number_of(p.lines[0]);
        if (p.lines.size() < 2 || (p.lines[0].size() > kNoteMaxSize * body && !raised) ||
            (!marked(p.lines[0]) && number == 0))
            continue;
        float x = p.lines[0].box.x0;
        const float hang = hanging_text(p.lines[0]);
        size_t cut = 0;
        for (size_t i = 1; i < p.lines.size() && !cut; i++) {
            const text_line& l = p.lines[i];
            if (marked(l) && std::fabs(l.box.x0 - x) <= kNoteMarkAlign &&
                (x > p.column.x0 + kNoteMarkInset ||
                 (hang >= 0 && std::fabs(hanging_text(l) - hang) <= kNoteMarkAlign)))
                cut = i;
            // The next number in turn, just as far in: the next note, its
            // mark flush with the column.
            else if (number > 0 && number_of(l) == number + 1 && std::fabs(l.box.x0 - x) <= kNoteMarkAlign)
                cut = i;
            // A line set at the body's size under the notes is none of
            // theirs (a page's foot set just under them).
            else if (!raised && l.size() > kNoteMaxSize * body)
                cut = i;
        }
        if (!cut) continue;
        paragraph rest = p;
        rest.lines.erase(rest.lines.begin(), rest.lines.begin() + long(cut));
        p.lines.resize(cut);
        for (paragraph* q : {&p, &rest}) {
            q->box = q->lines[0].box;
            for (const text_line& l : q->lines) q->box.add(l.box);
        }
        rest.space_before = std::max(0.0f, rest.box.y0 - p.box.y1);
        flow_item f = page.flow[k];
        f.index = int(page.paragraphs.size());
        page.paragraphs.push_back(std::move(rest));  // p is not used past here
        page.flow.insert(page.flow.begin() + long(k) + 1, f);
    }
}

// The size most of a column's text above flow position `first` is set in
// (from position `from`), counted by glyphs.
float column_body_size(const page_model& page, size_t from, size_t first) {
    std::map<int, size_t> counts;
    for (size_t k = from; k + 1 < first; k++)
        if (page.flow[k].kind == flow_kind::paragraph)
            for (const text_line& l : page.paragraphs[size_t(page.flow[k].index)].lines)
                counts[int(std::lround(l.size() * 2))] += l.glyphs.size();
    size_t n = 0;
    float size = 0;
    for (auto& [half_points, c] : counts)
        if (c > n) {
            n = c;
            size = float(half_points) / 2;
        }
    return size;
}

// A short thin rule: the kind set over a block of notes.
bool note_rule(const drawing& d, const paragraph& under) {
    return d.box.height() <= kNoteRuleMaxHeight &&
           d.box.width() < kNoteRuleMaxWidth * std::max(1.0f, under.column.width());
}

// The paragraphs [first, end) of a column that begins at flow position
// `from` stand under a short rule and are set smaller than the column's own
// text above it (the page may hold more small print than body text).
bool notes_under_rule(const page_model& page, size_t from, size_t first, size_t end) {
    if (first >= end || first <= from || page.flow[first - 1].kind != flow_kind::drawing ||
        size_t(page.flow[first - 1].index) >= page.drawings.size())
        return false;
    const drawing& d = page.drawings[size_t(page.flow[first - 1].index)];
    const paragraph& p = page.paragraphs[size_t(page.flow[first].index)];
    if (!note_rule(d, p) || d.box.y1 > p.box.y0 + kNoteRuleGap) return false;
    float column_body = column_body_size(page, from, first);
    for (size_t k = first; k < end; k++) {
        const paragraph& q = page.paragraphs[size_t(page.flow[k].index)];
        if (q.lines.empty() || q.lines[0].size() > kNoteMaxSize * column_body) return false;
    }
    return true;
}

// The feet: small paragraphs at the end of the flow in the lower part of
// the page, and small paragraphs at the end of a column under a short rule
// (notes at the foot of a column that a table or a figure keeps off the
// page's foot). Answers a mark per flow position.
std::vector<char> find_feet(const page_model& page, float body) {
    auto small = [&](size_t k) {
        const flow_item& f = page.flow[k];
        if (f.kind != flow_kind::paragraph) return false;
        const paragraph& p = page.paragraphs[size_t(f.index)];
        return !p.lines.empty() && p.lines[0].size() <= kNoteMaxSize * body;
    };
    std::vector<char> foot(page.flow.size(), 0);
    for (size_t end = page.flow.size(); end > 0;) {
        int column = page.flow[end - 1].column;
        size_t from = end;
        while (from > 0 && page.flow[from - 1].column == column) from--;
        size_t lowest = from + (from == 0 ? 1 : 0);
        // A running line left at the page's foot under the notes (one line
        // at the body's size in its lowest tenth) stays in the flow.
        size_t last = end;
        if (last > lowest && page.flow[last - 1].kind == flow_kind::paragraph && !small(last - 1)) {
            const paragraph& p = page.paragraphs[size_t(page.flow[last - 1].index)];
            if (p.lines.size() == 1 && p.box.y0 > (1 - kHeadZone) * page.height) last--;
        }
        size_t first = last;
        while (first > lowest && page.flow[first - 1].kind == flow_kind::paragraph) first--;
        bool found = notes_under_rule(page, from, first, last);
        if (!found && end == page.flow.size()) {
            // The page's foot: only what lies in its lower half.
            first = last;
            while (first > lowest && small(first - 1) &&
                   page.paragraphs[size_t(page.flow[first - 1].index)].box.y0 >= kFootZone * page.height)
                first--;
            found = first < last;
        }
        if (found)
            for (size_t k = first; k < last; k++) foot[k] = 1;
        end = from;
    }
    return foot;
}

// Whether `mark` stands raised and whole at glyph i of `text`.
bool raised_mark_at(const std::vector<glyph>& text, size_t i, const std::u32string& mark) {
    if (i + mark.size() > text.size() || text[i].shift != 1 ||
        (i > 0 && text[i - 1].shift == 1 && !marks_meet_at(text, i)))
        return false;
    size_t j = 0;
    while (j < mark.size() && text[i + j].shift == 1 && text[i + j].c == mark[j]) j++;
    return j == mark.size() && (i + j == text.size() || text[i + j].shift != 1 || marks_meet_at(text, i + j));
}

// A raised mark heading a word of its own ("¹Department of ..."): the
// label of an author's affiliation, which the same mark after an author's
// name above refers to, not a note.
bool mark_labels_word(const std::vector<glyph>& text, size_t i, size_t end) {
    return (i == 0 || text[i - 1].c == U' ') && end < text.size() && is_letter(text[end].c);
}

// The raised mark in the body text above, first occurrence not taken by a
// note found before: fills n's paragraph (or table cell's paragraph) and
// mark, or answers false. Marks before the last place the body labels with
// the same mark refer to that label, not to the note. A table's cells are
// searched in their order where the table stands in the flow (a note
// referred to from a box of key findings the text runs beside).
bool find_reference(const page_model& page, const std::vector<char>& foot, const std::u32string& mark,
                    const std::vector<note>& found, note& n) {
    size_t after = 0;  // flow position from which references may stand
    std::vector<std::vector<glyph>> texts(page.flow.size());
    for (size_t b = 0; b < page.flow.size(); b++) {
        if (page.flow[b].kind != flow_kind::paragraph || foot[b]) continue;
        texts[b] = joined_glyphs(page.paragraphs[size_t(page.flow[b].index)]);
        for (size_t i = 0; i < texts[b].size(); i++)
            if (raised_mark_at(texts[b], i, mark) && mark_labels_word(texts[b], i, i + mark.size()))
                after = b + 1;
    }
    // Whether the text holds the mark at a place no note took; fills n.
    auto take = [&](const std::vector<glyph>& text, int table, int cell, int index) {
        for (size_t i = 0; i < text.size(); i++) {
            if (!raised_mark_at(text, i, mark)) continue;
            bool used = false;
            for (const note& o : found)
                used |= o.table == table && o.cell == cell && o.paragraph == index && o.mark_begin == i;
            if (used) continue;
            n.table = table;
            n.cell = cell;
            n.paragraph = index;
            n.mark_begin = i;
            n.mark_end = i + mark.size();
            return true;
        }
        return false;
    };
    for (size_t b = after; b < page.flow.size(); b++) {
        const flow_item& f = page.flow[b];
        if (f.kind == flow_kind::paragraph) {
            if (take(texts[b], -1, 0, f.index)) return true;
            continue;
        }
        if (f.kind != flow_kind::table || foot[b] || f.index < 0 || size_t(f.index) >= page.tables.size())
            continue;
        const table& t = page.tables[size_t(f.index)];
        for (size_t c = 0; c < t.cells.size(); c++)
            for (size_t k = 0; k < t.cells[c].paragraphs.size(); k++)
                if (take(joined_glyphs(t.cells[c].paragraphs[k]), f.index, int(c), int(k))) return true;
    }
    return false;
}

// Whether foot paragraph `next` is more of `prev`'s text: a line it
// wrapped to that the paragraph step set apart (notes set narrower than
// the column, every line short of its edge). It goes on in lower case, at
// the same size, after a line that ends no sentence.
bool wraps_on(const paragraph& prev, const paragraph& next) {
    if (prev.lines.empty() || next.lines.empty()) return false;
    const text_line& last = prev.lines.back();
    const text_line& first = next.lines.front();
    auto lead =
        std::find_if(first.glyphs.begin(), first.glyphs.end(), [](const glyph& g) { return g.c != U' '; });
    auto tail =
        std::find_if(last.glyphs.rbegin(), last.glyphs.rend(), [](const glyph& g) { return g.c != U' '; });
    if (lead == first.glyphs.end() || tail == last.glyphs.rend() || !is_lower(lead->c)) return false;
    const char32_t end = tail->c;
    return end != U'.' && end != U'!' && end != U'?' && end != U':' && end != U';' &&
           std::fabs(first.size() - last.size()) <= kSizeChange * std::max(first.size(), last.size());
}

// Notes from the foot paragraphs: each that begins with a mark found
// raised in the body; a foot paragraph without a mark continues the note
// right before it. `taken` lists the flow positions that became notes. A
// run of foot paragraphs one of which begins with a mark found nowhere in
// the body (a report's numbered notes under its last section, the first
// note's mark on an earlier page) is a list of notes set as text: none of
// them leaves it.
std::vector<note> match_notes(const page_model& page, const std::vector<char>& foot,
                              std::vector<size_t>& taken) {
    std::vector<note> found;
    std::vector<size_t> found_run, taken_run;  // the run each note, each taken position, stands in
    std::vector<char> unmatched;               // by run
    size_t run = 0;
    for (size_t k = 0; k < page.flow.size(); k++) {
        if (!foot[k]) continue;
        if (k == 0 || !foot[k - 1]) unmatched.push_back(0);
        run = unmatched.size() - 1;
        const paragraph& p = page.paragraphs[size_t(page.flow[k].index)];
        std::vector<glyph> text = joined_glyphs(p);
        size_t m = 0;
        while (m < text.size() && m < kNoteMarkMax && note_mark_char(text[m].c)) m++;
        std::u32string mark;
        for (size_t i = 0; i < m; i++) mark.push_back(text[i].c);
        // A number's full stop or parenthesis goes with the mark ("2. Take-home pay").
        size_t head = m;
        if (m > 0 && head < text.size() && (text[head].c == U'.' || text[head].c == U')') &&
            std::all_of(text.begin(), text.begin() + long(m),
                        [](const glyph& g) { return g.c >= U'0' && g.c <= U'9'; }))
            head++;
        size_t words = 0;
        for (size_t i = head; i < text.size(); i++)
            if (text[i].c != U' ' && (i == head || text[i - 1].c == U' ')) words++;
        if (m == 0) {
            // A line that starts far in from the note's mark (a page's
            // foot set flush right or centred under the notes) is none of
            // the note's text: it stays in the flow, where the running
            // heads may take it as the page's footer.
            const bool set_in = !found.empty() && !p.lines.empty() &&
                                p.box.x0 > found.back().text.front().box.x0 +
                                               kNoteTextInset * std::max(1.0f, p.lines[0].size());
            if (!found.empty() && taken.back() + 1 == k && !set_in) {
                paragraph& before = found.back().text.back();
                if (wraps_on(before, p)) {
                    if (before.line_spacing <= 0)
                        before.line_spacing = p.lines.front().baseline - before.lines.back().baseline;
                    before.lines.insert(before.lines.end(), p.lines.begin(), p.lines.end());
                    before.box.add(p.box);
                } else {
                    found.back().text.push_back(p);
                }
                taken.push_back(k);
                taken_run.push_back(taken_run.back());
            }
            continue;
        }
        note n;
        if (words < 2) continue;
        if (!find_reference(page, foot, mark, found, n)) {
            unmatched[run] = 1;
            continue;
        }
        n.text.push_back(without_mark(p, head));
        // The white over a page's first note is the body's foot: the
        // output opens its notes under a separator of its own, and that
        // white as space over the note would push the page's last notes
        // over to the next page. Under its short rule a note keeps its gap,
        // no more than the room from the rule down to its first baseline
        // (none of the white over the rule).
        const bool opens = k == 0 || !foot[k - 1];
        const bool under_rule = k > 0 && page.flow[k - 1].kind == flow_kind::drawing &&
                                size_t(page.flow[k - 1].index) < page.drawings.size() &&
                                note_rule(page.drawings[size_t(page.flow[k - 1].index)], p);
        if (opens && under_rule) {
            const drawing& rule = page.drawings[size_t(page.flow[k - 1].index)];
            float& before = n.text.front().space_before;
            before = std::max(0.0f, std::min(before, p.lines.front().baseline - rule.box.y1));
        } else if (opens) {
            n.text.front().space_before = 0;
        }
        n.mark.assign(text.begin(), text.begin() + long(m));
        found.push_back(std::move(n));
        found_run.push_back(run);
        taken.push_back(k);
        taken_run.push_back(run);
    }
    size_t kept = 0;
    for (size_t i = 0; i < found.size(); i++)
        if (!unmatched[found_run[i]]) {
            if (kept != i) found[kept] = std::move(found[i]);
            kept++;
        }
    found.resize(kept);
    kept = 0;
    for (size_t i = 0; i < taken.size(); i++)
        if (!unmatched[taken_run[i]]) taken[kept++] = taken[i];
    taken.resize(kept);
    return found;
}

// The notes' paragraphs leave the flow, and the short rule over a block of
// notes goes with them.
void drop_from_flow(page_model& page, const std::vector<char>& foot, const std::vector<size_t>& taken) {
    std::vector<char> gone(page.flow.size(), 0);
    for (size_t k : taken) {
        gone[k] = 1;
        if (k > 0 && !foot[k - 1] && page.flow[k - 1].kind == flow_kind::drawing &&
            note_rule(page.drawings[size_t(page.flow[k - 1].index)],
                      page.paragraphs[size_t(page.flow[k].index)]))
            gone[k - 1] = 1;
    }
    size_t kept = 0;
    for (size_t k = 0; k < page.flow.size(); k++)
        if (!gone[k]) page.flow[kept++] = page.flow[k];
    page.flow.resize(kept);
}

// Something kept at its place on the page (a drawing, a picture, a form
// field) reaches from the notes' top into the page's foot. The output sets
// notes at the page's foot and will not lay them over such an object, so
// they (and the lines holding their marks) would move to the next page:
// such notes stay where they stand, as the page's text.
bool set_under_notes(const page_model& page, const std::vector<char>& foot, const std::vector<size_t>& taken,
                     const std::vector<rect>& placed) {
    float top = page.height;
    for (size_t k : taken) top = std::min(top, page.paragraphs[size_t(page.flow[k].index)].box.y0);
    auto reaches = [&](const rect& r) { return !r.empty() && r.y1 > top + kNoteRuleGap; };
    for (const picture& pic : page.pictures)
        if (reaches(pic.box)) return true;
    for (const rect& r : placed)
        if (reaches(r)) return true;
    // The short rule over the notes goes with them.
    std::vector<char> rule(page.drawings.size(), 0);
    for (size_t k : taken)
        if (k > 0 && !foot[k - 1] && page.flow[k - 1].kind == flow_kind::drawing)
            rule[size_t(page.flow[k - 1].index)] = 1;
    for (size_t d = 0; d < page.drawings.size(); d++)
        if (!rule[d] && reaches(page.drawings[d].box)) return true;
    return false;
}

}  // namespace

bool marks_meet_at(const std::vector<glyph>& text, size_t i) {
    if (i == 0 || i >= text.size() || text[i - 1].shift != 1 || text[i].shift != 1) return false;
    auto digit = [&](size_t k) { return text[k].c >= U'0' && text[k].c <= U'9'; };
    auto small = [&](size_t k) { return text[k].c >= U'a' && text[k].c <= U'z'; };
    size_t letters = 0;  // where the letters' side begins
    if (digit(i - 1) && small(i)) {
        letters = i;
    } else if (small(i - 1) && digit(i)) {
        letters = i - 1;
        while (letters > 0 && text[letters - 1].shift == 1 && small(letters - 1)) letters--;
    } else {
        return false;
    }
    std::u32string roman;
    for (size_t k = letters; k < text.size() && text[k].shift == 1 && small(k); k++)
        roman.push_back(text[k].c);
    return roman_value(roman) > 0;
}

paragraph without_mark(const paragraph& p, size_t m) {
    paragraph own = p;
    size_t drop = m;
    for (text_line& l : own.lines) {
        size_t cut = std::min(drop, l.glyphs.size());
        l.glyphs.erase(l.glyphs.begin(), l.glyphs.begin() + long(cut));
        drop -= cut;
        // The white after the mark (a tab where its text hangs) goes with
        // it: the output sets its own space after the note's number.
        while (!l.glyphs.empty() && (l.glyphs.front().c == U' ' || l.glyphs.front().c == U'\t'))
            l.glyphs.erase(l.glyphs.begin());
        if (!drop) break;
    }
    own.first_indent = 0;
    return own;
}

void extract_footnotes(page_model& page, const std::vector<rect>& placed) {
    float body = body_size(page);
    if (body <= 0 || page.flow.size() < 2) return;
    split_note_blocks(page, body);
    std::vector<char> foot = find_feet(page, body);
    std::vector<size_t> taken;
    std::vector<note> found = match_notes(page, foot, taken);
    if (found.empty() || set_under_notes(page, foot, taken, placed)) return;
    drop_from_flow(page, foot, taken);
    for (note& n : found) page.notes.push_back(std::move(n));
}

// ---- plain text of a page ----

bool is_currency_sign(char32_t c) {
    return c == U'$' || (c >= 0xA2 && c <= 0xA5) || (c >= 0x20A0 && c <= 0x20CF);
}

// Han, kana and bopomofo, with the CJK punctuation and the fullwidth
// forms: words follow one another without spaces, and a Latin word or a
// figure among them mostly stands without one too.
bool is_cjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x2FF0 && c <= 0x312F) || (c >= 0x3190 && c <= 0x31FF) ||
           (c >= 0x3220 && c <= 0x325F) || (c >= 0x3280 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE10 && c <= 0xFE1F) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF01 && c <= 0xFF9F) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFF);
}

char32_t unified_ideograph(char32_t c) {
    // The Kangxi radicals, each the ideograph it is drawn as.
    static constexpr uint16_t kKangxi[] = {
        0x4E00, 0x4E28, 0x4E36, 0x4E3F, 0x4E59, 0x4E85, 0x4E8C, 0x4EA0, 0x4EBA, 0x513F, 0x5165, 0x516B,
        0x5182, 0x5196, 0x51AB, 0x51E0, 0x51F5, 0x5200, 0x529B, 0x52F9, 0x5315, 0x531A, 0x5338, 0x5341,
        0x535C, 0x5369, 0x5382, 0x53B6, 0x53C8, 0x53E3, 0x56D7, 0x571F, 0x58EB, 0x5902, 0x590A, 0x5915,
        0x5927, 0x5973, 0x5B50, 0x5B80, 0x5BF8, 0x5C0F, 0x5C22, 0x5C38, 0x5C6E, 0x5C71, 0x5DDB, 0x5DE5,
        0x5DF1, 0x5DFE, 0x5E72, 0x5E7A, 0x5E7F, 0x5EF4, 0x5EFE, 0x5F0B, 0x5F13, 0x5F50, 0x5F61, 0x5F73,
        0x5FC3, 0x6208, 0x6236, 0x624B, 0x652F, 0x6534, 0x6587, 0x6597, 0x65A4, 0x65B9, 0x65E0, 0x65E5,
        0x66F0, 0x6708, 0x6728, 0x6B20, 0x6B62, 0x6B79, 0x6BB3, 0x6BCB, 0x6BD4, 0x6BDB, 0x6C0F, 0x6C14,
        0x6C34, 0x706B, 0x722A, 0x7236, 0x723B, 0x723F, 0x7247, 0x7259, 0x725B, 0x72AC, 0x7384, 0x7389,
        0x74DC, 0x74E6, 0x7518, 0x751F, 0x7528, 0x7530, 0x758B, 0x7592, 0x7676, 0x767D, 0x76AE, 0x76BF,
        0x76EE, 0x77DB, 0x77E2, 0x77F3, 0x793A, 0x79B8, 0x79BE, 0x7A74, 0x7ACB, 0x7AF9, 0x7C73, 0x7CF8,
        0x7F36, 0x7F51, 0x7F8A, 0x7FBD, 0x8001, 0x800C, 0x8012, 0x8033, 0x807F, 0x8089, 0x81E3, 0x81EA,
        0x81F3, 0x81FC, 0x820C, 0x821B, 0x821F, 0x826E, 0x8272, 0x8278, 0x864D, 0x866B, 0x8840, 0x884C,
        0x8863, 0x897E, 0x898B, 0x89D2, 0x8A00, 0x8C37, 0x8C46, 0x8C55, 0x8C78, 0x8C9D, 0x8D64, 0x8D70,
        0x8DB3, 0x8EAB, 0x8ECA, 0x8F9B, 0x8FB0, 0x8FB5, 0x9091, 0x9149, 0x91C6, 0x91CC, 0x91D1, 0x9577,
        0x9580, 0x961C, 0x96B6, 0x96B9, 0x96E8, 0x9751, 0x975E, 0x9762, 0x9769, 0x97CB, 0x97ED, 0x97F3,
        0x9801, 0x98A8, 0x98DB, 0x98DF, 0x9996, 0x9999, 0x99AC, 0x9AA8, 0x9AD8, 0x9ADF, 0x9B25, 0x9B2F,
        0x9B32, 0x9B3C, 0x9B5A, 0x9CE5, 0x9E75, 0x9E7F, 0x9EA5, 0x9EBB, 0x9EC3, 0x9ECD, 0x9ED1, 0x9EF9,
        0x9EFD, 0x9F0E, 0x9F13, 0x9F20, 0x9F3B, 0x9F4A, 0x9F52, 0x9F8D, 0x9F9C, 0x9FA0,
    };
    // Radicals of the supplement whose ideograph is a character of its own.
    static constexpr std::pair<char32_t, char32_t> kSupplement[] = {
        {0x2E9F, 0x6BCD}, {0x2EA0, 0x6C11}, {0x2EC5, 0x89C1}, {0x2ECB, 0x8F66}, {0x2ED1, 0x9577},
        {0x2ED3, 0x957F}, {0x2ED4, 0x95E8}, {0x2EE3, 0x9AA8}, {0x2EE4, 0x9B3C}, {0x2EE8, 0x9EA6},
        {0x2EE9, 0x9EC4}, {0x2EEB, 0x6589}, {0x2EED, 0x6B6F}, {0x2EEF, 0x7ADC}, {0x2EF0, 0x9F99},
        {0x2EF2, 0x4E80}, {0x2EF3, 0x9F9F}};
    if (c >= 0x2F00 && c < 0x2F00 + std::size(kKangxi)) return kKangxi[c - 0x2F00];
    if (c >= 0x2E80 && c <= 0x2EFF)
        for (const auto& [radical, ideograph] : kSupplement)
            if (radical == c) return ideograph;
    return c;
}

// Thai, Lao, Myanmar and Khmer: words follow one another without spaces,
// but a space parts phrases and sets off a Latin word or a figure.
static bool unspaced_southeast_asian(char32_t c) {
    return (c >= 0x0E00 && c <= 0x0EFF) || (c >= 0x1000 && c <= 0x109F) || (c >= 0x1780 && c <= 0x17FF);
}

static bool is_hangul(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xA960 && c <= 0xA97F) ||
           (c >= 0xAC00 && c <= 0xD7FF) || (c >= 0xFFA0 && c <= 0xFFDC);
}

// Lines joined with no space between them: a word of a script set without
// spaces runs on over the line's end. Korean sets spaces, its Han words
// among them too.
static bool runs_on(char32_t last, char32_t next) {
    if (is_hangul(last) || is_hangul(next)) return false;
    return is_cjk(last) || is_cjk(next) || (unspaced_southeast_asian(last) && unspaced_southeast_asian(next));
}

static char32_t folded(char32_t c) {
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;  // Cyrillic capitals with marks
    return (c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9) ||
                   (c >= 0x410 && c <= 0x42F)
               ? c + 32
               : c;
}

static bool word_hyphen(char32_t c) { return c == U'-' || c == 0x2010; }

// What a paragraph tells of its line-end hyphens: the compounds it sets
// whole on one of its lines ("open-air"), folded to lower case, letters on
// both sides of each hyphen; and whether it hyphenates words to fit with
// a mark of its own (a browser draws U+2010 there, some producers a soft
// hyphen), so that a hyphen-minus at a line's end is the text's own.
struct hyphen_evidence {
    std::set<std::u32string> compounds;
    bool fitting_mark = false;
};

static void add_compounds(const std::vector<glyph>& g, std::set<std::u32string>& compounds) {
    for (size_t i = 0; i < g.size();) {
        while (i < g.size() && !is_letter(g[i].c)) i++;
        std::u32string word;
        bool compound = false;
        for (; i < g.size(); i++) {
            if (word_hyphen(g[i].c) && i + 1 < g.size() && is_letter(g[i + 1].c) && !word.empty())
                compound = true;
            else if (!is_letter(g[i].c))
                break;
            word.push_back(folded(g[i].c));
        }
        if (compound) compounds.insert(std::move(word));
    }
}

static hyphen_evidence hyphen_evidence_of(const paragraph& p) {
    hyphen_evidence out;
    for (const text_line& l : p.lines) {
        const std::vector<glyph>& g = l.glyphs;
        if (g.size() >= 2 && (g.back().c == 0x2010 || g.back().c == 0xAD) && is_letter(g[g.size() - 2].c))
            out.fitting_mark = true;
        add_compounds(g, out.compounds);
    }
    return out;
}

// Words whose compounds keep their hyphen, however the paragraph sets
// them: a number of tens before its units ("twenty-" over "two", never
// "twentytwo"), and first words that English joins to a whole word with a
// hyphen ("well-known", "long-term", "self-made"). Those first words also
// close up before an ending ("wellness", "longing", "selfish"): a word
// hyphenated to fit there still joins.
static bool tens_word(const std::u32string& w) {
    static const std::set<std::u32string> tens = {U"twenty", U"thirty",  U"forty",  U"fifty",
                                                  U"sixty",  U"seventy", U"eighty", U"ninety"};
    return tens.count(w) > 0;
}

static bool units_word(const std::u32string& w) {
    static const std::set<std::u32string> units = {
        U"one",   U"two",    U"three", U"four",   U"five",  U"six",   U"seven",   U"eight",  U"nine",
        U"first", U"second", U"third", U"fourth", U"fifth", U"sixth", U"seventh", U"eighth", U"ninth"};
    return units.count(w) > 0;
}

static bool compounding_word(const std::u32string& w) { return w == U"well" || w == U"long" || w == U"self"; }

static bool word_ending(const std::u32string& w) {
    static const std::set<std::u32string> endings = {
        U"s",   U"y",    U"ie",   U"ies",   U"er",     U"ers",      U"est",  U"ed",  U"ly",
        U"ing", U"ings", U"ish",  U"ness",  U"less",   U"ful",      U"hood", U"ist", U"ists",
        U"ism", U"wise", U"ways", U"itude", U"itudes", U"itudinal", U"evity"};
    return endings.count(w) > 0;
}

static bool keeps_hyphen(const std::u32string& before, const std::u32string& after) {
    if (after.empty()) return false;
    if (tens_word(before)) return units_word(after);
    return compounding_word(before) && !word_ending(after);
}

// Whether the hyphen ending `out` is a compound's own, the compound broken
// at it over the line's end: the part before it holds a hyphen of its own
// ("day-to-" over "day"), the paragraph sets the compound whole on a line
// ("open-air"), its parts are words set with a hyphen ("twenty-" over
// "two", see keeps_hyphen), or it (or its producer, breaks_marked)
// hyphenates its words to fit with another mark; a name, number or date
// with a digit on either side of it ("linux-" over "arm64") is never a
// word hyphenated to fit. Only a word hyphenated to fit loses its hyphen.
static bool compound_hyphen(const std::vector<glyph>& out, const std::vector<glyph>& next,
                            std::optional<hyphen_evidence>& evidence, const paragraph& p) {
    if (!word_hyphen(out.back().c)) return false;
    auto digit = [](const glyph& g) { return g.c >= U'0' && g.c <= U'9' && g.shift == 0; };
    for (size_t k = out.size() - 1; k > 0 && (is_letter(out[k - 1].c) || digit(out[k - 1])); k--)
        if (digit(out[k - 1])) return true;
    for (size_t k = 0; k < next.size() && (is_letter(next[k].c) || digit(next[k])); k++)
        if (digit(next[k])) return true;
    std::u32string word;
    size_t start = out.size() - 1;
    while (start > 0 &&
           (is_letter(out[start - 1].c) || digit(out[start - 1]) || word_hyphen(out[start - 1].c)))
        start--;  // a figure's compound too ("4-year-" over "old")
    while (start + 1 < out.size() && word_hyphen(out[start].c)) start++;
    for (size_t k = start; k + 1 < out.size(); k++) {
        if (word_hyphen(out[k].c)) return true;
        word.push_back(folded(out[k].c));
    }
    // (No word is hyphenated to fit after its first letter alone: "e-"
    // over "mail", "x-" over "axis" keep their hyphen.)
    if (word.size() == 1) return true;
    std::u32string after;
    for (size_t k = 0; k < next.size() && is_letter(next[k].c); k++) after.push_back(folded(next[k].c));
    if (keeps_hyphen(word, after) || (out.back().c == U'-' && p.breaks_marked)) return true;
    if (!evidence) evidence = hyphen_evidence_of(p);
    if (out.back().c == U'-' && evidence->fitting_mark) return true;
    return evidence->compounds.count(word + U'-' + after) > 0;
}

// Whether the glyphs end in a number after a hyphen that follows a space
// or nothing ("-054"); `at` takes the hyphen's place.
static bool ends_in_signed_number(const std::vector<glyph>& g, size_t* at) {
    size_t k = g.size();
    while (k > 0 && g[k - 1].c >= U'0' && g[k - 1].c <= U'9') k--;
    if (k == g.size() || k == 0 || g[k - 1].c != U'-' || (k >= 2 && g[k - 2].c != U' ')) return false;
    *at = k - 1;
    return true;
}

bool producer_marks_breaks(const std::string& producer) {
    return producer.rfind("WeasyPrint", 0) == 0 || producer.rfind("Skia/PDF", 0) == 0;
}

void mark_hyphens(page_model& page, bool breaks_marked) {
    std::vector<paragraph*> all;
    for (paragraph& p : page.paragraphs) all.push_back(&p);
    for (paragraph& p : page.hidden) all.push_back(&p);
    for (table& t : page.tables)
        for (table_cell& c : t.cells)
            for (paragraph& p : c.paragraphs) all.push_back(&p);
    for (note& n : page.notes)
        for (paragraph& p : n.text) all.push_back(&p);
    std::set<std::u32string> compounds;
    for (const paragraph* p : all)
        for (const text_line& l : p->lines) add_compounds(l.glyphs, compounds);
    for (paragraph* p : all) {
        p->breaks_marked = breaks_marked;
        for (size_t k = 0; k + 1 < p->lines.size(); k++) {
            const std::vector<glyph>& g = p->lines[k].glyphs;
            if (g.size() < 2 || !word_hyphen(g.back().c)) continue;
            std::u32string word;
            for (size_t i = g.size() - 1; i > 0 && is_letter(g[i - 1].c); i--)
                word.insert(word.begin(), folded(g[i - 1].c));
            if (word.empty()) continue;
            word.push_back(U'-');
            for (const glyph& n : p->lines[k + 1].glyphs) {
                if (!is_letter(n.c)) break;
                word.push_back(folded(n.c));
            }
            p->lines[k].own_hyphen = word.back() != U'-' && compounds.count(word) > 0;
        }
    }
}

std::vector<glyph> joined_glyphs(const paragraph& p) {
    std::vector<glyph> out;
    std::optional<hyphen_evidence> evidence;  // known once a hyphen asks
    const text_line* prev = nullptr;
    for (const text_line& l : p.lines) {
        if (l.glyphs.empty()) continue;
        const text_line* above = prev;
        prev = &l;
        size_t sign = 0;
        if (!out.empty() && reading_side(*above) > 0 && reading_side(l) >= 0 && l.glyphs.front().c >= U'0' &&
            l.glyphs.front().c <= U'9' && ends_in_signed_number(out, &sign)) {
            // A right-to-left line that ends in a number broken at its
            // hyphen ("054-" over "7712093") reads, alone, with the hyphen
            // before the digits, as a number's sign: the number goes on
            // under it, so the hyphen is its own, and the rest follows.
            const glyph hyphen = out[sign];
            out.erase(out.begin() + std::ptrdiff_t(sign));
            out.push_back(hyphen);
            out.insert(out.end(), l.glyphs.begin(), l.glyphs.end());
            continue;
        }
        if (!out.empty()) {
            char32_t last = out.back().c;
            bool hyphen = last == U'-' || last == 0x2010 || last == 0xAD;
            bool before = out.size() >= 2 && is_letter(out[out.size() - 2].c);
            if (hyphen && before && is_lower(l.glyphs.front().c) && !above->own_hyphen &&
                !compound_hyphen(out, l.glyphs, evidence, p))
                out.pop_back();
            else if (hyphen && before && l.glyphs.front().c != U' ') {
                // A compound broken at its own hyphen ("Trace-" over
                // "Monkey", "1-" over "2"): the hyphen stays, no space.
            } else if (runs_on(last, l.glyphs.front().c)) {
                // Words of a script set without spaces run on over the
                // line's end: a space there would split a word.
            } else if (last != U' ') {
                // The space between lines is never raised, even after a
                // note mark that ends a line.
                glyph sp = out.back();
                sp.c = U' ';
                sp.shift = 0;
                out.push_back(sp);
            }
        }
        out.insert(out.end(), l.glyphs.begin(), l.glyphs.end());
    }
    return out;
}

static void para_text(const paragraph& p, std::string& s) {
    for (const glyph& g : joined_glyphs(p)) tv::append_utf8(s, g.c);
}

std::string page_text(const page_model& page) {
    std::string s;
    for (const flow_item& f : page.flow) {
        if (f.kind == flow_kind::paragraph) {
            para_text(page.paragraphs[size_t(f.index)], s);
            s += "\n\n";
        } else if (f.kind == flow_kind::table) {
            const table& t = page.tables[size_t(f.index)];
            int row = -1;
            for (const table_cell& c : t.cells) {
                if (c.row != row && row >= 0)
                    s.push_back('\n');
                else if (row >= 0)
                    s.push_back('\t');
                row = c.row;
                for (size_t k = 0; k < c.paragraphs.size(); k++) {
                    if (k) s.push_back(' ');
                    para_text(c.paragraphs[k], s);
                }
            }
            s += "\n\n";
        }
    }
    // Footnotes after the page's text, as a writer sets them.
    for (const note& n : page.notes)
        for (const paragraph& p : n.text) {
            para_text(p, s);
            s += "\n\n";
        }
    // The words a picture hides, last: behind the picture they are text too.
    for (const paragraph& p : page.hidden) {
        para_text(p, s);
        s += "\n\n";
    }
    return s;
}

// The width of a line's first word.
float first_word_width(const text_line& l) {
    float x1 = l.box.x0;
    for (const glyph& g : l.glyphs) {
        if (g.c == U' ') break;
        x1 = g.box.x1;
    }
    return x1 - l.box.x0;
}

float end_with_next_word(const text_line& l, const text_line& next, float gap, float min_size) {
    constexpr float kNone = std::numeric_limits<float>::infinity();
    if (l.glyphs.empty()) return kNone;
    // A word cut at the line's end runs on under it.
    const char32_t end = l.glyphs.back().c;
    if (end == U'-' || end == 0xAD || end == 0x2010) return kNone;
    const float word = first_word_width(next);
    if (word <= 0) return kNone;
    return l.box.x1 + gap * std::max(min_size, l.size()) + word;
}

}  // namespace reader
