#pragma once

#include "db/query.h"
#include "toolkit/component.h"
#include "toolkit/language.h"

// The plug-in's data module (plugin/): the shared connection that every statement of the module
// runs on and the dispatcher of its windows' languages, made when the library loads (library.h).

namespace virno::plugin {

// The shared connection as a component of the data module.
class TDatabase : public toolkit::TComponent {
  public:
    TDatabase(toolkit::TComponent* owner, std::string name) : TComponent(owner, std::move(name)) {}
    std::string ClassName() const override { return "TDatabase"; }
    db::Database& Database() { return database_; }

  private:
    db::Database database_;
};

// A list of pictures of one size (the data module's lists hold none that the module uses).
class TImageList : public toolkit::TComponent {
  public:
    TImageList(toolkit::TComponent* owner, std::string name, int width, int height)
        : TComponent(owner, std::move(name)), width_(width), height_(height) {}
    std::string ClassName() const override { return "TImageList"; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Transparent() const { return true; }

  private:
    int width_;
    int height_;
};

// The module's container of shared components: the connection every statement runs on and the
// dispatcher of the windows' languages.
class TDataModule_Library : public toolkit::TComponent {
  public:
    explicit TDataModule_Library(toolkit::TComponent* owner,
                                 std::string name = "DataModule_Library");
    ~TDataModule_Library() override;
    std::string ClassName() const override { return "TDataModule_Library"; }

    toolkit::TsiLangDispatcher* siLangDispatcher_Main;
    TDatabase* Database1;
    TImageList* imageListVeiculos;
    TImageList* ImageListCheckListVeiculos;
    TImageList* ImageListPneus;
};

// The parameter list the connection holds until the host's replaces it. The server, user and
// password are placeholders: no connection is ever made with them.
db::StringList DesignTimeParameters();

}  // namespace virno::plugin
