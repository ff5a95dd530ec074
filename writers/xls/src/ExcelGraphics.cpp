// The shapes a cell holds as shapes of the sheet's drawing: a picture's
// nested groups kept as groups, each framed by the bounds of what it draws,
// its members placed within it in the page's coordinates.
#include <algorithm>
#include <cmath>
#include <new>

#include "CellText.h"
#include "ExcelAnchors.h"
#include "ExcelWorkBook.h"
#include "compound/GroupWalk.h"
#include "compound/ModelShape.h"
#include "officemodel/CCell.h"
#include "officemodel/CDocument.h"
#include "officemodel/CPage.h"
#include "officemodel/CShape.h"
#include "officemodel/CTable.h"
#include "officemodel/CText.h"
#include "officemodel/PictureFrame.h"

namespace xls {
namespace {

// The sheet's default column (DEFCOLWIDTH's 8 characters) and row (255
// twips), in points.
constexpr double kDefaultColumnPoints = 48, kDefaultRowPoints = 12.75;
// Persist flags: group, child, has anchor, has shape type; a line's flips.
constexpr uint32_t kGroupFlag = 0x1, kChildFlag = 0x2, kHaveAnchor = 0x200, kHaveSpt = 0x800;
constexpr uint32_t kFlipV = 0x80, kFlipBoth = 0xC0;

// The OBJ object type of a picture-container shape kind.
uint16_t ObjectType(uint16_t kind) {
    switch (kind) {
        case 1:
            return 1;  // line
        case 2:
            return 2;  // rectangle
        case 4:
            return 3;  // oval
        case 5:
            return 4;  // arc
        case 6:
            return 9;  // polygon
        case 9:
        case 18:
            return 8;  // picture
        case 10:
        case 17:
            return 6;  // text
        default:
            return 0;
    }
}

// The anchor point of a page point: the sheet cell that holds it and the
// offset in 1/1024 of its width and 1/256 of its height.
void AnchorPoint(const SheetGeometry& geometry, double x, double y, uint16_t* column, uint16_t* dx,
                 uint16_t* row, uint16_t* dy) {
    int64_t c = 0, r = 0;
    double ox = 0, oy = 0;
    geometry.Column(x, &c, &ox);
    geometry.Row(y, &r, &oy);
    auto fraction = [](double offset, double extent, double units) {
        return extent > 0 ? static_cast<uint16_t>(std::clamp(offset * units / extent, 0.0, units - 1)) : 0;
    };
    *column = static_cast<uint16_t>(std::clamp<int64_t>(c, 0, kMaxColumns - 1));
    *row = static_cast<uint16_t>(std::clamp<int64_t>(r, 0, kMaxRows - 1));
    *dx = fraction(ox, geometry.ColumnExtent(c), 1024);
    *dy = fraction(oy, geometry.RowExtent(r), 256);
}

void ReleaseGroups(const CGroupList& groups, host_sel::callback_t host,
                   compound::art::PictureStore& pictures) {
    for (unsigned g = 0; g < groups.GetGroupCount(); ++g) {
        const CGroup* group = groups.GetIndexGroup(g);
        for (unsigned k = 0; group != nullptr && k < group->shapes.GetShapeCount(); ++k)
            if (const CShape* shape = group->shapes.GetIndexShape(k))
                compound::art::ReleasePictures(compound::art::SourceOf(*shape), host, pictures);
    }
}

// A page length in the eighths of a point that group frames and child
// anchors count.
int32_t Eighths(double points) {
    return static_cast<int32_t>(std::clamp(std::trunc(points * 8), -2.0e9, 2.0e9));
}

}  // namespace

SheetGeometry TableGeometry(const CTable& table, uint32_t baseRow) {
    SheetGeometry geometry;
    geometry.SetColumns(&table);
    geometry.defaultColumn = kDefaultColumnPoints;
    geometry.AddTableRows(table, baseRow, kDefaultRowPoints);
    return geometry;
}

std::array<uint16_t, 8> Anchor(const SheetGeometry& geometry, double top, double left, double bottom,
                               double right) {
    std::array<uint16_t, 8> a{};
    AnchorPoint(geometry, left, top, &a[0], &a[1], &a[2], &a[3]);
    AnchorPoint(geometry, right, bottom, &a[4], &a[5], &a[6], &a[7]);
    return a;
}

// One picture of a cell through the shared walk: its group and the groups
// within it become groups of the sheet's drawing (none on a sheet of
// pictures only, whose shapes stand alone); the picture's frame is no
// drawing.
class GraphicsWalk : public compound::art::ShapeVisitor {
  public:
    GraphicsWalk(CEWorkBook& book, const CShapeList& shapes, const SheetGeometry& geometry,
                 std::vector<PlannedShape>& out)
        : book_(book), shapes_(shapes), geometry_(geometry), out_(out) {}

    int64_t Members(size_t index) const override {
        const CShape* shape = shapes_.GetIndexShape(static_cast<unsigned>(index));
        if (shape == nullptr || !shape->IsGroup() || book_.imagesOnly_) return -1;
        return std::max<int64_t>(shape->header.MemberCount(), 0);
    }

    long VisitShape(size_t index) override {
        CShape* shape = shapes_.GetIndexShape(static_cast<unsigned>(index));
        if (shape == nullptr || shape->IsGroup() || IsPictureFrame(shapes_, static_cast<unsigned>(index)))
            return 0;
        const size_t before = out_.size();
        if (long err = book_.PlanShape(*shape, geometry_, out_); err != 0) return err;
        if (out_.size() > before && !open_.empty()) {
            out_.back().flags |= kChildFlag;
            out_.back().child = true;
        }
        return 0;
    }

    long OpenGroup(size_t) override {
        open_.push_back(out_.size());
        PlannedShape group;
        group.group = true;
        group.child = open_.size() > 1;
        group.flags = kGroupFlag | kHaveAnchor | (group.child ? kChildFlag : 0);
        out_.push_back(std::move(group));
        return 0;
    }

    // A group takes the bounds of its members; one left with none is
    // dropped.
    long CloseGroup(size_t) override {
        const size_t at = open_.back();
        open_.pop_back();
        const size_t end = out_.size();
        if (end == at + 1) {
            out_.pop_back();
            return 0;
        }
        std::array<double, 4> b = out_[at + 1].page;
        for (size_t k = at + 2; k < end; ++k) {
            const std::array<double, 4>& p = out_[k].page;
            b = {std::min(b[0], p[0]), std::min(b[1], p[1]), std::max(b[2], p[2]), std::max(b[3], p[3])};
        }
        PlannedShape& group = out_[at];
        group.page = b;
        group.rect = {Eighths(b[1]), Eighths(b[0]), Eighths(b[3]), Eighths(b[2])};
        group.anchor = Anchor(geometry_, b[0], b[1], b[2], b[3]);
        group.descendants = static_cast<uint32_t>(end - at - 1);
        return 0;
    }

  private:
    CEWorkBook& book_;
    const CShapeList& shapes_;
    const SheetGeometry& geometry_;
    std::vector<PlannedShape>& out_;
    std::vector<size_t> open_;  // where each open group stands in out_
};

long CEWorkBook::PlanGraphics(const CCell& cell, const CTable& table, PlannedSheet& sheet, uint32_t baseRow) {
    const SheetGeometry geometry = TableGeometry(table, baseRow);
    const CGroupList& groups = cell.content.graphics.groups;
    for (unsigned g = 0; g < groups.GetGroupCount(); ++g) {
        const CGroup* group = groups.GetIndexGroup(g);
        if (group == nullptr) continue;
        GraphicsWalk walk(*this, group->shapes, geometry, sheet.art.shapes);
        if (long err = compound::art::WalkShapes(walk, 0, group->shapes.GetShapeCount()); err != 0)
            return err;
    }
    return 0;
}

long CEWorkBook::PlanShape(CShape& shape, const SheetGeometry& geometry, std::vector<PlannedShape>& out) {
    const compound::art::ShapeSource source = compound::art::SourceOf(shape);
    PlannedShape planned;
    int orientation = 0;
    if (long err = compound::art::BuildShapeProperties(source, {}, document_->m_wrapper.GetCallback(),
                                                       pictures_, planned.properties, &orientation);
        err != 0)
        return err;
    compound::art::ReleasePictures(source, document_->m_wrapper.GetCallback(), pictures_);
    const uint16_t kind = shape.GetKind();
    planned.type = compound::art::GetShapeType(kind);
    planned.objectType = ObjectType(kind);
    planned.flags = kHaveSpt | kHaveAnchor;
    if (kind == shape_kind::kLine) planned.flags |= shape.header.kind_parameter == 1 ? kFlipV : kFlipBoth;
    // A text box's text: taken from the model, which then no longer holds
    // it, and released here.
    CText text;
    if (kind == shape_kind::kTextBox2 && shape.TakeTextBoxText(&text)) {
        long err = 0;
        planned.textBox = true;
        planned.text.text = ShownText(document_, text, &err);
        long disposed = text.DisposeText();
        if (err == 0) err = disposed;
        if (err != 0) return err;
    }
    const afs_pci_shape_header& h = shape.header;
    planned.anchor = Anchor(geometry, h.Top(), h.Left(), h.Bottom(), h.Right());
    planned.page = {std::min(h.Top(), h.Bottom()), std::min(h.Left(), h.Right()),
                    std::max(h.Top(), h.Bottom()), std::max(h.Left(), h.Right())};
    planned.rect = {Eighths(planned.page[1]), Eighths(planned.page[0]), Eighths(planned.page[3]),
                    Eighths(planned.page[2])};
    out.push_back(std::move(planned));
    return 0;
}

CEWorkBook::~CEWorkBook() {
    try {
        ReleasePictures();
    } catch (const std::bad_alloc&) {
        // A file the store could not list stays on the disk; nothing else.
    }
}

void CEWorkBook::ReleasePictures() {
    const host_sel::callback_t host = document_->m_wrapper.GetCallback();
    for (unsigned i = 0; i < document_->m_pages.GetPageCount(); ++i) {
        const CPage* page = document_->m_pages.GetIndexPage(i);
        if (page == nullptr) continue;
        ReleaseGroups(page->m_graphics.groups, host, pictures_);
        for (unsigned t = 0; t < page->m_tables.GetTableCount(); ++t) {
            const CTable* table = page->m_tables.GetIndexTable(t);
            for (unsigned c = 0; table != nullptr && c < table->cells.GetNumOfCells(); ++c)
                if (const CCell* cell = table->cells.GetIndexCell(c))
                    ReleaseGroups(cell->content.graphics.groups, host, pictures_);
        }
    }
}

}  // namespace xls
