#include "host/script_runner.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>

#include "toolkit/controls.h"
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

// A text as a script writes it.
std::string inQuotes(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

// The text as shown: "&Novo" shows as "Novo", "&&" as "&".
QString withoutAccelerator(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// A component of the window by name: its own, or one owned by a component of it (never one of
// another window that it owns).
TComponent* findIn(const TComponent& owner, const std::string& name) {
    if (TComponent* found = owner.FindComponent(name)) return found;
    for (int i = 0; i < owner.ComponentCount(); ++i) {
        TComponent* child = owner.Component(i);
        if (dynamic_cast<TForm*>(child)) continue;
        if (TComponent* found = findIn(*child, name)) return found;
    }
    return nullptr;
}

// The name of the control that a widget belongs to, for reports.
std::string describeWidget(QWidget* widget, const TForm* form) {
    if (!widget) return "no control";
    std::function<const TControl*(const TComponent&, QWidget*)> find =
        [&](const TComponent& owner, QWidget* w) -> const TControl* {
        for (int i = 0; i < owner.ComponentCount(); ++i) {
            TComponent* child = owner.Component(i);
            if (auto* control = dynamic_cast<TControl*>(child); control && control->Widget() == w)
                return control;
            if (dynamic_cast<TForm*>(child)) continue;
            if (const TControl* inner = find(*child, w)) return inner;
        }
        return nullptr;
    };
    for (QWidget* w = widget; w && form; w = w->parentWidget()) {
        if (w == form->Widget()) return "the window " + form->ClassName() + " itself";
        if (const TControl* control = find(*form, w)) return control->Name();
    }
    const std::string name = ss(widget->objectName());
    return std::string("a ") + widget->metaObject()->className() +
           (name.empty() ? "" : " \"" + name + "\"");
}

// Names match without regard to case, as the toolkit's do.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

bool inside(const QWidget* widget, const QWidget* container) {
    return widget && (widget == container || container->isAncestorOf(widget));
}

std::optional<std::string> shownText(const QWidget* w) {
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return ss(e->text());
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) return ss(p->toPlainText());
    if (auto* t = qobject_cast<const QTextEdit*>(w)) return ss(t->toPlainText());
    if (auto* c = qobject_cast<const QComboBox*>(w)) return ss(c->currentText());
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        // A label shows its accelerator only when it has a control to focus.
        return ss(l->buddy() ? withoutAccelerator(l->text()) : l->text());
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return ss(withoutAccelerator(b->text()));
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return ss(withoutAccelerator(g->title()));
    return std::nullopt;
}

// The grid inside (or being) a control's widget; the list of a combo box is no grid.
QAbstractItemView* gridIn(QWidget* widget) {
    if (auto* view = qobject_cast<QAbstractItemView*>(widget)) return view;
    for (QAbstractItemView* view : widget->findChildren<QAbstractItemView*>()) {
        bool inCombo = false;
        for (QWidget* w = view->parentWidget(); w && w != widget; w = w->parentWidget())
            inCombo = inCombo || qobject_cast<QComboBox*>(w) != nullptr;
        if (!inCombo) return view;
    }
    return nullptr;
}

void fetchAll(QAbstractItemModel& model) {
    while (model.canFetchMore({})) {
        const int before = model.rowCount();
        model.fetchMore({});
        if (model.rowCount() == before) break;
    }
}

int firstShownColumn(const QAbstractItemView& view) {
    if (auto* table = qobject_cast<const QTableView*>(&view)) {
        const QHeaderView* header = table->horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (!table->isColumnHidden(logical)) return logical;
        }
    }
    return 0;
}

// Where a person clicks a widget: a check box or radio button on its box, anything else in its
// middle.
QPoint clickPoint(QWidget* widget) {
    const bool check = qobject_cast<QCheckBox*>(widget) != nullptr;
    const bool radio = qobject_cast<QRadioButton*>(widget) != nullptr;
    if (check || radio) {
        auto* button = static_cast<QAbstractButton*>(widget);
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        const QRect box = widget->style()->subElementRect(
            check ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &option,
            widget);
        if (box.isValid()) return box.center();
    }
    return widget->rect().center();
}

// Mouse events as the window system sends them; a handler may free the widget on the way.
void mouseClick(QWidget* widget, QPoint at) {
    QPointer<QWidget> alive = widget;
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
    if (alive) QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}

void mouseDoubleClick(QWidget* widget, QPoint at) {
    QPointer<QWidget> alive = widget;
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
    if (alive) QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
    if (alive) QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    if (alive) QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}

// Alt+F4: the window sees the key first; when nothing takes it, the window closes as the
// system closes it.
void altF4(QWidget* target) {
    QPointer<QWidget> alive = target;
    QPointer<QWidget> window = target->window();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
    QApplication::sendEvent(target, &press);
    const bool taken = press.isAccepted();
    if (alive) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_F4, Qt::AltModifier);
        QApplication::sendEvent(target, &release);
    }
    if (!taken && window && window->isVisible()) window->close();
}

void selectAll(QWidget* editor) {
    if (auto* e = qobject_cast<QLineEdit*>(editor)) {
        e->selectAll();
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(editor)) {
        p->selectAll();
    } else if (auto* t = qobject_cast<QTextEdit*>(editor)) {
        t->selectAll();
    } else if (auto* s = qobject_cast<QAbstractSpinBox*>(editor)) {
        s->selectAll();
    } else if (auto* c = qobject_cast<QComboBox*>(editor); c && c->lineEdit()) {
        c->lineEdit()->selectAll();
    }
}

bool isEmptyEditor(const QWidget* editor) {
    const std::optional<std::string> text = shownText(editor);
    return text && text->empty();
}

std::string stateWord(bool on, const char* yes, const char* no) {
    return on ? yes : no;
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

int ScriptRunner::MessageShown(const toolkit::MessageInfo& message) {
    const int last = message.buttons.empty() ? toolkit::mrOk : message.buttons.back();
    std::string buttons;
    for (size_t i = 0; i < message.buttons.size(); ++i) {
        if (i) buttons += ", ";
        buttons += ButtonName(message.buttons[i]);
        if (i < message.buttonCaptions.size()) buttons += " (" + message.buttonCaptions[i] + ")";
    }
    const std::string shown = "the message " + inQuotes(message.text);
    if (failed_) return last;

    if (next_ >= steps_.size() || steps_[next_].kind != StepKind::ExpectMessage) {
        const Step* at = !running_.empty() ? running_.back()
                         : next_ > 0       ? &steps_[next_ - 1]
                                           : nullptr;
        const std::string expected = next_ < steps_.size()
                                         ? "no message box (the next step is line " +
                                               std::to_string(steps_[next_].line) + ": " +
                                               steps_[next_].source + ")"
                                         : "no message box after the last step";
        Fail(at, expected, shown);
        return last;
    }
    const Step& step = steps_[next_++];
    if (message.text != step.text) {
        Fail(&step, "the message " + inQuotes(step.text), shown);
        return last;
    }
    if (step.button == 0) {
        if (message.buttons.size() <= 1) return message.buttons.empty() ? toolkit::mrOk : last;
        Fail(&step, "a message with one button (or say which to press)",
             shown + " with the buttons " + buttons);
        return last;
    }
    if (std::find(message.buttons.begin(), message.buttons.end(), step.button) ==
        message.buttons.end()) {
        Fail(&step, "a button " + ButtonName(step.button) + " to press",
             shown + " with the buttons " + buttons);
        return last;
    }
    return step.button;
}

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

void ScriptRunner::Cancel(TForm& form) {
    QPointer<QWidget> widget = form.Widget();
    form.SetModalResult(toolkit::mrCancel);
    // A close handler that keeps the window open cannot keep a failed script running.
    if (widget && widget->isVisible() && form.ModalResult() == toolkit::mrNone) widget->hide();
}

TForm* ScriptRunner::ActiveForm() const {
    if (TForm* form = TForm::Active()) return form;
    for (auto it = modals_.rbegin(); it != modals_.rend(); ++it) {
        if (*it && (*it)->isVisible()) return TForm::FromWidget(*it);
    }
    return nullptr;
}

std::string ScriptRunner::OpenWindows() const {
    std::string names;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const TForm* form = TForm::FromWidget(widget);
        if (!form || !widget->isVisible()) continue;
        names += (names.empty() ? "" : ", ") + form->ClassName();
    }
    return names;
}

void ScriptRunner::Execute(const Step& step) {
    // What the steps act on.
    const auto activeWindow = [&]() -> TForm& {
        if (TForm* form = ActiveForm()) return *form;
        QWidget* active = QApplication::activeWindow();
        throw StepFailure{"an active window of the module",
                          active
                              ? std::string("the window ") + inQuotes(ss(active->windowTitle())) +
                                    ", which is not one of the module"
                              : "no active window"};
    };
    const auto component = [&]() -> TComponent& {
        TForm& form = activeWindow();
        if (sameName(form.Name(), step.name)) return form;
        if (TComponent* found = findIn(form, step.name)) return *found;
        throw StepFailure{step.name + " in the active window " + form.ClassName(),
                          "no component of that name"};
    };
    const auto control = [&]() -> TControl& {
        TComponent& c = component();
        auto* found = dynamic_cast<TControl*>(&c);
        if (!found || !found->Widget()) {
            throw StepFailure{step.name + " to be a control on screen",
                              "a " + c.ClassName() + ", which is none"};
        }
        return *found;
    };
    const auto usable = [&](QWidget* widget, const char* action) {
        if (!widget->isVisible()) {
            throw StepFailure{step.name + " visible, to " + action + " it", step.name + " hidden"};
        }
        if (!widget->isEnabled()) {
            throw StepFailure{step.name + " enabled, to " + action + " it",
                              step.name + " disabled"};
        }
    };
    const auto grid = [&](TControl& c) -> QAbstractItemView& {
        QAbstractItemView* view = gridIn(c.Widget());
        if (!view || !view->model()) {
            throw StepFailure{step.name + " to be a grid", "a " + c.ClassName() + " without rows"};
        }
        fetchAll(*view->model());
        return *view;
    };
    const auto focusTarget = [&]() -> QWidget* {
        QWidget* focus = QApplication::focusWidget();
        if (focus) return focus;
        if (TForm* form = ActiveForm()) return form->Widget();
        throw StepFailure{"a window with the focus, for the keys", "none"};
    };
    const auto focusOn = [&](TControl& c) {
        QWidget* widget = c.Widget();
        if (widget->focusPolicy() != Qt::NoFocus || widget->focusProxy()) {
            c.SetFocus();
            return;
        }
        // A control made of several widgets: the first inside it that takes the focus.
        for (QWidget* child : widget->findChildren<QWidget*>()) {
            if (child->focusPolicy() != Qt::NoFocus && child->isVisible() && child->isEnabled()) {
                child->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        throw StepFailure{step.name + " able to take the focus", step.name + " takes none"};
    };
    const auto typeText = [&](const std::string& text) {
        for (char32_t code : qs(text).toUcs4()) {
            QWidget* target = focusTarget();
            if (code == U'\n' || code == U'\r') {
                QTest::keyClick(target, Qt::Key_Return);
                continue;
            }
            const QString character = QString::fromUcs4(&code, 1);
            const QString upper = character.toUpper();
            const Qt::Key key = code < 0x80         ? QTest::asciiToKey(static_cast<char>(code))
                                : upper.size() == 1 ? static_cast<Qt::Key>(upper.at(0).unicode())
                                                    : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, target, key, character, Qt::NoModifier);
        }
    };

    switch (step.kind) {
        case StepKind::Open: {
            if (!context_.open) throw StepFailure{"a catalogue to open", "nothing to open here"};
            context_.open(step.modal);
            return;
        }
        case StepKind::Click: {
            TComponent& c = component();
            if (auto* item = dynamic_cast<TMenuItem*>(&c)) {
                if (!item->Enabled()) {
                    throw StepFailure{step.name + " enabled, to click it", step.name + " disabled"};
                }
                Application::Instance().Dispatch(item, [item] { item->Click(); });
                return;
            }
            TControl& target = control();
            usable(target.Widget(), "click");
            if (auto* button = dynamic_cast<TSpeedButton*>(&target)) {
                Application::Instance().Dispatch(button, [button] { button->Click(); });
                return;
            }
            mouseClick(target.Widget(), clickPoint(target.Widget()));
            return;
        }
        case StepKind::DblClick: {
            TControl& target = control();
            usable(target.Widget(), "double-click");
            if (QAbstractItemView* view = gridIn(target.Widget())) {
                const QModelIndex current = view->currentIndex();
                if (!current.isValid()) throw StepFailure{"a current row in " + step.name, "none"};
                view->scrollTo(current);
                const QRect cell = view->visualRect(current);
                if (cell.isEmpty()) {
                    throw StepFailure{"the current row of " + step.name + " on screen",
                                      "it is not shown"};
                }
                mouseDoubleClick(view->viewport(), cell.center());
                return;
            }
            mouseDoubleClick(target.Widget(), target.Widget()->rect().center());
            return;
        }
        case StepKind::Key: {
            for (const KeyStroke& stroke : step.keys) {
                if (stroke.key == 0) {
                    typeText(stroke.text);
                    continue;
                }
                QWidget* target = focusTarget();
                const auto modifiers = static_cast<Qt::KeyboardModifiers>(stroke.modifiers);
                if (stroke.key == Qt::Key_F4 && modifiers == Qt::AltModifier) {
                    altF4(target);
                } else {
                    QTest::keyClick(target, static_cast<Qt::Key>(stroke.key), modifiers);
                }
            }
            return;
        }
        case StepKind::Focus: {
            TControl& target = control();
            usable(target.Widget(), "focus");
            focusOn(target);
            return;
        }
        case StepKind::Type: {
            TControl& target = control();
            usable(target.Widget(), "type into");
            if (target.ReadOnly()) {
                throw StepFailure{step.name + " editable, to type into it",
                                  step.name + " read-only"};
            }
            focusOn(target);
            QWidget* editor = QApplication::focusWidget();
            if (!inside(editor, target.Widget())) {
                throw StepFailure{"the focus in " + step.name + ", to type into it",
                                  "the focus in " + describeWidget(editor, ActiveForm())};
            }
            selectAll(editor);
            if (!step.text.empty()) {
                typeText(step.text);
            } else if (!isEmptyEditor(editor)) {
                QTest::keyClick(editor, Qt::Key_Backspace);
            }
            return;
        }
        case StepKind::Choose: {
            TControl& target = control();
            QWidget* widget = target.Widget();
            usable(widget, "choose in");
            auto* combo = qobject_cast<QComboBox*>(widget);
            if (!combo) combo = widget->findChild<QComboBox*>();
            if (combo) {
                // As a person does: the list drops down (a lookup list reads its rows then), the
                // item is picked with the keyboard, the list closes.
                combo->setFocus(Qt::MouseFocusReason);
                combo->showPopup();
                QCoreApplication::processEvents();
                const int index = combo->findText(qs(step.text), Qt::MatchExactly);
                if (index < 0) {
                    std::string items;
                    for (int i = 0; i < combo->count(); ++i)
                        items += (i ? ", " : "") + inQuotes(ss(combo->itemText(i)));
                    combo->hidePopup();
                    throw StepFailure{"an item " + inQuotes(step.text) + " in " + step.name,
                                      items.empty() ? "no items" : "the items " + items};
                }
                const QModelIndex item =
                    combo->model()->index(index, combo->modelColumn(), combo->rootModelIndex());
                if (!(combo->model()->flags(item) & Qt::ItemIsEnabled)) {
                    combo->hidePopup();
                    throw StepFailure{"the item " + inQuotes(step.text) + " enabled",
                                      "it is disabled"};
                }
                QAbstractItemView* list = combo->view();
                if (list && list->isVisible()) {
                    list->setCurrentIndex(item);
                    QTest::keyClick(list, Qt::Key_Return);
                } else {
                    combo->setCurrentIndex(index);
                    Q_EMIT combo->activated(index);
                    Q_EMIT combo->textActivated(combo->itemText(index));
                }
                if (combo->view() && combo->view()->isVisible()) combo->hidePopup();
                return;
            }
            const QList<QRadioButton*> radios = widget->findChildren<QRadioButton*>();
            if (radios.isEmpty()) {
                throw StepFailure{step.name + " to be a combo box or a radio group",
                                  "a " + target.ClassName()};
            }
            std::string items;
            for (QRadioButton* radio : radios) {
                const QString caption = withoutAccelerator(radio->text());
                if (caption != qs(step.text) && radio->text() != qs(step.text)) {
                    items += (items.empty() ? "" : ", ") + inQuotes(ss(caption));
                    continue;
                }
                if (!radio->isEnabled()) {
                    throw StepFailure{"the item " + inQuotes(step.text) + " enabled",
                                      "it is disabled"};
                }
                mouseClick(radio, clickPoint(radio));
                return;
            }
            throw StepFailure{"an item " + inQuotes(step.text) + " in " + step.name,
                              "the items " + items};
        }
        case StepKind::Row: {
            QAbstractItemView& view = grid(control());
            QAbstractItemModel& model = *view.model();
            if (step.row > model.rowCount()) {
                throw StepFailure{"a row " + std::to_string(step.row) + " in " + step.name,
                                  std::to_string(model.rowCount()) + " rows"};
            }
            const int column = view.currentIndex().isValid() ? view.currentIndex().column()
                                                             : firstShownColumn(view);
            const QModelIndex index = model.index(step.row - 1, column);
            view.setCurrentIndex(index);
            if (view.currentIndex().row() != step.row - 1) {
                throw StepFailure{
                    "row " + std::to_string(step.row) + " current",
                    view.currentIndex().isValid()
                        ? "row " + std::to_string(view.currentIndex().row() + 1) + " current"
                        : "no current row"};
            }
            view.scrollTo(index);
            return;
        }
        case StepKind::ExpectWindow: {
            TForm* form = ActiveForm();
            if (form && form->ClassName() == step.name) return;
            QWidget* active = QApplication::activeWindow();
            throw StepFailure{"the active window " + step.name,
                              form     ? "the active window " + form->ClassName()
                              : active ? "the window " + inQuotes(ss(active->windowTitle())) +
                                             ", which is not one of the module"
                                       : "no active window"};
        }
        case StepKind::ExpectMessage:
            throw StepFailure{"the message " + inQuotes(step.text), "no message box shown"};
        case StepKind::ExpectText: {
            TComponent& c = component();
            std::string text;
            if (auto* item = dynamic_cast<TMenuItem*>(&c)) {
                text = ss(withoutAccelerator(qs(item->Caption())));
            } else {
                TControl& target = control();
                QWidget* widget = target.Widget();
                const QList<QRadioButton*> radios = widget->findChildren<QRadioButton*>();
                if (TForm::FromWidget(widget)) {
                    text = ss(widget->windowTitle());
                } else if (std::optional<std::string> shown = shownText(widget)) {
                    text = *shown;
                } else if (!radios.isEmpty()) {
                    // A radio group shows the chosen item.
                    for (QRadioButton* radio : radios) {
                        if (radio->isChecked()) text = ss(withoutAccelerator(radio->text()));
                    }
                } else {
                    text = target.Caption();
                    for (QWidget* child : widget->findChildren<QWidget*>()) {
                        if (std::optional<std::string> shown = shownText(child)) {
                            text = *shown;
                            break;
                        }
                    }
                }
            }
            if (text != step.text) {
                throw StepFailure{step.name + " showing " + inQuotes(step.text),
                                  step.name + " showing " + inQuotes(text)};
            }
            return;
        }
        case StepKind::ExpectState: {
            TComponent& c = component();
            bool enabled = false, visible = false, readOnly = false, focused = false;
            if (auto* item = dynamic_cast<TMenuItem*>(&c)) {
                enabled = item->Enabled();
                visible = item->Visible();
                if (step.state == ControlState::ReadOnly || step.state == ControlState::Editable ||
                    step.state == ControlState::Focused) {
                    throw StepFailure{step.name + " to be a control", "a menu item"};
                }
            } else {
                TControl& target = control();
                QWidget* widget = target.Widget();
                enabled = widget->isEnabled();
                visible = target.Visible() && widget->isVisibleTo(widget->window());
                readOnly = target.ReadOnly();
                focused = inside(QApplication::focusWidget(), widget);
            }
            bool holds = false;
            std::string found;
            switch (step.state) {
                case ControlState::Enabled:
                case ControlState::Disabled:
                    holds = enabled == (step.state == ControlState::Enabled);
                    found = stateWord(enabled, "enabled", "disabled");
                    break;
                case ControlState::ReadOnly:
                case ControlState::Editable: {
                    const bool editable = enabled && !readOnly;
                    holds = (step.state == ControlState::Editable) == editable;
                    found = readOnly ? "read-only" : enabled ? "editable" : "disabled";
                    break;
                }
                case ControlState::Visible:
                case ControlState::Hidden:
                    holds = visible == (step.state == ControlState::Visible);
                    found = stateWord(visible, "visible", "hidden");
                    break;
                case ControlState::Focused:
                    holds = focused;
                    found =
                        "the focus in " + describeWidget(QApplication::focusWidget(), ActiveForm());
                    break;
            }
            if (holds) return;
            static const char* const kWords[] = {"enabled", "disabled", "read-only", "editable",
                                                 "visible", "hidden",   "focused"};
            throw StepFailure{
                step.name + " " + kWords[static_cast<int>(step.state)],
                step.state == ControlState::Focused ? found : step.name + " " + found};
        }
        case StepKind::ExpectRows: {
            QAbstractItemView& view = grid(control());
            const int rows = view.model()->rowCount();
            if (rows != step.row) {
                throw StepFailure{std::to_string(step.row) + " rows in " + step.name,
                                  std::to_string(rows) + " rows"};
            }
            return;
        }
        case StepKind::ExpectCell: {
            QAbstractItemView& view = grid(control());
            const QAbstractItemModel& model = *view.model();
            if (step.row > model.rowCount() || step.column > model.columnCount()) {
                throw StepFailure{"a cell at row " + std::to_string(step.row) + ", column " +
                                      std::to_string(step.column) + " in " + step.name,
                                  std::to_string(model.rowCount()) + " rows of " +
                                      std::to_string(model.columnCount()) + " columns"};
            }
            const std::string text =
                ss(model.index(step.row - 1, step.column - 1).data(Qt::DisplayRole).toString());
            if (text != step.text) {
                throw StepFailure{"the cell " + inQuotes(step.text), "the cell " + inQuotes(text)};
            }
            return;
        }
        case StepKind::ExpectSql:
        case StepKind::Sql: {
            if (!context_.connection) throw StepFailure{"a database connection", "none"};
            if (step.kind == StepKind::Sql) {
                context_.connection->execute(step.text);
                return;
            }
            const std::string value = context_.connection->scalar(step.text).asText();
            if (value != step.result) {
                throw StepFailure{"the value " + inQuotes(step.result),
                                  "the value " + inQuotes(value)};
            }
            return;
        }
        case StepKind::Screenshot: {
            QWidget* window = ActiveForm() ? ActiveForm()->Widget() : QApplication::activeWindow();
            if (!window) throw StepFailure{"an active window to picture", "none"};
            const std::filesystem::path file(step.text);
            std::error_code ignored;
            if (file.has_parent_path())
                std::filesystem::create_directories(file.parent_path(), ignored);
            if (!window->grab().save(qs(step.text), "PNG")) {
                throw StepFailure{"a picture written to " + step.text, "it could not be written"};
            }
            return;
        }
        case StepKind::Close: {
            activeWindow().Widget()->close();
            return;
        }
    }
}

}  // namespace virno::host
