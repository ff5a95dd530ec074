// The document's own block of parts, and the copies of a document.
#include "officemodel/CDocument.h"

#include "officemodel/CBookmark.h"
#include "officemodel/CPageSetup.h"
#include "officemodel/CSection.h"
#include "officemodel/CSummaryInformation.h"
#include "officemodel/CTextConversions.h"

// Completed in this file only, so the class can hold the block without knowing the layout of the
// parts.
struct CDocument::Parts {
    CPageSetup pageSetup;
    CSummaryInformation summary;
    CSectionInformation sections;
    CTextConversions conversions;
    CTableOfContents contents;
};

// Value-initialised: every member and part starts zeroed, as the readers
// expect.
CDocument::CDocument()
    : CDocumentLists(),
      m_parts(new Parts()),
      m_pageSetup(m_parts->pageSetup),
      m_summary(m_parts->summary),
      m_sections(m_parts->sections),
      m_conversions(m_parts->conversions),
      m_contents(m_parts->contents) {}

// The copy gets a parts block of its own, and its members are set from that block, not from the
// other document's. m_parts has to be declared before them in the class, since members are
// initialised in declaration order.
CDocument::CDocument(const CDocument& other)
    : CDocumentLists(other),
      m_parts(new Parts(*other.m_parts)),
      m_pageSetup(m_parts->pageSetup),
      m_summary(m_parts->summary),
      m_sections(m_parts->sections),
      m_conversions(m_parts->conversions),
      m_contents(m_parts->contents) {}

// Copies into the existing block, so m_parts itself does not change.
CDocument& CDocument::operator=(const CDocument& other) {
    CDocumentLists::operator=(other);
    *m_parts = *other.m_parts;
    return *this;
}

// Defined here because Parts is a complete type at this point.
CDocument::~CDocument() = default;
