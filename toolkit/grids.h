#pragma once

// The toolkit's data grids, all in one include: the classic grid (TDBGrid), the advanced grid with
// its table views and looks (TcxGrid, TcxGridDBTableView, TcxGridTableViewStyleSheet), the control
// grid (TDBCtrlGrid) and the display formats of numbers (FormatFloat).

#include "toolkit/cxgrid.h"
#include "toolkit/cxgridtableview.h"
#include "toolkit/cxstyles.h"
#include "toolkit/dbctrlgrid.h"
#include "toolkit/dbgrid.h"
#include "toolkit/number_format.h"
