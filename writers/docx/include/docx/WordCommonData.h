// State that every page, section, text, table and graphics object of one
// word-processing conversion shares, and the markup every body part opens
// with. One CWordCommonData per document: the page loop makes it, all zero,
// and hands its address to everything it creates.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "mac/files.h"

// A shared picture already written to word/media: later uses of the same
// file refer to its media file instead of writing it again.
struct WordMediaUse {
    FSRef source;
    int64_t mediaNumber;    // the N of word/media/imageN
    long bodyRelationship;  // its relationship of word/document.xml, 0 none yet
    char extension[8];      // ".png", or empty
};

// The w:rPr markup of the runs written so far, each under the style fields
// that decide it: a document's runs come in a few hundred sets of
// properties, and the markup of one is copied again rather than made
// again, element by element. Eight entries kept last missed one run in
// four on a long book.
struct WordRunPropertiesCache {
    using Key = std::array<uint64_t, 6>;
    struct KeyHash {
        size_t operator()(const Key& key) const {
            uint64_t h = 0x9E3779B97F4A7C15ull;
            for (uint64_t word : key) h = (h ^ word) * 0x100000001B3ull + (h >> 29);
            return static_cast<size_t>(h);
        }
    };
    // Emptied when full: a document of more sets than this makes them again.
    static constexpr size_t kMostEntries = 4096;
    std::unordered_map<Key, std::string, KeyHash> entries;
};

struct CWordCommonData {
    // Index, in the document's note list, of the first note not referenced
    // yet, and which notes are: a table's cells may be written in another
    // order than their notes are listed in (a right-to-left table's, from
    // the right).
    uint64_t footnoteIndex = 0;
    std::vector<char> notesWritten;
    // Running number of drawing objects: VML shape ids "_x0000_s<n>" and the
    // stacking order of floating shapes.
    int64_t shapeCounter = 0;
    // 1 once the text-box shape type has been written for the current
    // graphics object; every graphics object clears it.
    uint8_t textboxTemplateWritten = 0;
    // The part (its fork) whose text-box shape type stands in a drawing of
    // its own ahead of the part's first text box; 0 for none yet.
    int textboxTemplateFork = 0;
    // 1 once the picture shape type has been written into the body; never
    // cleared during the run.
    uint8_t imageTemplateWritten = 0;
    // The relationships part of word/document.xml (open for the whole build,
    // so its number names it); 0 when unknown. A shared picture's
    // relationship is reused only inside that part: every other part (a
    // header, a footer) gets a relationship of its own.
    int32_t bodyRelationshipsFork = 0;
    std::vector<WordMediaUse> mediaUses;
    // The names given to form fields so far: each is a bookmark name, which
    // the document holds once.
    std::vector<std::string> formFieldNames;
    WordRunPropertiesCache runProperties;
};

namespace word_markup {
// The declaration and the carriage return that begin every generated part.
inline constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r";
// The nine namespace declarations of w:document, and of the root of every
// other body part (headers, footers, notes, comments), with a leading blank.
inline constexpr char kBodyNamespaces[] =
    " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
    " xmlns:o=\"urn:schemas-microsoft-com:office:office\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:w10=\"urn:schemas-microsoft-com:office:word\""
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:wne=\"http://schemas.microsoft.com/office/word/2006/wordml\"";
}  // namespace word_markup

// Resources of the writer's own resource file.
namespace word_resource {
inline constexpr long kStylesType = 0x5354594C;         // 'STYL': opening of word/styles.xml
inline constexpr long kThemeType = 0x54484D45;          // 'THME': word/theme/theme1.xml
inline constexpr long kSettingsType = 0x44534554;       // 'DSET': opening of word/settings.xml
inline constexpr long kWebSettingsType = 0x57534554;    // 'WSET': word/webSettings.xml
inline constexpr long kImageTemplateType = 0x494D544C;  // 'IMTL': the picture shape type
inline constexpr long kStylesId = 4000;
inline constexpr long kThemeId = 4001;
inline constexpr long kSettingsId = 4002;
inline constexpr long kWebSettingsId = 4003;
inline constexpr long kImageTemplateId = 4004;
}  // namespace word_resource
