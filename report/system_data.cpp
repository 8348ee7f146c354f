/*
 * Gives a system data item's text from the print context: the time of printing in fixed
 * day-month-year and clock formats, or the page number.
 */
#include "report/system_data.h"

namespace virno::report {

QString SystemData::text(const PrintContext& context) const {
    switch (kind_) {
        case SystemDataKind::DateTime:
            return context.printedAt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        case SystemDataKind::Date:
            return context.printedAt.toString(QStringLiteral("dd/MM/yyyy"));
        case SystemDataKind::Time:
            return context.printedAt.toString(QStringLiteral("HH:mm:ss"));
        case SystemDataKind::PageNumber:
            return QString::number(context.pageNumber);
    }
    // Reached only for a kind outside the four enumerators; it gives an empty text.
    return {};
}

}  // namespace virno::report
