// The clipboard, behind one seam: the desktop's by default, a recording one
// in tests.
#pragma once

#include <string>

namespace gui {

class ClipboardSeam {
  public:
    virtual ~ClipboardSeam() = default;
    virtual std::string Text() = 0;
    virtual void SetText(const std::string& text) = 0;
};

class Clipboard {
  public:
    static std::string Text();
    static void SetText(const std::string& text);
    static bool TextAvailable() { return !Text().empty(); }
    // Replaces the seam (null restores the desktop's); answers the one before.
    // The caller keeps ownership.
    static ClipboardSeam* SetSeam(ClipboardSeam* seam);
};

}  // namespace gui
