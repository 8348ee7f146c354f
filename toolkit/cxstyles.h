#pragma once

// The looks of the advanced grid's table views: styles, the style sheets that name a set of them,
// and the repository component that holds the sheets.

#include <optional>
#include <string>

#include "toolkit/component.h"

namespace virno::toolkit {

// One look: background and text colours (toolkit numbers) and a font, each only when given.
struct TcxStyle {
    std::optional<unsigned> color;
    std::optional<unsigned> textColor;
    std::string fontName;  // empty: the view's font
    int fontSize = 0;      // points; 0: the view's size
    bool bold = false;
};

// The looks of a table view's parts. Rows count from 1: the first row is odd.
struct TcxGridTableViewStyles {
    TcxStyle content, contentOdd, contentEven, selection, inactive, header, footer, indicator,
        group, groupByBox, preview;
};

// A component that holds style sheets.
class TcxStyleRepository : public TComponent {
  public:
    TcxStyleRepository(TComponent* owner, std::string name) : TComponent(owner, std::move(name)) {}
    std::string ClassName() const override { return "TcxStyleRepository"; }
};

// A named set of looks for table views; a view takes the looks when the sheet is applied to it.
class TcxGridTableViewStyleSheet : public TComponent, public Captioned {
  public:
    TcxGridTableViewStyleSheet(TComponent* owner, std::string name)
        : TComponent(owner, std::move(name)) {}
    std::string ClassName() const override { return "TcxGridTableViewStyleSheet"; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption) override { caption_ = caption; }
    void SetHint(const std::string&) override {}
    TcxGridTableViewStyles& Styles() { return styles_; }
    const TcxGridTableViewStyles& Styles() const { return styles_; }

  private:
    std::string caption_;
    TcxGridTableViewStyles styles_;
};

}  // namespace virno::toolkit
