#pragma once

// A plain columnar listing of what a grid shows: one bold heading and one data field per column
// of the grid, left to right at the grid's column widths, on the common report layout. The page
// turns to landscape when the columns do not fit across a portrait page.

#include <optional>
#include <string>
#include <vector>

#include "db/query.h"
#include "framework/C_Relatorio_Default5.h"
#include "report/data_text.h"

namespace virno::toolkit {
class TDBGrid;
class TcxGridDBTableView;
class TcxGridDBBandedTableView;
}  // namespace virno::toolkit

namespace virno::framework {

// The kind of grid a listing is built from: it decides which columns print and how they align.
enum class GridKind { Classic, TableView, BandedTableView };

// What the listing needs of one grid column.
struct ListingColumn {
    std::string title;      // the classic column's title, or the view column's caption
    std::string fieldName;  // the data set's field the column shows
    int width = 0;
    bool visible = true;
    // The kind of the column's field; none when the field cannot be found (a closed data set,
    // a column bound to no field): such a column prints left-aligned.
    std::optional<db::FieldKind> fieldKind;
};

// How a column's texts align in a listing of that kind of grid.
Qt::Alignment ListingAlignment(GridKind kind, std::optional<db::FieldKind> fieldKind);

class TF_Listagem5 : public TF_Relatorio_Default5 {
  public:
    // How far the footer's issue and page texts move right when the page turns to landscape:
    // the extra printable width of the landscape page.
    static constexpr int kDeslocamentoPaisagem = 328;

    TF_Listagem5();

    // Builds one heading and one data field per column of the grid, from the grid's data set
    // (which becomes the report's). A grid without a data set builds nothing.
    void MontaListagem(toolkit::TDBGrid* grid);
    void MontaListagem(toolkit::TcxGridDBTableView* view);
    void MontaListagem(toolkit::TcxGridDBBandedTableView* view);
    // The common ground of the three: the data set and the grid's columns in grid order.
    void MontaListagem(GridKind kind, db::Query* dataSet,
                       const std::vector<ListingColumn>& columns);

    report::Band* ColumnHeaderBand1;
    report::Band* DetailBand1;

  private:
    void AdjustBaseLayout();
    void AddColumn(GridKind kind, db::Query* dataSet, const ListingColumn& column);
    int NextColumnLeft() const;
    void TurnToLandscape();

    int columnsAdded_ = 0;  // numbers the items of each column
};

}  // namespace virno::framework
