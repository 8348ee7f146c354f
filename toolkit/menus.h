#pragma once

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <functional>

#include "toolkit/component.h"
#include "toolkit/form.h"

// The window toolkit's context menus: items with a caption, a shortcut and a click handler, and the
// popup menu that makes its shortcuts act from every control of its window.

namespace virno::toolkit {

// A shortcut as the toolkit writes it: a virtual key with its shift state.
QKeySequence ShortCut(int key, ShiftState shift = {});

class TPopupMenu;

// A context-menu item: caption ("-" for a separator), shortcut, enabled state, click handler.
class TMenuItem : public TComponent, public Captioned {
  public:
    TMenuItem(TPopupMenu* menu, std::string name, const std::string& caption,
              QKeySequence shortcut = {});
    ~TMenuItem() override;
    std::string ClassName() const override { return "TMenuItem"; }

    std::string Caption() const { return caption_; }
    void SetCaption(const std::string& caption) override;
    void SetHint(const std::string&) override {}
    bool Enabled() const { return action_ && action_->isEnabled(); }
    void SetEnabled(bool enabled);
    bool Visible() const { return action_ && action_->isVisible(); }
    void SetVisible(bool visible);
    QKeySequence Shortcut() const { return action_ ? action_->shortcut() : QKeySequence(); }
    bool IsSeparator() const { return caption_ == "-"; }

    // Runs the click handler (only while enabled, as a menu item does).
    void Click();
    std::function<void(TComponent* sender)> OnClick;

    QAction* Action() const { return action_; }

  private:
    void ShowCaption();

    std::string caption_;
    QPointer<QAction> action_;
};

// A context menu. The menu of a window (its PopupMenu) makes its shortcuts act from every control
// of the window.
class TPopupMenu : public TComponent {
  public:
    TPopupMenu(TComponent* owner, std::string name);
    ~TPopupMenu() override;
    std::string ClassName() const override { return "TPopupMenu"; }

    TMenuItem* Add(std::string name, const std::string& caption, QKeySequence shortcut = {});
    const std::vector<TMenuItem*>& Items() const { return items_; }
    void Popup(const QPoint& at);
    QMenu* Menu() const { return menu_; }

    // Makes the items' shortcuts act in `widget` and every widget inside it.
    void AttachShortcuts(QWidget* widget);

  private:
    friend class TMenuItem;
    QPointer<QMenu> menu_;
    std::vector<TMenuItem*> items_;
};

}  // namespace virno::toolkit
