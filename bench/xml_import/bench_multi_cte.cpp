// The "Multi CTe" tab importing fifty carriers' CT-e in one sitting on the
// stand-in database (NE_TEST_BACKEND): each press of "Importar Multi CTe"
// loads the row's CT-e 3.00, maps it, saves and closes the invoice with
// nobody watching. Beside it, the same CT-e imported by hand through the
// import form (shown, the category typed, "&Importar", the close), in the
// same run. Prints rows per second and one row's time of each way.
#include "../../tests/xml_import/amostras_assinadas.h"
#include "../../tests/xml_import/multi_cte_fixture.h"

#include "entry_invoice/workbench/nota_entrada_novo.h"
#include "xml_import/nota_entrada_de_para_v3.h"

#include "core/module_roads.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/prompts.h"
#include "support/stand_in_db.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

using ne::xml_import::testing::Executa;

constexpr int kLinhas = 50;
const std::string kChave = "41181028796029000140570260000000081486169211";

// The sample as document `numero`: its number and its key (with the key's
// check digit) changed, so that every row is a document of its own, and
// signed again as its issuer would.
std::string CteNumero(int numero, std::string& chave)
{
    std::string base = kChave.substr(0, 25);
    char n[10];
    std::snprintf(n, sizeof n, "%09d", numero);
    base += n;
    base += kChave.substr(34, 9);
    int soma = 0, peso = 2;
    for (int i = int(base.size()) - 1; i >= 0; --i) {
        soma += (base[std::size_t(i)] - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    base += char('0' + (resto < 2 ? 0 : 11 - resto));
    chave = base;
    std::string xml = ne::xml_import::testing::Amostra("cte-3.00.xml");
    for (std::size_t p = xml.find(kChave); p != std::string::npos; p = xml.find(kChave, p))
        xml.replace(p, kChave.size(), chave);
    const std::string nct = "<nCT>8</nCT>";
    xml.replace(xml.find(nct), nct.size(), "<nCT>" + std::to_string(numero) + "</nCT>");
    return ne::test::AssinadoComoEmitente(QByteArray::fromStdString(xml)).toStdString();
}

void Linha(ne::data::Database& db, int id, int numero)
{
    std::string chave;
    const std::string xml = CteNumero(numero, chave);
    Executa(db,
            "INSERT INTO VORNA_VEN.MULTICTE (ID_MULTICTE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, DATA_EMISSAO, "
            "SITUACAO) VALUES (:P0, 1, :P1, '26', TO_DATE('31/10/2018', 'DD/MM/YYYY'), 'P')",
            {id, numero});
    Executa(db,
            "INSERT INTO VORNA_VEN.ITEM_MULTICTE (ID_ITEM_MULTICTE, ID_MULTICTE, PROTOCOLO_INTEGRACAO, CTE_NUMERO, "
            "CTE_SERIE, CTE_CHAVE_ACESSO, CTE_DATA_EMISSAO, CTE_SITUACAO, CTE_XML, CTE_FINALIZADO) VALUES (:P0, :P0, "
            ":P0, :P1, '26', :P2, TO_DATE('31/10/2018', 'DD/MM/YYYY'), 'A', :P3, 0)",
            {id, numero, QString::fromStdString(chave), QString::fromStdString(xml)});
}

} // namespace

int main()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ne::ui::App();
    ne::test::StandInDb banco;
    banco.Conn().Session().company = 1;
    banco.Conn().Session().userName = QStringLiteral("DEMO");
    ne::data::Database& db = banco.Db();
    namespace t = ne::xml_import::testing;
    Executa(db, "UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = TO_DATE('31/10/2018', 'DD/MM/YYYY')");
    Executa(db,
            "INSERT INTO VORNA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, DEVOLUCAO, FRETE, "
            "ATIVA) VALUES (:P0, 'FRETE MULTI CTE', 0, 1, 1)",
            {t::kCategoriaTeste});
    Executa(db,
            "UPDATE VORNA_VEN.PARAMETROS SET MULTICTE_CATEGORIA = :P0, MULTICTE_COMP_CATEGORIA = :P0, "
            "MULTICTE_CONTA_CONTABIL = 1, MULTICTE_OBJETO_CUSTO = 10, ATIVAR_INTEGRACAO_MULTI_CTE = 1 "
            "WHERE CODIGO_EMPRESA = 1",
            {t::kCategoriaTeste});
    t::ProntoParaGravar(db);
    for (int i = 1; i <= kLinhas + 1; ++i)
        Linha(db, 5000 + i, 100 + i);

    auto* bancada = dynamic_cast<ne::entry_invoice::TF_Nota_Entrada_Novo*>(
        ne::core::Road<ne::core::IWorkbenchNotaEntrada>::Get().Cria());
    bancada->Show();
    bancada->pgPrincipal->SetActivePage(bancada->tsMultiCte);
    bancada->cxDataInicialMultiCTE->SetDate(QDate(2018, 10, 1));
    bancada->cxDataFinalMultiCTE->SetDate(QDate(2018, 11, 30));
    bancada->btnLocalizaClick();

    int erros = 0;
    QElapsedTimer relogio;
    relogio.start();
    for (int i = 1; i <= kLinhas; ++i) {
        ne::data::Query& q = *bancada->Q_MultiCTE;
        q.Locate(QStringLiteral("ID_ITEM_MULTICTE"), 5000 + i);
        bancada->btnImportarMultiCTEClick();
        q.Locate(QStringLiteral("ID_ITEM_MULTICTE"), 5000 + i);
        const QString erro = q.FieldByName(u"CTE_LOG_ERROS").AsString();
        if (!erro.isEmpty() && ++erros == 1)
            std::fprintf(stderr, "first error: %s\n", qPrintable(erro));
    }
    const double lote = double(relogio.nsecsElapsed()) / 1e9;

    // The same CT-e by hand: the form shown, the entry date and category
    // typed, "&Importar" with its close; the messages answered as they come.
    std::string chave;
    const std::string xml = CteNumero(100 + kLinhas + 1, chave);
    Executa(db, "DELETE FROM VORNA_VEN.ITEM_MULTICTE WHERE ID_ITEM_MULTICTE = :P0", {5000 + kLinhas + 1});
    ne::ui::UnattendedPrompts clerk({}, ne::ui::UnattendedPrompts::Undeclared::LeastChange);
    relogio.restart();
    {
        auto* form = new ne::xml_import::TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo(nullptr, &clerk);
        form->CodigoEmpresa = 1;
        form->nEspecie = QStringLiteral("CTE");
        form->nChaveAcesso = QString::fromStdString(chave);
        form->DefineXML(xml);
        form->ExecutaWS(QStringLiteral("CTE"));
        form->Show();
        form->edt_Data->SetDate(QDate(2018, 10, 31));
        form->edt_CategoriaEntrada->SetText(QString::number(t::kCategoriaTeste));
        form->edt_CategoriaEntradaExit();
        try {
            form->B_GravaClick();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "by hand: %s\n", e.what());
        }
        delete form;
    }
    const double manual = double(relogio.nsecsElapsed()) / 1e9;

    const int notas = t::Linha(db, "SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE LIKE '41181028796029%' "
                                   "AND NOTA_ENTRADA > 100")
                          .front()
                          .toInt();
    std::printf("backend: %s\n", banco.IsPostgres() ? "postgres" : "sqlite");
    std::printf("multi CT-e rows imported: %d in %.2f s (%d with an error): %.2f rows/s, %.1f ms per row\n", kLinhas,
                lote, erros, kLinhas / lote, 1000 * lote / kLinhas);
    std::printf("the same CT-e by hand through the form (mapping, save, close): %.1f ms\n", 1000 * manual);
    std::printf("invoices stored: %d\n", notas);
    bancada->Free();
    return 0;
}
