// The fixed vocabulary of the OOXML writers: element names, attribute names,
// namespace names, relationship types, content types and fixed values.
// A writer names a word by its table and its index; the index of each entry
// is its position below and must never change.

#include "ooxml/KeywordTables.h"

#include <iterator>
#include <vector>

namespace ooxml_keywords {

// Lookup's table 1, valid from index 0 to 139. The names carry no namespace prefix, so the writer
// has to add it, and not one prefix serves them all: 128 to 139 belong to spreadsheet anchors,
// whose namespace is index 2 of EXCELAttributeValueNames. The paragraph levels run in step, level
// n at 102 + n, so level 3 is at 105. "noAutofit" stands at both 55 and 121; dropping either would
// move the entries behind it. DrawingShapes spells its elements as literals, so a change here does
// not reach it.
const char* const DrawingTagName[140] = {
    "grpSp",              // 0
    "nvGrpSpPr",          // 1
    "cNvPr",              // 2
    "grpSpPr",            // 3
    "sp",                 // 4
    "nvSpPr",             // 5
    "spPr",               // 6
    "spLocks",            // 7
    "style",              // 8
    "txSp",               // 9
    "txBody",             // 10
    "bodyPr",             // 11
    "useSpRect",          // 12
    "xfrm",               // 13
    "ext",                // 14
    "off",                // 15
    "chExt",              // 16
    "chOff",              // 17
    "lockedCanvas",       // 18
    "pic",                // 19
    "blipFill",           // 20
    "nvPicPr",            // 21
    "cNvPicPr",           // 22
    "picLocks",           // 23
    "p",                  // 24
    "br",                 // 25
    "defPPr",             // 26
    "endParaRPr",         // 27
    "fld",                // 28
    "pPr",                // 29
    "r",                  // 30
    "rPr",                // 31
    "t",                  // 32
    "cs",                 // 33
    "ea",                 // 34
    "latin",              // 35
    "highlight",          // 36
    "cxnSp",              // 37
    "nvCxnSpPr",          // 38
    "cNvCxnSpPr",         // 39
    "stCxn",              // 40
    "endCxn",             // 41
    "cxnSpLocks",         // 42
    "graphicFrame",       // 43
    "nvGraphicFramePr",   // 44
    "cNvGraphicFramePr",  // 45
    "graphicFrameLocks",  // 46
    "graphic",            // 47
    "graphicData",        // 48
    "gradFill",           // 49
    "grpFill",            // 50
    "noFill",             // 51
    "patternFill",        // 52
    "solidFill",          // 53
    "srgbClr",            // 54
    "noAutofit",          // 55
    "normAutofit",        // 56
    "spAutoFit",          // 57
    "lnSpc",              // 58
    "spcPct",             // 59
    "spcPts",             // 60
    "spcAft",             // 61
    "spcBef",             // 62
    "tabLst",             // 63
    "tab",                // 64
    "uFill",              // 65
    "uFillTx",            // 66
    "uLn",                // 67
    "sym",                // 68
    "cNvGrpSpPr",         // 69
    "pathLst",            // 70
    "path",               // 71
    "quadBezTo",          // 72
    "arcTo",              // 73
    "close",              // 74
    "cubicBezTo",         // 75
    "lnTo",               // 76
    "moveTo",             // 77
    "custGeom",           // 78
    "pt",                 // 79
    "nvPr",               // 80
    "cNvSpPr",            // 81
    "prstGeom",           // 82
    "blip",               // 83
    "defRPr",             // 84
    "gs",                 // 85
    "gsLst",              // 86
    "fillToRect",         // 87
    "lin",                // 88
    "ln",                 // 89
    "prstDash",           // 90
    "tileRect",           // 91
    "tblStyleLst",        // 92
    "stretch",            // 93
    "fillRect",           // 94
    "effectLst",          // 95
    "outerShdw",          // 96
    "masterClrMapping",   // 97
    "ph",                 // 98
    "schemeClr",          // 99
    "tint",               // 100
    "buNone",             // 101
    "lstStyle",           // 102
    "lvl1pPr",            // 103
    "lvl2pPr",            // 104
    "lvl3pPr",            // 105
    "lvl4pPr",            // 106
    "lvl5pPr",            // 107
    "lvl6pPr",            // 108
    "lvl7pPr",            // 109
    "lvl8pPr",            // 110
    "lvl9pPr",            // 111
    "tbl",                // 112
    "tblPr",              // 113
    "tc",                 // 114
    "tr",                 // 115
    "tblGrid",            // 116
    "gridCol",            // 117
    "tcPr",               // 118
    "prstTxWarp",         // 119
    "avLst",              // 120
    "noAutofit",          // 121
    "lnL",                // 122
    "lnR",                // 123
    "lnT",                // 124
    "lnB",                // 125
    "bevel",              // 126
    "alpha",              // 127
    "twoCellAnchor",      // 128
    "absoluteAnchor",     // 129
    "pos",                // 130
    "from",               // 131
    "to",                 // 132
    "col",                // 133
    "colOff",             // 134
    "row",                // 135
    "rowOff",             // 136
    "wsDr",               // 137
    "clientData",         // 138
    "oneCellAnchor",      // 139
};

// Table 2 mixes attribute names with the values they take, often the name first and its values
// after it: "anchor" at 17 is followed by its values at 18 to 22, "algn" at 47 by 48 to 54,
// "fontAlgn" at 57 by 58 to 62. A word used in several roles therefore has several positions. "b"
// is at 18, 59, 71, 103 and 109, where 103 closes the colour parts r, g, b and 109 the sides l, r,
// t, b. Searching for the text alone finds the wrong index easily; go by the neighbours.
const char* const DrawingAttributeValueName[204] = {
    "noChangeAspect",                                                     // 0
    "noGrp",                                                              // 1
    "noMove",                                                             // 2
    "noRot",                                                              // 3
    "noSelect",                                                           // 4
    "noResize",                                                           // 5
    "noUnGrp",                                                            // 6
    "hidden",                                                             // 7
    "descr",                                                              // 8
    "id",                                                                 // 9
    "index",                                                              // 10
    "name",                                                               // 11
    "noAdjustHandles",                                                    // 12
    "noChangeArrowheads",                                                 // 13
    "noChangeShapeType",                                                  // 14
    "noEditPoints",                                                       // 15
    "noTextEdit",                                                         // 16
    "anchor",                                                             // 17
    "b",                                                                  // 18
    "ctr",                                                                // 19
    "dist",                                                               // 20
    "just",                                                               // 21
    "t",                                                                  // 22
    "anchorCtr",                                                          // 23
    "bIns",                                                               // 24
    "compatLnSpc",                                                        // 25
    "horzOverflow",                                                       // 26
    "clip",                                                               // 27
    "overflow",                                                           // 28
    "lIns",                                                               // 29
    "numCol",                                                             // 30
    "rIns",                                                               // 31
    "tIns",                                                               // 32
    "rot",                                                                // 33
    "rtlCol",                                                             // 34
    "spcCol",                                                             // 35
    "spcFirstLastPara",                                                   // 36
    "vert",                                                               // 37
    "eaVert",                                                             // 38
    "horz",                                                               // 39
    "mongolianVert",                                                      // 40
    "vert270",                                                            // 41
    "vertOverflow",                                                       // 42
    "ellipsis",                                                           // 43
    "wrap",                                                               // 44
    "none",                                                               // 45
    "square",                                                             // 46
    "algn",                                                               // 47
    "justLow",                                                            // 48
    "l",                                                                  // 49
    "r",                                                                  // 50
    "thaiDist",                                                           // 51
    "ctr",                                                                // 52
    "just",                                                               // 53
    "dist",                                                               // 54
    "defTabSz",                                                           // 55
    "eaLnBrk",                                                            // 56
    "fontAlgn",                                                           // 57
    "auto",                                                               // 58
    "b",                                                                  // 59
    "base",                                                               // 60
    "ctr",                                                                // 61
    "t",                                                                  // 62
    "hangingPunct",                                                       // 63
    "indent",                                                             // 64
    "latinLnBrk",                                                         // 65
    "lvl",                                                                // 66
    "marL",                                                               // 67
    "marR",                                                               // 68
    "rtl",                                                                // 69
    "altLang",                                                            // 70
    "b",                                                                  // 71
    "baseline",                                                           // 72
    "bmk",                                                                // 73
    "cap",                                                                // 74
    "dirty",                                                              // 75
    "err",                                                                // 76
    "i",                                                                  // 77
    "kern",                                                               // 78
    "kumimoji",                                                           // 79
    "noProof",                                                            // 80
    "normalizeH",                                                         // 81
    "spc",                                                                // 82
    "strike",                                                             // 83
    "sz",                                                                 // 84
    "u",                                                                  // 85
    "flipH",                                                              // 86
    "flipV",                                                              // 87
    "cx",                                                                 // 88
    "cy",                                                                 // 89
    "x",                                                                  // 90
    "y",                                                                  // 91
    "dpi",                                                                // 92
    "rotWithShape",                                                       // 93
    "preferRelativeResize",                                               // 94
    "type",                                                               // 95
    "charset",                                                            // 96
    "panose",                                                             // 97
    "pitchFamily",                                                        // 98
    "typeface",                                                           // 99
    "val",                                                                // 100
    "r",                                                                  // 101
    "g",                                                                  // 102
    "b",                                                                  // 103
    "txBox",                                                              // 104
    "noDrillDown",                                                        // 105
    "l",                                                                  // 106
    "r",                                                                  // 107
    "t",                                                                  // 108
    "b",                                                                  // 109
    "fill",                                                               // 110
    "h",                                                                  // 111
    "stroke",                                                             // 112
    "w",                                                                  // 113
    "hR",                                                                 // 114
    "stAng",                                                              // 115
    "swAng",                                                              // 116
    "wR",                                                                 // 117
    "ctr",                                                                // 118
    "dec",                                                                // 119
    "l",                                                                  // 120
    "r",                                                                  // 121
    "algn",                                                               // 122
    "cap",                                                                // 123
    "cmpd",                                                               // 124
    "w",                                                                  // 125
    "http://schemas.openxmlformats.org/drawingml/2006/main",              // 126
    "xmlns",                                                              // 127
    "",                                                                   // 128
    "arc",                                                                // 129
    "ellipse",                                                            // 130
    "line",                                                               // 131
    "rect",                                                               // 132
    "roundRect",                                                          // 133
    "prst",                                                               // 134
    "en-US",                                                              // 135
    "pos",                                                                // 136
    "lang",                                                               // 137
    "embed",                                                              // 138
    "sngStrike",                                                          // 139
    "dblStrike",                                                          // 140
    "noStrike",                                                           // 141
    "sng",                                                                // 142
    "dbl",                                                                // 143
    "path",                                                               // 144
    "shape",                                                              // 145
    "circle",                                                             // 146
    "ang",                                                                // 147
    "scaled",                                                             // 148
    "thinThick",                                                          // 149
    "thickThin",                                                          // 150
    "tri",                                                                // 151
    "solid",                                                              // 152
    "sysDash",                                                            // 153
    "sysDashDot",                                                         // 154
    "sysDashDotDot",                                                      // 155
    "sysDot",                                                             // 156
    "lgDash",                                                             // 157
    "lgDashDot",                                                          // 158
    "saveSubsetFonts",                                                    // 159
    "def",                                                                // 160
    "cap",                                                                // 161
    "small",                                                              // 162
    "all",                                                                // 163
    "blurRad",                                                            // 164
    "dist",                                                               // 165
    "dir",                                                                // 166
    "tl",                                                                 // 167
    "idx",                                                                // 168
    "sldNum",                                                             // 169
    "ftr",                                                                // 170
    "dt",                                                                 // 171
    "ctrTitle",                                                           // 172
    "title",                                                              // 173
    "subTitle",                                                           // 174
    "body",                                                               // 175
    "pic",                                                                // 176
    "half",                                                               // 177
    "quarter",                                                            // 178
    "tx1",                                                                // 179
    "lvl",                                                                // 180
    "orient",                                                             // 181
    "http://schemas.openxmlformats.org/drawingml/2006/table",             // 182
    "uri",                                                                // 183
    "gridSpan",                                                           // 184
    "rowSpan",                                                            // 185
    "hMerge",                                                             // 186
    "vMerge",                                                             // 187
    "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup",  // 188
    "http://schemas.microsoft.com/office/word/2010/wordprocessingShape",  // 189
    "overflow",                                                           // 190
    "forceAA",                                                            // 191
    "fromWordArt",                                                        // 192
    "textNoShape",                                                        // 193
    "http://schemas.openxmlformats.org/drawingml/2006/picture",           // 194
    "marT",                                                               // 195
    "marB",                                                               // 196
    "numCol",                                                             // 197
    "spcCol",                                                             // 198
    "rnd",                                                                // 199
    "macro",                                                              // 200
    "textlink",                                                           // 201
    "editAs",                                                             // 202
    "oneCell",                                                            // 203
};

// Table 3 holds the element names of a presentation, indexes 0 to 37, each word once. The slide
// transitions start at 16 and run to the end, but 31, "sndAc", stands among them and is the
// transition's sound action, not an effect. Code that treats 16 to 37 as one range of effects has
// to leave that index out. "circle" and similar words are element names here, while the same text
// in the drawing values is an attribute value.
const char* const PMLTagNames[38] = {
    "presentation",      // 0
    "sldMasterIdLst",    // 1
    "sldMasterId",       // 2
    "sldIdLst",          // 3
    "sldId",             // 4
    "sldSz",             // 5
    "defaultTextStyle",  // 6
    "sld",               // 7
    "cSld",              // 8
    "bg",                // 9
    "bgPr",              // 10
    "spTree",            // 11
    "notesSz",           // 12
    "sldLayout",         // 13
    "clrMapOvr",         // 14
    "transition",        // 15
    "blinds",            // 16
    "checker",           // 17
    "circle",            // 18
    "comb",              // 19
    "cover",             // 20
    "cut",               // 21
    "diamond",           // 22
    "dissolve",          // 23
    "fade",              // 24
    "newsflash",         // 25
    "plus",              // 26
    "pull",              // 27
    "push",              // 28
    "random",            // 29
    "randomBar",         // 30
    "sndAc",             // 31
    "split",             // 32
    "strips",            // 33
    "wedge",             // 34
    "wheel",             // 35
    "wipe",              // 36
    "zoom",              // 37
};

// Table 4 holds names and values for presentation parts. The slide layouts form two runs of eleven
// in the same order: type words at 15 to 25 and display names at 26 to 36, so a layout's name
// stands 11 places after its type. "secHead" at 17 leads to "Section Header" at 28, and "blank" at
// 21 to "Blank" at 32. A layout added to one run without the other breaks that pairing. The eight
// directions at 52 to 59 list the single sides first and then the corners, and the three speeds at
// 49 to 51 go from slow to fast.
const char* const PMLTagAttributeValue[60] = {
    "autoCompressPictures",                                        // 0
    "compatMode",                                                  // 1
    "firstSlideNum",                                               // 2
    "removePersonalInfoOnSave",                                    // 3
    "rtl",                                                         // 4
    "showSpecialPlsOnTitleSld",                                    // 5
    "strictFirstAndLastChars",                                     // 6
    "id",                                                          // 7
    "cx",                                                          // 8
    "cy",                                                          // 9
    "type",                                                        // 10
    "shadeToTitle",                                                // 11
    "name",                                                        // 12
    "http://schemas.openxmlformats.org/presentationml/2006/main",  // 13
    "xmlns",                                                       // 14
    "title",                                                       // 15
    "obj",                                                         // 16
    "secHead",                                                     // 17
    "twoObj",                                                      // 18
    "twoTxTwoObj",                                                 // 19
    "titleOnly",                                                   // 20
    "blank",                                                       // 21
    "objTx",                                                       // 22
    "picTx",                                                       // 23
    "vertTx",                                                      // 24
    "vertTitleAndTx",                                              // 25
    "Title Slide",                                                 // 26
    "Title and Content",                                           // 27
    "Section Header",                                              // 28
    "Two Content",                                                 // 29
    "Comparision",                                                 // 30
    "Title Only",                                                  // 31
    "Blank",                                                       // 32
    "Content with Caption",                                        // 33
    "Picture with Caption",                                        // 34
    "Title and Vertical Text",                                     // 35
    "Vertical Title and Text",                                     // 36
    "preserve",                                                    // 37
    "slidenum",                                                    // 38
    "datetimeFigureOut",                                           // 39
    "dir",                                                         // 40
    "horz",                                                        // 41
    "vert",                                                        // 42
    "in",                                                          // 43
    "out",                                                         // 44
    "orient",                                                      // 45
    "advClick",                                                    // 46
    "advTm",                                                       // 47
    "spd",                                                         // 48
    "slow",                                                        // 49
    "med",                                                         // 50
    "fast",                                                        // 51
    "l",                                                           // 52
    "r",                                                           // 53
    "u",                                                           // 54
    "d",                                                           // 55
    "ld",                                                          // 56
    "lu",                                                          // 57
    "rd",                                                          // 58
    "ru",                                                          // 59
};

// Table 5 holds the elements of the extended properties part, with the root at 0. The entries from
// 22 on describe lists: "HeadingPairs" and "TitlesOfParts" are ordinary properties, while
// "vector", "variant", "i4" and "lpstr" are the typed containers inside them and belong to the
// other namespace, index 2 of AppPropAttributeValuesName. A writer that puts one prefix on the
// whole table gives those four the wrong namespace. XML tells upper from lower case, so the
// capitals are part of each name.
const char* const AppPropTagName[28] = {
    "Properties",            // 0
    "TotalTime",             // 1
    "Words",                 // 2
    "Application",           // 3
    "LinksUpToDate",         // 4
    "SharedDoc",             // 5
    "HyperlinksChanged",     // 6
    "AppVersion",            // 7
    "Paragraphs",            // 8
    "ScaleCrop",             // 9
    "CharactersWithSpaces",  // 10
    "Pages",                 // 11
    "Characters",            // 12
    "DocSecurity",           // 13
    "Lines",                 // 14
    "Company ",              // 15
    "Template",              // 16
    "PresentationFormat",    // 17
    "Slides",                // 18
    "Notes",                 // 19
    "HiddenSlides",          // 20
    "MMClips",               // 21
    "HeadingPairs",          // 22
    "vector",                // 23
    "variant",               // 24
    "i4",                    // 25
    "TitlesOfParts",         // 26
    "lpstr",                 // 27
};

// Table 6 goes with AppPropTagName and holds both namespaces of that part: 1 for the properties
// themselves and 2 for the typed values in their lists. "size" and "baseType" are the attributes
// of a vector, and 5 and 6 are values for "baseType". Those two words are also element names, at
// 24 and 27 of AppPropTagName. The text is the same but the indexes are not, so a vector of
// strings takes its baseType from 6 here and its child elements from 27 there.
const char* const AppPropAttributeValuesName[7] = {
    "xmlns",                                                                      // 0
    "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties",  // 1
    "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes",       // 2
    "size",                                                                       // 3
    "baseType",                                                                   // 4
    "variant",                                                                    // 5
    "lpstr",                                                                      // 6
};

// Table 7 holds the core properties, whose elements come from three namespaces although they stand
// in one list. Title, subject, creator and description belong to the Dublin Core elements, created
// and modified to the Dublin Core terms, and the root with the remaining five to the package's own
// namespace. The matching addresses are at 4, 5 and 3 of DocumentCorePropAttributeValueNames. The
// prefix thus has to be chosen entry by entry, since neighbours such as 3 and 4 differ.
const char* const DocumentCorePropTagNames[12] = {
    "coreProperties",  // 0
    "title",           // 1
    "subject",         // 2
    "creator",         // 3
    "keywords",        // 4
    "description",     // 5
    "lastModifiedBy",  // 6
    "revision",        // 7
    "created",         // 8
    "modified",        // 9
    "category",        // 10
    "contentStatus",   // 11
};

// Table 8 supplies the declarations and the type mark of the core properties part. Indexes 3 to 7
// are namespace addresses, which XML compares character by character, so even a trailing slash
// counts. "xsi" and "type" are the two halves of one attribute name. The value at 8 contains a
// prefix itself: "dcterms" in it has to be the prefix that the writer binds to the address at 5,
// or the type of the created and modified dates cannot be resolved.
const char* const DocumentCorePropAttributeValueNames[9] = {
    "xmlns",                                                                    // 0
    "xsi",                                                                      // 1
    "type",                                                                     // 2
    "http://schemas.openxmlformats.org/package/2006/metadata/core-properties",  // 3
    "http://purl.org/dc/elements/1.1/",                                         // 4
    "http://purl.org/dc/terms/",                                                // 5
    "http://purl.org/dc/dcmitype/",                                             // 6
    "http://www.w3.org/2001/XMLSchema-instance",                                // 7
    "dcterms:W3CDTF",                                                           // 8
};

// Table 9 has just the root and its child: a relationships part is one element 0 holding any
// number of elements 1. Both belong to the namespace at 7 of RMLAttributeValueNames, not to the
// similar address at 0 there. The two names differ by a single letter, so a swapped index still
// gives well-formed XML that readers do not accept as a relationships part.
const char* const RMLTagNames[2] = {
    "Relationships",  // 0
    "Relationship",   // 1
};

// Table 10 has two near pairs. "Id" at 1 is spelled as on a Relationship element, while "id" at 2
// is the form used by parts that point at one; XML treats them as different names. Address 0 is
// the office namespace for such pointers, and 7 is the package namespace of the relationships part
// itself. The comments type is present twice with the same text, at 28 and 31, and both positions
// have to stay. From 8 on the entries are relationship types, except 11, "External", which is a
// value for "TargetMode" at 5.
const char* const RMLAttributeValueNames[35] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships",                      // 0
    "Id",                                                                                       // 1
    "id",                                                                                       // 2
    "Type",                                                                                     // 3
    "Target",                                                                                   // 4
    "TargetMode",                                                                               // 5
    "xmlns",                                                                                    // 6
    "http://schemas.openxmlformats.org/package/2006/relationships",                             // 7
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image",                // 8
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",    // 9
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties",  // 10
    "External",                                                                                 // 11
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideLayout",          // 12
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideMaster",          // 13
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide",                // 14
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/presProps",            // 15
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/viewProps",            // 16
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme",                // 17
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/tableStyles",          // 18
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",       // 19
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles",               // 20
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings",             // 21
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/webSettings",          // 22
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable",            // 23
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/header",               // 24
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer",               // 25
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes",            // 26
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/endnotes",             // 27
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments",             // 28
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink",            // 29
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet",            // 30
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments",             // 31
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing",           // 32
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing",              // 33
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings",        // 34
};

// Table 11 holds the names for the package's list of content types. Under the root, "Default"
// gives a type to a file extension and "Override" gives one to a single named part, so 2 goes with
// the attribute "Extension" and 1 with "PartName"; both take "ContentType". Those attributes are
// at 3, 2 and 4 of ContentTypesAttributeValueNames. As an example of the bounds, Lookup(11, 1)
// returns "Override" and Lookup(11, 3) returns null.
const char* const ContentTypesTagNames[3] = {
    "Types",     // 0
    "Override",  // 1
    "Default",   // 2
};

// Table 12 groups its types by use: images at 10 to 15, presentations at 18 to 24, word processing
// at 25 to 33 and spreadsheets at 34 to 38. Styles and comments exist once for each of the last
// two groups, at 26 and 35 and at 33 and 37, and the wrong one does not suit the part. No constant
// offset leads from the relationship types to this list: header goes from 24 there to 29 here, but
// footnotes from 26 to 32 and endnotes from 27 to 31, since these two stand in the opposite order.
const char* const ContentTypesAttributeValueNames[39] = {
    "xmlns",                                                                               // 0
    "http://schemas.openxmlformats.org/package/2006/content-types",                        // 1
    "PartName",                                                                            // 2
    "Extension",                                                                           // 3
    "ContentType",                                                                         // 4
    "application/vnd.openxmlformats-officedocument.extended-properties+xml",               // 5
    "application/vnd.openxmlformats-package.core-properties+xml",                          // 6
    "application/vnd.openxmlformats-officedocument.theme+xml",                             // 7
    "application/xml",                                                                     // 8
    "application/vnd.openxmlformats-package.relationships+xml",                            // 9
    "image/jpeg",                                                                          // 10
    "image/png",                                                                           // 11
    "image/x-wmf",                                                                         // 12
    "image/x-emf",                                                                         // 13
    "image/x-bmp",                                                                         // 14
    "image/pict",                                                                          // 15
    "application/vnd.openxmlformats-officedocument.drawing+xml",                           // 16
    "application/vnd.openxmlformats-officedocument.vmlDrawing",                            // 17
    "application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml",        // 18
    "application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml",        // 19
    "application/vnd.openxmlformats-officedocument.presentationml.slide+xml",              // 20
    "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml",  // 21
    "application/vnd.openxmlformats-officedocument.presentationml.presProps+xml",          // 22
    "application/vnd.openxmlformats-officedocument.presentationml.tableStyles+xml",        // 23
    "application/vnd.openxmlformats-officedocument.presentationml.viewProps+xml",          // 24
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",    // 25
    "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml",           // 26
    "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml",         // 27
    "application/vnd.openxmlformats-officedocument.wordprocessingml.webSettings+xml",      // 28
    "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml",           // 29
    "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml",           // 30
    "application/vnd.openxmlformats-officedocument.wordprocessingml.endnotes+xml",         // 31
    "application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml",        // 32
    "application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml",         // 33
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",          // 34
    "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml",              // 35
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml",           // 36
    "application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml",            // 37
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml",       // 38
};

// Table 13 repeats five words because a paragraph and a table each have their own: the sides at 9
// to 12 follow "pBdr", and those at 100 to 103 follow the table borders. The order differs too,
// top, bottom, left, right in the first run and top, left, bottom, right in the second, so a loop
// over sides cannot use one offset for both. "spacing" is at 15 among the paragraph properties and
// at 42 among the run properties. Table elements fill 84 to 111, and the two names after them
// belong elsewhere.
const char* const WPMLTagNames[114] = {
    "document",               // 0
    "body",                   // 1
    "background",             // 2
    "p",                      // 3
    "pPr",                    // 4
    "ind",                    // 5
    "jc",                     // 6
    "pageBreakBefore",        // 7
    "pBdr",                   // 8
    "top",                    // 9
    "bottom",                 // 10
    "left",                   // 11
    "right",                  // 12
    "tabs",                   // 13
    "tab",                    // 14
    "spacing",                // 15
    "sectPr",                 // 16
    "cols",                   // 17
    "col",                    // 18
    "headerReference",        // 19
    "footerReference",        // 20
    "pgMar",                  // 21
    "pgSz",                   // 22
    "type",                   // 23
    "r",                      // 24
    "separator",              // 25
    "t",                      // 26
    "continuationSeparator",  // 27
    "rPr",                    // 28
    "b",                      // 29
    "bCs",                    // 30
    "i",                      // 31
    "iCs",                    // 32
    "u",                      // 33
    "color",                  // 34
    "strike",                 // 35
    "dstrike",                // 36
    "shadow",                 // 37
    "rFonts",                 // 38
    "sz",                     // 39
    "szCs",                   // 40
    "vertAlign",              // 41
    "spacing",                // 42
    "br",                     // 43
    "lastRenderedPageBreak",  // 44
    "caps",                   // 45
    "smallCaps",              // 46
    "outline",                // 47
    "bookmarkStart",          // 48
    "bookmarkEnd",            // 49
    "hyperlink",              // 50
    "style",                  // 51
    "styles",                 // 52
    "basedOn",                // 53
    "next",                   // 54
    "autoRedefine",           // 55
    "pStyle",                 // 56
    "fldChar",                // 57
    "instrText",              // 58
    "name",                   // 59
    "rStyle",                 // 60
    "framePr",                // 61
    "textAlignment",          // 62
    "w",                      // 63
    "pict",                   // 64
    "drawing",                // 65
    "hdr",                    // 66
    "ftr",                    // 67
    "evenAndOddHeaders",      // 68
    "settings",               // 69
    "footnotes",              // 70
    "footnote",               // 71
    "endnotes",               // 72
    "endnote",                // 73
    "endnotePr",              // 74
    "footnotePr",             // 75
    "footnoteReference",      // 76
    "endnoteReference",       // 77
    "pos",                    // 78
    "comments",               // 79
    "comment",                // 80
    "commentRangeStart",      // 81
    "commentRangeEnd",        // 82
    "commentReference",       // 83
    "tbl",                    // 84
    "tblPr",                  // 85
    "tblStyle",               // 86
    "tblW",                   // 87
    "tblpPr",                 // 88
    "tblBorders",             // 89
    "tblLook",                // 90
    "tblGrid",                // 91
    "gridCol",                // 92
    "tr",                     // 93
    "tc",                     // 94
    "tcPr",                   // 95
    "tcW",                    // 96
    "tcBorders",              // 97
    "insideH",                // 98
    "insideV",                // 99
    "top",                    // 100
    "left",                   // 101
    "bottom",                 // 102
    "right",                  // 103
    "vMerge",                 // 104
    "gridSpan",               // 105
    "tblLayout",              // 106
    "trPr",                   // 107
    "trHeight",               // 108
    "shd",                    // 109
    "tblInd",                 // 110
    "vAlign",                 // 111
    "kern",                   // 112
    "textDirection",          // 113
};

// Table 14 starts with "xmlns" and fifteen namespace addresses, followed by names and values
// without any repeated word. The value at 16 lists two prefixes for "Ignorable" at 17; a document
// that uses it must declare both, by common usage for the addresses at 12 and 11, because an
// undeclared prefix there makes the markup invalid. "xml:space" at 46 already has its prefix and
// must not get another. Similar words serve different elements: "hAnchor" and "vAnchor" at 84 and
// 85 are for frames, "horzAnchor" and "vertAnchor" at 105 and 106 for tables.
const char* const WPMLAttributeValueNames[119] = {
    "xmlns",                                                                   // 0
    "http://schemas.openxmlformats.org/markup-compatibility/2006",             // 1
    "urn:schemas-microsoft-com:office:office",                                 // 2
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships",     // 3
    "http://schemas.openxmlformats.org/officeDocument/2006/math",              // 4
    "urn:schemas-microsoft-com:vml",                                           // 5
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing",  // 6
    "urn:schemas-microsoft-com:office:word",                                   // 7
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main",            // 8
    "http://schemas.microsoft.com/office/word/2006/wordml",                    // 9
    "http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas",      // 10
    "http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing",     // 11
    "http://schemas.microsoft.com/office/word/2010/wordml",                    // 12
    "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup",       // 13
    "http://schemas.microsoft.com/office/word/2010/wordprocessingInk",         // 14
    "http://schemas.microsoft.com/office/word/2010/wordprocessingShape",       // 15
    "w14 wp14",                                                                // 16
    "Ignorable",                                                               // 17
    "left",                                                                    // 18
    "right",                                                                   // 19
    "top",                                                                     // 20
    "bottom",                                                                  // 21
    "header",                                                                  // 22
    "footer",                                                                  // 23
    "gutter",                                                                  // 24
    "num",                                                                     // 25
    "equalWidth",                                                              // 26
    "hanging",                                                                 // 27
    "firstLine",                                                               // 28
    "val",                                                                     // 29
    "center",                                                                  // 30
    "both",                                                                    // 31
    "distribute",                                                              // 32
    "true",                                                                    // 33
    "false",                                                                   // 34
    "on",                                                                      // 35
    "off",                                                                     // 36
    "pos",                                                                     // 37
    "before",                                                                  // 38
    "after",                                                                   // 39
    "line",                                                                    // 40
    "lineRule",                                                                // 41
    "auto",                                                                    // 42
    "exact",                                                                   // 43
    "h",                                                                       // 44
    "w",                                                                       // 45
    "xml:space",                                                               // 46
    "default",                                                                 // 47
    "even",                                                                    // 48
    "continuous",                                                              // 49
    "id",                                                                      // 50
    "preserve",                                                                // 51
    "ascii",                                                                   // 52
    "hAnsi",                                                                   // 53
    "cs",                                                                      // 54
    "eastAsia",                                                                // 55
    "subscript",                                                               // 56
    "superscript",                                                             // 57
    "decimal",                                                                 // 58
    "single",                                                                  // 59
    "double",                                                                  // 60
    "space",                                                                   // 61
    "page",                                                                    // 62
    "hint",                                                                    // 63
    "lang",                                                                    // 64
    "ja-JP",                                                                   // 65
    "zh-TW",                                                                   // 66
    "zh-CN",                                                                   // 67
    "ko-KR",                                                                   // 68
    "name",                                                                    // 69
    "anchor",                                                                  // 70
    "paragraph",                                                               // 71
    "styleId",                                                                 // 72
    "fldCharType",                                                             // 73
    "begin",                                                                   // 74
    "separate",                                                                // 75
    "end",                                                                     // 76
    "leader",                                                                  // 77
    "none",                                                                    // 78
    "hyphen",                                                                  // 79
    "dot",                                                                     // 80
    "heavy",                                                                   // 81
    "middleDot",                                                               // 82
    "underscore",                                                              // 83
    "hAnchor",                                                                 // 84
    "vAnchor",                                                                 // 85
    "lines",                                                                   // 86
    "dropCap",                                                                 // 87
    "drop",                                                                    // 88
    "text",                                                                    // 89
    "wrap",                                                                    // 90
    "around",                                                                  // 91
    "baseline",                                                                // 92
    "continuationSeparator",                                                   // 93
    "separator",                                                               // 94
    "normal",                                                                  // 95
    "customMarkFollows",                                                       // 96
    "sectEnd",                                                                 // 97
    "author",                                                                  // 98
    "initials",                                                                // 99
    "type",                                                                    // 100
    "sz",                                                                      // 101
    "color",                                                                   // 102
    "leftFromText",                                                            // 103
    "rightFromText",                                                           // 104
    "horzAnchor",                                                              // 105
    "vertAnchor",                                                              // 106
    "tblpX",                                                                   // 107
    "tblpY",                                                                   // 108
    "TableGrid",                                                               // 109
    "restart",                                                                 // 110
    "continue",                                                                // 111
    "dxa",                                                                     // 112
    "fixed",                                                                   // 113
    "fill",                                                                    // 114
    "clear",                                                                   // 115
    "margin",                                                                  // 116
    "btLr",                                                                    // 117
    "tbRl",                                                                    // 118
};

// Table 15 names the wrappers that place a drawing in a word-processing text. "anchor" and
// "inline" are the two alternatives for the outer element, and 11 to 15 are the five ways in which
// text flows round an anchored one. Entries 19 to 21 belong to the markup compatibility namespace,
// index 1 of WPMLAttributeValueNames, and nest: the first holds one or more of the second and may
// end with the third. "simplePos" is an element here at 2 and an attribute at 4 of the next table.
const char* const WPSTagNames[25] = {
    "anchor",            // 0
    "inline",            // 1
    "simplePos",         // 2
    "positionH",         // 3
    "positionV",         // 4
    "posOffset",         // 5
    "extent",            // 6
    "docPr",             // 7
    "wgp",               // 8
    "wsp",               // 9
    "effectExtent",      // 10
    "wrapNone",          // 11
    "wrapSquare",        // 12
    "wrapThrough",       // 13
    "wrapTight",         // 14
    "wrapTopAndBottom",  // 15
    "txbx",              // 16
    "txbxContent",       // 17
    "align",             // 18
    "AlternateContent",  // 19
    "Choice",            // 20
    "Fallback",          // 21
    "linkedTxbx",        // 22
    "textOutline",       // 23
    "textFill",          // 24
};

// Table 16 has its own order of sides, which is easy to get wrong: the distances at 0 to 3 go top,
// left, right, bottom, and the short side names at 21 to 24 go left, top, right, bottom. The
// drawing values have the same letters at 106 to 109 as left, right, top, bottom. Entries 28 and
// 29 are prefixes used as text, values for "Requires" at 27, so they have to equal the prefixes
// the document declares. "id" is at 19 and again at 31.
const char* const WPSAttributeValueNames[33] = {
    "distT",           // 0
    "distL",           // 1
    "distR",           // 2
    "distB",           // 3
    "simplePos",       // 4
    "x",               // 5
    "y",               // 6
    "cx",              // 7
    "cy",              // 8
    "relativeHeight",  // 9
    "behindDoc",       // 10
    "locked",          // 11
    "layoutInCell",    // 12
    "allowOverlap",    // 13
    "relativeFrom",    // 14
    "column",          // 15
    "paragraph",       // 16
    "margin",          // 17
    "page",            // 18
    "id",              // 19
    "name",            // 20
    "l",               // 21
    "t",               // 22
    "r",               // 23
    "b",               // 24
    "wrapText",        // 25
    "bothSides",       // 26
    "Requires",        // 27
    "wps",             // 28
    "wpg",             // 29
    "pic",             // 30
    "id",              // 31
    "seq",             // 32
};

// Table 17 mixes several vocabularies. Shapes and their parts come first; the capitalised names
// such as "Anchor", "Row" and "Checked" belong inside "ClientData" at 20, which spreadsheets use
// for notes and form controls; and 41 to 47 are short text formatting tags like those of HTML. The
// prefixes differ accordingly. "imagedata" is at both 4 and 15, and "u" at both 43 and 44, so the
// text of an entry does not lead back to a single index. Names that differ in case, such as
// "Anchor" here and "anchor" in WPSTagNames, are different names.
const char* const VMLTagNames[54] = {
    "group",          // 0
    "rect",           // 1
    "oval",           // 2
    "line",           // 3
    "imagedata",      // 4
    "shape",          // 5
    "roundrect",      // 6
    "arc",            // 7
    "curve",          // 8
    "stroke",         // 9
    "path",           // 10
    "shapetype",      // 11
    "wrap",           // 12
    "textbox",        // 13
    "txbxContent",    // 14
    "imagedata",      // 15
    "fill",           // 16
    "shapelayout",    // 17
    "idmap",          // 18
    "shadow",         // 19
    "ClientData",     // 20
    "MoveWithCells",  // 21
    "SizeWithCells",  // 22
    "Anchor",         // 23
    "AutoFill",       // 24
    "Row",            // 25
    "Column",         // 26
    "Visible",        // 27
    "div",            // 28
    "lock",           // 29
    "font",           // 30
    "MultiLine",      // 31
    "SecretEdit",     // 32
    "Sel",            // 33
    "MultiSel",       // 34
    "SelType",        // 35
    "Page",           // 36
    "LCT",            // 37
    "ListItem",       // 38
    "DropStyle",      // 39
    "Checked",        // 40
    "b",              // 41
    "i",              // 42
    "u",              // 43
    "u",              // 44
    "sub",            // 45
    "sup",            // 46
    "s",              // 47
    "TextHAlign",     // 48
    "TextVAlign",     // 49
    "Inc",            // 50
    "Dx",             // 51
    "AutoLine",       // 52
    "DropLines",      // 53
};

// Table 18 holds attribute names, their values and also pieces of CSS, as VML keeps position and
// size inside one "style" attribute. The names at 2 to 9 belong in that text and need a colon and
// a semicolon from the writer, while 111 is a complete declaration with its colon included. The
// letters at 27 to 31 are path commands: "x" at 30 closes a figure, but "x" at 16 stands next to
// "y" among the values for "flip". "edit" at 92 and "Edit" at 98 differ in case alone; the second
// is one of the control types after "ObjectType".
const char* const VMLAttributeValueNames[115] = {
    "position",                          // 0
    "absolute",                          // 1
    "margin-left",                       // 2
    "margin-top",                        // 3
    "height",                            // 4
    "width",                             // 5
    "mso-position-horizontal",           // 6
    "mso-position-vertical",             // 7
    "mso-position-horizontal-relative",  // 8
    "mso-position-vertical-relative",    // 9
    "id",                                // 10
    "style",                             // 11
    "face",                              // 12
    "size",                              // 13
    "flip",                              // 14
    "rotation",                          // 15
    "x",                                 // 16
    "y",                                 // 17
    "xy",                                // 18
    "yx",                                // 19
    "left",                              // 20
    "top",                               // 21
    "margin",                            // 22
    "coordorigin",                       // 23
    "coordsize",                         // 24
    "from",                              // 25
    "to",                                // 26
    "m",                                 // 27
    "l",                                 // 28
    "c",                                 // 29
    "x",                                 // 30
    "e",                                 // 31
    "spt",                               // 32
    "joinstyle",                         // 33
    "miter",                             // 34
    "gradientshapeok",                   // 35
    "connecttype",                       // 36
    "t",                                 // 37
    "f",                                 // 38
    "path",                              // 39
    "r",                                 // 40
    "anchorx",                           // 41
    "anchory",                           // 42
    "type",                              // 43
    "none",                              // 44
    "square",                            // 45
    "through",                           // 46
    "tight",                             // 47
    "topAndBottom",                      // 48
    "linestyle",                         // 49
    "single",                            // 50
    "double",                            // 51
    "thickThin",                         // 52
    "thinThick",                         // 53
    "thickBetweenThin",                  // 54
    "dashstyle",                         // 55
    "longdash",                          // 56
    "shortdash",                         // 57
    "longdashdotdot",                    // 58
    "largerdashdot",                     // 59
    "dot",                               // 60
    "strokecolor",                       // 61
    "fillcolor",                         // 62
    "strokeweight",                      // 63
    "inset",                             // 64
    "color2",                            // 65
    "rotate",                            // 66
    "angle",                             // 67
    "focus",                             // 68
    "gradient",                          // 69
    "gradientRadial",                    // 70
    "static",                            // 71
    "layout-flow",                       // 72
    "vertical",                          // 73
    "mso-layout-flow-alt",               // 74
    "bottom-to-top",                     // 75
    "mso-next-textbox",                  // 76
    "focusposition",                     // 77
    "stroked",                           // 78
    "filled",                            // 79
    "mso-fit-textto-shape",              // 80
    "z-index",                           // 81
    "center",                            // 82
    "right",                             // 83
    "inside",                            // 84
    "outside",                           // 85
    "bottom",                            // 86
    "page",                              // 87
    "column",                            // 88
    "shadow",                            // 89
    "on",                                // 90
    "ext",                               // 91
    "edit",                              // 92
    "data",                              // 93
    "color",                             // 94
    "obscured",                          // 95
    "ObjectType",                        // 96
    "Note",                              // 97
    "Edit",                              // 98
    "Button",                            // 99
    "Checkbox",                          // 100
    "Radio",                             // 101
    "Drop",                              // 102
    "List",                              // 103
    "rect",                              // 104
    "visibility",                        // 105
    "hidden",                            // 106
    "insetmode",                         // 107
    "auto",                              // 108
    "black",                             // 109
    "mso-direction-alt",                 // 110
    "text-align:left",                   // 111
    "False",                             // 112
    "aspectratio",                       // 113
    "weight",                            // 114
};

// Table 19 holds spreadsheet elements from several parts: workbook, sheets, comments, styles and
// shared strings. Most collections stand directly before their member, as "fonts" at 30 and "font"
// at 31, but "numFmt" at 67 comes before "numFmts" at 69 with "name" between them, so the member
// is not reliably the next index. A font's name is "rFont" at 35 inside a rich text run and "name"
// at 68 in the style sheet. "color" is at 44 and, after the border sides, again at 57. Single
// letters are full names here, as "c" for a cell and "v" for its value.
const char* const EXCELTagNames[76] = {
    "xml",            // 0
    "workbook",       // 1
    "worksheet",      // 2
    "fileVersion",    // 3
    "workbookPr",     // 4
    "bookViews",      // 5
    "workbookView",   // 6
    "sheets",         // 7
    "sheet",          // 8
    "authors",        // 9
    "author",         // 10
    "commentList",    // 11
    "comment",        // 12
    "dimension",      // 13
    "sheetViews",     // 14
    "sheetView",      // 15
    "sheetFormatPr",  // 16
    "sheetData",      // 17
    "row",            // 18
    "c",              // 19
    "cols",           // 20
    "col",            // 21
    "is",             // 22
    "t",              // 23
    "pageMargins",    // 24
    "pageSetup",      // 25
    "headerFooter",   // 26
    "legacyDrawing",  // 27
    "drawing",        // 28
    "styleSheet",     // 29
    "fonts",          // 30
    "font",           // 31
    "r",              // 32
    "rPr",            // 33
    "sz",             // 34
    "rFont",          // 35
    "charset",        // 36
    "b",              // 37
    "i",              // 38
    "strike",         // 39
    "u",              // 40
    "vertAlign",      // 41
    "outline",        // 42
    "shadow",         // 43
    "color",          // 44
    "fills",          // 45
    "fill",           // 46
    "patternFill",    // 47
    "fgColor",        // 48
    "xf",             // 49
    "borders",        // 50
    "border",         // 51
    "left",           // 52
    "right",          // 53
    "top",            // 54
    "bottom",         // 55
    "diagonal",       // 56
    "color",          // 57
    "cellStyleXfs",   // 58
    "cellXfs",        // 59
    "cellStyles",     // 60
    "cellStyle",      // 61
    "mergeCells",     // 62
    "mergeCell",      // 63
    "alignment",      // 64
    "text",           // 65
    "v",              // 66
    "numFmt",         // 67
    "name",           // 68
    "numFmts",        // 69
    "f",              // 70
    "si",             // 71
    "sst",            // 72
    "picture",        // 73
    "oddHeader",      // 74
    "oddFooter",      // 75
};

// Table 20 gives six words two positions each: "name" at 10 and 66, "authorId" at 13 and 70, "s"
// at 20 and 63, "top" at 23 and 47, "bottom" at 24 and 48, and "numFmtId" at 49 and 71. Either
// index yields the same text, but both have to remain, since removing one shifts the entries
// behind it. The sides at 21 to 24 stand with the page margins, and 46 to 48 with cell alignment.
// The flags that switch on parts of a cell format are at 55 to 57, with "applyNumberFormat" apart
// at 74.
const char* const EXCELAttributeValueNames[78] = {
    "xmlns",                                                                // 0
    "urn:schemas-microsoft-com:office:excel",                               // 1
    "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing",  // 2
    "sheetId",                                                              // 3
    "appName",                                                              // 4
    "xl",                                                                   // 5
    "xWindow",                                                              // 6
    "yWindow",                                                              // 7
    "windowWidth",                                                          // 8
    "windowHeight",                                                         // 9
    "name",                                                                 // 10
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main",            // 11
    "ref",                                                                  // 12
    "authorId",                                                             // 13
    "workbookViewId",                                                       // 14
    "defaultRowHeight",                                                     // 15
    "r",                                                                    // 16
    "ht",                                                                   // 17
    "customHeight",                                                         // 18
    "t",                                                                    // 19
    "s",                                                                    // 20
    "left",                                                                 // 21
    "right",                                                                // 22
    "top",                                                                  // 23
    "bottom",                                                               // 24
    "header",                                                               // 25
    "footer",                                                               // 26
    "orientation",                                                          // 27
    "portrait",                                                             // 28
    "paperSize",                                                            // 29
    "differentOddEven",                                                     // 30
    "min",                                                                  // 31
    "max",                                                                  // 32
    "width",                                                                // 33
    "customWidth",                                                          // 34
    "count",                                                                // 35
    "val",                                                                  // 36
    "single",                                                               // 37
    "double",                                                               // 38
    "subscript",                                                            // 39
    "superscript",                                                          // 40
    "rgb",                                                                  // 41
    "patternType",                                                          // 42
    "solid",                                                                // 43
    "none",                                                                 // 44
    "gray125",                                                              // 45
    "center",                                                               // 46
    "top",                                                                  // 47
    "bottom",                                                               // 48
    "numFmtId",                                                             // 49
    "fontId",                                                               // 50
    "fillId",                                                               // 51
    "borderId",                                                             // 52
    "xfId",                                                                 // 53
    "builtinId",                                                            // 54
    "applyAlignment",                                                       // 55
    "applyFill",                                                            // 56
    "applyBorder",                                                          // 57
    "horizontal",                                                           // 58
    "vertical",                                                             // 59
    "wrapText",                                                             // 60
    "textRotation",                                                         // 61
    "indent",                                                               // 62
    "s",                                                                    // 63
    "style",                                                                // 64
    "medium",                                                               // 65
    "name",                                                                 // 66
    "Normal",                                                               // 67
    "space",                                                                // 68
    "preserve",                                                             // 69
    "authorId",                                                             // 70
    "numFmtId",                                                             // 71
    "formatCode",                                                           // 72
    "uniqueCount",                                                          // 73
    "applyNumberFormat",                                                    // 74
    "lastEdited",                                                           // 75
    "lowestEdited",                                                         // 76
    "rupBuild",                                                             // 77
};

}  // namespace ooxml_keywords

namespace ooxml_keywords {

namespace {
// Joins a table with its length, because an array passed as a pointer no longer knows its size.
// Tables of different lengths can then stand together in kTables.
struct TableEntry {
    // Borrowed from one of the arrays above, which live as long as the program; nothing is copied
    // or freed.
    const char* const* entries;
    // Signed like the index arguments of Lookup and LookupView, so that comparing the two does not
    // turn a negative index into a huge one.
    long count;
};

// Takes the array by reference, which lets the compiler deduce N from the declaration. The length
// thus cannot drift from the table: DrawingTagName yields 140 without the number being repeated. A
// bare pointer does not match the parameter and fails to compile.
template <std::size_t N>
constexpr TableEntry Entry(const char* const (&table)[N]) {
    // The count is the declared size, not the number of words written between the braces. An array
    // declared longer than its list is filled up with null pointers, and those are counted too,
    // which is why LookupView tests entries for null. A list longer than the declaration does not
    // compile.
    return TableEntry{table, static_cast<long>(N)};
}

// The order here is the numbering that callers use: table n is element n - 1, so WPMLTagNames, the
// thirteenth, is table 13. A new table has to go at the end with its constant in xmltable; one put
// in the middle would silently renumber those after it. The elements are constant expressions, so
// the array is ready before any run-time initialisation and can be used from other static
// initialisers.
const TableEntry kTables[] = {
    Entry(DrawingTagName),
    Entry(DrawingAttributeValueName),
    Entry(PMLTagNames),
    Entry(PMLTagAttributeValue),
    Entry(AppPropTagName),
    Entry(AppPropAttributeValuesName),
    Entry(DocumentCorePropTagNames),
    Entry(DocumentCorePropAttributeValueNames),
    Entry(RMLTagNames),
    Entry(RMLAttributeValueNames),
    Entry(ContentTypesTagNames),
    Entry(ContentTypesAttributeValueNames),
    Entry(WPMLTagNames),
    Entry(WPMLAttributeValueNames),
    Entry(WPSTagNames),
    Entry(WPSAttributeValueNames),
    Entry(VMLTagNames),
    Entry(VMLAttributeValueNames),
    Entry(EXCELTagNames),
    Entry(EXCELAttributeValueNames),
};
// Fails the build when a table is added without raising LastWithEntries, or the reverse, and so
// keeps the bounds tests below within the array. It compares counts only: two tables exchanged in
// the list still pass, and every lookup in them would return words of the other.
static_assert(sizeof(kTables) / sizeof(kTables[0]) == xmltable::LastWithEntries);
}  // namespace

// Sorts a table number into three cases and reports the case through *count: -1 for a number
// outside the range, 0 for a reserved number without entries, and the length for a real table. The
// first two return null, so a caller that needs to tell them apart has to look at the count. count
// may be null when the length is of no interest. The array returned is shared and constant, and
// the caller does not free it.
const char* const* Table(long table, long* count) {
    // Rejects numbers on both sides of the whole range, reserved ones included. It has to come
    // before the next test, which looks at the upper limit alone and would report a number beyond
    // LastReserved as a known but empty table.
    if (table < xmltable::First || table > xmltable::LastReserved) {
        if (count) *count = -1;
        return nullptr;
    }
    // Reserved numbers are valid but have no element in kTables, so they have to leave before the
    // array is read. With 20 tables, number 21 would read past its end.
    if (table > xmltable::LastWithEntries) {
        if (count) *count = 0;
        return nullptr;
    }
    // Numbers start at 1 and elements at 0: table 11 is read from element 10,
    // ContentTypesTagNames. LookupView subtracts xmltable::First instead, so the two functions
    // agree on a table only while First is 1. Changing First means changing this subtraction as
    // well.
    const TableEntry& e = kTables[table - 1];
    if (count) *count = e.count;
    return e.entries;
}

// Returns the word as a C string, or null when either number does not lead to an entry. Null
// covers an unknown table, a reserved one and an index out of bounds alike; Table tells the first
// two apart. The pointer refers to a string literal, so it stays valid and must not be freed or
// written to.
const char* Lookup(long table, long index) {
    long count = 0;
    // Table does the range checks on the number and sets count in every case, so the test below
    // does not depend on the initial 0.
    const char* const* entries = Table(table, &count);
    // The last valid index is count - 1: for DrawingTagName 139 gives "oneCellAnchor" and 140
    // gives null. A null table is rejected by the pointer, before its count of 0 or -1 matters.
    if (!entries || index < 0 || index >= count) return nullptr;
    return entries[index];
}

// Gives the same words as Lookup, but with the length already known, so a writer can append them
// without measuring. An invalid table or index gives an empty view where Lookup gives null. The
// view points at the string literal, not into the cache, so it can be kept after the call, and as
// it spans the whole literal a terminator follows its last character.
std::string_view LookupView(long table, long index) {
    // Every entry's length, measured once: the writers look a keyword up
    // for each tag and attribute they write.
    static const std::vector<std::vector<std::string_view>> views = [] {
        // One inner vector for each table, created empty at once, so that all[t] exists when the
        // loop fills it. The outer position is the element number in kTables, the same numbering
        // that the lookup below uses.
        std::vector<std::vector<std::string_view>> all(std::size(kTables));
        for (std::size_t t = 0; t < std::size(kTables); t++) {
            // Null entries are pushed too, not skipped, because a skipped one would move the words
            // behind it to lower indexes. Each inner vector therefore ends up exactly as long as
            // its table, and the 20 tables give 1191 views together.
            for (long i = 0; i < kTables[t].count; i++) {
                const char* entry = kTables[t].entries[i];
                // Building a view from a null pointer is undefined, as it would measure the string
                // through that pointer, so a null entry becomes an empty view.
                all[t].push_back(entry ? std::string_view(entry) : std::string_view());
            }
        }
        // The finished cache moves into the static, and the lambda does not run again. The
        // language makes this first initialisation safe against several threads arriving together,
        // and later calls just read it. The first call pays for all tables, even if its own
        // numbers turn out to be invalid, because the static stands ahead of the range tests.
        return all;
    }();
    // Stops at LastWithEntries, not at LastReserved, since the cache has no row for reserved
    // numbers. Unknown and reserved tables thus look the same here; a caller that needs the
    // difference has to ask Table.
    if (table < xmltable::First || table > xmltable::LastWithEntries) return {};
    // A reference, so the row is not copied at each lookup. The subtraction cannot go below zero
    // after the test above, which makes the cast to an unsigned type harmless.
    const std::vector<std::string_view>& entries = views[static_cast<std::size_t>(table - xmltable::First)];
    // The bound comes from the cached row, whose size equals the table's count, so the same
    // indexes are valid as in Lookup. In the nine entries of DocumentCorePropAttributeValueNames,
    // index 8 is the last one and 9 gives an empty view.
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return {};
    return entries[static_cast<std::size_t>(index)];
}

}  // namespace ooxml_keywords
