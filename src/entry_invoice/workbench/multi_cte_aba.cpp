// The "Multi CTe" tab of the workbench: the carriers' CT-e that the sales
// module's multi CT-e integration received (plain and complementary), not yet
// finished, with the invoice each became. "Importar Multi CTe" turns the
// current row into a closed invoice without any dialog: the category, account
// and cost object come from the sales parameters, and every refusal or
// failure lands in the row's "Erro" cell.
#include "entry_invoice/workbench/nota_entrada_novo.h"

#include "entry_invoice/workbench/importacao_xml_roads.h"
#include "entry_invoice/workbench/multi_cte_roads.h"
#include "entry_invoice/workbench/pesquisa_notas.h"

#include "core/data_module.h"
#include "entry_invoice/record/consulta.h"
#include "entry_invoice/tax_rules/regras_imposto_entrada.h"
#include "forms/form_building.h"
#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/data/types.h"
#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"

namespace ne::entry_invoice {
namespace {

// One branch of the list. The supplier and the client are those whose CNPJ
// the CT-e's emitter has (the inbox's, else the one the key carries); the
// invoice is the company's invoice of that key. The bar's condition goes in
// at the marker with its value bound.
QString RamoMultiCTe(bool complementar)
{
    const QString emitente = QStringLiteral("NVL(MDE.CNPJ_EMITENTE, SUBSTR(I.CTE_CHAVE_ACESSO, 7, 14))");
    const QString cnpj = QStringLiteral(
        "UPPER(REPLACE(REPLACE(REPLACE(REPLACE(%1, '.', ''), '/', ''), '-', ''), ' ', ''))");
    return QStringLiteral("SELECT ") +
           (complementar ? QStringLiteral("'MultiCTe Complementar' TIPO, I.ID_MULTICTE_COMPLEMENTAR ID_ITEM_MULTICTE, "
                                          "NULL SEQUENCIAL_ROMANEIO, NULL SEQUENCIAL_PEDIDO, ")
                         : QStringLiteral("'MultiCTe' TIPO, I.ID_ITEM_MULTICTE, I.SEQUENCIAL_ROMANEIO, "
                                          "I.SEQUENCIAL_PEDIDO, ")) +
           QStringLiteral("I.INTEGRADO, I.PROTOCOLO_INTEGRACAO, ") +
           (complementar ? QStringLiteral("NULL PROTOCOLO_INTEGRACAO_CARGA, NULL TOKEN_NF, ")
                         : QStringLiteral("I.PROTOCOLO_INTEGRACAO_CARGA, I.TOKEN_NF, ")) +
           QStringLiteral(
               "I.CTE_NUMERO, I.CTE_SERIE, I.CTE_CHAVE_ACESSO, I.CTE_DATA_EMISSAO, I.CTE_SITUACAO, "
               "DECODE(I.CTE_SITUACAO, 'A', 'Autorizada', 'C', 'Cancelada', 'G', 'Denegada', 'D', 'Digitação', "
               "'P', 'Processamento', 'R', 'Rejeitada', 'T', 'Transmitida', 'V', 'Validada', 'I', 'Incompleta') "
               "DESCRICAO_CTE_SITUACAO, I.CTE_XML, ") +
           (complementar ? QStringLiteral("NULL CTE_PDF, ") : QStringLiteral("I.CTE_PDF, ")) +
           QStringLiteral(
               "I.CTE_LOG_ERROS, I.CTE_FINALIZADO, MDE.ID_MDE_CONSULTARETORNO, MDE.CHAVE, MDE.SITUACAO_NFE SITUACAO, "
               "MDE.SERIE, MDE.NNF, MDE.CNPJ_EMITENTE CNPJ, MDE.NOME_EMITENTE NOMEEMITENTE, MDE.VALOR_NF VALORTOTAL, "
               "MDE.DATA_EMISSAO DTEMISSAO, MDE.TIPO_CONSULTA ESPECIE, "
               "CASE WHEN MDE.XML_DOWNLOAD = 'S' THEN 'Sim' ELSE 'Não' END XML, MDE.ARQUIVO_XML_INVALIDO, "
               "MDE.CIENCIAOPERACAO_CONFIRMADA, NVL(F.CODIGO_FORNECEDOR, C.CODIGO_CLIENTE) CODIGO_CLIENTE_FORNECEDOR, "
               "NE.SEQUENCIAL_NOTA_ENTRADA, NE.SITUACAO SITUACAO_NOTA_ENTRADA, NE.NOTA_ENTRADA DOCUMENTO_NOTA_ENTRADA, "
               "NE.DATA_EMISSAO EMISSAO_NOTA_ENTRADA, NE.SERIE SERIE_NOTA_ENTRADA FROM ") +
           (complementar ? QStringLiteral("VORNA_VEN.MULTICTE_COMPLEMENTAR I ")
                         : QStringLiteral("VORNA_VEN.ITEM_MULTICTE I ")) +
           QStringLiteral("JOIN VORNA_VEN.MULTICTE N ON N.ID_MULTICTE = I.ID_MULTICTE ") +
           (complementar ? QStringLiteral("JOIN ") : QStringLiteral("LEFT JOIN ")) +
           QStringLiteral("VORNA_FIS.MDE_CONSULTARETORNO MDE ON MDE.CHAVE = I.CTE_CHAVE_ACESSO "
                          "LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = (SELECT MIN(F2.CODIGO_FORNECEDOR) "
                          "FROM VORNA_MAT.FORNECEDOR F2 WHERE ") +
           cnpj.arg(QStringLiteral("F2.CGC")) + QStringLiteral(" = ") + cnpj.arg(emitente) +
           QStringLiteral(") LEFT JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = (SELECT MIN(C2.CODIGO_CLIENTE) "
                          "FROM VORNA_FIN.CLIENTE C2 WHERE ") +
           cnpj.arg(QStringLiteral("C2.CGC")) + QStringLiteral(" = ") + cnpj.arg(emitente) +
           QStringLiteral(") LEFT JOIN VORNA_MAT.NOTA_ENTRADA NE ON NE.SEQUENCIAL_NOTA_ENTRADA = "
                          "(SELECT MAX(N2.SEQUENCIAL_NOTA_ENTRADA) FROM VORNA_MAT.NOTA_ENTRADA N2 "
                          "WHERE N2.CHAVE_ACESSO_NFE = I.CTE_CHAVE_ACESSO AND N2.CODIGO_EMPRESA = N.CODIGO_EMPRESA) "
                          "WHERE N.CODIGO_EMPRESA = :CODIGO_EMPRESA AND NVL(I.CTE_FINALIZADO, 0) = 0 /*FILTRO*/ "
                          "AND (TRUNC(I.CTE_DATA_EMISSAO) BETWEEN :DATA_INICIAL AND :DATA_FINAL "
                          "OR :ELIMINAR_FILTRO_DATA = 1)");
}

// The sales parameters of the company, or of a company it is a branch of;
// the account must belong to one of them, or there is no row.
const QString kSelectParametroMultiCte = QStringLiteral(
    "SELECT P.CODIGO_EMPRESA, NVL(P.MULTICTE_CATEGORIA, 0) MULTICTE_CATEGORIA, "
    "NVL(P.MULTICTE_COMP_CATEGORIA, 0) MULTICTE_COMP_CATEGORIA, NVL(P.MULTICTE_CONTA_CONTABIL, 0) "
    "MULTICTE_CONTA_CONTABIL, NVL(P.MULTICTE_OBJETO_CUSTO, 0) MULTICTE_OBJETO_CUSTO, "
    "CC.DESCRICAO DESCR_CONTA_CONTABIL_MC, NVL(CC.POSSUI_CENTRO_CUSTO, 0) POSSUI_CENTRO_CUSTO, CC.CONTA, "
    "OC.DESCRICAO DESCR_OBJETO_CUSTO_MC "
    "FROM VORNA_VEN.PARAMETROS P "
    "JOIN VORNA_FIS.CONTA_CONTABIL CC ON CC.CONTA = P.MULTICTE_CONTA_CONTABIL AND (CC.CODIGO_EMPRESA = :EMPRESA "
    "OR CC.CODIGO_EMPRESA IN (SELECT FI.CODIGO_EMPRESA FROM VORNA_FIS.FILIAL FI "
    "WHERE FI.CODIGO_EMPRESA_FILIAL = :EMPRESA)) "
    "LEFT JOIN VORNA_GER.OBJETO_CUSTO OC ON OC.CODIGO_OBJETO_CUSTO = P.MULTICTE_OBJETO_CUSTO "
    "WHERE P.CODIGO_EMPRESA = :EMPRESA OR P.CODIGO_EMPRESA IN (SELECT FI.CODIGO_EMPRESA FROM VORNA_FIS.FILIAL FI "
    "WHERE FI.CODIGO_EMPRESA_FILIAL = :EMPRESA) "
    "ORDER BY CASE WHEN P.CODIGO_EMPRESA = :EMPRESA THEN 0 ELSE 1 END");

const QString kComplementar = QStringLiteral("MULTICTE COMPLEMENTAR");

// A refusal of the import: its text is the row's "Erro".
struct RecusaMultiCte {
    QString texto;
};

// Nobody answers: each message takes its declared answer or raises its text,
// and the last one said is kept for a check that stops quietly after it.
class PromptsDoMultiCte : public ui::PromptService {
public:
    int Ask(const ui::Prompt& prompt) override
    {
        ultima_ = prompt.text;
        return semTela_.Ask(prompt);
    }
    int ShowModal(const QString& what, const std::function<int()>& show, std::optional<int> unattendedOutcome) override
    {
        return semTela_.ShowModal(what, show, unattendedOutcome);
    }
    bool Watched() const override { return false; }
    const QString& Ultima() const { return ultima_; }

private:
    ui::UnattendedPrompts semTela_;
    QString ultima_;
};

} // namespace

QString TextoDaFalhaMultiCte(const std::exception& erro)
{
    if (const auto* prompt = dynamic_cast<const ui::PromptFailure*>(&erro))
        return prompt->Text();
    if (const auto* dados = dynamic_cast<const data::DataError*>(&erro))
        return dados->Message();
    return QString::fromUtf8(erro.what());
}

void TF_Nota_Entrada_Novo::CriaConsultasMultiCTe()
{
    Q_MultiCTE = forms::NovaConsulta(this, QStringLiteral("Q_MultiCTE"),
                                     RamoMultiCTe(false) + QStringLiteral(" UNION ALL ") + RamoMultiCTe(true) +
                                         QStringLiteral(" ORDER BY 2 DESC"));
    // The tab never writes back through the list.
    Q_MultiCTE->SetCachedUpdates(true);
    DS_MultiCTE = forms::FonteDe(this, Q_MultiCTE);
    Q_ParametroMultiCte = forms::NovaConsulta(this, QStringLiteral("Q_ParametroMultiCte"), kSelectParametroMultiCte);
}

void TF_Nota_Entrada_Novo::MontaAbaMultiCTe()
{
    auto* pnFiltro = new ui::Panel(tsMultiCte, QStringLiteral("pnFiltroMultiCTe"));
    pnFiltro->SetAlign(ui::Align::Top);
    pnFiltro->SetHeight(56);
    lbPeriodoMultiCTE = new ui::Label(pnFiltro, QStringLiteral("lbPeriodoMultiCTE"), QStringLiteral("Período Emissão"));
    lbPeriodoMultiCTE->SetBounds(8, 6, 200, 16);
    cxDataInicialMultiCTE = new ui::DateEdit(pnFiltro, QStringLiteral("cxDataInicialMultiCTE"));
    cxDataInicialMultiCTE->SetBounds(8, 24, 110, 24);
    cxDataFinalMultiCTE = new ui::DateEdit(pnFiltro, QStringLiteral("cxDataFinalMultiCTE"));
    cxDataFinalMultiCTE->SetBounds(124, 24, 110, 24);
    btnImportarMultiCTE = new ui::Button(pnFiltro, QStringLiteral("btnImportarMultiCTE"),
                                         QStringLiteral("Importar Multi CTe"), QStringLiteral("Importar Multi CTe"));
    btnImportarMultiCTE->SetBounds(250, 22, 140, 26);
    btnImportarMultiCTE->OnClick = [this] { btnImportarMultiCTEClick(); };
    btnPosicinarInconcistencia =
        new ui::Button(pnFiltro, QStringLiteral("btnPosicinarInconcistencia"), QStringLiteral("Posicionar"),
                       QStringLiteral("Posicionar na Inconsistência"));
    btnPosicinarInconcistencia->SetBounds(396, 22, 110, 26);
    btnPosicinarInconcistencia->OnClick = [this] { btnPosicinarInconcistenciaClick(); };

    grd_MultiCTE = new ui::DBGrid(tsMultiCte, QStringLiteral("grd_MultiCTE"), DS_MultiCTE);
    grd_MultiCTE->SetAlign(ui::Align::Client);
    grd_MultiCTE->SetReadOnly(true);
    grd_MultiCTE->AddBand(QStringLiteral("bndMultiCTe"), QStringLiteral("Multi CTe"));
    grd_MultiCTE->AddBand(QStringLiteral("bndNotaEntrada"), QStringLiteral("Nota Entrada"));
    const auto coluna = [this](const char* campo, const char* titulo, int largura, const char* banda) -> ui::GridColumn& {
        ui::GridColumn& c =
            grd_MultiCTE->AddColumn(QString::fromLatin1(campo), QString::fromUtf8(titulo), largura);
        c.SetBand(QString::fromLatin1(banda));
        c.SetReadOnly(true);
        return c;
    };
    coluna("CTE_NUMERO", "Documento", 80, "bndMultiCTe");
    coluna("CTE_SERIE", "Série", 45, "bndMultiCTe");
    coluna("CTE_CHAVE_ACESSO", "Chave de Acesso", 300, "bndMultiCTe");
    coluna("CTE_DATA_EMISSAO", "Data Emissão", 80, "bndMultiCTe").SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    coluna("DESCRICAO_CTE_SITUACAO", "Situação", 90, "bndMultiCTe");
    coluna("TIPO", "Tipo", 130, "bndMultiCTe");
    coluna("CTE_LOG_ERROS", "Erro", 320, "bndMultiCTe").SetMemo(true);
    coluna("DOCUMENTO_NOTA_ENTRADA", "Documento", 80, "bndNotaEntrada");
    coluna("SERIE_NOTA_ENTRADA", "Série", 45, "bndNotaEntrada");
    coluna("EMISSAO_NOTA_ENTRADA", "Data Emissão", 80, "bndNotaEntrada")
        .SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    grd_MultiCTE->OnDblClick = [this] { view_MultiCTEDblClick(); };

    pnAguardeMultiCTe = new ui::Panel(this, QStringLiteral("pnAguardeMultiCTe"), QStringLiteral("Aguarde, criando nota!"));
    pnAguardeMultiCTe->SetFontBold(true);
    pnAguardeMultiCTe->SetBevel(true);
    pnAguardeMultiCTe->SetVisible(false);
}

// ------------------------------------------------------------ import

void TF_Nota_Entrada_Novo::GravaLogErroMultiCTE(double protocoloIntegracao, const QString& mensagem)
{
    const QString sql = complementarMultiCTe_
                            ? QStringLiteral("UPDATE VORNA_VEN.MULTICTE_COMPLEMENTAR SET CTE_LOG_ERROS = :ERRO "
                                             "WHERE PROTOCOLO_INTEGRACAO = :PROTOCOLO")
                            : QStringLiteral("UPDATE VORNA_VEN.ITEM_MULTICTE SET CTE_LOG_ERROS = :ERRO "
                                             "WHERE PROTOCOLO_INTEGRACAO = :PROTOCOLO");
    const QVariant erro = mensagem.isEmpty() ? QVariant() : QVariant(mensagem);
    data::Database& db = data::Database::ByAlias(core::AliasBanco(), QStringLiteral("Multi CTe"));
    // The text never joins the import's unit of work: it is written once that
    // unit has ended, committed or rolled back, so it neither commits nor
    // loses the invoice's rows.
    db.AfterTransaction([&db, sql, erro, protocoloIntegracao] {
        db.InOneTransaction([&] { Executa(sql, {{"ERRO", erro}, {"PROTOCOLO", protocoloIntegracao}}); });
    });
}

void TF_Nota_Entrada_Novo::NotificarErroMultiCTE(QObject*, const std::exception& erro)
{
    GravaLogErroMultiCTE(protocoloMultiCTe_, TextoDaFalhaMultiCte(erro));
}

void TF_Nota_Entrada_Novo::btnImportarMultiCTEClick()
{
    data::Query& q = *Q_MultiCTE;
    if (!q.Active() || q.IsEmpty())
        return;
    protocoloMultiCTe_ = q.FieldByName(u"PROTOCOLO_INTEGRACAO").AsFloat();
    complementarMultiCTe_ = q.FieldByName(u"TIPO").AsString().toUpper() == kComplementar;
    const double protocolo = protocoloMultiCTe_;
    const auto recusa = [](const QString& texto) { throw RecusaMultiCte{texto}; };
    double empresa = 0;
    bool importada = false;
    try {
        GravaLogErroMultiCTE(protocolo, {});
        if (!ImpostoEntradaAutomatico())
            recusa(QStringLiteral("É necessário ativar as Regras de Imposto Automático para realizar a importação do "
                                  "Multi Cte"));
        const QVariant inicio = InicioImpostoEntradaAuto();
        const QDate emissao = q.FieldByName(u"CTE_DATA_EMISSAO").AsDateTime().date();
        if (!inicio.isNull() && emissao < inicio.toDateTime().date())
            recusa(QStringLiteral("Data de Emissão é \"anterior\" a data de ativação das Regras de Imposto Automático"));
        empresa = EmpresaSelecionada();
        data::Query& p = *Q_ParametroMultiCte;
        p.Close();
        p.ParamByName(u"EMPRESA").SetAsFloat(empresa);
        p.Open();
        id_categoria_MultiCTe =
            p.IsEmpty() ? 0
                        : p.FieldByName(complementarMultiCTe_ ? u"MULTICTE_COMP_CATEGORIA" : u"MULTICTE_CATEGORIA")
                              .AsFloat();
        if (id_categoria_MultiCTe == 0)
            recusa(QStringLiteral("Não foi configurado uma \"Categoria de Entrada\" para a importação do Multi Cte!") +
                   u'\n' +
                   QStringLiteral("Verifique em: Parâmetros Módulo de Vendas -> Aba \"Multi CTe\" -> \"Categoria CTe\"."));
        if (p.FieldByName(u"MULTICTE_CONTA_CONTABIL").AsFloat() == 0)
            recusa(QStringLiteral("Não foi configurado uma \"Conta Contábil\" para a importação do Multi Cte!") + u'\n' +
                   QStringLiteral("Verifique em: Parâmetros Módulo de Vendas -> Aba \"Multi CTe\" -> Distribuição "
                                  "Financeira -> \"Conta Contábil\"."));
        if (p.FieldByName(u"POSSUI_CENTRO_CUSTO").AsInteger() == 1 &&
            p.FieldByName(u"MULTICTE_OBJETO_CUSTO").AsFloat() == 0)
            recusa(QStringLiteral("Não foi configurado um \"Objeto de Custo\" para a importação do Multi Cte!") +
                   u'\n' +
                   QStringLiteral("Verifique em: Parâmetros Módulo de Vendas -> Aba \"Multi CTe\" -> Distribuição "
                                  "Financeira -> \"Objeto de Custo\"."));
        pnAguardeMultiCTe->SetBounds((width() - 320) / 2, (height() - 60) / 2, 320, 60);
        pnAguardeMultiCTe->SetVisible(true);
        pnAguardeMultiCTe->raise();
        pnAguardeMultiCTe->repaint();
        struct Esconde {
            ui::Panel* painel;
            ~Esconde() { painel->SetVisible(false); }
        } esconde{pnAguardeMultiCTe};
        ImportaMultiCTe(empresa, q.FieldByName(u"CTE_CHAVE_ACESSO").AsString(), q.FieldByName(u"NNF").AsString());
        importada = true;
    } catch (const RecusaMultiCte& r) {
        GravaLogErroMultiCTE(protocolo, r.texto);
    } catch (const ne::EAbort&) {
    } catch (const std::exception& e) {
        GravaLogErroMultiCTE(protocolo, TextoDaFalhaMultiCte(e));
    }
    const double id = q.Active() && !q.IsEmpty() ? q.FieldByName(u"ID_ITEM_MULTICTE").AsFloat() : 0;
    btnLocalizaClick();
    if (id != 0 && Q_MultiCTE->Active())
        Q_MultiCTE->Locate(QStringLiteral("ID_ITEM_MULTICTE"), id);
    // The clerk sees the invoice the CT-e became, in the detail form, as an
    // attended import shows it.
    const QVariant nova = Q_MultiCTE->Active() && !Q_MultiCTE->IsEmpty()
                              ? Q_MultiCTE->FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").Value()
                              : QVariant();
    if (importada && !nova.isNull() && Nota->Detalhe())
        AbreNotaImportada(empresa, nova.toDouble());
}

DocumentoMultiCte TF_Nota_Entrada_Novo::DocumentoDoMultiCte(double empresa, const QString& chave)
{
    data::Query& q = *Q_MultiCTE;
    const std::vector<QVariant> parametrosEDoc =
        PrimeiraLinha(QStringLiteral("SELECT UF FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :EMPRESA"),
                      {{"EMPRESA", empresa}});
    return DocumentoMultiCte{.codigoEmpresa = empresa,
                             .ufEmpresa = parametrosEDoc.empty() ? QString() : parametrosEDoc.front().toString(),
                             .chave = chave,
                             .emissao = q.FieldByName(u"CTE_DATA_EMISSAO").AsDateTime(),
                             .categoria = id_categoria_MultiCTe,
                             .conta = Q_ParametroMultiCte->FieldByName(u"CONTA").AsFloat(),
                             .objetoCusto = Q_ParametroMultiCte->FieldByName(u"MULTICTE_OBJETO_CUSTO").AsFloat(),
                             .descricaoConta = Q_ParametroMultiCte->FieldByName(u"DESCR_CONTA_CONTABIL_MC").AsString(),
                             .descricaoObjetoCusto =
                                 Q_ParametroMultiCte->FieldByName(u"DESCR_OBJETO_CUSTO_MC").AsString(),
                             .nota = Nota};
}

void TF_Nota_Entrada_Novo::LeXmlMultiCte(DocumentoMultiCte& cte, const QString& chave)
{
    // The stored document and its layout: only CT-e 3.00 and 4.00.
    const QString xml = Q_MultiCTE->FieldByName(u"CTE_XML").AsString();
    if (xml.trimmed().isEmpty())
        throw RecusaMultiCte{QStringLiteral("Erro ao importar XML do CTe: Chave de Acesso: ") + chave +
                             QStringLiteral(" não encontrada!")};
    const QString falha = QStringLiteral(" - Chave de Acesso: ") + chave;
    try {
        cte.xml = xml.toUtf8();
        const QString versao = VersaoLayoutXml(cte.xml, QStringLiteral("CTE"));
        if (versao != u"3.00" && versao != u"4.00") {
            const QString recusada = QStringLiteral("Versão de XML não suportada! Apenas permitidas as versões 3.00 "
                                                    "e 4.00 do layout do CTe! Chave de Acesso: ") +
                                     chave;
            EscreveResultado(recusada, CorResultado::Vermelho);
            throw RecusaMultiCte{recusada};
        }
    } catch (const RecusaMultiCte& r) {
        throw RecusaMultiCte{QStringLiteral("Erro ao importar XML: ") + r.texto + falha};
    } catch (const std::exception& e) {
        throw RecusaMultiCte{QStringLiteral("Erro ao importar XML: ") + TextoDaFalhaMultiCte(e) + falha};
    }
}

void TF_Nota_Entrada_Novo::ImportaMultiCTeSemUsuario(const DocumentoMultiCte& cte, const QString& chave)
{
    // Nobody watches for the whole run: every message of the import form, of
    // the detail form's close and of the dialogs below them raises its text
    // (or takes its declared answer), and errors reaching the event loop go
    // to the row. Both are put back whatever happens.
    PromptsDoMultiCte prompts;
    ui::ScopedPrompts escopo(prompts);
    ui::Application& app = ui::Application::Instance();
    struct Restaura {
        ui::Application& app;
        ui::ExceptionEvent anterior;
        ~Restaura() { app.OnException = std::move(anterior); }
    } restaura{app, app.OnException};
    app.OnException = [this](QObject* sender, const std::exception& erro) { NotificarErroMultiCTE(sender, erro); };
    const auto desfaz = [] {
        // A failure before the commit leaves nothing of the invoice behind.
        data::Database& db = data::Database::ByAlias(core::AliasBanco(), QStringLiteral("Multi CTe"));
        if (db.InTransaction())
            db.Rollback();
    };
    try {
        core::Road<IImportacaoMultiCte>::Get().Importa(this, cte, prompts);
    } catch (const ne::EAbort&) {
        // A check that spoke and then stopped quietly: its message is the
        // reason, never an empty cell that reads as success.
        desfaz();
        throw RecusaMultiCte{prompts.Ultima().isEmpty()
                                 ? QStringLiteral("Importação do Multi CTe interrompida. Chave de Acesso: ") + chave
                                 : prompts.Ultima()};
    } catch (...) {
        desfaz();
        throw;
    }
}

void TF_Nota_Entrada_Novo::ImportaMultiCTe(double empresa, const QString& chave, const QString& documento)
{
    Q_UNUSED(documento);
    DocumentoMultiCte cte = DocumentoDoMultiCte(empresa, chave);
    LeXmlMultiCte(cte, chave);
    // A key with an invoice of the company is done with: a second press never
    // makes a second invoice. One an import stored and did not finish goes on
    // to the import, which completes it.
    if (const QString existente = NotaDaChaveExistente(empresa, chave); !existente.isEmpty())
        throw RecusaMultiCte{existente};
    ImportaMultiCTeSemUsuario(cte, chave);
}

// ------------------------------------------------------------ positioning

void TF_Nota_Entrada_Novo::btnPosicinarInconcistenciaClick()
{
    data::Query& q = *Q_MultiCTE;
    if (!q.Active() || q.IsEmpty())
        return;
    const QString chave = q.FieldByName(u"CTE_CHAVE_ACESSO").AsString();
    const bool semNota = q.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").IsNull();
    const QString situacao = q.FieldByName(u"SITUACAO_NOTA_ENTRADA").AsString();
    const int campo = ComboCampo->ItemIndex();
    const int operador = ComboOperador->ItemIndex();
    const QString conteudo = Word_Search->Text();
    struct Restaura {
        TF_Nota_Entrada_Novo& t;
        int campo, operador;
        QString conteudo;
        ~Restaura()
        {
            t.ComboCampo->SetItemIndex(campo);
            t.ComboOperador->SetItemIndex(operador);
            t.Word_Search->SetText(conteudo);
        }
    } restaura{*this, campo, operador, conteudo};
    ComboCampo->SetItemIndex(int(CampoPesquisa::ChaveAcesso));
    ComboOperador->SetItemIndex(3);
    Word_Search->SetText(chave);
    if (semNota) {
        pgPrincipal->SetActivePage(tsImportacaoXML);
        return;
    }
    pgPrincipal->SetActivePage(tsNotasEntrada);
    if ((situacao == u"A" || situacao == u"D") && Q_Nota_Entrada->Active() && !Q_Nota_Entrada->IsEmpty())
        B_Altera->Click();
}

void TF_Nota_Entrada_Novo::view_MultiCTEDblClick()
{
    btnPosicinarInconcistencia->Click();
}

} // namespace ne::entry_invoice
