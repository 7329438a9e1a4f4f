// The producer-invoice page of the referenced documents: a producer invoice
// typed by hand, of a rancher and one of the rancher's rural properties; and
// what a page change forgets.
#include "forms/form_building.h"
#include "entry_invoice/detail/documentos_referenciados_dialogo.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/record/consulta.h"

#include "forms/pesquisa_global.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

namespace ne::entry_invoice {

namespace {

// The entity type of the ranchers.
constexpr int kTipoEntidadePecuarista = 5;

// Model codes of the producer invoices and the species each is typed as.
constexpr int kModeloNFe = 5, kModeloNF = 6, kModeloGTA = 7;

[[noreturn]] void Informa(const QString& mensagem, ui::Control* campo)
{
    ui::MessageDlg(mensagem, ui::mtInformation, ui::mbOK);
    if (campo->CanFocus())
        campo->SetFocus();
    ne::Abort();
}

} // namespace

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::MontaPaginaNotaProdutor(data::DataSource* linhas)
{
    Q_modeloDocumentoFiscal = forms::NovaConsulta(
        this, QStringLiteral("Q_modeloDocumentoFiscal"),
        QStringLiteral("SELECT 1 CODIGO, '1B - Nota Fiscal Avulsa' DESCRICAO FROM DUAL UNION ALL "
                       "SELECT 4, '04 - Nota Fiscal de Produtor' FROM DUAL UNION ALL "
                       "SELECT 5, '55 - Nota Fiscal Eletrônica' FROM DUAL UNION ALL "
                       "SELECT 6, '01 - Nota Fiscal Modelo 1' FROM DUAL UNION ALL "
                       "SELECT 7, 'GTA - Guia Trânsito Animal' FROM DUAL ORDER BY 1"));
    auto* lbModelo = new ui::Label(TabNP, QStringLiteral("lbDBLookupComboBox1"), QStringLiteral("Modelo Documento Fiscal"));
    lbModelo->SetBounds(8, 4, 220, 16);
    DBLookupComboBox1 = new ui::DBLookupComboBox(TabNP, QStringLiteral("DBLookupComboBox1"), linhas,
                                                 QStringLiteral("NP_MODELO_DOCUMENTO_FISCAL"));
    DBLookupComboBox1->SetBounds(8, 20, 220, 22);
    DBLookupComboBox1->SetListSource(forms::FonteDe(this, Q_modeloDocumentoFiscal), QStringLiteral("CODIGO"),
                                     QStringLiteral("DESCRICAO"));
    auto* lbEspecie = new ui::Label(TabNP, QStringLiteral("lbDBComboBox1"), QStringLiteral("Espécie"));
    lbEspecie->SetBounds(236, 4, 60, 16);
    DBComboBox1 = new ui::DBComboBox(TabNP, QStringLiteral("DBComboBox1"), linhas, QStringLiteral("ESPECIE"),
                                     {QStringLiteral("NF"), QStringLiteral("NFe"), QStringLiteral("NFP")});
    DBComboBox1->SetBounds(236, 20, 70, 22);
    forms::Habilita(DBComboBox1, false);
    DBEditNumeroNP = forms::CampoRotulado(TabNP, "DBEditNumeroNP", "Número", linhas, "NUMERO_DOCUMENTO", 314, 4, 90);
    DBEditNumeroNP->SetMaxLength(9);
    DBEditSerieNP = forms::CampoRotulado(TabNP, "DBEditSerieNP", "Série", linhas, "SERIE", 412, 4, 50);
    DBEditSerieNP->SetCharCase(ui::CharCase::Upper);
    DBEditPecuarista = forms::CampoRotulado(TabNP, "DBEditPecuarista", "Pecuarista", linhas, "CODIGO_ENTIDADE", 8, 46, 80);
    SpeedButton3 = new ui::SpeedButton(TabNP, QStringLiteral("SpeedButton3"), QStringLiteral("..."),
                                       QStringLiteral("Pesquisa Proprietários"));
    SpeedButton3->SetBounds(90, 62, 24, 22);
    auto* pecuarista = new ui::DBText(TabNP, QStringLiteral("txtPecuaristaNP"), linhas, QStringLiteral("CLIENTE_FORNECEDOR"));
    pecuarista->SetBounds(118, 64, 330, 18);
    DBEditPropriedade =
        forms::CampoRotulado(TabNP, "DBEditPropriedade", "Propriedade Rural", linhas, "NP_ID_PROPRIEDADE_RURAL", 8, 88, 120);
    SpeedButton12 = new ui::SpeedButton(TabNP, QStringLiteral("SpeedButton12"), QStringLiteral("..."),
                                        QStringLiteral("Pesquisa Propriedades Rurais"));
    SpeedButton12->SetBounds(130, 104, 24, 22);
    auto* propriedade =
        new ui::DBText(TabNP, QStringLiteral("txtPropriedadeNP"), linhas, QStringLiteral("DESC_PROPRIEDADE_RURAL"));
    propriedade->SetBounds(158, 106, 300, 18);
    auto* lbEmissao = new ui::Label(TabNP, QStringLiteral("lbEmissaoNP"), QStringLiteral("Data Emissão"));
    lbEmissao->SetBounds(8, 130, 100, 16);
    DBDateEmissaoNP = new ui::DBDateEdit(TabNP, QStringLiteral("DBDateEmissaoNP"), linhas, QStringLiteral("DATA_EMISSAO"));
    DBDateEmissaoNP->SetBounds(8, 146, 100, 22);
    DBEditChaveNP = forms::CampoRotulado(TabNP, "DBEditChaveNP", "Chave de Acesso", linhas, "CHAVE_ACESSO", 116, 130, 340);

    forms::LigaF3(DBEditPecuarista, SpeedButton3);
    forms::LigaF3(DBEditPropriedade, SpeedButton12);
    DBLookupComboBox1->OnCloseUp = [this] { DBLookupComboBox1CloseUp(); };
    DBLookupComboBox1->OnExit = [this] { DBLookupComboBox1CloseUp(); };
    SpeedButton3->OnClick = [this] { SpeedButton3Click(); };
    DBEditPecuarista->OnEnter = [this] { vPecuaristaOld = MainTable->FieldByName(u"CODIGO_ENTIDADE").Value(); };
    DBEditPecuarista->OnExit = [this] { DBEditPecuaristaExit(); };
    SpeedButton12->OnClick = [this] { SpeedButton12Click(); };
    DBEditPropriedade->OnExit = [this] { DBEditPropriedadeExit(); };
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::DBLookupComboBox1CloseUp()
{
    data::Query& linha = *MainTable;
    if (!linha.Editing())
        return;
    const int modelo = linha.FieldByName(u"NP_MODELO_DOCUMENTO_FISCAL").AsInteger();
    const bool eletronica = modelo == kModeloNFe;
    if (!eletronica)
        linha.FieldByName(u"CHAVE_ACESSO").Clear();
    forms::Habilita(DBEditChaveNP, eletronica);
    linha.FieldByName(u"ESPECIE").SetValue(eletronica            ? QStringLiteral("NFe")
                                           : modelo == kModeloNF  ? QStringLiteral("NF")
                                           : modelo == kModeloGTA ? QStringLiteral("GTA")
                                                                  : QStringLiteral("NFP"));
    if (eletronica && DBEditChaveNP->CanFocus())
        DBEditChaveNP->SetFocus();
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::SpeedButton3Click()
{
    if (DBEditPecuarista->CanFocus())
        DBEditPecuarista->SetFocus();
    const QVariant codigo = forms::F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT E.CODIGO_ENTIDADE \"Entidade\", E.NOME \"Nome\", E.CPF_CNPJ \"CPF/CNPJ\" "
                       "FROM VORNA_VEN.ENTIDADE E JOIN VORNA_VEN.RELACIONAMENTO_ENTIDADE R ON R.ID_ENTIDADE = E.ID_ENTIDADE "
                       "JOIN VORNA_VEN.TIPO_ENTIDADE T ON T.ID_TIPO_ENTIDADE = R.ID_TIPO_ENTIDADE "
                       "WHERE T.CODIGO_TIPO_ENTIDADE = :TIPO_ENTIDADE ORDER BY E.NOME"),
        1, 2, 3, forms::pgWordSearch, forms::Nomeados({{"TIPO_ENTIDADE", kTipoEntidadePecuarista}}));
    // A cancelled lookup keeps the rancher typed.
    if (codigo.isNull())
        return;
    data::Query& linha = *MainTable;
    if (!linha.Editing())
        linha.Edit();
    linha.FieldByName(u"CODIGO_ENTIDADE").SetValue(codigo);
    DBEditPecuaristaExit();
}

QVariant TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::EntidadePecuarista() const
{
    const std::vector<QVariant> pecuarista = PrimeiraLinha(
        QStringLiteral("SELECT E.ID_ENTIDADE FROM VORNA_VEN.ENTIDADE E "
                       "JOIN VORNA_VEN.RELACIONAMENTO_ENTIDADE R ON R.ID_ENTIDADE = E.ID_ENTIDADE "
                       "JOIN VORNA_VEN.TIPO_ENTIDADE T ON T.ID_TIPO_ENTIDADE = R.ID_TIPO_ENTIDADE "
                       "WHERE T.CODIGO_TIPO_ENTIDADE = :TIPO AND E.CODIGO_ENTIDADE = :CODIGO"),
        {{"TIPO", kTipoEntidadePecuarista}, {"CODIGO", MainTable->FieldByName(u"CODIGO_ENTIDADE").AsFloat()}});
    return pecuarista.empty() ? QVariant() : pecuarista.front();
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::DBEditPecuaristaExit()
{
    data::Query& linha = *MainTable;
    if (!linha.Editing())
        return;
    if (linha.FieldByName(u"CODIGO_ENTIDADE").AsFloat() == 0) {
        linha.FieldByName(u"CLIENTE_FORNECEDOR").Clear();
        return;
    }
    const QVariant entidade = EntidadePecuarista();
    if (entidade.isNull()) {
        linha.FieldByName(u"CLIENTE_FORNECEDOR").Clear();
        Informa(QStringLiteral("O Código selecionado não é um pecuarista válido! "), DBEditPecuarista);
    }
    linha.FieldByName(u"CLIENTE_FORNECEDOR")
        .SetValue(Escalar(QStringLiteral("SELECT E.NOME FROM VORNA_VEN.ENTIDADE E WHERE E.ID_ENTIDADE = :ENTIDADE"),
                          {{"ENTIDADE", entidade}}));
    if (linha.State() != data::dsInsert ||
        linha.FieldByName(u"CODIGO_ENTIDADE").AsFloat() == vPecuaristaOld.toDouble())
        return;
    // Most ranchers sell from one property: the first is proposed.
    const std::vector<QVariant> propriedade =
        PrimeiraLinha(QStringLiteral("SELECT P.ID_PROPRIEDADE_RURAL, P.DESCRICAO FROM VORNA_PEC.PROPRIEDADE_RURAL P "
                                     "WHERE P.ID_ENTIDADE = :ENTIDADE ORDER BY P.ID_PROPRIEDADE_RURAL"),
                      {{"ENTIDADE", entidade}});
    if (propriedade.empty()) {
        for (const char16_t* c : {u"CLIENTE_FORNECEDOR", u"DESC_PROPRIEDADE_RURAL", u"NP_ID_PROPRIEDADE_RURAL"})
            linha.FieldByName(c).Clear();
        Informa(QStringLiteral("Não existe Propriedade Rural cadastrada para o Pecuarista! "), DBEditPecuarista);
    }
    linha.FieldByName(u"NP_ID_PROPRIEDADE_RURAL").SetValue(propriedade[0]);
    linha.FieldByName(u"DESC_PROPRIEDADE_RURAL").SetValue(propriedade[1]);
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::SpeedButton12Click()
{
    if (DBEditPropriedade->CanFocus())
        DBEditPropriedade->SetFocus();
    const QVariant entidade = EntidadePecuarista();
    const QVariant propriedade = forms::F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT P.ID_PROPRIEDADE_RURAL \"Propriedade Rural\", P.INSCRICAO_PRODUTOR \"Inscrição Produtor\", "
                       "P.CEP \"Cep\", P.CNPJ_PROPRIEDADE \"CNPJ\", P.ENDERECO || ' ' || P.NUMERO \"Endereço\", "
                       "P.TELEFONE \"Telefone\" FROM VORNA_PEC.PROPRIEDADE_RURAL P WHERE P.ID_ENTIDADE = :ENTIDADE"),
        1, 2, 3, forms::pgWordSearch, ValoresDasCondicoes({{"ENTIDADE", entidade.toDouble()}}));
    if (propriedade.isNull())
        return;
    data::Query& linha = *MainTable;
    if (!linha.Editing())
        linha.Edit();
    linha.FieldByName(u"NP_ID_PROPRIEDADE_RURAL").SetValue(propriedade);
    DBEditPropriedadeExit();
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::DBEditPropriedadeExit()
{
    data::Query& linha = *MainTable;
    if (!linha.Editing() || linha.FieldByName(u"NP_ID_PROPRIEDADE_RURAL").IsNull())
        return;
    // Only a property of the row's rancher is named; the post check refuses the others.
    linha.FieldByName(u"DESC_PROPRIEDADE_RURAL")
        .SetValue(Escalar(QStringLiteral("SELECT P.DESCRICAO FROM VORNA_PEC.PROPRIEDADE_RURAL P "
                                         "WHERE P.ID_PROPRIEDADE_RURAL = :PROPRIEDADE AND P.ID_ENTIDADE = :ENTIDADE"),
                          {{"PROPRIEDADE", linha.FieldByName(u"NP_ID_PROPRIEDADE_RURAL").AsFloat()},
                           {"ENTIDADE", EntidadePecuarista()}}));
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::limparCampos()
{
    data::Query& linha = *MainTable;
    if (mostrando_ || !linha.Editing())
        return;
    for (const char16_t* c : {u"ID_NOTA_FISCAL_PRODUTOR", u"NUMERO_DOCUMENTO", u"SEQUENCIAL_ROMANEIO", u"CODIGO_FORNECEDOR",
                              u"SERIE", u"CHAVE_ACESSO", u"ESPECIE", u"ID_RECEBIMENTO_GADO", u"DESCRICAO_FORNECEDOR",
                              u"DESCRICAO_NOTA", u"VALOR_FRETE", u"CLIENTE_FORNECEDOR", u"DATA_ENTRADA", u"ID_CTE"})
        if (data::Field* campo = linha.FindField(c))
            campo->Clear();
    nota_entrada_relacionada = QVariant();
    nota_saida_relacionada = QVariant();
}

} // namespace ne::entry_invoice
