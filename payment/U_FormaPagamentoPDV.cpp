#include "payment/U_FormaPagamentoPDV.h"

namespace virno::payment {

TF_FormaPagamentoPDV::TF_FormaPagamentoPDV(toolkit::TComponent* owner, std::string name)
    : toolkit::TForm(owner, std::move(name)) {
    SetCaption("Forma de Pagamento");
    SetClientSize(549, 319);
    SetPosition(toolkit::TPosition::ScreenCenter);
}

}  // namespace virno::payment
