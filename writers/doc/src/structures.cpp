// The structures of the streams: formatted disk pages and their bin tables,
// the style sheet, the font table, the section table and the piece table.
#include <algorithm>
#include <map>

#include "frame/byte_order.h"
#include "word_internal.h"

namespace wordbin {
namespace {

constexpr uint32_t kPage = 512;
constexpr size_t kCountByte = kPage - 1;

void pad_to_page(Bytes& stream) { stream.resize((stream.size() + kPage - 1) / kPage * kPage, 0); }

// One run of a disk page: the fc where it ends and its property record as
// the page stores it (empty: the run has no record).
struct PageRun {
    uint32_t fc_end;
    Bytes record;
};

// Lays the runs out into pages, `entry` bytes per run after the fc array (1
// for a character page, 13 for a paragraph page, whose further 12 bytes stay
// zero), appends the pages to `stream` and answers the bin table (the first
// fc of each page, the last fc, then each page's number). Records are stored
// from the page's end at even offsets, shared by runs with the same record,
// and named by their offset in 16-bit words.
Bytes lay_out_pages(const std::vector<PageRun>& runs, uint32_t fc_first, size_t entry, bool short_numbers,
                    Bytes& stream, uint32_t* first_page, uint32_t* page_count) {
    pad_to_page(stream);
    *first_page = static_cast<uint32_t>(stream.size() / kPage);
    std::vector<uint32_t> firsts, numbers;
    uint32_t fc = fc_first;
    size_t i = 0;
    while (i < runs.size()) {
        Bytes page(kPage, 0);
        std::vector<uint32_t> fcs{fc};
        std::vector<uint8_t> offsets;
        std::map<Bytes, uint8_t> stored;
        size_t low = kCountByte;  // lowest byte used by records
        while (i < runs.size() && offsets.size() < 255) {
            const Bytes& rec = runs[i].record;
            size_t at = low;
            bool reuse = false;
            if (!rec.empty()) {
                auto found = stored.find(rec);
                if (found != stored.end()) {
                    at = found->second * 2u;
                    reuse = true;
                } else {
                    if (rec.size() > low) break;
                    at = (low - rec.size()) & ~size_t{1};
                }
            }
            const size_t k = offsets.size() + 1;
            const size_t front = 4 * (k + 1) + entry * k;
            if (front > (reuse || rec.empty() ? low : at)) break;
            if (!rec.empty() && !reuse) {
                std::copy(rec.begin(), rec.end(), page.begin() + static_cast<long>(at));
                stored.emplace(rec, static_cast<uint8_t>(at / 2));
                low = at;
            }
            offsets.push_back(rec.empty() ? 0 : static_cast<uint8_t>(at / 2));
            fcs.push_back(runs[i].fc_end);
            fc = runs[i].fc_end;
            ++i;
        }
        if (offsets.empty()) break;  // a record larger than a page (never made: records are short)
        const size_t n = offsets.size();
        for (size_t k = 0; k <= n; ++k) set32(page, 4 * k, fcs[k]);
        for (size_t k = 0; k < n; ++k) page[4 * (n + 1) + entry * k] = offsets[k];
        page[kCountByte] = static_cast<uint8_t>(n);
        firsts.push_back(fcs.front());
        numbers.push_back(static_cast<uint32_t>(stream.size() / kPage));
        stream.insert(stream.end(), page.begin(), page.end());
    }
    *page_count = static_cast<uint32_t>(numbers.size());
    Bytes table;
    for (uint32_t f : firsts) put32(table, f);
    put32(table, fc);
    // Word 6/95 names pages with 16-bit numbers.
    for (uint32_t p : numbers) short_numbers ? put16(table, p) : put32(table, p);
    return table;
}

// The largest paragraph record a page holds beside its run's entry.
constexpr size_t kLargestPapx = kLargestParagraphSprms + 2;
constexpr uint16_t kSprmPHugePapx = 0x6646;
constexpr uint16_t kSprmPFInTable = 0x2416;

}  // namespace

DiskPages write_disk_pages(const Story& story, uint32_t fc_text, bool word6, Bytes& main, Bytes* data,
                           bool eight_bit) {
    DiskPages d;
    const uint32_t width = word6 || eight_bit ? 1 : 2;  // bytes of one character
    // The mark of a paragraph that a table follows is a run of its own,
    // as Word writes every paragraph mark: a reader that closes a run's
    // properties where the run ends and a table starts (LibreOffice) sets
    // the whole paragraph plain otherwise. So is each section's mark (see
    // StoryBuilder::settle_section_mark), also where its look is the text's.
    std::vector<uint32_t> bounds;  // CPs where a run must end
    for (size_t i = 1; i < story.paras.size(); i++)
        if (has_sprm(story.paras[i].grpprl, kSprmPFInTable) &&
            !has_sprm(story.paras[i - 1].grpprl, kSprmPFInTable) && story.paras[i - 1].end > 0) {
            bounds.push_back(story.paras[i - 1].end - 1);
            bounds.push_back(story.paras[i - 1].end);
        }
    for (const SectionRun& s : story.sections)
        if (s.end > 0 && s.end < story.text.size()) {
            bounds.push_back(s.end - 1);
            bounds.push_back(s.end);
        }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    std::vector<PageRun> chars;
    uint32_t from = 0;
    size_t next = 0;
    for (const CharRun& r : story.chars) {
        Bytes rec;
        if (!r.grpprl.empty()) {
            put8(rec, static_cast<uint32_t>(std::min<size_t>(r.grpprl.size(), 255)));
            rec.insert(rec.end(), r.grpprl.begin(), r.grpprl.begin() + static_cast<long>(rec[0]));
        }
        while (from < r.end) {
            while (next < bounds.size() && bounds[next] < from) next++;
            const bool at_bound = next < bounds.size() && bounds[next] == from;
            const size_t cut = at_bound ? next + 1 : next;
            const uint32_t stop = cut < bounds.size() && bounds[cut] < r.end ? bounds[cut] : r.end;
            // Neighbours with the same record are one run.
            if (!chars.empty() && chars.back().record == rec && !at_bound)
                chars.back().fc_end = fc_text + width * stop;
            else
                chars.push_back({fc_text + width * stop, rec});
            from = stop;
        }
    }
    d.plcf_bte_chpx = lay_out_pages(chars, fc_text, 1, word6, main, &d.first_chp_page, &d.chp_pages);

    std::vector<PageRun> paras;
    for (const ParaRun& r : story.paras) {
        // istd and sprms; an odd length is stored with the count of words
        // it fills, an even one after a zero count byte.
        Bytes body;
        put16(body, r.istd);
        body.insert(body.end(), r.grpprl.begin(), r.grpprl.end());
        if (body.size() > kLargestPapx && !word6 && data != nullptr && r.grpprl.size() <= 0xFFFF) {
            // Too large for a page (a wide table's row): the sprms go to the
            // data stream, the page names them.
            const uint32_t at = static_cast<uint32_t>(data->size());
            put16(*data, static_cast<uint32_t>(r.grpprl.size()));
            data->insert(data->end(), r.grpprl.begin(), r.grpprl.end());
            body.resize(2);
            put16(body, kSprmPHugePapx);
            put32(body, at);
        }
        if (body.size() > kLargestPapx) {
            // Only whole sprms: a cut one would be read as another.
            const Bytes kept = whole_sprms(Bytes(body.begin() + 2, body.end()), kLargestPapx - 2);
            body.resize(2);
            body.insert(body.end(), kept.begin(), kept.end());
        }
        Bytes rec;
        if (word6) {
            // A count of words, then the words.
            put8(rec, static_cast<uint32_t>((body.size() + 1) / 2));
            if (body.size() % 2) body.push_back(0);
        } else if (body.size() % 2) {
            put8(rec, static_cast<uint32_t>((body.size() + 1) / 2));
        } else {
            put8(rec, 0);
            put8(rec, static_cast<uint32_t>(body.size() / 2));
        }
        rec.insert(rec.end(), body.begin(), body.end());
        paras.push_back({fc_text + width * r.end, std::move(rec)});
    }
    d.plcf_bte_papx =
        lay_out_pages(paras, fc_text, word6 ? 7 : 13, word6, main, &d.first_pap_page, &d.pap_pages);
    if (word6) return d;

    // Word 97: each paragraph's list numbering context, on pages of its
    // own behind the paragraph pages; a paragraph outside lists has none.
    ListContext context;
    std::vector<PageRun> lists;
    uint32_t start = fc_text;
    for (const ParaRun& r : story.paras) {
        lists.push_back(
            {fc_text + width * r.end, r.list != 0 ? context.entry(start, r.list, r.level) : Bytes{}});
        start = lists.back().fc_end;
    }
    d.plcf_bte_lvc = lay_out_pages(lists, fc_text, 1, false, main, &d.first_lvc_page, &d.lvc_pages);
    return d;
}

Bytes style_sheet(const Bytes& tmpl, const Bytes& header_style, const Bytes& footer_style) {
    Bytes s = tmpl;
    if (s.size() < 4) return s;
    // Count the styles the sheet holds, so that the header never claims
    // more (or fewer) than are written.
    const size_t header = 2 + (s[0] | s[1] << 8);
    size_t at = header, count = 0;
    while (at + 2 <= s.size()) {
        const size_t cb = s[at] | s[at + 1] << 8;
        if (at + 2 + cb > s.size()) break;
        at += 2 + cb;
        ++count;
    }
    s.resize(at);
    // The header and footer styles take their fixed places (15 and 16),
    // both or neither, so a footer-only document still finds its style at
    // 16; the slots before them stay empty.
    if (!header_style.empty() && !footer_style.empty() && count <= kHeaderStyle) {
        for (; count < kHeaderStyle; ++count) put16(s, 0);
        s.insert(s.end(), header_style.begin(), header_style.end());
        s.insert(s.end(), footer_style.begin(), footer_style.end());
        count += 2;
    }
    set16(s, 2, static_cast<uint32_t>(count));
    return s;
}

namespace {

// The fixed part of a Word 97 font table entry for `script` from the
// 'FsGn' template, or null.
const uint8_t* signature_of(const Bytes& t, short script) {
    constexpr size_t kFixedPart = 39;
    if (t.size() < 6) return nullptr;
    const size_t z = static_cast<size_t>(t[2]) << 8 | t[3];
    if (z != kFixedPart + 2) return nullptr;
    static const short kSlots[] = {0, 1, 25, 2, 3, 7, 29, 6, 4, 5, 21};
    const short* end = std::end(kSlots);
    const short* slot = std::find(kSlots, end, script);
    // A script without a slot of its own takes the bytes from offset 10.
    const size_t at = slot == end ? 10 : 6 + static_cast<size_t>(slot - kSlots) * z + 2;
    return at + kFixedPart <= t.size() ? t.data() + at : nullptr;
}

}  // namespace

Bytes font_table(const std::vector<FontEntry>& fonts, bool word6, const Bytes& signatures,
                 const Bytes& fixed) {
    Bytes t;
    if (word6) {
        // The table's size first; names are 8-bit. Each entry's fixed part
        // is the template's, with the font's family and character set.
        Bytes part = {0x04 | 2, 400 & 0xFF, 400 >> 8, 0, 0};
        if (fixed.size() >= 2 + part.size()) {
            const size_t m =
                std::min<size_t>(static_cast<size_t>(fixed[0]) << 8 | fixed[1], fixed.size() - 2);
            if (m >= part.size()) part.assign(fixed.begin() + 2, fixed.begin() + 2 + static_cast<long>(m));
        }
        put16(t, 0);
        for (const FontEntry& f : fonts) {
            Bytes e = part;
            e[0] = static_cast<uint8_t>((e[0] & ~0x70u) | (f.family & 7u) << 4);
            e[3] = f.charset;
            for (char16_t c : f.name.substr(0, 100)) put8(e, c < 0x100 ? c : '?');
            put8(e, 0);
            put8(t, static_cast<uint32_t>(e.size()));
            t.insert(t.end(), e.begin(), e.end());
        }
        set16(t, 0, static_cast<uint32_t>(t.size()));
        return t;
    }
    put16(t, static_cast<uint32_t>(fonts.size()));
    put16(t, 0);
    for (const FontEntry& f : fonts) {
        // A name longer than the entry's one-byte size allows is cut, so
        // that the size never wraps.
        std::u16string name = f.name.substr(0, 100);
        Bytes e;
        put8(e, 0x04 | (f.family & 7u) << 4 | 2);  // TrueType, variable pitch
        put16(e, 400);
        const uint8_t* fixed = f.charset == 0 ? signature_of(signatures, f.script) : nullptr;
        put8(e, fixed != nullptr ? fixed[3] : f.charset);
        put8(e, 0);  // no alternative name
        // PANOSE and signature.
        if (fixed != nullptr)
            e.insert(e.end(), fixed + 5, fixed + 39);
        else
            e.insert(e.end(), 10 + 24, 0);
        for (char16_t c : name) put16(e, c);
        put16(e, 0);
        put8(t, static_cast<uint32_t>(e.size()));
        t.insert(t.end(), e.begin(), e.end());
    }
    return t;
}

Bytes section_table(const Story& story, Bytes& main) {
    Bytes cps, seds;
    put32(cps, 0);
    for (const SectionRun& s : story.sections) {
        put32(cps, s.end);
        if (main.size() % 2) main.push_back(0);
        const uint32_t fc = static_cast<uint32_t>(main.size());
        put16(main, static_cast<uint32_t>(s.grpprl.size()));
        main.insert(main.end(), s.grpprl.begin(), s.grpprl.end());
        put16(seds, 0);
        put32(seds, fc);
        put16(seds, 0);
        put32(seds, 0xFFFFFFFF);
    }
    cps.insert(cps.end(), seds.begin(), seds.end());
    return cps;
}

Bytes piece_table(const Bytes& tmpl, uint32_t cp_count, bool eight_bit) {
    // One piece: its type, its length, two CPs and a descriptor.
    if (tmpl.size() != 21 || tmpl[0] != 2 || tv::read_u32_le(tmpl.data() + 1) != 16) return {};
    Bytes clx = tmpl;
    set32(clx, 9, cp_count);
    if (eight_bit) set32(clx, 15, compressed_fc(tv::read_u32_le(clx.data() + 15)));
    return clx;
}

}  // namespace wordbin
