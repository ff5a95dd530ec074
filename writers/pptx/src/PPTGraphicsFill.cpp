// Fills, lines, colours and the custom geometry of free-form shapes: the
// shared DrawingML of drawn shapes at the slide's scale.
#include "officemodel/CShape.h"
#include "ooxml/DrawingShapes.h"
#include "pptx/PPTGraphics.h"

const char* CPPTGraphics::CompoundLineStyle(int16_t style) {
    return drawing_shapes::CompoundLineStyle(style);
}

const char* CPPTGraphics::LineDashingStyle(int16_t style) { return drawing_shapes::LineDashingStyle(style); }

std::string CPPTGraphics::ShapeFill(const CShape* shape) { return drawing_shapes::FillOfRecord(shape); }

std::string CPPTGraphics::LineProperties(const CShape* shape) { return drawing_shapes::Line(shape, m_scale); }

std::string CPPTGraphics::CustomGeometry(const CShape* shape) {
    return drawing_shapes::CustomGeometry(shape, m_scale);
}
