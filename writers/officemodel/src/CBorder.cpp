/*
 * Reads border records into a list of CBorder and tells whether a set of borders looks alike. Both
 * jobs may move the cursor of the iterator they are given, so a caller must select its record
 * again afterwards.
 */
#include "officemodel/CBorder.h"

#include "frame/table_records.h"

void CBorder::SetBorderRecord(c_borderinfo* border) {
    m_startY = border->getborder_stpt_yvalue();
    m_startX = border->getborder_stpt_xvalue();
    m_endY = border->getborder_endpt_yvalue();
    m_endX = border->getborder_endpt_xvalue();
    m_lineColor = border->getline_color_in_rgb();
    m_colorType = border->get_ColorType();
    m_type = border->getborder_type();
    m_width = border->getborder_width();
    const int16_t hundredths = border->getborder_width_hundredths();
    // A fraction above 99 is dropped: 75 is kept, 120 becomes 0.
    m_widthHundredths = hundredths <= 99 ? hundredths : 0;
}

long CBorderList::SetBorderInformation(c_borderinfo** borders, long count) {
    if (borders == nullptr || *borders == nullptr) return 0;
    c_borderinfo* it = *borders;
    it->get_nth_record(1);
    if (count < 1) return 0;
    for (long i = 0; i < count; ++i) {
        CBorder border;
        border.SetBorderRecord(it);
        // There is no step after the last record, so the cursor stays within the count.
        if (i != count - 1) it->increment_rec_ptr();
        long err = AddBorderToList(&border);
        if (err != 0) return err;
    }
    return 0;
}

// Neighbours are compared in pairs, which is enough to prove them all equal: 3 records need 1 with
// 2 and 2 with 3. Colour, type and both width parts count; position does not. The first record's
// values are copied out because one cursor serves both.
int CBorderList::CheckEqualBorderAttributes(c_borderinfo* borders, long count) {
    if (borders == nullptr) return 0;
    if (count <= 1) return 1;
    for (long i = 1; i < count; ++i) {
        borders->get_nth_record(static_cast<unsigned>(i));
        unsigned color = borders->getline_color_in_rgb();
        unsigned char type = borders->getborder_type();
        unsigned char width = borders->getborder_width();
        unsigned char hundredths = borders->getborder_width_hundredths();
        borders->get_nth_record(static_cast<unsigned>(i + 1));
        if (borders->getline_color_in_rgb() != color || borders->getborder_type() != type ||
            borders->getborder_width() != width || borders->getborder_width_hundredths() != hundredths)
            return 0;
    }
    return 1;
}
