// The package services of the workbook: the word-processing writer's small
// part helpers (text to a fork, resources, Override entries, relationships)
// are shared, and the spreadsheet's own content and relationship types are
// named here.
#pragma once

#include "ooxml/PackageParts.h"

namespace xlsx_parts {

using package_parts::AddOverride;
using package_parts::AddRelationship;
using package_parts::CopyResource;
using package_parts::kRelationshipsEnd;
using package_parts::kRelationshipsStart;
using package_parts::WriteText;

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r";

// Content types (ContentTypesAttributeValueNames).
constexpr long kExtendedPropertiesType = package_parts::kExtendedPropertiesType;
constexpr long kCorePropertiesType = package_parts::kCorePropertiesType;
constexpr long kThemeType = package_parts::kThemeType;
constexpr long kWorkbookType = 34;
constexpr long kStylesType = 35;
constexpr long kWorksheetType = 36;
constexpr long kSharedStringsType = 38;

// Relationship types (RMLAttributeValueNames).
constexpr long kCorePropertiesRelationship = package_parts::kCorePropertiesRelationship;
constexpr long kExtendedPropertiesRelationship = package_parts::kExtendedPropertiesRelationship;
constexpr long kThemeRelationship = package_parts::kThemeRelationship;
constexpr long kOfficeDocumentRelationship = package_parts::kOfficeDocumentRelationship;
constexpr long kStylesRelationship = package_parts::kStylesRelationship;
constexpr long kWorksheetRelationship = 30;
constexpr long kSharedStringsRelationship = 34;

}  // namespace xlsx_parts
