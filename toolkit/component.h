#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The base of the window toolkit (toolkit/): components, with a name, an owner and a kind name, and
// controls, components with a Qt widget. Every window, control, menu and grid of the toolkit
// derives from them.

namespace virno::toolkit {

class TControl;
class TForm;
class TPopupMenu;

// Something with a name, an owner that frees it, and a kind name. A window owns the components
// made for it, in creation order, and finds them by name.
class TComponent {
  public:
    explicit TComponent(TComponent* owner, std::string name = {});
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    // The kind's name as the module compares it ("TSpeedButton", "TMenuItem", "TDBGrid").
    virtual std::string ClassName() const { return "TComponent"; }

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    TComponent* Owner() const { return owner_; }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Component(int index) const { return components_.at(static_cast<size_t>(index)); }
    // Case-insensitive, as names are in the toolkit; null when none.
    TComponent* FindComponent(const std::string& name) const;
    template <typename T>
    T* Find(const std::string& name) const {
        return dynamic_cast<T*>(FindComponent(name));
    }

  private:
    TComponent* owner_;
    std::string name_;
    int tag_ = 0;
    std::vector<TComponent*> components_;  // owned, in creation order
};

enum class TAlign { None, Top, Bottom, Left, Right, Client };

struct ShiftState {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};
enum class TCursor { Default, HourGlass, SQLWait, HandPoint, No, IBeam };

// Colours as the toolkit numbers them: 0x00BBGGRR, or a system colour.
namespace colors {
inline constexpr unsigned kWhite = 0xFFFFFF;
inline constexpr unsigned kBlack = 0x000000;
inline constexpr unsigned kNavy = 0x800000;
inline constexpr unsigned kGray = 0x808080;
inline constexpr unsigned kBtnFace = 0x8000000F;
inline constexpr unsigned kWindow = 0x80000005;
inline constexpr unsigned kWindowText = 0x80000008;
inline constexpr unsigned kScrollBar = 0x80000000;
QColor toQColor(unsigned color);
}  // namespace colors

// Something that shows a caption and a hint, which language tables set.
class Captioned {
  public:
    virtual ~Captioned() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetHint(const std::string& hint) = 0;
};

// A component with a Qt widget: bounds, alignment, texts and states that the module sets.
class TControl : public TComponent, public Captioned {
  public:
    // `parent` is the control the widget lives in (null for a window).
    TControl(TComponent* owner, TControl* parent, std::string name, QWidget* widget);
    ~TControl() override;
    std::string ClassName() const override { return "TControl"; }

    QWidget* Widget() const { return widget_; }
    TControl* Parent() const { return parent_; }
    TForm* ParentForm() const;

    void SetBounds(int left, int top, int width, int height);
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
    void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
    void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
    void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);

    virtual std::string Caption() const { return caption_; }
    void SetCaption(const std::string& caption) override;
    std::string Hint() const { return hint_; }
    void SetHint(const std::string& hint) override;
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool show);

    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    virtual bool ReadOnly() const { return false; }
    virtual void SetReadOnly(bool) {}

    unsigned Color() const { return color_; }
    virtual void SetColor(unsigned color);
    unsigned FontColor() const { return fontColor_; }
    virtual void SetFontColor(unsigned color);
    void SetFont(const std::string& family, int points, bool bold = false, bool italic = false);

    bool TabStop() const { return tabStop_; }
    virtual void SetTabStop(bool tabStop);
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order);
    void SetCursor(TCursor cursor);

    TPopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* menu);

    bool Focused() const;
    bool CanFocus() const;
    virtual void SetFocus();

    // Lays out the children by their alignment (top, bottom, left, right, then client), in
    // creation order, as the toolkit's windows do; a tool bar then lines up its other children
    // (see FlowChildren).
    void Realign();
    const std::vector<TControl*>& Controls() const { return controls_; }

    // Control kinds that take text input report it here (for the Enter rule and key routing).
    virtual bool IsMultiLine() const { return false; }

  protected:
    void RegisterChild(TControl* child);
    // Realign also lines up the children without alignment left to right, in creation order,
    // from where the first stands, each after the last shown: a hidden child takes no room.
    void SetFlowsChildren(bool flows) { flowsChildren_ = flows; }

  private:
    void FlowChildren();

    TControl* parent_;
    QPointer<QWidget> widget_;
    std::vector<TControl*> controls_;
    TAlign align_ = TAlign::None;
    std::string caption_;
    std::string hint_;
    bool showHint_ = false;
    bool visible_ = true;
    bool enabled_ = true;
    unsigned color_ = colors::kBtnFace;
    unsigned fontColor_ = colors::kWindowText;
    bool tabStop_ = true;
    int tabOrder_ = -1;
    TPopupMenu* popupMenu_ = nullptr;
    bool flowsChildren_ = false;
};

QString qs(const std::string& text);
std::string ss(const QString& text);

}  // namespace virno::toolkit
