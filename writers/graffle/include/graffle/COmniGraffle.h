// COmniGraffle: the document as one XML property list of the diagram
// program (version 1.0, Apple's property-list DOCTYPE), uncompressed: the
// document keys, the print information, one sheet per page with its
// graphics list (shapes, text boxes, pictures, then tables) and layers, the
// image list and the window information. Pictures are copied beside the
// output as image files. The list goes to the output a megabyte at a time:
// the engine writes through a hidden file that it discards when the write
// fails, so a failure leaves nothing half-written where the user looks.
//
// The document is borrowed; the image counter belongs to this object, so
// conversions side by side in one process never share it.
#pragma once

#include <string>

#include "graffle/COmniGraphics.h"
#include "graffle/COmniWriter.h"
#include "ooxml/FileWriter.h"

namespace omni {
// Writer options (the options' word at byte 104): text, graphics and tables on layers of their own.
constexpr size_t kWriterOptionsOff = 104;
// Options word 0: extract only text, and the bit that keeps the graphics then.
constexpr uint32_t kExtractText = 0x1000;
constexpr uint32_t kExtractTextKeep = 0x1000000;
constexpr uint32_t kSeparateLayers = 0x20;
extern const char* const kBundleIdentifier;
}  // namespace omni

class CDocument;

class COmniGraffle {
  public:
    // Binds the builder to a built document and the output's file
    // reference (its folder receives the image files). 0.
    long Initialize(CDocument* document, const FSRef& output);
    // Builds the whole list, handing it to `sink` as it fills (none: all of
    // it stays in Text()); 0, the writer's memory error or the sink's code.
    long BuildOmniDocument(COmniWriter::Sink sink = nullptr);
    const std::string& Text() const { return m_writer.Text(); }
    // Releases the image registry; 0 or the host's code.
    long Dispose();
    // Removes the image files this conversion made (after a failure).
    void DeleteImageFiles();
    // Deletes the source picture file of every picture copied beside the
    // document, then empties the registry: DisposeImages' result, 0 at once
    // when nothing was registered. Not called on the write path: the
    // sources are the engine's temporary files, which it deletes with the
    // document.
    long DeleteTemporaryImagesFiles();

    // Steps, public for the tests.
    void BuildOmniSheetsInfo();
    void BuildOmnisheetInfo(long page);

  private:
    void BuildOmniPreGeneralInfo();
    void BuildOmniPrintInfo();
    void BuildOmniPostGeneralInfo();
    void BuildOmniGraphicsListInfo(long page);
    void WriteLayersInfo();
    // Key and "{{a,b},{c,d}}" of truncated integers.
    void WriteIntegerRect(const char* key, double x, double y, double w, double h);

    CDocument* m_doc = nullptr;
    CWrapper m_wrapper;
    COmniWriter m_writer;
    CFileWriter m_files;
    OmniImages m_images;
    bool m_textLayer = false, m_graphicsLayer = false, m_tableLayer = false;
};
