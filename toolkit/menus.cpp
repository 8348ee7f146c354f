#include "toolkit/menus.h"

#include <algorithm>

#include "toolkit/application.h"

namespace virno::toolkit {

QKeySequence ShortCut(int key, ShiftState shift) {
    int qtKey = key;
    switch (key) {
        case keys::kEnter:
            qtKey = Qt::Key_Return;
            break;
        case keys::kEscape:
            qtKey = Qt::Key_Escape;
            break;
        case keys::kInsert:
            qtKey = Qt::Key_Insert;
            break;
        case keys::kDelete:
            qtKey = Qt::Key_Delete;
            break;
        default:
            if (key >= 112 && key <= 123) qtKey = Qt::Key_F1 + (key - 112);
    }
    int modifiers = 0;
    if (shift.shift) modifiers |= Qt::SHIFT;
    if (shift.ctrl) modifiers |= Qt::CTRL;
    if (shift.alt) modifiers |= Qt::ALT;
    return QKeySequence(qtKey | modifiers);
}

TMenuItem::TMenuItem(TPopupMenu* menu, std::string name, const std::string& caption,
                     QKeySequence shortcut)
    : TComponent(menu->Owner() ? menu->Owner() : menu, std::move(name)), caption_(caption) {
    action_ = new QAction(menu->menu_);
    action_->setObjectName(qs(Name()));
    ShowCaption();
    action_->setShortcut(shortcut);
    menu->menu_->addAction(action_);
    menu->items_.push_back(this);
    QObject::connect(action_, &QAction::triggered, action_, [this] {
        Application::Instance().Dispatch(this, [this] {
            if (OnClick) OnClick(this);
        });
    });
}

TMenuItem::~TMenuItem() {
    delete action_.data();
}

void TMenuItem::SetCaption(const std::string& caption) {
    caption_ = caption;
    ShowCaption();
}

// "-" makes the item a separator, which shows no text: the styles draw a separator's text beside
// its line.
void TMenuItem::ShowCaption() {
    if (!action_) return;
    action_->setSeparator(IsSeparator());
    action_->setText(IsSeparator() ? QString() : qs(caption_));
}

void TMenuItem::SetEnabled(bool enabled) {
    if (action_) action_->setEnabled(enabled);
}

void TMenuItem::SetVisible(bool visible) {
    if (action_) action_->setVisible(visible);
}

void TMenuItem::Click() {
    if (Enabled() && OnClick) OnClick(this);
}

TPopupMenu::TPopupMenu(TComponent* owner, std::string name)
    : TComponent(owner, std::move(name)), menu_(new QMenu()) {
    menu_->setObjectName(qs(Name()));
}

TPopupMenu::~TPopupMenu() {
    // Items belong to the window; they only lose their menu here.
    delete menu_.data();
}

TMenuItem* TPopupMenu::Add(std::string name, const std::string& caption, QKeySequence shortcut) {
    return new TMenuItem(this, std::move(name), caption, shortcut);
}

void TPopupMenu::Popup(const QPoint& at) {
    if (menu_) menu_->popup(at);
}

void TPopupMenu::AttachShortcuts(QWidget* widget) {
    const bool window = widget->isWindow();
    for (TMenuItem* item : items_) {
        QAction* action = item->Action();
        if (!action || action->shortcut().isEmpty()) continue;
        action->setShortcutContext(window ? Qt::WindowShortcut : Qt::WidgetWithChildrenShortcut);
        widget->addAction(action);
    }
}

}  // namespace virno::toolkit
