/*
 * Holds text with its style runs, paragraphs and unicode entries in blocks obtained from a
 * CWrapper. The Initialize methods must come first: they store the wrapper and clear the pointers
 * without freeing anything. The setters copy what they are given, so the caller keeps its source,
 * and the Dispose methods release the copies, stopping at the first error. PackStyles and
 * UnpackStyles move the style runs into a compact handle and back, storing each distinct style
 * once.
 */
#include "officemodel/CText.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "officemodel/ModelErrors.h"

namespace {
// Copies `source`'s bytes into a new handle in *target.
long CopyHandle(const CWrapper& wrapper, char** source, char*** target) {
    long size = wrapper.GetHandleSize(source);
    char** copy = nullptr;
    long err = wrapper.NewHandle(&copy, size);
    if (err != 0) return err;
    // The target is set after the copy has succeeded, so on an error the caller's handle is
    // unchanged.
    if (size > 0) std::memcpy(*copy, *source, static_cast<size_t>(size));
    *target = copy;
    return 0;
}
}  // namespace

// Clears every byte, padding included. PackStyles compares styles as raw bytes, so leftovers in
// unused bytes could make equal styles look different. This needs CStyle to stay free of virtual
// functions.
void CStyle::InitializeStyle() { std::memset(static_cast<void*>(this), 0, sizeof(CStyle)); }

void CStyle::SetStyleRecord(const StyleRecord& record) { static_cast<StyleRecord&>(*this) = record; }

void CParagraph::InitializeParagraph(CWrapper wrapper) {
    // The wrapper is set after the clearing, which would otherwise wipe it. Tabs and border are
    // dropped without being freed, so a paragraph in use must be disposed of first.
    std::memset(static_cast<void*>(this), 0, sizeof(CParagraph));
    m_wrapper = wrapper;
}

void CParagraph::SetParagraphRecord(const ParagraphRecord& record) {
    static_cast<ParagraphRecord&>(*this) = record;
}

long CParagraph::ProcessTabInformation(int** tabs) {
    if (m_numTabs == 0 || tabs == nullptr || *tabs == nullptr) return 0;
    if (m_tabs == nullptr) {
        char** h = nullptr;
        long err =
            m_wrapper.NewHandle(&h, static_cast<long>(m_numTabs) * static_cast<long>(sizeof(TabInformation)));
        if (err != 0) return err;
        m_tabs = reinterpret_cast<TabInformation**>(h);
    }
    // Never read past the cofif tab block, whatever the tab count says.
    long available = m_wrapper.GetHandleSize(reinterpret_cast<char**>(tabs)) / static_cast<long>(sizeof(int));
    // An earlier tab handle is reused at its old size, so the room in it is checked as well as the
    // source.
    long room =
        m_wrapper.GetHandleSize(reinterpret_cast<char**>(m_tabs)) / static_cast<long>(sizeof(TabInformation));
    for (long i = 0; i < m_numTabs && i < available && i < room; ++i) {
        int32_t value;
        std::memcpy(&value, *reinterpret_cast<char**>(tabs) + i * 4, 4);
        TabInformation entry;
        // The upper 16 bits are the signed position, bits 0-3 the alignment and bits 4-7 the
        // leader. 0x00480012 gives position 72, alignment 2 and leader 1.
        entry.m_position = static_cast<float>(value >> 16);
        entry.m_alignment = static_cast<uint16_t>(value & 0xF);
        entry.m_leader = static_cast<uint16_t>((value >> 4) & 0xF);
        std::memcpy(*reinterpret_cast<char**>(m_tabs) + i * static_cast<long>(sizeof(TabInformation)), &entry,
                    sizeof entry);
    }
    return 0;
}

TabInformation* CParagraph::GetIndexTabInformation(long i) const {
    if (m_tabs == nullptr || *m_tabs == nullptr || i < 0 || i >= m_numTabs) return nullptr;
    long room =
        m_wrapper.GetHandleSize(reinterpret_cast<char**>(m_tabs)) / static_cast<long>(sizeof(TabInformation));
    if (i >= room) return nullptr;
    // Points into the tab handle's block, so it must not be kept beyond DisposeParagraph.
    return *m_tabs + i;
}

long CParagraph::SetBorderInfo(const char* border) {
    // The first border stays: a later call returns 0 and changes nothing until DisposeParagraph
    // clears it.
    if (border == nullptr || m_border != nullptr) return 0;
    // The length is asked of the wrapper, so the border must be a block that GetPtrSize can
    // measure, not an address inside one.
    long size = m_wrapper.GetPtrSize(const_cast<char*>(border));
    char* copy = nullptr;
    long err = m_wrapper.NewPointer(&copy, size);
    if (err != 0) return err;
    if (size > 0) std::memcpy(copy, border, static_cast<size_t>(size));
    m_border = copy;
    return 0;
}

long CParagraph::DisposeParagraph() {
    if (m_tabs != nullptr) {
        char** h = reinterpret_cast<char**>(m_tabs);
        long err = m_wrapper.DisposeHandle(&h);
        if (err != 0) return err;
        // Clearing each pointer once it is freed lets a repeated call skip what is already gone
        // and go on with the rest.
        m_tabs = nullptr;
    }
    if (m_border != nullptr) {
        long err = m_wrapper.DisposePointer(m_border);
        if (err != 0) return err;
        m_border = nullptr;
    }
    return 0;
}

long CParagraphList::DisposeParagraphList() {
    for (unsigned i = 0; i < m_list.Count(); ++i) {
        long err = m_list.At(i)->DisposeParagraph();
        if (err != 0) return err;
    }
    return m_list.FreeHandle();
}

void CText::InitializeText(CWrapper wrapper) {
    m_wrapper = wrapper;
    m_styles.InitializeStyleList(wrapper);
    m_paragraphs.InitializeParagraphList(wrapper);
    m_unicode = nullptr;
    m_unicodeCount = 0;
    m_text = nullptr;
}

long CText::SetTextHandle(char** source) {
    if (source == nullptr) return 0;
    char** copy = nullptr;
    long err = CopyHandle(m_wrapper, source, &copy);
    if (err != 0) return err;
    // A handle held before is not freed here: copies of a text share it.
    m_text = copy;
    return 0;
}

long CText::SetUnicodeHandle(char** source) {
    if (source == nullptr) return 0;
    char** copy = nullptr;
    long err = CopyHandle(m_wrapper, source, &copy);
    if (err != 0) return err;  // the text keeps what it had, which its disposal frees
    m_unicode = copy;
    // The count follows from the handle's size, so the source must be a plain array of
    // UnicodeEntry.
    m_unicodeCount = m_wrapper.GetHandleSize(copy) / static_cast<long>(sizeof(UnicodeEntry));
    return 0;
}

long CText::AddUnicodeSymbol(const void* entry) {
    if (entry == nullptr) return 0;
    UnicodeEntry saved;
    // Saved before the resize, because the entry may lie in the very block that SetHandleSize can
    // move.
    std::memcpy(&saved, entry, sizeof saved);
    long err;
    if (m_unicode == nullptr) {
        err = m_wrapper.NewHandle(&m_unicode, static_cast<long>(sizeof(UnicodeEntry)));
    } else {
        long size = (m_unicodeCount + 1) * static_cast<long>(sizeof(UnicodeEntry));
        err = m_wrapper.SetHandleSize(m_unicode, &size);
    }
    if (err != 0) return err;
    // The new entry goes at the old count: with two present, the block grows to three and index 2
    // is written. A null handle must go with a count of 0, which InitializeText and
    // DisposeUnicodeHandle ensure.
    std::memcpy(*m_unicode + m_unicodeCount * static_cast<long>(sizeof(UnicodeEntry)), &saved, sizeof saved);
    ++m_unicodeCount;
    return 0;
}

UnicodeEntry* CText::GetUnicodeChar(long position) const {
    if (m_unicode == nullptr || *m_unicode == nullptr) return nullptr;
    auto* entries = reinterpret_cast<UnicodeEntry*>(*m_unicode);
    // A linear search, so entries need no order, and the first of several with the same position
    // wins. The pointer may go stale when AddUnicodeSymbol grows the block.
    for (int64_t i = 0; i < m_unicodeCount; ++i) {
        if (entries[i].m_position == position) return &entries[i];
    }
    return nullptr;
}

long CText::DisposeTextHandle() {
    if (m_text != nullptr) return m_wrapper.DisposeHandle(&m_text);
    return 0;
}

long CText::DisposeUnicodeHandle() {
    long err = 0;
    if (m_unicode != nullptr) err = m_wrapper.DisposeHandle(&m_unicode);
    m_unicodeCount = 0;
    return err;
}

long CText::DisposeText() {
    long err = DisposeTextHandle();
    if (err != 0) return err;
    if (!m_styles.IsNil()) {
        err = m_styles.DisposeStyleList();
        if (err != 0) return err;
    }
    if (!m_paragraphs.IsNil()) {
        err = m_paragraphs.DisposeParagraphList();
        if (err != 0) return err;
    }
    return DisposeUnicodeHandle();
}

namespace {
// A packed run list: the counts, each distinct style (a run's bytes after
// its start and length) once, then each run's start, length and style.
struct PackedCounts {
    uint32_t styles;
    uint32_t runs;
};
struct PackedRun {
    uint32_t start;
    uint32_t length;
    uint32_t style;
};
constexpr size_t kStyleOff = offsetof(StyleRecord, m_faceStyle);
// Reaches to the end of CStyle, so fields added later are packed too, provided their raw bytes can
// be compared and copied.
constexpr size_t kStyleSize = sizeof(CStyle) - kStyleOff;
// UnpackStyles writes start at 0, length at 4 and the style at 8, which this layout check
// protects.
static_assert(offsetof(StyleRecord, m_start) == 0 && offsetof(StyleRecord, m_length) == 4 && kStyleOff == 8);

long PackedSize(uint32_t styles, uint32_t runs) {
    // 1000 runs sharing 3 styles take 8 + 3 * kStyleSize + 12000 bytes. UnpackStyles requires
    // exactly this size.
    return static_cast<long>(sizeof(PackedCounts) + styles * kStyleSize + runs * sizeof(PackedRun));
}
}  // namespace

long CText::PackStyles(char*** packed) {
    *packed = nullptr;
    const uint32_t runs = m_styles.GetStyleCount();
    // Without runs the result is 0 with a null handle, which UnpackStyles accepts as nothing to
    // do.
    if (runs == 0 || m_styles.GetCStyleHandle() == nullptr) return 0;
    std::vector<uint32_t> firstOfStyle;  // the first run of each distinct style
    std::vector<uint32_t> styleOfRun(runs);
    try {
        // The keys look into the run list, which does not move until it is freed.
        std::unordered_map<std::string_view, uint32_t> seen;
        for (uint32_t i = 0; i < runs; ++i) {
            const char* run = reinterpret_cast<const char*>(m_styles.GetIndexStyle(i));
            // The offered index is kept if the style is new; otherwise the earlier one comes back.
            // Styles A, B, A give first runs 0, 1 and run indexes 0, 1, 0.
            const auto found = seen.try_emplace(std::string_view(run + kStyleOff, kStyleSize),
                                                static_cast<uint32_t>(firstOfStyle.size()));
            if (found.second) firstOfStyle.push_back(i);
            styleOfRun[i] = found.first->second;
        }
    } catch (const std::bad_alloc&) {
        return tv_err::kNoMemory;
    }
    const auto styles = static_cast<uint32_t>(firstOfStyle.size());
    char** out = nullptr;
    if (long err = m_wrapper.NewHandle(&out, PackedSize(styles, runs)); err != 0) return err;
    char* at = *out;
    const PackedCounts counts{styles, runs};
    std::memcpy(at, &counts, sizeof counts);
    at += sizeof counts;
    for (uint32_t first : firstOfStyle) {
        std::memcpy(at, reinterpret_cast<const char*>(m_styles.GetIndexStyle(first)) + kStyleOff, kStyleSize);
        at += kStyleSize;
    }
    for (uint32_t i = 0; i < runs; ++i) {
        const CStyle* run = m_styles.GetIndexStyle(i);
        const PackedRun entry{run->m_start, run->m_length, styleOfRun[i]};
        std::memcpy(at, &entry, sizeof entry);
        at += sizeof entry;
    }
    // The runs are given up once the packed form is complete. If that fails, the packed copy is
    // dropped and the caller gets no handle.
    if (long err = m_styles.DisposeStyleList(); err != 0) {
        m_wrapper.DisposeHandle(&out);
        return err;
    }
    *packed = out;
    return 0;
}

long CText::UnpackStyles(char** packed) {
    if (packed == nullptr) return 0;
    const long size = m_wrapper.GetHandleSize(packed);
    PackedCounts counts{};
    if (*packed == nullptr || size < static_cast<long>(sizeof counts)) return tv_err::kBadBlock;
    std::memcpy(&counts, *packed, sizeof counts);
    // Each packed style comes from at least one run, so more styles than runs marks a bad block.
    // The exact size check keeps the reads below inside it.
    if (counts.styles > counts.runs || size != PackedSize(counts.styles, counts.runs))
        return tv_err::kBadBlock;
    char** list = nullptr;
    if (long err = m_wrapper.NewHandle(&list, static_cast<long>(counts.runs * sizeof(CStyle))); err != 0)
        return err;
    const char* styles = *packed + sizeof counts;
    const char* entries = styles + counts.styles * kStyleSize;
    for (uint32_t i = 0; i < counts.runs; ++i) {
        PackedRun entry;
        std::memcpy(&entry, entries + i * sizeof entry, sizeof entry);
        // The index selects the bytes copied below, so it is checked before use. The current runs
        // are still untouched here and survive a bad block.
        if (entry.style >= counts.styles) {
            m_wrapper.DisposeHandle(&list);
            return tv_err::kBadBlock;
        }
        char* run = *list + static_cast<size_t>(i) * sizeof(CStyle);
        std::memcpy(run, &entry.start, sizeof entry.start);
        std::memcpy(run + sizeof entry.start, &entry.length, sizeof entry.length);
        std::memcpy(run + kStyleOff, styles + entry.style * kStyleSize, kStyleSize);
    }
    if (long err = m_styles.DisposeStyleList(); err != 0) {
        m_wrapper.DisposeHandle(&list);
        return err;
    }
    // The rebuilt list now belongs to the text. The packed handle is not freed here and stays with
    // the caller.
    m_styles.SetStyleHandle(reinterpret_cast<CStyle**>(list));
    return 0;
}
