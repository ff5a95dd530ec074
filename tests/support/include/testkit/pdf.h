// Made-up PDF files for tests: numbered objects assembled with a correct
// cross-reference table, so that a reader takes them as they are written
// rather than repairing them.
#pragma once

#include <string>
#include <vector>

namespace testkit {

// The bytes of a PDF whose object i is objects[i] (from 1; objects[0] is
// not written) and whose catalog is object 1.
std::string pdf_from_objects(const std::vector<std::string>& objects);

// One stream object: its dictionary entries (without << >> and /Length)
// and its bytes.
std::string pdf_stream(const std::string& entries, const std::string& bytes);

// A PDF of a US Letter page per content stream of `pages`, their text in
// the standard face `font` as /F1.
std::string pdf_of_pages(const std::vector<std::string>& pages, const std::string& font = "Helvetica");

}  // namespace testkit
