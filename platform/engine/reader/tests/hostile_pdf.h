// Small hostile PDFs made on the spot: a page tree that claims more pages
// than it holds, a page that takes minutes to interpret, an image that
// decodes to gigabytes, a document without pages. Each is a few kilobytes.
#pragma once

#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

namespace hostile {

// A PDF with a correct cross-reference table; objects[0] is object 1, the
// catalog.
inline std::string pdf(const std::vector<std::string>& objects) {
    std::string out = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); i++) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        out += line;
    }
    out += "trailer\n<</Size " + std::to_string(objects.size() + 1) + "/Root 1 0 R>>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

inline std::string stream(const std::string& dict, const std::string& body) {
    return "<<" + dict + "/Length " + std::to_string(body.size()) + ">>stream\n" + body + "\nendstream";
}

// A zlib stream of `chunk` repeated `times` times, built from one
// compressed copy of the chunk, so that gigabytes cost milliseconds.
inline std::string deflate_repeated(const std::string& chunk, size_t times) {
    z_stream z{};
    deflateInit(&z, 9);
    std::string head, block;
    std::vector<unsigned char> buf(chunk.size() + 1024);
    for (std::string* out : {&head, &block}) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
        z.avail_in = uInt(chunk.size());
        z.next_out = buf.data();
        z.avail_out = uInt(buf.size());
        deflate(&z, Z_FULL_FLUSH);  // byte-aligned, no reference back: the block repeats as it is
        out->assign(reinterpret_cast<char*>(buf.data()), buf.size() - z.avail_out);
    }
    deflateEnd(&z);
    std::string out = head;
    uLong adler = adler32(0, nullptr, 0);
    uLong chunk_adler = adler32(adler, reinterpret_cast<const Bytef*>(chunk.data()), uInt(chunk.size()));
    adler = chunk_adler;
    for (size_t i = 1; i < times; i++) {
        out += block;
        adler = adler32_combine(adler, chunk_adler, z_off_t(chunk.size()));
    }
    out += std::string("\x03\x00", 2);  // an empty last block
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((adler >> shift) & 0xFF));
    return out;
}

inline std::string deflate(const std::string& data) {
    uLongf n = compressBound(uLong(data.size()));
    std::string out(n, '\0');
    compress2(reinterpret_cast<Bytef*>(&out[0]), &n, reinterpret_cast<const Bytef*>(data.data()),
              uLong(data.size()), 9);
    out.resize(n);
    return out;
}

inline std::string one_page(const std::string& page_extra, const std::vector<std::string>& more) {
    std::vector<std::string> objects = {
        "<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]" + page_extra + ">>"};
    objects.insert(objects.end(), more.begin(), more.end());
    return pdf(objects);
}

// A line of text in Helvetica 11, font F1 of `helvetica_page`, its
// baseline starting at x, y.
inline std::string helvetica_line(float x, float y, const std::string& s) {
    return "BT /F1 11 Tf 1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + " Tm (" + s + ") Tj ET\n";
}

// A line of text in font F1 at `size`, its baseline `baseline` points from
// the top of a page `page_height` high, starting at x.
inline std::string line_from_top(float x, float baseline, float size, const std::string& s,
                                 float page_height) {
    return "BT /F1 " + std::to_string(size) + " Tf 1 0 0 1 " + std::to_string(x) + " " +
           std::to_string(page_height - baseline) + " Tm (" + s + ") Tj ET ";
}

// A letterhead of a US Letter page: the sender's name over two address
// lines at the left, nothing beside them.
inline std::string sender_letterhead() {
    return line_from_top(90, 86, 16, "Sender Consulting LLC", 792) +
           line_from_top(90, 112, 10, "400 Lake Avenue, Suite 210", 792) +
           line_from_top(90, 125, 10, "Madison, WI 53703", 792);
}

// An A4 page that draws `ink`, with Helvetica as its font F1.
inline std::string helvetica_page(const std::string& ink) {
    return pdf({
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]/Resources<</Font<</F1 5 0 R>>>>/Contents 4 0 R>>",
        stream("", ink),
        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
    });
}

// One real page under a page tree that claims `count` pages.
inline std::string claimed_pages(const std::string& count) {
    return pdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count " + count + ">>",
                "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>"});
}

// A page tree nine levels deep in which every node lists the one below ten
// times, over one page: read naively, 10^9 pages.
inline std::string shared_subtrees() {
    std::vector<std::string> objects = {"<</Type/Catalog/Pages 2 0 R>>"};
    const int levels = 9;
    for (int l = 0; l < levels; l++) {
        std::string kids, next = std::to_string(3 + l) + " 0 R ";
        for (int k = 0; k < 10; k++) kids += next;
        objects.push_back("<</Type/Pages/Kids[" + kids + "]/Count 9999999999>>");
    }
    objects.push_back("<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>");
    return pdf(objects);
}

// A page tree without a page.
inline std::string no_pages() {
    return pdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[]/Count 0>>"});
}

// One page whose content is `megabytes` MB of "q Q" (a state saved and
// restored, nothing drawn) behind two flate filters: a file of a few
// kilobytes that takes about 12 s per 200 MB to interpret and no memory.
inline std::string slow_page(size_t megabytes) {
    std::string chunk;
    for (int i = 0; i < (1 << 18); i++) chunk += "q Q ";
    std::string body = deflate(deflate_repeated(chunk, megabytes));
    return one_page("/Contents 4 0 R", {stream("/Filter[/FlateDecode/FlateDecode]", body)});
}

// One page showing `millions` million characters, a hundred at a time, all
// at one place (a file of a kilobyte).
inline std::string text_page(size_t millions) {
    std::string op = "BT /F1 1 Tf 10 10 Td (" + std::string(100, 'a') + ") Tj ET\n";
    std::string chunk;
    for (int i = 0; i < 10000; i++) chunk += op;  // a million characters
    std::string body = deflate(deflate_repeated(chunk, millions));
    return one_page("/Contents 4 0 R/Resources<</Font<</F1 5 0 R>>>>",
                    {stream("/Filter[/FlateDecode/FlateDecode]", body),
                     "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"});
}

// One page showing an RGB image of width x height pixels whose data is a
// few hundred bytes (the decoder pads it): decoded, it takes 3 * w * h bytes.
inline std::string image_bomb(int width, int height) {
    std::string image =
        stream("/Type/XObject/Subtype/Image/Width " + std::to_string(width) + "/Height " +
                   std::to_string(height) + "/ColorSpace/DeviceRGB/BitsPerComponent 8/Filter/FlateDecode",
               deflate(std::string(1000, '\0')));
    return one_page("/Contents 4 0 R/Resources<</XObject<</A 5 0 R>>>>",
                    {stream("", "q 200 0 0 200 0 0 cm /A Do Q"), image});
}

// One page whose form draws a form ten times, eight levels deep, down to a
// form of a thousand small rectangles: 10^10 rectangles, each kept in the
// page's display list.
inline std::string form_fanout() {
    std::vector<std::string> forms;
    const int levels = 8;
    std::string leaf;
    for (int k = 0; k < 1000; k++) leaf += "0 0 1 1 re f ";
    for (int l = 0; l < levels; l++) {
        int next = 6 + l;
        if (l == levels - 1)
            forms.push_back(stream("/Type/XObject/Subtype/Form/BBox[0 0 200 200]", leaf));
        else {
            std::string body;
            for (int k = 0; k < 10; k++) body += "/F Do ";
            forms.push_back(stream("/Type/XObject/Subtype/Form/BBox[0 0 200 200]/Resources<</XObject<</F " +
                                       std::to_string(next) + " 0 R>>>>",
                                   body));
        }
    }
    forms.insert(forms.begin(), stream("", "/F Do"));
    return one_page("/Contents 4 0 R/Resources<</XObject<</F 5 0 R>>>>", forms);
}

}  // namespace hostile
