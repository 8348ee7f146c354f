#pragma once

// Private to the toolkit's grids: the model of a data set's rows that every grid shows.

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/query.h"
#include "toolkit/component.h"

namespace virno::toolkit::griddetail {

// A column of a grid as the model shows it: the field it shows and its title.
struct ColumnLayout {
    std::string field;
    std::string title;
    Qt::Alignment titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool titleBold = false;
};

// The backgrounds and texts of odd and even rows (rows count from 1); none: the view's own.
struct RowLooks {
    std::optional<QColor> oddBackground, evenBackground, oddText, evenText;
};

// The model of a data set's rows, shared by every grid.
//
// It shows the rows the data set holds, without moving it: values come from Query::rowValues,
// more rows from Query::fetchMore as the view asks (a batch at a time), and the current row is
// the data set's. Rows read at the end show as inserted; any other change of the rows' number or
// order (a new row, a delete, a settled cache, a reopening) resets the model. What the user does
// through it runs as a handler of `sender` (see dispatch): a refusal or a failure of the data set
// is shown there, and the model stays with the data set's row.
class DataSetModel : public QAbstractTableModel {
  public:
    explicit DataSetModel(TComponent* sender) : sender_(sender) {}

    void SetSource(db::DataSource* source) { source_ = source; }
    // The data source's data set (null without one); Open() only while it is open.
    db::Query* DataSet() const { return source_ ? source_->dataSet() : nullptr; }
    db::Query* Open() const;

    // The columns anew (a model reset); the view then follows the current row.
    void SetColumns(std::vector<ColumnLayout> columns);
    // Another title for one column; throws std::out_of_range for a column it does not have.
    void SetTitle(int column, const ColumnLayout& title);
    void SetLooks(const RowLooks& looks);
    void SetEditable(bool editable) { editable_ = editable; }
    bool Editable() const { return editable_; }
    // Whether the data set is editing or inserting a row.
    bool Editing() const;

    // The view follows the current row; `scroll` when it moved and should be shown.
    std::function<void(bool scroll)> onCurrent;
    // The font of the titles, made bold for bold titles (the application's font when unset).
    std::function<QFont()> titleFont;

    // The rows the view knows of, and the data set's current row among them (-1 for none).
    int Rows() const { return rows_; }
    int CurrentRow() const { return current_; }
    // Whether the data set has read all its rows (true when it is closed).
    bool Complete() const;
    // While the model changes its rows or follows a notification: the view's own moves then are
    // none of the user's.
    bool Busy() const { return notifying_ > 0 || changing_ > 0; }

    // The index of the open data set's field of that name; -1 when there is none.
    int FieldIndex(const std::string& name) const;
    // A field's value in a row as the grids write it (empty outside the rows or fields).
    QString Text(int row, int field) const;

    // ---- What the data source tells

    void ActiveChanged();
    void DataSetChanged() { Sync(); }
    void RecordChanged();
    void StateChanged();

    // ---- What the user does through a grid; each throws what the data set throws.

    // Makes a row of the model the data set's current row; an edit is posted first.
    void MoveTo(int row);
    void First();
    void Last();
    void Cancel();
    // The rows of the whole data set (all are read); the view hears of them soon after.
    int RecordCount();

    // ---- QAbstractTableModel

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes a cell's text into the current row's field (moving there first and starting an
    // edit); true when the value changed. A refused move or value is shown as a handler's error.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // More rows: rows the data set has still to read, or rows it read for someone else (a count
    // of all rows, a move to the last) that the view does not know of yet.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

  private:
    struct Scope;

    QVariant CellLooks(const QModelIndex& index, int role, int field) const;
    QVariant RowMark(int section, int role) const;
    QVariant TitleData(int section, int role) const;
    void WriteCell(const QModelIndex& index, const QVariant& value, bool& written);
    void ResolveFields();
    void Follow(bool scroll);
    void RepaintAll();
    void Reset();
    void Sync();

    TComponent* sender_;
    db::DataSource* source_ = nullptr;
    std::vector<ColumnLayout> columns_;
    std::vector<int> fieldOf_;  // the field index of each column, -1 for none
    int rows_ = 0;              // the rows the view knows of
    std::uint64_t layout_ = 0;  // the data set's layout they belong to
    int current_ = -1;          // the data set's current row, as known
    RowLooks looks_;
    bool editable_ = false;
    int notifying_ = 0;
    int changing_ = 0;
};

}  // namespace virno::toolkit::griddetail
