#include "toolkit/cxgridfooter_p.h"

#include <QHeaderView>
#include <QPainter>

#include "toolkit/cxgridtableview.h"
#include "toolkit/gridview_p.h"

namespace virno::toolkit::griddetail {

FooterBar::FooterBar(TcxGridDBTableView* owner, GridView* table, QWidget* parent)
    : QWidget(parent), owner_(owner), table_(table) {
    setAutoFillBackground(true);
    setFixedHeight(fontMetrics().height() + 8);
}

void FooterBar::paintEvent(QPaintEvent*) {
    if (!table_ || !table_->model()) return;
    QPainter painter(this);
    const QHeaderView* titles = table_->horizontalHeader();
    painter.setClipRect(table_->viewport()->geometry().left(), 0, table_->viewport()->width(),
                        height());
    for (int i = 0; i < owner_->ColumnCount(); ++i) {
        if (table_->isColumnHidden(i) || i >= titles->count()) continue;
        const QRect cell = CellOf(i);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(cell.adjusted(1, 0, -2, -1));
        const std::string text = TextUnder(i);
        if (text.empty()) continue;
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(qs(text), Qt::ElideRight, cell.width() - 8));
    }
}

// Where a column's cell stands in the footer: under the column as the table shows it now.
QRect FooterBar::CellOf(int column) const {
    const QHeaderView* titles = table_->horizontalHeader();
    const int left = table_->viewport()->geometry().left();
    return QRect(left + titles->sectionViewportPosition(column), 2, titles->sectionSize(column),
                 height() - 4);
}

std::string FooterBar::TextUnder(int column) const {
    try {
        return owner_->FooterText(owner_->Column(column));
    } catch (const std::exception&) {
        // Rows that cannot be read are reported where they are read; no count shows.
        return {};
    }
}

}  // namespace virno::toolkit::griddetail
