#pragma once

#include "toolkit/form.h"

namespace virno::framework {

// The lookup dialog (variant 5), created at library load; its search and list come with the
// lookup dialogs themselves.
class TF_PesquisaGlobal5 : public toolkit::TForm {
  public:
    explicit TF_PesquisaGlobal5(toolkit::TComponent* owner, std::string name = "F_PesquisaGlobal5")
        : toolkit::TForm(owner, std::move(name)) {
        SetCaption("Pesquisa ");
    }
    std::string ClassName() const override { return "TF_PesquisaGlobal5"; }
};

}  // namespace virno::framework
