#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/query.h"
#include "toolkit/controls.h"

// The window toolkit's data-bound controls: edits, texts, check boxes, radio groups, lookup and
// combo boxes, memos and a navigator, each showing and editing a field of its data source's data
// set (db::Query). The record windows of the module are made of them.

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace virno::toolkit {

namespace detail {
class DBLineEditWidget;
class DBMemoWidget;
class DBComboWidget;
struct MaskedText;
}  // namespace detail

// What every data-bound control shares: its data source and field name, the link through which
// it follows the data set (it shows its field again when the data set opens or closes, moves to
// another row, changes state or changes the field), and the way into edit state.
class DataBinding : public db::DataLink {
  public:
    DataBinding();
    ~DataBinding() override;
    DataBinding(const DataBinding&) = delete;
    DataBinding& operator=(const DataBinding&) = delete;

    db::DataSource* DataSource() const { return source_; }
    void SetDataSource(db::DataSource* source);
    const std::string& DataField() const { return fieldName_; }
    void SetDataField(const std::string& name);

    // The data set behind the data source; null when there is none.
    db::Query* DataSet() const;
    // The bound field while the data set is open (its value is null without a current row);
    // null when the data set is closed or has no field of that name.
    db::Field* Field() const;

    // Puts the data set into edit state when it browses (an empty one gets a new row). False when
    // nothing can be edited (no data set, or a closed one); the data set's own refusals go on.
    bool EditDataSet();

    // Writes what the user typed and did not write yet into the field (edits write when they lose
    // the focus; a save calls this first). A conversion error goes on to the caller.
    virtual void WriteToField() {}

  protected:
    // Shows the field as it stands now (empty when the data set is closed or has no row).
    virtual void DataChanged() = 0;

    void activeChanged() override { Follow(); }
    void dataSetChanged() override { Follow(); }
    void recordChanged(db::Field* field) override;
    void stateChanged() override { Follow(); }
    // A post is coming: what is still typed belongs to the row, also when no focus change wrote
    // it (another row of a control grid clicked, a dialog's OK that takes no focus).
    void updateRecord() override { WriteToField(); }
    // The data source goes first: the control forgets it and shows nothing.
    void dataSourceDestroyed() override;

    // The user changed the control's text: true when the change may stand (the data set is in
    // edit state, or nothing is bound); otherwise the control shows its field again. The data
    // set's refusals go on, after the control shows its field again.
    bool StartEditing();
    // Writes what the user chose: edit state first. False when nothing writable is bound (the
    // control shows its field again); a failure goes on after the control shows its field again.
    bool WriteChoice(const std::function<void(db::Field&)>& write);

  private:
    void Follow();

    db::DataSource* source_ = nullptr;
    std::string fieldName_;
    int holding_ = 0;  // while the control itself moves the data set into edit state
};

// Writes the pending texts of every data-bound control on `source` into their fields, as a row
// needs before it is posted.
void UpdateRecord(db::DataSource* source);

// What the controls that take typed text share: the first change puts the data set into edit
// state, and the text goes into its field once, when the control is left (or a save asks).
class TextBinding : public DataBinding {
  public:
    // The user changed the text and it is not written yet.
    bool Modified() const { return modified_; }
    void WriteToField() override;

  protected:
    // The text to write (an empty one writes null).
    virtual std::string TypedText() const = 0;
    // The user changed the text: true when the change stands (see StartEditing).
    bool Typed();
    // The control shows its field again: nothing is pending.
    void Shown() { modified_ = false; }

  private:
    bool modified_ = false;
};

// A control that keeps its look in a style object: the style's colour is its background.
class StyledLook {
  public:
    unsigned StyleColor() const { return styleColor_; }
    void SetStyleColor(unsigned color);

  protected:
    explicit StyledLook(QWidget* widget);

  private:
    QPointer<QWidget> widget_;
    unsigned styleColor_ = colors::kWindow;
};

using NotifyHandler = std::function<void(TComponent* sender)>;
using KeyDownHandler = std::function<void(TComponent* sender, int& key, ShiftState shift)>;

// A one-line data-bound edit. The first key that changes its text puts the data set into edit
// state; the text goes into the field (an empty text as null) when the edit loses the focus, and
// only when the user changed it; then OnExit runs. A text the field cannot take (a letter in a
// number field) is reported through the application's exception handler and the focus stays.
// The field's edit mask, in the suite's syntax, drives the edit; without a mask a text field's
// width limits the length.
class TDBEdit : public TControl, public TextBinding {
  public:
    TDBEdit(TComponent* owner, TControl* parent, std::string name);
    ~TDBEdit() override;
    std::string ClassName() const override { return "TDBEdit"; }

    // The text as shown. With an edit mask: its literals kept (or left out when the mask says
    // ";0"), blanks as spaces, and empty while nothing is typed into the mask.
    std::string Text() const;
    // Sets the text as if typed (edit state first); it is written when the edit is left.
    void SetText(const std::string& text);

    bool ReadOnly() const override;
    void SetReadOnly(bool readOnly) override;
    // 0: the field's width for a text field without a mask.
    void SetMaxLength(int length);
    // Typed letters become upper case.
    void SetCharCase(bool upper);
    bool UpperCase() const;
    // The edit mask in force (the field's), in the suite's syntax.
    const std::string& EditMask() const { return mask_; }
    void SelectAll();

    QLineEdit* LineEdit() const;

    NotifyHandler OnChange, OnEnter, OnExit, OnClick, OnDblClick;
    KeyDownHandler OnKeyDown;

  protected:
    void DataChanged() override;
    std::string TypedText() const override { return Text(); }
    // The field's text as the edit shows it.
    virtual std::string DisplayText(const db::Field& field) const;
    // The mask used when the field has none.
    virtual std::string DefaultMask() const { return {}; }
    void ApplyMask(const std::string& mask);

  private:
    std::string MaskFor(const db::Field* field) const;

    detail::DBLineEditWidget* edit_;
    std::unique_ptr<detail::MaskedText> masked_;
    int maxLength_ = 0;
    std::string mask_;
};

// A numeric data-bound edit (digits, sign and decimal separator), right-aligned.
class TRxDBCalcEdit : public TDBEdit, public StyledLook {
  public:
    TRxDBCalcEdit(TComponent* owner, TControl* parent, std::string name);
    std::string ClassName() const override { return "TRxDBCalcEdit"; }
};

// A data-bound date edit ("dd/mm/yyyy").
class TDBDateEdit : public TDBEdit, public StyledLook {
  public:
    TDBDateEdit(TComponent* owner, TControl* parent, std::string name);
    std::string ClassName() const override { return "TDBDateEdit"; }

  protected:
    std::string DisplayText(const db::Field& field) const override;
    std::string DefaultMask() const override;
};

// The data-bound date edit of the other component pack.
class TcxDBDateEdit : public TDBEdit {
  public:
    TcxDBDateEdit(TComponent* owner, TControl* parent, std::string name);
    std::string ClassName() const override { return "TcxDBDateEdit"; }

  protected:
    std::string DisplayText(const db::Field& field) const override;
    std::string DefaultMask() const override;
};

// A plain date edit ("dd/mm/yyyy"), not data-bound.
class TDateEdit : public TEdit, public StyledLook {
  public:
    TDateEdit(TComponent* owner, TControl* parent, std::string name);
    ~TDateEdit() override;
    std::string ClassName() const override { return "TDateEdit"; }
    // The text as typed; empty while no digit is typed.
    std::string Text() const;
    // The date typed; none when the text is empty or no valid date.
    std::optional<db::DateTime> Date() const;
    void SetDate(const std::optional<db::DateTime>& date);

  private:
    std::unique_ptr<detail::MaskedText> masked_;
};

// The field's text, shown and never edited.
class TDBText : public TControl, public DataBinding {
  public:
    TDBText(TComponent* owner, TControl* parent, std::string name);
    std::string ClassName() const override { return "TDBText"; }
    // The text shown.
    std::string Text() const;
    void SetAlignment(Qt::Alignment alignment);
    // What shows while the row's field is empty, a placeholder that the field never holds.
    void SetEmptyText(std::string text);

  protected:
    void DataChanged() override;

  private:
    std::string emptyText_;
};

// A check box over a field: checked while the field's text is ValueChecked; a click puts the data
// set into edit state, writes ValueChecked or ValueUnchecked at once and then runs OnClick.
class TDBCheckBox : public TControl, public DataBinding {
  public:
    TDBCheckBox(TComponent* owner, TControl* parent, std::string name,
                const std::string& caption = {});
    std::string ClassName() const override { return "TDBCheckBox"; }
    void SetCaption(const std::string& caption) override;

    const std::string& ValueChecked() const { return valueChecked_; }
    void SetValueChecked(std::string value);
    const std::string& ValueUnchecked() const { return valueUnchecked_; }
    void SetValueUnchecked(std::string value);

    bool Checked() const;
    // As the user's click would: writes the value and runs OnClick when the state changes.
    void SetChecked(bool checked);

    bool ReadOnly() const override { return readOnly_; }
    void SetReadOnly(bool readOnly) override { readOnly_ = readOnly; }

    ClickHandler OnClick;

  protected:
    void DataChanged() override;

  private:
    void Apply(bool checked);
    std::string valueChecked_ = "True";
    std::string valueUnchecked_ = "False";
    bool readOnly_ = false;
};

// A group of radio buttons over a field: item i stores Values[i] (its caption when no values are
// given). Choosing an item writes its value at once (edit state first), then OnPropertiesChange
// runs. A disabled item cannot be chosen, but a row holding its value shows it selected. The
// items stand in Columns columns, filled column by column. While the group is disabled its texts
// keep the normal text colour.
class TcxDBRadioGroup : public TControl, public DataBinding {
  public:
    TcxDBRadioGroup(TComponent* owner, TControl* parent, std::string name);
    std::string ClassName() const override { return "TcxDBRadioGroup"; }
    void SetCaption(const std::string& caption) override;
    void SetShowBorder(bool border);

    void SetItems(const std::vector<std::string>& captions);
    std::vector<std::string> Items() const;
    void SetValues(std::vector<std::string> values);
    const std::vector<std::string>& Values() const { return values_; }
    void SetColumns(int columns);
    int Columns() const { return columns_; }

    int ItemIndex() const;
    // As the user's choice would: writes the item's value and runs OnPropertiesChange.
    void SetItemIndex(int index);
    void SetItemEnabled(int index, bool enabled);
    bool ItemEnabled(int index) const;
    QAbstractButton* Button(int index) const;

    void SetEnabled(bool enabled) override;
    void SetFontColor(unsigned color) override;
    bool ReadOnly() const override { return readOnly_; }
    void SetReadOnly(bool readOnly) override { readOnly_ = readOnly; }

    NotifyHandler OnPropertiesChange;

  protected:
    void DataChanged() override;

  private:
    std::string ValueOf(int index) const;
    int IndexOfValue(const std::string& value) const;
    void Show(int index);
    void Choose(int index);
    void Layout();
    void KeepTextColour();
    void KeepOneTabStop();

    QButtonGroup* group_;
    QLabel* title_;
    std::vector<QAbstractButton*> buttons_;
    std::vector<bool> itemEnabled_;
    std::vector<std::string> values_;
    int columns_ = 1;
    int shown_ = -1;
    bool readOnly_ = false;
};

// A drop-down list of the rows of a list data source: it shows the list field of the row whose
// key field equals the bound field, and choosing a row writes its key into the bound field (edit
// state first), then runs OnClick. The rows are read when the list data set opens and each time
// the list drops down.
class TDBLookupComboBox : public TControl, public DataBinding {
  public:
    TDBLookupComboBox(TComponent* owner, TControl* parent, std::string name);
    ~TDBLookupComboBox() override;
    std::string ClassName() const override { return "TDBLookupComboBox"; }

    db::DataSource* ListSource() const { return listSource_; }
    void SetListSource(db::DataSource* source);
    const std::string& KeyField() const { return keyField_; }
    void SetKeyField(std::string name);
    const std::string& ListField() const { return listField_; }
    void SetListField(std::string name);

    // The bound field's value (the key chosen last when the control is not bound).
    db::Value KeyValue() const;
    // The list text shown.
    std::string Text() const;
    // The list texts as last read, in row order.
    std::vector<std::string> Items() const;

    bool ReadOnly() const override { return readOnly_; }
    void SetReadOnly(bool readOnly) override { readOnly_ = readOnly; }
    void SetColor(unsigned color) override;
    QComboBox* ComboBox() const;

    NotifyHandler OnClick, OnCloseUp, OnEnter, OnExit;

  protected:
    void DataChanged() override;

  private:
    class ListLink : public db::DataLink {
      public:
        explicit ListLink(TDBLookupComboBox& owner) : owner_(owner) {}
        void activeChanged() override;

      private:
        TDBLookupComboBox& owner_;
    };
    void ReadList();
    void Chosen(int index);
    void ClosedUp();

    detail::DBComboWidget* combo_;
    ListLink listLink_{*this};
    db::DataSource* listSource_ = nullptr;
    std::string keyField_, listField_;
    std::vector<db::Value> keys_;
    db::Value chosenKey_;
    bool readingList_ = false;
    bool closeUpPending_ = false;
    bool readOnly_ = false;
};

// A drop-down list of fixed texts; choosing one writes it into the field (edit state first),
// then OnChange runs.
class TDBComboBox : public TControl, public DataBinding {
  public:
    TDBComboBox(TComponent* owner, TControl* parent, std::string name);
    std::string ClassName() const override { return "TDBComboBox"; }

    void SetItems(const std::vector<std::string>& items);
    std::vector<std::string> Items() const;
    // Keeps the items in alphabetical order.
    void SetSorted(bool sorted);
    int ItemIndex() const;
    std::string Text() const;

    bool ReadOnly() const override { return readOnly_; }
    void SetReadOnly(bool readOnly) override { readOnly_ = readOnly; }
    void SetColor(unsigned color) override;
    QComboBox* ComboBox() const;

    NotifyHandler OnChange, OnEnter, OnExit;

  protected:
    void DataChanged() override;

  private:
    void Chosen(int index);

    detail::DBComboWidget* combo_;
    bool sorted_ = false;
    bool readOnly_ = false;
};

// A multi-line data-bound text: like TDBEdit, it enters edit state on the first change and
// writes its text when it loses the focus.
class TDBMemo : public TControl, public TextBinding {
  public:
    TDBMemo(TComponent* owner, TControl* parent, std::string name);
    std::string ClassName() const override { return "TDBMemo"; }
    bool IsMultiLine() const override { return true; }

    std::string Text() const;
    std::vector<std::string> Lines() const;
    bool ReadOnly() const override;
    void SetReadOnly(bool readOnly) override;
    void SetBorder(bool border);
    QPlainTextEdit* TextEdit() const;

    NotifyHandler OnChange, OnEnter, OnExit;

  protected:
    void DataChanged() override;
    std::string TypedText() const override { return Text(); }

  private:
    detail::DBMemoWidget* memo_;
    bool loading_ = false;
};

enum class TNavigateBtn { Insert, Delete };

// The navigator's Insert and Delete buttons (flat): Insert starts a new row at the current one
// (pending texts are written first), Delete deletes the current row, asking first only when
// ConfirmDelete is on.
class TDBNavigator : public TControl, public DataBinding {
  public:
    TDBNavigator(TComponent* owner, TControl* parent, std::string name);
    std::string ClassName() const override { return "TDBNavigator"; }

    bool ConfirmDelete() const { return confirmDelete_; }
    void SetConfirmDelete(bool confirm) { confirmDelete_ = confirm; }
    void SetFlat(bool flat);
    QToolButton* Button(TNavigateBtn button) const;
    // What a click on the button does.
    void BtnClick(TNavigateBtn button);

  protected:
    void DataChanged() override;

  private:
    QToolButton* insert_;
    QToolButton* delete_;
    bool confirmDelete_ = true;
};

}  // namespace virno::toolkit
