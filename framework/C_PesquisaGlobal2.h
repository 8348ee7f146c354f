#pragma once

#include "toolkit/form.h"

namespace virno::framework {

// The lookup dialog (variant 2), created at library load; its search and list come with the
// lookup dialogs themselves.
class TF_PesquisaGlobal2 : public toolkit::TForm {
  public:
    explicit TF_PesquisaGlobal2(toolkit::TComponent* owner, std::string name = "F_PesquisaGlobal2")
        : toolkit::TForm(owner, std::move(name)) {
        SetCaption("Pesquisa ");
    }
    std::string ClassName() const override { return "TF_PesquisaGlobal2"; }
};

}  // namespace virno::framework
