#include "host/widget_probe.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTextEdit>
#include <functional>

#include "engine/tokenizer.h"
#include "toolkit/component.h"
#include "toolkit/form.h"
#include "toolkit/menus.h"

namespace virno::host {

using toolkit::ss;
using toolkit::TComponent;
using toolkit::TControl;
using toolkit::TForm;

namespace {

using ComponentTest = std::function<bool(const TComponent&)>;

// Looks for the first component that `owner` owns, directly or through the components it owns,
// for which `matches` holds. The owner's own components come before theirs; a window that it
// owns may match, but what that window owns belongs to it and is not searched.
TComponent* findOwned(const TComponent& owner, const ComponentTest& matches) {
    for (int i = 0; i < owner.ComponentCount(); ++i) {
        if (matches(*owner.Component(i))) return owner.Component(i);
    }
    for (int i = 0; i < owner.ComponentCount(); ++i) {
        const TComponent* child = owner.Component(i);
        if (dynamic_cast<const TForm*>(child)) continue;
        if (TComponent* found = findOwned(*child, matches)) return found;
    }
    return nullptr;
}

bool sameName(const std::string& a, const std::string& b) {
    return engine::asciiUpper(a) == engine::asciiUpper(b);
}

// The control of `form` whose widget is `widget`, or null.
const TControl* controlWithWidget(const TForm& form, const QWidget* widget) {
    return dynamic_cast<const TControl*>(findOwned(form, [widget](const TComponent& c) {
        const auto* control = dynamic_cast<const TControl*>(&c);
        return control && control->Widget() == widget;
    }));
}

// A radio group shows the caption of its chosen item; "" when none is chosen.
std::string chosenRadioCaption(const QList<QRadioButton*>& radios) {
    std::string caption;
    for (const QRadioButton* radio : radios) {
        if (radio->isChecked()) caption = ss(WithoutAccelerator(radio->text()));
    }
    return caption;
}

// Whether `view` is the list of a combo box inside `container`.
bool insideComboBox(const QAbstractItemView* view, const QWidget* container) {
    for (const QWidget* w = view->parentWidget(); w && w != container; w = w->parentWidget()) {
        if (qobject_cast<const QComboBox*>(w)) return true;
    }
    return false;
}

// A control made of several widgets shows the first text found inside it, else its caption.
std::string firstTextInside(const TControl& control) {
    for (const QWidget* child : control.Widget()->findChildren<QWidget*>()) {
        if (std::optional<std::string> shown = ShownText(child)) return *shown;
    }
    return control.Caption();
}

}  // namespace

TComponent* FindComponent(TForm& form, const std::string& name) {
    if (sameName(form.Name(), name)) return &form;
    return findOwned(form, [&name](const TComponent& c) { return sameName(c.Name(), name); });
}

std::string DescribeWidget(QWidget* widget, const TForm* form) {
    if (!widget) return "no control";
    for (QWidget* w = widget; w && form; w = w->parentWidget()) {
        if (w == form->Widget()) return "the window " + form->ClassName() + " itself";
        if (const TControl* control = controlWithWidget(*form, w)) return control->Name();
    }
    const std::string name = ss(widget->objectName());
    return std::string("a ") + widget->metaObject()->className() +
           (name.empty() ? "" : " \"" + name + "\"");
}

bool IsInside(const QWidget* widget, const QWidget* container) {
    return widget && (widget == container || container->isAncestorOf(widget));
}

QString WithoutAccelerator(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

bool ShowsCaption(const QAbstractButton& button, const QString& caption) {
    return WithoutAccelerator(button.text()) == caption || button.text() == caption;
}

std::optional<std::string> ShownText(const QWidget* w) {
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return ss(e->text());
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) return ss(p->toPlainText());
    if (auto* t = qobject_cast<const QTextEdit*>(w)) return ss(t->toPlainText());
    if (auto* c = qobject_cast<const QComboBox*>(w)) return ss(c->currentText());
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        return ss(l->buddy() ? WithoutAccelerator(l->text()) : l->text());
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return ss(WithoutAccelerator(b->text()));
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return ss(WithoutAccelerator(g->title()));
    return std::nullopt;
}

std::string ControlText(const TControl& control) {
    QWidget* widget = control.Widget();
    if (TForm::FromWidget(widget)) return ss(widget->windowTitle());
    if (std::optional<std::string> shown = ShownText(widget)) return *shown;
    const QList<QRadioButton*> radios = widget->findChildren<QRadioButton*>();
    if (!radios.isEmpty()) return chosenRadioCaption(radios);
    return firstTextInside(control);
}

std::string MenuItemText(const toolkit::TMenuItem& item) {
    return ss(WithoutAccelerator(toolkit::qs(item.Caption())));
}

ControlStates StatesOf(const TControl& control) {
    const QWidget* widget = control.Widget();
    ControlStates states;
    states.enabled = widget->isEnabled();
    states.visible = control.Visible() && widget->isVisibleTo(widget->window());
    states.readOnly = control.ReadOnly();
    states.focused = IsInside(QApplication::focusWidget(), widget);
    return states;
}

QAbstractItemView* GridIn(QWidget* widget) {
    if (auto* view = qobject_cast<QAbstractItemView*>(widget)) return view;
    QAbstractItemView* firstHidden = nullptr;
    for (QAbstractItemView* view : widget->findChildren<QAbstractItemView*>()) {
        if (insideComboBox(view, widget)) continue;
        if (view->isVisibleTo(widget)) return view;
        if (!firstHidden) firstHidden = view;
    }
    return firstHidden;
}

void FetchAllRows(QAbstractItemModel& model) {
    while (model.canFetchMore({})) {
        const int before = model.rowCount();
        model.fetchMore({});
        // A model that says it has more but reads none would keep this loop going for ever.
        if (model.rowCount() == before) break;
    }
}

std::vector<int> ShownColumns(const QAbstractItemView& view) {
    std::vector<int> shown;
    if (auto* table = qobject_cast<const QTableView*>(&view)) {
        const QHeaderView* header = table->horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (!table->isColumnHidden(logical)) shown.push_back(logical);
        }
        return shown;
    }
    const int columns = view.model() ? view.model()->columnCount() : 0;
    for (int column = 0; column < columns; ++column)
        shown.push_back(column);
    return shown;
}

int FirstShownColumn(const QAbstractItemView& view) {
    const std::vector<int> shown = ShownColumns(view);
    return shown.empty() ? 0 : shown.front();
}

QComboBox* ComboBoxIn(QWidget* widget) {
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo;
    return widget->findChild<QComboBox*>();
}

bool IsItemEnabled(const QComboBox& combo, int index) {
    const QModelIndex item =
        combo.model()->index(index, combo.modelColumn(), combo.rootModelIndex());
    return (combo.model()->flags(item) & Qt::ItemIsEnabled) != 0;
}

}  // namespace virno::host
