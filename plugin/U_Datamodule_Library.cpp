#include "plugin/U_Datamodule_Library.h"

#include "db/driver_settings.h"

namespace virno::plugin {

db::StringList DesignTimeParameters() {
    db::StringList params{"SERVER NAME=VIRNO"};
    for (const std::string& setting : db::SuiteDriverSettings())
        params.add(setting);
    params.add("USER NAME=USUARIO");
    params.add("PASSWORD=SENHA");
    params.add("DEFAULT COMPANY=1");
    return params;
}

TDataModule_Library::TDataModule_Library(toolkit::TComponent* owner, std::string name)
    : TComponent(owner, std::move(name)) {
    siLangDispatcher_Main = new toolkit::TsiLangDispatcher(this, "siLangDispatcher_Main");
    toolkit::SetMainDispatcher(siLangDispatcher_Main);
    Database1 = new TDatabase(this, "Database1");
    db::Database& database = Database1->Database();
    database.setName("data_base");
    database.setDriverName("ORACLE");
    database.setLoginPrompt(false);
    database.setParams(DesignTimeParameters());
    imageListVeiculos = new TImageList(this, "imageListVeiculos", 260, 150);
    ImageListCheckListVeiculos = new TImageList(this, "ImageListCheckListVeiculos", 260, 150);
    ImageListPneus = new TImageList(this, "ImageListPneus", 48, 70);
}

TDataModule_Library::~TDataModule_Library() {
    // Windows made from now on find no dispatcher rather than a freed one.
    if (toolkit::MainDispatcher() == siLangDispatcher_Main) toolkit::SetMainDispatcher(nullptr);
    // The adopted handle goes back to the host, open.
    Database1->Database().close();
}

}  // namespace virno::plugin
