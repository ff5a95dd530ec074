// A text of the model as a workbook shows it in a cell, a header or
// footer, a text box or a comment: the model's plain text (UTF-8, with where
// each style run starts) with a tab that has a tab stop in its paragraph
// widened to the spaces that reach the stop, and the letters of a run set
// in capitals turned into capitals.
#pragma once

#include <string>
#include <vector>

class CDocument;
class CText;

namespace xls {

// `plain` and `runStarts` as cell_value::PlainText made them from `text`;
// the shown text, with `runStarts` moved to match. Tab stops count in
// characters of the run's size (about seven points for eleven): a stop at
// p points is column trunc(p * 4 / 3 / w + 0.005) for characters w = size
// * 7 / 11 wide; the tab becomes the spaces from the column reached to
// that one (one space when it is already passed), its tab stops taken in
// order within each paragraph. A tab beyond its paragraph's stops, or in a
// run without a size, stays a tab.
std::string SheetText(const CText& text, const std::string& plain, std::vector<size_t>* runStarts);
// The shown text of `text` as UTF-16; *error receives the first failure of
// the text conversions (0 when none).
std::u16string ShownText(const CDocument* document, const CText& text, long* error);

}  // namespace xls
