/*
 * Scores a candidate text against the text pdftotext extracts from a PDF. Both are put in a
 * temporary folder, a script compares them, and its report is parsed; the folder goes away on
 * return.
 */
#include "testkit/recall.h"

#include <cstdio>
#include <cstdlib>

#include "testkit/command.h"
#include "testkit/files.h"

namespace testkit {

WordRecall word_recall(const std::filesystem::path& pdf, const std::string& candidate,
                       const std::string& password) {
    WordRecall result;
    const TempDir folder("tvrecall");
    const std::string reference = (folder / "ref.txt").string();
    const std::string written = folder.write("cand.txt", candidate).string();
    run("pdftotext -q " + (password.empty() ? std::string() : "-upw " + quote(password) + " ") +
        quote(pdf.string()) + " " + quote(reference));
    const std::string tool = (source_root() / "tools/word_recall.py").string();
    result.report =
        run("/usr/bin/python3 " + quote(tool) + " " + quote(reference) + " " + quote(written)).output;
    // Without a leading recall figure the function returns before `measured` is set, and the
    // report is kept to show what the script printed.
    if (std::sscanf(result.report.c_str(), "recall %lf", &result.recall) != 1) return result;
    // This counts the words of the reference, not those of the candidate.
    const std::string count =
        run("/usr/bin/python3 -c \"import "
            "re,sys;print(len(re.findall(r'\\w+',open(sys.argv[1],encoding='utf-8',errors='replace')."
            "read())))\" " +
            quote(reference))
            .output;
    result.words = std::atof(count.c_str());
    result.measured = true;
    return result;
}

}  // namespace testkit
