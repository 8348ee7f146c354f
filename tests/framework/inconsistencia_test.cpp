// The printed report of the accounting inconsistency window: its layout without painting, its
// PDF read back, and printing at once on a machine without a printer, where the report becomes
// a PDF file in a folder the test chooses. Over a demo database file, offscreen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <QtCore/QTemporaryDir>

#include "framework/U_ProcessarContabilizacaoInconsistencia.h"
#include "report/error.h"
#include "report/paginator.h"
#include "report/pdf_output.h"
#include "report/printer_output.h"
#include "report/text_metrics.h"
#include "tests/report/pdf_tools.h"
#include "tests/support/demo_session.h"
#include "tests/support/scripted_user.h"
#include "toolkit/application.h"

namespace virno::framework {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedUser;
using namespace toolkit;

// A fixed print moment, so the issue time in the header and the PDF file names come out the same
// on every run.
const QDateTime kImpressoEm(QDate(2026, 12, 13), QTime(17, 9, 38));
const QString kTitulo =
    QString::fromUtf8(TF_ProcessarContabilizacaoInconsistencia::kTituloRelatorio);

// Words up to `length` characters, ending in a word found nowhere else.
std::string longText(size_t length, const std::string& last) {
    // Adds 13-byte words ("lançamento" is 11 bytes in UTF-8, then a digit and a space) while
    // `last` plus 12 more bytes still fits. For length 400 and last "FIMDOERRO", 30 words give 390
    // bytes, then 399 in all. The digit, text.size() % 7, varies, so the words are not all alike.
    std::string text;
    while (text.size() + last.size() + 12 < length)
        text += "lançamento" + std::to_string(text.size() % 7) + " ";
    return text + last;
}

// Words of the widest letter, up to `length` characters.
std::string wideWords(size_t length) {
    // Ten-character chunks while a whole chunk fits, then W padding up to exactly `length`; for 60
    // that is six chunks and no padding, so the text ends in a space.
    std::string text;
    while (text.size() + 10 <= length)
        text += "WWWWWWWWW ";
    return text + std::string(length - text.size(), 'W');
}

// Reads the file byte for byte; a missing file yields an empty string.
std::string fileContent(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Only the names directly in `folder`, with no subfolders; a missing folder gives an empty set
// instead of an error.
std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// One inconsistency row; its fields map to the columns bound in record().
struct Linha {
    int empresa;
    engine::DateTime data;
    std::int64_t chave;
    std::string especie;
    std::string documento;
    std::string descricao;
};

class InconsistenciaRelatorio : public ::testing::Test {
  protected:
    void TearDown() override { Free(window); }

    // Rows are recorded before the window opens, as the error translator records them.
    void record(const Linha& linha) {
        // IDs count up from 1 in each test, so they never collide within a fixture.
        demo.host().execute(
            "INSERT INTO VIRNO_FIS.INCONSISTENCIA_CONTABILIZACAO (ID_INCONSISTENCIA, "
            "CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
            "VALUES (:ID, :EMPRESA, :DATA, :CHAVE, :ESPECIE, :DOCUMENTO, :DESCRICAO)",
            {{"ID", ++recorded},
             {"EMPRESA", linha.empresa},
             {"DATA", linha.data},
             {"CHAVE", linha.chave},
             {"ESPECIE", linha.especie},
             {"DOCUMENTO", linha.documento},
             {"DESCRICAO", linha.descricao}});
    }
    // Rows on days in a row, so that the list's order (by date) is the order recorded.
    void recordMany(int count) {
        // Twenty-eight days per month keeps every date valid: row 29 lands on day 1 of month 2,
        // and row 80 on day 24 of month 3. Keys are 1000 plus the row number.
        for (int day = 1; day <= count; ++day)
            record({1,
                    {2026, 1 + (day - 1) / 28, 1 + (day - 1) % 28},
                    1000 + day,
                    "Cupom Fiscal",
                    "NFC-e " + std::to_string(day),
                    "Conta contábil não informada"});
    }
    // Must be called after the rows are recorded, since the window reads its list when it is
    // created.
    TF_ProcessarContabilizacaoInconsistencia& open() {
        window = Create<TF_ProcessarContabilizacaoInconsistencia>(&Application::Instance());
        return *window;
    }
    report::Document layOut() { return report::layOut(window->Relatorio, kImpressoEm); }

    // A missing item is reported but does not end the test; an empty text is returned instead.
    static QString textOf(const report::Page& page, const std::string& item) {
        const report::PlacedItem* placed = page.findItem(item);
        EXPECT_NE(placed, nullptr) << item;
        return placed ? placed->text : QString();
    }
    // The detail band that printed a row, with its description.
    static std::pair<report::PlacedBand, const report::PlacedItem*> detailOf(
        const report::Page& page, int row) {
        // A description item belongs to a band when its top lies in [top, top + height) of that
        // band. If none matches, the test is failed and an empty pair with a null item is
        // returned.
        for (const report::PlacedBand& band : page.bandsOf(report::BandKind::Detail)) {
            if (band.row != row) continue;
            for (const report::PlacedItem& item : page.items)
                if (item.name == "ppdbDescricaoErro" && item.rect.top() >= band.top &&
                    item.rect.top() < band.top + band.height)
                    return {band, &item};
        }
        ADD_FAILURE() << "no detail for row " << row;
        return {};
    }

    testing::DemoSession demo;
    TF_ProcessarContabilizacaoInconsistencia* window = nullptr;
    std::int64_t recorded = 0;
};

TEST_F(InconsistenciaRelatorio, EveryPageCarriesTheHeaderWithCompanyAndPeriodAndTheNumberedFooter) {
    demo.host().setCurrentCompany(1);
    // Eighty rows are enough to fill more than one page.
    recordMany(80);
    open();
    const report::Document document = layOut();

    ASSERT_GE(document.pageCount(), 2);
    EXPECT_EQ(document.title, kTitulo);
    EXPECT_EQ(document.pageSetup.orientation(), report::Orientation::Portrait);
    const report::Margins margins = document.pageSetup.margins();
    EXPECT_EQ(std::vector<double>({margins.left, margins.right, margins.top, margins.bottom}),
              std::vector<double>({6.35, 6.35, 6.35, 19.05}));
    ASSERT_FALSE(window->TextoEmpresa().empty());
    const std::vector<std::pair<std::string, QString>> header = {
        {"pplbTitulo", kTitulo},
        {"pplbEmpresaRotulo", "Empresa:"},
        {"pplbEmpresa", QString::fromStdString(window->TextoEmpresa())},
        {"pplbPeriodoRotulo", "Período:"},
        {"pplbPeriodo", QString::fromStdString(window->TextoPeriodo())},
        {"pplbColunaEmpresa", "Empresa"},
        {"pplbColunaData", "Data"},
        {"pplbColunaChave", "Chave"},
        {"pplbColunaEspecie", "Espécie"},
        {"pplbColunaDocumento", "Documento"},
        {"pplbColunaDescricao", "Descrição"},
        {"pplbSistema", "Virno - Sistemas Corporativos - RB"},
        {"pplbEmissao", "Emissão:"},
        {"ppsdEmissao", "13/12/2026 17:09:38"},
        {"pplbPagina", "Pag.:"},
    };
    // The counter runs across pages, so the bands must keep numbering on from one page to the next
    // rather than restarting.
    int details = 0;
    for (const report::Page& page : document.pages) {
        SCOPED_TRACE(page.number);
        for (const auto& [item, text] : header)
            EXPECT_EQ(textOf(page, item), text) << item;
        EXPECT_EQ(textOf(page, "ppsdPagina"), QString::number(page.number));
        for (const report::PlacedBand& band : page.bandsOf(report::BandKind::Detail))
            EXPECT_EQ(band.row, ++details);  // every row once, in the list's order
    }
    EXPECT_EQ(details, 80);

    // The title right-aligned in the right half; the page number against the right edge.
    const report::Page& first = document.pages.front();
    const int width = window->Relatorio.bandWidth();
    const report::PlacedItem* title = first.findItem("pplbTitulo");
    EXPECT_GE(title->rect.left(), width / 2);
    // QRect::right() is left + width - 1, hence the +1 when comparing with the band width.
    EXPECT_EQ(title->rect.right() + 1, width);
    EXPECT_EQ(title->alignment, Qt::AlignRight);
    EXPECT_TRUE(title->font.bold());
    EXPECT_EQ(title->font.pointSize(), 14);
    EXPECT_TRUE(first.findItem("pplbEmpresaRotulo")->font.italic());
    EXPECT_EQ(first.findItem("ppsdPagina")->rect.right() + 1, width);
}

TEST_F(InconsistenciaRelatorio, ALongErrorPrintsInFullAndMakesItsLineTaller) {
    const std::string longo = longText(400, "FIMDOERRO");
    record({1, {2026, 12, 10}, 1004, "Cupom Fiscal", "NFC-e 000.123.457", "Sem conta contábil"});
    record({2, {2026, 12, 11}, 112, "Fechamento de Caixa", "PDV 1 - Fechamento 6002", longo});
    open();
    // Longer than 250, the length at which the grid cuts the description.
    ASSERT_GT(longo.size(), 250u);
    const report::Document document = layOut();
    ASSERT_EQ(document.pageCount(), 1);
    const report::Page& page = document.pages.front();

    const auto [shortBand, shortText] = detailOf(page, 1);
    const auto [longBand, longDescription] = detailOf(page, 2);
    ASSERT_NE(longDescription, nullptr);
    EXPECT_EQ(longDescription->text, QString::fromStdString(longo));  // not the grid's 250
    EXPECT_TRUE(longDescription->wordWrap);
    // A wrapped text over 250 characters needs more than twice the height of a one-line row.
    EXPECT_GT(longBand.height, 2 * shortBand.height);
    // The wrapped text stays inside its line and inside the page.
    EXPECT_LE(longDescription->rect.bottom(), longBand.top + longBand.height);
    EXPECT_LE(longDescription->rect.right() + 1, window->Relatorio.bandWidth());
    // The height the text needs when wrapped to the item's own width; the item must be at least
    // that tall.
    const QSize needed = report::measureText(longDescription->font, longDescription->text,
                                             longDescription->rect.width());
    EXPECT_GE(longDescription->rect.height(), needed.height());
}

// The widest values the columns hold print inside their columns, beside each other: no text
// runs past its frame into the next, none past the page.
TEST_F(InconsistenciaRelatorio, TheWidestValuesFitTheirColumnsWithoutOverlapping) {
    // The largest company and key the columns hold, 60-character words of the widest letter, and a
    // long description to wrap.
    record({9999,
            {2026, 12, 31, 23, 58, 59},
            999999999999999,
            wideWords(60),
            wideWords(60),
            longText(600, "FIM")});
    open();
    const report::Document document = layOut();
    const report::Page& page = document.pages.front();
    const int width = window->Relatorio.bandWidth();
    std::vector<const report::PlacedItem*> placed;  // texts and rules
    for (const report::PlacedItem& item : page.items) {
        // Rules join the overlap check below but are not measured, since they carry no text.
        if (item.kind == report::PlacedKind::Line) placed.push_back(&item);
        if (item.kind != report::PlacedKind::Text) continue;
        SCOPED_TRACE(item.name);
        placed.push_back(&item);
        EXPECT_GE(item.rect.left(), 0);
        EXPECT_LE(item.rect.right() + 1, width);
        const QSize needed =
            report::measureText(item.font, item.text, item.wordWrap ? item.rect.width() : 0);
        EXPECT_LE(needed.width(), item.rect.width()) << item.text.toStdString();
        EXPECT_LE(needed.height(), item.rect.height()) << item.text.toStdString();
    }
    // Every pair of texts and rules is compared, so any overlap between two items fails the test
    // with both names.
    for (size_t a = 0; a < placed.size(); ++a)
        for (size_t b = a + 1; b < placed.size(); ++b)
            EXPECT_FALSE(placed[a]->rect.intersects(placed[b]->rect))
                << placed[a]->name << " and " << placed[b]->name;
    EXPECT_EQ(textOf(page, "ppdbData"), "31/12/2026 23:58:59");
    EXPECT_EQ(textOf(page, "ppdbChave"), "999999999999999");
}

TEST_F(InconsistenciaRelatorio, ThePdfShowsTitleHeadingsRowsAndFooter) {
    demo.host().setCurrentCompany(1);
    record({1,
            {2026, 12, 12},
            1004,
            "Cupom Fiscal",
            "NFC-e 000.123.457",
            "Conta contábil não informada para a Forma de Pagamento 3 - Cartão."});
    record({2,
            {2026, 12, 12},
            112,
            "Fechamento de Caixa",
            "PDV 1 - Fechamento 6002",
            longText(420, "REPROCESSE")});
    record({1, {2026, 12, 13, 8, 30, 0}, 1010, "Nota Fiscal de Entrada", "NF-e 4.518", "Curto"});
    open();
    const fs::path folder = fs::path(VIRNO_INCONSISTENCIA_OUTPUT_DIR);
    fs::create_directories(folder);
    const fs::path pdf = folder / "inconsistencias.pdf";
    // The old file is removed first, so its existence afterwards proves this run wrote it.
    fs::remove(pdf);
    report::writePdf(layOut(), QString::fromStdString(pdf.string()));
    ASSERT_TRUE(fs::exists(pdf));

    const std::string text = report::pdfText(pdf);
    for (const std::string& wanted :
         {std::string("Relação Inconsistências Contabilização"), std::string("Empresa:"),
          window->TextoEmpresa(), std::string("Período:"), window->TextoPeriodo(),
          std::string("Espécie"), std::string("Documento"), std::string("Descrição"),
          std::string("12/12/2026"), std::string("PDV 1 - Fechamento 6002"),
          std::string("REPROCESSE"), std::string("Virno - Sistemas Corporativos - RB"),
          std::string("Emissão: 13/12/2026 17:09:38"), std::string("Pag.:")})
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted << "\n" << text;
    // The whitespace after the 1 rules out page numbers such as 10 or 12 matching.
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(Pag\.:\s+1\s)"))) << text;

    // The pages as pictures, for a person to look at.
    fs::remove(folder / "inconsistencias-1.png");
    // The old picture is removed first, so its existence afterwards proves this conversion made
    // it.
    EXPECT_TRUE(report::pdfToPng(pdf, folder / "inconsistencias", 60));
    EXPECT_TRUE(fs::exists(folder / "inconsistencias-1.png"));
}

// ---------------------------------------------------------------------------------------------
// Printing at once, with no printer.

class InconsistenciaImpressao : public InconsistenciaRelatorio {
  protected:
    void SetUp() override {
        // Without a temporary folder none of these tests can run.
        ASSERT_TRUE(scratch.isValid());
        recordMany(3);
        // A default QPrinterInfo names no printer, so printing must save a PDF in the folder
        // given.
        open().Impressao = {QPrinterInfo(), QString::fromStdString(folder.string())};
    }
    // A direct click, not through Dispatch, so an exception reaches the test itself.
    void print() { window->B_Imprime->Click(); }

    QTemporaryDir scratch;
    // Missing until the first print makes it.
    const fs::path folder = fs::path(scratch.path().toStdString()) / "Documentos" / "Relatórios";
};

TEST_F(InconsistenciaImpressao, WithoutAPrinterEachPrintIsANewPdfAndTheUserIsToldWhere) {
    const std::string told = TF_ProcessarContabilizacaoInconsistencia::kRelatorioSalvoEmPdf;
    ScriptedUser user;
    // One answer for each print; a message not answered would fail the test.
    user.Answer(told, mrOk).Answer(told, mrOk);
    print();
    ASSERT_EQ(user.Seen().size(), 1u);
    const std::set<std::string> afterFirst = filesIn(folder);
    ASSERT_EQ(afterFirst.size(), 1u);
    const fs::path first = folder / *afterFirst.begin();
    // The message holds the text immediately followed by the full path of the new file.
    EXPECT_NE(user.Seen()[0].find(told + first.string()), std::string::npos) << user.Seen()[0];
    EXPECT_EQ(first.extension(), ".pdf");
    const std::string firstContent = fileContent(first);
    // rfind at position 0 equal to 0 means the file begins with the PDF signature.
    EXPECT_EQ(firstContent.rfind("%PDF", 0), 0u);

    print();
    ASSERT_EQ(user.Seen().size(), 2u);
    const std::set<std::string> afterSecond = filesIn(folder);
    ASSERT_EQ(afterSecond.size(), 2u);
    for (const std::string& name : afterSecond) {
        if (name == first.filename().string()) continue;
        EXPECT_NE(user.Seen()[1].find(told + (folder / name).string()), std::string::npos)
            << user.Seen()[1];
    }
    // The second print made a new file and left the first one byte for byte as it was.
    EXPECT_EQ(fileContent(first), firstContent);
    EXPECT_TRUE(user.Done());
}

TEST_F(InconsistenciaImpressao, AFolderThatCannotBeWrittenIsAnErrorAndNoSuccessIsShown) {
    // A folder inside a file can be made by nobody, not even by root.
    const fs::path blocker = folder.parent_path() / "arquivo";
    // Creates the parent folder and writes a plain file named arquivo into it, so the folder asked
    // for below cannot be made.
    fs::create_directories(blocker.parent_path());
    std::ofstream(blocker) << "não é uma pasta";
    window->Impressao.pdfFolder = QString::fromStdString((blocker / "sub").string());
    std::string handled;
    Application::Instance().SetOnException(
        [&](TComponent*, const std::exception& error) { handled = error.what(); });
    ScriptedUser user;  // expects no message: one would fail the test
    // Through Dispatch, so the error goes to the handler set just above and not into the test.
    Application::Instance().Dispatch(window->B_Imprime, [&] { print(); });
    Application::Instance().SetOnException(nullptr);
    EXPECT_NE(handled.find((blocker / "sub").string()), std::string::npos) << handled;
    EXPECT_TRUE(user.Seen().empty());
    // Nothing besides the blocking file was created there, not even the report folder.
    EXPECT_EQ(filesIn(blocker.parent_path()), std::set<std::string>({"arquivo"}));
}

// ---------------------------------------------------------------------------------------------
// The PDF in place of a printer, on its own.

class PdfSemImpressora : public InconsistenciaRelatorio {
  protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        recordMany(2);
        open();
    }
    report::PrintedTo save(const report::Document& document) {
        // No printer and the scratch folder, so every save becomes a PDF file there.
        return report::printOrSaveAsPdf(document, {QPrinterInfo(), scratch.path()}, kImpressoEm);
    }
    fs::path folder() const { return scratch.path().toStdString(); }

    QTemporaryDir scratch;
};

TEST_F(PdfSemImpressora, FileNamesCarryTitleAndMomentWithoutRefusedCharacters) {
    const struct {
        QString title;
        QString name;
    } cases[] = {
        {kTitulo, kTitulo + " 2026-12-13 17-09-38.pdf"},
        {"A/B: C*D?\"E\"<F>|G\\H\tI. ", "A_B_ C_D__E__F__G_H_I 2026-12-13 17-09-38.pdf"},
        {"", "Relatorio 2026-12-13 17-09-38.pdf"},
        {"..", "Relatorio 2026-12-13 17-09-38.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(report::pdfFileName(c.title, kImpressoEm), c.name);
    }
}

TEST_F(PdfSemImpressora, SavesOfTheSameMomentAreNumberedAndNoneIsOverwritten) {
    const report::Document document = layOut();
    const std::string stem = kTitulo.toStdString() + " 2026-12-13 17-09-38";
    // Saves of the same document at the same moment get " (2)", " (3)" and so on instead of
    // overwriting.
    const std::vector<std::string> names = {stem + ".pdf", stem + " (2).pdf", stem + " (3).pdf"};
    std::vector<std::string> contents;
    for (const std::string& name : names) {
        const report::PrintedTo printed = save(document);
        EXPECT_EQ(printed.kind, report::PrintedTo::Kind::PdfFile);
        EXPECT_EQ(printed.where.toStdString(), (folder() / name).string());
        contents.push_back(fileContent(folder() / name));
    }
    EXPECT_EQ(filesIn(folder()), std::set<std::string>(names.begin(), names.end()));
    // Each file still holds what it held right after it was written, so no later save rewrote it.
    for (size_t index = 0; index < names.size(); ++index)
        EXPECT_EQ(fileContent(folder() / names[index]), contents[index]) << names[index];
}

TEST_F(PdfSemImpressora, AReportThatFailsToWriteLeavesNoFileBehind) {
    // With printing of empty reports off and every row deleted, layOut yields no page at all.
    window->Relatorio.setPrintIfEmpty(false);
    demo.host().execute("DELETE VIRNO_FIS.INCONSISTENCIA_CONTABILIZACAO");
    // Closing the query makes layOut read the now empty table anew.
    window->Q_Inconsistencia->close();
    const report::Document empty = layOut();
    ASSERT_EQ(empty.pageCount(), 0);
    EXPECT_THROW(save(empty), report::ReportError);
    // The failed save removed or never kept its file: the folder stays empty.
    EXPECT_EQ(filesIn(folder()), std::set<std::string>());
}

// Without a folder of its own, the PDF goes to the user's documents folder, made when missing.
TEST_F(PdfSemImpressora, TheDefaultFolderIsTheUsersDocumentsFolder) {
    // HOME and XDG_CONFIG_HOME are pointed into the scratch folder, so the documents folder
    // resolves there and is created there.
    const QByteArray home = qgetenv("HOME");
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", scratch.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (scratch.path() + "/.config").toUtf8());
    const QString documents = report::documentsFolder();
    const report::PrintedTo printed =
        report::printOrSaveAsPdf(layOut(), {QPrinterInfo(), QString()}, kImpressoEm);
    // Restored before any expectation runs, so a failure leaves no altered environment; an unset
    // variable is unset again rather than set to empty.
    qputenv("HOME", home);
    if (config.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", config);

    EXPECT_EQ(documents, scratch.path() + "/Documents");
    // The PDF landed in Documents under the scratch home, the folder created when it was missing.
    EXPECT_EQ(fs::path(printed.where.toStdString()).parent_path(), folder() / "Documents");
    EXPECT_TRUE(fs::exists(printed.where.toStdString()));
}

}  // namespace
}  // namespace virno::framework
