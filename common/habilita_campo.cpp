#include <set>
#include <string>

#include "common/common.h"
#include "toolkit/dbcontrols.h"

namespace virno::common {

using namespace toolkit;

namespace {

// The edit controls the switch acts on, by their exact kind names: a kind derived from one of
// them under another name is left alone.
const std::set<std::string>& editKinds() {
    static const std::set<std::string> kinds = {"TEdit",       "TDBEdit",       "TMaskEdit",
                                                "TMemo",       "TDBMemo",       "TDBLookupComboBox",
                                                "TDBComboBox", "TRxDBCalcEdit", "TDateEdit",
                                                "TDBDateEdit", "TcxDBDateEdit"};
    return kinds;
}

}  // namespace

void HabilitaCampo(TControl* control, bool habilita) {
    if (!control || !editKinds().contains(control->ClassName())) return;
    const std::string kind = control->ClassName();
    // Three editors keep their look in a style object, which takes the colour there.
    auto* styled = dynamic_cast<StyledLook*>(control);
    const unsigned color = habilita ? colors::kWhite : colors::kScrollBar;
    if (habilita) {
        control->SetEnabled(true);
        control->SetReadOnly(false);
        control->SetTabStop(true);
    } else {
        control->SetReadOnly(true);
        // A memo stays in the tab order, so that its text can still be scrolled and read.
        control->SetTabStop(kind == "TMemo" || kind == "TDBMemo");
    }
    if (styled)
        styled->SetStyleColor(color);
    else
        control->SetColor(color);
}

void HabilitaCampoEdicao(TControl* control, bool habilita) {
    HabilitaCampo(control, habilita);
}

}  // namespace virno::common
