#include "host/script_runner.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QImage>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "host/picture_check.h"
#include "host/user_input.h"
#include "toolkit/controls.h"
#include "toolkit/dbcontrols.h"
#include "toolkit/dbctrlgrid.h"
#include "toolkit/dialogs.h"
#include "toolkit/menus.h"

namespace virno::host {

using toolkit::Application;
using toolkit::qs;
using toolkit::ss;
using toolkit::TComponent;
using toolkit::TControl;
using toolkit::TForm;
using toolkit::TMenuItem;
using toolkit::TSpeedButton;

namespace {

// A step that does not hold: what it expected and what it found.
struct StepFailure {
    std::string expected;
    std::string found;
};

// Refuses an action that a person could not do on a component: hidden or disabled.
void requireUsable(const Step& step, bool visible, bool enabled, const char* action) {
    const std::string to = std::string(", to ") + action + " it";
    if (!visible) throw StepFailure{step.name + " visible" + to, step.name + " hidden"};
    if (!enabled) throw StepFailure{step.name + " enabled" + to, step.name + " disabled"};
}

// The component as a control on screen; throws StepFailure for a component without a widget
// (a menu item, a data source).
TControl& asControl(TComponent& component, const Step& step) {
    auto* control = dynamic_cast<TControl*>(&component);
    if (!control || !control->Widget()) {
        throw StepFailure{step.name + " to be a control on screen",
                          "a " + component.ClassName() + ", which is none"};
    }
    return *control;
}

// Texts in quotes one after the other, for reports: "A", "B".
std::string quotedList(const QStringList& texts) {
    std::string list;
    for (const QString& text : texts)
        list += (list.empty() ? "" : ", ") + QuotedText(ss(text));
    return list;
}

StepFailure noSuchItem(const Step& step, const std::string& found) {
    return StepFailure{"an item " + QuotedText(step.text) + " in " + step.name, found};
}

StepFailure disabledItem(const Step& step) {
    return StepFailure{"the item " + QuotedText(step.text) + " enabled", "it is disabled"};
}

// The index of the item that the step names in the dropped-down list of `combo`. Throws
// StepFailure, with the list closed, when there is no such item or it cannot be picked.
int itemToChoose(const Step& step, QComboBox& combo) {
    const int index = combo.findText(qs(step.text), Qt::MatchExactly);
    if (index >= 0 && IsItemEnabled(combo, index)) return index;
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    combo.hidePopup();
    if (index >= 0) throw disabledItem(step);
    throw noSuchItem(step, items.isEmpty() ? "no items" : "the items " + quotedList(items));
}

// Picks the item of the step's caption in a combo box, as a person does: the list drops down
// (a lookup list reads its rows then), the item is picked with the keyboard, the list closes.
void chooseInComboBox(const Step& step, QComboBox& combo) {
    DropDown(combo);
    PickItem(combo, itemToChoose(step, combo));
}

// Clicks the radio button of the step's caption; throws StepFailure when there is none or it
// is disabled.
void chooseRadioButton(const Step& step, const QList<QRadioButton*>& radios) {
    QStringList captions;
    for (QRadioButton* radio : radios) {
        if (!ShowsCaption(*radio, qs(step.text))) {
            captions << WithoutAccelerator(radio->text());
            continue;
        }
        if (!radio->isEnabled()) throw disabledItem(step);
        ClickAt(radio, ClickPoint(radio));
        return;
    }
    throw noSuchItem(step, "the items " + quotedList(captions));
}

// The column in which a step acts on a row of a grid: the current cell's when it shows, else the
// leftmost column shown.
int columnToActIn(const QAbstractItemView& view) {
    const QModelIndex current = view.currentIndex();
    const std::vector<int> shown = ShownColumns(view);
    if (current.isValid() && std::find(shown.begin(), shown.end(), current.column()) != shown.end())
        return current.column();
    return FirstShownColumn(view);
}

// Double-clicks the current row of a grid where it shows; throws StepFailure when the grid has
// no current row or cannot show it.
void doubleClickCurrentRow(const Step& step, QAbstractItemView& view) {
    const QModelIndex current = view.currentIndex();
    if (!current.isValid()) throw StepFailure{"a current row in " + step.name, "none"};
    const QModelIndex cell = current.siblingAtColumn(columnToActIn(view));
    view.scrollTo(cell);
    const QRect place = view.visualRect(cell);
    if (place.isEmpty()) {
        throw StepFailure{"the current row of " + step.name + " on screen", "it is not shown"};
    }
    DoubleClickAt(view.viewport(), place.center());
}

// Deletes the selected text of an editor; an editor that is empty already gets no key.
void deleteSelection(QWidget* editor) {
    const std::optional<std::string> text = ShownText(editor);
    if (!text || !text->empty()) PressKey(editor, Qt::Key_Backspace, Qt::NoModifier);
}

void moveFocusInto(const Step& step, TControl& control) {
    if (!FocusInto(control)) {
        throw StepFailure{step.name + " able to take the focus", step.name + " takes none"};
    }
}

std::string rowText(int row) {
    return "row " + std::to_string(row);
}

std::string rowsText(int rows) {
    return std::to_string(rows) + " rows";
}

// Whether a control in `states` is in `state`. A disabled control counts as read-only.
bool holds(ControlState state, const ControlStates& states) {
    switch (state) {
        case ControlState::Enabled:
            return states.enabled;
        case ControlState::Disabled:
            return !states.enabled;
        case ControlState::ReadOnly:
            return !states.enabled || states.readOnly;
        case ControlState::Editable:
            return states.enabled && !states.readOnly;
        case ControlState::Visible:
            return states.visible;
        case ControlState::Hidden:
            return !states.visible;
        case ControlState::Focused:
            return states.focused;
    }
    return false;
}

// A state as reports write it.
std::string stateWord(ControlState state) {
    static const char* const kWords[] = {"enabled", "disabled", "read-only", "editable",
                                         "visible", "hidden",   "focused"};
    return kWords[static_cast<int>(state)];
}

// The buttons of a message box for reports: "Yes (Sim), No (Não)".
std::string buttonsOf(const toolkit::MessageInfo& message) {
    std::string buttons;
    for (size_t i = 0; i < message.buttons.size(); ++i) {
        if (i) buttons += ", ";
        buttons += ButtonName(message.buttons[i]);
        if (i < message.buttonCaptions.size()) buttons += " (" + message.buttonCaptions[i] + ")";
    }
    return buttons;
}

// The button a message box is answered with when no step may answer it: its last.
int lastButton(const toolkit::MessageInfo& message) {
    return message.buttons.empty() ? toolkit::mrOk : message.buttons.back();
}

// The button that `expect message` presses on `message`. Throws StepFailure when the message is
// another, or the button is not one of the box's (or the step names none and the box has more).
int buttonToPress(const Step& step, const toolkit::MessageInfo& message) {
    const std::string shown = "the message " + QuotedText(message.text);
    if (message.text != step.text) throw StepFailure{"the message " + QuotedText(step.text), shown};
    const std::string offered = shown + " with the buttons " + buttonsOf(message);
    if (step.button == 0) {
        if (message.buttons.size() <= 1) return lastButton(message);
        throw StepFailure{"a message with one button (or say which to press)", offered};
    }
    if (std::find(message.buttons.begin(), message.buttons.end(), step.button) ==
        message.buttons.end()) {
        throw StepFailure{"a button " + ButtonName(step.button) + " to press", offered};
    }
    return step.button;
}

// The buttons of a data navigator as scripts name them, with the toolkit's names.
struct NavigatorButton {
    const char* name;
    toolkit::TNavigateBtn button;
};
constexpr NavigatorButton kNavigatorButtons[] = {{"nbInsert", toolkit::TNavigateBtn::Insert},
                                                 {"nbDelete", toolkit::TNavigateBtn::Delete}};

// Presses the button of a navigator that the step names, with a real mouse click.
void clickNavigatorButton(const Step& step, toolkit::TDBNavigator& navigator) {
    const std::string names = "nbInsert or nbDelete";
    if (step.text.empty()) {
        throw StepFailure{"the button of " + step.name + " to press (" + names + ")", "none"};
    }
    const auto* known = std::find_if(std::begin(kNavigatorButtons), std::end(kNavigatorButtons),
                                     [&](const NavigatorButton& b) { return step.text == b.name; });
    if (known == std::end(kNavigatorButtons)) {
        throw StepFailure{"a button of " + step.name + " (" + names + ")", step.text};
    }
    QToolButton* button = navigator.Button(known->button);
    requireUsable(step, button->isVisible(), button->isEnabled(), "click");
    ClickAt(button, ClickPoint(button));
}

// Makes a row of a control grid current as a person does: a click on its panel where it shows,
// else the grid's scroll bar moved to it.
void makeCtrlGridRowCurrent(const Step& step, toolkit::TDBCtrlGrid& grid) {
    db::Query* rows = grid.DataSet();
    if (!rows || !rows->active()) throw StepFailure{"rows in " + step.name, "no open data set"};
    rows->fetchAll();
    if (step.row > rows->visibleRowCount()) {
        throw StepFailure{"a " + rowText(step.row) + " in " + step.name,
                          rowsText(rows->visibleRowCount())};
    }
    const QRect place = grid.PanelRect(step.row - 1);
    if (rows->recNo() != step.row && !place.isEmpty()) {
        const QPoint at(place.left() + 1, place.center().y());  // beside the controls
        QWidget* target = grid.Widget()->childAt(at);
        if (target) ClickAt(target, target->mapFrom(grid.Widget(), at));
    } else if (rows->recNo() != step.row) {
        if (auto* bar = grid.Widget()->findChild<QScrollBar*>()) bar->setValue(step.row - 1);
    }
    if (rows->recNo() != step.row) {
        throw StepFailure{rowText(step.row) + " current", rowText(rows->recNo()) + " current"};
    }
}

// Counts the events that Qt delivers, to any object, while it is installed.
class DeliveredEvents : public QObject {
  public:
    DeliveredEvents() { QCoreApplication::instance()->installEventFilter(this); }
    ~DeliveredEvents() override { QCoreApplication::instance()->removeEventFilter(this); }
    DeliveredEvents(const DeliveredEvents&) = delete;
    DeliveredEvents& operator=(const DeliveredEvents&) = delete;

    // The events delivered since the last call.
    int Take() { return std::exchange(count_, 0); }

  protected:
    bool eventFilter(QObject*, QEvent*) override {
        ++count_;
        return false;
    }

  private:
    int count_ = 0;
};

// Lets the windows finish what they have pending, as they would have by the time a person looks
// at a display: posted events (layout requests, updates) and the zero-time timers with which a
// view lays its rows out and then fetches the rows that fit, each of which may post more work.
// Rounds of event processing run until one delivers no event; a window that never settles is
// left as it is after a bounded number of rounds.
void finishPendingWork() {
    constexpr int kMostRounds = 100;
    DeliveredEvents delivered;
    for (int round = 0; round < kMostRounds; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (delivered.Take() == 0) return;
    }
}

// Writes a picture as PNG, making its folders as needed.
void savePicture(const QImage& picture, const std::string& file) {
    const std::filesystem::path path(file);
    std::error_code ignored;  // a folder that cannot be made shows as the save failing
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
    if (!picture.save(qs(file), "PNG")) {
        throw StepFailure{"a picture written to " + file, "it could not be written"};
    }
}

}  // namespace

ScriptRunner::ScriptRunner(std::vector<Step> steps, RunnerContext context)
    : steps_(std::move(steps)), context_(std::move(context)) {}

ScriptRunner::~ScriptRunner() {
    if (Application::Instance().Driver() == this) Application::Instance().SetDriver(nullptr);
}

bool ScriptRunner::Run() {
    Application::Instance().SetDriver(this);
    RunSteps([] { return true; });
    QCoreApplication::processEvents();
    if (!failed_ && context_.requireWindowsClosed) {
        const std::string open = OpenWindows();
        if (!open.empty()) {
            Fail(nullptr, "no window of the module open after the last step", open + " open");
        }
    }
    return !failed_;
}

// Runs the steps in order while none has failed and `goOn` holds. A step that does not hold, or
// raises an error, fails the script at its line; Qt processes its pending events after each step.
void ScriptRunner::RunSteps(const std::function<bool()>& goOn) {
    while (!failed_ && next_ < steps_.size() && goOn()) {
        const Step& step = steps_[next_++];
        running_.push_back(&step);
        try {
            Execute(step);
        } catch (const StepFailure& failure) {
            Fail(&step, failure.expected, failure.found);
        } catch (const std::exception& error) {
            Fail(&step, "the step done without an error", std::string("error: ") + error.what());
        } catch (...) {
            Fail(&step, "the step done without an error", "an unknown error");
        }
        running_.pop_back();
        QCoreApplication::processEvents();
    }
}

// The steps after the one that opened `form` run inside it until it closes. A window opened when
// no step is left, or still open after the last step, fails the script; every window met after a
// failure is cancelled, so that its modal loop ends.
void ScriptRunner::ModalShown(TForm& form) {
    QPointer<QWidget> widget = form.Widget();
    const auto open = [&] {
        return widget && widget->isVisible() && form.ModalResult() == toolkit::mrNone;
    };
    if (failed_) {
        Cancel(form);
        return;
    }
    if (next_ >= steps_.size()) {
        Fail(nullptr, "no window after the last step",
             "the window " + form.ClassName() + " opened");
        Cancel(form);
        return;
    }
    modals_.push_back(widget);
    RunSteps(open);
    modals_.pop_back();
    if (!open()) return;
    if (!failed_) {
        Fail(&steps_.back(), "the window " + form.ClassName() + " closed by the last step",
             "the window " + form.ClassName() + " still open");
    }
    Cancel(form);
}

// The next step must be the `expect message` of this box, and says which button is pressed; any
// other fails the script, and the box is answered with its last button.
int ScriptRunner::MessageShown(const toolkit::MessageInfo& message) {
    if (failed_) return lastButton(message);
    if (next_ >= steps_.size() || steps_[next_].kind != StepKind::ExpectMessage) {
        FailOnUnexpected("the message " + QuotedText(message.text));
        return lastButton(message);
    }
    const Step& step = steps_[next_++];
    try {
        return buttonToPress(step, message);
    } catch (const StepFailure& failure) {
        Fail(&step, failure.expected, failure.found);
        return lastButton(message);
    }
}

// The next step must be the `expect save` of this dialog, and names the file chosen; any other
// fails the script, and the dialog is cancelled.
std::optional<std::string> ScriptRunner::SaveFileChosen(const toolkit::TSaveDialog& dialog) {
    if (failed_) return std::nullopt;
    if (next_ >= steps_.size() || steps_[next_].kind != StepKind::ExpectSave) {
        FailOnUnexpected("the file dialog " + QuotedText(dialog.Title()));
        return std::nullopt;
    }
    return steps_[next_++].text;
}

// Fails the script on a dialog (a message box, a file dialog) that the next step does not await,
// at the step that showed it (or the last one run, when it came between steps). `found` tells
// which dialog it was.
void ScriptRunner::FailOnUnexpected(const std::string& found) {
    const Step* at = nullptr;
    if (!running_.empty()) {
        at = running_.back();
    } else if (next_ > 0) {
        at = &steps_[next_ - 1];
    }
    std::string expected = "no dialog after the last step";
    if (next_ < steps_.size()) {
        const Step& next = steps_[next_];
        expected = "no dialog (the next step is line " + std::to_string(next.line) + ": " +
                   next.source + ")";
    }
    Fail(at, expected, found);
}

// Keeps and prints the report of the first failure; later ones are consequences and go unsaid.
void ScriptRunner::Fail(const Step* step, const std::string& expected, const std::string& found) {
    if (failed_) return;
    failed_ = true;
    std::ostringstream out;
    if (step) {
        out << context_.source << ":" << step->line << ": step failed: " << step->source << "\n";
    } else {
        out << context_.source << ": failed at the end of the script\n";
    }
    out << "  expected: " << expected << "\n  found:    " << found << "\n";
    report_ = out.str();
    if (context_.report) *context_.report << report_ << std::flush;
}

// Ends a modal window with Cancel.
void ScriptRunner::Cancel(TForm& form) {
    QPointer<QWidget> widget = form.Widget();
    form.SetModalResult(toolkit::mrCancel);
    // A close handler that keeps the window open cannot keep a failed script running.
    if (widget && widget->isVisible() && form.ModalResult() == toolkit::mrNone) widget->hide();
}

// The module's active window: the toolkit's, else the innermost modal window still showing.
TForm* ScriptRunner::ActiveForm() const {
    if (TForm* form = TForm::Active()) return form;
    for (auto it = modals_.rbegin(); it != modals_.rend(); ++it) {
        if (*it && (*it)->isVisible()) return TForm::FromWidget(*it);
    }
    return nullptr;
}

// The classes of the module's windows that are showing, for reports.
std::string ScriptRunner::OpenWindows() const {
    std::string names;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const TForm* form = TForm::FromWidget(widget);
        if (!form || !widget->isVisible()) continue;
        names += (names.empty() ? "" : ", ") + form->ClassName();
    }
    return names;
}

// Runs one step through the member that acts out its kind.
void ScriptRunner::Execute(const Step& step) {
    (this->*ActionFor(step.kind))(step);
}

// One entry a kind of step; the compiler names a kind left without one.
ScriptRunner::StepAction ScriptRunner::ActionFor(StepKind kind) {
    // clang-format off
    switch (kind) {
        case StepKind::Open:           return &ScriptRunner::OpenCatalogue;
        case StepKind::Click:          return &ScriptRunner::ClickComponent;
        case StepKind::ClickTitle:     return &ScriptRunner::ClickColumnTitle;
        case StepKind::DblClick:       return &ScriptRunner::DoubleClickControl;
        case StepKind::Key:            return &ScriptRunner::PressKeys;
        case StepKind::Focus:          return &ScriptRunner::FocusControl;
        case StepKind::Type:           return &ScriptRunner::TypeInto;
        case StepKind::Choose:         return &ScriptRunner::ChooseItem;
        case StepKind::Row:            return &ScriptRunner::MakeRowCurrent;
        case StepKind::ExpectWindow:   return &ScriptRunner::ExpectWindow;
        case StepKind::ExpectMessage:  return &ScriptRunner::ExpectMessage;
        case StepKind::ExpectText:     return &ScriptRunner::ExpectText;
        case StepKind::ExpectState:    return &ScriptRunner::ExpectState;
        case StepKind::ExpectRows:     return &ScriptRunner::ExpectRows;
        case StepKind::ExpectCell:     return &ScriptRunner::ExpectCell;
        case StepKind::ExpectSql:      return &ScriptRunner::ExpectSql;
        case StepKind::ExpectSave:     return &ScriptRunner::ExpectSave;
        case StepKind::ExpectFile:     return &ScriptRunner::ExpectFile;
        case StepKind::ExpectPicture:  return &ScriptRunner::ExpectPicture;
        case StepKind::Sql:            return &ScriptRunner::RunSql;
        case StepKind::Screenshot:     return &ScriptRunner::SaveScreenshot;
        case StepKind::Close:          return &ScriptRunner::CloseWindow;
    }
    // clang-format on
    throw std::logic_error("no action for the step kind " + std::to_string(static_cast<int>(kind)));
}

// ---------------------------------------------------------------------------------------------
// What the steps act on

TForm& ScriptRunner::ActiveWindow() const {
    if (TForm* form = ActiveForm()) return *form;
    QWidget* active = QApplication::activeWindow();
    throw StepFailure{"an active window of the module",
                      active ? "the window " + QuotedText(ss(active->windowTitle())) +
                                   ", which is not one of the module"
                             : "no active window"};
}

TComponent& ScriptRunner::ComponentNamed(const Step& step) const {
    TForm& form = ActiveWindow();
    if (TComponent* found = FindComponent(form, step.name)) return *found;
    throw StepFailure{step.name + " in the active window " + form.ClassName(),
                      "no component of that name"};
}

// The control that the step names, when a person could `action` it: shown and enabled.
TControl& ScriptRunner::UsableControlNamed(const Step& step, const char* action) const {
    TControl& control = asControl(ComponentNamed(step), step);
    requireUsable(step, control.Widget()->isVisible(), control.Widget()->isEnabled(), action);
    return control;
}

// The grid that the step names, with every row read.
QAbstractItemView& ScriptRunner::GridNamed(const Step& step) const {
    TControl& control = asControl(ComponentNamed(step), step);
    QAbstractItemView* view = GridIn(control.Widget());
    if (!view || !view->model()) {
        throw StepFailure{step.name + " to be a grid",
                          "a " + control.ClassName() + " without rows"};
    }
    FetchAllRows(*view->model());
    return *view;
}

// The states of the component that the step names; a menu item has only the enabled and
// visible ones.
ControlStates ScriptRunner::StatesNamed(const Step& step) const {
    TComponent& component = ComponentNamed(step);
    auto* item = dynamic_cast<TMenuItem*>(&component);
    if (!item) return StatesOf(asControl(component, step));
    if (step.state == ControlState::ReadOnly || step.state == ControlState::Editable ||
        step.state == ControlState::Focused) {
        throw StepFailure{step.name + " to be a control", "a menu item"};
    }
    ControlStates states;
    states.enabled = item->Enabled();
    states.visible = item->Visible();
    return states;
}

// What a report of `expect STATE` says was found instead of the state.
std::string ScriptRunner::StateFound(const Step& step, const ControlStates& states) const {
    const std::string& name = step.name;
    switch (step.state) {
        case ControlState::Enabled:
        case ControlState::Disabled:
            return name + (states.enabled ? " enabled" : " disabled");
        case ControlState::ReadOnly:
        case ControlState::Editable:
            return name + (states.readOnly  ? " read-only"
                           : states.enabled ? " editable"
                                            : " disabled");
        case ControlState::Visible:
        case ControlState::Hidden:
            return name + (states.visible ? " visible" : " hidden");
        case ControlState::Focused:
            break;
    }
    return "the focus in " + DescribeWidget(QApplication::focusWidget(), ActiveForm());
}

// The widget that keys go to: the one with the focus, else the active window of the module.
QWidget* ScriptRunner::FocusTarget() const {
    if (QWidget* focus = QApplication::focusWidget()) return focus;
    if (TForm* form = ActiveForm()) return form->Widget();
    throw StepFailure{"a window with the focus, for the keys", "none"};
}

engine::Connection& ScriptRunner::Database() const {
    if (!context_.connection) throw StepFailure{"a database connection", "none"};
    return *context_.connection;
}

// Types a text key by key, each to the widget that has the focus then (a key may move it).
void ScriptRunner::TypeText(const std::string& text) const {
    for (char32_t code : qs(text).toUcs4())
        TypeCharacter(FocusTarget(), code);
}

// ---------------------------------------------------------------------------------------------
// Actions

void ScriptRunner::OpenCatalogue(const Step& step) {
    if (!context_.open) throw StepFailure{"a catalogue to open", "nothing to open here"};
    context_.open(step.modal);
}

// A menu item runs as clicked; a flat button runs its click; any other control gets a real
// mouse click.
void ScriptRunner::ClickComponent(const Step& step) {
    TComponent& component = ComponentNamed(step);
    if (auto* navigator = dynamic_cast<toolkit::TDBNavigator*>(&component)) {
        UsableControlNamed(step, "click");  // the navigator itself shown and enabled
        clickNavigatorButton(step, *navigator);
        return;
    }
    if (!step.text.empty()) {
        throw StepFailure{step.name + " to be a data navigator, to press its " + step.text,
                          "a " + component.ClassName()};
    }
    if (auto* item = dynamic_cast<TMenuItem*>(&component)) {
        requireUsable(step, true, item->Enabled(), "click");
        Application::Instance().Dispatch(item, [item] { item->Click(); });
        return;
    }
    TControl& target = UsableControlNamed(step, "click");
    if (auto* button = dynamic_cast<TSpeedButton*>(&target)) {
        Application::Instance().Dispatch(button, [button] { button->Click(); });
        return;
    }
    ClickAt(target.Widget(), ClickPoint(target.Widget()));
}

// A real mouse click on the middle of the title of the grid's shown column of that title.
void ScriptRunner::ClickColumnTitle(const Step& step) {
    TControl& target = UsableControlNamed(step, "click a title of");
    auto* table = qobject_cast<QTableView*>(GridIn(target.Widget()));
    if (!table) throw StepFailure{step.name + " to be a grid", "a " + target.ClassName()};
    QHeaderView& header = *table->horizontalHeader();
    std::string titles;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int section = header.logicalIndex(visual);
        if (header.isSectionHidden(section)) continue;
        const std::string title =
            toolkit::ss(table->model()->headerData(section, Qt::Horizontal).toString());
        if (title == step.text) {
            const int middle =
                header.sectionViewportPosition(section) + header.sectionSize(section) / 2;
            ClickAt(header.viewport(), QPoint(middle, header.height() / 2));
            return;
        }
        titles += (titles.empty() ? "\"" : ", \"") + title + "\"";
    }
    throw StepFailure{"a column titled \"" + step.text + "\" in " + step.name,
                      titles.empty() ? "no column" : "the titles " + titles};
}

// On a grid the double click lands on its current row; elsewhere in the control's middle.
void ScriptRunner::DoubleClickControl(const Step& step) {
    TControl& target = UsableControlNamed(step, "double-click");
    if (QAbstractItemView* view = GridIn(target.Widget())) {
        doubleClickCurrentRow(step, *view);
        return;
    }
    DoubleClickAt(target.Widget(), target.Widget()->rect().center());
}

namespace {

// A button's accelerator (Alt+N) presses it the way Qt shows a click: the button goes down and is
// clicked when a short timer fires. Waits for such clicks to happen, within a bound; a click
// that opens a modal window runs the next steps inside it, as any step's would.
void finishAnimatedClicks() {
    constexpr int kMostMilliseconds = 2000;
    const auto anyButtonDown = [] {
        const QWidgetList widgets = QApplication::allWidgets();
        return std::any_of(widgets.begin(), widgets.end(), [](QWidget* widget) {
            const auto* button = qobject_cast<QAbstractButton*>(widget);
            return button && button->isDown() && button->isVisible();
        });
    };
    const QDeadlineTimer deadline(kMostMilliseconds);
    while (anyButtonDown() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

}  // namespace

void ScriptRunner::PressKeys(const Step& step) {
    for (const KeyStroke& stroke : step.keys) {
        if (stroke.key == 0) {
            TypeText(stroke.text);
        } else {
            PressKey(FocusTarget(), stroke.key, stroke.modifiers);
            finishAnimatedClicks();
        }
    }
}

void ScriptRunner::FocusControl(const Step& step) {
    moveFocusInto(step, UsableControlNamed(step, "focus"));
}

// Focuses the control, selects all its text and types the step's text over it; an empty text
// deletes what it shows.
void ScriptRunner::TypeInto(const Step& step) {
    TControl& target = UsableControlNamed(step, "type into");
    if (target.ReadOnly()) {
        throw StepFailure{step.name + " editable, to type into it", step.name + " read-only"};
    }
    moveFocusInto(step, target);
    QWidget* editor = QApplication::focusWidget();
    if (!IsInside(editor, target.Widget())) {
        throw StepFailure{"the focus in " + step.name + ", to type into it",
                          "the focus in " + DescribeWidget(editor, ActiveForm())};
    }
    SelectAllText(editor);
    if (step.text.empty()) {
        deleteSelection(editor);
    } else {
        TypeText(step.text);
    }
}

// Picks an item of a combo box, or clicks a radio button of a radio group, by its caption.
void ScriptRunner::ChooseItem(const Step& step) {
    TControl& target = UsableControlNamed(step, "choose in");
    if (QComboBox* combo = ComboBoxIn(target.Widget())) {
        chooseInComboBox(step, *combo);
        return;
    }
    const QList<QRadioButton*> radios = target.Widget()->findChildren<QRadioButton*>();
    if (radios.isEmpty()) {
        throw StepFailure{step.name + " to be a combo box or a radio group",
                          "a " + target.ClassName()};
    }
    chooseRadioButton(step, radios);
}

// Makes the step's row current, in the current column when it shows (else the first one shown).
// A control grid's row is made current by clicking its panel (see makeCtrlGridRowCurrent).
void ScriptRunner::MakeRowCurrent(const Step& step) {
    if (auto* grid = dynamic_cast<toolkit::TDBCtrlGrid*>(&ComponentNamed(step))) {
        makeCtrlGridRowCurrent(step, *grid);
        return;
    }
    QAbstractItemView& view = GridNamed(step);
    QAbstractItemModel& model = *view.model();
    if (step.row > model.rowCount()) {
        throw StepFailure{"a " + rowText(step.row) + " in " + step.name,
                          rowsText(model.rowCount())};
    }
    const QModelIndex index = model.index(step.row - 1, columnToActIn(view));
    view.setCurrentIndex(index);
    const QModelIndex now = view.currentIndex();
    if (now.row() != step.row - 1) {
        throw StepFailure{rowText(step.row) + " current",
                          now.isValid() ? rowText(now.row() + 1) + " current" : "no current row"};
    }
    view.scrollTo(index);
}

void ScriptRunner::RunSql(const Step& step) {
    Database().execute(step.text);
}

// The active window's picture as a display shows it, once its pending work is done.
QImage ScriptRunner::ActiveWindowPicture() const {
    finishPendingWork();
    QWidget* window = ActiveForm() ? ActiveForm()->Widget() : QApplication::activeWindow();
    if (!window) throw StepFailure{"an active window to picture", "none"};
    return window->grab().toImage();
}

void ScriptRunner::SaveScreenshot(const Step& step) {
    savePicture(ActiveWindowPicture(), step.text);
}

void ScriptRunner::CloseWindow(const Step&) {
    ActiveWindow().Widget()->close();
}

// ---------------------------------------------------------------------------------------------
// Expectations

void ScriptRunner::ExpectWindow(const Step& step) {
    TForm* form = ActiveForm();
    if (form && form->ClassName() == step.name) return;
    QWidget* active = QApplication::activeWindow();
    throw StepFailure{"the active window " + step.name,
                      form     ? "the active window " + form->ClassName()
                      : active ? "the window " + QuotedText(ss(active->windowTitle())) +
                                     ", which is not one of the module"
                               : "no active window"};
}

// A message box is answered inside MessageShown; this step runs only when none was shown.
void ScriptRunner::ExpectMessage(const Step& step) {
    throw StepFailure{"the message " + QuotedText(step.text), "no message box shown"};
}

// A file dialog is answered inside SaveFileChosen; this step runs only when none was shown.
void ScriptRunner::ExpectSave(const Step& step) {
    throw StepFailure{"a file dialog to save " + QuotedText(step.text), "no file dialog shown"};
}

void ScriptRunner::ExpectFile(const Step& step) {
    std::error_code error;
    const auto size = std::filesystem::file_size(step.text, error);
    if (error) throw StepFailure{"the file " + QuotedText(step.text), "no such file"};
    if (size == 0) throw StepFailure{"the file " + QuotedText(step.text), "an empty file"};
}

// The window's picture goes to taken/ under the current folder whatever the outcome, so that a
// changed window's new picture is there to be looked at and approved.
void ScriptRunner::ExpectPicture(const Step& step) {
    const QImage taken = ActiveWindowPicture();
    const std::string takenFile =
        (std::filesystem::path(kTakenPicturesFolder) / std::filesystem::path(step.text).filename())
            .string();
    savePicture(taken, takenFile);
    const std::string expected = "the window as in " + QuotedText(step.text);
    QImage approved;
    if (!approved.load(qs(step.text))) {
        throw StepFailure{expected, "no picture there; the window's is " + QuotedText(takenFile)};
    }
    const PictureDifference difference = ComparePictures(approved, taken);
    if (!difference.WithinTolerance()) {
        throw StepFailure{expected, difference.Describe(approved, taken) + "; the window's is " +
                                        QuotedText(takenFile)};
    }
}

void ScriptRunner::ExpectText(const Step& step) {
    TComponent& component = ComponentNamed(step);
    auto* item = dynamic_cast<TMenuItem*>(&component);
    const std::string text = item ? MenuItemText(*item) : ControlText(asControl(component, step));
    if (text != step.text) {
        throw StepFailure{step.name + " showing " + QuotedText(step.text),
                          step.name + " showing " + QuotedText(text)};
    }
}

void ScriptRunner::ExpectState(const Step& step) {
    const ControlStates states = StatesNamed(step);
    if (holds(step.state, states)) return;
    throw StepFailure{step.name + " " + stateWord(step.state), StateFound(step, states)};
}

void ScriptRunner::ExpectRows(const Step& step) {
    const int rows = GridNamed(step).model()->rowCount();
    if (rows != step.row)
        throw StepFailure{rowsText(step.row) + " in " + step.name, rowsText(rows)};
}

// Columns count as the grid shows them: column 1 is the leftmost one shown.
void ScriptRunner::ExpectCell(const Step& step) {
    const QAbstractItemView& view = GridNamed(step);
    const QAbstractItemModel& model = *view.model();
    const std::vector<int> columns = ShownColumns(view);
    if (step.row > model.rowCount() || step.column > static_cast<int>(columns.size())) {
        throw StepFailure{"a cell at " + rowText(step.row) + ", column " +
                              std::to_string(step.column) + " in " + step.name,
                          rowsText(model.rowCount()) + " of " + std::to_string(columns.size()) +
                              " columns shown"};
    }
    const QModelIndex cell =
        model.index(step.row - 1, columns[static_cast<size_t>(step.column - 1)]);
    const std::string text = ss(cell.data(Qt::DisplayRole).toString());
    if (text != step.text) {
        throw StepFailure{"the cell " + QuotedText(step.text), "the cell " + QuotedText(text)};
    }
}

void ScriptRunner::ExpectSql(const Step& step) {
    const std::string value = Database().scalar(step.text).asText();
    if (value != step.result) {
        throw StepFailure{"the value " + QuotedText(step.result), "the value " + QuotedText(value)};
    }
}

}  // namespace virno::host
