// The web-page writer (html_filter): one delivered cofif document becomes
// the main page (the output fork) or one page file per page, the style
// sheet, a folder with the picture files and, on request, a frame set with
// its page list. Every file is made beside the output file and named after
// it (for "report.html": "report.css", "report_images/image_1.PNG",
// "report_Page_2.html", "report_Master.html", "report_doc.html"), so that
// outputs in one folder keep apart; no text of the document ever reaches a
// path.
//
// Modes, from the conversion options:
// - flowing text (word 0 bit 0x4000) and the default layout: the main text
//   area walked paragraph by paragraph, tables as tables, pictures in the
//   text's flow;
// - retain layout (word 0 bit 0x8000): every page a block of its own size
//   with its text boxes, pictures and tables as positioned blocks whose
//   places are rules of the style sheet.
//
// Errors: 0 or the first failure (host, File Manager or memory code; 16384
// when a tag resource is missing). After a failure the files made beside the
// output (page files, style sheet, frame set, images folder) are removed
// again; the output itself is the engine's to discard.
#pragma once

#include "frame/document.h"

// The writer's entry: called by the frame's write_cofif_to_document with the
// locked document. Borrowed: the document and its filter record, for the
// call only.
long html_write_filter(c_cofifdata* document);

namespace html_opt {
// Options word 0 (the kind word).
constexpr uint32_t kPictures = 0x4;
constexpr uint32_t kPagesFromOne = 0x40;
constexpr uint32_t kOnlyImages = 0x800;
constexpr uint32_t kOnlyText = 0x1000;
constexpr uint32_t kFlowing = 0x4000;
constexpr uint32_t kRetainLayout = 0x8000;
// Pictures drawn by the host take the options' compression (byte 28).
constexpr uint32_t kCompression = 0x400000;
// Options word 1.
constexpr uint32_t kAreaPositioned = 0x20000;
// Write options (word 2).
constexpr uint32_t kHeadersFooters = 0x1;
constexpr uint32_t kFrameSet = 0x2;
constexpr uint32_t kNavigationTop = 0x4;
constexpr uint32_t kNavigationBottom = 0x8;
constexpr uint32_t kFilePerPage = 0x10;
constexpr uint32_t kNavigationLeft = 0x20;
constexpr uint32_t kNavigationRight = 0x40;
// The output kind value (first four bytes of the filter record's kind
// field, big-endian) that asks for UTF-8 text.
constexpr uint32_t kUtf8Kind = 4;
}  // namespace html_opt
