#pragma once

#include "payment/U_FormaPagamentoPDV_sql.h"
#include "toolkit/form.h"

namespace virno::payment {

// The catalogue of point-of-sale payment methods, as the host opens it. Its list, toolbar and
// detail window come with the payment-method windows themselves.
class TF_FormaPagamentoPDV : public toolkit::TForm {
  public:
    explicit TF_FormaPagamentoPDV(toolkit::TComponent* owner,
                                  std::string name = "F_FormaPagamentoPDV");
    std::string ClassName() const override { return "TF_FormaPagamentoPDV"; }
};

}  // namespace virno::payment
