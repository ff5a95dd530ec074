// CPPTSlide: one slide part, ppt/slides/slideN.xml, from its declaration to
// </p:sld>: the root group, the page's shapes (CPPTGraphics), the pictures
// standing in its text, its tables (CPPTTable) and its transition; and the
// head of the slide's relationships (the layout). The forks are borrowed and
// stay open. Every call answers 0 or the first code of the host or writer.
#pragma once

#include <cstdint>
#include <string>

#include "officemodel/CWrapper.h"
#include "officemodel/FloatRect.h"
#include "officemodel/ModelLists.h"
#include "pptx/PPTGraphics.h"

class CPage;

class CPPTSlide {
  public:
    void InitializeSlide(CWrapper wrapper, CGraphics graphics, long layout, CPage* page);
    long InitializeSlideRelation(int relsFile);
    long AddDataToSlide(CFileWriter files, int slideFile, int relsFile, afs_pci_float_rect margins,
                        PPTMedia media, CFontList fonts, CTextConversions conversions);
    // The p:transition of the page's transition record; empty without one.
    std::string SlideTransition() const;
    // Lengths and sizes are written this many times their points.
    void SetScale(double scale) { m_scale = scale; }
    // The slide's own number (from 1), shown by its slide-number fields.
    void SetNumber(long number) { m_number = number; }
    // Slide points by which the page's corner is moved.
    void SetOrigin(double left, double top) {
        m_originX = left;
        m_originY = top;
    }

    long relationshipCounter = 0;

  private:
    long WriteTextPictures(CPPTGraphics& graphics, afs_pci_float_rect margins);

    CWrapper m_wrapper;
    CGraphics m_graphics{};
    CPage* m_page = nullptr;
    long m_layout = 1;
    double m_scale = 1;
    long m_number = 0;
    double m_originX = 0, m_originY = 0;
};
