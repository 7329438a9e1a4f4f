/*
 * Edits one row of the documents an entry invoice refers to: another entry invoice, an exit
 * invoice or its load list, a cattle reception, a producer's invoice or a CT-e, with one tab page
 * per kind. FormShow picks the pages from the invoice's kind and the row's state. On most pages a
 * search button writes the chosen key into the row and then runs the field's own exit handler, so
 * a searched value and a typed one are completed from the database by the same code. The pages are
 * bound to the same row, and nota_entrada_relacionada and nota_saida_relacionada hold the key of
 * the invoice found beside it. The text remembered on entering a field lets its exit tell a real
 * change from a mere pass through it.
 */
#include "entry_invoice/detail/documentos_referenciados_dialogo.h"

#include "entry_invoice/detail/detalhes_nota.h"
#include "forms/form_building.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/record/consulta.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "forms/pesquisa_global.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include <QScopeGuard>

namespace ne::entry_invoice {

namespace {

// A load list the supplier drove as a carrier, or one holding an exit
// invoice to the supplier (its entity as the client's, or its code as the
// client code). `fornecedor` is the supplier as the statement takes it.
QString RomaneioDoFornecedor(const QString& fornecedor)
{
    // The fragment reads the load list through the alias R, so the statement around it must select
    // from ROMANEIO as R. The argument is a placeholder name and not a value; arg() puts it in all
    // three places of %1, and each caller binds the name it passed.
    return QStringLiteral(
               "(R.SEQUENCIAL_TRANSPORTADORA IN (SELECT T.SEQUENCIAL_TRANSPORTADORA FROM VORNA_VEN.TRANSPORTADORA T "
               "JOIN VORNA_MAT.FORNECEDOR FT ON FT.ID_ENTIDADE = T.ID_ENTIDADE WHERE FT.CODIGO_FORNECEDOR = %1) "
               "OR EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_SAIDA SR LEFT JOIN VORNA_FIN.CLIENTE CR "
               "ON CR.CODIGO_CLIENTE = SR.CODIGO_CLIENTE WHERE SR.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO "
               "AND (SR.CODIGO_CLIENTE = %1 OR CR.ID_ENTIDADE = (SELECT FE.ID_ENTIDADE FROM VORNA_MAT.FORNECEDOR FE "
               "WHERE FE.CODIGO_FORNECEDOR = %1))))")
        .arg(fornecedor);
}

// Reads the field's position, so the field must have its bounds before this is called. A field at
// 8 with width 140 gets its button at 8 + 140 + 2 = 150, on the same top.
ui::SpeedButton* BotaoPesquisa(QWidget* pai, const char* nome, ui::Control* campo)
{
    auto* b = new ui::SpeedButton(pai, QString::fromLatin1(nome), QStringLiteral("..."));
    b->SetBounds(campo->Left() + campo->Width() + 2, campo->Top(), 24, 22);
    forms::LigaF3(campo, b);
    return b;
}

// Shows a column of the row as text next to the fields that fill it. The handlers write the column
// and the text follows through the data source, so no handler touches these controls.
ui::DBText* Mostra(QWidget* pai, const char* nome, data::DataSource* linhas, const char* coluna, int x, int y,
                   int largura = 260)
{
    auto* t = new ui::DBText(pai, QString::fromLatin1(nome), linhas, QString::fromLatin1(coluna));
    t->SetBounds(x, y, largura, 22);
    return t;
}

// Does not return: Abort leaves the handler that called it. Whatever the caller must undo in the
// row has to be done before the call, as edt_romaneio_nsExit does when it clears the load list
// first.
[[noreturn]] void Recusa(const QString& mensagem, ui::Control* campo)
{
    ui::MessageDlg(mensagem, ui::mtError, ui::mbOK);
    if (campo->CanFocus())
        campo->SetFocus();
    ne::Abort();
}

} // namespace

// Builds every page on the single data source `linhas`, so fields of different pages can share a
// column: NUMERO_DOCUMENTO and SERIE appear on more than one. A write made for one page is
// therefore seen by the others. The handlers are attached at the end, once the controls they use
// exist.
TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo(
    TF_Nota_Entrada_Detalhe_Novo& nota, data::DataSource* linhas)
    : TF_DetailGrid5(&nota, QStringLiteral("F_Nota_entrada_Detalhe_Documento_Referenciados_Novo")), nota_(nota)
{
    SetCaption(QStringLiteral("Detalhes Documentos Relacionados"));
    resize(600, 300);
    pc_Notas = new ui::PageControl(this, QStringLiteral("pc_Notas"));
    pc_Notas->SetBounds(0, 40, 600, 260);

    ts_nota_entrada = new ui::TabSheet(pc_Notas, QStringLiteral("ts_nota_entrada"), QStringLiteral("Nota Entrada"));
    auto* lbCnpj = new ui::Label(ts_nota_entrada, QStringLiteral("lbedt_fornecedor_cliente_ne"), QStringLiteral("CNPJ"));
    lbCnpj->SetBounds(8, 4, 140, 16);
    // The CNPJ is a plain edit bound to no column. It only narrows the search for the invoice, so
    // FormShow has to empty it by hand and PreencheNotaEntrada has to fill it by hand.
    edt_fornecedor_cliente_ne = new ui::Edit(ts_nota_entrada, QStringLiteral("edt_fornecedor_cliente_ne"));
    edt_fornecedor_cliente_ne->SetBounds(8, 20, 140, 22);
    b_fornecedor_cliente_ne = BotaoPesquisa(ts_nota_entrada, "b_fornecedor_cliente_ne", edt_fornecedor_cliente_ne);
    Mostra(ts_nota_entrada, "txtClienteFornecedorNE", linhas, "CLIENTE_FORNECEDOR", 180, 20);
    edt_numero_nota_ne = forms::CampoRotulado(ts_nota_entrada, "edt_numero_nota_ne", "Número", linhas, "NUMERO_DOCUMENTO", 8, 46);
    b_numero_nota_ne = BotaoPesquisa(ts_nota_entrada, "b_numero_nota_ne", edt_numero_nota_ne);
    edt_serie_ne = forms::CampoRotulado(ts_nota_entrada, "edt_serie_ne", "Série", linhas, "SERIE", 160, 46, 50);
    DBEditValorRateio = forms::CampoRotulado(ts_nota_entrada, "DBEditValorRateio", "Valor Rateio", linhas, "VALOR_RATEIO", 220, 46);

    ts_nota_saida = new ui::TabSheet(pc_Notas, QStringLiteral("ts_nota_saida"), QStringLiteral("Nota Saída"));
    edt_romaneio_ns = forms::CampoRotulado(ts_nota_saida, "edt_romaneio_ns", "Romaneio", linhas, "SEQUENCIAL_ROMANEIO", 8, 4);
    b_romaneio_ns = BotaoPesquisa(ts_nota_saida, "b_romaneio_ns", edt_romaneio_ns);
    edt_numero_nota_ns = forms::CampoRotulado(ts_nota_saida, "edt_numero_nota_ns", "Número", linhas, "NUMERO_DOCUMENTO", 8, 46);
    b_numero_nota_ns = BotaoPesquisa(ts_nota_saida, "b_numero_nota_ns", edt_numero_nota_ns);
    edt_serie_ns = forms::CampoRotulado(ts_nota_saida, "edt_serie_ns", "Série", linhas, "SERIE", 160, 46, 50);
    Mostra(ts_nota_saida, "txtClienteNS", linhas, "CLIENTE_FORNECEDOR", 220, 62);

    TabNFP = new ui::TabSheet(pc_Notas, QStringLiteral("TabNFP"), QStringLiteral("Recebimento de Gado"));
    edtforn = forms::CampoRotulado(TabNFP, "edtforn", "Fornecedor", linhas, "CODIGO_FORNECEDOR", 8, 4, 80);
    B_FORN = BotaoPesquisa(TabNFP, "B_FORN", edtforn);
    Mostra(TabNFP, "txtFornecedorNFP", linhas, "DESCRICAO_FORNECEDOR", 120, 20);
    EDTnfp = forms::CampoRotulado(TabNFP, "EDTnfp", "NF Produtor", linhas, "ID_NOTA_FISCAL_PRODUTOR", 8, 46, 80);
    BT_NFP = BotaoPesquisa(TabNFP, "BT_NFP", EDTnfp);
    Mostra(TabNFP, "txtNotaNFP", linhas, "DESCRICAO_NOTA", 120, 62);
    edtSerieNFP = forms::CampoRotulado(TabNFP, "edtSerieNFP", "Série", linhas, "SERIE", 8, 88, 50);
    edtValorNFP = forms::CampoRotulado(TabNFP, "edtValorNFP", "Valor", linhas, "VALOR_TOTAL", 66, 88, 100);
    edtRecebimento = forms::CampoRotulado(TabNFP, "edtRecebimento", "Recebimento", linhas, "ID_RECEBIMENTO_GADO", 8, 130, 80);
    b_recebimento = BotaoPesquisa(TabNFP, "b_recebimento", edtRecebimento);
    edtFreteNFP = forms::CampoRotulado(TabNFP, "edtFreteNFP", "Valor Frete", linhas, "VALOR_FRETE", 120, 130, 100);

    TabNP = new ui::TabSheet(pc_Notas, QStringLiteral("TabNP"), QStringLiteral("Nota Fiscal Produtor"));
    MontaPaginaNotaProdutor(linhas);

    TabCTe = new ui::TabSheet(pc_Notas, QStringLiteral("TabCTe"), QStringLiteral("CT-e"));
    edtNumeroCTe = forms::CampoRotulado(TabCTe, "edtNumeroCTe", "CT-e", linhas, "ID_CTE", 8, 4);
    spbBuscaCTe = BotaoPesquisa(TabCTe, "spbBuscaCTe", edtNumeroCTe);
    Mostra(TabCTe, "txtClienteFornecedorCTe", linhas, "CLIENTE_FORNECEDOR", 160, 20);

    b_fornecedor_cliente_ne->OnClick = [this] { b_fornecedor_cliente_neClick(); };
    edt_fornecedor_cliente_ne->OnExit = [this] { edt_fornecedor_cliente_neExit(); };
    b_numero_nota_ne->OnClick = [this] { b_numero_nota_neClick(); };
    // Kept so that the exit looks the number up again only when the text has changed since the
    // field was entered.
    edt_numero_nota_ne->OnEnter = [this] { numeroNeAoEntrar_ = edt_numero_nota_ne->Text(); };
    edt_numero_nota_ne->OnExit = [this] { edt_numero_nota_neExit(); };
    b_romaneio_ns->OnClick = [this] { b_romaneio_nsClick(); };
    edt_romaneio_ns->OnEnter = [this] { romaneioAoEntrar_ = edt_romaneio_ns->Text(); };
    edt_romaneio_ns->OnExit = [this] { edt_romaneio_nsExit(); };
    b_numero_nota_ns->OnClick = [this] { b_numero_nota_nsClick(); };
    edt_numero_nota_ns->OnExit = [this] { edt_numero_nota_nsExit(); };
    B_FORN->OnClick = [this] { B_FORNClick(); };
    edtforn->OnExit = [this] { edtfornExit(); };
    BT_NFP->OnClick = [this] { BT_NFPClick(); };
    EDTnfp->OnExit = [this] { EDTnfpExit(); };
    b_recebimento->OnClick = [this] { b_recebimentoClick(); };
    edtRecebimento->OnExit = [this] { edtRecebimentoExit(); };
    spbBuscaCTe->OnClick = [this] { spbBuscaCTeClick(); };
    pc_Notas->OnChange = [this] { limparCampos(); };
    edtNumeroCTe->OnExit = [this] { edtNumeroCTeExit(); };
    // The load list's own row goes in the same unit of work as the rows of
    // its exit invoices.
    OnCommit = [this](short) {
        // linhaRomaneio is the key of the load list's stored row; while it is null the commit has
        // nothing more to delete.
        if (!linhaRomaneio.isNull())
            Executa(QStringLiteral("DELETE FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS WHERE ID_NOTA_ENTRADA_DOCUMENTOS = :ID"),
                    {{"ID", linhaRomaneio}});
        // Forgotten once deleted, so that a later commit of the same form does not run the
        // deletion again.
        linhaRomaneio = QVariant();
    };
}

double TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::Chave() const
{
    return nota_.Chave();
}

double TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::Empresa() const
{
    return nota_.MainTable->FieldByName(u"CODIGO_EMPRESA").AsFloat();
}

double TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::FornecedorNota() const
{
    return nota_.MainTable->FieldByName(u"CODIGO_FORNECEDOR").AsFloat();
}

// Supplies the three names the search conditions share: the invoice's company, its key and its
// supplier. Callers add only the names their own statement brings. Some pass a value even when the
// statement built that time leaves its name out, such as ROMANEIO_NS when no load list is given.
data::Params TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::ValoresDasCondicoes(Valores outros) const
{
    data::Params valores;
    forms::DefineValor(valores, "EMPRESA_NOTA", Empresa());
    forms::DefineValor(valores, "NOTA_DOC", Chave());
    forms::DefineValor(valores, "FORNECEDOR_NOTA", FornecedorNota());
    for (const auto& [nome, valor] : outros)
        forms::DefineValor(valores, nome, valor);
    return valores;
}

// Maps the invoice's two-letter kind to its page. Anything else, the empty kind included, falls to
// the entry invoice page, and FormShow counts on that when it opens a new row for an invoice that
// names no kind.
ui::TabSheet* TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::PaginaDoTipo(const QString& tipo) const
{
    if (tipo == u"NS")
        return ts_nota_saida;
    if (tipo == u"RG")
        return TabNFP;
    if (tipo == u"NP")
        return TabNP;
    if (tipo == u"CT")
        return TabCTe;
    return ts_nota_entrada;
}

// The inverse of PaginaDoTipo: it asks for the page of each code and compares it with the active
// one. The five codes lead to five different pages, so at most one matches; with no match the
// result is empty. A new kind has to be added both here and there.
QString TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::TipoDaPagina() const
{
    for (const char* tipo : {"NE", "NS", "RG", "NP", "CT"})
        if (pc_Notas->ActivePage() == PaginaDoTipo(QString::fromLatin1(tipo)))
            return QString::fromLatin1(tipo);
    return {};
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::FormShow()
{
    // Marks that the form is still being filled. The guard on the next line lowers the flag on
    // every way out, an exception included.
    mostrando_ = true;
    const auto fim = qScopeGuard([this] { mostrando_ = false; });
    TF_DetailGrid5::FormShow();
    // The keys found for the previous row must not reach this one. They are emptied before the
    // stored row's own keys are read back further down, so this order matters.
    nota_entrada_relacionada = QVariant();
    nota_saida_relacionada = QVariant();
    linhaRomaneio = QVariant();
    edt_fornecedor_cliente_ne->SetText(QString());
    data::Query& nota = *nota_.MainTable;
    const QString tipo = nota.FieldByName(u"TIPO_DOCUMENTOS_RELACIONADOS").AsString();
    data::Query& linha = *MainTable;
    // An invoice that names no kind refers to entry or exit invoices or
    // cattle receptions, chosen page by page; a stored row keeps its own.
    const bool tipoConhecido = QStringList{QStringLiteral("NE"), QStringLiteral("NS"), QStringLiteral("RG"), QStringLiteral("NP"), QStringLiteral("CT")}
                                   .contains(tipo);
    // The row stores a one-letter kind, while the invoice has a two-letter one; the two are not
    // interchangeable in comparisons.
    const QString tipoLinha = linha.FieldByName(u"TIPO").AsString();
    // The invoice's kind wins when it is a known one, whatever the row says. With no known kind, a
    // new row starts on the entry invoice page and a stored row follows its own letter: an invoice
    // without a kind whose row holds "S" opens on the exit invoice page.
    ui::TabSheet* pagina = tipoConhecido || linha.State() == data::dsInsert ? PaginaDoTipo(tipo)
                           : tipoLinha == u"S"                               ? ts_nota_saida
                           : tipoLinha == u"R"                               ? TabNFP
                           : tipoLinha == u"P"                               ? TabNP
                                                                             : ts_nota_entrada;
    // The chosen page is shown in every case. The entry, exit and cattle reception pages are shown
    // together only for a new row of an invoice without a known kind; the other two appear only
    // when chosen.
    for (ui::TabSheet* p : {ts_nota_entrada, ts_nota_saida, TabNFP, TabNP, TabCTe})
        p->SetTabVisible(p == pagina || (!tipoConhecido && linha.State() == data::dsInsert &&
                                         (p == ts_nota_entrada || p == ts_nota_saida || p == TabNFP)));
    pc_Notas->SetActivePage(pagina);
    const bool rateioManual = nota.FieldByName(u"RATEIO_MANUAL").AsInteger() == 1;
    // The apportioned value is typed only when the invoice apportions by hand. The caption is
    // found by its name because CampoRotulado hands back the edit alone, and it must be hidden
    // along with the field.
    DBEditValorRateio->SetVisible(rateioManual);
    if (auto* rotulo = FindByName<ui::Label>(ts_nota_entrada, QStringLiteral("lbDBEditValorRateio")))
        rotulo->SetVisible(rateioManual);
    const bool alterando = linha.State() == data::dsEdit;
    // A stored exit invoice is shown, not changed; of a stored entry invoice
    // only the apportionment changes.
    const bool saidaGravada = alterando && linha.FieldByName(u"TIPO").AsString() == u"S";
    const bool entradaGravada = alterando && linha.FieldByName(u"TIPO").AsString() == u"E";
    // A stored exit invoice cannot be changed, so there is nothing to save.
    B_Grava->SetEnabled(!saidaGravada);
    // Starting another row makes sense only while rows are being added, not while a stored one is
    // open.
    B_Novo->SetEnabled(linha.State() == data::dsInsert);
    for (ui::Control* c : std::initializer_list<ui::Control*>{edt_romaneio_ns, b_romaneio_ns, edt_numero_nota_ns, b_numero_nota_ns})
        forms::Habilita(c, !saidaGravada);
    for (ui::Control* c : std::initializer_list<ui::Control*>{edt_fornecedor_cliente_ne, b_fornecedor_cliente_ne,
                                                               edt_numero_nota_ne, b_numero_nota_ne})
        forms::Habilita(c, !entradaGravada);
    // The fields that would look the invoice up are disabled for a stored row, so its key comes
    // from the row itself. Without this the reset above would leave the reference empty.
    if (entradaGravada)
        nota_entrada_relacionada = linha.FieldByName(u"NOTA_ENTRADA_RELACIONADA").Value();
    if (saidaGravada)
        nota_saida_relacionada = linha.FieldByName(u"NOTA_SAIDA_RELACIONADA").Value();
    // A row that already names a producer's invoice opens with the values that invoice brought
    // locked, as they are right after it is chosen.
    HabilitaNotaProdutor(!linha.FieldByName(u"ID_NOTA_FISCAL_PRODUTOR").IsNull());
    // Only the description is written here; the supplier code is left as it is until edtfornExit
    // runs.
    if (tipo == u"RG" && linha.State() == data::dsInsert)
        linha.FieldByName(u"DESCRICAO_FORNECEDOR").SetValue(QStringLiteral("<Todos>"));
    if (tipo == u"NP") {
        // Closed and opened to read the list again, and only then is the combo box reloaded, since
        // it takes its items from this query.
        Q_modeloDocumentoFiscal->Close();
        Q_modeloDocumentoFiscal->Open();
        DBLookupComboBox1->ReloadList();
        vPecuaristaOld = 0;
        if (linha.State() == data::dsInsert) {
            // The server's date with the time set to zero, so the workstation's clock does not
            // decide the issue date.
            linha.FieldByName(u"DATA_EMISSAO").SetValue(QDateTime(core::DataHoraServidor().date(), QTime(0, 0)));
            linha.FieldByName(u"NP_MODELO_DOCUMENTO_FISCAL").SetValue(4);
            linha.FieldByName(u"ESPECIE").SetValue(QStringLiteral("NFP"));
        } else if (linha.State() != data::dsEdit) {
            // This page is worked on directly, so a row that is merely being browsed is put into
            // edit. A row being inserted took the branch above and one already in edit is left
            // alone.
            linha.Edit();
        }
        // The key can be typed only for a stored row whose ESPECIE is "NFe". A new row has just
        // received "NFP", so it starts with the key disabled.
        forms::Habilita(DBEditChaveNP, linha.State() == data::dsEdit && linha.FieldByName(u"ESPECIE").AsString() == u"NFe");
    }
    // Focus goes to the first of these fields that sits on the chosen page and can take it. The
    // producer's invoice and CT-e pages have none in the list, so there the focus stays where it
    // was.
    for (ui::Control* primeiro : std::initializer_list<ui::Control*>{edt_fornecedor_cliente_ne, edt_romaneio_ns, edtforn})
        if (primeiro->Widget()->parentWidget() == pagina && primeiro->CanFocus()) {
            primeiro->SetFocus();
            break;
        }
}

// Opens the global search for a field and writes the choice into the field's column. `coluna` is
// the position, counted from 1, of the result column to return: 5 in the entry invoice search is
// the invoice's key, not its number. The result says whether something was chosen, and callers run
// the field's exit handler or fill the row only then.
bool TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::Escolhe(ui::DBEdit* campo, const QString& sql, int coluna,
                                                                   int campoPadrao, Valores outros)
{
    if (campo->CanFocus())
        campo->SetFocus();
    const QVariant escolha =
        forms::F_PesquisaGlobal2->Open(sql, coluna, campoPadrao, 1, forms::pgWordSearch, ValoresDasCondicoes(outros));
    data::Query& linha = *MainTable;
    // A row being browsed has to be put into edit before its column can be written.
    if (linha.State() != data::dsEdit && linha.State() != data::dsInsert)
        linha.Edit();
    // Written even when the search is cancelled, so a null choice empties the column. The field's
    // exit handler, run next by several callers, reads the new value from the control or the row.
    linha.FieldByName(campo->DataField()).SetValue(escolha);
    return !escolha.isNull();
}

// ---- entry invoice

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::b_fornecedor_cliente_neClick()
{
    // This search does not go through Escolhe, because the CNPJ field has no column to write to.
    if (edt_fornecedor_cliente_ne->CanFocus())
        edt_fornecedor_cliente_ne->SetFocus();
    // Returns the second column, the CNPJ. The list joins the clients and the suppliers that have
    // at least one entry invoice; a partner registered as both can appear twice, as its codes may
    // differ.
    const QVariant cnpj = forms::F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT DISTINCT C.RAZAO_SOCIAL \"Razão Social\", C.CGC \"CNPJ\", C.CODIGO_CLIENTE \"Código\" "
                       "FROM VORNA_FIN.CLIENTE C WHERE EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA N "
                       "WHERE N.CODIGO_CLIENTE = C.CODIGO_CLIENTE) UNION "
                       "SELECT DISTINCT F.RAZAO_SOCIAL, F.CGC, F.CODIGO_FORNECEDOR FROM VORNA_MAT.FORNECEDOR F "
                       "WHERE EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA N WHERE N.CODIGO_FORNECEDOR = F.CODIGO_FORNECEDOR)"),
        2, 1, 1, forms::pgWordSearch);
    // A cancelled lookup keeps the CNPJ typed.
    if (cnpj.isNull())
        return;
    // The text is set from code, so the exit handler is called by hand to clear the invoice of the
    // former partner and bring the new name.
    edt_fornecedor_cliente_ne->SetText(cnpj.toString());
    edt_fornecedor_cliente_neExit();
}

// Leaving the CNPJ starts the reference over: the columns that came from an invoice and its key
// are dropped, and only the partner's name is filled again. An empty CNPJ leaves the name empty
// too, and the number search then covers all partners.
void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::edt_fornecedor_cliente_neExit()
{
    data::Query& linha = *MainTable;
    if (linha.State() != data::dsEdit && linha.State() != data::dsInsert)
        return;
    const QString cnpj = edt_fornecedor_cliente_ne->Text().trimmed();
    for (const char16_t* c : {u"CLIENTE_FORNECEDOR", u"NUMERO_DOCUMENTO", u"SERIE", u"ESPECIE", u"CHAVE_ACESSO"})
        linha.FieldByName(c).Clear();
    nota_entrada_relacionada = QVariant();
    // One CNPJ may belong to a client and a supplier, or to several of them. MIN reduces them to
    // one name, the first in order: "ALFA" and "BETA" give "ALFA". When nobody holds the CNPJ the
    // name becomes null.
    if (!cnpj.isEmpty())
        linha.FieldByName(u"CLIENTE_FORNECEDOR")
            .SetValue(Escalar(QStringLiteral("SELECT MIN(P.RAZAO_SOCIAL) FROM (SELECT C.RAZAO_SOCIAL FROM VORNA_FIN.CLIENTE C "
                                             "WHERE C.CGC = :CNPJ UNION ALL SELECT F.RAZAO_SOCIAL FROM VORNA_MAT.FORNECEDOR F "
                                             "WHERE F.CGC = :CNPJ) P"),
                              {{"CNPJ", cnpj}}));
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::b_numero_nota_neClick()
{
    // Offers entry invoices of the same company, leaving out this invoice itself, those whose
    // situation is R or C and those this invoice already refers to. The exit handler repeats these
    // conditions for a typed number, so a change to one must be made in the other.
    QString sql = QStringLiteral(
                      "SELECT N.NOTA_ENTRADA \"Número Documento\", N.SERIE \"Série\", N.ESPECIE \"Espécie\", "
                      "NVL(C.RAZAO_SOCIAL, F.RAZAO_SOCIAL) \"Fornecedor/Cliente\", N.SEQUENCIAL_NOTA_ENTRADA \"Sequencial\", "
                      "N.DATA_ENTRADA \"Data\" FROM VORNA_MAT.NOTA_ENTRADA N "
                      "LEFT JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = N.CODIGO_CLIENTE "
                      "LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR "
                      "WHERE N.SITUACAO NOT IN ('R', 'C') AND N.CODIGO_EMPRESA = :EMPRESA_NOTA "
                      "AND N.SEQUENCIAL_NOTA_ENTRADA <> :NOTA_DOC AND NOT EXISTS (SELECT 1 FROM "
                      "VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS D WHERE D.SEQUENCIAL_NOTA_ENTRADA = :NOTA_DOC "
                      "AND D.NOTA_ENTRADA_RELACIONADA = N.SEQUENCIAL_NOTA_ENTRADA)");
    const QString cnpj = edt_fornecedor_cliente_ne->Text().trimmed();
    // The CNPJ is typed: the invoices of the partners that hold it.
    if (!cnpj.isEmpty())
        sql += QStringLiteral(" AND (N.CODIGO_CLIENTE IN (SELECT C.CODIGO_CLIENTE FROM VORNA_FIN.CLIENTE C WHERE C.CGC = :CNPJ) "
                              "OR N.CODIGO_FORNECEDOR IN (SELECT F.CODIGO_FORNECEDOR FROM VORNA_MAT.FORNECEDOR F "
                              "WHERE F.CGC = :CNPJ))");
    numeroNeAoEntrar_.clear();
    // Column 5 is the invoice's key, and Escolhe writes it into NUMERO_DOCUMENTO. If the invoice
    // numbered 1200 has the key 98765, the column holds 98765 until PreencheNotaEntrada replaces
    // it with 1200.
    if (!Escolhe(edt_numero_nota_ne, sql, 5, 1, {{"CNPJ", cnpj}})) {
        MainTable->FieldByName(u"NUMERO_DOCUMENTO").Clear();
        return;
    }
    PreencheNotaEntrada(MainTable->FieldByName(u"NUMERO_DOCUMENTO").Value());
}

// Looks a typed number up. Unchanged text returns at once, which also protects a choice made in
// the search: numbers repeat between partners, and a new lookup by number alone could settle on
// another invoice than the one picked.
void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::edt_numero_nota_neExit()
{
    data::Query& linha = *MainTable;
    if ((linha.State() != data::dsEdit && linha.State() != data::dsInsert) ||
        edt_numero_nota_ne->Text() == numeroNeAoEntrar_)
        return;
    numeroNeAoEntrar_ = edt_numero_nota_ne->Text();
    const QString numero = edt_numero_nota_ne->Text().trimmed();
    // An emptied number removes the whole reference, the columns as well as the key.
    if (numero.isEmpty()) {
        PreencheNotaEntrada({});
        return;
    }
    const QString cnpj = edt_fornecedor_cliente_ne->Text().trimmed();
    // When several invoices have the number, MIN takes the one with the lowest key; a typed CNPJ
    // narrows them first. The CNPJ value is passed in both cases, though the statement names it
    // only when one is typed.
    const std::vector<QVariant> achada = forms::PrimeiraLinhaDosNomeados(
        QStringLiteral("SELECT MIN(N.SEQUENCIAL_NOTA_ENTRADA) FROM VORNA_MAT.NOTA_ENTRADA N "
                       "LEFT JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = N.CODIGO_CLIENTE "
                       "LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR "
                       "WHERE N.NOTA_ENTRADA = :NUMERO AND N.CODIGO_EMPRESA = :EMPRESA AND N.SITUACAO NOT IN ('R', 'C') "
                       "AND N.SEQUENCIAL_NOTA_ENTRADA <> :SEQUENCIAL AND NOT EXISTS (SELECT 1 FROM "
                       "VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS D WHERE D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL "
                       "AND D.NOTA_ENTRADA_RELACIONADA = N.SEQUENCIAL_NOTA_ENTRADA)") +
            (cnpj.isEmpty() ? QString() : QStringLiteral(" AND (C.CGC = :CNPJ OR F.CGC = :CNPJ)")),
        {{"NUMERO", numero.toDouble()}, {"EMPRESA", Empresa()}, {"SEQUENCIAL", Chave()}, {"CNPJ", cnpj}});
    // MIN without grouping returns a row even when nothing matches, with a null in it. So a null
    // key, and not only an empty result, means that the invoice was not found.
    const QVariant chave = achada.empty() ? QVariant() : achada.front();
    PreencheNotaEntrada(chave);
    // A number that names no invoice it may refer to stays, so that the save
    // says why.
    if (chave.isNull())
        linha.FieldByName(u"NUMERO_DOCUMENTO").SetValue(numero.toDouble());
}

// Makes the given entry invoice the row's reference, or removes the reference when the key is
// null. Both the search and the typed number end here, so the row's columns and
// nota_entrada_relacionada are set together.
void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::PreencheNotaEntrada(const QVariant& chave)
{
    data::Query& linha = *MainTable;
    nota_entrada_relacionada = chave;
    // The client's data comes before the supplier's where the invoice has both. The access key
    // comes through an outer join, so an invoice without an electronic record is still found, with
    // a null key.
    const std::vector<QVariant> nota =
        chave.isNull()
            ? std::vector<QVariant>{}
            : PrimeiraLinha(QStringLiteral("SELECT NVL(C.CGC, F.CGC), NVL(C.RAZAO_SOCIAL, F.RAZAO_SOCIAL), N.NOTA_ENTRADA, "
                                           "N.SERIE, N.ESPECIE, E.CHAVE_ACESSO FROM VORNA_MAT.NOTA_ENTRADA N "
                                           "LEFT JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = N.CODIGO_CLIENTE "
                                           "LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR "
                                           "LEFT JOIN VORNA_NFE.NOTA_FISCAL E ON E.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
                                           "WHERE N.SEQUENCIAL_NOTA_ENTRADA = :CHAVE"),
                            {{"CHAVE", chave}});
    // These follow the order of the selected columns, shifted by one because nota[0] is the CNPJ:
    // NUMERO_DOCUMENTO, at index 1, takes nota[2]. A column added to one list must be added at the
    // same place in the other.
    const char16_t* colunas[] = {u"CLIENTE_FORNECEDOR", u"NUMERO_DOCUMENTO", u"SERIE", u"ESPECIE", u"CHAVE_ACESSO"};
    for (size_t i = 0; i < std::size(colunas); ++i)
        linha.FieldByName(colunas[i]).SetValue(nota.empty() ? QVariant() : nota[i + 1]);
    // Changed only when an invoice was found, so a CNPJ typed as a filter survives a number that
    // matches nothing.
    if (!nota.empty())
        edt_fornecedor_cliente_ne->SetText(nota[0].toString());
    // Taken after the number is written, so that leaving the field next does not look the same
    // invoice up again.
    numeroNeAoEntrar_ = edt_numero_nota_ne->Text();
}

// ---- exit invoice or load list

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::b_romaneio_nsClick()
{
    // Binds the supplier under FORNECEDOR_NOTA, one of the names Escolhe supplies by itself. The
    // exit handler checks the chosen load list with the same condition under a name of its own.
    if (Escolhe(edt_romaneio_ns,
                QStringLiteral("SELECT R.SEQUENCIAL_ROMANEIO \"Romaneio\", TRUNC(R.DATA) \"Data\", "
                               "R.PLACA_VEICULO || ' / ' || R.UF_PLACA \"Placa / U.F.\" FROM VORNA_VEN.ROMANEIO R WHERE ") +
                    RomaneioDoFornecedor(QStringLiteral(":FORNECEDOR_NOTA")) + QStringLiteral(" ORDER BY R.DATA DESC"),
                1))
        edt_romaneio_nsExit();
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::edt_romaneio_nsExit()
{
    data::Query& linha = *MainTable;
    if (linha.State() != data::dsEdit && linha.State() != data::dsInsert)
        return;
    const QString texto = edt_romaneio_ns->Text().trimmed();
    // The same rule as the search, applied to a typed load list. An empty field is accepted, since
    // the exit invoice can also be found without one.
    if (!texto.isEmpty() &&
        Escalar(QStringLiteral("SELECT 1 FROM VORNA_VEN.ROMANEIO R WHERE R.SEQUENCIAL_ROMANEIO = :ROMANEIO AND ") +
                    RomaneioDoFornecedor(QStringLiteral(":FORNECEDOR")),
                {{"ROMANEIO", texto.toDouble()}, {"FORNECEDOR", FornecedorNota()}})
            .isNull()) {
        // Cleared before the refusal because Recusa does not return; the steps below are then
        // skipped as well.
        linha.FieldByName(u"SEQUENCIAL_ROMANEIO").Clear();
        Recusa(QStringLiteral("O Romaneio informado não foi transportado pela transportadora informada na nota \rou não "
                              "possue nenhum nota saída para o fornecedor informado na nota! Por Favor verifique!"),
               edt_romaneio_ns);
    }
    // The invoice already chosen belongs to the former load list, so it is dropped only when the
    // load list really changed. Passing through the field keeps it.
    if (texto != romaneioAoEntrar_.trimmed()) {
        for (const char16_t* c : {u"NUMERO_DOCUMENTO", u"CLIENTE_FORNECEDOR", u"SERIE", u"ESPECIE"})
            linha.FieldByName(c).Clear();
        nota_saida_relacionada = QVariant();
    }
    // After a search the handler runs once by hand and again when the field is left. Remembering
    // the text here keeps the second run from dropping an invoice chosen in between.
    romaneioAoEntrar_ = edt_romaneio_ns->Text();
}

// Decides which exit invoices may be referred to, for the search and for the typed number alike.
// The statement must name NOTA_SAIDA as S and bind NOTA_DOC, together with FORNECEDOR_NOTA when
// there is no load list or ROMANEIO_NS when there is one.
QString TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::CondicaoNotaSaida(const QVariant& romaneio) const
{
    // Without a load list, the invoice must have been carried by the supplier or issued to its
    // code. With one, it must be on that load list or on one that has it as master: for load list
    // 500, master of 501 and 502, the invoices of all three qualify.
    const QString deRomaneio =
        romaneio.isNull()
            ? QStringLiteral("(S.SEQUENCIAL_ROMANEIO IN (SELECT R.SEQUENCIAL_ROMANEIO FROM VORNA_VEN.ROMANEIO R "
                             "JOIN VORNA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = R.SEQUENCIAL_TRANSPORTADORA "
                             "JOIN VORNA_MAT.FORNECEDOR FT ON FT.ID_ENTIDADE = T.ID_ENTIDADE WHERE "
                             "FT.CODIGO_FORNECEDOR = :FORNECEDOR_NOTA) "
                             "OR NVL(S.CODIGO_FORNECEDOR, S.CODIGO_CLIENTE) = :FORNECEDOR_NOTA)")
            : QStringLiteral("S.SEQUENCIAL_ROMANEIO IN (SELECT R.SEQUENCIAL_ROMANEIO FROM VORNA_VEN.ROMANEIO R "
                             "WHERE R.SEQUENCIAL_ROMANEIO = :ROMANEIO_NS OR R.SEQUENCIAL_ROMANEIO_MESTRE = :ROMANEIO_NS)");
    // The first alternative holds an OR inside its own parentheses; without them the conditions
    // added here would bind only to its second half.
    return deRomaneio + QStringLiteral(" AND S.SITUACAO NOT IN ('R', 'C') AND NOT EXISTS (SELECT 1 FROM "
                                       "VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS D WHERE D.SEQUENCIAL_NOTA_ENTRADA = :NOTA_DOC "
                                       "AND D.NOTA_SAIDA_RELACIONADA = S.SEQUENCIAL_NOTA_SAIDA)");
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::b_numero_nota_nsClick()
{
    const QVariant romaneio = MainTable->FieldByName(u"SEQUENCIAL_ROMANEIO").Value();
    if (edt_numero_nota_ns->CanFocus())
        edt_numero_nota_ns->SetFocus();
    // Called directly and not through Escolhe, because the answer is the invoice's key, from
    // column 6. It goes to the exit handler as an argument and does not pass through the number
    // column.
    const QVariant chave = forms::F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT S.NOTA_SAIDA \"Número Documento\", NVL(F.RAZAO_SOCIAL, C.RAZAO_SOCIAL) \"Cliente\", "
                       "S.SEQUENCIAL_ROMANEIO \"Romaneio\", S.SERIE \"Série\", S.ESPECIE \"Espécie\", "
                       "S.SEQUENCIAL_NOTA_SAIDA \"Sequencial\" FROM VORNA_MAT.NOTA_SAIDA S "
                       "LEFT JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = S.CODIGO_CLIENTE "
                       "LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = S.CODIGO_FORNECEDOR WHERE ") +
            CondicaoNotaSaida(romaneio.toDouble() > 0 ? romaneio : QVariant()),
        6, 1, 1, forms::pgWordSearch, ValoresDasCondicoes({{"ROMANEIO_NS", romaneio.toDouble()}}));
    if (chave.isNull()) {
        MainTable->FieldByName(u"NUMERO_DOCUMENTO").Clear();
        return;
    }
    // Given the key, the handler looks up exactly the invoice picked, even when others have the
    // same number.
    edt_numero_nota_nsExit(chave);
}

// Works in two ways: with a key it completes the row from that invoice, and without one it looks
// up the number typed. Either way the invoice must meet CondicaoNotaSaida and belong to the
// invoice's company.
void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::edt_numero_nota_nsExit(const QVariant& chave)
{
    data::Query& linha = *MainTable;
    if (linha.State() != data::dsEdit && linha.State() != data::dsInsert)
        return;
    const QString numero = edt_numero_nota_ns->Text().trimmed();
    // An empty number removes the reference only when no key was given; with a key, the text in
    // the field does not matter.
    if (chave.isNull() && numero.isEmpty()) {
        for (const char16_t* c : {u"SERIE", u"ESPECIE", u"CLIENTE_FORNECEDOR"})
            linha.FieldByName(c).Clear();
        nota_saida_relacionada = QVariant();
        return;
    }
    // Zero counts as no load list, just as it does in the search, so both build the same condition
    // for the same row.
    const QVariant romaneio = linha.FieldByName(u"SEQUENCIAL_ROMANEIO").AsFloat() > 0
                                  ? linha.FieldByName(u"SEQUENCIAL_ROMANEIO").Value()
                                  : QVariant();
    // Only the first row is used, and the ordering makes it the invoice with the lowest key when a
    // number is shared. The access key of the electronic record is preferred to the one stored in
    // the exit invoice.
    const std::vector<QVariant> saida = forms::PrimeiraLinhaDosNomeados(
        QStringLiteral("SELECT S.SEQUENCIAL_NOTA_SAIDA, S.SEQUENCIAL_ROMANEIO, S.NOTA_SAIDA, S.SERIE, S.ESPECIE, "
                       "NVL(E.CHAVE_ACESSO, S.CHAVE_ACESSO), NVL(F.RAZAO_SOCIAL, C.RAZAO_SOCIAL) FROM VORNA_MAT.NOTA_SAIDA S "
                       "LEFT JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = S.CODIGO_CLIENTE "
                       "LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = S.CODIGO_FORNECEDOR "
                       "LEFT JOIN VORNA_NFE.NOTA_FISCAL E ON E.ID_NOTA_FISCAL = S.ID_NOTA_FISCAL WHERE ") +
            (chave.isNull() ? QStringLiteral("S.NOTA_SAIDA = :VALOR") : QStringLiteral("S.SEQUENCIAL_NOTA_SAIDA = :VALOR")) +
            QStringLiteral(" AND S.CODIGO_EMPRESA = :EMPRESA AND ") + CondicaoNotaSaida(romaneio) +
            QStringLiteral(" ORDER BY S.SEQUENCIAL_NOTA_SAIDA"),
        ValoresDasCondicoes({{"VALOR", chave.isNull() ? QVariant(numero.toDouble()) : chave},
                             {"EMPRESA", Empresa()},
                             {"ROMANEIO_NS", romaneio.toDouble()}}));
    if (saida.empty())
        return;
    nota_saida_relacionada = saida[0];
    // The row takes the load list the invoice is really on. With the master 500 typed and an
    // invoice that is on 501, the row ends with 501. An invoice without a load list leaves the
    // column as it was.
    if (!saida[1].isNull())
        linha.FieldByName(u"SEQUENCIAL_ROMANEIO").SetValue(saida[1]);
    linha.FieldByName(u"NUMERO_DOCUMENTO").SetValue(saida[2]);
    linha.FieldByName(u"SERIE").SetValue(saida[3]);
    linha.FieldByName(u"ESPECIE").SetValue(saida[4]);
    linha.FieldByName(u"CHAVE_ACESSO").SetValue(saida[5]);
    linha.FieldByName(u"CLIENTE_FORNECEDOR").SetValue(saida[6]);
}

// ---- cattle reception

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::B_FORNClick()
{
    // The added line with code 0 lets the user go back to all suppliers. Zero is a choice and not
    // a cancelled search, so Escolhe returns true and edtfornExit still runs.
    if (Escolhe(edtforn,
                QStringLiteral("SELECT 0 \"Código\", '<Todos>' \"Razão Social\", '' \"Fantasia\" FROM DUAL UNION ALL "
                               "SELECT F.CODIGO_FORNECEDOR, F.RAZAO_SOCIAL, F.NOME_FANTASIA FROM VORNA_MAT.FORNECEDOR F "
                               "ORDER BY 1"),
                1))
        edtfornExit();
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::edtfornExit()
{
    data::Query& linha = *MainTable;
    if (linha.State() != data::dsEdit && linha.State() != data::dsInsert)
        return;
    const double fornecedor = linha.FieldByName(u"CODIGO_FORNECEDOR").AsFloat();
    // Zero stands for every supplier. Code and description are written together so that the row
    // shows what BT_NFPClick will do, which is to filter by supplier only above 0.
    if (fornecedor == 0) {
        linha.FieldByName(u"CODIGO_FORNECEDOR").SetValue(0);
        linha.FieldByName(u"DESCRICAO_FORNECEDOR").SetValue(QStringLiteral("<Todos>"));
        return;
    }
    // A code that names no supplier is not refused here; its description just becomes null.
    linha.FieldByName(u"DESCRICAO_FORNECEDOR")
        .SetValue(Escalar(QStringLiteral("SELECT F.RAZAO_SOCIAL FROM VORNA_MAT.FORNECEDOR F WHERE F.CODIGO_FORNECEDOR = :CODIGO"),
                          {{"CODIGO", fornecedor}}));
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::BT_NFPClick()
{
    // Offers producer's invoices whose cattle order has a reception, leaving out those this
    // invoice already refers to. The %1 narrows it to the row's reception when there is one, so an
    // invoice from another order is not offered.
    QString sql = QStringLiteral(
                      "SELECT P.ID_NOTA_FISCAL_PRODUTOR \"Código\", P.NUMERO_NOTA_FISCAL_PRODUTOR \"Número\", "
                      "TRUNC(P.DATA_EMISSAO) \"Data\", P.ESPECIE \"Espécie\" FROM VORNA_PEC.NOTA_FISCAL_PRODUTOR P "
                      "JOIN VORNA_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = P.ID_ORDEM_COMPRA_GADO "
                      "WHERE O.TIPO_FRETE = 'C' AND EXISTS (SELECT 1 FROM VORNA_PEC.RECEBIMENTO_GADO R "
                      "WHERE R.ID_ORDEM_COMPRA_GADO = O.ID_ORDEM_COMPRA_GADO%1) AND NOT EXISTS (SELECT 1 FROM "
                      "VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS D WHERE D.SEQUENCIAL_NOTA_ENTRADA = :NOTA_DOC "
                      "AND D.ID_NOTA_FISCAL_PRODUTOR = P.ID_NOTA_FISCAL_PRODUTOR)")
                      .arg(MainTable->FieldByName(u"ID_RECEBIMENTO_GADO").AsFloat() > 0
                               ? QStringLiteral(" AND R.ID_RECEBIMENTO_GADO = :RECEBIMENTO_LINHA")
                               : QString());
    // Supplier 0 is every supplier.
    if (MainTable->FieldByName(u"CODIGO_FORNECEDOR").AsFloat() > 0)
        sql += QStringLiteral(" AND P.ID_ENTIDADE = (SELECT F.ID_ENTIDADE FROM VORNA_MAT.FORNECEDOR F "
                              "WHERE F.CODIGO_FORNECEDOR = :FORNECEDOR_LINHA)");
    // The ordering is joined last because the supplier condition above still extends the WHERE.
    // Both values are passed on every call, as 0 when the row has none and the statement leaves
    // the name out.
    if (Escolhe(EDTnfp, sql + QStringLiteral(" ORDER BY P.DATA_EMISSAO DESC"), 1, 1,
                {{"RECEBIMENTO_LINHA", MainTable->FieldByName(u"ID_RECEBIMENTO_GADO").AsFloat()},
                 {"FORNECEDOR_LINHA", MainTable->FieldByName(u"CODIGO_FORNECEDOR").AsFloat()}}))
        EDTnfpExit();
}

// Completes the row from the producer's invoice. A blank field or an unknown code returns without
// touching the row.
void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::EDTnfpExit()
{
    data::Query& linha = *MainTable;
    if ((linha.State() != data::dsEdit && linha.State() != data::dsInsert) || EDTnfp->Text().trimmed().isEmpty())
        return;
    // The reception typed, or else the first of the producer invoice's cattle order.
    const std::vector<QVariant> nfp = PrimeiraLinha(
        QStringLiteral("SELECT P.ID_NOTA_FISCAL_PRODUTOR, P.NUMERO_NOTA_FISCAL_PRODUTOR, P.DATA_EMISSAO, P.SERIE, "
                       "P.VALOR_TOTAL, R.VALOR_FRETE, R.ID_RECEBIMENTO_GADO FROM VORNA_PEC.NOTA_FISCAL_PRODUTOR P "
                       "LEFT JOIN VORNA_PEC.RECEBIMENTO_GADO R ON R.ID_RECEBIMENTO_GADO = NVL(:RECEBIMENTO, "
                       "(SELECT MIN(RG.ID_RECEBIMENTO_GADO) FROM VORNA_PEC.RECEBIMENTO_GADO RG "
                       "WHERE RG.ID_ORDEM_COMPRA_GADO = P.ID_ORDEM_COMPRA_GADO)) "
                       "WHERE P.ID_NOTA_FISCAL_PRODUTOR = :NFP"),
        {{"NFP", EDTnfp->Text().trimmed().toDouble()},
         {"RECEBIMENTO", linha.FieldByName(u"ID_RECEBIMENTO_GADO").Value()}});
    if (nfp.empty())
        return;
    linha.FieldByName(u"ID_NOTA_FISCAL_PRODUTOR").SetValue(nfp[0]);
    linha.FieldByName(u"DESCRICAO_NOTA")
        .SetValue(nfp[1].toString() + QStringLiteral(" - ") + nfp[2].toDate().toString(QStringLiteral("dd/MM/yyyy")));
    linha.FieldByName(u"SERIE").SetValue(nfp[3]);
    linha.FieldByName(u"VALOR_TOTAL").SetValue(nfp[4]);
    linha.FieldByName(u"VALOR_FRETE").SetValue(nfp[5]);
    // A reception already in the row is kept. If none was given and the order has receptions 40
    // and 42, the query took 40, the lowest, for the freight, and that same reception is recorded
    // here so that the two agree.
    if (linha.FieldByName(u"ID_RECEBIMENTO_GADO").IsNull())
        linha.FieldByName(u"ID_RECEBIMENTO_GADO").SetValue(nfp[6]);
    // From here on these values belong to the invoice just found, so they are locked.
    HabilitaNotaProdutor(true);
}

// Passing true locks the controls and false frees them. FormShow calls it for the row being opened
// and EDTnfpExit after an invoice is found.
void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::HabilitaNotaProdutor(bool escolhida)
{
    // The producer invoice brings its series, value and reception.
    for (ui::Control* c : std::initializer_list<ui::Control*>{edtSerieNFP, edtValorNFP, b_recebimento})
        forms::Habilita(c, !escolhida);
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::b_recebimentoClick()
{
    // With a producer's invoice in the row, only the receptions of its cattle order are offered.
    // Without one, they come from the orders that BT_NFPClick could also offer an invoice from, so
    // that either field can be filled first.
    const QString ordens =
        MainTable->FieldByName(u"ID_NOTA_FISCAL_PRODUTOR").AsFloat() > 0
            ? QStringLiteral("SELECT P.ID_ORDEM_COMPRA_GADO FROM VORNA_PEC.NOTA_FISCAL_PRODUTOR P "
                             "WHERE P.ID_NOTA_FISCAL_PRODUTOR = :NFP_LINHA")
            : QStringLiteral("SELECT O.ID_ORDEM_COMPRA_GADO FROM VORNA_PEC.ORDEM_COMPRA_GADO O WHERE O.TIPO_FRETE = 'C' "
                             "AND EXISTS (SELECT 1 FROM VORNA_PEC.NOTA_FISCAL_PRODUTOR P "
                             "WHERE P.ID_ORDEM_COMPRA_GADO = O.ID_ORDEM_COMPRA_GADO)");
    if (Escolhe(edtRecebimento,
                QStringLiteral("SELECT R.ID_RECEBIMENTO_GADO \"Código\", R.DATA_EMISSAO \"Data Emissão\", "
                               "R.VALOR_FRETE \"Valor\" FROM VORNA_PEC.RECEBIMENTO_GADO R WHERE R.ID_ORDEM_COMPRA_GADO IN (") +
                    ordens + QStringLiteral(") ORDER BY R.ID_RECEBIMENTO_GADO DESC"),
                1, 1, {{"NFP_LINHA", MainTable->FieldByName(u"ID_NOTA_FISCAL_PRODUTOR").AsFloat()}}))
        edtRecebimentoExit();
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::edtRecebimentoExit()
{
    data::Query& linha = *MainTable;
    if ((linha.State() != data::dsEdit && linha.State() != data::dsInsert) ||
        edtRecebimento->Text().trimmed().isEmpty())
        return;
    // The freight follows the reception, replacing what the producer's invoice brought. A
    // reception that does not exist leaves it null.
    linha.FieldByName(u"VALOR_FRETE")
        .SetValue(Escalar(QStringLiteral("SELECT R.VALOR_FRETE FROM VORNA_PEC.RECEBIMENTO_GADO R "
                                         "WHERE R.ID_RECEBIMENTO_GADO = :RECEBIMENTO"),
                          {{"RECEBIMENTO", edtRecebimento->Text().trimmed().toDouble()}}));
}

// ---- CT-e

QString TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::CondicaoCte() const
{
    // The invoice's partner may have any of the five roles in the CT-e; a role left null simply
    // does not match. Only references made by other invoices exclude it, so a stored row can still
    // have its own CT-e looked up again. The statement must name CTE as C and bind ENTIDADE.
    return QStringLiteral("C.SITUACAO = 'A' AND C.CODIGO_EMPRESA = :EMPRESA_NOTA AND :ENTIDADE IN (C.EMITENTE_ID_ENTIDADE, "
                          "C.REMETENTE_ID_ENTIDADE, C.DESTINATARIO_ID_ENTIDADE, C.TOMADOR_ID_ENTIDADE, "
                          "C.EXPEDIDOR_ID_ENTIDADE) AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS D "
                          "WHERE D.ID_CTE = C.ID_CTE AND D.SEQUENCIAL_NOTA_ENTRADA <> :NOTA_DOC)");
}

// The CT-e roles hold entities, not supplier or client codes, so the invoice's partner is
// translated here. The supplier comes first, the client is used only when there is none, and 0
// means that the invoice names neither yet.
double TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::EntidadeDaNota() const
{
    data::Query& nota = *nota_.MainTable;
    if (nota.FieldByName(u"CODIGO_FORNECEDOR").AsFloat() > 0)
        return Escalar(QStringLiteral("SELECT F.ID_ENTIDADE FROM VORNA_MAT.FORNECEDOR F WHERE F.CODIGO_FORNECEDOR = :CODIGO"),
                       {{"CODIGO", nota.FieldByName(u"CODIGO_FORNECEDOR").AsFloat()}})
            .toDouble();
    if (nota.FieldByName(u"CODIGO_CLIENTE").AsFloat() > 0)
        return Escalar(QStringLiteral("SELECT C.ID_ENTIDADE FROM VORNA_FIN.CLIENTE C WHERE C.CODIGO_CLIENTE = :CODIGO"),
                       {{"CODIGO", nota.FieldByName(u"CODIGO_CLIENTE").AsFloat()}})
            .toDouble();
    return 0;
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::spbBuscaCTeClick()
{
    // The name is joined by the partner's entity and not by a role of the CT-e, so the list shows
    // the invoice's partner whichever role it has.
    if (Escolhe(edtNumeroCTe,
                QStringLiteral("SELECT C.ID_CTE \"CTE\", C.NUMERO_CTE \"Número Documento\", C.SERIE \"Série\", "
                               "C.ESPECIE \"Espécie\", E.NOME \"Fornecedor/Cliente\", C.DATA_EMISSAO \"Data Emissão\", "
                               "C.CHAVE_ACESSO \"Chave Acesso\" FROM VORNA_FIS.CTE C "
                               "LEFT JOIN VORNA_VEN.ENTIDADE E ON E.ID_ENTIDADE = :ENTIDADE WHERE ") +
                    CondicaoCte() + QStringLiteral(" ORDER BY C.DATA_EMISSAO DESC"),
                1, 1, {{"ENTIDADE", EntidadeDaNota()}}))
        edtNumeroCTeExit();
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::edtNumeroCTeExit()
{
    data::Query& linha = *MainTable;
    if (linha.State() != data::dsEdit && linha.State() != data::dsInsert)
        return;
    // Emptying the field also clears TIPO, which marks the row as a CT-e, together with the
    // details that came from it.
    if (edtNumeroCTe->Text().trimmed().isEmpty()) {
        for (const char16_t* c : {u"SERIE", u"ESPECIE", u"CHAVE_ACESSO", u"DATA_EMISSAO", u"TIPO"})
            linha.FieldByName(c).Clear();
        return;
    }
    // An authorised CT-e of the invoice's partner that no other invoice refers to.
    const std::vector<QVariant> cte = forms::PrimeiraLinhaDosNomeados(
        QStringLiteral("SELECT C.NUMERO_CTE, C.SERIE, NVL(C.ESPECIE, 'CTe'), C.CHAVE_ACESSO, C.DATA_EMISSAO, E.NOME "
                       "FROM VORNA_FIS.CTE C LEFT JOIN VORNA_VEN.ENTIDADE E ON E.ID_ENTIDADE = :ENTIDADE "
                       "WHERE C.ID_CTE = :ID_CTE AND ") +
            CondicaoCte(),
        ValoresDasCondicoes({{"ID_CTE", edtNumeroCTe->Text().trimmed().toDouble()}, {"ENTIDADE", EntidadeDaNota()}}));
    // A code outside the condition fills nothing, and TIPO is not set on its account.
    if (cte.empty())
        return;
    linha.FieldByName(u"NUMERO_DOCUMENTO").SetValue(cte[0]);
    linha.FieldByName(u"SERIE").SetValue(cte[1]);
    linha.FieldByName(u"ESPECIE").SetValue(cte[2]);
    linha.FieldByName(u"CHAVE_ACESSO").SetValue(cte[3]);
    linha.FieldByName(u"DATA_EMISSAO").SetValue(cte[4]);
    linha.FieldByName(u"CLIENTE_FORNECEDOR").SetValue(cte[5]);
    // Set only at the end of a successful lookup, so the mark goes with the details of a CT-e that
    // met the condition.
    linha.FieldByName(u"TIPO").SetValue(QStringLiteral("C"));
}

} // namespace ne::entry_invoice
