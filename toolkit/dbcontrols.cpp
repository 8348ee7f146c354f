/*
 * Binds Qt widgets to fields of a data source so that each control shows the current record and
 * writes the user's changes back. Each control is also a DataBinding. The data source calls
 * recordChanged or dataSourceDestroyed, and Follow then refreshes the widget through the control's
 * DataChanged unless an edit is being started. Text controls mark themselves modified on the first
 * keystroke, which puts the data set into edit. They write the text into the field when the focus
 * leaves, or when UpdateRecord is called for their source. Choice controls write at once through
 * WriteChoice. User events reach the handlers through Application::Dispatch, with the control as
 * sender.
 */
#include "toolkit/dbcontrols.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "engine/cleanup.h"
#include "engine/tokenizer.h"
#include "toolkit/application.h"
#include "toolkit/form.h"

namespace virno::toolkit {

namespace detail {

// A widget that reports entering and leaving as the toolkit's controls know them: a popup, a menu
// or another window that takes the focus for a while is no exit, and a hidden window leaves
// without an exit.
template <typename Base>
class Tracked : public Base {
  public:
    using Base::Base;
    // Called once per entry and once per exit, as gated by inside.
    std::function<void()> onEnter, onExit;
    // True between a reported entry and its exit.
    bool inside = false;

  protected:
    void focusInEvent(QFocusEvent* event) override {
        Base::focusInEvent(event);
        // Focus coming back after a popup or a window switch finds inside still set, so no second
        // entry is reported.
        if (inside) return;
        inside = true;
        if (onEnter) onEnter();
    }
    void focusOutEvent(QFocusEvent* event) override {
        Base::focusOutEvent(event);
        const Qt::FocusReason reason = event->reason();
        // Losing focus to a popup, to another active window or to the menu bar leaves inside set,
        // so no exit is reported.
        if (!inside || reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason ||
            reason == Qt::MenuBarFocusReason) {
            return;
        }
        inside = false;
        if (onExit) onExit();
    }
    void hideEvent(QHideEvent* event) override {
        Base::hideEvent(event);
        // Hiding clears the flag without calling onExit, so the next focus-in reports a fresh
        // entry.
        inside = false;
    }
};

class DBLineEditWidget : public Tracked<QLineEdit> {
  public:
    explicit DBLineEditWidget(QWidget* parent) : Tracked(parent) {}
    std::function<bool(QKeyEvent&)> onKey;  // true: the key is swallowed
    std::function<void()> onClick, onDoubleClick;
    bool upperCase = false;

  protected:
    // onKey sees the key first; a swallowed key never reaches the line edit.
    void keyPressEvent(QKeyEvent* event) override {
        if (onKey && onKey(*event)) {
            event->accept();
            return;
        }
        const QString text = event->text();
        // A copy of the event carries the raised text only when raising changes it, for example
        // 'a' becoming 'A'; its acceptance is copied back so the original event propagates as the
        // copy did.
        if (upperCase && text != text.toUpper()) {
            QKeyEvent raised(event->type(), event->key(), event->modifiers(), text.toUpper(),
                             event->isAutoRepeat(), event->count());
            QLineEdit::keyPressEvent(&raised);
            event->setAccepted(raised.isAccepted());
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLineEdit::mouseReleaseEvent(event);
        // A release outside the widget, such as the end of a drag, is no click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            onClick) {
            onClick();
        }
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        QLineEdit::mouseDoubleClickEvent(event);
        if (event->button() == Qt::LeftButton && onDoubleClick) onDoubleClick();
    }
};

class DBMemoWidget : public Tracked<QPlainTextEdit> {
  public:
    explicit DBMemoWidget(QWidget* parent) : Tracked(parent) {}
};

class DBComboWidget : public Tracked<QComboBox> {
  public:
    explicit DBComboWidget(QWidget* parent) : Tracked(parent) {}
    // Run around the list popup: beforePopup before it opens, afterPopup after it closes.
    std::function<void()> beforePopup, afterPopup;

    void showPopup() override {
        if (beforePopup) beforePopup();
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        if (afterPopup) afterPopup();
    }
};

}  // namespace detail

namespace {

QWidget* parentWidget(TControl* parent) {
    // A null parent control gives a widget with no parent.
    return parent ? parent->Widget() : nullptr;
}

void dispatch(TComponent* sender, const std::function<void()>& handler) {
    // Every handler call in this file goes through here, with the control as sender.
    Application::Instance().Dispatch(sender, handler);
}

void notify(TComponent* sender, const NotifyHandler& handler) {
    // An empty handler skips the dispatch entirely.
    if (handler) dispatch(sender, [&] { handler(sender); });
}

// A drop-down list without free text paints its box with the button colour.
void paintListBox(TControl& control, unsigned color) {
    QPalette palette = control.Widget()->palette();
    palette.setColor(QPalette::Button, colors::toQColor(color));
    control.Widget()->setPalette(palette);
}

void paintBackground(QWidget* widget, unsigned color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colors::toQColor(color));
    palette.setColor(QPalette::Base, colors::toQColor(color));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

bool sameText(const std::string& a, const std::string& b) {
    // Case-insensitive, through QString; used to match a field against a check box's checked
    // value.
    return QString::compare(qs(a), qs(b), Qt::CaseInsensitive) == 0;
}

// Values as the controls compare them: as numbers when both are numbers, else as texts.
bool sameValueText(const std::string& a, const std::string& b) {
    // Equal texts match at once; otherwise both texts must parse as numbers and the numbers must
    // be equal, so "abc" and "ABC" do not match.
    if (a == b) return true;
    const auto x = engine::parseNumber(a);
    const auto y = engine::parseNumber(b);
    return x && y && *x == *y;
}

bool sameKey(const db::Value& a, const db::Value& b) {
    // A null key never matches, not even another null, so a null field value selects no list item.
    if (a.isNull() || b.isNull()) return false;
    return a == b || sameValueText(db::formatValue(a, db::FieldKind::Text),
                                   db::formatValue(b, db::FieldKind::Text));
}

}  // namespace

namespace detail {

// The parts of an edit mask in the suite's syntax that shape the value: whether the literals are
// kept (";1", the default) and the blank character.
struct MaskedText {
    QString empty;  // what the mask shows with nothing typed
    // The mask's blank character; a position showing it has nothing typed.
    QChar blank;
    // False only when the suite mask's second-to-last part is "0".
    bool keepLiterals = true;

    // Applies the mask to the edit (empty: no mask); its text is cleared.
    void Apply(QLineEdit& edit, const std::string& suiteMask) {
        // An empty suite mask gives an empty Qt mask, which removes any mask from the edit.
        const QString qtMask = qs(QtInputMask(suiteMask));
        edit.setInputMask(qtMask);
        keepLiterals = true;
        empty.clear();
        if (qtMask.isEmpty()) return;
        // Takes the Qt mask's last character as the blank, which relies on the converted mask
        // ending in its blank character.
        blank = qtMask.back();
        // Reads the middle part of a trailing ";X;c". For "00/00/0000;1;_" the last ';' is at 12,
        // the size is 14 and the character at 10 is ';', so X is '1' and literals are kept; ";0;_"
        // would drop them.
        const size_t last = suiteMask.rfind(';');
        if (last != std::string::npos && last >= 2 && last + 2 == suiteMask.size() &&
            suiteMask[last - 2] == ';') {
            keepLiterals = suiteMask[last - 1] != '0';
        }
        // With the text cleared, the display shows only the literals and blanks; Value compares
        // against this to find the untouched state and the literal positions.
        edit.setText({});
        empty = edit.displayText();
    }

    // The edit's value: literals kept or left out, blanks as spaces, empty while nothing is typed.
    std::string Value(const QLineEdit& edit) const {
        // Without a mask the raw text is the value.
        if (edit.inputMask().isEmpty()) return ss(edit.text());
        const QString shown = edit.displayText();
        // An untouched mask gives an empty value rather than the literals and blanks.
        if (shown == empty) return {};
        QString value;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            // A position counts as a literal where the empty display holds something other than
            // the blank. With the date mask and "12/0_/____" shown, literals kept gives "12/0 /
            // "; literals dropped gives "120" followed by five spaces.
            const bool literal = i < empty.size() && empty[i] != blank;
            if (literal) {
                if (keepLiterals) value += shown[i];
            } else {
                value += shown[i] == blank ? QChar(' ') : shown[i];
            }
        }
        return ss(value);
    }
};

}  // namespace detail

namespace {

// Two, two and four digits separated by slashes; ";1" keeps the slashes in the value, and '_' is
// the blank.
constexpr const char* kDateMask = "00/00/0000;1;_";

std::string dateText(const db::Field& field) {
    const std::string text = field.asString();
    // A DateTime field shows only its first ten characters, which fit the date mask's ten
    // positions.
    return field.kind() == db::FieldKind::DateTime ? text.substr(0, 10) : text;
}

// Every data-bound control, for writing the pending texts of a data source.
std::vector<DataBinding*>& bindings() {
    // A function-local static, so the registry exists before the first binding registers itself.
    static std::vector<DataBinding*> all;
    return all;
}

// Leaves a text control: the pending text goes into the field, then the exit handler runs. When
// the field refuses the text the control keeps the focus (without a new entry) and the error
// goes to the application's handler.
template <typename Widget>
void leaveWriting(TControl* control, DataBinding& binding, Widget* widget,
                  const NotifyHandler& onExit) {
    dispatch(control, [&] {
        engine::onFailure([&] { binding.WriteToField(); },
                          [&] {
                              // inside is set before the focus returns, so the control's focus-in
                              // does not report a new entry.
                              widget->inside = true;
                              widget->setFocus(Qt::OtherFocusReason);
                          });
        if (onExit) onExit(control);
    });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// DataBinding

DataBinding::DataBinding() {
    // Every binding registers itself so that UpdateRecord can find it.
    bindings().push_back(this);
}

DataBinding::~DataBinding() {
    // Unregisters the binding and detaches it from its source so the source keeps no dangling
    // link.
    std::erase(bindings(), this);
    if (source_) source_->removeLink(this);
}

void DataBinding::SetDataSource(db::DataSource* source) {
    // Setting the same source again neither relinks nor refreshes.
    if (source == source_) return;
    if (source_) source_->removeLink(this);
    source_ = source;
    if (source_) source_->addLink(this);
    // Refreshes the display from the new source, or clears it when the source is null.
    Follow();
}

void DataBinding::dataSourceDestroyed() {
    // The source is going away, so the pointer is dropped without calling removeLink.
    source_ = nullptr;
    Follow();
}

void DataBinding::SetDataField(const std::string& name) {
    fieldName_ = name;
    Follow();
}

db::Query* DataBinding::DataSet() const {
    return source_ ? source_->dataSet() : nullptr;
}

db::Field* DataBinding::Field() const {
    db::Query* query = DataSet();
    // Null when there is no data set, when it is inactive or when no field name is set.
    if (!query || !query->active() || fieldName_.empty()) return nullptr;
    return query->findField(fieldName_);
}

bool DataBinding::EditDataSet() {
    db::Query* query = DataSet();
    if (!query || !query->active()) return false;
    // Only a browsing data set is switched to edit; one already editing or inserting is left as it
    // is, and the result is still true.
    if (query->state() == db::DataSetState::Browse) {
        // The control keeps what the user did while the data set changes state under it.
        ++holding_;
        // edit() can report record changes back through recordChanged; while holding_ is above
        // zero, Follow skips DataChanged so the user's keystroke is not overwritten. finally
        // decrements holding_ even when edit() fails.
        engine::finally([query] { query->edit(); }, [this] { --holding_; });
    }
    return true;
}

bool DataBinding::StartEditing() {
    // An unbound control can always be edited.
    if (!source_) return true;
    // On failure, and when there is no field or active data set, DataChanged restores the display
    // from the data, undoing what was just typed.
    const bool editing =
        engine::onFailure([this] { return Field() && EditDataSet(); }, [this] { DataChanged(); });
    if (!editing) DataChanged();
    return editing;
}

// Used by the choice controls: a false result means nothing was written and the display was reset,
// so callers skip their change handlers.
bool DataBinding::WriteChoice(const std::function<void(db::Field&)>& write) {
    if (!source_) return true;
    return engine::onFailure(
        [&] {
            db::Field* field = Field();
            if (!field || !EditDataSet()) {
                DataChanged();
                return false;
            }
            write(*field);
            return true;
        },
        [this] { DataChanged(); });
}

void DataBinding::recordChanged(db::Field* field) {
    // A null field means the whole record changed; otherwise the bound field is matched by name
    // regardless of ASCII case.
    if (!field || engine::asciiUpper(field->name()) == engine::asciiUpper(fieldName_)) Follow();
}

void DataBinding::Follow() {
    // Skipped while EditDataSet is switching the data set to edit.
    if (holding_ == 0) DataChanged();
}

bool TextBinding::Typed() {
    // Only the first keystroke asks to start editing. When that fails, modified_ stays false and
    // the next keystroke tries again.
    if (modified_) return true;
    modified_ = StartEditing();
    return modified_;
}

void TextBinding::WriteToField() {
    // Nothing typed since the last write: the field is left alone.
    if (!modified_) return;
    if (db::Field* field = Field()) {
        // Puts the data set back into edit if it is browsing; the result is not checked here.
        EditDataSet();
        field->setAsString(TypedText());
    }
    // Cleared even when there is no field, which drops the pending text. A failing setAsString
    // skips this line and leaves the text pending.
    modified_ = false;
}

void UpdateRecord(db::DataSource* source) {
    if (!source) return;
    // Iterates a copy of the registry, so bindings added or removed while writing do not disturb
    // the loop.
    for (DataBinding* binding : std::vector<DataBinding*>(bindings())) {
        if (binding->DataSource() == source) binding->WriteToField();
    }
}

StyledLook::StyledLook(QWidget* widget) : widget_(widget) {}

void StyledLook::SetStyleColor(unsigned color) {
    styleColor_ = color;
    // Without a widget, only the colour is stored.
    if (widget_) paintBackground(widget_, color);
}

// ---------------------------------------------------------------------------------------------
// TDBEdit and its kin

TDBEdit::TDBEdit(TComponent* owner, TControl* parent, std::string name)
    : TControl(owner, parent, std::move(name), new detail::DBLineEditWidget(parentWidget(parent))),
      edit_(static_cast<detail::DBLineEditWidget*>(Widget())),
      masked_(std::make_unique<detail::MaskedText>()) {
    // textEdited fires only for the user's edits, not for setText, so loading a value never marks
    // the control modified.
    QObject::connect(edit_, &QLineEdit::textEdited, edit_, [this] {
        dispatch(this, [this] {
            if (Typed() && OnChange) OnChange(this);
        });
    });
    edit_->onEnter = [this] {
        // A mask put on the field after the data set opened takes effect here at the latest.
        if (!Modified() && MaskFor(Field()) != mask_) DataChanged();
        notify(this, OnEnter);
    };
    // Leaving writes the pending text first, then calls OnExit.
    edit_->onExit = [this] { leaveWriting(this, *this, edit_, OnExit); };
    edit_->onClick = [this] { notify(this, OnClick); };
    edit_->onDoubleClick = [this] { notify(this, OnDblClick); };
    // OnKeyDown receives the key mapped by VirtualKey and can set it to zero to swallow it.
    // handled stays false when the handler does not return normally; such a key is swallowed too.
    edit_->onKey = [this](QKeyEvent& event) {
        if (!OnKeyDown) return false;
        int key = VirtualKey(event.key());
        bool handled = false;
        dispatch(this, [&] {
            OnKeyDown(this, key, ShiftOf(event));
            handled = true;
        });
        return !handled || key == 0;
    };
    SetColor(colors::kWindow);
    edit_->show();
}

TDBEdit::~TDBEdit() = default;

QLineEdit* TDBEdit::LineEdit() const {
    return edit_;
}

std::string TDBEdit::Text() const {
    // Goes through the mask, so literals and blanks follow the mask's rules.
    return masked_->Value(*edit_);
}

void TDBEdit::SetText(const std::string& text) {
    edit_->setText(qs(text));
    // A value set from code counts as typed: it starts editing and is written on exit or by
    // UpdateRecord.
    Typed();
}

bool TDBEdit::ReadOnly() const {
    return edit_->isReadOnly();
}

void TDBEdit::SetReadOnly(bool readOnly) {
    edit_->setReadOnly(readOnly);
}

void TDBEdit::SetMaxLength(int length) {
    // Negative lengths clamp to zero, which means the length comes from the field.
    maxLength_ = std::max(length, 0);
    DataChanged();
}

void TDBEdit::SetCharCase(bool upper) {
    edit_->upperCase = upper;
}

bool TDBEdit::UpperCase() const {
    return edit_->upperCase;
}

void TDBEdit::SelectAll() {
    edit_->selectAll();
}

std::string TDBEdit::DisplayText(const db::Field& field) const {
    return field.asString();
}

void TDBEdit::ApplyMask(const std::string& mask) {
    mask_ = mask;
    masked_->Apply(*edit_, mask);
}

std::string TDBEdit::MaskFor(const db::Field* field) const {
    return field && !field->editMask().empty() ? field->editMask() : DefaultMask();
}

void TDBEdit::DataChanged() {
    db::Field* field = Field();
    // The mask is replaced only when it differs, because applying a mask clears the text.
    if (const std::string mask = MaskFor(field); mask != mask_) ApplyMask(mask);
    int length = maxLength_;
    // With no length set, a Text field of size 40 limits input to 40 characters; anything else
    // falls back to 32767, Qt's default maximum.
    if (length == 0 && field && field->kind() == db::FieldKind::Text && field->size() > 0)
        length = field->size();
    edit_->setMaxLength(length > 0 ? length : 32767);
    // setText emits no textEdited, so the control stays unmodified after a refresh.
    edit_->setText(qs(field ? DisplayText(*field) : std::string()));
    Shown();
}

TRxDBCalcEdit::TRxDBCalcEdit(TComponent* owner, TControl* parent, std::string name)
    : TDBEdit(owner, parent, std::move(name)), StyledLook(Widget()) {
    QLineEdit* edit = LineEdit();
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Accepts an optional minus sign, digits and one optional '.' or ',' decimal part: "-12,5"
    // passes and "1e3" does not.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]*([.,][0-9]*)?")), edit));
}

TDBDateEdit::TDBDateEdit(TComponent* owner, TControl* parent, std::string name)
    : TDBEdit(owner, parent, std::move(name)), StyledLook(Widget()) {
    // Set at once so the mask shows before any field is bound; DataChanged keeps it through
    // DefaultMask when the field has no mask of its own.
    ApplyMask(kDateMask);
}

std::string TDBDateEdit::DisplayText(const db::Field& field) const {
    return dateText(field);
}

std::string TDBDateEdit::DefaultMask() const {
    return kDateMask;
}

TcxDBDateEdit::TcxDBDateEdit(TComponent* owner, TControl* parent, std::string name)
    : TDBEdit(owner, parent, std::move(name)) {
    ApplyMask(kDateMask);
}

std::string TcxDBDateEdit::DisplayText(const db::Field& field) const {
    return dateText(field);
}

std::string TcxDBDateEdit::DefaultMask() const {
    return kDateMask;
}

TDateEdit::TDateEdit(TComponent* owner, TControl* parent, std::string name)
    : TEdit(owner, parent, std::move(name)),
      StyledLook(Widget()),
      masked_(std::make_unique<detail::MaskedText>()) {
    // This control has no binding, so the mask is set here and never changes afterwards.
    masked_->Apply(*LineEdit(), kDateMask);
}

TDateEdit::~TDateEdit() = default;

std::string TDateEdit::Text() const {
    return masked_->Value(*LineEdit());
}

std::optional<db::DateTime> TDateEdit::Date() const {
    const std::string text = Text();
    // An untouched mask reads as empty, which means no date.
    if (text.empty()) return std::nullopt;
    try {
        return db::parseValue(text, db::FieldKind::DateTime, Name()).asDateTime();
    } catch (const std::exception&) {
        // Text that does not parse, such as a partly typed date with spaces left in it, gives no
        // date instead of an error.
        return std::nullopt;
    }
}

void TDateEdit::SetDate(const std::optional<db::DateTime>& date) {
    const std::string text =
        date ? db::formatValue(db::Value(*date), db::FieldKind::DateTime).substr(0, 10) : "";
    LineEdit()->setText(qs(text));
}

// ---------------------------------------------------------------------------------------------
// TDBText

TDBText::TDBText(TComponent* owner, TControl* parent, std::string name)
    : TControl(owner, parent, std::move(name), new QLabel(parentWidget(parent))) {
    // A label only shows data, so Tab and clicks pass over it.
    SetTabStop(false);
    Widget()->setFocusPolicy(Qt::NoFocus);
    Widget()->show();
}

std::string TDBText::Text() const {
    return ss(static_cast<QLabel*>(Widget())->text());
}

void TDBText::SetAlignment(Qt::Alignment alignment) {
    static_cast<QLabel*>(Widget())->setAlignment(alignment);
}

void TDBText::SetEmptyText(std::string text) {
    emptyText_ = std::move(text);
    DataChanged();
}

void TDBText::DataChanged() {
    const db::Field* field = Field();
    std::string text = field ? field->asString() : std::string();
    // The empty text replaces a blank value only while a field is bound; without a field the label
    // shows nothing.
    if (field && text.empty()) text = emptyText_;
    static_cast<QLabel*>(Widget())->setText(qs(text));
}

// ---------------------------------------------------------------------------------------------
// TDBCheckBox

TDBCheckBox::TDBCheckBox(TComponent* owner, TControl* parent, std::string name,
                         const std::string& caption)
    : TControl(owner, parent, std::move(name), new QCheckBox(parentWidget(parent))) {
    auto* box = static_cast<QCheckBox*>(Widget());
    // clicked fires only for the user's clicks; SetChecked calls Apply itself.
    QObject::connect(box, &QCheckBox::clicked, box,
                     [this](bool checked) { dispatch(this, [&] { Apply(checked); }); });
    SetCaption(caption);
    box->show();
}

void TDBCheckBox::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    static_cast<QCheckBox*>(Widget())->setText(qs(caption));
}

void TDBCheckBox::SetValueChecked(std::string value) {
    valueChecked_ = std::move(value);
    DataChanged();
}

void TDBCheckBox::SetValueUnchecked(std::string value) {
    valueUnchecked_ = std::move(value);
    DataChanged();
}

bool TDBCheckBox::Checked() const {
    return static_cast<QCheckBox*>(Widget())->isChecked();
}

void TDBCheckBox::SetChecked(bool checked) {
    // No change in state means no write and no OnClick.
    if (checked == Checked()) return;
    static_cast<QCheckBox*>(Widget())->setChecked(checked);
    Apply(checked);
}

void TDBCheckBox::Apply(bool checked) {
    if (readOnly_) {
        // Read-only undoes the toggle the user just made and writes nothing.
        static_cast<QCheckBox*>(Widget())->setChecked(!checked);
        return;
    }
    const std::string& value = checked ? valueChecked_ : valueUnchecked_;
    // OnClick runs only after the value reaches the field, or when the box is unbound.
    if (!WriteChoice([&](db::Field& field) { field.setAsString(value); })) return;
    if (OnClick) OnClick(this);
}

void TDBCheckBox::DataChanged() {
    // An unbound box keeps whatever state it was given.
    if (!DataSource()) return;
    db::Field* field = Field();
    // A null field is unchecked; so is any value that is not valueChecked_ in a case-insensitive
    // compare, including values that match neither choice.
    static_cast<QCheckBox*>(Widget())->setChecked(field && !field->isNull() &&
                                                  sameText(field->asString(), valueChecked_));
}

// ---------------------------------------------------------------------------------------------
// TcxDBRadioGroup

TcxDBRadioGroup::TcxDBRadioGroup(TComponent* owner, TControl* parent, std::string name)
    : TControl(owner, parent, std::move(name), new QFrame(parentWidget(parent))) {
    auto* frame = static_cast<QFrame*>(Widget());
    frame->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setSpacing(2);
    // The title takes row 0 above the items and stays hidden until a caption is set.
    title_ = new QLabel(frame);
    title_->hide();
    group_ = new QButtonGroup(frame);
    group_->setExclusive(true);
    // A button's id is its position in buttons_, so the clicked id is the item index.
    QObject::connect(group_, &QButtonGroup::idClicked, frame,
                     [this](int index) { dispatch(this, [&] { Choose(index); }); });
    // Every change of the checked button moves the single Tab stop.
    QObject::connect(group_, &QButtonGroup::idToggled, frame, [this] { KeepOneTabStop(); });
    frame->show();
}

void TcxDBRadioGroup::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    title_->setText(qs(caption));
    title_->setVisible(!caption.empty());
}

void TcxDBRadioGroup::SetShowBorder(bool border) {
    static_cast<QFrame*>(Widget())->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TcxDBRadioGroup::SetItems(const std::vector<std::string>& captions) {
    // Deleting a button also takes it out of the group.
    for (QAbstractButton* button : buttons_)
        delete button;
    buttons_.clear();
    for (const std::string& caption : captions) {
        auto* button = new QRadioButton(qs(caption), Widget());
        group_->addButton(button, static_cast<int>(buttons_.size()));
        buttons_.push_back(button);
        button->show();
    }
    // New items all start enabled.
    itemEnabled_.assign(captions.size(), true);
    Layout();
    DataChanged();
    KeepOneTabStop();
}

std::vector<std::string> TcxDBRadioGroup::Items() const {
    std::vector<std::string> captions;
    for (QAbstractButton* button : buttons_)
        captions.push_back(ss(button->text()));
    return captions;
}

void TcxDBRadioGroup::SetValues(std::vector<std::string> values) {
    values_ = std::move(values);
    DataChanged();
}

void TcxDBRadioGroup::SetColumns(int columns) {
    // At least one column, so Layout never divides by zero.
    columns_ = std::max(columns, 1);
    Layout();
}

// Items fill the columns one after the other, top to bottom.
void TcxDBRadioGroup::Layout() {
    auto* grid = static_cast<QGridLayout*>(Widget()->layout());
    grid->removeWidget(title_);
    for (QAbstractButton* button : buttons_)
        grid->removeWidget(button);
    const int count = static_cast<int>(buttons_.size());
    // rows = ceil(count / columns), at least 1. For 5 items in 2 columns that gives 3 rows: items
    // 0 to 2 fill column 0 and items 3 and 4 fill column 1, each one row below the title.
    const int rows = std::max((count + columns_ - 1) / columns_, 1);
    grid->addWidget(title_, 0, 0, 1, columns_);
    for (int i = 0; i < count; ++i)
        grid->addWidget(buttons_[static_cast<size_t>(i)], 1 + i % rows, i / rows);
}

int TcxDBRadioGroup::ItemIndex() const {
    return group_->checkedId();
}

void TcxDBRadioGroup::SetItemIndex(int index) {
    // An out-of-range index or the current index is ignored; otherwise the item is shown checked
    // and then written like a click.
    if (index == ItemIndex() || index < 0 || index >= static_cast<int>(buttons_.size())) return;
    Show(index);
    Choose(index);
}

void TcxDBRadioGroup::SetItemEnabled(int index, bool enabled) {
    const auto i = static_cast<size_t>(index);
    // at() throws on a bad index before any button is touched.
    itemEnabled_.at(i) = enabled;
    buttons_[i]->setEnabled(enabled);
    KeepOneTabStop();
}

// Tab reaches the group once, at its checked item (at the first item that can be chosen when the
// checked one cannot, or none is); the arrow keys move between the items.
void TcxDBRadioGroup::KeepOneTabStop() {
    QAbstractButton* stop = group_->checkedButton();
    // The checked button cannot take Tab when it is disabled, or when nothing is checked.
    if (!stop || !stop->isEnabled()) {
        const auto enabled = std::find_if(buttons_.begin(), buttons_.end(),
                                          [](const QAbstractButton* b) { return b->isEnabled(); });
        stop = enabled == buttons_.end() ? nullptr : *enabled;
    }
    for (QAbstractButton* button : buttons_)
        button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

bool TcxDBRadioGroup::ItemEnabled(int index) const {
    return itemEnabled_.at(static_cast<size_t>(index));
}

QAbstractButton* TcxDBRadioGroup::Button(int index) const {
    return buttons_.at(static_cast<size_t>(index));
}

void TcxDBRadioGroup::SetEnabled(bool enabled) {
    TControl::SetEnabled(enabled);
    KeepTextColour();
}

void TcxDBRadioGroup::SetFontColor(unsigned color) {
    TControl::SetFontColor(color);
    KeepTextColour();
}

// A disabled group shows its texts in the normal colour; its disabled items, while the group is
// enabled, look disabled.
void TcxDBRadioGroup::KeepTextColour() {
    QPalette palette = Widget()->palette();
    const QPalette standard = QApplication::palette();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        // An enabled group keeps the standard disabled colours; a disabled group copies its active
        // colours into the disabled ones so its text stays readable.
        palette.setColor(QPalette::Disabled, role,
                         Enabled() ? standard.color(QPalette::Disabled, role)
                                   : palette.color(QPalette::Active, role));
    }
    Widget()->setPalette(palette);
}

std::string TcxDBRadioGroup::ValueOf(int index) const {
    const auto i = static_cast<size_t>(index);
    // Items beyond the end of values_ use their caption as their value: with values {"A","B"} and
    // three items, the third item's value is its caption.
    return i < values_.size() ? values_[i] : ss(buttons_.at(i)->text());
}

int TcxDBRadioGroup::IndexOfValue(const std::string& value) const {
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
        // The first item whose value matches wins; -1 means none.
        if (sameValueText(ValueOf(i), value)) return i;
    }
    return -1;
}

void TcxDBRadioGroup::Show(int index) {
    // An exclusive group cannot uncheck its last checked button, so exclusivity is off while the
    // states are set; index -1 leaves every item unchecked.
    group_->setExclusive(false);
    for (size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setChecked(static_cast<int>(i) == index);
    group_->setExclusive(true);
    shown_ = index;
}

void TcxDBRadioGroup::Choose(int index) {
    if (readOnly_) {
        // Read-only puts back the last item shown, undoing the click.
        Show(shown_);
        return;
    }
    if (!WriteChoice([&](db::Field& field) { field.setAsString(ValueOf(index)); })) return;
    // An unbound group remembers the choice itself; a bound group takes shown_ from DataChanged.
    if (!DataSource()) shown_ = index;
    if (OnPropertiesChange) OnPropertiesChange(this);
}

void TcxDBRadioGroup::DataChanged() {
    if (!DataSource()) return;
    db::Field* field = Field();
    // A null field, or a value no item has, checks no item.
    Show(field && !field->isNull() ? IndexOfValue(field->asString()) : -1);
}

// ---------------------------------------------------------------------------------------------
// TDBLookupComboBox

TDBLookupComboBox::TDBLookupComboBox(TComponent* owner, TControl* parent, std::string name)
    : TControl(owner, parent, std::move(name), new detail::DBComboWidget(parentWidget(parent))),
      combo_(static_cast<detail::DBComboWidget*>(Widget())) {
    combo_->setEditable(false);
    // activated fires only for a choice the user makes. ClosedUp follows Chosen, so OnCloseUp
    // comes after the choice's OnClick.
    QObject::connect(combo_, &QComboBox::activated, combo_, [this](int index) {
        dispatch(this, [&] { Chosen(index); });
        ClosedUp();
    });
    // The list is read again each time before it opens.
    combo_->beforePopup = [this] { dispatch(this, [this] { ReadList(); }); };
    combo_->afterPopup = [this] {
        // A choice follows at once; without one the list closed unused.
        closeUpPending_ = true;
        // The zero-delay timer runs after pending events. If a choice arrives first, its ClosedUp
        // raises OnCloseUp and clears the flag, so the timer does nothing; OnCloseUp runs once per
        // closing either way.
        QTimer::singleShot(0, combo_, [this] { ClosedUp(); });
    };
    combo_->onEnter = [this] { notify(this, OnEnter); };
    combo_->onExit = [this] { notify(this, OnExit); };
    SetColor(colors::kWindow);
    combo_->show();
}

TDBLookupComboBox::~TDBLookupComboBox() {
    // Detaches the list link so the list source keeps no pointer to it.
    if (listSource_) listSource_->removeLink(&listLink_);
}

void TDBLookupComboBox::SetColor(unsigned color) {
    TControl::SetColor(color);
    paintListBox(*this, color);
}

QComboBox* TDBLookupComboBox::ComboBox() const {
    return combo_;
}

void TDBLookupComboBox::ListLink::activeChanged() {
    // No re-read while a read is under way: ReadList walks the list data set itself.
    if (!owner_.readingList_) owner_.ReadList();
}

void TDBLookupComboBox::SetListSource(db::DataSource* source) {
    if (source == listSource_) return;
    if (listSource_) listSource_->removeLink(&listLink_);
    listSource_ = source;
    if (listSource_) listSource_->addLink(&listLink_);
    ReadList();
}

void TDBLookupComboBox::SetKeyField(std::string name) {
    keyField_ = std::move(name);
    ReadList();
}

void TDBLookupComboBox::SetListField(std::string name) {
    listField_ = std::move(name);
    ReadList();
}

db::Value TDBLookupComboBox::KeyValue() const {
    // An unbound box reports the key of its last choice.
    if (!DataSource()) return chosenKey_;
    db::Field* field = Field();
    return field ? field->value() : db::Value();
}

std::string TDBLookupComboBox::Text() const {
    return ss(combo_->currentText());
}

std::vector<std::string> TDBLookupComboBox::Items() const {
    std::vector<std::string> items;
    for (int i = 0; i < combo_->count(); ++i)
        items.push_back(ss(combo_->itemText(i)));
    return items;
}

void TDBLookupComboBox::ReadList() {
    keys_.clear();
    QStringList texts;
    db::Query* list = listSource_ ? listSource_->dataSet() : nullptr;
    if (list && list->active()) {
        db::Field* key = list->findField(keyField_);
        // Without a list field, the key itself is shown.
        db::Field* shown = list->findField(listField_.empty() ? keyField_ : listField_);
        if (key && shown) {
            readingList_ = true;
            engine::onFailure(
                [&] {
                    // Moves the list data set's current record from first to end.
                    for (list->first(); !list->eof(); list->next()) {
                        keys_.push_back(key->value());
                        texts.push_back(qs(shown->asString()));
                    }
                },
                [this] {
                    // On failure the keys and items are dropped, so no half-read list remains.
                    readingList_ = false;
                    keys_.clear();
                    combo_->clear();
                });
            readingList_ = false;
        }
    }
    // Without an active list, or with either field missing, the box ends up empty; DataChanged
    // then selects the bound key's item.
    combo_->clear();
    combo_->addItems(texts);
    DataChanged();
}

void TDBLookupComboBox::DataChanged() {
    const db::Value key = KeyValue();
    int index = -1;
    // The first matching key wins; with no match, index -1 clears the selection.
    for (size_t i = 0; i < keys_.size() && index < 0; ++i) {
        if (sameKey(keys_[i], key)) index = static_cast<int>(i);
    }
    combo_->setCurrentIndex(index);
}

void TDBLookupComboBox::Chosen(int index) {
    // Ignores indexes outside the keys read, including -1.
    if (index < 0 || index >= static_cast<int>(keys_.size())) return;
    if (readOnly_) {
        // Read-only reselects the item of the stored key, undoing the choice.
        DataChanged();
        return;
    }
    const db::Value key = keys_[static_cast<size_t>(index)];
    if (!WriteChoice([&](db::Field& field) { field.setValue(key); })) return;
    // Only an unbound box keeps the key itself; a bound one reads it back from the field.
    if (!DataSource()) chosenKey_ = key;
    if (OnClick) OnClick(this);
}

void TDBLookupComboBox::ClosedUp() {
    // Runs only once after afterPopup has set the flag.
    if (!closeUpPending_) return;
    closeUpPending_ = false;
    notify(this, OnCloseUp);
}

// ---------------------------------------------------------------------------------------------
// TDBComboBox

TDBComboBox::TDBComboBox(TComponent* owner, TControl* parent, std::string name)
    : TControl(owner, parent, std::move(name), new detail::DBComboWidget(parentWidget(parent))),
      combo_(static_cast<detail::DBComboWidget*>(Widget())) {
    combo_->setEditable(false);
    // activated fires only for a user choice.
    QObject::connect(combo_, &QComboBox::activated, combo_,
                     [this](int index) { dispatch(this, [&] { Chosen(index); }); });
    combo_->onEnter = [this] { notify(this, OnEnter); };
    combo_->onExit = [this] { notify(this, OnExit); };
    SetColor(colors::kWindow);
    combo_->show();
}

void TDBComboBox::SetColor(unsigned color) {
    TControl::SetColor(color);
    paintListBox(*this, color);
}

QComboBox* TDBComboBox::ComboBox() const {
    return combo_;
}

void TDBComboBox::SetItems(const std::vector<std::string>& items) {
    QStringList texts;
    for (const std::string& item : items)
        texts.push_back(qs(item));
    // Sorted case-insensitively, so "apple" comes before "Banana".
    if (sorted_) {
        std::sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
    }
    combo_->clear();
    combo_->addItems(texts);
    DataChanged();
}

std::vector<std::string> TDBComboBox::Items() const {
    std::vector<std::string> items;
    for (int i = 0; i < combo_->count(); ++i)
        items.push_back(ss(combo_->itemText(i)));
    return items;
}

void TDBComboBox::SetSorted(bool sorted) {
    sorted_ = sorted;
    // Turning sorting off keeps the current order.
    if (sorted_) SetItems(Items());
}

int TDBComboBox::ItemIndex() const {
    return combo_->currentIndex();
}

std::string TDBComboBox::Text() const {
    return ss(combo_->currentText());
}

void TDBComboBox::Chosen(int index) {
    if (readOnly_) {
        // Read-only reselects the field's item, undoing the choice.
        DataChanged();
        return;
    }
    const std::string text = ss(combo_->itemText(index));
    // The item's text itself is the value written.
    if (!WriteChoice([&](db::Field& field) { field.setAsString(text); })) return;
    if (OnChange) OnChange(this);
}

void TDBComboBox::DataChanged() {
    if (!DataSource()) return;
    db::Field* field = Field();
    // Qt's MatchFixedString compares case-insensitively; a null field or a value not in the list
    // selects nothing.
    combo_->setCurrentIndex(field && !field->isNull()
                                ? combo_->findText(qs(field->asString()), Qt::MatchFixedString)
                                : -1);
}

// ---------------------------------------------------------------------------------------------
// TDBMemo

TDBMemo::TDBMemo(TComponent* owner, TControl* parent, std::string name)
    : TControl(owner, parent, std::move(name), new detail::DBMemoWidget(parentWidget(parent))),
      memo_(static_cast<detail::DBMemoWidget*>(Widget())) {
    // Tab moves the focus on rather than inserting a tab character.
    memo_->setTabChangesFocus(true);
    QObject::connect(memo_, &QPlainTextEdit::textChanged, memo_, [this] {
        // textChanged also fires for setPlainText, so loading a value is not taken as typing.
        if (loading_) return;
        dispatch(this, [this] {
            if (Typed() && OnChange) OnChange(this);
        });
    });
    memo_->onEnter = [this] { notify(this, OnEnter); };
    // Leaving writes the pending text, as for TDBEdit.
    memo_->onExit = [this] { leaveWriting(this, *this, memo_, OnExit); };
    SetColor(colors::kWindow);
    memo_->show();
}

QPlainTextEdit* TDBMemo::TextEdit() const {
    return memo_;
}

std::string TDBMemo::Text() const {
    return ss(memo_->toPlainText());
}

std::vector<std::string> TDBMemo::Lines() const {
    std::vector<std::string> lines;
    for (QTextBlock b = memo_->document()->begin(); b.isValid(); b = b.next())
        lines.push_back(ss(b.text()));
    // An empty document still holds one empty block; it is reported as no lines.
    if (lines.size() == 1 && lines[0].empty()) lines.clear();
    return lines;
}

bool TDBMemo::ReadOnly() const {
    return memo_->isReadOnly();
}

void TDBMemo::SetReadOnly(bool readOnly) {
    memo_->setReadOnly(readOnly);
}

void TDBMemo::SetBorder(bool border) {
    memo_->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TDBMemo::DataChanged() {
    db::Field* field = Field();
    loading_ = true;
    // loading_ is set around this call so the textChanged it emits is ignored.
    memo_->setPlainText(qs(field ? field->asString() : std::string()));
    loading_ = false;
    Shown();
}

// ---------------------------------------------------------------------------------------------
// TDBNavigator

namespace {

// A navigator button's picture: a bold plus or minus, 16 pixels square, black, and a mid grey
// one for the disabled button that stays readable on the dialog's face.
QIcon DrawNavigatorGlyph(TNavigateBtn which) {
    constexpr int kSize = 16;
    QIcon icon;
    for (const auto& [mode, colour] : {std::pair{QIcon::Normal, QColor(Qt::black)},
                                       std::pair{QIcon::Disabled, QColor(128, 128, 128)}}) {
        QPixmap glyph(kSize, kSize);
        glyph.fill(Qt::transparent);
        QPainter painter(&glyph);
        // Both glyphs share the horizontal 10 by 2 bar at (3, 7); the plus adds a 2 by 10 bar at
        // (7, 3), crossing it at the centre of the 16-pixel square.
        painter.fillRect(3, 7, 10, 2, colour);
        if (which == TNavigateBtn::Insert) painter.fillRect(7, 3, 2, 10, colour);
        painter.end();
        icon.addPixmap(glyph, mode);
    }
    return icon;
}

// The pictures are drawn once for the program: Qt's picture cache keys an icon's scaled pictures
// by the icon's identity, and a new icon for every navigator made would add keys that stay.
// They are never freed, so that none outlives the application object.
QIcon NavigatorGlyph(TNavigateBtn which) {
    // Function-local statics, built on the first call.
    static const QIcon* const insert = new QIcon(DrawNavigatorGlyph(TNavigateBtn::Insert));
    static const QIcon* const remove = new QIcon(DrawNavigatorGlyph(TNavigateBtn::Delete));
    return which == TNavigateBtn::Insert ? *insert : *remove;
}

}  // namespace

TDBNavigator::TDBNavigator(TComponent* owner, TControl* parent, std::string name)
    : TControl(owner, parent, std::move(name), new QFrame(parentWidget(parent))) {
    auto* row = new QHBoxLayout(Widget());
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Each button takes no focus and stretches to share the row equally.
    const auto makeButton = [&](const char* text, const char* hint, TNavigateBtn which) {
        auto* button = new QToolButton(Widget());
        button->setText(QString::fromUtf8(text));  // the name; the picture shows
        button->setIcon(NavigatorGlyph(which));
        button->setIconSize(QSize(16, 16));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setToolTip(QString::fromUtf8(hint));
        button->setAutoRaise(true);
        // A click leaves the focus in the edit control, so that control's exit and write do not
        // run; BtnClick writes the pending texts itself.
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        QObject::connect(button, &QToolButton::clicked, button,
                         [this, which] { dispatch(this, [&] { BtnClick(which); }); });
        row->addWidget(button);
        return button;
    };
    insert_ = makeButton("+", "Insert record", TNavigateBtn::Insert);
    delete_ = makeButton("\xE2\x88\x92", "Delete record", TNavigateBtn::Delete);
    SetTabStop(false);
    Widget()->setFocusPolicy(Qt::NoFocus);
    DataChanged();
    Widget()->show();
}

void TDBNavigator::SetFlat(bool flat) {
    insert_->setAutoRaise(flat);
    delete_->setAutoRaise(flat);
}

QToolButton* TDBNavigator::Button(TNavigateBtn button) const {
    return button == TNavigateBtn::Insert ? insert_ : delete_;
}

void TDBNavigator::BtnClick(TNavigateBtn button) {
    db::Query* query = DataSet();
    if (!query || !query->active()) return;
    if (button == TNavigateBtn::Insert) {
        // Pending texts of every control bound to this source are written to the current record
        // before the new one starts.
        UpdateRecord(DataSource());
        query->insert();
        return;
    }
    // With confirmation on, anything but Yes cancels the delete.
    if (confirmDelete_ && Application::Instance().MessageDlg(
                              "Delete record?", TMsgDlgType::Confirmation, {mrYes, mrNo}) != mrYes)
        return;
    query->deleteRecord();
}

void TDBNavigator::DataChanged() {
    db::Query* query = DataSet();
    const bool active = query && query->active();
    insert_->setEnabled(active);
    // Delete stays disabled on an empty data set; the short-circuit keeps a null query from being
    // used.
    delete_->setEnabled(active && !query->isEmpty());
}

}  // namespace virno::toolkit
