/* MuPDF adapter: with its sibling fz_*.c files the only code of the reader
 * that uses fz_try/fz_catch.
 * Rules kept here: no return inside fz_try, cleanup in fz_always, every
 * error becomes an RD_ERR_* code before it leaves this file. */
#include "fz_adapter.h"

#include <math.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "fz_budget.h"
#include "fz_input.h"
#include "fz_internal.h"

struct rd_doc {
    fz_context* ctx; /* this document's own; used by one thread at a time */
    fz_document* doc;
    int is_xps;
    int needed_password;
    fz_cookie cookie; /* of the page being read; abort is set by rd_cancel */
    FILE* file;       /* the document's stream reads it; null for bytes in memory */
    int32_t pages;    /* the pages it really has */
    /* An XPS package's own reading, for the places its outline and links
     * name (made when first asked): the package, its page parts in page
     * order, and the page part last parsed. */
    fz_archive* xps_archive;
    char** xps_pages;
    int32_t n_xps_pages, xps_read, xps_page_at;
    fz_xml* xps_page;
};

/* ---- one context per document ---- */

/* The share of the memory limit the documents this thread opens next get:
 * a read on several threads opens one document per thread, which together
 * keep to the one limit. */
static _Thread_local unsigned t_limit_parts = 1;

void rd_set_limit_parts(unsigned parts) { t_limit_parts = parts ? parts : 1; }

static _Thread_local int t_small_store = 0;

void rd_set_small_store(int small) { t_small_store = small != 0; }

static const size_t kStoreMax = (size_t)16 << 20;
/* The store of a document that one of several reading threads opens, or
 * that a long document is read on by one thread. What such a thread keeps
 * there from page to page (pictures decoded for one page, mostly) is not
 * asked for again, and every thread would hold its own copy; a 117-page
 * book reads with the same instructions either way, and about 0.7 MB less
 * per thread at the peak. A long document read on one thread filled the
 * full store with the fonts of pages long read, held beside the pages
 * waiting for the feed. */
static const size_t kThreadStore = (size_t)256 << 10;

static fz_context* new_document_context(void) {
    size_t limit = rd_memory_limit() / t_limit_parts;
    /* The store keeps what pages share (fonts, mostly); held any larger it
     * fills up with shadings and pictures of pages long read. */
    size_t store = limit / 4 < kStoreMax ? limit / 4 : kStoreMax;
    if ((t_limit_parts > 1 || t_small_store) && store > kThreadStore) store = kThreadStore;
    return rd_new_context(limit, store);
}

static void set_msg(char* msg, size_t len, const char* text) {
    if (msg && len) {
        strncpy(msg, text ? text : "", len - 1);
        msg[len - 1] = 0;
    }
}

/* ---- opening ---- */

/* The open's failure for an error MuPDF threw. */
static long open_failure(fz_context* ctx) {
    if (fz_caught(ctx) != FZ_ERROR_MEMORY) return RD_ERR_OPEN;
    return rd_budget_refused(ctx) ? RD_ERR_LIMIT : RD_ERR_MEMORY;
}

/* Takes over `file` (may be null): closed here on failure, by rd_close
 * after. */
static long finish_open(fz_context* ctx, fz_document* doc, FILE* file, const char* password, rd_doc** out,
                        char* msg, size_t msg_len, int is_xps) {
    rd_doc* d;
    int needs = 0;
    int pages = 0;
    long code = RD_OK;

    fz_try(ctx) {
        needs = fz_needs_password(ctx, doc);
        if (needs) {
            if (!password || !*password)
                code = RD_ERR_PASSWORD;
            else if (!fz_authenticate_password(ctx, doc, password))
                code = RD_ERR_BAD_PASSWORD;
        }
        if (code == RD_OK) {
            pages = rd_pages_present(ctx, doc);
            if (pages <= 0) code = RD_ERR_NO_PAGES;
        }
        /* What the open loaded (or a repair made) stays for good; see
         * forget_page_objects. */
        if (code == RD_OK && pdf_specifics(ctx, doc)) pdf_mark_xref(ctx, pdf_specifics(ctx, doc));
    }
    fz_catch(ctx) {
        code = open_failure(ctx);
        set_msg(msg, msg_len, fz_caught_message(ctx));
    }
    if (code != RD_OK) {
        if (code == RD_ERR_PASSWORD)
            set_msg(msg, msg_len, "the document needs a password");
        else if (code == RD_ERR_BAD_PASSWORD)
            set_msg(msg, msg_len, "the password does not open the document");
        else if (code == RD_ERR_NO_PAGES)
            set_msg(msg, msg_len, "the document has no pages");
        fz_drop_document(ctx, doc);
        rd_drop_context(ctx);
        if (file) fclose(file);
        return code;
    }
    d = (rd_doc*)calloc(1, sizeof *d);
    if (!d) {
        fz_drop_document(ctx, doc);
        rd_drop_context(ctx);
        if (file) fclose(file);
        return RD_ERR_MEMORY;
    }
    d->ctx = ctx;
    d->doc = doc;
    d->file = file;
    d->pages = pages;
    d->is_xps = is_xps;
    d->needed_password = needs;
    *out = d;
    return RD_OK;
}

/* Whether a zip archive holds the parts of a fixed document (page parts,
 * whole or in pieces, or the documents that list them): an office
 * document or any other zip named .xps is not one, where MuPDF calls it
 * damaged. Yes where the archive cannot be read at all: MuPDF says why. */
static int zip_holds_fixed_pages(fz_context* ctx, fz_stream* stm) {
    static const char* const kParts[] = {".fpage", ".fdoc", ".fdseq"};
    fz_archive* arch = NULL;
    int holds = 1;
    fz_var(arch);
    fz_var(holds);
    fz_try(ctx) {
        int i, n;
        arch = fz_open_zip_archive_with_stream(ctx, stm);
        n = fz_count_archive_entries(ctx, arch);
        holds = 0;
        for (i = 0; i < n && !holds; i++) {
            const char* name = fz_list_archive_entry(ctx, arch, i);
            size_t k, at;
            for (k = 0; name && k < sizeof kParts / sizeof *kParts && !holds; k++)
                for (at = 0; name[at] && !holds; at++)
                    holds = !strncasecmp(name + at, kParts[k], strlen(kParts[k]));
        }
    }
    fz_always(ctx) fz_drop_archive(ctx, arch);
    fz_catch(ctx) {
        fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
        holds = 1;
    }
    return holds;
}

static int path_is_xps(const char* path) {
    const char* dot = strrchr(path, '.');
    return dot && (!strcasecmp(dot, ".xps") || !strcasecmp(dot, ".oxps"));
}

long rd_open_file(const char* path, const char* password, rd_doc** out, char* msg, size_t msg_len) {
    fz_context* ctx;
    fz_document* doc = NULL;
    fz_stream* stm = NULL;
    FILE* file = NULL;
    long code = RD_OK;
    const char* kind;

    if (!path || !out) return RD_ERR_ARGUMENT;
    *out = NULL;
    set_msg(msg, msg_len, "");
    code = rd_open_regular(path, &file);
    if (code != RD_OK) return code;
    ctx = new_document_context();
    if (!ctx) {
        fclose(file);
        return RD_ERR_MEMORY;
    }
    /* The kind comes from the content, not the name: a PDF named .txt is
     * still a PDF; anything that is neither is refused before parsing. */
    kind = path_is_xps(path) ? "xps" : "pdf";
    fz_var(doc);
    fz_var(stm);
    fz_try(ctx) {
        unsigned char head[1024];
        size_t n, i;
        int found = 0;
        stm = fz_open_file_ptr_no_close(ctx, file);
        n = fz_read(ctx, stm, head, sizeof head);
        for (i = 0; i + 5 <= n; i++)
            if (!memcmp(head + i, "%PDF-", 5)) {
                found = 1;
                kind = "pdf";
                break;
            }
        if (!found && n >= 4 && !memcmp(head, "PK\x03\x04", 4)) {
            found = 1;
            kind = "xps";
        }
        if (found && !strcmp(kind, "xps") && !zip_holds_fixed_pages(ctx, stm)) found = 0;
        if (!found) fz_throw(ctx, FZ_ERROR_GENERIC, "not a PDF or XPS document");
        fz_seek(ctx, stm, 0, SEEK_SET);
        doc = fz_open_document_with_stream(ctx, kind, stm);
    }
    fz_always(ctx) fz_drop_stream(ctx, stm);
    fz_catch(ctx) {
        code = open_failure(ctx);
        set_msg(msg, msg_len, fz_caught_message(ctx));
    }
    if (code != RD_OK || !doc) {
        rd_drop_context(ctx);
        fclose(file);
        return code != RD_OK ? code : RD_ERR_OPEN;
    }
    return finish_open(ctx, doc, file, password, out, msg, msg_len, !strcmp(kind, "xps"));
}

long rd_open_memory(const unsigned char* data, size_t len, const char* kind, const char* password,
                    rd_doc** out, char* msg, size_t msg_len) {
    fz_context* ctx;
    fz_document* doc = NULL;
    fz_buffer* buf = NULL;
    fz_stream* stm = NULL;
    long code = RD_OK;

    if (!out || (!data && len) || !kind) return RD_ERR_ARGUMENT;
    *out = NULL;
    set_msg(msg, msg_len, "");
    ctx = new_document_context();
    if (!ctx) return RD_ERR_MEMORY;
    fz_var(doc);
    fz_var(buf);
    fz_var(stm);
    fz_try(ctx) {
        buf = fz_new_buffer_from_copied_data(ctx, data, len);
        stm = fz_open_buffer(ctx, buf);
        doc = fz_open_document_with_stream(ctx, kind, stm);
    }
    fz_always(ctx) {
        fz_drop_stream(ctx, stm);
        fz_drop_buffer(ctx, buf);
    }
    fz_catch(ctx) {
        code = open_failure(ctx);
        set_msg(msg, msg_len, fz_caught_message(ctx));
    }
    if (code != RD_OK || !doc) {
        rd_drop_context(ctx);
        return code != RD_OK ? code : RD_ERR_OPEN;
    }
    return finish_open(ctx, doc, NULL, password, out, msg, msg_len, !strcmp(kind, "xps"));
}

static void drop_xps_reading(rd_doc* d);

void rd_close(rd_doc* d) {
    if (!d) return;
    drop_xps_reading(d);
    fz_drop_document(d->ctx, d->doc);
    rd_drop_context(d->ctx);
    if (d->file) fclose(d->file);
    free(d);
}

int32_t rd_page_count(rd_doc* d) { return d ? d->pages : 0; }

/* ---- document information ---- */

static void meta(fz_context* ctx, fz_document* doc, const char* key, char* out, size_t len) {
    out[0] = 0;
    fz_try(ctx) {
        if (fz_lookup_metadata(ctx, doc, key, out, (int)len) < 0) out[0] = 0;
    }
    fz_catch(ctx) out[0] = 0;
    out[len - 1] = 0;
}

/* ---- an XPS package's own properties ---- */

/* Copies s into out, cut short (at a whole UTF-8 character) where out is
 * too small. */
static void copy_utf8(char* out, size_t len, const char* s) {
    size_t n = strlen(s);
    if (n >= len) {
        n = len - 1;
        while (n > 0 && ((unsigned char)s[n] & 0xC0) == 0x80) n--;
    }
    memcpy(out, s, n);
    out[n] = 0;
}

/* The text of the first element tagged `tag` below root ("" where none);
 * MuPDF drops the tags' namespace prefixes. */
static void xml_text_into(fz_xml* root, const char* tag, char* out, size_t len) {
    fz_xml* el = fz_xml_find_dfs(root, tag, NULL, NULL);
    fz_xml* t = el ? fz_xml_down(el) : NULL;
    const char* s = t ? fz_xml_text(t) : NULL;
    if (s && *s) copy_utf8(out, len, s);
}

/* A package's date ("2026-03-31T10:20:00Z", "2026-03-31T10:20+01:00" or
 * just "2026-03-31") in the form a PDF gives its dates, which the writers
 * read: "D:20260331102000Z", "D:202603311020+01'00'". */
static void package_date_into(fz_xml* root, const char* tag, char* out, size_t len) {
    char w3c[64] = "", pdf[32] = "D:";
    const char* p;
    size_t n = 2;
    int digits = 0, in_time = 0;
    xml_text_into(root, tag, w3c, sizeof w3c);
    for (p = w3c; *p; p++) {
        if (*p >= '0' && *p <= '9') {
            if (digits < 14) pdf[n++] = *p, digits++;
        } else if (*p == 'T')
            in_time = 1;
        else if ((*p == '-' && !in_time) || *p == ':' || *p == '.')
            continue;
        else
            break;
    }
    if (digits < 4) return;
    if (*p == 'Z')
        pdf[n++] = 'Z';
    else if ((*p == '+' || *p == '-') && strlen(p) >= 6 && p[3] == ':') {
        pdf[n++] = *p;
        pdf[n++] = p[1];
        pdf[n++] = p[2];
        pdf[n++] = '\'';
        pdf[n++] = p[4];
        pdf[n++] = p[5];
        pdf[n++] = '\'';
    }
    pdf[n] = 0;
    copy_utf8(out, len, pdf);
}

/* The target of the first of a package's relationships whose type ends
 * in `type_end`, or NULL. */
static const char* package_target(fz_xml* rels, const char* type_end) {
    const size_t n = strlen(type_end);
    fz_xml* rel;
    for (rel = fz_xml_find_dfs(rels, "Relationship", NULL, NULL); rel;
         rel = fz_xml_find_next_dfs(rel, "Relationship", NULL, NULL)) {
        const char* type = fz_xml_att(rel, "Type");
        const char* target = fz_xml_att(rel, "Target");
        if (type && target && strlen(type) > n && !strcmp(type + strlen(type) - n, type_end)) return target;
    }
    return NULL;
}

/* The part the package's relationships name for its core properties;
 * drivers put them at docProps/core.xml. */
static void core_properties_part(fz_context* ctx, fz_archive* arch, char* name, size_t len) {
    static const char kCore[] = "/metadata/core-properties";
    fz_buffer* buf = NULL;
    fz_xml* xml = NULL;
    copy_utf8(name, len, "docProps/core.xml");
    fz_var(buf);
    fz_var(xml);
    fz_try(ctx) {
        const char* target;
        buf = fz_read_archive_entry(ctx, arch, "_rels/.rels");
        xml = fz_parse_xml(ctx, buf, 0);
        target = package_target(xml, kCore);
        if (target) copy_utf8(name, len, target[0] == '/' ? target + 1 : target);
    }
    fz_always(ctx) {
        fz_drop_xml(ctx, xml);
        fz_drop_buffer(ctx, buf);
    }
    fz_catch(ctx) fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
}

/* The title, author, subject, keywords and dates of an XPS package, which
 * MuPDF does not read: its core properties part, as the office formats
 * keep theirs. A package without them, or with damaged ones, reads
 * without. Throws on memory failure. */
static void xps_properties(fz_context* ctx, FILE* file, rd_info* info) {
    fz_stream* stm = NULL;
    fz_archive* arch = NULL;
    fz_buffer* buf = NULL;
    fz_xml* xml = NULL;
    char part[256];
    if (!file) return;
    fz_var(stm);
    fz_var(arch);
    fz_var(buf);
    fz_var(xml);
    fz_try(ctx) {
        /* A stream of its own on the document's file: MuPDF seeks before
         * every part it reads. */
        stm = fz_open_file_ptr_no_close(ctx, file);
        arch = fz_open_zip_archive_with_stream(ctx, stm);
        core_properties_part(ctx, arch, part, sizeof part);
        buf = fz_read_archive_entry(ctx, arch, part);
        xml = fz_parse_xml(ctx, buf, 0);
        xml_text_into(xml, "title", info->title, sizeof info->title);
        xml_text_into(xml, "creator", info->author, sizeof info->author);
        xml_text_into(xml, "subject", info->subject, sizeof info->subject);
        xml_text_into(xml, "keywords", info->keywords, sizeof info->keywords);
        package_date_into(xml, "created", info->created, sizeof info->created);
        package_date_into(xml, "modified", info->modified, sizeof info->modified);
    }
    fz_always(ctx) {
        fz_drop_xml(ctx, xml);
        fz_drop_buffer(ctx, buf);
        fz_drop_archive(ctx, arch);
        fz_drop_stream(ctx, stm);
    }
    fz_catch(ctx) fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
}

/* ---- the places an XPS package's outline and links name ----
 * MuPDF finds the page of a named element ("#Heading2", as a word
 * processor's XPS names its headings) but not where on the page it
 * stands: every entry of a page went to the page's top. */

enum { kPartName = 512, kMostXpsPages = 100000 };

/* The part `ref` names, seen from the part `base`: absolute from the
 * package's root, else beside base; "." and ".." steps resolved. */
void rd_part_from(char* out, size_t len, const char* base, const char* ref) {
    char path[kPartName * 2];
    char* seg[256];
    int n = 0, k;
    size_t at = 0;
    char *p, *rest = NULL;
    const char* slash = strrchr(base, '/');
    if (ref[0] == '/')
        snprintf(path, sizeof path, "%s", ref + 1);
    else
        snprintf(path, sizeof path, "%.*s%s", slash ? (int)(slash - base + 1) : 0, base, ref);
    p = strchr(path, '#');
    if (p) *p = 0;
    for (p = strtok_r(path, "/", &rest); p && n < 256; p = strtok_r(NULL, "/", &rest)) {
        if (!strcmp(p, ".")) continue;
        if (!strcmp(p, "..")) {
            if (n > 0) n--;
            continue;
        }
        seg[n++] = p;
    }
    out[0] = 0;
    for (k = 0; k < n && at + 1 < len; k++)
        at += (size_t)snprintf(out + at, len - at, k ? "/%s" : "%s", seg[k]);
}

static fz_xml* read_part_xml(fz_context* ctx, fz_archive* arch, const char* name) {
    fz_buffer* buf = fz_read_archive_entry(ctx, arch, name);
    fz_xml* xml = NULL;
    fz_try(ctx) xml = fz_parse_xml(ctx, buf, 0);
    fz_always(ctx) fz_drop_buffer(ctx, buf);
    fz_catch(ctx) fz_rethrow(ctx);
    return xml;
}

/* The next element after node in document order below top, tagged `tag`
 * (NULL: any element); NULL after the last. */
static fz_xml* next_element(fz_xml* top, fz_xml* node, const char* tag) {
    for (;;) {
        if (fz_xml_down(node))
            node = fz_xml_down(node);
        else {
            while (node != top && !fz_xml_next(node)) node = fz_xml_up(node);
            if (node == top) return NULL;
            node = fz_xml_next(node);
        }
        if (fz_xml_tag(node) && (!tag || fz_xml_is_tag(node, tag))) return node;
    }
}

static void add_xps_page(fz_context* ctx, rd_doc* d, const char* name) {
    char* copy;
    if (d->n_xps_pages >= kMostXpsPages) return;
    if ((d->n_xps_pages & (d->n_xps_pages - 1)) == 0) {
        char** grown =
            realloc(d->xps_pages, sizeof *grown * (size_t)(d->n_xps_pages ? d->n_xps_pages * 2 : 8));
        if (!grown) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
        d->xps_pages = grown;
    }
    copy = malloc(strlen(name) + 1);
    if (!copy) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
    strcpy(copy, name);
    d->xps_pages[d->n_xps_pages++] = copy;
}

/* The package's page parts, from its document sequence and its fixed
 * documents, in the order MuPDF numbers the pages. */
static void list_xps_pages(fz_context* ctx, rd_doc* d) {
    static const char kSequence[] = "/fixedrepresentation";
    fz_xml* xml = NULL;
    fz_xml* docs = NULL;
    fz_stream* stm = NULL;
    char seq[kPartName] = "FixedDocumentSequence.fdseq";
    fz_var(xml);
    fz_var(docs);
    fz_var(stm);
    fz_try(ctx) {
        fz_xml* ref;
        stm = fz_open_file_ptr_no_close(ctx, d->file);
        d->xps_archive = fz_open_zip_archive_with_stream(ctx, stm);
        fz_try(ctx) {
            const char* target;
            xml = read_part_xml(ctx, d->xps_archive, "_rels/.rels");
            target = package_target(xml, kSequence);
            if (target) rd_part_from(seq, sizeof seq, "", target);
        }
        fz_catch(ctx) fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
        fz_drop_xml(ctx, xml);
        xml = NULL;
        docs = read_part_xml(ctx, d->xps_archive, seq);
        for (ref = fz_xml_find_dfs(docs, "DocumentReference", NULL, NULL); ref;
             ref = fz_xml_find_next_dfs(ref, "DocumentReference", NULL, NULL)) {
            char fdoc[kPartName], page[kPartName];
            fz_xml* pc;
            if (!fz_xml_att(ref, "Source")) continue;
            rd_part_from(fdoc, sizeof fdoc, seq, fz_xml_att(ref, "Source"));
            xml = read_part_xml(ctx, d->xps_archive, fdoc);
            for (pc = fz_xml_find_dfs(xml, "PageContent", NULL, NULL); pc;
                 pc = fz_xml_find_next_dfs(pc, "PageContent", NULL, NULL)) {
                rd_part_from(page, sizeof page, fdoc,
                             fz_xml_att(pc, "Source") ? fz_xml_att(pc, "Source") : "");
                add_xps_page(ctx, d, page);
            }
            fz_drop_xml(ctx, xml);
            xml = NULL;
        }
    }
    fz_always(ctx) {
        fz_drop_xml(ctx, xml);
        fz_drop_xml(ctx, docs);
        fz_drop_stream(ctx, stm);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

static void drop_xps_reading(rd_doc* d) {
    int32_t i;
    for (i = 0; i < d->n_xps_pages; i++) free(d->xps_pages[i]);
    free(d->xps_pages);
    d->xps_pages = NULL;
    d->n_xps_pages = 0;
    fz_drop_xml(d->ctx, d->xps_page);
    d->xps_page = NULL;
    fz_drop_archive(d->ctx, d->xps_archive);
    d->xps_archive = NULL;
}

/* The numbers of a "m11,m12,m21,m22,dx,dy" matrix into m; 0 where it is
 * none (a resource's name). */
static int parse_matrix(const char* s, fz_matrix* m) {
    return s && sscanf(s, "%f , %f , %f , %f , %f , %f", &m->a, &m->b, &m->c, &m->d, &m->e, &m->f) == 6;
}

/* The transform an element sets for what it draws: its RenderTransform,
 * as an attribute or as a MatrixTransform in its property element. */
static fz_matrix element_transform(fz_xml* el) {
    fz_matrix m = fz_identity;
    fz_xml* child;
    char prop[64];
    if (parse_matrix(fz_xml_att(el, "RenderTransform"), &m)) return m;
    snprintf(prop, sizeof prop, "%s.RenderTransform", fz_xml_tag(el));
    for (child = fz_xml_down(el); child; child = fz_xml_next(child))
        if (fz_xml_is_tag(child, prop)) {
            fz_xml* mt = fz_xml_find_down(child, "MatrixTransform");
            if (mt && parse_matrix(fz_xml_att(mt, "Matrix"), &m)) return m;
        }
    return fz_identity;
}

/* The top of what an element draws, in page units before its transforms:
 * a line of glyphs' em box, a path's first point, else the first of
 * those inside it. */
static int element_top(fz_xml* el, fz_point* at) {
    fz_xml* x = el;
    while (x) {
        if (fz_xml_is_tag(x, "Glyphs") && fz_xml_att(x, "OriginY")) {
            const char* size = fz_xml_att(x, "FontRenderingEmSize");
            at->x = fz_xml_att(x, "OriginX") ? (float)atof(fz_xml_att(x, "OriginX")) : 0;
            at->y = (float)atof(fz_xml_att(x, "OriginY")) - (size ? (float)atof(size) : 0);
            break;
        }
        if (fz_xml_is_tag(x, "Path") && fz_xml_att(x, "Data")) {
            const char* p = fz_xml_att(x, "Data");
            /* A fill rule ("F 1 M ...") comes before the first point. */
            while (*p == ' ') p++;
            if (*p == 'F') {
                p++;
                while (*p == ' ') p++;
                if (*p == '0' || *p == '1') p++;
            }
            while (*p && !(*p == '-' || *p == '.' || (*p >= '0' && *p <= '9'))) p++;
            if (*p && sscanf(p, "%f , %f", &at->x, &at->y) == 2) break;
        }
        x = next_element(el, x, NULL);
    }
    if (!x) return 0;
    /* The transforms of the element found, then of every element around
     * it out to the page. */
    for (; x && fz_xml_tag(x) && !fz_xml_is_tag(x, "FixedPage"); x = fz_xml_up(x))
        *at = fz_transform_point(*at, element_transform(x));
    return 1;
}

/* The root of an XPS page's part, read once and kept while the same page is
 * asked for; null past the package's pages. Throws as the part's reading does. */
static fz_xml* xps_page_root(fz_context* ctx, rd_doc* d, int page) {
    if (!d->xps_read) {
        d->xps_read = 1;
        list_xps_pages(ctx, d);
    }
    if (page < 0 || page >= d->n_xps_pages) return NULL;
    if (!d->xps_page || d->xps_page_at != page) {
        fz_drop_xml(ctx, d->xps_page);
        d->xps_page = NULL;
        d->xps_page = read_part_xml(ctx, d->xps_archive, d->xps_pages[page]);
        d->xps_page_at = page;
    }
    return fz_xml_root(d->xps_page);
}

/* The height on its page (points, y down) where the element an internal
 * URI names ("../FixedDocument.fdoc#Results") stands; -1 where it cannot
 * be told. Page is the 0-based page MuPDF found for it. Throws on memory
 * failure only. */
static float xps_target_y(fz_context* ctx, rd_doc* d, const char* uri, int page) {
    const char* name = uri ? strrchr(uri, '#') : NULL;
    fz_xml *el, *root;
    fz_point at;
    float y = -1;
    if (!d->is_xps || !d->file || !name || !name[1] || page < 0) return -1;
    name++;
    fz_var(y);
    fz_try(ctx) {
        if ((root = xps_page_root(ctx, d, page)) != NULL) {
            for (el = root; el; el = next_element(root, el, NULL))
                if (fz_xml_att(el, "Name") && !strcmp(fz_xml_att(el, "Name"), name)) break;
            if (el && element_top(el, &at)) y = at.y * 72.0f / 96.0f;
        }
    }
    fz_catch(ctx) {
        fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
        y = -1;
    }
    return y < 0 ? -1 : y;
}

/* The page's Glyphs elements as the package gives them, for what MuPDF's
 * reading of them loses; null for a PDF's page. A page whose part cannot
 * be read keeps MuPDF's reading. Throws on memory failure only. */
static rd_xps_runs* load_xps_runs(fz_context* ctx, rd_doc* d, int32_t page) {
    rd_xps_runs* runs = NULL;
    if (!d->is_xps || !d->file) return NULL;
    fz_var(runs);
    fz_try(ctx) {
        fz_xml* root = xps_page_root(ctx, d, page);
        if (root) {
            runs = rd_load_xps_runs(ctx, d->xps_archive, root, d->xps_pages[page]);
        }
    }
    fz_catch(ctx) {
        fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
        runs = NULL;
    }
    return runs;
}

long rd_document_info(rd_doc* d, rd_info* info) {
    fz_context* ctx;
    fz_page* page = NULL;
    long code = RD_OK;
    char enc[128];

    if (!d || !info) return RD_ERR_ARGUMENT;
    ctx = d->ctx;
    memset(info, 0, sizeof *info);
    info->is_xps = d->is_xps;
    meta(ctx, d->doc, FZ_META_INFO_TITLE, info->title, sizeof info->title);
    meta(ctx, d->doc, FZ_META_INFO_AUTHOR, info->author, sizeof info->author);
    meta(ctx, d->doc, FZ_META_INFO_SUBJECT, info->subject, sizeof info->subject);
    meta(ctx, d->doc, FZ_META_INFO_KEYWORDS, info->keywords, sizeof info->keywords);
    meta(ctx, d->doc, FZ_META_INFO_CREATOR, info->creator, sizeof info->creator);
    meta(ctx, d->doc, FZ_META_INFO_PRODUCER, info->producer, sizeof info->producer);
    meta(ctx, d->doc, FZ_META_INFO_CREATIONDATE, info->created, sizeof info->created);
    meta(ctx, d->doc, FZ_META_INFO_MODIFICATIONDATE, info->modified, sizeof info->modified);
    meta(ctx, d->doc, FZ_META_FORMAT, info->format, sizeof info->format);
    meta(ctx, d->doc, FZ_META_ENCRYPTION, enc, sizeof enc);
    if (!strncmp(info->format, "PDF ", 4)) info->version = (float)atof(info->format + 4);
    info->encrypted = enc[0] && strcmp(enc, "None") != 0;
    info->needs_password = d->needed_password;
    fz_var(page);
    fz_try(ctx) {
        fz_rect r;
        info->page_count = d->pages;
        if (d->is_xps) xps_properties(ctx, d->file, info);
        if (!fz_has_permission(ctx, d->doc, FZ_PERMISSION_PRINT)) info->restrictions |= 0x1;
        if (!fz_has_permission(ctx, d->doc, FZ_PERMISSION_EDIT)) info->restrictions |= 0x2 | 0x80;
        if (!fz_has_permission(ctx, d->doc, FZ_PERMISSION_COPY)) info->restrictions |= 0x4 | 0x8;
        if (!fz_has_permission(ctx, d->doc, FZ_PERMISSION_ANNOTATE)) info->restrictions |= 0x10 | 0x20 | 0x40;
        if (info->page_count > 0) {
            page = fz_load_page(ctx, d->doc, 0);
            r = fz_bound_page(ctx, page);
            info->page_width = r.x1 - r.x0;
            info->page_height = r.y1 - r.y0;
        }
    }
    fz_always(ctx) fz_drop_page(ctx, page);
    fz_catch(ctx) code = RD_ERR_OPEN;
    return code;
}

long rd_page_size(rd_doc* d, int32_t index, float* width, float* height) {
    fz_page* page = NULL;
    long code = RD_OK;
    if (!d || !width || !height) return RD_ERR_ARGUMENT;
    *width = *height = 0;
    fz_var(page);
    fz_try(d->ctx) {
        fz_rect r;
        page = fz_load_page(d->ctx, d->doc, index);
        r = fz_bound_page(d->ctx, page);
        *width = r.x1 - r.x0;
        *height = r.y1 - r.y0;
    }
    fz_always(d->ctx) fz_drop_page(d->ctx, page);
    fz_catch(d->ctx) code = RD_ERR_PAGE;
    return code;
}

static void forget_page_objects(fz_context* ctx, rd_doc* d);

/* The /Length of a stream, or of each stream of an array (one level: an
 * array may name itself). */
static int64_t stream_length(fz_context* ctx, pdf_obj* obj) {
    int64_t len = pdf_is_stream(ctx, obj) ? pdf_to_int64(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Length))) : 0;
    return len > 0 ? len : 0;
}

static int64_t stream_lengths(fz_context* ctx, pdf_obj* obj) {
    int64_t sum = 0;
    int i, n;
    if (!pdf_is_array(ctx, obj)) return stream_length(ctx, obj);
    n = pdf_array_len(ctx, obj);
    for (i = 0; i < n; i++) sum += stream_length(ctx, pdf_array_get(ctx, obj, i));
    return sum;
}

/* The lengths of the streams a resource dictionary names as forms and
 * pictures, and, `deeper`, of those its forms name in turn (a map drawn as
 * one form of hundreds). */
static int64_t xobject_lengths(fz_context* ctx, pdf_obj* resources, int deeper) {
    pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    int64_t sum = 0;
    int i, n = pdf_dict_len(ctx, xobjects);
    for (i = 0; i < n; i++) {
        pdf_obj* x = pdf_dict_get_val(ctx, xobjects, i);
        sum += stream_length(ctx, x);
        if (deeper) sum += xobject_lengths(ctx, pdf_dict_get(ctx, x, PDF_NAME(Resources)), 0);
    }
    return sum;
}

int64_t rd_page_weight(rd_doc* d, int32_t index) {
    pdf_document* pdf;
    int64_t weight = -1;
    if (!d || index < 0 || index >= d->pages) return -1;
    pdf = pdf_specifics(d->ctx, d->doc);
    if (!pdf) return -1;
    fz_var(weight);
    fz_try(d->ctx) {
        pdf_obj* page = pdf_lookup_page_obj(d->ctx, pdf, index);
        weight = stream_lengths(d->ctx, pdf_dict_get(d->ctx, page, PDF_NAME(Contents)));
        weight += xobject_lengths(d->ctx, pdf_dict_get_inheritable(d->ctx, page, PDF_NAME(Resources)), 1);
    }
    fz_catch(d->ctx) weight = -1;
    forget_page_objects(d->ctx, d);
    return weight;
}

long rd_list_fonts(rd_doc* d, rd_font_visitor visit, void* user) {
    fz_context* ctx;
    pdf_document* pdf;
    long code = RD_OK;
    int stop = 0;

    if (!d || !visit) return RD_ERR_ARGUMENT;
    ctx = d->ctx;
    pdf = pdf_specifics(ctx, d->doc);
    if (!pdf) return RD_OK;
    fz_try(ctx) {
        int n = d->pages;
        int i;
        for (i = 0; i < n && !stop; i++) {
            pdf_obj* page = pdf_lookup_page_obj(ctx, pdf, i);
            pdf_obj* fonts = pdf_dict_getp(ctx, page, "Resources/Font");
            int k, nf;
            if (!fonts)
                fonts = pdf_dict_getp(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources)), "Font");
            nf = pdf_dict_len(ctx, fonts);
            for (k = 0; k < nf && !stop; k++) {
                pdf_obj* f = pdf_dict_get_val(ctx, fonts, k);
                pdf_obj* desc = pdf_dict_get(ctx, f, PDF_NAME(FontDescriptor));
                const char* name = pdf_to_name(ctx, pdf_dict_get(ctx, f, PDF_NAME(BaseFont)));
                int embedded;
                if (!desc) {
                    pdf_obj* desc_fonts = pdf_dict_get(ctx, f, PDF_NAME(DescendantFonts));
                    desc = pdf_dict_get(ctx, pdf_array_get(ctx, desc_fonts, 0), PDF_NAME(FontDescriptor));
                }
                embedded = desc && (pdf_dict_get(ctx, desc, PDF_NAME(FontFile)) ||
                                    pdf_dict_get(ctx, desc, PDF_NAME(FontFile2)) ||
                                    pdf_dict_get(ctx, desc, PDF_NAME(FontFile3)));
                /* Type 3 fonts are drawn by the document itself. */
                if (pdf_name_eq(ctx, pdf_dict_get(ctx, f, PDF_NAME(Subtype)), PDF_NAME(Type3))) embedded = 1;
                if (name && *name) stop = visit(user, name, embedded);
            }
        }
    }
    fz_catch(ctx) code = RD_ERR_OPEN;
    return code;
}

/* ---- page arrays ---- */

void rd_page_init(rd_page* p) { memset(p, 0, sizeof *p); }

void rd_page_free(rd_page* p) {
    if (!p) return;
    free(p->chars);
    free(p->lines);
    free(p->fonts);
    free(p->paths);
    free(p->cmds);
    free(p->images);
    free(p->image_bytes);
    free(p->links);
    free(p->strings);
    free(p->render_png);
    free(p->fields);
    free(p->selected);
    rd_page_init(p);
}

/* Grows an array to hold one more item; throws on failure so that the
 * page read ends cleanly in its fz_catch. */
void* rd_grow(fz_context* ctx, void* arr, size_t* cap, size_t need, size_t item) {
    size_t n;
    void* p;
    if (need <= *cap) return arr;
    n = *cap ? *cap * 2 : 64;
    while (n < need) n *= 2;
    if (n > SIZE_MAX / item) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
    if (!rd_budget_charge(ctx, (n - *cap) * item))
        fz_throw(ctx, FZ_ERROR_MEMORY, "the page needs more memory than the document may take");
    p = realloc(arr, n * item);
    if (!p) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
    *cap = n;
    return p;
}

size_t rd_add_string(fz_context* ctx, rd_page* p, const char* s) {
    size_t at, len;
    if (!s) s = "";
    len = strlen(s) + 1;
    p->strings = rd_grow(ctx, p->strings, &p->cap_strings, p->n_strings + len, 1);
    at = p->n_strings;
    memcpy(p->strings + at, s, len);
    p->n_strings += len;
    return at;
}

rd_rect rd_to_rect(fz_rect r) {
    rd_rect o;
    o.x0 = r.x0;
    o.y0 = r.y0;
    o.x1 = r.x1;
    o.y1 = r.y1;
    return o;
}

/* ---- text ---- */

void rd_strip_subset_tag(char* dst, size_t len, const char* name) {
    const char* plus = name ? strchr(name, '+') : NULL;
    if (plus && plus - name == 6) name = plus + 1;
    set_msg(dst, len, name ? name : "");
}

static int32_t font_index(fz_context* ctx, rd_page* p, fz_font* font, fz_font** seen, size_t* n_seen,
                          int is_xps, const rd_glyph_names* names) {
    size_t i;
    rd_font* f;
    const char* name;
    const char* copied = rd_emboldened_face(names, font);
    for (i = 0; i < *n_seen; i++)
        if (seen[i] == font) return (int32_t)i;
    if (*n_seen >= 256) return 0; /* more than 256 fonts on one page: share the first record */
    f = PUSH(ctx, p, fonts, n_fonts, cap_fonts);
    memset(f, 0, sizeof *f);
    name = copied ? copied : font ? fz_font_name(ctx, font) : "";
    rd_strip_subset_tag(f->name, sizeof f->name, name);
    /* An XPS font is named as a PDF would name it. */
    if (is_xps && font) {
        char ps[sizeof f->name];
        rd_face_postscript_name(ctx, font, ps, sizeof ps);
        if (ps[0]) rd_strip_subset_tag(f->name, sizeof f->name, ps);
    }
    if (font) {
        fz_font_flags_t* fl = fz_font_flags(font);
        f->bold = (uint8_t)(copied || fz_font_is_bold(ctx, font));
        f->italic = (uint8_t)fz_font_is_italic(ctx, font);
        f->mono = (uint8_t)fz_font_is_monospaced(ctx, font);
        {
            const int drawn = rd_drawn_serif(ctx, font);
            f->serif = (uint8_t)(drawn >= 0 ? drawn : fz_font_is_serif(ctx, font));
        }
        f->substituted = (uint8_t)(fl ? fl->ft_substitute : 0);
    }
    seen[*n_seen] = font;
    return (int32_t)(*n_seen)++;
}

/* Share of the wider of two spaces in a row by which their widths differ,
 * at least, for one of them to be MuPDF's own. */
static const float kSpaceWidthsDiffer = 0.1f;
/* Share of a space glyph's width, at least, of the white after it to the
 * next word for the gap before it to be a justified line's widening;
 * MuPDF's space runs up to the glyph (two typed spaces a justified line
 * widens each have white after them). */
static const float kWhiteAfterSpace = 0.5f;
static const float kSpacesAbut = 0.05f;

/* Whether a space MuPDF puts after a mark drawn with no advance (a
 * Bengali u under its consonant, set a little off the line) stands inside
 * the letter the mark sits on: MuPDF measures the white from the mark's
 * pen, which is still within that letter, so the gap it finds is the rest
 * of the letter, and the word goes on. */
static int inside_marked_letter(const rd_page* p, const fz_stext_char* ch) {
    const rd_line* l = &p->lines[p->n_lines - 1];
    const fz_rect r = fz_rect_from_quad(ch->quad);
    const float tiny = 0.01f * ch->size;
    int32_t k = l->n_chars - 1, marks = 0;
    if (fabsf(l->dir_y) > 0.01f || l->dir_x <= 0) return 0;
    while (k >= 0 && p->chars[l->first_char + k].box.x1 - p->chars[l->first_char + k].box.x0 <= tiny &&
           p->chars[l->first_char + k].c != ' ')
        k--, marks++;
    if (marks == 0 || k < 0 || p->chars[l->first_char + k].c == ' ') return 0;
    return r.x1 <= p->chars[l->first_char + k].box.x1 + tiny;
}

static void collect_text(fz_context* ctx, fz_stext_page* text, rd_page* p, int is_xps,
                         const rd_glyph_names* names) {
    fz_stext_block* b;
    fz_font* seen[256];
    size_t n_seen = 0;
    int block_no = 0;
    for (b = text->first_block; b; b = b->next, block_no++) {
        fz_stext_line* l;
        if (b->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (l = b->u.t.first_line; l; l = l->next) {
            fz_stext_char* ch;
            rd_line* rl = PUSH(ctx, p, lines, n_lines, cap_lines);
            rl->first_char = (int32_t)p->n_chars;
            rl->n_chars = 0;
            rl->box = rd_to_rect(l->bbox);
            rl->dir_x = l->dir.x;
            rl->dir_y = l->dir.y;
            rl->wmode = l->wmode;
            rl->block = block_no;
            for (ch = l->first_char; ch; ch = ch->next) {
                rd_char* rc;
                /* A glyph of a cluster whose letters stand on another
                 * glyph widens the letter before it. */
                if (ch->c == RD_NO_CHAR) {
                    if (p->lines[p->n_lines - 1].n_chars > 0) {
                        rd_char* prev = &p->chars[p->n_chars - 1];
                        const fz_rect r = fz_rect_from_quad(ch->quad);
                        prev->box.x0 = fminf(prev->box.x0, r.x0);
                        prev->box.y0 = fminf(prev->box.y0, r.y0);
                        prev->box.x1 = fmaxf(prev->box.x1, r.x1);
                        prev->box.y1 = fmaxf(prev->box.y1, r.y1);
                    }
                    continue;
                }
                /* MuPDF adds a space for white it finds before a space
                 * glyph (a justified line widens its word gaps on both
                 * sides of the space): the two between words are one
                 * space, whether their widths differ or white parts the
                 * space glyph from the next word too (a gap widened by as
                 * much as a space on each side), MuPDF's running up to
                 * it. Spaces of one width in a row up to the next word (a
                 * listing's), and longer runs or one before a mark of no
                 * advance (a leader's dots), stay. */
                if (ch->c == ' ' && p->lines[p->n_lines - 1].n_chars > 0 &&
                    p->chars[p->n_chars - 1].c == ' ' &&
                    (p->lines[p->n_lines - 1].n_chars < 2 || p->chars[p->n_chars - 2].c != ' ') && ch->next &&
                    ch->next->c != ' ') {
                    rd_char* prev = &p->chars[p->n_chars - 1];
                    const fz_rect r = fz_rect_from_quad(ch->quad), after = fz_rect_from_quad(ch->next->quad);
                    const float w0 = prev->box.x1 - prev->box.x0, w1 = r.x1 - r.x0;
                    if (after.x1 > after.x0 && (fabsf(w0 - w1) > kSpaceWidthsDiffer * fmaxf(w0, w1) ||
                                                (r.x0 - prev->box.x1 <= kSpacesAbut * w1 &&
                                                 after.x0 - r.x1 > kWhiteAfterSpace * w1))) {
                        prev->box.x0 = fminf(prev->box.x0, r.x0);
                        prev->box.y0 = fminf(prev->box.y0, r.y0);
                        prev->box.x1 = fmaxf(prev->box.x1, r.x1);
                        prev->box.y1 = fmaxf(prev->box.y1, r.y1);
                        continue;
                    }
                }
                if (ch->c == ' ' && inside_marked_letter(p, ch)) continue;
                rc = PUSH(ctx, p, chars, n_chars, cap_chars);
                rc->c = ch->c;
                rc->box = rd_to_rect(fz_rect_from_quad(ch->quad));
                rc->ox = ch->origin.x;
                rc->oy = ch->origin.y;
                rc->size = ch->size;
                rc->hscale = 1;
                rc->spacing = 0;
                rc->lean = fabsf(ch->quad.ur.y - ch->quad.ul.y) < 0.01f * ch->size
                               ? ch->quad.ul.x - ch->quad.ll.x
                               : 0;
                rc->hidden = 0;
                rc->rgb = (uint32_t)ch->color & 0xFFFFFFu;
                rc->font = font_index(ctx, p, ch->font, seen, &n_seen, is_xps, names);
                /* PUSH may have moved the line array; index it again. */
                p->lines[p->n_lines - 1].n_chars++;
            }
        }
    }
}

/* A password field never shows its value; MuPDF, drawing a field that has
 * no appearance, would set it in clear. */
static int is_password_field(fz_context* ctx, pdf_annot* a) {
    int yes = 0;
    fz_try(ctx) yes = rd_is_password_field(ctx, a);
    fz_catch(ctx) {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY) fz_rethrow(ctx);
        yes = 1; /* unreadable flags: not drawn */
    }
    return yes;
}

/* Runs the page into `dev`; a page with password fields is run part by
 * part so that those fields stay out of it, and so is a page whose fields
 * come as controls (`want` has RD_WANT_FIELDS), which then stand for them. */
static void run_page(fz_context* ctx, fz_page* page, fz_rect bounds, unsigned want, fz_device* dev,
                     fz_cookie* cookie) {
    pdf_page* pp = pdf_page_from_fz_page(ctx, page);
    pdf_annot* a;
    int apart = 0;

    if (pp)
        for (a = pdf_first_widget(ctx, pp); a && !apart; a = pdf_next_widget(ctx, a))
            apart = is_password_field(ctx, a) ||
                    ((want & RD_WANT_FIELDS) && rd_is_control_widget(ctx, a, bounds));
    if (!apart)
        fz_run_page(ctx, page, dev, fz_identity, cookie);
    else {
        fz_run_page_contents(ctx, page, dev, fz_identity, cookie);
        fz_run_page_annots(ctx, page, dev, fz_identity, cookie);
        for (a = pdf_first_widget(ctx, pp); a; a = pdf_next_widget(ctx, a))
            if (!is_password_field(ctx, a) &&
                !((want & RD_WANT_FIELDS) && rd_is_control_widget(ctx, a, bounds)))
                pdf_run_annot(ctx, a, dev, fz_identity, cookie);
    }
}

/* The page interpreted once into a display list. */
static fz_display_list* page_list(fz_context* ctx, fz_page* page, fz_rect bounds, unsigned want,
                                  fz_cookie* cookie) {
    fz_display_list* list = NULL;
    fz_device* dev = NULL;

    fz_var(list);
    fz_var(dev);
    fz_try(ctx) {
        list = fz_new_display_list(ctx, bounds);
        dev = fz_new_list_device(ctx, list);
        run_page(ctx, page, bounds, want, dev, cookie);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx) fz_drop_device(ctx, dev);
    fz_catch(ctx) {
        fz_drop_display_list(ctx, list);
        fz_rethrow(ctx);
    }
    return list;
}

/* ---- links and annotations ---- */

/* One annotation as a note record; a damaged one is passed over. */
static void collect_annotation(fz_context* ctx, pdf_annot* a, enum pdf_annot_type t, rd_page* p) {
    const char* contents = "";
    const char* author = "";
    fz_rect box;
    fz_try(ctx) {
        rd_link* rl;
        contents = pdf_annot_contents(ctx, a);
        box = pdf_bound_annot(ctx, a);
        fz_try(ctx) author = pdf_annot_author(ctx, a);
        fz_catch(ctx) author = "";
        rl = PUSH(ctx, p, links, n_links, cap_links);
        memset(rl, 0, sizeof *rl);
        rl->box = rd_to_rect(box);
        rl->kind = t == PDF_ANNOT_TEXT ? 1 : 2;
        rl->target_page = -1;
        rl->target_y = -1;
        rl->uri = rd_add_string(ctx, p, "");
        rl->contents = rd_add_string(ctx, p, contents);
        rl->author = rd_add_string(ctx, p, author);
    }
    fz_catch(ctx) {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY) fz_rethrow(ctx);
    }
}

static void collect_links(fz_context* ctx, rd_doc* d, fz_page* page, rd_page* p) {
    fz_link* links = NULL;
    fz_link* l;
    pdf_page* pp;

    fz_var(links);
    fz_try(ctx) {
        links = fz_load_links(ctx, page);
        for (l = links; l; l = l->next) {
            rd_link* rl;
            int target = -1;
            float target_y = -1;
            fz_var(target);
            fz_var(target_y);
            if (!l->uri) continue;
            if (!fz_is_external_link(ctx, l->uri)) {
                fz_try(ctx) {
                    float x = 0, y = -1;
                    fz_location loc = fz_resolve_link(ctx, d->doc, l->uri, &x, &y);
                    target = fz_page_number_from_location(ctx, d->doc, loc);
                    target_y = y;
                    if (d->is_xps && target >= 0) target_y = xps_target_y(ctx, d, l->uri, target);
                }
                fz_catch(ctx) target = -1;
            }
            rl = PUSH(ctx, p, links, n_links, cap_links);
            memset(rl, 0, sizeof *rl);
            rl->box = rd_to_rect(l->rect);
            rl->kind = 0;
            rl->target_page = target;
            rl->target_y = target_y;
            rl->uri = rd_add_string(ctx, p, l->uri);
            rl->contents = rd_add_string(ctx, p, "");
            rl->author = rl->contents;
        }
        pp = pdf_page_from_fz_page(ctx, page);
        if (pp) {
            pdf_annot* a;
            for (a = pdf_first_annot(ctx, pp); a; a = pdf_next_annot(ctx, a)) {
                enum pdf_annot_type t = pdf_annot_type(ctx, a);
                if (t != PDF_ANNOT_LINK && t != PDF_ANNOT_POPUP && t != PDF_ANNOT_WIDGET)
                    collect_annotation(ctx, a, t, p);
            }
        }
    }
    fz_always(ctx) fz_drop_link(ctx, links);
    fz_catch(ctx) {
        /* Broken link or annotation records cost the links, not the page. */
        if (fz_caught(ctx) == FZ_ERROR_MEMORY || fz_caught(ctx) == FZ_ERROR_ABORT) fz_rethrow(ctx);
    }
}

/* ---- one page ---- */

static void render(fz_context* ctx, fz_display_list* list, fz_rect bounds, float dpi, fz_cookie* cookie,
                   rd_page* p) {
    fz_pixmap* pix = NULL;
    fz_buffer* png = NULL;
    fz_device* dev = NULL;
    fz_matrix m;
    fz_irect area;

    if (dpi < 36) dpi = 36;
    if (dpi > 600) dpi = 600;
    m = fz_scale(dpi / 72.0f, dpi / 72.0f);
    area = fz_round_rect(fz_transform_rect(bounds, m));
    fz_var(pix);
    fz_var(png);
    fz_var(dev);
    fz_try(ctx) {
        unsigned char* data;
        size_t len;
        pix = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), area, NULL, 0);
        fz_clear_pixmap_with_value(ctx, pix, 0xFF);
        fz_set_pixmap_resolution(ctx, pix, (int)dpi, (int)dpi);
        dev = fz_new_draw_device(ctx, m, pix);
        fz_run_display_list(ctx, list, dev, fz_identity, fz_infinite_rect, cookie);
        fz_close_device(ctx, dev);
        png = fz_new_buffer_from_pixmap_as_png(ctx, pix, fz_default_color_params);
        len = fz_buffer_storage(ctx, png, &data);
        p->render_png = malloc(len ? len : 1);
        if (!p->render_png) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
        memcpy(p->render_png, data, len);
        p->render_len = len;
    }
    fz_always(ctx) {
        fz_drop_device(ctx, dev);
        fz_drop_buffer(ctx, png);
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

void rd_cancel(rd_doc* d) {
    if (!d) return;
    /* MuPDF polls the cookie between operators and display list items; the
     * allocator stops a decoder that allocates as it goes. */
    *(volatile int*)&d->cookie.abort = 1;
    rd_budget_stop(d->ctx);
}

/* Interpretation that was stopped ends quietly at the next operator; the
 * read stops at the next step. */
static void check_abort(fz_context* ctx, rd_doc* d, volatile int* abort_flag) {
    if (*(volatile int*)&d->cookie.abort || (abort_flag && *abort_flag))
        fz_throw(ctx, FZ_ERROR_ABORT, "cancelled");
}

/* Starts one page's work: its memory charges and the cookie's counts. 0
 * when the document's reading has been stopped. */
static int begin_page(rd_doc* d) {
    rd_budget_new_page(d->ctx);
    if (*(volatile int*)&d->cookie.abort) return 0;
    d->cookie.progress = d->cookie.progress_max = 0;
    d->cookie.errors = d->cookie.incomplete = 0;
    return 1;
}

/* The code of a page whose work failed with the error just caught. A
 * stopped read fails in whatever way the allocator's refusal took. */
static long page_failure(fz_context* ctx, rd_doc* d, volatile int* abort_flag) {
    int kind = fz_caught(ctx);
    if (kind == FZ_ERROR_ABORT || *(volatile int*)&d->cookie.abort || (abort_flag && *abort_flag))
        return RD_ERR_CANCELLED;
    if (kind == FZ_ERROR_MEMORY) return rd_budget_refused(ctx) ? RD_ERR_LIMIT : RD_ERR_MEMORY;
    return RD_ERR_PAGE;
}

/* The page run twice, with no display list: once to note what a list
 * would keep of it, then into the text device (through the glyph
 * recovery) and the capture device at once. A list would hold all the
 * page's paths, texts and shadings until both had read it. The capture
 * device closes after the text is collected: it gives the characters
 * their glyphs' scaling then. 0 when the second run did not make the
 * calls the first made (the page is then read from a list). */
static int read_direct(fz_context* ctx, rd_doc* d, fz_page* page, fz_rect bounds, unsigned want,
                       rd_actual_text* actual, rd_glyph_names* names, rd_xps_runs* xps,
                       volatile int* abort_flag, rd_page* p) {
    fz_stext_page* text = NULL;
    fz_device* stext = NULL;
    fz_device* recover = NULL;
    fz_device* capture = NULL;
    fz_device* tee = NULL;
    fz_device* planner = NULL;
    rd_page_plan* plan = NULL;
    int done = 0;
    fz_var(planner);
    fz_var(plan);
    fz_var(text);
    fz_var(stext);
    fz_var(recover);
    fz_var(capture);
    fz_var(tee);
    fz_var(done);
    fz_try(ctx) {
        fz_stext_options opts;
        memset(&opts, 0, sizeof opts);
        opts.flags = FZ_STEXT_MEDIABOX_CLIP;
        plan = rd_new_page_plan(ctx);
        planner = rd_new_plan_device(ctx, plan);
        run_page(ctx, page, bounds, want, planner, &d->cookie);
        fz_close_device(ctx, planner);
        check_abort(ctx, d, abort_flag);
        text = fz_new_stext_page(ctx, bounds);
        stext = fz_new_stext_device(ctx, text, &opts);
        recover = rd_new_recover_device(ctx, stext, actual, names, xps);
        capture = rd_new_capture_device(ctx, p, want, bounds, names);
        tee = rd_new_tee_device(ctx, recover, capture, plan, &d->cookie);
        run_page(ctx, page, bounds, want, tee, &d->cookie);
        check_abort(ctx, d, abort_flag);
        if (rd_tee_followed_plan(tee)) {
            fz_close_device(ctx, recover);
            fz_close_device(ctx, stext);
            collect_text(ctx, text, p, d->is_xps, names);
            if (!(want & RD_WANT_FIELDS)) rd_collect_fields(ctx, page, bounds, p);
            if (want & RD_WANT_FIELDS) rd_collect_controls(ctx, page, bounds, p);
            check_abort(ctx, d, abort_flag);
            fz_close_device(ctx, capture);
            done = 1;
        }
    }
    fz_always(ctx) {
        fz_drop_device(ctx, tee);
        fz_drop_device(ctx, planner);
        rd_drop_page_plan(ctx, plan);
        fz_drop_device(ctx, capture);
        fz_drop_device(ctx, recover);
        fz_drop_device(ctx, stext);
        fz_drop_stext_page(ctx, text);
    }
    fz_catch(ctx) fz_rethrow(ctx);
    return done;
}

/* The objects a page loaded (its dictionaries, resources, font
 * descriptors) would stay in the document's cross-reference table until it
 * closes, about 6 MB more for each copy of a 117-page book read on one
 * document. Those nothing holds any more go once the page is read: a later
 * page loads again what it shares. Those the open loaded stay, and so does
 * everything of a document changed while read (a form's appearance made),
 * whose new objects exist nowhere else. */
static void forget_page_objects(fz_context* ctx, rd_doc* d) {
    pdf_document* pdf = pdf_specifics(ctx, d->doc);
    if (pdf && !pdf_has_unsaved_changes(ctx, pdf)) pdf_clear_xref_to_mark(ctx, pdf);
}

long rd_read_page(rd_doc* d, int32_t index, unsigned want, float dpi, volatile int* abort_flag, rd_page* p) {
    fz_context* ctx;
    fz_page* page = NULL;
    fz_display_list* list = NULL;
    fz_stext_page* text = NULL;
    fz_device* dev = NULL;
    rd_actual_text* actual = NULL;
    rd_glyph_names* names = NULL;
    rd_xps_runs* xps = NULL;
    fz_cookie* cookie;
    long code = RD_OK;

    if (!d || !p) return RD_ERR_ARGUMENT;
    ctx = d->ctx;
    rd_page_free(p);
    if (!begin_page(d)) return RD_ERR_CANCELLED;
    cookie = &d->cookie;
    fz_var(page);
    fz_var(list);
    fz_var(text);
    fz_var(dev);
    fz_var(actual);
    fz_var(names);
    fz_var(xps);
    fz_try(ctx) {
        fz_rect bounds;
        int direct;
        page = fz_load_page(ctx, d->doc, index);
        if (want & RD_WANT_TEXT) {
            actual = rd_load_actual_text(ctx, page, cookie, abort_flag);
            names = rd_load_glyph_names(ctx, page);
            xps = load_xps_runs(ctx, d, index);
        }
        bounds = fz_bound_page(ctx, page);
        p->width = bounds.x1 - bounds.x0;
        p->height = bounds.y1 - bounds.y0;
        /* A page read for its text and not drawn needs no list unless the
         * caller asks for one (a light page, whose list costs little); one
         * whose second run strays from its first is read again from a list. */
        direct = (want & RD_WANT_TEXT) && !(want & (RD_WANT_RENDER | RD_WANT_LIST));
        if (direct && !read_direct(ctx, d, page, bounds, want, actual, names, xps, abort_flag, p)) {
            rd_page_free(p);
            p->width = bounds.x1 - bounds.x0;
            p->height = bounds.y1 - bounds.y0;
            direct = 0;
        }
        if (!direct) {
            /* Interpret once; every consumer replays the list. */
            list = page_list(ctx, page, bounds, want, cookie);
            check_abort(ctx, d, abort_flag);
            if (want & RD_WANT_TEXT) {
                fz_stext_options opts;
                memset(&opts, 0, sizeof opts);
                opts.flags = FZ_STEXT_MEDIABOX_CLIP;
                text = fz_new_stext_page(ctx, bounds);
                rd_extract_text(ctx, list, text, &opts, actual, names, xps, cookie);
                collect_text(ctx, text, p, d->is_xps, names);
                if (!(want & RD_WANT_FIELDS)) rd_collect_fields(ctx, page, bounds, p);
            }
            if (want & RD_WANT_FIELDS) rd_collect_controls(ctx, page, bounds, p);
            check_abort(ctx, d, abort_flag);
            /* The capture also gives the text its horizontal scaling. */
            if (want & (RD_WANT_PATHS | RD_WANT_IMAGES | RD_WANT_TEXT)) {
                dev = rd_new_capture_device(ctx, p, want, bounds, names);
                fz_run_display_list(ctx, list, dev, fz_identity, fz_infinite_rect, cookie);
                fz_close_device(ctx, dev);
                fz_drop_device(ctx, dev);
                dev = NULL;
            }
        }
        check_abort(ctx, d, abort_flag);
        if (want & RD_WANT_LINKS) collect_links(ctx, d, page, p);
        if (want & RD_WANT_RENDER) render(ctx, list, bounds, dpi, cookie, p);
        check_abort(ctx, d, abort_flag);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, dev);
        fz_drop_stext_page(ctx, text);
        rd_drop_actual_text(ctx, actual);
        rd_drop_glyph_names(ctx, names);
        rd_drop_xps_runs(ctx, xps);
        fz_drop_display_list(ctx, list);
        fz_drop_page(ctx, page);
        forget_page_objects(ctx, d);
    }
    fz_catch(ctx) code = page_failure(ctx, d, abort_flag);
    if (code != RD_OK) rd_page_free(p);
    return code;
}

int rd_page_hit_limit(rd_doc* d) { return d && rd_budget_refused_page(d->ctx); }

/* The pixels a band of a drawn page holds at most: a page's transparency
 * group needs a second picture as large as what is drawn at once, so the
 * page is drawn in bands of about this size rather than whole. */
enum { RD_BAND_BYTES = 1 << 20, RD_BAND_MIN_ROWS = 16 };

long rd_draw_page(rd_doc* d, int32_t index, float dpi, volatile int* abort_flag, rd_pixels_fn pixels,
                  void* user) {
    fz_context* ctx;
    fz_page* page = NULL;
    fz_display_list* list = NULL;
    fz_pixmap* pix = NULL;
    fz_device* dev = NULL;
    fz_cookie* cookie;
    long code = RD_OK;
    const float scale = (dpi < 36 ? 36 : dpi > 600 ? 600 : dpi) / 72.0f;

    if (!d || !pixels) return RD_ERR_ARGUMENT;
    ctx = d->ctx;
    if (!begin_page(d)) return RD_ERR_CANCELLED;
    cookie = &d->cookie;
    fz_var(page);
    fz_var(list);
    fz_var(pix);
    fz_var(dev);
    fz_try(ctx) {
        fz_matrix m = fz_scale(scale, scale);
        fz_rect bounds;
        fz_irect area, band;
        int w, h, rows;
        unsigned char* samples;
        page = fz_load_page(ctx, d->doc, index);
        bounds = fz_bound_page(ctx, page);
        area = fz_round_rect(fz_transform_rect(bounds, m));
        w = area.x1 - area.x0;
        h = area.y1 - area.y0;
        if (w <= 0 || h <= 0) fz_throw(ctx, FZ_ERROR_GENERIC, "empty page");
        /* The rows are the caller's memory, but they count against what the
         * document may take like every other part of the page. */
        if ((size_t)w > SIZE_MAX / 3 / (size_t)h || !rd_budget_charge(ctx, (size_t)w * 3 * (size_t)h))
            fz_throw(ctx, FZ_ERROR_MEMORY, "page too large to draw");
        list = page_list(ctx, page, bounds, 0, cookie);
        check_abort(ctx, d, abort_flag);
        samples = pixels(user, w, h, (size_t)w * 3);
        if (!samples) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
        rows = RD_BAND_BYTES / 4 / w;
        if (rows < RD_BAND_MIN_ROWS) rows = RD_BAND_MIN_ROWS;
        for (band = area; band.y0 < area.y1; band.y0 = band.y1) {
            band.y1 = band.y0 + rows < area.y1 ? band.y0 + rows : area.y1;
            pix = fz_new_pixmap_with_bbox_and_data(ctx, fz_device_rgb(ctx), band, NULL, 0,
                                                   samples + (size_t)(band.y0 - area.y0) * (size_t)w * 3);
            fz_clear_pixmap_with_value(ctx, pix, 0xFF);
            dev = fz_new_draw_device(ctx, fz_identity, pix);
            fz_run_display_list(ctx, list, dev, m, fz_rect_from_irect(band), cookie);
            fz_close_device(ctx, dev);
            fz_drop_device(ctx, dev);
            dev = NULL;
            fz_drop_pixmap(ctx, pix);
            pix = NULL;
            check_abort(ctx, d, abort_flag);
        }
    }
    fz_always(ctx) {
        fz_drop_device(ctx, dev);
        fz_drop_pixmap(ctx, pix);
        fz_drop_display_list(ctx, list);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) code = page_failure(ctx, d, abort_flag);
    return code;
}

/* ---- outline ---- */

enum { RD_OUTLINE_DEPTH = 32, RD_OUTLINE_ENTRIES = 10000 };

static int outline_page(fz_context* ctx, fz_document* doc, fz_location at) {
    int page = -1;
    fz_var(page);
    fz_try(ctx) page = fz_page_number_from_location(ctx, doc, at);
    fz_catch(ctx) page = -1;
    return page;
}

/* Walks the outline without recursion into hostile depths: an explicit
 * stack of the next sibling at each level. */
static int visit_outline(fz_context* ctx, rd_doc* d, fz_outline* top, rd_outline_visitor visit, void* user) {
    fz_document* doc = d->doc;
    fz_outline* stack[RD_OUTLINE_DEPTH];
    int depth = 0, count = 0;
    fz_outline* o = top;
    while (o || depth > 0) {
        int page;
        float y;
        if (!o) {
            o = stack[--depth];
            continue;
        }
        if (++count > RD_OUTLINE_ENTRIES) return 0;
        page = o->page.page >= 0 ? outline_page(ctx, doc, o->page) : -1;
        y = o->page.page >= 0 ? o->y : -1;
        if (d->is_xps && page >= 0) y = xps_target_y(ctx, d, o->uri, page);
        if (visit(user, o->title ? o->title : "", depth, page, y)) return 1;
        if (o->down && depth < RD_OUTLINE_DEPTH) {
            stack[depth++] = o->next;
            o = o->down;
        } else {
            o = o->next;
        }
    }
    return 0;
}

long rd_read_outline(rd_doc* d, rd_outline_visitor visit, void* user) {
    fz_outline* outline = NULL;
    long code = RD_OK;
    if (!d || !visit) return RD_ERR_ARGUMENT;
    fz_var(outline);
    fz_try(d->ctx) {
        outline = fz_load_outline(d->ctx, d->doc);
        visit_outline(d->ctx, d, outline, visit, user);
    }
    fz_always(d->ctx) fz_drop_outline(d->ctx, outline);
    fz_catch(d->ctx) code = fz_caught(d->ctx) == FZ_ERROR_MEMORY ? RD_ERR_MEMORY : RD_OK;
    return code;
}
