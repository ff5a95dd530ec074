// The package services of the workbook: the word-processing writer's small
// part helpers (text to a fork, resources, Override entries, relationships)
// are shared, and the spreadsheet's own content and relationship types are
// named here.
#pragma once

#include "WordPackageParts.h"

namespace xlsx_parts {

using word_parts::AddOverride;
using word_parts::AddRelationship;
using word_parts::CopyResource;
using word_parts::kRelationshipsEnd;
using word_parts::kRelationshipsStart;
using word_parts::WriteText;

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r";

// Content types (ContentTypesAttributeValueNames).
constexpr long kExtendedPropertiesType = word_parts::kExtendedPropertiesType;
constexpr long kCorePropertiesType = word_parts::kCorePropertiesType;
constexpr long kThemeType = word_parts::kThemeType;
constexpr long kWorkbookType = 34;
constexpr long kStylesType = 35;
constexpr long kWorksheetType = 36;
constexpr long kSharedStringsType = 38;

// Relationship types (RMLAttributeValueNames).
constexpr long kCorePropertiesRelationship = word_parts::kCorePropertiesRelationship;
constexpr long kExtendedPropertiesRelationship = word_parts::kExtendedPropertiesRelationship;
constexpr long kThemeRelationship = word_parts::kThemeRelationship;
constexpr long kOfficeDocumentRelationship = word_parts::kOfficeDocumentRelationship;
constexpr long kStylesRelationship = word_parts::kStylesRelationship;
constexpr long kWorksheetRelationship = 30;
constexpr long kSharedStringsRelationship = 34;

}  // namespace xlsx_parts
