/*
 * Turns the columns of a classic grid or an advanced grid view into a printed listing. Each
 * overload reads the columns into ListingColumn records and hands them, with the data set, to the
 * common MontaListagem. That routine adds a bold heading in the column-header band and a bound
 * text in the detail band for each column. Columns go left to right after the rightmost heading
 * with a fixed gap. A column past the band's width first turns the page to landscape, which also
 * shifts the footer texts, and is dropped if it still does not fit.
 */
#include "framework/C_Listagem5.h"

#include <algorithm>
#include <initializer_list>

#include <QtGui/QFont>

#include "toolkit/cxgridtableview.h"
#include "toolkit/dbgrid.h"

namespace virno::framework {

namespace {

constexpr int kFirstColumnLeft = 1;
constexpr int kColumnGap = 10;

bool isNumeric(db::FieldKind kind) {
    return kind == db::FieldKind::Integer || kind == db::FieldKind::Float;
}

// A column without a resolved field yields no kind, which ListingAlignment turns into left
// alignment.
std::optional<db::FieldKind> kindOf(const db::Field* field) {
    if (field == nullptr) return std::nullopt;
    return field->kind();
}

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

Qt::Alignment ListingAlignment(GridKind kind, std::optional<db::FieldKind> fieldKind) {
    if (!fieldKind) return Qt::AlignLeft;
    // Numbers align right from every grid kind; a Text field aligns right from a table view but
    // left from a classic grid.
    if (isNumeric(*fieldKind)) return Qt::AlignRight;
    // The advanced grid's views align texts and dates right as well, and the listing follows.
    const bool advanced = kind != GridKind::Classic;
    const bool textOrDate =
        *fieldKind == db::FieldKind::Text || *fieldKind == db::FieldKind::DateTime;
    return advanced && textOrDate ? Qt::AlignRight : Qt::AlignLeft;
}

TF_Listagem5::TF_Listagem5() {
    AdjustBaseLayout();
    // Headings 16 high at top 2 fill the 20-pixel header band; texts 15 high at top 1 fill the
    // 17-pixel detail band.
    ColumnHeaderBand1 = &addBand(report::BandKind::ColumnHeader, "ColumnHeaderBand1", 20);
    ColumnHeaderBand1->setBackground(QColor(Qt::lightGray));
    DetailBand1 = &addBand(report::BandKind::Detail, "DetailBand1", 17);
    DetailBand1->setBackground(QColor(Qt::white));
}

void TF_Listagem5::AdjustBaseLayout() {
    QRBand2->setHeight(66);
    QRImage1->setFrame({4, 2, 145, 61});
    QRLabel1->frame().top = 40;
    QRShape2->frame().top = 61;
    QRShape2->setEnabled(false);

    QRBand4->frame().top = true;
    ShapeRodape->setEnabled(false);
    for (report::Item* item :
         std::initializer_list<report::Item*>{QRLabel4, QRLabel5, QRSysData1, QRLabel6, QRSysData2})
        item->frame().top = 4;
    // These are the portrait positions that TurnToLandscape moves by kDeslocamentoPaisagem:
    // QRLabel5 goes from 393 to 721 and QRSysData1 from 451 to 779.
    QRLabel5->frame().left = 393;
    QRSysData1->frame().left = 451;
}

void TF_Listagem5::MontaListagem(toolkit::TDBGrid* grid) {
    // A null grid still goes through the common path, which sets a null data set and builds
    // nothing.
    if (grid == nullptr) return MontaListagem(GridKind::Classic, nullptr, {});
    std::vector<ListingColumn> columns;
    const toolkit::TDBGridColumns& gridColumns = grid->Columns();
    // Columns are taken in grid order, hidden ones included; the common path decides which to
    // skip.
    for (int index = 0; index < gridColumns.Count(); ++index) {
        const toolkit::TColumn* column = gridColumns[index];
        columns.push_back({column->Title().Caption(), column->FieldName(), column->Width(),
                           column->Visible(), kindOf(column->Field())});
    }
    MontaListagem(GridKind::Classic, grid->DataSet(), columns);
}

namespace {

// The columns of an advanced grid's view, as the listing needs them.
std::vector<ListingColumn> ViewColumns(const toolkit::TcxGridDBTableView& view) {
    std::vector<ListingColumn> columns;
    for (const toolkit::TcxGridDBColumn* column : view.Columns())
        columns.push_back({column->Caption(), column->FieldName(), column->Width(),
                           column->Visible(), kindOf(column->Field())});
    return columns;
}

}  // namespace

void TF_Listagem5::MontaListagem(toolkit::TcxGridDBTableView* view) {
    if (view == nullptr) return MontaListagem(GridKind::TableView, nullptr, {});
    MontaListagem(GridKind::TableView, view->DataSet(), ViewColumns(*view));
}

void TF_Listagem5::MontaListagem(toolkit::TcxGridDBBandedTableView* view) {
    if (view == nullptr) return MontaListagem(GridKind::BandedTableView, nullptr, {});
    MontaListagem(GridKind::BandedTableView, view->DataSet(), ViewColumns(*view));
}

void TF_Listagem5::MontaListagem(GridKind kind, db::Query* dataSet,
                                 const std::vector<ListingColumn>& columns) {
    setDataSet(dataSet);
    // The report's data set is checked after it is set, so a null set leaves both bands empty.
    if (this->dataSet() == nullptr) return;
    for (const ListingColumn& column : columns) {
        // The classic grid and the table view print their hidden columns too; only the banded
        // view leaves them out.
        if (kind == GridKind::BandedTableView && !column.visible) continue;
        AddColumn(kind, dataSet, column);
    }
}

int TF_Listagem5::NextColumnLeft() const {
    // Starting below zero makes an empty header band yield kFirstColumnLeft; otherwise a rightmost
    // heading ending at 81 puts the next column at 91.
    int right = -1;
    for (const auto& item : ColumnHeaderBand1->items())
        right = std::max(right, item->frame().right());
    return right < 0 ? kFirstColumnLeft : right + kColumnGap;
}

void TF_Listagem5::AddColumn(GridKind kind, db::Query* dataSet, const ListingColumn& column) {
    const Qt::Alignment alignment = ListingAlignment(kind, column.fieldKind);
    // The counter rises even for a column that is later dropped, so names can skip: if the third
    // is dropped, the next is QRLabelColuna4.
    const std::string number = std::to_string(++columnsAdded_);
    const int left = NextColumnLeft();

    auto& heading = ColumnHeaderBand1->add<report::Label>("QRLabelColuna" + number);
    heading.setAutoSize(false);
    heading.setCaption(fromUtf8(column.title));
    heading.setFrame({left, 2, column.width, 16});
    QFont bold = font();
    bold.setBold(true);
    heading.setFont(bold);
    heading.setAlignment(alignment);
    heading.setTransparent(true);

    auto& text = DetailBand1->add<report::DataText>("QRDBTextColuna" + number);
    text.setAutoSize(false);
    text.setDataSet(dataSet);
    text.setDataField(column.fieldName);
    // A column bound to no field of the data set prints blank, as the grid shows it.
    text.setBlankWithoutField(true);
    text.setFrame({left, 1, column.width, 15});
    text.setAlignment(alignment);

    // The detail text is checked because its frame shares the heading's left and width.
    const auto overflows = [&] { return text.frame().right() > DetailBand1->width(); };
    // Only a portrait page turns, so this happens at most once; the second check uses the band's
    // width as it stands after the turn.
    if (overflows() && pageSetup().orientation() == report::Orientation::Portrait)
        TurnToLandscape();
    if (overflows()) {
        // Too wide even across a landscape page: the column is left out, the next may fit.
        ColumnHeaderBand1->remove(heading);
        DetailBand1->remove(text);
    }
}

void TF_Listagem5::TurnToLandscape() {
    pageSetup().setOrientation(report::Orientation::Landscape);
    // Only the footer's right-hand texts move; the column items keep their lefts.
    for (report::Item* item :
         std::initializer_list<report::Item*>{QRLabel5, QRSysData1, QRLabel6, QRSysData2})
        item->frame().left += kDeslocamentoPaisagem;
}

}  // namespace virno::framework
