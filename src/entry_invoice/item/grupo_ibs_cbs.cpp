#include "entry_invoice/item/grupo_ibs_cbs.h"

#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "core/u_vorna_fiscal.h"
#include "entry_invoice/item/controles_item.h"
#include "entry_invoice/item/impostos_do_item.h"
#include "entry_invoice/item/liberacoes_item.h"
#include "entry_invoice/tax_rules/calculo_item.h"
#include "entry_invoice/tax_rules/reforma_tributaria.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

namespace ne::entry_invoice {
namespace {

// The numeric columns the calculation writes, zeroed outside the reform.
const char* const kColunasNumericas[] = {
    "BASE_CALCULO_IBS_CBS", "ALIQUOTA_IBS_UF", "PERC_DIFERIMENTO_IBS_UF", "VALOR_DIFERIMENTO_IBS_UF",
    "VALOR_IBS_UF_DEVOLVIDO", "ALIQUOTA_REDUCAO_IBS_UF", "ALIQUOTA_EFETIVA_IBS_UF", "VALOR_IBS_UF",
    "ALIQUOTA_IBS_MUN", "PERC_DIFERIMENTO_IBS_MUN", "VALOR_DIFERIMENTO_IBS_MUN", "VALOR_IBS_MUN_DEVOLVIDO",
    "ALIQUOTA_REDUCAO_IBS_MUN", "ALIQUOTA_EFETIVA_IBS_MUN", "VALOR_IBS_MUN", "VALOR_IBS", "ALIQUOTA_CBS",
    "PERC_DIFERIMENTO_CBS", "VALOR_DIFERIMENTO_CBS", "ALIQUOTA_REDUCAO_CBS", "ALIQUOTA_EFETIVA_CBS", "VALOR_CBS",
    "ALIQUOTA_IBS_UF_GOV", "VALOR_IBS_UF_GOV", "ALIQUOTA_IBS_MUN_GOV", "VALOR_IBS_MUN_GOV", "ALIQUOTA_CBS_GOV",
    "VALOR_CBS_GOV"};

double Numero(const data::DataSet& d, QStringView coluna)
{
    const data::Field* f = d.FindField(coluna);
    return f ? f->AsFloat() : 0;
}

} // namespace

GrupoIbsCbs::GrupoIbsCbs(ImpostosDoItem& item) : item_(item)
{
    auto& f = item_.form;
    const ControlesItem m(f.DS_Item);
    tsIBSCBS = f.findChild<ui::TabSheet*>(QStringLiteral("tsIBSCBS"));
    auto* aba = tsIBSCBS;
    m.Rotulados(aba, {{&edtIBSSitTributaria, "edtIBSSitTributaria", "CST_IBS_CBS", "CST IBS/CBS", 8, 2, 50}});
    btnIBSSitTributaria = m.Botao(aba, "btnIBSSitTributaria", 60, 20);
    txtIBSSitTributaria = m.Texto(aba, "txtIBSSitTributaria", "DESCRICAO_ST_IBSCBS", 90, 22, 260);
    m.Rotulados(aba, {{&edtIBSClassifTributaria, "edtIBSClassifTributaria", "CCLASS_TRIB", "Classificação Tributária",
                       360, 2, 70, 160}});
    btnIBSClassifTributaria = m.Botao(aba, "btnIBSClassifTributaria", 432, 20);
    txtIBSClassifTributaria = m.Texto(aba, "txtIBSClassifTributaria", "NOME_CCLASS_TRIB", 462, 22, 530);
    m.Rotulados(aba, {{&bdeIBSBaseCalculo, "bdeIBSBaseCalculo", "BASE_CALCULO_IBS_CBS", "Base Cálculo", 8, 46, 100},
                      {&dbeValorIBS, "dbeValorIBS", "VALOR_IBS", "Valor IBS", 140, 46, 100}});
    cbkIBSBaseCalculo = m.Caixa(aba, "cbkIBSBaseCalculo", {}, "LIBERADO_BASE_CALCULO_IBS_CBS", 110, 66, 20);
    dbeValorIBS->SetReadOnly(true);
    for (ui::DBEdit* e : {edtIBSSitTributaria, edtIBSClassifTributaria, dbeValorIBS}) {
        e->SetReadOnly(true);
        e->SetColor(ui::ColorFromName("clBtnFace"));
    }

    pgcIBS_CBS = new ui::PageControl(aba, QStringLiteral("pgcIBS_CBS"));
    pgcIBS_CBS->SetBounds(250, 46, 742, 140);
    struct Pagina {
        const char* nome;
        const char* titulo;
        const char* sufixo;  // of the rate columns
        ui::DBEdit** valor;
        const char* nomeValor;
        const char* colunaValor;
        ui::DBCheckBox** caixaValor;
        const char* nomeCaixaValor;
        ui::DBEdit** diferimento;
        const char* nomeDiferimento;
        ui::DBCheckBox** caixaDiferimento;
        const char* nomeCaixaDiferimento;
    };
    for (const Pagina& p :
         {Pagina{"tbsIBSUF", "IBS para a UF", "IBS_UF", &dbeIBSValorUF, "dbeIBSValorUF", "VALOR_IBS_UF", &cbkIBSValorUF,
                 "cbkIBSValorUF", &dbeIBSValorDiferimento, "dbeIBSValorDiferimento", &cbkIBSValorDiferimento,
                 "cbkIBSValorDiferimento"},
          Pagina{"tbsIBSMun", "IBS para o Município", "IBS_MUN", &bdeIBSMunValor, "bdeIBSMunValor", "VALOR_IBS_MUN",
                 &cbkIBSMunValor, "cbkIBSMunValor", &bdeIBSMunValorDiferimento, "bdeIBSMunValorDiferimento",
                 &cbkIBSMunValorDiferimento, "cbkIBSMunValorDiferimento"},
          Pagina{"tbsCBS", "CBS", "CBS", &bdeCBSValor, "bdeCBSValor", "VALOR_CBS", &cbkCBSValor, "cbkCBSValor",
                 &bdeCBSValorDiferimento, "bdeCBSValorDiferimento", &cbkCBSValorDiferimento,
                 "cbkCBSValorDiferimento"}}) {
        auto* pagina = m.Aba(pgcIBS_CBS, p.nome, QString::fromUtf8(p.titulo));
        const QByteArray s(p.sufixo);
        const bool cbs = s == "CBS";
        const QByteArray aliquota = "ALIQUOTA_" + s, reducao = "ALIQUOTA_REDUCAO_" + s,
                         efetiva = "ALIQUOTA_EFETIVA_" + s, percDiferimento = "PERC_DIFERIMENTO_" + s,
                         diferimento = "VALOR_DIFERIMENTO_" + s,
                         devolvido = cbs ? QByteArray("VALOR_CBS_DEVOLVIDO") : "VALOR_" + s + "_DEVOLVIDO",
                         aliquotaGov = "ALIQUOTA_" + s + "_GOV", valorGov = "VALOR_" + s + "_GOV";
        ui::DBEdit* semNome = nullptr;
        const auto edit = [&](const QByteArray& coluna, const char* legenda, int x, int y, int larguraLegenda = 100) {
            m.Rotulados(pagina, {{&semNome, nullptr, coluna.constData(), legenda, x, y, 80, larguraLegenda}});
            semNome->setObjectName(QStringLiteral("dbe") + QString::fromLatin1(coluna));
        };
        edit(aliquota, "Alíquota", 8, 4);
        edit(reducao, "% Redução", 118, 4);
        edit(efetiva, "Alíq. Efetiva", 228, 4);
        edit(percDiferimento, "% Diferimento", 338, 4);
        m.Rotulados(pagina, {{p.diferimento, p.nomeDiferimento, diferimento.constData(), "Valor Diferimento", 448, 4, 90}});
        *p.caixaDiferimento = m.Caixa(pagina, p.nomeCaixaDiferimento, {},
                                      cbs ? "LIBERADO_DIFERIMENTO_CBS" : ("LIBERADO_DIFERIMENTO_" + s).constData(),
                                      540, 24, 20);
        m.Rotulados(pagina, {{p.valor, p.nomeValor, p.colunaValor, "Valor", 570, 4, 90}});
        *p.caixaValor = m.Caixa(pagina, p.nomeCaixaValor, {}, ("LIBERADO_" + QByteArray(p.colunaValor)).constData(),
                                662, 24, 20);
        edit(devolvido, "Valor Devolvido", 8, 52);
        edit(aliquotaGov, "Alíq. Compra Gov.", 118, 52, 120);
        edit(valorGov, "Valor Compra Gov.", 248, 52, 120);
    }
    // The values the calculation gives are read-only; typed only when released.
    for (auto [caixa, edit] : Liberacoes()) {
        caixa->setToolTip(QStringLiteral("Informar o valor manualmente"));
        caixa->OnClick = [&f, caixa = caixa] { f.chkLiberadoClick(caixa); };
        edit->OnExit = [this] { CalculaIbsCbsItem(); };
    }
    // Their searches come with the code tables of the reform; until then the
    // codes come from the calculation.
    btnIBSSitTributaria->SetEnabled(false);
    btnIBSClassifTributaria->SetEnabled(false);
}

void GrupoIbsCbs::Mostra()
{
    tsIBSCBS->SetTabVisible(ReformaAtiva());
    pgcIBS_CBS->SetActivePage(pgcIBS_CBS->findChild<ui::TabSheet*>(QStringLiteral("tbsIBSUF")));
    btnIBSSitTributaria->SetEnabled(false);
    btnIBSClassifTributaria->SetEnabled(false);
    AplicaLiberacoes();
}

bool GrupoIbsCbs::ReformaAtiva()
{
    const QDateTime emissao = item_.CampoNota(u"DATA_EMISSAO").AsDateTime();
    if (emissao != emissaoLida_ || !emissaoLida_.isValid()) {
        vTributacaoIBSCBS = core::ReformaTributariaAtiva(emissao);
        emissaoLida_ = emissao;
    }
    return vTributacaoIBSCBS;
}

void GrupoIbsCbs::AplicaLiberacoes()
{
    for (auto [caixa, edit] : Liberacoes())
        LiberaValorCalculado(item_.form, caixa, edit, false);
}

std::vector<std::pair<ui::DBCheckBox*, ui::DBEdit*>> GrupoIbsCbs::Liberacoes() const
{
    return {{cbkIBSBaseCalculo, bdeIBSBaseCalculo},           {cbkIBSValorUF, dbeIBSValorUF},
            {cbkIBSValorDiferimento, dbeIBSValorDiferimento}, {cbkIBSMunValor, bdeIBSMunValor},
            {cbkIBSMunValorDiferimento, bdeIBSMunValorDiferimento}, {cbkCBSValor, bdeCBSValor},
            {cbkCBSValorDiferimento, bdeCBSValorDiferimento}};
}

ui::DBEdit* GrupoIbsCbs::EditLiberado(const ui::DBCheckBox* caixa) const
{
    for (auto [liberacao, edit] : Liberacoes())
        if (liberacao == caixa)
            return edit;
    return nullptr;
}

void GrupoIbsCbs::LimpaLiberacoes()
{
    // The CBS value typed by hand stays the user's.
    for (auto [caixa, edit] : Liberacoes())
        if (caixa != cbkCBSValor)
            item_.LimpaLiberacao(caixa);
}

bool GrupoIbsCbs::ValoresIbsCbsAlterados() const
{
    std::vector<std::pair<QVariant, QVariant>> valores;
    for (const QString& coluna : ColunasQueAlteramIbsCbs()) {
        const data::Field& campo = item_.Campo(coluna);
        valores.emplace_back(campo.Value(), campo.OldValue());
    }
    return entry_invoice::ValoresIbsCbsAlterados(valores, item_.form.MainTable->State() == data::dsInsert);
}

// A return follows the rules of the day its goods went out: the emission of
// the exit invoice behind the invoice's bulletin, when it has one.
QDateTime GrupoIbsCbs::DataEmissao(bool devolucao) const
{
    if (devolucao) {
        auto q = core::ConsultaDataBase(QStringLiteral(
            "SELECT B.DATA_EMISSAO FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV B WHERE B.SEQUENCIAL_NOTA_ENTRADA = :nota "
            "AND NVL(B.OPERACAO, ' ') <> 'R' ORDER BY B.ID_BOLETIM_OCORRENCIA_DEV"));
        q->ParamByName(u"nota").SetAsFloat(item_.CampoNota(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat());
        const QVariant emissao = core::PrimeiroValor(*q);
        if (!emissao.isNull())
            return emissao.toDateTime();
    }
    return item_.CampoNota(u"DATA_EMISSAO").AsDateTime();
}

void GrupoIbsCbs::ZeraIbsCbs()
{
    item_.Campo(u"CST_IBS_CBS").Clear();
    item_.Campo(u"ID_CCLASSTRIB_IBS_CBS").Clear();
    for (const char* coluna : kColunasNumericas)
        item_.Grava(QString::fromLatin1(coluna), 0);
}

void GrupoIbsCbs::CalculaIbsCbsItem(bool forcado)
{
    if (item_.CampoNota(u"IMPORTADA").AsInteger() != 0 || !item_.Editando() ||
        item_.Campo(u"CODIGO_MATERIAL").AsString().trimmed().isEmpty())
        return;
    if (!ReformaAtiva()) {
        if (!item_.Campo(u"CST_IBS_CBS").AsString().isEmpty())
            ZeraIbsCbs();
        return;
    }
    if (!forcado && !ValoresIbsCbsAlterados())
        return;

    const bool devolucao = DevolucaoNaCategoria();
    const ParametrosImpostoReforma p = ParametrosDoItem(devolucao);
    RetornoImpostoReforma r;
    try {
        r = CalculaImpostosReformaTributaria(p);
    } catch (const ECalculoItem& e) {
        ui::MessageDlg(QString::fromStdString(e.what()), ui::mtError, ui::mbOK);
        Abort();
    }
    GravaRetorno(r);
}

bool GrupoIbsCbs::Liberado(const char* coluna) const
{
    return item_.Campo(QString::fromLatin1(coluna)).AsInteger() == 1;
}

double GrupoIbsCbs::ValorDoItem(const char* coluna) const
{
    return item_.Campo(QString::fromLatin1(coluna)).AsFloat();
}

// A return takes its own classification of the reform's tax.
bool GrupoIbsCbs::DevolucaoNaCategoria()
{
    auto& f = item_.form;
    f.Q_Categoria->Close();
    f.Q_Categoria->ParamByName(u"sequencial_categoria_entrada")
        .SetAsInteger(int(item_.CampoNota(u"SEQUENCIAL_CATEGORIA_ENTRADA").AsInteger()));
    f.Q_Categoria->Open();
    return f.Q_Categoria->FieldByName(u"DEVOLUCAO").AsInteger() != 0;

}

ParametrosImpostoReforma GrupoIbsCbs::ParametrosDoItem(bool devolucao) const
{
    const auto liberado = [this](const char* coluna) { return Liberado(coluna); };
    const auto valor = [this](const char* coluna) { return ValorDoItem(coluna); };
    const data::DataSet& nota = item_.CampoNota(u"SEQUENCIAL_NOTA_ENTRADA").Owner();
    ParametrosImpostoReforma p;
    p.ufDestino = item_.CampoNota(u"UF_EMPRESA").AsString();
    p.modeloDocumento = item_.CampoNota(u"CODIGO_MODELO_DOCUMENTO").AsString();
    p.idCidade = Numero(nota, u"ID_CIDADE_ENTID_DEST");
    bool cnaeNumero = false;
    p.idCnae = core::BuscaCampo(QStringLiteral("VORNA_FIS.EMPRESA"), QStringLiteral("CNAE"),
                                QStringLiteral("CODIGO_EMPRESA"), {}, item_.CampoNota(u"CODIGO_EMPRESA").AsFloat())
                   .toString()
                   .toDouble(&cnaeNumero);
    if (!cnaeNumero)
        p.idCnae = 0;
    p.idClassificacaoFiscal = valor("ID_CLASSIFICACAO_FISCAL");
    p.idCclasstribDevolucao = devolucao ? 2 : 0;
    p.idEntidade = Numero(nota, u"ID_ENTIDADE");
    p.dataEmissao = DataEmissao(devolucao);
    p.calculaBase = liberado("LIBERADO_BASE_CALCULO_IBS_CBS") ? 0 : 1;
    p.base = valor("BASE_CALCULO_IBS_CBS");
    p.valorProduto = valor("VALOR_MERCADORIA");
    p.valorServico = Numero(nota, u"VALOR_SERVICO");
    p.valorFrete = valor("VALOR_FRETE");
    p.valorSeguro = Numero(nota, u"VALOR_SEGURO");
    p.valorOutrasDespesas = Numero(nota, u"DESPESAS_ACESSORIAS");
    p.valorImpostoImportacao = valor("VALOR_IMPOSTO_IMPORTACAO");
    p.valorDesconto = valor("VALOR_DESCONTO_ITEM");
    p.valorPis = valor("VALOR_PIS_NFE");
    p.valorCofins = valor("VALOR_COFINS_NFE");
    p.valorIcms = valor("VALOR_ICMS_NFE");
    p.valorIcmsUfDestino = valor("DIFAL_VALOR_ICMS_DESTINO");
    p.valorFcp = valor("VALOR_FCP_ST");
    p.valorFcpUfDestino = valor("DIFAL_VALOR_COMBATE_POBREZA");
    p.valorIcmsMonofasico = valor("VICMSMONORETEN");
    p.valorIssqn = valor("VALOR_ISS");
    p.calculaValorIbsUf = liberado("LIBERADO_VALOR_IBS_UF") ? 0 : 1;
    p.calculaValorIbsMun = liberado("LIBERADO_VALOR_IBS_MUN") ? 0 : 1;
    p.aliquotaIbsUf = valor("ALIQUOTA_IBS_UF");
    p.aliquotaReducaoIbsUf = valor("ALIQUOTA_REDUCAO_IBS_UF");
    p.percDiferimentoIbsUf = valor("PERC_DIFERIMENTO_IBS_UF");
    p.aliquotaIbsMun = valor("ALIQUOTA_IBS_MUN");
    p.aliquotaReducaoIbsMun = valor("ALIQUOTA_REDUCAO_IBS_MUN");
    p.percDiferimentoIbsMun = valor("PERC_DIFERIMENTO_IBS_MUN");
    p.aliquotaEfetivaIbs = valor("ALIQUOTA_EFETIVA_IBS_UF") + valor("ALIQUOTA_EFETIVA_IBS_MUN");
    p.aliquotaCbs = valor("ALIQUOTA_CBS");
    p.aliquotaReducaoCbs = valor("ALIQUOTA_REDUCAO_CBS");
    p.percDiferimentoCbs = valor("PERC_DIFERIMENTO_CBS");
    p.aliquotaEfetivaCbs = valor("ALIQUOTA_EFETIVA_CBS");
    return p;
}

void GrupoIbsCbs::GravaRetorno(const RetornoImpostoReforma& r)
{
    const auto liberado = [this](const char* coluna) { return Liberado(coluna); };
    const auto grava = [&](const char* coluna) {
        item_.Grava(QString::fromLatin1(coluna), r.Numero(QString::fromLatin1(coluna)));
    };
    const auto gravaSalvo = [&](const char* coluna, const char* liberacao) {
        if (!liberado(liberacao))
            grava(coluna);
    };
    grava("BASE_CALCULO_IBS_CBS");
    const QString cst = r.Texto(u"CST_IBS_CBS");
    item_.Grava(u"CST_IBS_CBS", cst.isEmpty() ? QVariant() : QVariant(cst));
    item_.Grava(u"DESCRICAO_ST_IBSCBS",
                core::BuscaCampo(QStringLiteral("VORNA_FIS.SITUACAO_TRIBUTARIA_IBSCBS"), QStringLiteral("DESCRICAO"),
                                 QStringLiteral("CODIGO_SIT_TRIBUTARIA_IBSCBS"), {}, cst));
    const double classe = r.Numero(u"ID_CCLASSTRIB_IBS_CBS");
    if (classe > 0)
        item_.Grava(u"ID_CCLASSTRIB_IBS_CBS", classe);
    item_.Grava(u"CCLASS_TRIB", r.Valor(u"CCLASS_TRIB"));
    item_.Grava(u"NOME_CCLASS_TRIB",
                core::BuscaCampo(QStringLiteral("VORNA_FIS.CCLASSTRIB"), QStringLiteral("NOME_CCLASS_TRIB"),
                                 QStringLiteral("ID_CCLASSTRIB"), {}, classe));
    for (const char* sufixo : {"_UF", "_MUN"}) {
        const QByteArray s(sufixo);
        grava(("ALIQUOTA_IBS" + s).constData());
        grava(("PERC_DIFERIMENTO_IBS" + s).constData());
        gravaSalvo(("VALOR_DIFERIMENTO_IBS" + s).constData(), ("LIBERADO_DIFERIMENTO_IBS" + s).constData());
        grava(("VALOR_IBS" + s + "_DEVOLVIDO").constData());
        grava(("ALIQUOTA_REDUCAO_IBS" + s).constData());
        grava(("ALIQUOTA_EFETIVA_IBS" + s).constData());
        gravaSalvo(("VALOR_IBS" + s).constData(), ("LIBERADO_VALOR_IBS" + s).constData());
    }
    item_.GravaNumero(u"VALOR_IBS",
                      ValorIbsDoItem(Decimal::FromDouble(r.Numero(u"VALOR_IBS")), liberado("LIBERADO_VALOR_IBS_UF"),
                                     liberado("LIBERADO_VALOR_IBS_MUN"), item_.Numero(u"VALOR_IBS_UF"),
                                     item_.Numero(u"VALOR_IBS_MUN")));
    grava("ALIQUOTA_CBS");
    grava("PERC_DIFERIMENTO_CBS");
    gravaSalvo("VALOR_DIFERIMENTO_CBS", "LIBERADO_DIFERIMENTO_CBS");
    grava("ALIQUOTA_REDUCAO_CBS");
    grava("ALIQUOTA_EFETIVA_CBS");
    gravaSalvo("VALOR_CBS", "LIBERADO_VALOR_CBS");
    for (const char* governo : {"ALIQUOTA_IBS_UF_GOV", "VALOR_IBS_UF_GOV", "ALIQUOTA_IBS_MUN_GOV", "VALOR_IBS_MUN_GOV",
                                "ALIQUOTA_CBS_GOV", "VALOR_CBS_GOV"})
        grava(governo);
}

} // namespace ne::entry_invoice
