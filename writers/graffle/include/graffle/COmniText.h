// COmniText: one text of the model (a text box's, a table cell's) as the RTF
// string element of the diagram document: "<string>{\rtf1\mac", a font table
// and a colour table with one entry per style run, the paragraphs with their
// control words and every character as a Unicode escape "\uc1\uN _", then
// "}</string>". The RTF is escaped for XML as a whole, and font names are
// escaped for RTF, so no text from the PDF can end either.
//
// The text's bytes are shared with the caller's CText: control characters
// other than tab, line feed and carriage return are replaced by blanks in
// them. Errors: 0 or the host's code of a text conversion; the string
// element is then not appended at all.
#pragma once

#include <string>

#include "graffle/COmniWriter.h"
#include "officemodel/CText.h"
#include "officemodel/CTextConversions.h"
#include "officemodel/CWrapper.h"
#include "officemodel/ModelLists.h"

namespace omni {

// A paragraph's line spacing in lines (the model's float) as RTF "\sl"
// twips: 20 × trunc(12 × lines); one line is 240, one and a half 360.
long rtf_line_spacing(float lines);

// A font name for the font table: a name that starts with an ASCII letter
// keeps its bytes, with the RTF specials "\", "{", "}" and ";" and every
// byte outside printable ASCII as "\'hh"; any other name is all "\'hh".
std::string rtf_font_name(const char* name, long length);

}  // namespace omni

class COmniText {
  public:
    void InitializeText(CWrapper wrapper, CText text, COmniWriter* writer, CFontList fonts,
                        CTextConversions* conversions);
    long ProcessText();

    // Steps of ProcessText, on the RTF text being built.
    void WriteParagraphProperties(long paragraph, std::string& rtf) const;
    long ProcessRunInParagraph(long paragraph, std::string& rtf);
    void WriteRunProperties(long run, std::string& rtf) const;
    long WriteTextInRun(long run, std::string& rtf);
    bool IsIgnorableRun(long run) const;

  private:
    CWrapper m_wrapper;
    CText m_text;
    COmniWriter* m_writer = nullptr;
    CFontList m_fonts;
    CTextConversions* m_conversions = nullptr;
};
