// The plug-in as the host sees it: a file it loads with dlopen, next to other modules of the
// suite. Only the three exports are visible, and each module keeps its objects to itself.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "db/session.h"
#include "suitedb/suitedb.h"
#include "tests/support/cadastro_windows.h"
#include "tests/support/demo_session.h"
#include "tests/support/scripted_user.h"
#include "toolkit/application.h"
#include "toolkit/language.h"

namespace virno::testing {
namespace {

using toolkit::Application;
using toolkit::TComponent;

// ---------------------------------------------------------------------------------------------
// The dynamic symbol table

// The names a shared object defines in its dynamic symbol table, as `nm -D --defined-only`
// lists them.
std::set<std::string> definedDynamicSymbols(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> image{std::istreambuf_iterator<char>(file), {}};
    if (image.size() < sizeof(Elf64_Ehdr) || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0 ||
        image[EI_CLASS] != ELFCLASS64) {
        throw std::runtime_error(path + " is no 64-bit ELF file");
    }
    const auto at = [&image](std::size_t offset) { return image.data() + offset; };
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(at(0));
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(at(header->e_shoff));
    std::set<std::string> names;
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM) continue;
        const char* strings = at(sections[sections[i].sh_link].sh_offset);
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(at(sections[i].sh_offset));
        const std::size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        for (std::size_t s = 1; s < count; ++s) {
            if (symbols[s].st_shndx != SHN_UNDEF) names.insert(strings + symbols[s].st_name);
        }
    }
    return names;
}

TEST(PluginFile, ExportsExactlyTheThreeEntryPoints) {
    const std::set<std::string> exports{"DBSync", "LibExit", "ex_F_FormaPagamentoPDV"};
    for (const char* path : {VIRNO_PAYMENT_PLUGIN, VIRNO_TEST_PLUGIN}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(definedDynamicSymbols(path), exports);
    }
}

// ---------------------------------------------------------------------------------------------
// Two modules in one host

bool owned(const TComponent* component) {
    const Application& application = Application::Instance();
    for (int i = 0; i < application.ComponentCount(); ++i) {
        if (application.Component(i) == component) return true;
    }
    return false;
}

std::vector<TComponent*> ownedComponents() {
    const Application& application = Application::Instance();
    std::vector<TComponent*> components;
    for (int i = 0; i < application.ComponentCount(); ++i)
        components.push_back(application.Component(i));
    return components;
}

// What `action` adds to the application's components.
template <typename Action>
std::vector<TComponent*> madeBy(Action action) {
    const std::vector<TComponent*> before = ownedComponents();
    action();
    std::vector<TComponent*> made;
    for (TComponent* component : ownedComponents()) {
        if (std::find(before.begin(), before.end(), component) == before.end())
            made.push_back(component);
    }
    return made;
}

// A window's language as its table has it.
int languageOfWindow(const TComponent& window) {
    for (int i = 0; i < window.ComponentCount(); ++i) {
        if (auto* table = dynamic_cast<toolkit::TsiLang*>(window.Component(i)))
            return table->ActiveLanguage();
    }
    throw std::runtime_error(window.Name() + " has no language table");
}

// One module loaded as the host loads it, with what its start-up made.
class Module {
  public:
    Module(const std::string& path, int mode) {
        startUpObjects_ = madeBy([&] { library_ = dlopen(path.c_str(), RTLD_NOW | mode); });
        if (!library_) throw std::runtime_error(std::string("dlopen: ") + dlerror());
        dbSync_ = resolve<decltype(dbSync_)>("DBSync");
        open_ = resolve<decltype(open_)>("ex_F_FormaPagamentoPDV");
        libExit_ = resolve<decltype(libExit_)>("LibExit");
    }
    ~Module() {
        for (TComponent* window : windows_) {
            if (owned(window)) toolkit::Free(window);
        }
        if (!exited_) libExit_();
        dlclose(library_);
    }

    void DBSync(void* handle, int language) {
        const std::string line = "LANGUAGE=" + std::to_string(language);
        const char* params[] = {line.c_str(), nullptr};
        dbSync_(0, handle, params);
    }
    // A modeless opening: the window it made.
    TComponent* OpenModeless() {
        const std::vector<TComponent*> made = madeBy([&] { open_(0, 0); });
        windows_.insert(windows_.end(), made.begin(), made.end());
        return made.empty() ? nullptr : made.front();
    }
    void LibExit() {
        libExit_();
        exited_ = true;
    }

    const std::vector<TComponent*>& StartUpObjects() const { return startUpObjects_; }
    TComponent* Object(const std::string& name) const {
        for (TComponent* object : startUpObjects_) {
            if (object->Name() == name) return object;
        }
        throw std::runtime_error("the start-up made no " + name);
    }
    int Language() const {
        auto* dispatcher =
            Object("DataModule_Library")->Find<toolkit::TsiLangDispatcher>("siLangDispatcher_Main");
        if (!dispatcher) throw std::runtime_error("the data module has no dispatcher");
        return dispatcher->ActiveLanguage();
    }

  private:
    template <typename Function>
    Function resolve(const char* name) {
        void* symbol = dlsym(library_, name);
        if (!symbol) throw std::runtime_error(std::string("no export ") + name);
        return reinterpret_cast<Function>(symbol);
    }

    void* library_ = nullptr;
    void (*dbSync_)(std::int32_t, void*, const char* const*) = nullptr;
    void (*open_)(std::int32_t, std::int32_t) = nullptr;
    void (*libExit_)() = nullptr;
    std::vector<TComponent*> startUpObjects_;
    std::vector<TComponent*> windows_;
    bool exited_ = false;
};

struct Loading {
    int mode;
    bool paymentExitsFirst;
};

std::string describe(const ::testing::TestParamInfo<Loading>& info) {
    return std::string(info.param.mode == RTLD_GLOBAL ? "Global" : "Local") +
           (info.param.paymentExitsFirst ? "PaymentExitsFirst" : "CatalogueExitsFirst");
}

// The host's connection to a demo database that also holds the test catalogue's table, and the
// two modules loaded into one process: the test catalogue first, then the payment methods.
class TwoModules : public ::testing::TestWithParam<Loading> {
  protected:
    void SetUp() override {
        ASSERT_FALSE(Application::Instance().HasExceptionHandler());
        path_ = processTempFile("modules.db");
        removeDatabaseFiles(path_);
        suitedb::open(path_, suitedb::OpenMode::CreateDemo)->executeScript(kCadastroTable);
        handle_ = db::Session::defaultSession().connect(path_, "VIRNO", 1);
    }
    void TearDown() override {
        db::Session::defaultSession().disconnect(handle_);
        removeDatabaseFiles(path_);
    }

    // Which module shows an unhandled error: the one whose error window comes up.
    const TComponent* errorWindowShown() {
        const TComponent* shown = nullptr;
        ScriptedUser user;
        user.InWindow("TF_Erro", [&shown](toolkit::TForm& window) {
            shown = &window;
            window.Close();
        });
        Application::Instance().HandleException(nullptr, std::runtime_error("ORA-00001: teste"));
        return shown;
    }

    std::string path_;
    void* handle_ = nullptr;
};

TEST_P(TwoModules, EachKeepsItsObjectsWindowsAndHandler) {
    const std::vector<std::string> startUp{"F_PesquisaGlobal", "F_PesquisaGlobal2",
                                           "F_PesquisaGlobal5", "F_Erro", "DataModule_Library"};
    Module catalogue(VIRNO_TEST_PLUGIN, GetParam().mode);
    Module payment(VIRNO_PAYMENT_PLUGIN, GetParam().mode);
    for (const Module* module : {&catalogue, &payment}) {
        std::vector<std::string> names;
        for (const TComponent* object : module->StartUpObjects())
            names.push_back(object->Name());
        EXPECT_EQ(names, startUp);
    }

    catalogue.DBSync(handle_, 3);
    payment.DBSync(handle_, 2);
    EXPECT_EQ(catalogue.Language(), 3);
    EXPECT_EQ(payment.Language(), 2);
    // The catalogue's windows follow its own language, not that of the module started after it.
    const TComponent* catalogueWindow = catalogue.OpenModeless();
    const TComponent* paymentWindow = payment.OpenModeless();
    ASSERT_NE(catalogueWindow, nullptr);
    ASSERT_NE(paymentWindow, nullptr);
    EXPECT_EQ(languageOfWindow(*catalogueWindow), 3);
    // The latest DBSync's error window handles.
    EXPECT_EQ(errorWindowShown(), payment.Object("F_Erro"));

    Module& first = GetParam().paymentExitsFirst ? payment : catalogue;
    Module& other = GetParam().paymentExitsFirst ? catalogue : payment;
    first.LibExit();
    for (const TComponent* object : first.StartUpObjects())
        EXPECT_FALSE(owned(object)) << object->Name() << " of the exited module";
    for (const TComponent* object : other.StartUpObjects())
        EXPECT_TRUE(owned(object)) << object->Name() << " of the module still loaded";
    EXPECT_TRUE(owned(catalogueWindow));
    EXPECT_TRUE(owned(paymentWindow));
    EXPECT_EQ(other.Language(), GetParam().paymentExitsFirst ? 3 : 2);
    EXPECT_EQ(errorWindowShown(), other.Object("F_Erro"));
    if (GetParam().paymentExitsFirst) {
        const TComponent* later = catalogue.OpenModeless();
        ASSERT_NE(later, nullptr);
        EXPECT_EQ(languageOfWindow(*later), 3);
    }

    other.LibExit();
    EXPECT_FALSE(Application::Instance().HasExceptionHandler());
}

INSTANTIATE_TEST_SUITE_P(HostLoads, TwoModules,
                         ::testing::Values(Loading{RTLD_LOCAL, true}, Loading{RTLD_LOCAL, false},
                                           Loading{RTLD_GLOBAL, true}, Loading{RTLD_GLOBAL, false}),
                         describe);

}  // namespace
}  // namespace virno::testing
