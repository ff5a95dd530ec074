// The OOXML package and XML writing layer shared by the DOCX, XLSX and PPTX
// writers.
#pragma once

#include "ooxml/CSSWriter.h"
#include "ooxml/CoreProperties.h"
#include "ooxml/FileWriter.h"
#include "ooxml/KeywordTables.h"
#include "ooxml/PartNames.h"
#include "ooxml/XMLCommonUtilities.h"
#include "ooxml/XMLEscape.h"
#include "ooxml/XMLImages.h"
#include "ooxml/XMLWriter.h"
