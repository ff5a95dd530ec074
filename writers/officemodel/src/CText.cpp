#include "officemodel/CText.h"

#include <cstring>

namespace {
// Copies `source`'s bytes into a new handle in *target.
long CopyHandle(const CWrapper& wrapper, char** source, char*** target) {
    long size = wrapper.GetHandleSize(source);
    char** copy = nullptr;
    long err = wrapper.NewHandle(&copy, size);
    if (err != 0) return err;
    if (size > 0) std::memcpy(*copy, *source, static_cast<size_t>(size));
    *target = copy;
    return 0;
}
}  // namespace

void CStyle::InitializeStyle() { std::memset(static_cast<void*>(this), 0, sizeof(CStyle)); }

void CStyle::SetStyleRecord(const StyleRecord& record) { static_cast<StyleRecord&>(*this) = record; }

void CParagraph::InitializeParagraph(CWrapper wrapper) {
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
    long room =
        m_wrapper.GetHandleSize(reinterpret_cast<char**>(m_tabs)) / static_cast<long>(sizeof(TabInformation));
    for (long i = 0; i < m_numTabs && i < available && i < room; ++i) {
        int32_t value;
        std::memcpy(&value, *reinterpret_cast<char**>(tabs) + i * 4, 4);
        TabInformation entry;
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
    return *m_tabs + i;
}

long CParagraph::SetBorderInfo(const char* border) {
    if (border == nullptr || m_border != nullptr) return 0;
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
    m_unicodeCount = m_wrapper.GetHandleSize(copy) / static_cast<long>(sizeof(UnicodeEntry));
    return 0;
}

long CText::AddUnicodeSymbol(const void* entry) {
    if (entry == nullptr) return 0;
    UnicodeEntry saved;
    std::memcpy(&saved, entry, sizeof saved);
    long err;
    if (m_unicode == nullptr) {
        err = m_wrapper.NewHandle(&m_unicode, static_cast<long>(sizeof(UnicodeEntry)));
    } else {
        long size = (m_unicodeCount + 1) * static_cast<long>(sizeof(UnicodeEntry));
        err = m_wrapper.SetHandleSize(m_unicode, &size);
    }
    if (err != 0) return err;
    std::memcpy(*m_unicode + m_unicodeCount * static_cast<long>(sizeof(UnicodeEntry)), &saved, sizeof saved);
    ++m_unicodeCount;
    return 0;
}

UnicodeEntry* CText::GetUnicodeChar(long position) const {
    if (m_unicode == nullptr || *m_unicode == nullptr) return nullptr;
    auto* entries = reinterpret_cast<UnicodeEntry*>(*m_unicode);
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
