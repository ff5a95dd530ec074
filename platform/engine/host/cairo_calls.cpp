// cairo, loaded when a picture is first rendered (lazy_calls.h).
#include <cairo.h>

#include "host_internal.h"
#include "lazy_calls.h"

// clang-format off
#define TV_CAIRO_CALLS(X) \
    X(void, cairo_arc, (cairo_t* cr, double xc, double yc, double radius, double angle1, double angle2), (cr, xc, yc, radius, angle1, angle2)) \
    X(void, cairo_clip, (cairo_t* cr), (cr)) \
    X(void, cairo_close_path, (cairo_t* cr), (cr)) \
    X(cairo_t*, cairo_create, (cairo_surface_t* target), (target)) \
    X(void, cairo_curve_to, (cairo_t* cr, double x1, double y1, double x2, double y2, double x3, double y3), (cr, x1, y1, x2, y2, x3, y3)) \
    X(void, cairo_destroy, (cairo_t* cr), (cr)) \
    X(void, cairo_fill, (cairo_t* cr), (cr)) \
    X(void, cairo_fill_preserve, (cairo_t* cr), (cr)) \
    X(void, cairo_font_extents, (cairo_t* cr, cairo_font_extents_t* extents), (cr, extents)) \
    X(cairo_surface_t*, cairo_image_surface_create, (cairo_format_t format, int width, int height), (format, width, height)) \
    X(cairo_surface_t*, cairo_image_surface_create_from_png, (const char* filename), (filename)) \
    X(unsigned char*, cairo_image_surface_get_data, (cairo_surface_t* surface), (surface)) \
    X(int, cairo_image_surface_get_height, (cairo_surface_t* surface), (surface)) \
    X(int, cairo_image_surface_get_stride, (cairo_surface_t* surface), (surface)) \
    X(int, cairo_image_surface_get_width, (cairo_surface_t* surface), (surface)) \
    X(void, cairo_line_to, (cairo_t* cr, double x, double y), (cr, x, y)) \
    X(void, cairo_matrix_init_scale, (cairo_matrix_t* matrix, double sx, double sy), (matrix, sx, sy)) \
    X(void, cairo_matrix_translate, (cairo_matrix_t* matrix, double tx, double ty), (matrix, tx, ty)) \
    X(void, cairo_move_to, (cairo_t* cr, double x, double y), (cr, x, y)) \
    X(void, cairo_new_path, (cairo_t* cr), (cr)) \
    X(void, cairo_new_sub_path, (cairo_t* cr), (cr)) \
    X(void, cairo_paint, (cairo_t* cr), (cr)) \
    X(void, cairo_pattern_add_color_stop_rgb, (cairo_pattern_t* pattern, double offset, double red, double green, double blue), (pattern, offset, red, green, blue)) \
    X(cairo_pattern_t*, cairo_pattern_create_linear, (double x0, double y0, double x1, double y1), (x0, y0, x1, y1)) \
    X(cairo_pattern_t*, cairo_pattern_create_radial, (double cx0, double cy0, double radius0, double cx1, double cy1, double radius1), (cx0, cy0, radius0, cx1, cy1, radius1)) \
    X(void, cairo_pattern_destroy, (cairo_pattern_t* pattern), (pattern)) \
    X(void, cairo_pattern_set_extend, (cairo_pattern_t* pattern, cairo_extend_t extend), (pattern, extend)) \
    X(void, cairo_pattern_set_matrix, (cairo_pattern_t* pattern, const cairo_matrix_t* matrix), (pattern, matrix)) \
    X(void, cairo_rectangle, (cairo_t* cr, double x, double y, double width, double height), (cr, x, y, width, height)) \
    X(void, cairo_restore, (cairo_t* cr), (cr)) \
    X(void, cairo_rotate, (cairo_t* cr, double angle), (cr, angle)) \
    X(void, cairo_save, (cairo_t* cr), (cr)) \
    X(void, cairo_scale, (cairo_t* cr, double sx, double sy), (cr, sx, sy)) \
    X(void, cairo_select_font_face, (cairo_t* cr, const char* family, cairo_font_slant_t slant, cairo_font_weight_t weight), (cr, family, slant, weight)) \
    X(void, cairo_set_font_size, (cairo_t* cr, double size), (cr, size)) \
    X(void, cairo_set_line_width, (cairo_t* cr, double width), (cr, width)) \
    X(void, cairo_set_source, (cairo_t* cr, cairo_pattern_t* source), (cr, source)) \
    X(void, cairo_set_source_rgb, (cairo_t* cr, double red, double green, double blue), (cr, red, green, blue)) \
    X(void, cairo_set_source_surface, (cairo_t* cr, cairo_surface_t* surface, double x, double y), (cr, surface, x, y)) \
    X(void, cairo_show_text, (cairo_t* cr, const char* utf8), (cr, utf8)) \
    X(void, cairo_stroke, (cairo_t* cr), (cr)) \
    X(void, cairo_stroke_preserve, (cairo_t* cr), (cr)) \
    X(void, cairo_surface_destroy, (cairo_surface_t* surface), (surface)) \
    X(void, cairo_surface_flush, (cairo_surface_t* surface), (surface)) \
    X(void, cairo_surface_mark_dirty, (cairo_surface_t* surface), (surface)) \
    X(cairo_status_t, cairo_surface_status, (cairo_surface_t* surface), (surface)) \
    X(void, cairo_text_extents, (cairo_t* cr, const char* utf8, cairo_text_extents_t* extents), (cr, utf8, extents)) \
    X(void, cairo_translate, (cairo_t* cr, double tx, double ty), (cr, tx, ty))
// clang-format on

TV_LAZY_CALLS(TV_CAIRO_CALLS, TV_CAIRO_SONAME, host::cairo_library)
