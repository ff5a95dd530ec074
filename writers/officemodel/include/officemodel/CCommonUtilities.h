// Stateless services of the model: area processing, objects in areas,
// annotation anchoring, the table grid, the picture container, resources and
// font script lookups. Every operation takes the CWrapper it works through.
#pragma once

#include <cstdint>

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

class CCommonUtilities {
public:
    void InitializeCommonUtilities(CWrapper) {}

    // ---- font scripts and charsets
    static int FontIDToCharset(long fontID);
    static long FontIDToEncoding(long fontID);
    static int GetlanguageCodeFromScript(unsigned int script);
    // 1 when the NUL-terminated name names a symbol font.
    static int IsSymbolicFont(const char* name);

    // ---- table grid
    static void SortLongHandleAscending(long* values, long count);

    // ---- picture container (selector 54) and resources (132, 130)
    static long InitPCI(CWrapper::Callback callback, void* ref);
    static long GetShapeCount(CWrapper::Callback callback, void* ref);
    static long PCIGetNextShape(CWrapper::Callback callback, void* ref);
    static long TerminatePCI(CWrapper::Callback callback, void* ref);
    static long LoadUnLoadResource(CWrapper wrapper, long type, long id, long resourceFile, char** destination);
    static long LoadResource(CWrapper wrapper, long type, long id, long resourceFile, char** resource);
    static long UnLoadResource(CWrapper wrapper, long type, long id, long resourceFile, char** resource);
    static long BuildMainMaster(CWrapper wrapper, long type, long id, long resourceFile, char** unused);
};
