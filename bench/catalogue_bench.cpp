// Figures of the payment-method catalogue window, each against a baseline measured in the same
// run.
//
// ShowCatalogue: the catalogue window over a demo database grown to VIRNO_BENCH_ROWS (default
// 100,000) payment methods, timed from Show until its grid has rows and has painted them,
// against the window's list statement opened alone through the data-access layer up to its
// first row. "ratio" is window time over statement time at that size, "ratio_small" the same at
// VIRNO_BENCH_SMALL (default 10,000) payment methods, and "large_over_small" compares the two
// window times; "show_ms", "paint_ms" and "statement_ms" split one window of the larger
// catalogue into Show itself and the event loop up to the painted rows, beside the statement
// alone. The window is made before the clock starts, as the host makes it before showing.
// Showing a window is Qt's work that the statement alone has none of, so "ratio" says little of
// the window's data path; the reopening below does.
//
// In the same iterations, each shown window reads its list again (its Localiza click closes and
// reopens the list under the attached grid) until the grid's model holds the rows it held once
// shown and its first cell's text, no paint waited for; each reopening is interleaved with the
// statement opened alone to its first row. "reopen_ratio" and "reopen_ratio_small" are reopening
// time over statement time at each size, "reopen_large_over_small" compares the two reopening
// times, and "reopen_ratio_rows" sets the reopening against the statement read alone to as many
// rows as the grid holds (what the rows cost, apart from the grid). "reopen_ms",
// "reopen_click_ms", "reopen_statement_ms" and "reopen_rows_statement_ms" are one reopening of
// the larger catalogue, the part of it inside the click, and the two statements alone.
//
// Beside them, what a Qt developer would write instead, on the same database file in the same
// iterations: a QTableView over a QSqlQueryModel (Qt's SQLite driver) running the same statement
// written by hand for SQLite, sized as the catalogue's grid, shown until it has painted its first
// rows (the same check), and its setQuery run again until it holds the rows it held (Qt's model
// fetches 256 rows at a time where the catalogue's grid takes what it shows). It has no toolbar,
// no hidden detail window, no data-bound controls and no translation of the statement.
// "show_vs_qt" is the catalogue's window time over the Qt program's at the larger size,
// "reopen_vs_qt" the reopening's over setQuery again; "qt_show_ms" and "qt_reopen_ms" are one of
// each.
//
// Runs on Qt's offscreen platform unless a display is set.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QApplication>
#include <QEvent>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QTableView>
#include <array>
#include <chrono>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>

#include "bench/bench_support.h"
#include "payment/U_FormaPagamentoPDV.h"
#include "suitedb/suitedb.h"
#include "toolkit/application.h"

namespace {

using namespace virno;
using bench::seconds;
using Clock = std::chrono::steady_clock;
using engine::Value;

int smallRowCount() {
    const char* rows = std::getenv("VIRNO_BENCH_SMALL");
    return rows ? std::atoi(rows) : 10000;
}

// ---- A catalogue of many payment methods, as a large chain of stores would keep them

constexpr std::array<const char*, 10> kKinds = {"Cartão de Crédito",
                                                "Cartão de Débito",
                                                "Vale Alimentação",
                                                "Vale Refeição",
                                                "PIX",
                                                "Boleto Bancário",
                                                "Crediário",
                                                "Cheque Pré-Datado",
                                                "Convênio",
                                                "Carteira Digital"};
constexpr std::array<const char*, 12> kBrands = {"Visa", "Mastercard", "Elo",    "Hipercard",
                                                 "Amex", "Alelo",      "Sodexo", "VR",
                                                 "Itaú", "Bradesco",   "Caixa",  "Sicredi"};
// What each kind is to the registers and the tax authority, in the order of kKinds.
struct KindTraits {
    int tipoPagamento;  // never 7 or 8: those kinds occur once, in the demo data
    int especieCobranca;
    const char* sefaz;
};
constexpr std::array<KindTraits, 10> kTraits = {{{3, 3, "03"},
                                                 {3, 4, "04"},
                                                 {4, 8, "10"},
                                                 {4, 8, "11"},
                                                 {9, 7, "17"},
                                                 {10, 5, "15"},
                                                 {11, 1, "05"},
                                                 {2, 2, "02"},
                                                 {6, 6, "99"},
                                                 {4, 1, "18"}}};

// Fills the catalogue up to `rows` payment methods after the demo's own, with codes above
// theirs. The descriptions and kinds come from a fixed seed, so every run lists the same rows;
// about one in twenty names a collection kind that no longer exists, and a third no settlement
// kind, so that the list's outer joins find nothing for some rows.
void growCatalogue(engine::Connection& c, int rows) {
    const int existing =
        static_cast<int>(c.scalar("SELECT COUNT(*) FROM VIRNO_PDV.FORMA_PAGAMENTO").asDouble());
    std::mt19937 random(20261213);
    c.begin();
    engine::Statement insert = c.prepare(
        "INSERT INTO VIRNO_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, "
        "DESCRICAO, TIPO_PAGAMENTO, ATIVO, ID_ESPECIE_COBRANCA, CODIGO_HISTORICO_BANCARIO, "
        "CODIGO_TIPO_BAIXA, CODIGO_FORMA_PGTO_SEFAZ, INCLUIR_NO_FECHAMENTO, "
        "DESC_MEIO_PAGAMENTO_SEFAZ, LIQUIDA_TITULO_DATA_EMISSAO, PAGAMENTO_INTEGRADO_AUTOMACAO) "
        "VALUES (:ID, :CODIGO, :DESCRICAO, :TIPO, :ATIVO, :ESPECIE, :HISTORICO, :BAIXA, :SEFAZ, "
        ":FECHAMENTO, :MEIO, 0, 0)");
    for (int i = existing; i < rows; ++i) {
        const unsigned kind = random() % kKinds.size();
        const KindTraits& traits = kTraits[kind];
        const char* brand = kBrands[random() % kBrands.size()];
        const unsigned store = random() % 900 + 100;
        const std::string descricao =
            std::string(kKinds[kind]) + " " + brand + " - Loja " + std::to_string(store);
        insert.bind("ID", Value(100000.0 + i));
        insert.bind("CODIGO", Value(static_cast<double>(i + 1)));
        insert.bind("DESCRICAO", Value(descricao));
        insert.bind("TIPO", Value(traits.tipoPagamento));
        insert.bind("ATIVO", Value(random() % 10 ? 1 : 0));
        insert.bind("ESPECIE", Value(random() % 20 ? traits.especieCobranca : 99));
        insert.bind("HISTORICO", random() % 2 ? Value(101.0 + random() % 5) : Value());
        insert.bind("BAIXA", random() % 3 ? Value(1.0 + random() % 14) : Value());
        insert.bind("SEFAZ", Value(traits.sefaz));
        insert.bind("FECHAMENTO", Value(random() % 4 ? 1 : 0));
        insert.bind("MEIO",
                    std::string(traits.sefaz) == "99" ? Value("CONVENIO EMPRESA") : Value());
        while (insert.step()) {
        }
    }
    c.commit();
}

// A demo database file of this process with `rows` payment methods, logged in as the host does.
struct Catalogue {
    explicit Catalogue(int rows)
        : path(bench::TempPath("catalogue_" + std::to_string(rows) + ".db")) {
        bench::RemoveDatabase(path);
        growCatalogue(*suitedb::open(path, suitedb::OpenMode::CreateDemo), rows);
        handle = db::Session::defaultSession().connect(path, "VIRNO", 1);
    }
    ~Catalogue() {
        db::Session::defaultSession().disconnect(handle);
        bench::RemoveDatabase(path);
    }
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;
    std::string path;
    void* handle = nullptr;
};

// ---- When the grid shows its first rows

// Notes a paint of the view's rows once its model has rows to paint.
class RowsPainted : public QObject {
  public:
    explicit RowsPainted(QTableView& view) : view_(view) {
        view_.viewport()->installEventFilter(this);
    }
    ~RowsPainted() override { view_.viewport()->removeEventFilter(this); }
    bool seen() const { return seen_; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched == view_.viewport() && view_.model() &&
            view_.model()->rowCount() > 0)
            seen_ = true;
        return false;
    }

  private:
    QTableView& view_;
    bool seen_ = false;
};

// Runs the event loop until the view has painted rows whose first cell holds a text. A window
// that never gets there is a broken benchmark, not a slow one.
void waitForFirstRows(QTableView& view, const RowsPainted& painted) {
    constexpr int kMaxRounds = 100000;
    for (int round = 0; round < kMaxRounds; ++round) {
        if (painted.seen() && !view.model()->index(0, 0).data().toString().isEmpty()) return;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    throw std::runtime_error("the catalogue's grid never painted its first rows");
}

// The window's time falls into Show itself (the show handlers' statements, layout) and the event
// loop up to the painted rows; a reopening's into the click itself (closing and opening the list)
// and the event loop up to the grid's rows.
struct Timings {
    Clock::duration window{}, inShow{}, statement{};
    Clock::duration reopen{}, inClick{}, reopenStatement{}, reopenStatementRows{};
    Clock::duration qtShow{}, qtReopen{};
    int windows = 0, reopens = 0;
};

// Reopenings of each shown window, each beside the statement alone.
constexpr int kReopensPerWindow = 5;

// The window's list statement opened alone and read up to its `rows`th row.
Clock::duration openStatement(int rows = 1) {
    db::Query list("Data_Base");
    list.sql().setText(payment::kMainTableSql);
    const Clock::time_point t0 = Clock::now();
    list.open();
    list.fetchMore(rows - 1);
    benchmark::DoNotOptimize(list.field(0).value());
    return Clock::now() - t0;
}

// Runs what is due in the event loop (a view may ask for more rows on a zero timer) until the
// view's model holds `rows` rows and its first cell's text; none is due when the view took them
// within the click, and no paint is waited for.
void waitForModelRows(QTableView& view, int rows) {
    constexpr int kMaxRounds = 100000;
    for (int round = 0; round < kMaxRounds; ++round) {
        const QAbstractItemModel& model = *view.model();
        if (model.rowCount() >= rows && !model.index(0, 0).data().toString().isEmpty()) return;
        QApplication::processEvents();
    }
    throw std::runtime_error("the catalogue's grid never took its rows again");
}

// Reads the shown window's list again, as its Localiza button does, until its grid holds the rows
// it held before.
void reopenList(payment::TF_FormaPagamentoPDV& window, QTableView& view, Timings& t) {
    const int rows = view.model()->rowCount();
    const Clock::time_point t0 = Clock::now();
    window.B_LocalizaClick(nullptr);
    const Clock::time_point clicked = Clock::now();
    waitForModelRows(view, rows);
    const Clock::time_point t1 = Clock::now();
    t.reopen += t1 - t0;
    t.inClick += clicked - t0;
    ++t.reopens;
}

// ---- What a Qt developer would write instead

// Qt's connection to a catalogue's file, opened once as a program opens its database at start,
// its schema read before any clock starts.
class PlainQtConnection {
  public:
    explicit PlainQtConnection(const std::string& path)
        : name_(QString::fromStdString("plain_qt_" + path)) {
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", name_);
        database.setDatabaseName(QString::fromStdString(path));
        if (!database.open())
            throw std::runtime_error("Qt's SQLite driver: " +
                                     database.lastError().text().toStdString());
        QSqlQueryModel warm;
        warm.setQuery(bench::kListStatementForSqlite, database);
    }
    ~PlainQtConnection() { QSqlDatabase::removeDatabase(name_); }
    PlainQtConnection(const PlainQtConnection&) = delete;
    PlainQtConnection& operator=(const PlainQtConnection&) = delete;
    QSqlDatabase Database() const { return QSqlDatabase::database(name_); }

  private:
    QString name_;
};

// A QTableView over a QSqlQueryModel, made before its clock starts.
class PlainQtCatalogue {
  public:
    PlainQtCatalogue(const PlainQtConnection& connection, QSize size)
        : database_(connection.Database()) {
        view_.resize(size);
    }
    ~PlainQtCatalogue() { view_.setModel(nullptr); }
    PlainQtCatalogue(const PlainQtCatalogue&) = delete;
    PlainQtCatalogue& operator=(const PlainQtCatalogue&) = delete;

    // From the statement's run to the first rows painted.
    Clock::duration Show() {
        RowsPainted painted(view_);
        const Clock::time_point t0 = Clock::now();
        runStatement();
        view_.setModel(&model_);
        view_.show();
        waitForFirstRows(view_, painted);
        return Clock::now() - t0;
    }
    // The statement run again until the model holds the rows it held.
    Clock::duration Reopen() {
        const int rows = model_.rowCount();
        const Clock::time_point t0 = Clock::now();
        runStatement();
        waitForModelRows(view_, rows);
        return Clock::now() - t0;
    }

  private:
    void runStatement() {
        model_.setQuery(bench::kListStatementForSqlite, database_);
        if (model_.lastError().isValid())
            throw std::runtime_error(model_.lastError().text().toStdString());
    }
    QSqlDatabase database_;
    QSqlQueryModel model_;  // outlives the view, which goes first
    QTableView view_;
};

void measurePlainQt(const PlainQtConnection& connection, QSize gridSize, Timings& t) {
    PlainQtCatalogue plain(connection, gridSize);
    t.qtShow += plain.Show();
    QApplication::processEvents();
    for (int i = 0; i < kReopensPerWindow; ++i)
        t.qtReopen += plain.Reopen();
}

void measure(Catalogue& catalogue, const PlainQtConnection& plain, Timings& t) {
    db::Database database("Data_Base");
    database.adoptHandle(catalogue.handle);
    t.statement += openStatement();
    auto* window =
        toolkit::Create<payment::TF_FormaPagamentoPDV>(&toolkit::Application::Instance());
    {
        QTableView& view = *window->cxGrdFormaPgtoDBTV1->TableView();
        {
            RowsPainted painted(view);  // leaves the view before the window goes
            const Clock::time_point t0 = Clock::now();
            window->Show();
            const Clock::time_point shown = Clock::now();
            waitForFirstRows(view, painted);
            const Clock::time_point t1 = Clock::now();
            t.window += t1 - t0;
            t.inShow += shown - t0;
            ++t.windows;
        }
        // Whatever the first paint left due runs before the reopenings.
        QApplication::processEvents();
        for (int i = 0; i < kReopensPerWindow; ++i) {
            t.reopenStatement += openStatement();
            t.reopenStatementRows += openStatement(view.model()->rowCount());
            reopenList(*window, view, t);
        }
    }
    const QSize gridSize = window->cxGrdFormaPgtoDBTV1->TableView()->size();
    toolkit::Free(window);
    // The detail window goes on the next turn of the event loop.
    QApplication::processEvents();
    measurePlainQt(plain, gridSize, t);
}

void ShowCatalogue(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    toolkit::Application::Instance();
    Catalogue small(smallRowCount());
    Catalogue large(bench::rowCount());
    const PlainQtConnection plainSmall(small.path);
    const PlainQtConnection plainLarge(large.path);
    Timings smallTimes, largeTimes;
    for (auto _ : state) {
        const Clock::duration before = largeTimes.window;
        try {
            measure(small, plainSmall, smallTimes);
            measure(large, plainLarge, largeTimes);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
        state.SetIterationTime(seconds(largeTimes.window - before));
    }
    if (state.error_occurred()) return;
    state.counters["ratio"] = seconds(largeTimes.window) / seconds(largeTimes.statement);
    state.counters["ratio_small"] = seconds(smallTimes.window) / seconds(smallTimes.statement);
    state.counters["large_over_small"] = seconds(largeTimes.window) / seconds(smallTimes.window);
    const double perWindow = 1000.0 / largeTimes.windows;
    state.counters["show_ms"] = seconds(largeTimes.inShow) * perWindow;
    state.counters["paint_ms"] = seconds(largeTimes.window - largeTimes.inShow) * perWindow;
    state.counters["statement_ms"] = seconds(largeTimes.statement) * perWindow;
    state.counters["reopen_ratio"] =
        seconds(largeTimes.reopen) / seconds(largeTimes.reopenStatement);
    state.counters["reopen_ratio_small"] =
        seconds(smallTimes.reopen) / seconds(smallTimes.reopenStatement);
    state.counters["reopen_ratio_rows"] =
        seconds(largeTimes.reopen) / seconds(largeTimes.reopenStatementRows);
    state.counters["reopen_large_over_small"] =
        seconds(largeTimes.reopen) / seconds(smallTimes.reopen);
    const double perReopen = 1000.0 / largeTimes.reopens;
    state.counters["reopen_ms"] = seconds(largeTimes.reopen) * perReopen;
    state.counters["reopen_click_ms"] = seconds(largeTimes.inClick) * perReopen;
    state.counters["reopen_statement_ms"] = seconds(largeTimes.reopenStatement) * perReopen;
    state.counters["reopen_rows_statement_ms"] =
        seconds(largeTimes.reopenStatementRows) * perReopen;
    state.counters["show_vs_qt"] = seconds(largeTimes.window) / seconds(largeTimes.qtShow);
    state.counters["reopen_vs_qt"] = seconds(largeTimes.reopen) / seconds(largeTimes.qtReopen);
    state.counters["qt_show_ms"] = seconds(largeTimes.qtShow) * perWindow;
    state.counters["qt_reopen_ms"] = seconds(largeTimes.qtReopen) * perReopen;
}
BENCHMARK(ShowCatalogue)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
