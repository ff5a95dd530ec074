// The pages of the main text: each page's text and everything anchored on it.
#pragma once

#include <cstdint>
#include <type_traits>

#include "officemodel/CText.h"
#include "officemodel/ModelLists.h"

class CPageTransition;

class CPage {
  public:
    // Zeroes the page and binds every member to the wrapper.
    void InitializePage(CWrapper wrapper);
    // Frees text, tables, graphics, annotations, images and the transition.
    long DisposePage();

    CWrapper m_wrapper;
    CAnnotationList m_annotations;
    CTableList m_tables;
    CGraphics m_graphics;
    CText m_text;
    CImagesList m_images;
    CPageTransition* m_transition;
    uint32_t m_tableCount;
    // The delivery's object indexes (int64 each) of the drawings this page
    // leaves for CDocument::ReadPageDrawings, in reading order; null when
    // none wait.
    char** m_deferredDrawings;
    // The text's runs, packed (CText::PackStyles) while the page waits to be
    // written by a writer that writes page by page; null otherwise.
    char** m_packedRuns;
};
