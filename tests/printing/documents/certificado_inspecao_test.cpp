// Sanitary certificates and transit guides: the form's checks, the item
// query of the note, the page set-up by routine, the customer routine found
// by its configured name and given the context, the helpers, and the closing
// blocks against their position tables.
#include "printing/documents/certificado_inspecao.h"

#include "core/module_roads.h"
#include "modelos_teste.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/util/abort.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ne;
using namespace ne::printing;

namespace {

// The guide routine of the Dunmarrow firm, as the configuration names it.
const QString kDunmarrow = QStringLiteral("ex_impressao_guia_transito_dunmarrow");

// The tests share one engine that previews instead of printing, so a job can be judged by its
// journal, its count of closed jobs and the number of previews. Message boxes are answered from
// the script in dialogs_, which must be filled before the click that raises them.
class CertificadoTest : public ::testing::Test {
protected:
    // The session's user and company are set before a form is opened, and the notes are looked up
    // under them. Engine errors are collected in erros_ so that a test can show their text.
    void SetUp() override {
        db_.Conn().Session().userName = QStringLiteral("DEMO");
        db_.Conn().Session().company = 1;
        ui::App();
        motor_.PrintToPrinter = false;
        motor_.PreviewHandler = [this](const std::vector<report::PageModel>&) { ++visualizados_; };
        motor_.OnError = [this](const QString& erro) { erros_ << erro; };
    }
    // The registered routines live outside the fixture and may capture a test's local variables by
    // reference. Without the removal, a later test could call a routine whose variables are gone.
    void TearDown() override { RemoveRotinaCertificado(kDunmarrow); }

    // Opens the form as a caller would, from the data of a stored note, and runs FormShow by hand
    // because the window is never shown. The form prints on motor_, which is how the tests see its
    // output. The key must be that of an existing note.
    ui::FormPtr<TF_Rel_Nota_Avulsa_Certificado_Inspecao> Abre(qint64 nota) {
        const std::optional<NotaCertificado> dados = NotaParaCertificado(nota);
        EXPECT_TRUE(dados.has_value());
        auto form = ui::MakeForm<TF_Rel_Nota_Avulsa_Certificado_Inspecao>(nullptr, *dados, motor_);
        form->FormShow();
        return form;
    }
    // Writes the two routine names the form looks up, the transit guide's and the sanitary
    // certificate's. The update has no condition, so it applies to every configuration row, and an
    // empty text clears a name left from before.
    static void Configura(const QString& guia, const QString& certificado) {
        auto q = core::ConsultaDataBase("UPDATE VORNA.CONFIG_VORNA SET IMPRIME_GUIA_TRANSITO = :G, "
                                        "IMPRIME_CERTIFICADO_INSPECAO = :C");
        q->ParamByName(u"G").SetAsString(guia);
        q->ParamByName(u"C").SetAsString(certificado);
        q->ExecSQL();
    }

    // Members are destroyed in reverse order, so the database, declared first, outlives the
    // dialogs and the engine.
    test::StandInDb db_;
    ui::testing::ScriptedDialogs dialogs_;
    report::TextPrintEngine motor_;
    QStringList erros_;
    int visualizados_ = 0;
};

TEST_F(CertificadoTest, TheFormAsksForTheTypeAndSaysWhenNoRoutinePrintsIt) {
    auto form = Abre(64211);
    // The company's defaults; its inspection number asked for and filled.
    EXPECT_EQ(form->edSerie->Text(), "A");
    EXPECT_EQ(form->edGrau1->Text(), "4");
    EXPECT_TRUE(form->EdtSif->Visible());
    EXPECT_EQ(form->EdtSif->Text(), "1542");
    ui::testing::Screenshot(form.get(), "certificado_inspecao");

    dialogs_.Expect("Informe o tipo de Documento para imprimir!");
    // Both buttons share this handler, and the sender tells it whether to print or to preview.
    // Here no document type is chosen yet.
    form->B_VisualizaClick(form->B_Imprime);
    EXPECT_EQ(dialogs_.Seen().back().type, ui::mtInformation);
    // The type is checked before a job is opened, so the refusal leaves no trace in the engine.
    EXPECT_EQ(motor_.ClosedJobs(), 0);

    // No routine of the configured name is compiled in: the job opens and
    // closes with nothing on it.
    Configura("ex_impressao_guia_transito_tevrin", "ex_impressao_certificado_sanitario_tevrin");
    // Index 1 is the sanitary certificate and index 0 the transit guide. Each has its own failure
    // message, so both are tried.
    form->rgTipoDocumento->SetItemIndex(1);
    dialogs_.Expect("Não foi possível executar a impressão do(s) certificado(s) sanitário!");
    form->B_VisualizaClick(form->B_Imprime);
    EXPECT_EQ(dialogs_.Seen().back().type, ui::mtError);
    EXPECT_TRUE(motor_.Journal().empty());
    form->rgTipoDocumento->SetItemIndex(0);
    dialogs_.Expect("Não foi possível executar a impressão da(s) guia(s) de transito!");
    form->B_VisualizaClick(form->B_Imprime);
}

TEST_F(CertificadoTest, TheConfiguredRoutineRunsOnTheOpenEngineSetForItsForm) {
    // The name is stored with blanks around it and the routine is still found, so the configured
    // text is trimmed before the lookup.
    Configura("  " + kDunmarrow + "  ", "");
    int chamadas = 0;
    // The checks inside the routine run during the click, while the job is open and the item query
    // stands on its first row. Such a state can't be examined from outside, because the job is
    // closed by the time the click returns.
    RegistraRotinaCertificado(kDunmarrow, [&](ICertificatePrintContext& contexto) {
        ++chamadas;
        report::ITextPrintEngine& motor = contexto.Engine();
        EXPECT_TRUE(motor.TrabalhoAberto());
        // The page is set before the routine is called. These values belong to this routine's
        // name: a guide with an unknown name gets 44 lines by 136 columns.
        EXPECT_EQ(motor.TamanhoQteLinhas(), 64);
        EXPECT_EQ(motor.TamanhoQteColunas(), 160);
        EXPECT_EQ(motor.TamanhoQteLPP(), report::TamanhoLPP::Oito);
        EXPECT_EQ(motor.FonteTamanhoPadrao(), report::FonteTamanho::S17cpp);
        data::Query& itens = contexto.Q_Relatorio();
        // ASSERT leaves only the lambda, not the test. The routine would then write nothing, and
        // the journal checks after the click would fail too.
        ASSERT_TRUE(itens.Active());
        EXPECT_EQ(itens.FieldByName(u"NOTAS").AsString(), "6420");
        EXPECT_EQ(itens.FieldByName(u"DESCRICAO").AsString(), "CARNE BOVINA CONGELADA");
        EXPECT_DOUBLE_EQ(itens.FieldByName(u"PESO").AsFloat(), 1234.567);
        EXPECT_EQ(itens.FieldByName(u"PONTO_EMBARQUE").AsString(), "Blumenau - SC");
        EXPECT_EQ(contexto.Q_Verifica_Imprime_Dados().FieldByName(u"IMPRIME_DADOS_CERTIFICADO").AsInteger(), 1);
        // The seal number was typed into the form before the click, and reaches the routine
        // through the parameters.
        EXPECT_EQ(contexto.Parametros().numeroLacre, "LAC-7");
        motor.ImpF(10, 5, itens.FieldByName(u"DESCRICAO").AsString(), report::comp17);
        // The routine hands the first consignee and the column offset over through the context,
        // and only then asks for the closing block.
        contexto.Campos().Consignatario_Ini = itens.FieldByName(u"CONSIGNATARIO").AsString();
        contexto.Col() = 2;
        contexto.ImprimeTotais(BlocoFechamento::GuiaTransitoDunmarrow);
    });
    auto form = Abre(64211);
    form->rgTipoDocumento->SetItemIndex(0);
    form->edNumeroLacre->SetText("LAC-7");
    form->B_VisualizaClick(form->B_Visualiza);
    EXPECT_EQ(chamadas, 1);
    EXPECT_EQ(visualizados_, 1) << "previewed for B_Visualiza";
    EXPECT_TRUE(erros_.isEmpty()) << erros_.join('\n').toStdString();
    const QString diario = motor_.JournalText();
    EXPECT_TRUE(diario.contains("1:10:5 comp17 |CARNE BOVINA CONGELADA|")) << diario.toStdString();
    // The routine itself writes nothing but the description, so this seal number comes from the
    // closing block.
    EXPECT_TRUE(diario.contains("1:46:32 comp17 |LAC-7|")) << diario.toStdString();
    // Data on: the registration, then the company's name over it.
    const qsizetype registro = diario.indexOf("1:43:43 comp17 |S.I.F. 2087|");
    const qsizetype nome = diario.indexOf("1:43:43 comp17 |Frigorífico Serra Azul Ltda|");
    EXPECT_TRUE(registro >= 0 && nome > registro) << diario.toStdString();

    // An error inside the routine drops the job and reaches the caller.
    RegistraRotinaCertificado(kDunmarrow, [](ICertificatePrintContext& contexto) {
        contexto.Engine().Imp(1, 1, "meia página");
        throw std::runtime_error("falha da rotina");
    });
    EXPECT_THROW(form->B_VisualizaClick(form->B_Imprime), std::runtime_error);
    EXPECT_FALSE(motor_.TrabalhoAberto());
    // The one closed job is the preview from before. The half-written page adds none.
    EXPECT_EQ(motor_.ClosedJobs(), 1);
}

// The managers' "Certificados": the note's own form, shown over the window
// for the clerk; a note that is not there is said.
TEST_F(CertificadoTest, TheManagersDialogIsTheNotesForm) {
    core::IDialogoCertificadoSanitario& dialogo = core::Road<core::IDialogoCertificadoSanitario>::Get();
    // The callback has to be set before Abre, which does not return until the form is closed. The
    // click on B_Sair is what ends it.
    ui::testing::WhileModal([] {
        auto* form = dynamic_cast<TF_Rel_Nota_Avulsa_Certificado_Inspecao*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->EdtSif->Text(), "1542");
        ui::testing::ClickButton(form, QStringLiteral("B_Sair"));
    });
    dialogo.Abre(nullptr, 64211);
    EXPECT_EQ(motor_.ClosedJobs(), 0);
    try {
        dialogo.Abre(nullptr, 64299);
        // Reached only when no exception was thrown. ADD_FAILURE records the failure without
        // throwing, so the catch below does not swallow it.
        ADD_FAILURE() << "a missing note was opened";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Nota de saída 64299 não encontrada.");
    }
}

TEST_F(CertificadoTest, HelpersOfTheRoutines) {
    auto form = Abre(64211);
    data::Query& itens = form->Q_Relatorio();
    // No print has run here, so the parameter is set and the query opened by hand.
    // VerificaDiversos compares the first consignee and destination with those of the current row.
    itens.ParamByName(u"NOTA_SAIDA").SetAsFloat(64211);
    itens.Open();
    ASSERT_FALSE(itens.Eof());
    const QString consignatario = itens.FieldByName(u"CONSIGNATARIO").AsString();
    const QString destino = itens.FieldByName(u"DESTINO").AsString();
    struct Caso {
        QString consignatarioIni, destinoIni;
        bool diversos;
    };
    // Diverse only when both the consignee and the destination differ.
    for (const Caso& caso : {Caso{"Outro Cliente", "Outra Cidade - PR", true}, Caso{"Outro Cliente", destino, false},
                             Caso{consignatario, "Outra Cidade - PR", false}}) {
        // Clearing the fields also clears ChecouDiversos. Otherwise the check would count as done
        // and the second and third cases would keep the first one's answer.
        form->campos = {};
        form->campos.Consignatario_Ini = caso.consignatarioIni;
        form->campos.Destino_Ini = caso.destinoIni;
        form->VerificaDiversos();
        EXPECT_EQ(form->campos.ImprimeDiversos, caso.diversos) << caso.consignatarioIni.toStdString();
        EXPECT_TRUE(form->campos.ChecouDiversos);
        EXPECT_EQ(form->campos.Destino_Fim, destino);
    }
    // Checked once for the form's life.
    form->campos.Consignatario_Ini = consignatario;
    form->VerificaDiversos();
    EXPECT_FALSE(form->campos.ImprimeDiversos);

    // The CR LF pair becomes two blanks, so the text keeps its length of 6, while the lone LF at
    // the end stays.
    EXPECT_EQ(RemoveQuebras("a\r\nb \n"), "a  b \n");

    // Note 6420 of company 1 carries meat, note 6420 of company 2 bone meal.
    EXPECT_EQ(form->VerificaProdutoComestivelNaoComestivel(), 1);
    // The two notes share the number 6420 and the session stays at company 1, so the answer has to
    // follow the note opened and not its number or the session's company.
    EXPECT_EQ(Abre(64221)->VerificaProdutoComestivelNaoComestivel(), 0);
}

// The page depends on the document type, the routine's name and, for the selvacre guide, on
// whether the product is edible: 63 lines by 140 columns if it is, 44 by 136 if not.
TEST_F(CertificadoTest, ThePageOfEachRoutine) {
    struct Caso {
        int tipo;
        const char* rotina;
        int comestivel;
        PaginaCertificado esperada;
    };
    using L = report::TamanhoLPP;
    using F = report::FonteTamanho;
    // The expected values are lines, columns, lines per inch and font size, and {} expects the
    // field's default. Names without a rule of their own fall back by type: a guide to 44 lines
    // and 136 columns, a certificate to 44 lines with no column count.
    const Caso casos[] = {
        {0, "ex_qualquer", 0, {44, 136, {}, {}}},
        {0, "ex_impressao_guia_transito_hastmer_para", 0, {51, 136, {}, {}}},
        {0, "ex_impressao_guia_transito_ridgeton", 0, {44, 136, L::Seis, F::S20cpp}},
        {0, "ex_impressao_guia_transito_selvacre", 1, {63, 140, L::Oito, F::S17cpp}},
        {0, "ex_impressao_guia_transito_selvacre", 0, {44, 136, L::Seis, F::S17cpp}},
        {1, "ex_impressao_certificado_sanitario_marqueb_westfold", 0, {57, 155, L::Oito, F::S20cpp}},
        {1, "ex_impressao_certificado_sanitario_brevanta", 0, {51, {}, {}, {}}},
        {1, "ex_qualquer", 0, {44, {}, {}, {}}},
    };
    for (const Caso& caso : casos) {
        const PaginaCertificado pagina = PaginaDoCertificado(caso.tipo, caso.rotina, caso.comestivel);
        EXPECT_EQ(pagina.linhas, caso.esperada.linhas) << caso.rotina;
        EXPECT_EQ(pagina.colunas, caso.esperada.colunas) << caso.rotina;
        EXPECT_EQ(pagina.lpp, caso.esperada.lpp) << caso.rotina;
        EXPECT_EQ(pagina.fonte, caso.esperada.fonte) << caso.rotina;
    }
}

// ---- closing blocks ---------------------------------------------------------

DadosFechamento DadosDoBloco(bool metodoC, bool dadosLigados) {
    DadosFechamento d;
    d.notas = "6420";
    d.serie = "A";
    d.totalPeso = 1234.567;
    d.totalQuantidade = 62;
    d.grau1 = "4";
    d.grau2 = "GRAUS";
    d.pontoEmbarque = "Blumenau - SC";
    d.remetente = "Frigorífico Serra Azul Ltda";
    d.embarcador = "TRANSPORTADORA E EMBARCADORA VALE DO SUL";  // 40 characters
    d.estabelecimentoOrigem = "Frigorífico Serra Azul Ltda";
    d.sif = "1542";
    d.cidadeEmpresa = "Blumenau - SC";
    // The ending "Matriz de Blumenau" occurs in no other field, so a search for it tells whether
    // this name was printed.
    d.nomeEmpresa = "Frigorífico Serra Azul Ltda - Matriz de Blumenau";
    // Data on prints the diverse consignees; off the single one.
    d.imprimeDiversos = dadosLigados;
    d.consignatarioIni = "Supermercados Vale Verde Ltda";
    d.destino = "Gaspar - SC";
    d.meioTransporte = "Caminhão frigorífico";
    d.horaLacre = "14:30";
    d.numeroLacre = "LAC-99812";
    d.vias = 3;
    d.cidade = "Blumenau";
    // Fixed dates keep the goldens the same from day to day. Today and the issue date fall on
    // different days, 9 and 7, so a journal shows which of them a block prints.
    d.hoje = QDate(2026, 3, 9);
    d.emissao = QDate(2026, 3, 7);
    d.dadosLigados = dadosLigados;
    d.metodoC = metodoC;
    d.col = 2;
    return d;
}

// Prints one block alone on an engine of its own, so that nothing from another block reaches the
// journal. The page size is set before the job opens, and the journal is read while the job is
// still open.
QString Diario(BlocoFechamento bloco, const DadosFechamento& dados) {
    report::TextPrintEngine motor;
    motor.SetTamanhoQteColunas(170);
    motor.SetTamanhoQteLinhas(66);
    QStringList erros;
    motor.OnError = [&](const QString& erro) { erros << erro; };
    motor.Abrir();
    ImprimeFechamento(bloco, dados, motor);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    return motor.JournalText();
}

TEST(FechamentoCertificado, EachBlockMatchesItsGoldenJournal) {
    const std::pair<BlocoFechamento, const char*> blocos[] = {
        {BlocoFechamento::CertificadoSanitario, "certificado_sanitario"},
        {BlocoFechamento::GuiaTransitoTevrin, "guia_tevrin"},
        {BlocoFechamento::GuiaTransitoTevrinHarlowick, "guia_tevrin_harlowick"},
        {BlocoFechamento::CertificadoSanitarioDunmarrow, "certificado_dunmarrow"},
        {BlocoFechamento::GuiaTransitoDunmarrow, "guia_dunmarrow"},
        {BlocoFechamento::GuiaTransitoHalvenor, "guia_halvenor"},
    };
    for (const auto& [bloco, nome] : blocos) {
        // Six blocks by method by data on or off make 24 journals. The name is built from the
        // three, for instance guia_tevrin_C_sem_dados.journal.
        for (const bool metodoC : {true, false}) {
            for (const bool ligados : {true, false}) {
                const QString arquivo = (QString::fromUtf8(ne::testing::SourceDir()) + QStringLiteral("/tests/printing/documents/golden/%1_%2_%3.journal"))
                                            .arg(QString::fromLatin1(nome), metodoC ? "C" : "outro", ligados ? "dados" : "sem_dados");
                SCOPED_TRACE(arquivo.toStdString());
                const QString diario = Diario(bloco, DadosDoBloco(metodoC, ligados));
                QFile golden(arquivo);
                // With this variable set the run rewrites the goldens from the current output and
                // compares nothing. Read the differences before keeping them, and run again
                // without it to test.
                if (qEnvironmentVariableIsSet("NE_GRAVA_GOLDEN")) {
                    ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
                    golden.write(diario.toUtf8());
                    continue;
                }
                // A golden that can't be opened ends the whole test at once. The file is read
                // without text mode, so line ends are compared exactly as stored.
                ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
                EXPECT_EQ(diario, QString::fromUtf8(golden.readAll()));
            }
        }
    }
}

TEST(FechamentoCertificado, TheItemsThatDependOnTheData) {
    const DadosFechamento ligados = DadosDoBloco(true, true);
    const DadosFechamento desligados = DadosDoBloco(true, false);
    const QString certificado = Diario(BlocoFechamento::CertificadoSanitario, ligados);
    // Weight with thousands and three decimals in 15 columns; quantity in 10.
    EXPECT_TRUE(certificado.contains("1:23:68 comp17 |      1.234,567|")) << certificado.toStdString();
    EXPECT_TRUE(certificado.contains("1:23:89 comp17 |     62,00|")) << certificado.toStdString();
    EXPECT_TRUE(certificado.contains("1:27:91 comp17 |DIVERSOS|")) << certificado.toStdString();
    EXPECT_TRUE(certificado.contains("1:29:98 comp17 |DIVERSOS|")) << certificado.toStdString();
    // With data on the transport gets a prefix and starts at column 41. With data off, below, it
    // stands bare at column 30.
    EXPECT_TRUE(certificado.contains("1:29:41 comp17 |Rodoviário - Caminhão frigorífico|")) << certificado.toStdString();
    EXPECT_TRUE(certificado.contains("1:31:81 comp17 |03|")) << certificado.toStdString();
    // Day 09 is today's date in the test data, not the issue date.
    EXPECT_TRUE(certificado.contains("1:34:89 normal |09|")) << certificado.toStdString();
    EXPECT_TRUE(certificado.contains("1:34:99 normal |Março|")) << certificado.toStdString();
    const QString semDados = Diario(BlocoFechamento::CertificadoSanitario, desligados);
    EXPECT_TRUE(semDados.contains("1:27:101 comp17 |Supermercados Vale Verde Ltda|")) << semDados.toStdString();
    EXPECT_TRUE(semDados.contains("1:29:94 comp17 |Gaspar - SC|")) << semDados.toStdString();
    EXPECT_TRUE(semDados.contains("1:29:30 comp17 |Caminhão frigorífico|")) << semDados.toStdString();
    EXPECT_FALSE(semDados.contains("Matriz de Blumenau")) << semDados.toStdString();

    // The shipper whole in the Tevrin guide, cut to 35 in Harlowick's.
    EXPECT_TRUE(Diario(BlocoFechamento::GuiaTransitoTevrin, ligados)
                    .contains("|TRANSPORTADORA E EMBARCADORA VALE DO SUL|"));
    const QString harlowick = Diario(BlocoFechamento::GuiaTransitoTevrinHarlowick, ligados);
    // The full name has 40 characters. The first 35 end after the D of "DO".
    EXPECT_TRUE(harlowick.contains("1:28:89 comp17 |TRANSPORTADORA E EMBARCADORA VALE D|")) << harlowick.toStdString();
    // The year is written with two digits, 2026 as 26.
    EXPECT_TRUE(harlowick.contains("1:34:119 normal |26|")) << harlowick.toStdString();
    EXPECT_TRUE(harlowick.contains("1:34:25 normal |                Blumenau,|")) << harlowick.toStdString();

    // Halvenor dates by the note's issue and takes the typed establishment.
    DadosFechamento halvenor = desligados;
    halvenor.estabelecimentoDigitado = "Entreposto Gaspar";
    const QString guia = Diario(BlocoFechamento::GuiaTransitoHalvenor, halvenor);
    EXPECT_TRUE(guia.contains("1:35:75 normal |07|")) << guia.toStdString();
    EXPECT_TRUE(guia.contains("1:29:38 comp17 |Entreposto Gaspar|")) << guia.toStdString();
    // With nothing typed, the block falls back to the establishment of origin and adds its
    // inspection number.
    EXPECT_TRUE(Diario(BlocoFechamento::GuiaTransitoHalvenor, desligados)
                    .contains("1:29:38 comp17 |Frigorífico Serra Azul Ltda- S.I.F 1542|"));
}

} // namespace
