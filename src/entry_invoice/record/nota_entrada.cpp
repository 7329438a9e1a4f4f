/*
 * Holds the incoming invoice as an editable dataset with cached updates, and the rules around its
 * life: defaults on insert, checks before a post, follow-up work after it, and the guard before a
 * delete. The constructor ties the query, its update statements and its data source together and
 * routes the dataset's events to the methods here. Novo and Altera need a detail form, while
 * opening by key, the totals and the row copies work without one. The last methods only read the
 * database: they follow an invoice back to its origin and answer the status of its NF-e.
 */
#include "entry_invoice/record/nota_entrada.h"

#include "entry_invoice/record/consulta.h"
#include "entry_invoice/record/nota_entrada_sql.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "forms/edit_protocol.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/data/updatesql.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

#include <QDateTime>
#include <QSet>

#include <cmath>
#include <utility>

namespace ne::entry_invoice {

namespace {

// The code by which the server refuses to delete an invoice other
// documents refer to.
const QString kCodigoDocumentosRelacionados = QStringLiteral("MAT1923_0003");

} // namespace

NotaEntrada::NotaEntrada(QObject* owner) : QObject(owner)
{
    Q_Nota_Entrada = new data::Query(this);
    Q_Nota_Entrada->setObjectName(QStringLiteral("Q_Nota_Entrada"));
    Q_Nota_Entrada->SetDatabaseName(core::AliasBanco());
    // Posted rows stay in the cache until they are applied through Upd_Nota_Entrada, so a post
    // alone does not write the invoice.
    Q_Nota_Entrada->SetCachedUpdates(true);
    Q_Nota_Entrada->SQL().SetText(kSelectNotaEntrada);
    Upd_Nota_Entrada = new data::UpdateSql(this);
    Upd_Nota_Entrada->setObjectName(QStringLiteral("Upd_Nota_Entrada"));
    Upd_Nota_Entrada->SetInsertSQL({kInsertNotaEntrada});
    Upd_Nota_Entrada->SetModifySQL({kUpdateNotaEntrada});
    Upd_Nota_Entrada->SetDeleteSQL({kDeleteNotaEntrada});
    Q_Nota_Entrada->SetUpdateObject(Upd_Nota_Entrada);
    DS_Nota_Entrada = new data::DataSource(this);
    DS_Nota_Entrada->setObjectName(QStringLiteral("DS_Nota_Entrada"));
    DS_Nota_Entrada->SetDataSet(Q_Nota_Entrada);

    Q_Nota_Entrada->AfterInsert = [this](data::DataSet&) { AfterInsert(); };
    Q_Nota_Entrada->BeforePost = [this](data::DataSet&) {
        // The flag is read and cleared before the check runs, so it holds for one post only. Even
        // when that check throws, the next post goes through the full VerificaNotaAntesDeGravar
        // again.
        if (std::exchange(soASituacao_, false))
            VerificaSituacaoAntesDeGravar(*this);
        else
            VerificaNotaAntesDeGravar(*this);
    };
    Q_Nota_Entrada->AfterPost = [this](data::DataSet&) { AfterPost(); };
    Q_Nota_Entrada->BeforeDelete = [this](data::DataSet&) { BeforeDelete(); };
    Q_Nota_Entrada->AfterScroll = [this](data::DataSet&) { AfterScroll(); };
}

IContextoEdicaoNota& NotaEntrada::Contexto()
{
    // A context set explicitly wins over the detail form; with neither, the built-in one without a
    // form answers, so callers get a usable reference in each case.
    if (contexto_)
        return *contexto_;
    if (detalhe_)
        return *detalhe_;
    return semFormulario_;
}

void NotaEntrada::AbrePorChave(double sequencialNotaEntrada)
{
    data::Query& q = *Q_Nota_Entrada;
    // The query is closed before its statement is swapped; from here on it holds the by-key
    // statement instead of the one set in the constructor.
    q.Close();
    q.SQL().SetText(kSelectNotaEntradaPorChave);
    // One row by its key: its long statement is planned once per connection.
    q.SetFewRows(true);
    q.ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(sequencialNotaEntrada);
    q.Open();
}

double ValorTotalPelasParcelas(const data::Query& nota)
{
    const auto v = [&nota](const char16_t* coluna) { return nota.FieldByName(coluna).AsFloat(); };
    // Discounts are the only part subtracted. Products 100, discounts 10, freight 5.50 and IPI 3
    // give 98.50.
    const double total = v(u"TOTAL_PRODUTOS") - v(u"DESCONTOS") + v(u"DESPESAS_ACESSORIAS") + v(u"FRETE") +
                         v(u"SUBSTITUICAO_ICMS") + v(u"VALOR_IPI") + v(u"VALOR_SERVICO") + v(u"VALOR_FCP_ST");
    // Rounded to cents so that binary remainders of the sum do not show up as a difference from
    // the stored total.
    return std::round(total * 100) / 100;
}

std::optional<double> TotalPelasParcelasInformadas(const data::Query& nota)
{
    // The same eight columns that ValorTotalPelasParcelas adds up; a part added there belongs here
    // too, or an invoice carrying only that part would count as having none.
    static const char16_t* const kParcelas[] = {u"TOTAL_PRODUTOS", u"DESCONTOS", u"DESPESAS_ACESSORIAS",
                                                u"FRETE", u"SUBSTITUICAO_ICMS", u"VALOR_IPI",
                                                u"VALOR_SERVICO", u"VALOR_FCP_ST"};
    // One filled part is enough, even when it is 0. Only when all eight are null is there no
    // total, which callers must tell apart from a total of 0.
    for (const char16_t* coluna : kParcelas)
        if (!nota.FieldByName(coluna).IsNull())
            return ValorTotalPelasParcelas(nota);
    return std::nullopt;
}

void RecalculaValorTotal(data::Query& nota)
{
    // Outside edit or insert the row is left alone rather than put into edit, so a recalculation
    // never opens a change by itself.
    if (nota.State() != data::dsEdit && nota.State() != data::dsInsert)
        return;
    // With no part filled, a total typed or imported on its own is kept instead of being
    // overwritten with 0.
    const std::optional<double> total = TotalPelasParcelasInformadas(nota);
    if (!total)
        return;
    // Untouched when it already holds the sum: the row keeps no change of its own.
    if (nota.FieldByName(u"VALOR_TOTAL").IsNull() || nota.FieldByName(u"VALOR_TOTAL").AsFloat() != *total)
        nota.FieldByName(u"VALOR_TOTAL").SetValue(*total);
}

void CopiaValoresDaNota(const data::DataSet& origem, data::DataSet& destino)
{
    // Driven by the destination's fields: a column the source lacks keeps its value, and fields
    // that are not of the Data kind are passed over. Equal values are not set again, so only real
    // differences mark the row as changed.
    for (int i = 0; i < destino.FieldCount(); ++i) {
        data::Field& campo = destino.Fields(i);
        if (campo.Kind() != data::FieldKind::Data)
            continue;
        const data::Field* fonte = origem.FindField(campo.FieldName());
        if (fonte && fonte->Value() != campo.Value())
            campo.SetValue(fonte->Value());
    }
}

void AssumeLinhaGravada(data::Query& destino, const data::DataSet& gravada)
{
    // The other copy ran the checks and the work after the post already.
    struct SemEventos {
        // q is declared first because the next members read the handlers through it, and members
        // are initialised in declaration order.
        data::Query& q;
        data::DataSet::Event antes = q.BeforePost, depois = q.AfterPost;
        explicit SemEventos(data::Query& query) : q(query)
        {
            q.BeforePost = nullptr;
            q.AfterPost = nullptr;
        }
        // Restoring in the destructor brings the handlers back also when Edit, the copy or Post
        // throws; otherwise later posts of this query would run without checks.
        ~SemEventos()
        {
            q.BeforePost = antes;
            q.AfterPost = depois;
        }
    } semEventos{destino};
    // A row already being edited or inserted is taken over as it is, and the saved values replace
    // what was typed in the columns both share.
    if (destino.State() != data::dsEdit && destino.State() != data::dsInsert)
        destino.Edit();
    CopiaValoresDaNota(gravada, destino);
    destino.Post();
    // The row is already stored, so its cached change is marked as done; left pending, it would be
    // sent to the database a second time.
    if (destino.CachedUpdates())
        destino.CommitUpdates();
}

// ------------------------------------------------------------ New, Alter, Delete

namespace {

IDetalheNotaEntrada& DetalheObrigatorio(IDetalheNotaEntrada* detalhe)
{
    // Turns a missing detail form into the "not available" error, so Novo and Altera stop before
    // touching the dataset.
    if (!detalhe)
        throw core::EFuncaoIndisponivel(IFabricaDetalheNota::RoadDescription({}));
    return *detalhe;
}

} // namespace

void NotaEntrada::Novo()
{
    IDetalheNotaEntrada& detalhe = DetalheObrigatorio(detalhe_);
    // The form is prepared before the new record starts, since NovoRegistro works on the query and
    // its insert fires AfterInsert, which calls the form again.
    detalhe.PreparaNovo();
    detalhe.NovoRegistro(*Q_Nota_Entrada);
}

void NotaEntrada::Altera()
{
    IDetalheNotaEntrada& detalhe = DetalheObrigatorio(detalhe_);
    // The entity and the return flag are taken from the current row, so the query must be on the
    // invoice to change before this is called.
    detalhe.PreparaAlteracao(Q_Nota_Entrada->FieldByName(u"ID_ENTIDADE").Value());
    detalhe.HabilitaFornecedorOuCliente(int(Q_Nota_Entrada->FieldByName(u"DEVOLUCAO").AsInteger()));
    detalhe.AlteraRegistro(*Q_Nota_Entrada);
}

void NotaEntrada::Exclui()
{
    if (!Q_Nota_Entrada->Active() || Q_Nota_Entrada->IsEmpty())
        return;
    if (ui::MessageDlg(QStringLiteral("Deseja excluir registro?"), ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        return;
    try {
        // The cache is confirmed only after the deletion returned without an error, so a refused
        // one never reaches ConfirmaCache.
        forms::ExcluiNaTransacao(*Q_Nota_Entrada, {});
        forms::ConfirmaCache(*Q_Nota_Entrada);
    } catch (const ne::EAbort&) {
        // An abort, such as the one BeforeDelete raises after its own message, goes on unchanged
        // and gets no second message.
        throw;
    } catch (const std::exception& error) {
        // The server's refusal is recognised by its code inside the error text. That one case ends
        // here with a message and the caller sees no exception; other errors go on to the caller.
        if (!QString::fromUtf8(error.what()).contains(kCodigoDocumentosRelacionados))
            throw;
        ui::MessageDlg(QStringLiteral("Nota Possui Documentos Relacionados. Por favor, verifique! "), ui::mtError,
                       ui::mbOK);
    }
}

// ------------------------------------------------------------ dataset events

void NotaEntrada::AfterInsert()
{
    // Runs once the new row exists and fills it through `set`. The key is drawn from the sequence
    // now, not at the save, so an abandoned insert leaves a gap in the numbers. The entry date
    // comes from the server's clock, with the time cut to midnight.
    data::Query& q = *Q_Nota_Entrada;
    const auto set = [&q](const char16_t* campo, const QVariant& valor) { q.FieldByName(campo).SetValue(valor); };
    set(u"TIPO_FRETE", QStringLiteral("C"));
    for (const char16_t* campo : {u"TOTAL_PRODUTOS", u"VALOR_SERVICO", u"VALOR_TOTAL"})
        set(campo, 0);
    set(u"SEQUENCIAL_NOTA_ENTRADA",
        Escalar(QStringLiteral("SELECT VORNA_MAT.SQ_NOTA_ENTRADA.NEXTVAL SEQUENCIAL FROM DUAL ")));
    // The company chosen in the list wins; 0 there means none, and the current company is used.
    const double empresa = EmpresaLista != 0 ? EmpresaLista : core::EmpresaAtual();
    set(u"CODIGO_EMPRESA", empresa);
    const std::vector<QVariant> dadosEmpresa = PrimeiraLinha(
        QStringLiteral("SELECT E.RAZAO_SOCIAL, E.UF, P.CODIGO_PAIS FROM VORNA_FIS.EMPRESA E "
                       "JOIN VORNA_FIS.PAIS P ON P.ID_PAIS = E.ID_PAIS WHERE E.CODIGO_EMPRESA = :EMPRESA"),
        {{"EMPRESA", empresa}});
    // When the company or its country is not found, name, state, country and series stay unset and
    // the insert goes on.
    if (!dadosEmpresa.empty()) {
        set(u"RAZAO_SOCIAL_EMPRESA", dadosEmpresa[0]);
        set(u"UF_EMPRESA", dadosEmpresa[1]);
        set(u"CODIGO_PAIS", dadosEmpresa[2].toInt());
        if (dadosEmpresa[2].toInt() == 598)
            set(u"SERIE", QStringLiteral("A"));
    }
    set(u"CONFERIDA", QStringLiteral("N"));
    set(u"DATA_ENTRADA", QDateTime(core::DataHoraServidor().date(), QTime(0, 0)));
    set(u"SENHA", core::ProximoSequencial(QStringLiteral("Vorna_Mat.SQ_Senha_Nota")));
    // Zeros rather than nulls: with them TotalPelasParcelasInformadas finds filled parts, so a new
    // invoice has a total of 0 instead of none.
    for (const char16_t* campo : {u"SUBSTITUICAO_ICMS", u"FRETE", u"DESCONTOS", u"DESPESAS_ACESSORIAS",
                                  u"VALOR_IPI", u"VALOR_SERVICO"})
        set(campo, 0);
    set(u"SITUACAO", QStringLiteral("A"));
    set(u"DESCRICAO_SITUACAO", QStringLiteral("ABERTA"));
    set(u"ORIGEM", QStringLiteral("M"));
    set(u"TRANSFERENCIA", 0);
    set(u"CODIGO_INDICE", 1);
    set(u"IMPORTADA", 0);
    set(u"TIPO_DOCUMENTOS_RELACIONADOS", QStringLiteral("NE"));
    for (const char16_t* campo : {u"RATEIO_MANUAL", u"VOUCHER", u"VOUCHER_UTILIZADO", u"VALOR_RESSARCIMENTO",
                                  u"VALOR_FCP_ST"})
        set(campo, 0);
    // A new invoice starts as no return (0), the case in which the partner is the supplier.
    if (detalhe_)
        detalhe_->HabilitaFornecedorOuCliente(0);
}

void NotaEntrada::AfterPost()
{
    data::Query& q = *Q_Nota_Entrada;
    // Once a posted row has a category or a company, the form locks that field; a field still null
    // stays open.
    if (detalhe_) {
        if (!q.FieldByName(u"SEQUENCIAL_CATEGORIA_ENTRADA").IsNull())
            detalhe_->BloqueiaCategoria();
        if (!q.FieldByName(u"CODIGO_EMPRESA").IsNull())
            detalhe_->BloqueiaEmpresa();
    }
    // The linked return bulletin is set to 'I' only when the invoice is closed, its IMPRIME_NOTA
    // is 0 and a bulletin is present; missing one of the three, nothing is written.
    if (q.FieldByName(u"DESCRICAO_SITUACAO").AsString() == QLatin1String("FECHADA") &&
        q.FieldByName(u"IMPRIME_NOTA").AsInteger() == 0 && !q.FieldByName(u"ID_BOLETIM_OCORRENCIA_DEV").IsNull())
        Executa(QStringLiteral("UPDATE VORNA_VEN.BOLETIM_OCORRENCIA_DEV SET SITUACAO = 'I' "
                               "WHERE ID_BOLETIM_OCORRENCIA_DEV = :ID"),
                {{"ID", q.FieldByName(u"ID_BOLETIM_OCORRENCIA_DEV").Value()}});
    // Number and series must both be there: number 120 with an empty series still counts as no
    // complement.
    const bool complementoCompleto =
        !q.FieldByName(u"NOTA_COMPLEMENTO").IsNull() && !q.FieldByName(u"SERIE_COMPLEMENTO").AsString().isEmpty();
    // With the divergence console on, an invoice that does not fully name its complement loses its
    // occurrence link, at each post and not just the first.
    if (UtilizaConsoleDivergencia == 1 && !complementoCompleto)
        Executa(QStringLiteral("BEGIN VORNA_MAT.PKG_NOTA_ENTRADA.DESVINCULAR_OCORRENCIA(:SEQUENCIAL); END;"),
                {{"SEQUENCIAL", q.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat()}});
}

void NotaEntrada::BeforeDelete()
{
    // Counted in the database at the moment of the deletion, so orders linked by someone else
    // since the invoice was opened are seen too.
    const QVariant ordens = Escalar(
        QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL"),
        {{"SEQUENCIAL", Q_Nota_Entrada->FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat()}});
    if (ordens.toInt() > 0) {
        ui::MessageDlg(QStringLiteral("NÃO FOI POSSÍVEL EXCLUIR A NOTA PORQUE POSSUI ORDEM DE COMPRA. "
                                      "EXCLUA A ORDEM DE COMPRA ANTES DE EXCLUIR A NOTA"),
                       ui::mtError, ui::mbOK);
        // Aborting from this event is what stops the deletion; the message alone would let it go
        // on.
        ne::Abort();
    }
}

void NotaEntrada::AfterScroll()
{
    // Runs on each move to another row, so the form's key display follows the current invoice;
    // without a form there is nothing to refresh.
    if (detalhe_)
        detalhe_->MostraChaveValidaSefaz(Q_Nota_Entrada->FieldByName(u"IMPORTADA").AsInteger() == 1);
}

// ------------------------------------------------------------ origin and NF-e state

TRetornoNFOrigem NotaEntrada::BuscaNFOrigem(const TRetornoNFOrigem& nf)
{
    TRetornoNFOrigem atual = nf;
    // The starting invoice counts as visited, so a chain that leads back to it ends. If 30
    // complements 20 and 20 complements 30, the answer is 20.
    QSet<double> visitadas{nf.sequencial_nota_entrada};
    // Each turn goes one invoice back through its complement number and series, within the same
    // company and partner. If 30 complements 20 and 20 complements 10, the answer is 10.
    for (;;) {
        // The partner of a return is its client, of any other invoice its supplier.
        const QString parceiro = atual.devolucao == 0 ? QStringLiteral("N.CODIGO_FORNECEDOR")
                                                      : QStringLiteral("N.CODIGO_CLIENTE");
        // The partner column is one of two fixed names joined into the text, as a column name
        // cannot be a bound parameter; the values are bound.
        const std::vector<QVariant> origem = PrimeiraLinha(
            QStringLiteral("SELECT N.CODIGO_EMPRESA, N.SEQUENCIAL_NOTA_ENTRADA, "
                           "DECODE(NVL(T.DEVOLUCAO, 0), 0, N.CODIGO_FORNECEDOR, N.CODIGO_CLIENTE) COD_CLI_FOR, "
                           "NVL(T.DEVOLUCAO, 0) DEVOLUCAO, N.NOTA_ENTRADA, N.SERIE, N.NOTA_COMPLEMENTO, "
                           "N.SERIE_COMPLEMENTO "
                           "FROM VORNA_MAT.NOTA_ENTRADA N JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA T "
                           "ON T.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA "
                           "WHERE N.CODIGO_EMPRESA = :CODIGO_EMPRESA AND N.NOTA_ENTRADA = :NOTA_COMPLEMENTO "
                           "AND N.SERIE = :SERIE_COMPLEMENTO AND ") +
                parceiro + QStringLiteral(" = :CLI_FOR"),
            {{"CODIGO_EMPRESA", atual.codigo_empresa},
             {"NOTA_COMPLEMENTO", atual.Nota_Complemento},
             {"SERIE_COMPLEMENTO", atual.Serie_Complemento},
             {"CLI_FOR", atual.cod_cli_for}});
        // Nothing further back: the last invoice found is the origin, or `nf` itself when the
        // first search finds none.
        if (origem.empty())
            return atual;
        const double chave = origem[1].toDouble();
        if (visitadas.contains(chave))
            return atual;
        visitadas.insert(chave);
        // The values follow the order of the SELECT. The partner code was picked by the found
        // invoice's own return flag, so the next turn searches with a matching column and code.
        atual = TRetornoNFOrigem{origem[0].toDouble(), chave, origem[2].toDouble(), origem[3].toInt(),
                                 origem[4].toDouble(), origem[5].toString(), origem[6].toDouble(),
                                 origem[7].toString()};
    }
}

QString NotaEntrada::RetornaSituacaoNfe(double sequencialNotaEntrada)
{
    const QVariant situacao = Escalar(
        QStringLiteral("SELECT N.SITUACAO FROM VORNA_NFE.NOTA_FISCAL N JOIN VORNA_MAT.NOTA_ENTRADA NF "
                       "ON N.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL WHERE NF.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL"),
        {{"SEQUENCIAL", sequencialNotaEntrada}});
    // An invoice without a linked NF-e drops out of the join and is answered as 'D', the same as
    // one whose status is null.
    return situacao.isNull() ? QStringLiteral("D") : situacao.toString();
}

} // namespace ne::entry_invoice
