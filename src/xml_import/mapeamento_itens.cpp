// The entry category of the import form and the item mapping it starts: one
// row per item of an NF-e (the freight row of a CT-e), whose "De" side is the
// document's and whose "Para" side the learned mappings or the automatic
// entry-tax rules propose, written through the same field checks a clerk's
// edit runs. The lookups come from one source that reads ahead.
#include "xml_import/nota_entrada_de_para_v3.h"

#include "xml_import/ibs_cbs.h"
#include "xml_import/texto_documento.h"

#include "core/data_module.h"
#include "core/string_utils.h"
#include "core/u_vorna_db.h"
#include "entry_invoice/item/regras_imposto_roads.h"
#include "entry_invoice/tax_rules/regras_imposto_entrada.h"
#include "platform/data/database.h"
#include "platform/data/memtable.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"
#include "platform/util/decimal.h"
#include "platform/util/format.h"

#include <QScopeGuard>

namespace ne::xml_import {

namespace {

using entry_invoice::ElementoRegra;
using entry_invoice::RegraEncontrada;
using entry_invoice::TRetornaRegra;
namespace pos_icms = entry_invoice::pos_icms;
namespace pos_ipi = entry_invoice::pos_ipi;
namespace pos_pis_cofins = entry_invoice::pos_pis_cofins;

const QChar CR = u'\r';

// A number of the document (decimal point); a text that is not one raises
// the conversion error, which stops the mapping.
Decimal NumeroDocumento(const std::string& texto)
{
    const QString t = Q(texto).trimmed();
    const std::optional<Decimal> valor = Decimal::TryParse(t, u'.');
    if (!valor)
        throw EConvertError(QStringLiteral("'%1' não é um valor numérico válido").arg(QString(t).replace(u'.', u',')));
    return *valor;
}

// A document value copied only when the document has it.
void CopiaSePresente(data::Field& campo, const std::string& texto)
{
    if (!texto.empty())
        campo.SetAsFloat(NumeroDocumento(texto).ToDouble());
}

// The ICMS withheld by substitution and the poverty fund's values, each
// when the document has it: what a group states as withheld before, else
// the substitution the item charges.
template <typename Campo>
void CopiaRetidos(Campo&& campo, const SaidaIcms& icms)
{
    const auto retido = [](const std::string& antes, const std::string& cobradoAqui) -> const std::string& {
        return antes.empty() ? cobradoAqui : antes;
    };
    CopiaSePresente(campo(u"ALIQUOTA_ICMS_ST_RETIDO"), retido(icms.AliquotaICMSSTRetido, icms.AliquotaICMSST));
    CopiaSePresente(campo(u"BASE_CALCULO_ICMS_ST_RETIDO"), retido(icms.BaseICMSSTRetido, icms.BaseICMSST));
    CopiaSePresente(campo(u"ALIQUOTA_RED_ICMS_ST_RETIDO"), icms.AliquotaICMSReducaoST);
    CopiaSePresente(campo(u"VALOR_ICMS_ST_RETIDO"), retido(icms.ValorICMSSTRetido, icms.ValorICMSST));
    CopiaSePresente(campo(u"BASE_CALCULO_FCP_ST"), icms.BaseCalculoFCPST);
    CopiaSePresente(campo(u"ALIQUOTA_CALCULO_FCP_ST"), icms.AliquotaCalculoFCPST);
    CopiaSePresente(campo(u"VALOR_FCP_ST"), icms.ValorFCPST);
    CopiaSePresente(campo(u"BASE_CALCULO_FCP_ST_RET"), icms.BaseCalculoFCPSTRet);
    CopiaSePresente(campo(u"ALIQUOTA_CALCULO_FCP_ST_RET"), icms.AliquotaCalculooFCPSTRet);
    CopiaSePresente(campo(u"VALOR_FCP_ST_RET"), icms.ValoroFCPSTRet);
}

// The document's own ICMS: rates, bases and values, each when the document has it.
template <typename Campo>
void CopiaIcms(Campo&& campo, const SaidaIcms& icms)
{
    CopiaSePresente(campo(u"AliquotaIcms"), icms.AliquotaICMS);
    CopiaSePresente(campo(u"AliquotaIcmsST"), icms.AliquotaICMSST);
    CopiaSePresente(campo(u"BaseCalculoIcms"), icms.BaseICMS);
    CopiaSePresente(campo(u"BaseCalculoIcmsST"), icms.BaseICMSST);
    CopiaSePresente(campo(u"ValorIcms"), icms.ValorICMS);
    CopiaSePresente(campo(u"ValorIcmsST"), icms.ValorICMSST);
}

// The base reduction of a base the document states: a base stated without
// a reduction is the whole one, and a reduction of the company's rule left
// beside it would reduce it again when the item is edited.
template <typename Campo>
void CopiaReducaoIcms(Campo&& campo, const SaidaIcms& icms)
{
    if (!icms.BaseICMS.empty() && icms.AliquotaICMSReducao.empty())
        campo(u"ReducaoIcms").SetAsFloat(0);
    CopiaSePresente(campo(u"ReducaoIcms"), icms.AliquotaICMSReducao);
}

// A CT-e's ICMS as the document states it: rate, base with its reduction,
// value, and the ICMS-ST withheld before the service.
template <typename Campo>
void CopiaIcmsCTe(Campo&& campo, const SaidaIcms& icms)
{
    CopiaIcms(campo, icms);
    CopiaReducaoIcms(campo, icms);
    CopiaSePresente(campo(u"ALIQUOTA_ICMS_ST_RETIDO"), icms.AliquotaICMSSTRetido);
    CopiaSePresente(campo(u"BASE_CALCULO_ICMS_ST_RETIDO"), icms.BaseICMSSTRetido);
    CopiaSePresente(campo(u"VALOR_ICMS_ST_RETIDO"), icms.ValorICMSSTRetido);
}

// With the automatic entry taxes the rules choose the company's codes, but
// what the supplier charged is the document's: its ICMS (rate, base with its
// reduction, value) and its IPI stand where the document states them, so the
// invoice's books show the taxes of the document and not a rate of the rule.
// The PIS/COFINS stay the rule's: their credit follows the company's regime.
template <typename Campo>
void CopiaCobradoNoDocumento(Campo&& campo, const ItemDocumento& item)
{
    CopiaIcms(campo, item.icms);
    CopiaReducaoIcms(campo, item.icms);
    CopiaSePresente(campo(u"AliquotaIPI"), item.ipi.Aliquota);
    CopiaSePresente(campo(u"BaseCalculoIPI"), item.ipi.Base);
    CopiaSePresente(campo(u"ValorIPI"), item.ipi.Valor);
}

QString SemMenosUm(const QString& cst) { return QString(cst).remove(QStringLiteral("-1")); }

// IPI situations are kept with three characters.
QString TresCaracteres(const QString& codigo) { return codigo.isEmpty() ? codigo : codigo.rightJustified(3, u'0'); }

int PrimeiroDigito(const QString& cfop)
{
    bool ok = false;
    const qlonglong numero = cfop.trimmed().toLongLong(&ok);
    const QString texto = QString::number(ok ? numero : 0);
    return texto.front().digitValue();
}

QString TextoRegra(const TRetornaRegra& regra, int posicao)
{
    const QVariant v = ElementoRegra(regra, posicao);
    return v.isNull() ? QString() : v.toString();
}

double NumeroRegra(const TRetornaRegra& regra, int posicao)
{
    const QVariant v = ElementoRegra(regra, posicao);
    return v.isNull() ? 0 : v.toDouble();
}

// A rule that no row of the automatic entry taxes gives.
struct RegraAusente : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void SemRegra(const QString& texto) { throw RegraAusente(texto.toStdString()); }

[[noreturn]] void Falha(const QString& texto) { throw std::runtime_error(texto.toStdString()); }

// A tax code an entry may carry.
bool DeEntrada(const std::optional<CodigoTributario>& c)
{
    return c && c->operacao == u"E";
}

} // namespace

FonteMapeamento& TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::Fonte()
{
    const int categoria = int(core::TextoParaValor(edt_CategoriaEntrada->Text(), 0));
    if (!fonte_ || fonte_->Contexto().categoria != categoria || fonte_->Contexto().cnpjEmitente != CNPJEmitente) {
        const ContextoMapeamento contexto{CNPJEmitente, CodigoEmpresa, categoria};
        data::Database& banco = data::Database::ByAlias(core::AliasBanco(), QStringLiteral("Importação XML"));
        fonte_ = CriaFonte ? CriaFonte(banco, contexto) : std::make_unique<FonteMapeamento>(banco, contexto);
    }
    return *fonte_;
}

data::Field& TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::CampoItem(data::DataSet& linha, const char16_t* nome)
{
    if (&linha != RxMemoryData)
        return linha.FieldByName(nome);
    const auto achado = camposItem_.find(nome);
    if (achado != camposItem_.end())
        return *achado->second;
    data::Field& campo = linha.FieldByName(nome);
    camposItem_.emplace(nome, &campo);
    return campo;
}

QDate TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::DataEntrada() const { return edt_Data->Date(); }

int TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::Enquadramento() const
{
    return devolucaoCategoria_ == 1 ? EnquadramentoCliente : EnquadramentoFornecedor;
}

QString TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::EnquadramentoDescricao() const
{
    return devolucaoCategoria_ == 1 ? EnquadramentoClienteDescricao : EnquadramentoFornecedorDescricao;
}

QString TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::UfDestinoRegra() const
{
    return UfEmpresa.isEmpty() ? UfDestinatario : UfEmpresa;
}

// ---- field checks of the item grid -----------------------------------------------

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::SomenteLeitura(const char* coluna, bool leitura)
{
    if (ui::GridColumn* c = cxGrid1DBBandedTableView1->Column(QString::fromLatin1(coluna)))
        c->SetReadOnly(leitura);
}

// The earlier layouts' forms tell a refused code in an information box,
// in their own wording.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::RecusaCodigo(const QString& texto, const QString& titulo)
{
    if (recusasEmCaixa_)
        prompts_->Ask({.text = regrasGravacao_.prefixoAviso + texto, .caption = titulo, .icon = ui::mtInformation});
    else
        prompts_->Ask({.text = texto, .caption = titulo, .icon = ui::mtWarning});
    Abort();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::LigaVerificacoes()
{
    data::MemTable& t = *RxMemoryData;
    LigaNovaLinha(t);
    LigaMaterial(t);
    LigaUnidadeEFator(t);
    LigaCfop(t);
    LigaIcmsIpi(t);
    LigaPisCofins(t);
    LigaReducao(t);
    btnVisualizaRegrasImpostos->OnClick = [this] { btnVisualizaRegrasImpostosClick(); };
    edt_CategoriaEntrada->OnExit = [this] { edt_CategoriaEntradaExit(); };
    edt_CategoriaEntrada->OnChange = [this] { edt_CategoriaEntradaChange(); };
    edt_Data->OnChange = [this] { edt_DataChange(); };
    LigaOrdensEPaineis();
    LigaDistribuicao();
    LigaBotoesDaGrade();
}

// A new row starts with every rate at zero.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::LigaNovaLinha(data::MemTable& t)
{
    t.OnNewRecord = [this](data::DataSet& d) {
        for (const char16_t* campo : {u"AliquotaIPI", u"AliquotaPis", u"AliquotaCofins", u"AliquotaIcms",
                                      u"AliquotaIcmsST", u"BASE_CALCULO_FCP_ST", u"ALIQUOTA_CALCULO_FCP_ST",
                                      u"VALOR_FCP_ST", u"BASE_CALCULO_FCP_ST_RET", u"ALIQUOTA_CALCULO_FCP_ST_RET",
                                      u"VALOR_FCP_ST_RET"})
            d.FieldByName(campo).SetAsFloat(0);
    };
}

// The material's code: its direct application, its cost lines, and the grid's check when typed.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::LigaMaterial(data::MemTable& t)
{
    CampoItem(t, u"ProdutoPara").OnValidate = [this](data::Field& f, const QVariant& novo) {
        const QString codigo = novo.toString().trimmed();
        if (codigo.isEmpty())
            return;
        StrToFloat(codigo); // a code that is not a number fails here
        const std::optional<MaterialCadastro> material = Fonte().Material(codigo);
        const int aplicacao = material ? material->aplicacaoDireta : 0;
        CampoItem(f.Owner(), u"AplicacaoDireta").SetAsInteger(aplicacao);
        SomenteLeitura("AplicacaoDireta", aplicacao != 0);
        // An expense item shows the cost lines of its material.
        if (aplicacao == 1) {
            const qlonglong codigoMaterial = codigo.toLongLong();
            RxMDistribuicaoCusto->OnFilterRecord = [codigoMaterial](data::DataSet& linha, bool& aceita) {
                bool ok = false;
                const qlonglong v = linha.FieldByName(u"ProdutoPara").AsString().trimmed().toLongLong(&ok);
                aceita = (ok ? v : 0) == codigoMaterial;
            };
            RxMDistribuicaoCusto->SetFiltered(false);
            RxMDistribuicaoCusto->SetFiltered(true);
        }
        GBDistribuicao->SetVisible(aplicacao == 1 && !custoSoNaGravacao_);
    };
    CampoItem(t, u"ProdutoPara").OnChange = [this](data::Field&) { rxmDataProdutoChange(); };
    // The "Código" cell the user leaves with a code: every mapped material of
    // the grid is checked again before the code is stored, so the grid never
    // keeps a material its checks would now refuse. The program's own writes
    // do not come this way.
    CampoItem(t, u"ProdutoPara").OnSetText = [this](data::Field& f, const QString& texto) {
        data::DataSet& itens = f.Owner();
        if (!texto.trimmed().isEmpty() && !trocaProdutoSimples_) {
            // The grid does not follow the rows the check walks: its open
            // editor is the one storing this code.
            itens.DisableControls();
            const auto religa = qScopeGuard([&itens] { itens.EnableControls(); });
            revalidaProdutosMapeados();
            if (!itens.Editing())
                itens.Edit();
        }
        f.SetAsString(texto);
        // A code the change handler emptied (no such usable material) is
        // told to the clerk who typed it, instead of vanishing unexplained
        // (the earlier forms' change handler has told it already).
        if (!recusasEmCaixa_ && !texto.trimmed().isEmpty() && f.AsString().trimmed().isEmpty())
            prompts_->Ask({.text = QStringLiteral("Material não existe ou está bloqueado!"),
                           .caption = QStringLiteral("Material"),
                           .icon = ui::mtInformation});
    };
}

// The purchase unit the material must convert, and the stock quantity from the factor.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::LigaUnidadeEFator(data::MemTable& t)
{
    CampoItem(t, u"UnidadeMaterial").OnValidate = [this](data::Field& f, const QVariant& novo) {
        const QString unidade = novo.toString();
        if (unidade.isEmpty())
            return;
        if (!Fonte().TemConversao(CampoItem(f.Owner(), u"ProdutoPara").AsString(), unidade))
            RecusaCodigo(QStringLiteral("Unidade de Medida não cadastrada para este material!"), QStringLiteral("Atenção"));
    };

    CampoItem(t, u"FatorConversao").OnChange = [this](data::Field& f) {
        if (f.IsNull())
            return;
        data::DataSet& d = f.Owner();
        const Decimal qtde = CampoItem(d, u"ProdutoQtde").AsDecimal();
        if (!trocaProdutoSimples_)
            CampoItem(d, u"QuantidadeCompra").SetAsDecimal(qtde);
        CampoItem(d, u"QuantidadeConvertida")
            .SetAsDecimal((f.AsDecimal() * qtde).Round(3, RoundingMode::HalfEven));
    };
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::LigaCfop(data::MemTable& t)
{
    CampoItem(t, u"CfopPara").OnValidate = [this](data::Field& f, const QVariant& novo) {
        if (!Confere)
            return;
        const QString cfop = novo.toString();
        const QString cfopDe = CampoItem(f.Owner(), u"CfopDe").AsString();
        if (cfopPelaUf_) {
            // No document CFOP given: only the inside/outside-the-state test.
            if (cfop.isEmpty() || CfopPermitido(cfop, QString()))
                return;
            const QString texto = QStringLiteral("CFOP inválido.");
            if (vImportacaoMultiCTe)
                Falha(texto);
            prompts_->Ask({.text = texto, .caption = QStringLiteral("CFOP"), .icon = ui::mtInformation});
            Abort();
        }
        if (cfop.isEmpty() || CfopPermitido(cfop, cfopDe))
            return;
        validaCfopDePara(cfopDe, cfop);
        prompts_->Ask({.text = QStringLiteral("CFOP Inválido, ou não cadastrado!"), .icon = ui::mtWarning});
        Abort();
    };
}

// The ICMS and IPI codes, and whether their rates may be typed.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::LigaIcmsIpi(data::MemTable& t)
{
    CampoItem(t, u"IcmsPara").OnValidate = [this](data::Field&, const QVariant& novo) {
        const QString codigo = novo.toString();
        if (Confere && !codigo.isEmpty() && !Fonte().SituacaoIcms(codigo))
            RecusaCodigo(QStringLiteral("ICMS inválido."), QStringLiteral("ICMS"));
    };
    CampoItem(t, u"IcmsPara").OnChange = [this](data::Field& f) {
        if (!aliquotasPeloCodigo_)
            return;
        if (vTipoDocumentoXML == u"NFe") {
            SomenteLeitura("AliquotaIcms", true);
            return;
        }
        const auto codigo = Fonte().SituacaoIcms(f.AsString());
        const bool tributado = codigo && codigo->tipoTributacao == 1;
        if (!tributado)
            CampoItem(f.Owner(), u"AliquotaIcms").SetAsFloat(0);
        SomenteLeitura("AliquotaIcms", !tributado);
    };

    CampoItem(t, u"IpiPara").OnValidate = [this](data::Field&, const QVariant& novo) {
        const QString codigo = TresCaracteres(novo.toString());
        if (Confere && !codigo.isEmpty() && !DeEntrada(Fonte().SituacaoIpi(codigo)))
            RecusaCodigo(QStringLiteral("IPI inválido."), QStringLiteral("IPI"));
    };
    CampoItem(t, u"IpiPara").OnChange = [this](data::Field& f) {
        if (!Confere || !aliquotasPeloCodigo_)
            return;
        if (vTipoDocumentoXML == u"NFe") {
            SomenteLeitura("AliquotaIPI", true);
            return;
        }
        const auto codigo = Fonte().SituacaoIpi(TresCaracteres(f.AsString()));
        const bool tributado = codigo && codigo->tipoTributacao == 1;
        if (!tributado)
            CampoItem(f.Owner(), u"AliquotaIPI").SetAsFloat(0);
        SomenteLeitura("AliquotaIPI", !tributado);
    };
}

// The PIS/COFINS code, its default rates and whether they may be typed.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::LigaPisCofins(data::MemTable& t)
{
    CampoItem(t, u"CofinsPara").OnValidate = [this](data::Field& f, const QVariant& novo) {
        const QString codigo = novo.toString();
        if (!Confere || codigo.isEmpty())
            return;
        const std::optional<CodigoTributario> situacao = Fonte().SituacaoPisCofins(codigo);
        if (!DeEntrada(situacao))
            RecusaCodigo(QStringLiteral("PIS/Cofins inválido."),
                   recusasEmCaixa_ ? QStringLiteral("IPI") : QStringLiteral("PIS/Cofins"));
        // Without rate columns the clerk could neither see nor mend a
        // default put over the document's rates.
        if (!aliquotasPeloCodigo_)
            return;
        // The code's own default: non-cumulative before cumulative; a code
        // that is not taxed defaults to 0, a taxed one without rates to nothing.
        const auto padrao = [&](const std::optional<double>& naoCumulativo,
                                const std::optional<double>& cumulativo) -> std::optional<double> {
            if (naoCumulativo)
                return naoCumulativo;
            if (cumulativo)
                return cumulativo;
            if (situacao->tipoTributacao != 1)
                return 0.0;
            return std::nullopt;
        };
        data::DataSet& d = f.Owner();
        const double liquido = CampoItem(d, u"ProdutoValorLiquido").AsFloat();
        const auto aplica = [&](const std::optional<double>& taxa, const char16_t* aliquota, const char16_t* base) {
            if (!taxa)
                return;
            d.FieldByName(aliquota).SetAsFloat(*taxa);
            if (d.FieldByName(base).AsFloat() == 0 && *taxa > 0)
                d.FieldByName(base).SetAsFloat(liquido);
        };
        aplica(padrao(situacao->pisNaoCumulativo, situacao->pisCumulativo), u"AliquotaPis", u"BaseCalculoPIS");
        aplica(padrao(situacao->cofinsNaoCumulativo, situacao->cofinsCumulativo), u"AliquotaCofins",
               u"BaseCalculoCofins");
    };
    CampoItem(t, u"CofinsPara").OnChange = [this](data::Field& f) {
        if (!aliquotasPeloCodigo_)
            return;
        bool leitura = true;
        if (vTipoDocumentoXML != u"NFe") {
            const auto codigo = Fonte().SituacaoPisCofins(f.AsString());
            leitura = !(codigo && codigo->tipoTributacao == 1);
            if (leitura) {
                CampoItem(f.Owner(), u"AliquotaCofins").SetAsFloat(0);
                CampoItem(f.Owner(), u"AliquotaPis").SetAsFloat(0);
            }
        }
        if (permiteAlterarAliqPISCOFINS)
            leitura = false;
        SomenteLeitura("AliquotaPis", leitura);
        SomenteLeitura("AliquotaCofins", leitura);
    };
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::LigaReducao(data::MemTable& t)
{
    // The reduction a clerk types needs an ICMS situation that reduces the base.
    CampoItem(t, u"ReducaoIcms").OnValidate = [this](data::Field& f, const QVariant& novo) {
        if (!Confere || mapeando_ || novo.isNull() || novo.toString().isEmpty())
            return;
        const QString icms = CampoItem(f.Owner(), u"IcmsPara").AsString();
        QString texto;
        if (icms.isEmpty())
            texto = QStringLiteral("Para informar uma % Redução é necessário informar o ICMS. Por Favor, Verifique!");
        else if (icms != u"020" && icms != u"070")
            texto = QStringLiteral("Não é possível informar o % Redução para o ICMS Informado. Por Favor, Verifique!");
        if (texto.isEmpty())
            return;
        if (vImportacaoMultiCTe)
            Falha(texto);
        prompts_->Ask({.text = texto, .icon = ui::mtError});
        // The refused reduction is dropped, not kept from before, and the clerk is sent to the ICMS code it needs.
        f.Clear();
        if (ui::GridColumn* icmsPara = cxGrid1DBBandedTableView1->Column(QStringLiteral("IcmsPara")))
            cxGrid1DBBandedTableView1->SetSelectedColumn(*icmsPara);
        Abort();
    };
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::rxmDataProdutoChange()
{
    data::MemTable& t = *RxMemoryData;
    const QString codigo = CampoItem(t, u"ProdutoPara").AsString().trimmed();
    if (codigo.isEmpty())
        return;
    FonteMapeamento& fonte = Fonte();
    const std::optional<MaterialCadastro> material = fonte.Material(codigo);
    if (!material || material->situacao != u"D") {
        CampoItem(t, u"ProdutoPara").Clear();
        CampoItem(t, u"DescricaoProdutoPara").Clear();
        // The earlier forms tell it wherever the code came from (the
        // category's mapping, a lookup, an order); the current form tells
        // only the clerk who typed it.
        if (recusasEmCaixa_)
            prompts_->Ask({.text = regrasGravacao_.prefixoAviso + QStringLiteral("Material não existe ou está bloqueado!"),
                           .caption = QStringLiteral("Material"),
                           .icon = ui::mtInformation});
        return;
    }
    if (!t.Editing())
        t.Edit();
    CampoItem(t, u"DescricaoProdutoPara").SetAsString(material->nome);
    CampoItem(t, u"UnidadeEstoque").SetAsString(material->unidadeEstoque);
    // The oldest form stores the material in its own unit; the others in
    // the document's unit when it is registered for the material.
    const QString unidadeDocumento = CampoItem(t, u"UnidadeMedida").AsString().toUpper();
    const bool unidadeDoMaterial = !trocaProdutoSimples_ && fonte.UnidadeExiste(unidadeDocumento) &&
                                   fonte.TemConversao(codigo, unidadeDocumento);
    CampoItem(t, u"UnidadeMaterial").SetAsString(unidadeDoMaterial ? unidadeDocumento : material->unidadeEstoque);
    // The factor of that unit first: a line without a document unit (a CT-e
    // component) still gets its stock quantity.
    const QString unidade = CampoItem(t, u"UnidadeMaterial").AsString();
    if (!unidade.isEmpty())
        AtualizaFatorConversao(codigo, unidade);

    // With purchase orders listed the orders give warehouse and direct
    // application (nothing when the rule has no row).
    if (!Memo_OrdemCompra->Lines().isEmpty()) {
        verificaOrdemCompraDireta();
        int aplicacao = 0;
        double almoxarifadoOrdem = 0;
        if (!AplicacaoPelasOrdens(codigo, aplicacao, almoxarifadoOrdem))
            almoxarifadoOrdem = 0;
        CampoItem(t, u"CodigoAlmoxarifado").SetAsFloat(almoxarifadoOrdem < 0 ? 0 : almoxarifadoOrdem);
        CampoItem(t, u"AplicacaoDireta").SetAsInteger(aplicacao);
        if (ui::GridColumn* c = cxGrid1DBBandedTableView1->Column(QStringLiteral("AplicacaoDireta")))
            c->SetReadOnly(aplicacao != 0);
        AtualizaFatorConversao(codigo, CampoItem(t, u"UnidadeMedida").AsString());
        return;
    }
    // Without purchase orders: the material's own warehouse when it is the
    // company's, else the smallest of the company's (or no company's)
    // warehouses that stock it, else the material's own.
    double almoxarifado = material->almoxarifado;
    const std::optional<double> empresa = almoxarifado != 0 ? fonte.EmpresaDoAlmoxarifado(almoxarifado) : std::nullopt;
    if (!empresa || *empresa != CodigoEmpresa) {
        for (const auto& [codigoAlmox, empresaAlmox] : fonte.AlmoxarifadosDoMaterial(codigo))
            if (empresaAlmox == CodigoEmpresa || empresaAlmox == 0) {
                almoxarifado = codigoAlmox;
                break;
            }
    }
    CampoItem(t, u"CodigoAlmoxarifado").SetAsFloat(almoxarifado);
    CampoItem(t, u"AplicacaoDireta").SetAsInteger(material->aplicacaoDireta);
    if (ui::GridColumn* c = cxGrid1DBBandedTableView1->Column(QStringLiteral("AplicacaoDireta")))
        c->SetReadOnly(material->aplicacaoDireta != 0);
    // A factor for the document's own unit, when the material has one, wins.
    AtualizaFatorConversao(codigo, CampoItem(t, u"UnidadeMedida").AsString());
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::AtualizaFatorConversao(const QString& codigoMaterial,
                                                                      const QString& unidadeDanfe)
{
    const std::optional<double> fator = Fonte().FatorConversao(codigoMaterial, unidadeDanfe.toUpper());
    if (!fator)
        return;
    data::MemTable& t = *RxMemoryData;
    if (!t.Editing())
        t.Edit();
    CampoItem(t, u"FatorConversao").SetAsFloat(*fator);
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::validaUnidadeMedida(const QString& unidadeMedida)
{
    if (Fonte().UnidadeExiste(unidadeMedida))
        return;
    const QString texto = QStringLiteral("Unidade de Medida informada não existe! Por Favor verifique!");
    if (!recusasEmCaixa_)
        Falha(texto);
    // The earlier forms tell it in a box of their own and stop the save.
    prompts_->Ask({.text = regrasGravacao_.prefixoAviso + texto,
                   .caption = QStringLiteral("Nota Entrada"),
                   .icon = ui::mtInformation});
    Abort();
}

bool TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::validaAlmoxarifadoMaterial(double almoxarifado, double material)
{
    for (const auto& [codigo, empresa] : Fonte().AlmoxarifadosDoMaterial(QString::number(material, 'g', 15)))
        if (codigo == almoxarifado)
            return true;
    const QString texto = QStringLiteral("ATENÇÃO: O almoxarifado %1 não está permitido para o material/produto %2!")
                              .arg(QString::number(almoxarifado, 'g', 15), QString::number(material, 'g', 15)) +
                          QStringLiteral("\r\nVerifique no Cadastro de Materiais, aba Estoque, os almoxarifados "
                                         "permitidos.");
    if (vImportacaoMultiCTe)
        Falha(texto);
    prompts_->Ask({.text = texto, .icon = ui::mtInformation});
    return false;
}

// ---- CFOP ----------------------------------------------------------------------------

bool TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::ExcecaoTransporteInterestadual()
{
    return excecaoTransporteInterestadual_ && vPermiteTrasporteInterestadual == 1 && Fonte().ExcecaoUf(UfDestinatario);
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::montaRegraCfop()
{
    if (vTipoDocumentoXML != u"NFe")
        return;
    const int digito = PrimeiroDigito(RxMemoryData->FieldByName(u"CfopDe").AsString());
    ExisteRegraNFE = digito >= 5 && digito <= 7;
    if (!ExisteRegraNFE)
        return;
    PrimeiroDigitoRegraCFOP = QChar(u'0' + (digito - 4));
    SQLRegraCFOPNFE = QStringLiteral("SELECT CODIGO_NATUREZA_OPERACAO \"Código\", NOME \"Descrição\" "
                                     "FROM VORNA_MAT.NATUREZA_OPERACAO WHERE OPERACAO = 'E' "
                                     "AND SUBSTR(CODIGO_NATUREZA_OPERACAO, 1, 1) = :PRIMEIRO_DIGITO");
}

bool TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::CfopPermitido(const QString& cfop, const QString& cfopDe)
{
    FonteMapeamento& fonte = Fonte();
    const auto& naturezas = fonte.NaturezasEntrada();
    const auto natureza = naturezas.constFind(cfop);
    if (natureza == naturezas.cend())
        return false;
    if (vTipoDocumentoXML == u"NFe") {
        const int digito = PrimeiroDigito(cfopDe);
        ExisteRegraNFE = digito >= 5 && digito <= 7;
        if (ExisteRegraNFE)
            return cfop.startsWith(QChar(u'0' + (digito - 4)));
    }
    if (ExcecaoTransporteInterestadual())
        return true;
    const QString tipo = fonte.UfFornecedor() == fonte.UfEmpresa() ? QStringLiteral("DE") : QStringLiteral("FE");
    return *natureza == tipo;
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::validaCfopDePara()
{
    validaCfopDePara(RxMemoryData->FieldByName(u"CfopDe").AsString(), RxMemoryData->FieldByName(u"CfopPara").AsString());
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::validaCfopDePara(const QString& cfopDe, const QString& cfopPara)
{
    int exigido = 0;
    if (vTipoDocumentoXML == u"NFe") {
        const int de = PrimeiroDigito(cfopDe);
        if (de >= 5 && de <= 7)
            exigido = de - 4;
    } else if (!ExcecaoTransporteInterestadual()) {
        exigido = UF == UfDestinatario ? 1 : 2;
    }
    if (exigido == 0 || PrimeiroDigito(cfopPara) == exigido)
        return;
    static const char* const kUtilizacao[] = {"", "Dentro do Estado", "Fora do Estado", "em Exportação"};
    const QString utilizacao = QString::fromUtf8(kUtilizacao[exigido]);
    if (direcaoCfopEmAviso_ && !vImportacaoMultiCTe) {
        prompts_->Ask({.text = QStringLiteral("O CFOP informado ") + cfopPara +
                               QStringLiteral(" está inválido para esta operação! Somente é permitido gravar CFOP de "
                                              "Entrada para utilização ") +
                               utilizacao + QStringLiteral("! Por favor, verifique!"),
                       .icon = ui::mtWarning});
        Abort();
    }
    Falha(Q(lido_.NumeroNota) + QStringLiteral(" - O CFOP informado ") + cfopPara +
          QStringLiteral(" está inválido para esta operação! Somente é permitido gravar CFOP de Entrada para utilização ") +
          utilizacao + QStringLiteral("! Por favor, verifique!"));
}

// ---- entry category and automatic taxes ----------------------------------------------

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::edt_CategoriaEntradaChange()
{
    bool numero = false;
    const int categoria = edt_CategoriaEntrada->Text().toInt(&numero);
    lbPreenchimento->SetVisible(edt_Data->IsEmpty() || !numero || categoria == 0);
}

// The entry date decides whether the automatic entry taxes apply, and with
// the category whether the items can be shown.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::edt_DataChange()
{
    edt_CategoriaEntradaChange();
    HabilitaDesabilitaImpostoEntradaAutomatico();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::HabilitaDesabilitaImpostoEntradaAutomatico()
{
    if (!AdmiteImpostoEntradaAutomatico() || !entry_invoice::ImpostoEntradaAutomatico()) {
        vImpostoEntradaAutomatico = false;
    } else {
        vDataImpostoEntradaAutomatico = entry_invoice::InicioImpostoEntradaAuto();
        const QDate inicio = vDataImpostoEntradaAutomatico.toDateTime().date();
        vImpostoEntradaAutomatico = !(DataEntrada().isValid() && DataEntrada() < inicio) && DataEntrada().isValid();
    }
    btnVisualizaRegrasImpostos->SetVisible(vImpostoEntradaAutomatico);
    HabilitaDesabilitaColunasImpostoAuto();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::HabilitaDesabilitaColunasImpostoAuto()
{
    // The automatic mode blocks the "PARA" lookups and F3 (they check the
    // mode); the cells themselves stay as they are.
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::btnVisualizaRegrasImpostosClick()
{
    data::MemTable& t = *RxMemoryData;
    if (t.IsEmpty())
        return;
    core::Road<entry_invoice::IRegrasImpostoItem>::Get().Mostra(
        CampoItem(t, u"id_parametro_imp_ent_ICMS").AsFloat(), CampoItem(t, u"id_parametro_imp_ent_IPI").AsFloat(),
        CampoItem(t, u"id_parametro_imp_ent_PISCOFINS").AsFloat());
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::edt_CategoriaEntradaExit()
{
    vRealizaApontamentoRetornoNotaRemessa = 0;
    vIdModalidadeTransporte = 0;
    const std::optional<int> categoria = MostraCategoriaDigitada();
    bool aberta = q_CategoriaEntrada->Active();
    if (categoria && *categoria > 0) {
        AbreCategoria(*categoria);
        aberta = true;
        GuardaCategoria(*categoria);
        // The mode in force when the rows are built decides how they are mapped.
        HabilitaDesabilitaImpostoEntradaAutomatico();
        if (old_Categoria == 0)
            MontaItensDaCategoria();
        AplicaFlagsDaCategoria();
    }
    AjustaColunasDosItens(aberta);
    edt_CategoriaEntradaChange();
    HabilitaDesabilitaImpostoEntradaAutomatico();
    if (vTipoDocumentoXML == u"NFe")
        carregaIBSCBSTotal();
    if (aberta && !q_CategoriaEntrada->IsEmpty())
        MostraBandasEDistribuicaoDaCategoria();
}

int TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::FlagCategoria(const char16_t* campo) const
{
    return q_CategoriaEntrada->FieldByName(campo).AsInteger();
}

std::optional<int> TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::MostraCategoriaDigitada()
{
    bool numero = false;
    const int categoria = edt_CategoriaEntrada->Text().trimmed().toInt(&numero);
    const QVariant descricao = numero ? core::BuscaCampo(QStringLiteral("VORNA_MAT.CATEGORIA_NOTA_ENTRADA"),
                                                         QStringLiteral("DESCRICAO"),
                                                         QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA"), {}, categoria)
                                      : QVariant();
    lblCategoria->SetCaption(descricao.isNull() ? QString() : descricao.toString());
    return numero ? std::optional<int>(categoria) : std::nullopt;
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::AbreCategoria(int categoria)
{
    if (categoria != old_Categoria)
        permiteAlterarAliqPISCOFINS = false;
    q_CategoriaEntrada->Close();
    q_CategoriaEntrada->ParamByName(u"SEQUENCIAL_CATEGORIA_ENTRADA").SetAsInteger(categoria);
    q_CategoriaEntrada->Open();
    if (ui::GridColumn* c = cxGrid1DBBandedTableView1->Column(QStringLiteral("QtdeCxPc")))
        c->SetVisible(!q_CategoriaEntrada->IsEmpty() && FlagCategoria(u"UTILIZA_QUANTIDADE_CAIXA") == 1);
    if (q_CategoriaEntrada->IsEmpty()) {
        edt_CategoriaEntrada->SetFocus();
        const QString texto = QStringLiteral("Categoria de entrada não cadastrada");
        if (!recusasEmCaixa_)
            Falha(texto);
        prompts_->Ask({.text = regrasGravacao_.prefixoAviso + texto,
                       .caption = QStringLiteral(".:: Informação ::."),
                       .icon = ui::mtInformation});
        Abort();
    }
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::GuardaCategoria(int categoria)
{
    SeqCategoriaEntrada = categoria;
    vPermiteTrasporteInterestadual = FlagCategoria(u"PERMITIR_TRANSP_INTERESTADUAL");
    devolucaoCategoria_ = FlagCategoria(u"DEVOLUCAO");
    descricaoCategoria_ = q_CategoriaEntrada->FieldByName(u"DESCRICAO").AsString();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::MontaItensDaCategoria()
{
    try {
        buscaDeParaCategoria();
    } catch (const EAbort&) {
        // The field check that stopped it has spoken; nothing half built is kept.
        RxMemoryData->EmptyTable();
        old_Categoria = 0;
        throw;
    } catch (const std::exception& e) {
        prompts_->Ask({.text = QString::fromUtf8(e.what()), .icon = ui::mtError});
        RxMemoryData->EmptyTable();
        old_Categoria = 0;
        Abort();
    }
    // The document's orders join the list once, with the rows built;
    // a category given again resets the panels instead.
    if (old_Categoria != 0)
        consolidaOrdensCompra();
    // Rows a rule could not map are not to be saved: the import ends here.
    if (regraFalhou_) {
        descartaAoFechar_ = true;
        PostClose();
    }
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::AplicaFlagsDaCategoria()
{
    vRealizaApontamentoRetornoNotaRemessa = FlagCategoria(u"REALIZAR_APONTAMENTO_RET_REM");
    vCategoriaServico = FlagCategoria(u"SERVICOS");
    vIdModalidadeTransporte = FlagCategoria(u"ID_MODALIDADE_TRANSPORTE");
    const bool estoqueEditavel = FlagCategoria(u"DEVOLUCAO") == 1 || FlagCategoria(u"NOTA_COMPLEMENTO") == 1;
    for (const char* coluna : {"QuantidadeConvertida", "QuantidadeCompra"})
        if (ui::GridColumn* c = cxGrid1DBBandedTableView1->Column(QString::fromLatin1(coluna)))
            c->SetReadOnly(!estoqueEditavel);
    V_Categoria_CreditaICMS = FlagCategoria(u"CREDITA_ICMS");
    V_Categoria_CreditaIPI = FlagCategoria(u"CREDITA_IPI");
    geraTitulosAutomaticos();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::AjustaColunasDosItens(bool categoriaAberta)
{
    if (ui::GridColumn* c = cxGrid1DBBandedTableView1->Column(QStringLiteral("NotaRemessa")))
        c->SetVisible(vRealizaApontamentoRetornoNotaRemessa == 1);
    if (RxMemoryData->IsEmpty())
        return;
    const auto situacao = Fonte().SituacaoIcms(RxMemoryData->FieldByName(u"IcmsDe").AsString());
    const bool reduz = situacao && situacao->tipoTributacao == 1 && situacao->tipoReducao != 0;
    if (ui::GridColumn* c = cxGrid1DBBandedTableView1->Column(QStringLiteral("ReducaoIcms")))
        c->SetVisible(reduz);
    // A taxed situation without a base reduction carries no reduction into the row being grouped.
    const bool semReducao = situacao && situacao->tipoTributacao == 1 && situacao->tipoReducao == 0;
    if (semReducao && RxMemoryDataAux->Editing()) {
        if (!RxMemoryData->Editing())
            RxMemoryData->Edit();
        RxMemoryData->FieldByName(u"ReducaoIcms").SetAsFloat(0);
        RxMemoryDataAux->FieldByName(u"ReducaoIcms").SetAsFloat(0);
    }
    if (categoriaAberta && !q_CategoriaEntrada->IsEmpty()) {
        limpaDadosCategoria();
        aplicaOpcoesCategoria();
    }
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::MostraBandasEDistribuicaoDaCategoria()
{
    const bool reforma = [&] {
        const QVariant inicio = core::LeConfiguracao(QStringLiteral("INICIO_REFORMA_TRIBUTARIA"));
        return !inicio.isNull() && edt_DataEmi->Date().isValid() && edt_DataEmi->Date() >= inicio.toDateTime().date();
    }();
    const bool mostra = reforma && FlagCategoria(u"DEVOLUCAO") == 0;
    for (const char* banda : {"IBSCBS", "IBSUF", "IBSMun", "CBS"})
        cxGrid1DBBandedTableView1->SetBandVisible(QString::fromLatin1(banda), mostra);
    // A trip-expense line is completed in its editor, not in the grid.
    const bool viagem = FlagCategoria(u"UTILIZA_DESPESA_VIAGEM") == 1;
    for (const char* coluna : {"CodigoContaContabil", "CodigoObjetoCusto", "Valor"})
        if (ui::GridColumn* c = cxGridDBDistribuicaoFinanceira->Column(QString::fromLatin1(coluna)))
            c->SetReadOnly(viagem);
}

// ---- the mapping -----------------------------------------------------------------------

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::buscaDeParaCategoria()
{
    const double categoria = core::TextoParaValor(edt_CategoriaEntrada->Text(), 0);
    linhaInterrompida_ = 0;
    regraFalhou_ = false;
    if (!(categoria > 0))
        return;
    old_Categoria = categoria;
    // Every mapping reads what the database holds now.
    fonte_.reset();
    camposIbsCbs_ = {};

    ChavesDocumento chaves;
    const auto acrescenta = [](QStringList& lista, const std::string& valor) {
        if (!valor.empty())
            lista << Q(valor);
    };
    for (const ItemDocumento& item : lido_.itens) {
        acrescenta(chaves.produtos, item.cProd);
        acrescenta(chaves.cfops, item.CFOP);
        acrescenta(chaves.cstsIcms, item.icms.codigo);
        chaves.cstsIpi << TresCaracteres(Q(item.ipi.codigo).remove(u'.')).rightJustified(3, u'0');
        acrescenta(chaves.cstsPisCofins, item.cofins.codigo);
    }
    for (const char* coluna : {"cClassTrib", "IBSCBS_cClassTrib"})
        if (lido_.ibsCbsItens.Coluna(coluna) >= 0)
            for (std::size_t i = 0; i < lido_.ibsCbsItens.linhas.size(); ++i)
                acrescenta(chaves.classificacoes, lido_.ibsCbsItens.Valor(i, coluna));
    FonteMapeamento& fonte = Fonte();
    fonte.Prepara(chaves, UF, UfDestinoRegra());

    // The reform's switches, read once for every row of this mapping.
    tributacaoMapeamento_ =
        TributacaoIbsCbs(edt_DataEmi->Date(), core::LeConfiguracao(QStringLiteral("INICIO_REFORMA_TRIBUTARIA")),
                         devolucaoCategoria_, core::LeConfiguracao(QStringLiteral("INICIO_VIGOR_REF_TRIBUTARIA")));
    vTributacaoIBSCBS = tributacaoMapeamento_;
    if (tributacaoMapeamento_) {
        if (lido_.tipo == TipoDocumento::NFe && !MemIBSCBS->Active())
            PreencheIbsCbsItens(*MemIBSCBS, lido_.ibsCbsItens);
        if (lido_.tipo == TipoDocumento::CTe)
            AcrescentaIbsCbs(*MemIBSCBS_Cte, lido_.ibsCbsCTe);
    }

    mapeando_ = true;
    const auto fim = qScopeGuard([this] { mapeando_ = false; });
    RxMemoryData->DisableControls();
    const auto reativa = qScopeGuard([this] { RxMemoryData->EnableControls(); });
    if (vTipoDocumentoXML == u"NFe") {
        if (quantidadeEstoquePelaCategoria_)
            calcula_qtd = core::BuscaCampo(QStringLiteral("VORNA_MAT.CATEGORIA_NOTA_ENTRADA"),
                                           QStringLiteral("INFORMAR_QTDE_AUX_MOV_ESTOQUE"),
                                           QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA"), {},
                                           qlonglong(categoria))
                              .toDouble();
        for (std::size_t i = 0; i < lido_.itens.size(); ++i) {
            linhaInterrompida_ = int(i) + 1;
            MapeiaItemNFe(i);
        }
    } else {
        linhaInterrompida_ = 1;
        MapeiaFreteCTe();
    }
    linhaInterrompida_ = 0;
    RxMemoryData->First();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::CarregaIbsCbsDaLinha(int item)
{
    CarregaIbsCbsItem(*RxMemoryData, lido_.tipo, tributacaoMapeamento_, *MemIBSCBS, item, *MemIBSCBS_Cte,
                      [this](const QString& classificacao) { return Fonte().IdClassificacaoTributaria(classificacao); },
                      &camposIbsCbs_);
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::ComRegras(const QString& imposto, const std::function<void()>& passo)
{
    const QString prefixo = QStringLiteral("Ocorreu um erro ao buscar as Regras de Impostos de ") + imposto +
                            QStringLiteral(": ") + CR;
    if (!RegraFalhaSegueMapeando()) {
        // The failure reaches the caller with the tax named in front.
        try {
            passo();
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            throw std::runtime_error((prefixo + QString::fromUtf8(e.what())).toStdString());
        }
        return;
    }
    // Each failure is told and the next step runs; the import is closed
    // unsaved once the rows are built, so no half-mapped invoice is written.
    QString motivo;
    try {
        passo();
        return;
    } catch (const RegraAusente& e) {
        prompts_->Ask({.text = QString::fromUtf8(e.what()), .icon = ui::mtWarning});
        motivo = QString::fromUtf8(EAbort().what());
    } catch (const std::exception& e) {
        motivo = QString::fromUtf8(e.what());
    }
    regraFalhou_ = true;
    prompts_->Ask({.text = prefixo + motivo, .icon = ui::mtError});
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::AplicaRegraIcms(bool copiaRetidos)
{
    data::MemTable& t = *RxMemoryData;
    ComRegras(QStringLiteral("ICMS"), [&] {
        const TRetornaRegra regra = Fonte().RegraIcms(UF, UfDestinoRegra(), NaturezaEstabelecimento, Enquadramento(),
                                                      IdClassificacaoFiscal, DataEntrada());
        if (!RegraEncontrada(regra))
            SemRegra(QStringLiteral("Não foi encontrado uma Regra de impostos de ICMS para entrada desse produto: ") + CR +
                  QStringLiteral(" Produto: ") + CampoItem(t, u"ProdutoPara").AsString() + QStringLiteral(" - ") +
                  CampoItem(t, u"ProdutoDescricao").AsString() + CR + QStringLiteral(" Categoria: ") +
                  edt_CategoriaEntrada->Text() + QStringLiteral(" - ") + descricaoCategoria_ + CR +
                  QStringLiteral(" UF Origem: ") + UF + CR + QStringLiteral(" UF Destino: ") + UfEmpresa + CR +
                  QStringLiteral(" Natureza: ") + QString::number(NaturezaEstabelecimento) + CR +
                  QStringLiteral(" Enquadramento: ") + EnquadramentoDescricao() + CR + QStringLiteral(" Data Entrada: ") +
                  edt_Data->Date().toString(QStringLiteral("dd/MM/yyyy")));
        CampoItem(t, u"id_parametro_imp_ent_ICMS").SetAsFloat(NumeroRegra(regra, pos_icms::Id));
        CampoItem(t, u"CfopPara").SetAsString(TextoRegra(regra, pos_icms::Cfop));
        CampoItem(t, u"IcmsPara").SetAsString(TextoRegra(regra, pos_icms::Cst));
        CampoItem(t, u"AliquotaIcms").SetAsFloat(NumeroRegra(regra, pos_icms::Aliquota));
        CampoItem(t, u"ReducaoIcms").SetAsFloat(NumeroRegra(regra, pos_icms::Reducao));
        const QVariant formato = ElementoRegra(regra, pos_icms::FormatoStRetido);
        CampoItem(t, u"FORMATO_ICMS_ST_RETIDO").SetValue(formato.isNull() ? QVariant() : QVariant(formato.toDouble()));
    });
    if (!copiaRetidos)
        return;
    CopiaRetidos([&](const char16_t* nome) -> data::Field& { return CampoItem(t, nome); }, itemAtual_.icms);
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::AplicaRegraIpi()
{
    data::MemTable& t = *RxMemoryData;
    ComRegras(QStringLiteral("IPI"), [&] {
        const TRetornaRegra regra = Fonte().RegraIpi(IdClassificacaoFiscal, int(IdEntidade), DataEntrada());
        if (!RegraEncontrada(regra))
            SemRegra(QStringLiteral("Não foi encontrado uma Regra de impostos de IPI para entrada desse produto: ") + CR +
                  QStringLiteral(" Produto: ") + CampoItem(t, u"ProdutoPara").AsString() + QStringLiteral(" - ") +
                  CampoItem(t, u"ProdutoDescricao").AsString() + CR + QStringLiteral(" Categoria: ") +
                  edt_CategoriaEntrada->Text() + QStringLiteral(" - ") + descricaoCategoria_ + CR +
                  QStringLiteral(" Fornecedor: ") + QString::number(IdEntidade, 'g', 15) + QStringLiteral(" - ") +
                  L_Remetente->Caption() + CR + QStringLiteral(" Data Entrada: ") + edt_Data->Date().toString(QStringLiteral("dd/MM/yyyy")) + CR +
                  QStringLiteral("Classificação Fiscal: ") + QString::number(IdClassificacaoFiscal));
        CampoItem(t, u"id_parametro_imp_ent_IPI").SetAsFloat(NumeroRegra(regra, pos_ipi::Id));
        CampoItem(t, u"IpiPara").SetAsString(TextoRegra(regra, pos_ipi::Cst));
        CampoItem(t, u"AliquotaIPI").SetAsFloat(NumeroRegra(regra, pos_ipi::Aliquota));
    });
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::AplicaRegraPisCofins()
{
    data::MemTable& t = *RxMemoryData;
    ComRegras(QStringLiteral("PISCOFINS"), [&] {
        const TRetornaRegra regra =
            Fonte().RegraPisCofins(IdClassificacaoFiscal, Enquadramento(), int(IdEntidade), DataEntrada());
        if (!RegraEncontrada(regra))
            SemRegra(QStringLiteral("Não foi encontrado uma Regra de impostos de PISCOFINS para entrada desse produto: ") +
                  CR + QStringLiteral(" Produto: ") + CampoItem(t, u"ProdutoPara").AsString() + QStringLiteral(" - ") +
                  CampoItem(t, u"ProdutoDescricao").AsString() + CR + QStringLiteral(" Categoria: ") +
                  edt_CategoriaEntrada->Text() + QStringLiteral(" - ") + descricaoCategoria_ + CR +
                  QStringLiteral(" UF Origem: ") + UF + CR + QStringLiteral(" UF Destino: ") + UfEmpresa + CR +
                  QStringLiteral(" Natureza: ") + QString::number(NaturezaEstabelecimento) + CR +
                  QStringLiteral(" Enquadramento: ") + EnquadramentoDescricao());
        CampoItem(t, u"id_parametro_imp_ent_PISCOFINS").SetAsFloat(NumeroRegra(regra, pos_pis_cofins::Id));
        CampoItem(t, u"CofinsPara").SetAsString(TextoRegra(regra, pos_pis_cofins::Cst));
        CampoItem(t, u"AliquotaPis").SetAsFloat(NumeroRegra(regra, pos_pis_cofins::AliquotaPis));
        CampoItem(t, u"AliquotaCofins").SetAsFloat(NumeroRegra(regra, pos_pis_cofins::AliquotaCofins));
    });
    btnVisualizaRegrasImpostos->SetVisible(true);
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::MapeiaItemNFe(std::size_t indice)
{
    const ItemDocumento& item = lido_.itens[indice];
    itemAtual_ = item;
    data::MemTable& t = *RxMemoryData;
    const auto campo = [&](const char16_t* nome) -> data::Field& { return CampoItem(t, nome); };

    PreencheValoresDoItem(item, indice);
    const std::optional<MaterialFornecedor> produto = ProdutoDoFornecedor(item);
    const std::optional<QString> cfopAprendido = Fonte().CfopAprendido(Q(item.CFOP));
    MapeiaIcmsDoItem(item, cfopAprendido);
    MapeiaIpiDoItem(item, produto, cfopAprendido);
    MapeiaPisCofinsDoItem(item);
    if (vImpostoEntradaAutomatico)
        CopiaCobradoNoDocumento(campo, item);
    else
        CopiaImpostosDoDocumento(item);
    CarregaIbsCbsDaLinha(int(indice));
    t.Post();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::PreencheValoresDoItem(const ItemDocumento& item, std::size_t indice)
{
    data::MemTable& t = *RxMemoryData;
    const auto campo = [&](const char16_t* nome) -> data::Field& { return CampoItem(t, nome); };
    t.Append();
    CampoItem(t, u"ProdutoDe").SetAsString(Q(item.cProd));
    CampoItem(t, u"ProdutoDescricao").SetAsString(Q(item.xProd));
    bool temNumero = false;
    const int nItem = Q(item.nItem).toInt(&temNumero);
    CampoItem(t, u"id_item").SetAsInteger(!item.nItem.empty() && temNumero ? nItem : int(indice) + 1);
    CopiaSePresente(campo(u"ProdutoQtde"), item.qCom);
    CampoItem(t, u"UnidadeMedida").SetAsString(Q(item.uCom));
    CopiaSePresente(campo(u"ProdutoUnitario"), item.vUnCom);
    const Decimal valor = item.vProd.empty() ? Decimal() : NumeroDocumento(item.vProd);
    CampoItem(t, u"ProdutoValor").SetAsFloat(valor.ToDouble());
    CopiaSePresente(campo(u"ValorFrete"), item.vFrete);
    CopiaSePresente(campo(u"DescontoItem"), item.vDesc);
    CopiaSePresente(campo(u"DespesasAcessorias"), item.vOutro);
    Decimal liquido = valor;
    if (!item.vDesc.empty() && NumeroDocumento(item.vDesc) > Decimal())
        liquido = liquido - NumeroDocumento(item.vDesc);
    if (!item.vOutro.empty() && NumeroDocumento(item.vOutro) > Decimal())
        liquido = liquido + NumeroDocumento(item.vOutro);
    CampoItem(t, u"ProdutoValorLiquido").SetAsFloat(liquido.ToDouble());
    CampoItem(t, u"CfopDe").SetAsString(Q(item.CFOP));
}

std::optional<MaterialFornecedor> TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::ProdutoDoFornecedor(const ItemDocumento& item)
{
    data::MemTable& t = *RxMemoryData;
    const std::optional<MaterialFornecedor> produto = Fonte().MaterialDoFornecedor(Q(item.cProd));
    if (produto) {
        IdClassificacaoFiscal = produto->idClassificacaoFiscal;
        CampoItem(t, u"ProdutoPara").SetAsString(produto->codigoMaterial);
        if (!t.Editing())
            t.Edit();
    } else {
        IdClassificacaoFiscal = 0;
        for (const char16_t* campo : {u"ProdutoPara", u"DescricaoProdutoPara", u"CodigoAlmoxarifado", u"AplicacaoDireta"})
            t.FieldByName(campo).Clear();
    }
    return produto;
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::MapeiaIcmsDoItem(const ItemDocumento& item,
                                                                const std::optional<QString>& cfopAprendido)
{
    data::MemTable& t = *RxMemoryData;
    const QString cstIcms = Q(item.icms.codigo);
    CampoItem(t, u"IcmsDe").SetAsString(SemMenosUm(cstIcms));
    if (vImpostoEntradaAutomatico) {
        AplicaRegraIcms(true);
    } else {
        CampoItem(t, u"CfopPara").SetAsString(cfopAprendido.value_or(QString()));
        CampoItem(t, u"IcmsPara").SetAsString(Fonte().IcmsAprendido(cstIcms).value_or(QString()));
    }
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::MapeiaIpiDoItem(const ItemDocumento& item,
                                                               const std::optional<MaterialFornecedor>& produto,
                                                               const std::optional<QString>& cfopAprendido)
{
    data::MemTable& t = *RxMemoryData;
    const QString cstIpi = Q(item.ipi.codigo);
    CampoItem(t, u"IpiDe").SetAsString(SemMenosUm(cstIpi));
    if (vImpostoEntradaAutomatico) {
        AplicaRegraIpi();
        return;
    }
    FonteMapeamento& fonte = Fonte();
    QString ipiPara = fonte.IpiAprendido(TresCaracteres(QString(cstIpi).remove(u'.')).rightJustified(3, u'0'))
                          .value_or(QString());
    if (cstIpi.isEmpty() && produto) {
        if (const std::optional<QString> anterior =
                fonte.UltimoIpi(produto->codigoFornecedor, produto->codigoMaterial, cfopAprendido.value_or(QStringLiteral("0"))))
            ipiPara = *anterior;
    }
    CampoItem(t, u"IpiPara").SetAsString(ipiPara);
}

// COFINS, then PIS: the row shows the PIS situation as its "De" code.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::MapeiaPisCofinsDoItem(const ItemDocumento& item)
{
    data::MemTable& t = *RxMemoryData;
    const auto campo = [&](const char16_t* nome) -> data::Field& { return CampoItem(t, nome); };
    const QString cstCofins = Q(item.cofins.codigo);
    CampoItem(t, u"CofinsDe").SetAsString(SemMenosUm(cstCofins));
    CampoItem(t, u"CofinsDe").SetAsString(SemMenosUm(Q(item.pis.codigo)));
    if (vImpostoEntradaAutomatico) {
        AplicaRegraPisCofins();
        return;
    }
    CopiaSePresente(campo(u"AliquotaCofins"), item.cofins.Aliquota);
    CopiaSePresente(campo(u"BaseCalculoCofins"), item.cofins.Base);
    CopiaSePresente(campo(u"ValorCofins"), item.cofins.Valor);
    CopiaSePresente(campo(u"AliquotaPis"), item.pis.Aliquota);
    CopiaSePresente(campo(u"BaseCalculoPIS"), item.pis.Base);
    CopiaSePresente(campo(u"ValorPIS"), item.pis.Valor);
    if (const std::optional<PisCofinsAprendido> aprendido = Fonte().PisCofinsDoCst(cstCofins)) {
        const auto padrao = [&](double aliquota, const char16_t* campoAliquota, const char16_t* campoBase,
                                const char16_t* campoValor) {
            if (!(aliquota > 0))
                return;
            t.FieldByName(campoAliquota).SetAsFloat(aliquota);
            if (t.FieldByName(campoBase).AsFloat() == 0)
                t.FieldByName(campoBase).SetAsFloat(CampoItem(t, u"ProdutoValorLiquido").AsFloat());
            t.FieldByName(campoValor)
                .SetAsDecimal((t.FieldByName(campoBase).AsDecimal() * Decimal::FromDouble(aliquota) / Decimal(100))
                                  .Round(2, RoundingMode::HalfEven));
            permiteAlterarAliqPISCOFINS = true;
        };
        padrao(aprendido->aliquotaPis, u"AliquotaPis", u"BaseCalculoPIS", u"ValorPIS");
        padrao(aprendido->aliquotaCofins, u"AliquotaCofins", u"BaseCalculoCofins", u"ValorCofins");
        CampoItem(t, u"CofinsPara").SetAsString(aprendido->para);
    } else {
        CampoItem(t, u"CofinsPara").SetAsString(QString());
    }
}

// Learned codes keep the document's own tax values.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::CopiaImpostosDoDocumento(const ItemDocumento& item)
{
    data::MemTable& t = *RxMemoryData;
    const auto campo = [&](const char16_t* nome) -> data::Field& { return CampoItem(t, nome); };
    CopiaIcms(campo, item.icms);
    CopiaSePresente(campo(u"ReducaoIcms"), item.icms.AliquotaICMSReducao);
    CopiaSePresente(campo(u"AliquotaIPI"), item.ipi.Aliquota);
    CopiaSePresente(campo(u"BaseCalculoIPI"), item.ipi.Base);
    CopiaRetidos(campo, item.icms);
    if (!item.icms.ValorICMSST.empty() && item.icms.ValorICMSST != "0")
        CampoItem(t, u"FORMATO_ICMS_ST_RETIDO").SetAsFloat(1);
    else
        CampoItem(t, u"FORMATO_ICMS_ST_RETIDO").Clear();
    if (!item.ipi.Valor.empty()) {
        const Decimal ipi = NumeroDocumento(item.ipi.Valor);
        CampoItem(t, u"ValorIPI").SetAsDecimal(ipi);
        if (!mapeamentoAnterior_)
            CampoItem(t, u"ProdutoValorLiquido").SetAsDecimal(CampoItem(t, u"ProdutoValorLiquido").AsDecimal() + ipi);
        if (!mapeamentoAnterior_ && CampoItem(t, u"BaseCalculoPIS").AsFloat() != 0)
            CampoItem(t, u"BaseCalculoPIS").SetAsDecimal(CampoItem(t, u"BaseCalculoPIS").AsDecimal() + ipi);
    }
    btnVisualizaRegrasImpostos->SetVisible(false);
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::MapeiaFreteCTe()
{
    // The earlier layouts' forms make a row per freight component; the
    // current one, and a CT-e without components, one "FRETE" row of the
    // whole service.
    if (lido_.componentes.empty()) {
        MapeiaLinhaFrete(0, QStringLiteral("FRETE"), NumeroDocumento(lido_.valorServico));
        return;
    }
    for (std::size_t i = 0; i < lido_.componentes.size(); ++i) {
        linhaInterrompida_ = int(i) + 1;
        MapeiaLinhaFrete(int(i), Q(lido_.componentes[i].xNome), NumeroDocumento(lido_.componentes[i].vComp));
    }
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::MapeiaLinhaFrete(int indice, const QString& nome, const Decimal& valor)
{
    data::MemTable& t = *RxMemoryData;
    FonteMapeamento& fonte = Fonte();
    const bool automatico = vImpostoEntradaAutomatico;
    const auto campo = [&](const char16_t* nome) -> data::Field& { return CampoItem(t, nome); };
    itemAtual_ = ItemDocumento{};
    itemAtual_.icms = lido_.icmsCTe;

    t.Append();
    CampoItem(t, u"ProdutoDe").Clear();
    CampoItem(t, u"id_item").SetAsInteger(indice);
    CampoItem(t, u"ProdutoDescricao").SetAsString(nome);
    CampoItem(t, u"ProdutoUnitario").SetAsDecimal(valor);
    CampoItem(t, u"ProdutoValor").SetAsDecimal(valor);
    CampoItem(t, u"ProdutoValorLiquido").SetAsDecimal(valor);
    const std::optional<ParametroCte> parametro = fonte.ParametroDaLinha(nome.toUpper());
    CampoItem(t, u"ProdutoQtde").SetAsFloat(1);
    if (parametro) {
        IdClassificacaoFiscal = parametro->idClassificacaoFiscal;
        CampoItem(t, u"UnidadeMedida").SetAsString(parametro->unidade);
        CampoItem(t, u"ProdutoPara").SetAsString(parametro->codigoMaterial);
        if (!t.Editing())
            t.Edit();
        CampoItem(t, u"DescricaoProdutoPara").SetAsString(parametro->descricao);
    } else {
        IdClassificacaoFiscal = 0;
        for (const char16_t* campo : {u"UnidadeMedida", u"ProdutoPara", u"DescricaoProdutoPara", u"AplicacaoDireta"})
            t.FieldByName(campo).Clear();
    }
    const QString cfopDe = Q(lido_.cfopCTe);
    CampoItem(t, u"CfopDe").SetAsString(cfopDe);
    const std::optional<QString> cfopAprendido = fonte.CfopAprendido(cfopDe);
    const QString cstIcms = Q(lido_.icmsCTe.codigo);
    CampoItem(t, u"IcmsDe").SetAsString(SemMenosUm(cstIcms));
    const std::optional<QString> icmsAprendido = fonte.IcmsAprendido(cstIcms);
    std::optional<QString> ipiAprendido;
    if (!parametro) {
        const QString ipiDe = mapeamentoAnterior_ ? QStringLiteral("053") : QString();
        CampoItem(t, u"IpiDe").SetAsString(ipiDe);
        ipiAprendido = fonte.IpiAprendido(mapeamentoAnterior_ ? ipiDe : QStringLiteral("000"));
    }

    if (automatico) {
        AplicaRegraIcms(false);
        AplicaRegraIpi();
        AplicaRegraPisCofins();
        if (!parametro)
            for (const char16_t* campo : {u"BaseCalculoCofins", u"ValorCofins", u"BaseCalculoPIS", u"ValorPIS"})
                t.FieldByName(campo).SetAsFloat(0);
    } else if (parametro) {
        CampoItem(t, u"IcmsPara").SetAsString(parametro->cstIcms);
        CampoItem(t, u"IpiPara").SetAsString(parametro->cstIpi);
        CampoItem(t, u"CofinsPara").SetAsString(parametro->cstPisCofins);
        CampoItem(t, u"AliquotaIPI").SetAsFloat(parametro->aliquotaIpi);
        CampoItem(t, u"AliquotaPis").SetAsFloat(parametro->aliquotaPis);
        CampoItem(t, u"AliquotaCofins").SetAsFloat(parametro->aliquotaCofins);
        CampoItem(t, u"AliquotaIcms").SetAsFloat(parametro->aliquotaIcms);
        CampoItem(t, u"CfopPara").SetAsString(cfopAprendido.value_or(QString()));
        if (icmsAprendido)
            CampoItem(t, u"IcmsPara").SetAsString(*icmsAprendido);
        btnVisualizaRegrasImpostos->SetVisible(false);
    } else {
        CampoItem(t, u"CfopPara").SetAsString(cfopAprendido.value_or(QString()));
        CampoItem(t, u"IcmsPara").SetAsString(icmsAprendido.value_or(QString()));
        if (ipiAprendido)
            CampoItem(t, u"IpiPara").SetAsString(*ipiAprendido);
        CampoItem(t, u"CofinsDe").SetAsString(QString());
        CampoItem(t, u"CofinsPara").SetAsString(QString());
        for (const char16_t* campo : {u"AliquotaPis", u"AliquotaCofins", u"BaseCalculoPIS", u"BaseCalculoCofins",
                                      u"ValorPIS", u"ValorCofins", u"AliquotaIPI", u"BaseCalculoIPI", u"ValorIPI"})
            t.FieldByName(campo).SetAsFloat(0);
        btnVisualizaRegrasImpostos->SetVisible(false);
    }
    // Whichever road chose the codes, the ICMS the carrier charged is the
    // CT-e's: under the automatic entry taxes too, as for an NF-e's items.
    CopiaIcmsCTe(campo, lido_.icmsCTe);
    if (!parametro) {
        for (const char16_t* campo : {u"ValorFrete", u"DescontoItem", u"DespesasAcessorias"})
            t.FieldByName(campo).SetAsFloat(0);
        CampoItem(t, u"UnidadeMedida").Clear();
    }
    CarregaIbsCbsDaLinha(0);
    t.Post();
}

} // namespace ne::xml_import
