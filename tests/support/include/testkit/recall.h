// How much of a PDF's text an output keeps: the words pdftotext finds in the
// PDF, looked for in a candidate text by tools/word_recall.py.
#pragma once

#include <filesystem>
#include <string>

namespace testkit {

struct WordRecall {
    bool measured = false;  // false when the tools failed (see `report`)
    double recall = 0;      // share of the reference words found, 0..1
    double words = 0;       // words in pdftotext's text
    std::string report;     // what the measuring tool printed
};

// `password` opens a locked PDF ("" for none).
WordRecall word_recall(const std::filesystem::path& pdf, const std::string& candidate,
                       const std::string& password = "");

}  // namespace testkit
