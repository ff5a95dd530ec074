// Stateless services of the model: area processing, objects in areas,
// annotation anchoring, the table grid, the picture container, resources and
// font script lookups. Every operation takes the CWrapper it works through.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "officemodel/CWrapper.h"

class c_area;
class c_object;
class c_cofifdata;
class c_style;
class c_ptobuf;
class c_para;
class c_page_transition;
class c_transition_info;
class CDocument;
class CText;
class CAnnotationList;
struct AnnotationData;
struct CommonObject;
struct ObjectCodeIndex;
struct Rect;
struct cofif_annotation_data;
struct cofif_unicode_data;

class CCommonUtilities {
  public:
    void InitializeCommonUtilities(CWrapper) {}

    // ---- font scripts and charsets
    static int FontIDToCharset(long fontID);
    static long FontIDToEncoding(long fontID);
    static int GetlanguageCodeFromScript(unsigned int script);
    // 1 when the NUL-terminated name names a symbol font.
    static int IsSymbolicFont(const char* name);

    // ---- areas
    // Binds the graphics, tables, text, images and annotations of `object`.
    static void InitializeCommonObject(CWrapper wrapper, CommonObject* object);
    // Turns one area into model text with everything found in it: the main
    // text (type 2, with `document`) into the document's pages, any other
    // area into `result`. 0 or the first error; what was stored stays.
    static long ProcessCurrentArea(CWrapper wrapper, c_area* area, c_object** objects, c_cofifdata cofif,
                                   CDocument* document, void* options, AnnotationData* pool,
                                   unsigned int* tableCounter, CommonObject* result);
    // Index of the first area of that type (in that section when non-zero), or -1.
    static long IdentifyCArea(CWrapper wrapper, c_area** areas, long type, long section);
    static void GetAllRecordsFromArea(c_area* area, c_style*** styles, c_ptobuf*** pointers,
                                      c_para*** paragraphs, char*** text);
    // Lock the handle, prepare the iterator it holds; the record count.
    static long GetSToBufRecords(CWrapper wrapper, c_style** handle, c_style** iterator);
    static long GetPToBufRecords(CWrapper wrapper, c_ptobuf** handle, c_ptobuf** iterator);
    static long GetParaPropertiesRecords(CWrapper wrapper, c_para** handle, c_para** iterator);
    static long GetPageTransitionRecords(CWrapper wrapper, c_page_transition* pages);
    static long GetTransitionInfoRecords(CWrapper wrapper, c_transition_info* infos);
    static int EqualRect(Rect a, Rect b);

    // ---- objects in areas
    static long ProcessObjectFoundInArea(CWrapper wrapper, ObjectCodeIndex* record, c_object** objects,
                                         c_cofifdata cofif, CText text, long areaType,
                                         unsigned char* lastPageReached, CDocument* document, void* options,
                                         AnnotationData* pool, unsigned int* tableCounter,
                                         CommonObject* result, long** grid);
    // Index of the object whose placeholder stands at `position`, or -1.
    static long CheckForObject(unsigned char* code, c_area* area, unsigned int position, char** text,
                               long objectCount, c_object** objects);
    // The same, through an index of the objects by area type and text
    // position that the first call fills (pass an empty one, then the same
    // one with the same objects each time).
    using ObjectPositions = std::vector<std::pair<uint64_t, long>>;
    // The index an area's processing uses: the enclosing area's where that
    // one indexes the same objects (text boxes and cells are read from
    // inside the main text, all over the document's objects), else one of
    // its own, which the areas read inside it then share. Built once, not
    // once per text box.
    class SharedObjectPositions {
      public:
        SharedObjectPositions(c_object** objects, long count);
        ~SharedObjectPositions();
        SharedObjectPositions(const SharedObjectPositions&) = delete;
        SharedObjectPositions& operator=(const SharedObjectPositions&) = delete;
        ObjectPositions* Get() { return m_index; }

      private:
        ObjectPositions m_own;
        ObjectPositions* m_index;
        SharedObjectPositions* m_outer;
        const void* m_base;
        long m_count;
    };
    static long CheckForObject(unsigned char* code, c_area* area, unsigned int position, char** text,
                               long objectCount, c_object** objects, ObjectPositions* index);
    static void GetObjectRecordsFromCofif(c_cofifdata cofif, c_object*** objects, long* count);

    // ---- annotations
    // Flowing mode: hands out pool annotations to the anchors before `position`.
    static long MakeAnnotationList(CWrapper wrapper, long areaType, unsigned int pageStart,
                                   cofif_annotation_data** anchors, CAnnotationList& target,
                                   AnnotationData* pool, unsigned int position, long& consumed);
    // Page mode: hands out the pool annotations of page `page`.
    static long MakeAnnotationList(CWrapper wrapper, c_cofifdata* cofif, unsigned int page,
                                   CAnnotationList& target, AnnotationData* pool, long& consumed,
                                   cofif_annotation_data** anchors);

    // ---- table grid
    static void SortLongHandleAscending(long* values, long count);

    // ---- picture container (selector 54) and resources (132, 130)
    static long InitPCI(CWrapper::Callback callback, void* ref);
    static long GetShapeCount(CWrapper::Callback callback, void* ref);
    static long PCIGetNextShape(CWrapper::Callback callback, void* ref);
    static long TerminatePCI(CWrapper::Callback callback, void* ref);
    // A delivered picture shape's file record (its 0x1018 value) is a
    // handle of its own that whoever takes the shape releases: releases it
    // and clears the value. `shape` is the shape's record as fetched.
    static long ReleasePictureFile(CWrapper::Callback callback, char** shape);
    static long LoadUnLoadResource(CWrapper wrapper, long type, long id, long resourceFile,
                                   char** destination);
    static long LoadResource(CWrapper wrapper, long type, long id, long resourceFile, char** resource);
    static long UnLoadResource(CWrapper wrapper, long type, long id, long resourceFile, char** resource);
    static long BuildMainMaster(CWrapper wrapper, long type, long id, long resourceFile, char** unused);
};
