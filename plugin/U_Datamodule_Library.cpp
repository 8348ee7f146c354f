#include "plugin/U_Datamodule_Library.h"

namespace virno::plugin {

db::StringList DesignTimeParameters() {
    return {"SERVER NAME=VIRNO",
            "NET PROTOCOL=TNS",
            "OPEN MODE=READ/WRITE",
            "SCHEMA CACHE SIZE=8",
            "LANGDRIVER=BLLT1PT0",
            "SQLQRYMODE=SERVER",
            "SQLPASSTHRU MODE=SHARED AUTOCOMMIT",
            "SCHEMA CACHE TIME=-1",
            "MAX ROWS=-1",
            "BATCH COUNT=200",
            "ENABLE SCHEMA CACHE=FALSE",
            "SCHEMA CACHE DIR=",
            "ENABLE BCD=FALSE",
            "ENABLE INTEGERS=FALSE",
            "LIST SYNONYMS=NONE",
            "ROWSET SIZE=20",
            "BLOBS TO CACHE=6144",
            "BLOB SIZE=4096",
            "USER NAME=USUARIO",
            "PASSWORD=SENHA",
            "DEFAULT COMPANY=1"};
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
    // The adopted handle goes back to the host, open.
    Database1->Database().close();
}

}  // namespace virno::plugin
