/*
 * Assembles small PDF files in memory. Objects are appended in number order while their byte
 * offsets are noted, and the cross-reference table is written from those offsets afterwards.
 */
#include "testkit/pdf.h"

#include <cstdio>

namespace testkit {

std::string pdf_from_objects(const std::vector<std::string>& objects) {
    std::string pdf = "%PDF-1.7\n";
    std::vector<size_t> offsets(objects.size(), 0);
    // Entry 0 is only a placeholder, since PDF reserves object 0 for the free list; vector index
    // and object number therefore agree. Object 1 must be the catalog, because the trailer names
    // it as root.
    for (size_t i = 1; i < objects.size(); i++) {
        offsets[i] = pdf.size();
        pdf += std::to_string(i) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size()) + "\n0000000000 65535 f \n";
    for (size_t i = 1; i < objects.size(); i++) {
        char line[32];
        // A table entry must be exactly 20 bytes, hence the padded digits and the space before the
        // newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[i]);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size()) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

std::string pdf_stream(const std::string& entries, const std::string& bytes) {
    return "<< " + entries + " /Length " + std::to_string(bytes.size()) + " >>\nstream\n" + bytes +
           "\nendstream";
}

std::string pdf_of_pages(const std::vector<std::string>& pages, const std::string& font) {
    // Slot 2, the page tree, is filled in last, once the page numbers are known. The first page
    // has its content in object 4 and itself in 5, the second in 6 and 7.
    std::vector<std::string> objects = {"", "<</Type/Catalog/Pages 2 0 R>>", "",
                                        "<</Type/Font/Subtype/Type1/BaseFont/" + font + ">>"};
    std::string kids;
    for (const std::string& body : pages) {
        objects.push_back(pdf_stream("", body));
        objects.push_back(
            "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 3 0 R>>>>/Contents " +
            std::to_string(objects.size() - 1) + " 0 R>>");
        kids += std::to_string(objects.size() - 1) + " 0 R ";
    }
    objects[2] = "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(pages.size()) + ">>";
    return pdf_from_objects(objects);
}

}  // namespace testkit
