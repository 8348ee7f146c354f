// The common ground of the items that print a text (labels, data texts, system data): font,
// colours, alignment inside the frame or against the band, sizing to the text, word wrap, and
// stretching, which lets wrapped text grow the item and its band.
#pragma once

#include <optional>

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>

#include "report/item.h"

namespace virno::report {

class TextItem : public Item {
  public:
    using Item::Item;

    // Without a font of its own the item prints in the report's font.
    QFont font(const PrintContext& context) const { return font_.value_or(context.defaultFont); }
    const std::optional<QFont>& ownFont() const { return font_; }
    void setFont(const QFont& font) { font_ = font; }

    // Qt::AlignLeft, Qt::AlignHCenter or Qt::AlignRight: inside the frame, or against the band
    // when alignToBand is on.
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment);
    bool alignToBand() const { return alignToBand_; }
    void setAlignToBand(bool on) { alignToBand_ = on; }

    // The frame takes the text's size, keeping the edge (or centre) the alignment names; with
    // word wrap the text wraps at the band's width.
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool on) { autoSize_ = on; }
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool on) { wordWrap_ = on; }
    // A wrapped text taller than the frame makes the frame, and so the band, taller.
    bool autoStretch() const { return autoStretch_; }
    void setAutoStretch(bool on) { autoStretch_ = on; }

    // A transparent item lets the band show through; otherwise it fills its frame first.
    bool transparent() const { return transparent_; }
    void setTransparent(bool on) { transparent_ = on; }
    const QColor& background() const { return background_; }
    void setBackground(const QColor& colour) { background_ = colour; }
    const QColor& textColour() const { return textColour_; }
    void setTextColour(const QColor& colour) { textColour_ = colour; }

    // The text to print now: the caption, the field's value, the page number...
    virtual QString text(const PrintContext& context) const = 0;
    // The frame as printed, within the band: sized, stretched and aligned.
    QRect printedRect(const PrintContext& context) const;

    int neededBottom(const PrintContext& context) const override;
    std::optional<PlacedItem> place(const PrintContext& context, QPoint bandOrigin) const override;

  private:
    QRect sizedRect(const PrintContext& context, const QString& text) const;

    std::optional<QFont> font_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool alignToBand_ = false;
    bool autoSize_ = false;
    bool wordWrap_ = false;
    bool autoStretch_ = false;
    bool transparent_ = false;
    QColor background_ = Qt::white;
    QColor textColour_ = Qt::black;
};

}  // namespace virno::report
