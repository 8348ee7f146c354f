#pragma once

#include "toolkit/form.h"

namespace virno::framework {

// The lookup dialog, created at library load; its search and list come with the
// lookup dialogs themselves.
class TF_PesquisaGlobal : public toolkit::TForm {
  public:
    explicit TF_PesquisaGlobal(toolkit::TComponent* owner, std::string name = "F_PesquisaGlobal")
        : toolkit::TForm(owner, std::move(name)) {
        SetCaption("Pesquisa ");
    }
    std::string ClassName() const override { return "TF_PesquisaGlobal"; }
};

}  // namespace virno::framework
