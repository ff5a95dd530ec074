// The slide layouts and the slide master. CSlideLayout writes one part into
// a file the caller opened: the opening up to the shape tree, the
// placeholders (names, ids, placeholder descriptions, places computed from
// the page size, text bodies, list styles, prompts and fields) and the
// closing. Each of the eleven layout classes names its placeholders;
// CMasterSlide splices the computed places into the master body of the
// writer's resources. Every call answers 0 or the first code of the host,
// the writer or the file.
#pragma once

#include <cstdint>
#include <string>

#include "officemodel/CPageSetup.h"
#include "officemodel/CTextConversions.h"
#include "officemodel/CWrapper.h"
#include "ooxml/XMLWriter.h"

enum SlideLayoutTypes : int32_t {
    SlideLayoutTitle = 1,
    SlideLayoutTitleandContent = 2,
    SlideLayoutSectionHeader = 3,
    SlideLayoutTwoContent = 4,
    SlideLayoutComparision = 5,
    SlideLayoutTitleOnly = 6,
    SlideLayoutBlank = 7,
    SlideLayoutContentwithCaption = 8,
    SlideLayoutPicturewithCaption = 9,
    SlideLayoutTitleandVerticalText = 10,
    SlideLayoutVerticalTitleandText = 11,
};

class CSlideLayout {
  public:
    enum ShapeTypes : int16_t {
        ShapeCenterTitle = 0,
        ShapeSubTitle = 1,
        ShapeDate = 2,
        ShapeFooter = 3,
        ShapeSlideNumber = 4,
        ShapeTitle = 5,
        ShapeContent = 6,
        ShapeText = 7,
        ShapePicture = 8,
        ShapeVerticalText = 9,
        ShapeVerticalTitle = 10,
    };
    // Anchors of a placeholder's text body; kNoAnchor writes an empty a:bodyPr.
    static constexpr int16_t kNoAnchor = -1, kAnchorTop = 1, kAnchorBottom = 2;

    virtual ~CSlideLayout() = default;
    void InitializeLayout(CWrapper wrapper, int fork, CTextConversions conversions, CPageSetup setup);
    // Writes the whole layout part.
    virtual long GenerateLayout();

    long WriteStartDefaultData(SlideLayoutTypes type);
    long WritePlaceHolder(ShapeTypes kind, int16_t anchor);
    long WriteEndDefaultData();
    // The placeholder's rectangle (points) in this layout; use 0 when the
    // layout gives it none.
    void GetShapeDimension(ShapeTypes kind, double& left, double& top, double& right, double& bottom,
                           unsigned char& use);
    std::string ListLevels(ShapeTypes kind);
    static const char* GetSlideLayoutType(SlideLayoutTypes type);
    static const char* GetSlideLayoutName(SlideLayoutTypes type);
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" from the library's rand.
    static std::string GenerateUniqueId();
    // Month/day/year of today (Greenwich time), without leading zeros.
    static std::string TodayText();

  protected:
    explicit CSlideLayout(SlideLayoutTypes type) : m_type(type) {}
    // The placeholders of the layout, each with its anchor.
    struct Placeholder {
        ShapeTypes kind;
        int16_t anchor;
    };
    long WriteLayout(const Placeholder* placeholders, int count);
    std::string Transformation(double left, double top, double right, double bottom) const;
    long Flush();

    CXMLWriter m_writer;
    CWrapper m_wrapper;
    CTextConversions m_conversions{};
    int16_t m_shapeCounter = 1;
    int16_t m_indexCounter = 1;
    int m_fork = 0;
    CPageSetup m_setup;
    SlideLayoutTypes m_type;
    int16_t m_placeholderCounter = 0;
};

#define TV_SLIDE_LAYOUT(Name, Type)    \
    class Name : public CSlideLayout { \
      public:                          \
        Name() : CSlideLayout(Type) {} \
    };
TV_SLIDE_LAYOUT(CSlideLayoutTitle, SlideLayoutTitle)
TV_SLIDE_LAYOUT(CSlideLayoutTitleandContent, SlideLayoutTitleandContent)
TV_SLIDE_LAYOUT(CSlideLayoutSectionHeader, SlideLayoutSectionHeader)
TV_SLIDE_LAYOUT(CSlideLayoutTwoContent, SlideLayoutTwoContent)
TV_SLIDE_LAYOUT(CSlideLayoutComparision, SlideLayoutComparision)
TV_SLIDE_LAYOUT(CSlideLayoutTitleOnly, SlideLayoutTitleOnly)
TV_SLIDE_LAYOUT(CSlideLayoutBlank, SlideLayoutBlank)
TV_SLIDE_LAYOUT(CSlideLayoutContentwithCaption, SlideLayoutContentwithCaption)
TV_SLIDE_LAYOUT(CSlideLayoutPicturewithCaption, SlideLayoutPicturewithCaption)
TV_SLIDE_LAYOUT(CSlideLayoutTitleandVerticalText, SlideLayoutTitleandVerticalText)
TV_SLIDE_LAYOUT(CSlideLayoutVerticalTitleandText, SlideLayoutVerticalTitleandText)
#undef TV_SLIDE_LAYOUT

// The slide master: the resource body cut at its markers, with each
// placeholder's computed place between the pieces.
class CMasterSlide : public CSlideLayout {
  public:
    CMasterSlide() : CSlideLayout(SlideLayoutBlank) {}
    // The marker that stands where a placeholder's a:xfrm goes.
    static constexpr const char* kMarker = "<!--xfrm-->";
    long GenerateLayout(char** masterBody);
};
