/*
 * Closes or reopens a stored entry invoice, the direction following from the state its row holds.
 * FechaOuReabreNota builds one road object that loads the row by key and runs the refusals, which
 * raise before the road opens its transaction. Inside that transaction it applies the caller's
 * pending edits, updates the linked records and saves. A close saves first, has the database
 * validate the stored invoice through ValidaNota, and then stores the state that the open
 * divergences give; a reopen sets the row back to open. The reclassification webhook goes last,
 * and only when no transaction is still open.
 */
#include "entry_invoice/closing/fechamento_nota.h"

#include "entry_invoice/closing/custo_medio_itens.h"

#include "entry_invoice/record/consulta.h"
#include "entry_invoice/record/itens_nota.h"
#include "entry_invoice/record/nota_entrada.h"

#include "core/data_module.h"
#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "forms/edit_protocol.h"
#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"

#include <QRegularExpression>

#include <exception>
#include <stdexcept>

namespace ne::entry_invoice {

namespace {

// The record's checks on the road's copy of the invoice read the caller's
// edit context, but the road's own direction and import mode.
class ContextoDaEstrada : public IContextoEdicaoNota {
public:
    // Keeps references, not copies: the base context and the query must outlive this object.
    // Inside the road both do, since the query belongs to a member constructed earlier.
    ContextoDaEstrada(IContextoEdicaoNota& base, const data::Query& nota, bool importacaoXML)
        : base_(base), nota_(nota), importacaoXML_(importacaoXML)
    {
    }
    bool NaTela() const override { return base_.NaTela(); }
    bool ChaveAcessoHabilitada() const override { return base_.ChaveAcessoHabilitada(); }
    bool ChaveAcessoTravada() const override { return base_.ChaveAcessoTravada(); }
    bool FechamentoReabre() const override
    {
        // Asked of the live row at each call, so the answer follows SITUACAO as the road changes
        // it. The road itself therefore keeps the direction it started with in a local of its own.
        return FechamentoReabreNaSituacao(nota_.FieldByName(u"SITUACAO").AsString());
    }
    QString ErroChaveAcessoSefaz() const override { return base_.ErroChaveAcessoSefaz(); }
    int NfeProdutorRural() const override { return base_.NfeProdutorRural(); }
    int PlanoContasUnificado() const override { return base_.PlanoContasUnificado(); }
    int ContratoDespesa() const override { return base_.ContratoDespesa(); }
    bool ValidaOrdemCompraAnimais() const override { return base_.ValidaOrdemCompraAnimais(); }
    bool SemOrdensCompraAnimais() const override { return base_.SemOrdensCompraAnimais(); }
    bool ValidarEmissaoCompra() const override { return base_.ValidarEmissaoCompra(); }
    ContaContabilEmpenho VerificaContaContabil(const QVariant& codigoEmpenho) override
    {
        return base_.VerificaContaContabil(codigoEmpenho);
    }
    void Foca(CampoNota campo) override { base_.Foca(campo); }
    void MostraAbaItens() override { base_.MostraAbaItens(); }
    bool ImportacaoXML() const override { return importacaoXML_; }

private:
    IContextoEdicaoNota& base_;
    const data::Query& nota_;
    bool importacaoXML_;
};

// The finished inventory dated after the invoice's entry; null when none.
QVariant InventarioFinalizadoPosterior(double sequencialNotaEntrada, const QString& verbo)
{
    // Fixed texts per verb; the invoice is bound.
    QString regraData;
    // The verb picks the date rule. With an entry on 12 March and a count that ended on 12 March
    // at 15:00, closing passes, because 12 March is not before the truncated 12 March. Reopening
    // the same invoice is refused when it was also created on 12 March, at 15:00 or earlier, since
    // the count may already include it. With any other verb the result is null, which callers read
    // as no inventory in the way.
    if (verbo == u"Fechar")
        regraData = QStringLiteral(
            "((P.UTILIZA_DATA_BASE_INVENTARIO = 1 AND NE.DATA_ENTRADA < TRUNC(I.DATA_BASE_ESTOQUE)) "
            "OR (P.UTILIZA_DATA_BASE_INVENTARIO = 0 AND NE.DATA_ENTRADA < TRUNC(I.DATA_FIM_CONTAGEM)))");
    else if (verbo == u"Reabrir")
        regraData = QStringLiteral(
            "((P.UTILIZA_DATA_BASE_INVENTARIO = 1 AND NE.DATA_ENTRADA <= I.DATA_BASE_ESTOQUE) "
            "OR (P.UTILIZA_DATA_BASE_INVENTARIO = 0 AND NE.DATA_ENTRADA < TRUNC(I.DATA_FIM_CONTAGEM)) "
            "OR (P.UTILIZA_DATA_BASE_INVENTARIO = 0 AND NE.DATA_ENTRADA = TRUNC(NE.DATA_CRIACAO) "
            "AND NE.DATA_CRIACAO <= I.DATA_FIM_CONTAGEM))");
    else
        return {};
    // MIN makes the statement give one row whatever it finds: null when no inventory matches, the
    // lowest id when several do. The inventory is reached through the products of the invoice's
    // materials and must belong to a warehouse of the invoice's own company. The rule text is
    // joined to the statement, so it must stay one of the fixed texts above.
    return Escalar(
        QStringLiteral("SELECT MIN(I.ID_INVENTARIO) FROM VORNA_MAT.NOTA_ENTRADA NE "
                       "JOIN VORNA_MAT.ITEM_ENTRADA IE ON IE.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA "
                       "JOIN VORNA_MAT.MATERIAL MA ON MA.CODIGO_MATERIAL = IE.CODIGO_MATERIAL "
                       "JOIN VORNA_VEN.PRODUTO PR ON PR.CODIGO_MATERIAL = MA.CODIGO_MATERIAL "
                       "JOIN VORNA_PCP.INVENTARIO_PRODUTO IP ON IP.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO "
                       "JOIN VORNA_PCP.INVENTARIO I ON I.ID_INVENTARIO = IP.ID_INVENTARIO "
                       "JOIN VORNA_MAT.ALMOXARIFADO AL ON AL.CODIGO_ALMOXARIFADO = I.CODIGO_ALMOXARIFADO "
                       "AND AL.CODIGO_EMPRESA = NE.CODIGO_EMPRESA "
                       "JOIN VORNA_PCP.PARAMETROS P ON P.CODIGO_EMPRESA = AL.CODIGO_EMPRESA "
                       "JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA CN ON CN.SEQUENCIAL_CATEGORIA_ENTRADA = NE.SEQUENCIAL_CATEGORIA_ENTRADA "
                       "WHERE NE.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL AND CN.ATUALIZA_ESTOQUE_ENTRADA = 'N' "
                       "AND I.SITUACAO = 2 AND ") +
            regraData,
        {{"SEQUENCIAL", sequencialNotaEntrada}});
}

// The verb does double duty: it is the key of the date rule and a word of the sentence shown.
// Rewording it for the message alone would make InventarioFinalizadoPosterior return null and stop
// the check.
QString TextoInventarioFinalizado(const QString& verbo, const QVariant& inventario)
{
    // The id arrives as a database number and is printed through a 64-bit integer, so that it
    // shows without decimals or an exponent.
    return QStringLiteral("Atenção! Não é possível ") + verbo + QStringLiteral(" a Nota pois existe o Inventário ") +
           QString::number(inventario.toLongLong()) +
           QStringLiteral(" finalizado com data posterior a data de Entrada da Nota.");
}

// One run of the road for one invoice. It is meant to be built, executed once and dropped: the
// cached return state, the console decision and the result all belong to that single run. The
// record also holds a pointer to a member of this object, so an instance must not be copied or
// moved.
class EstradaFechamento {
public:
    // What the caller leaves unset is filled in here: the business state is loaded by key, and the
    // record's own context without a form stands in for the edit context. The road's wrapper goes
    // around either one, so the record's checks see the road's import mode in both cases.
    EstradaFechamento(double chave, ContextoFechamento& contexto)
        : chave_(chave), c_(contexto), prompts_(contexto.prompts),
          estado_(contexto.estado ? *contexto.estado : CarregaEstadoNegocio(chave)),
          contextoEdicao_(contexto.contextoEdicao ? *contexto.contextoEdicao : registro_.SemFormulario(),
                          *registro_.Q_Nota_Entrada, contexto.importacao.importacaoXML)
    {
        registro_.SemFormulario().importacaoXML = contexto.importacao.importacaoXML;
        // The record is given the wrapper's address only now, in the constructor body, when both
        // members exist.
        registro_.SetContexto(&contextoEdicao_);
        registro_.UtilizaConsoleDivergencia = estado_.utilizaConsoleDivergencia;
        registro_.CodigoPaisEmpresa = estado_.codigoPaisEmpresa;
    }

    ResultadoFechamento Executa();

private:
    data::Query& Nota() const { return *registro_.Q_Nota_Entrada; }
    data::Field& Campo(const char16_t* nome) const { return Nota().FieldByName(nome); }
    bool Importando() const { return c_.importacao.importacaoXML; }
    [[noreturn]] void Recusa(const QString& mensagem, ui::MsgDlgType tipo = ui::mtError)
    {
        // Stop has to raise. Recusa is declared noreturn and the checks go on after it as if the
        // refused case were gone, so a Stop that came back would be undefined behaviour.
        ui::Stop(prompts_, mensagem, tipo);
    }

    // The refusals of both ways and of each; each shows its message and ends the road.
    void RecusasComuns();
    void RecusasDoFechamento();
    void RecusasDaReabertura();
    // The document at SEFAZ: a cancelled one refuses; an authorised NF-e
    // from the inbox gets the recipient's confirmation first. These stay
    // done whatever the close does next: they record what SEFAZ holds.
    void VerificaSituacaoSefaz();
    // The purchasing divergence console: pending occurrences refuse, and a
    // complement invoice settles its origin's occurrences (decided here,
    // written with the close).
    void VerificaConsoleDivergencia();
    void GravaVinculoConsole();
    // A return that lost weight beyond the limit must be adjusted first.
    void VerificaQuebraPesoDevolucao();
    // The return batches of the invoice's bulletins end their processing
    // with the close and take it up again with the reopen.
    void MarcaLotesDevolucao(bool fechando);
    // A finished production inventory whose date comes after the invoice's
    // entry bars moving it ("Fechar" or "Reabrir").
    void VerificaInventarioFinalizado(const QString& verbo);
    // Refuses the reopen while a tax period that covers the entry date is closed.
    void VerificaApuracaoFechada();
    void VerificaAprovacaoTitulos();
    // The return document's NF-e state ('C' cancelled); none without one.
    // Read once: the refusals and the save ask it.
    std::optional<QString> SituacaoDevolucao() const;
    // Two levels of optional: the outer one says whether the database was asked, the inner one
    // whether a return document was found. It is mutable because the const getter fills it.
    mutable std::optional<std::optional<QString>> situacaoDevolucao_;
    void Reabre();
    void Fecha();
    // Posts the pending change of the road's copy: the record's checks and
    // its work after the post run as for any save.
    void GravaNota();
    // The invoice the return and payable statements act on: the one an
    // importer is closing, else the road's.
    double ChaveDaEstrada() const;

    // The row the road loads, validates and saves. The statements that must follow an importer's
    // invoice ask ChaveDaEstrada instead, and the two keys can differ.
    double chave_;
    ContextoFechamento& c_;
    ui::PromptService& prompts_;
    EstadoNegocioNota estado_;
    // Must stay declared before contextoEdicao_: members are initialised in declaration order, and
    // the wrapper's initialiser takes this record's query and its context without a form.
    NotaEntrada registro_;
    ContextoDaEstrada contextoEdicao_;
    ResultadoFechamento resultado_;
    // The console link the close writes: the origin invoice this complement
    // settles, or none (an earlier link undone).
    bool ajustaVinculoConsole_ = false;
    std::optional<double> origemComplemento_;
};

ResultadoFechamento EstradaFechamento::Executa()
{
    // A message of a check below the road obeys the road's mode.
    ui::ScopedPrompts escopo(prompts_);
    // The road works on its own copy of the row, read fresh by key. A screen's unsaved changes
    // reach it only through edicoesPendentes, inside the transaction.
    registro_.AbrePorChave(chave_);
    if (Nota().IsEmpty())
        Recusa(QStringLiteral("Nota de Entrada ") + QString::number(chave_, 'f', 0) +
               QStringLiteral(" não encontrada."));
    // Decided once, before anything is changed. Reabre and Fecha overwrite SITUACAO, so asking the
    // row again further down could give the opposite direction halfway through the work.
    const bool reabre = FechamentoReabreNaSituacao(Campo(u"SITUACAO").AsString());
    resultado_.reabriu = reabre;
    try {
        if (!reabre)
            RecusasDoFechamento();
        RecusasComuns();
        // An invoice without a return document gives an empty optional, which compares unequal to
        // C, so only a return found in the cancelled state sets this flag.
        const bool devolucaoCancelada = SituacaoDevolucao() == u"C";
        VerificaInventarioFinalizado(reabre ? QStringLiteral("Reabrir") : QStringLiteral("Fechar"));
        if (reabre)
            RecusasDaReabertura();

        // The order inside matters. Pending edits come first, so that the later steps and the save
        // see them, and the linked records change in the same transaction as the row. An error in
        // any step raises out of the block and takes the whole set back, instead of leaving
        // batches finished for an invoice that stayed open.
        Nota().GetDatabase().InOneTransaction([&] {
            Nota().Edit();
            if (c_.edicoesPendentes)
                c_.edicoesPendentes(Nota());
            // The return was cancelled: the invoice is the company's own entry again.
            if (devolucaoCancelada)
                Campo(u"IMPORTADA").SetValue(0);
            // Tested after the reset above on purpose: an invoice whose return was cancelled has
            // IMPORTADA at 0 by now, so its taxes are not regenerated. A pending edit to the field
            // counts here as well.
            if (Campo(u"IMPORTADA").AsInteger() == 1)
                ItensNotaEntrada::RegeneraTributacao(chave_);
            if (ajustaVinculoConsole_)
                GravaVinculoConsole();
            // Runs on both ways with opposite effect: a close passes true and ends the batches, a
            // reopen passes false and clears their end.
            MarcaLotesDevolucao(!reabre);
            if (reabre)
                Reabre();
            else
                Fecha();
            // The close saved and checked the row before its validation; what
            // is left to store is the state it gave.
            if (!reabre)
                registro_.SoASituacaoNaProximaGravacao();
            // The only save of a reopen and the second one of a close, whose first took place in
            // Fecha before the validation.
            GravaNota();
        });
    } catch (...) {
        if (Importando())
            resultado_.encontrouDivergencia = true;
        throw;
    }
    // Read back from the row after the save, so the caller gets the state and its description as
    // the record holds them, whichever direction ran.
    resultado_.situacao = Campo(u"SITUACAO").AsString();
    resultado_.descricao = Campo(u"DESCRICAO_SITUACAO").AsString();
    if (c_.gravada)
        c_.gravada(Nota());
    // The commit is behind: the webhook's wait holds no lock.
    if (!Nota().GetDatabase().InTransaction())
        EnviaWebhookReclassificacao(chave_, resultado_.tipoOperacao, resultado_.enviaWebHooks, c_.tempoLimiteWebhook,
                                    prompts_);
    return resultado_;
}

// Needs a row already in edit state with its changes set. Fecha therefore calls Edit again after
// its first save, before it writes the validated state.
void EstradaFechamento::GravaNota()
{
    forms::GravaNaTransacao(Nota(), {});
    forms::ConfirmaCache(Nota());
}

// Saves, validates, then writes the outcome into the row without posting it; Executa does the
// posting. The first save must come before ValidaNota because the database package gets only the
// key and reads the tables, so pending values would otherwise go unvalidated.
void EstradaFechamento::Fecha()
{
    // The server validates what is stored.
    GravaNota();
    Nota().Edit();
    const Validacao v = ValidaNota(chave_, Campo(u"IMPORTADA").AsInteger() == 1, c_);
    Campo(u"SITUACAO").SetValue(v.estado.situacao);
    Campo(u"DESCRICAO_SITUACAO").SetValue(v.estado.descricao);
    resultado_.divergenciasObrigatorias = v.obrigatorias;
    resultado_.advertencia = v.advertencia;
    // Joined with the earlier value rather than assigned: an import may already have recorded a
    // weight divergence during the refusals, and a clean validation must not wipe it out.
    resultado_.encontrouDivergencia = resultado_.encontrouDivergencia || v.encontrouDivergencia;
    if (v.estado.situacao == u"F")
        resultado_.enviaWebHooks = QStringLiteral("S");
    resultado_.tipoOperacao = QStringLiteral("I");
}

// These run before the checks common to both ways and before the road's transaction, so the SEFAZ
// writes among them do not depend on whether the close itself succeeds later.
void EstradaFechamento::RecusasDoFechamento()
{
    VerificaSituacaoSefaz();
    if (estado_.utilizaConsoleDivergencia == 1)
        VerificaConsoleDivergencia();
    if (estado_.boletimOcorrencia)
        VerificaQuebraPesoDevolucao();
}

void EstradaFechamento::VerificaSituacaoSefaz()
{
    // Species and key are normalised before any comparison: a species stored as nfe is treated as
    // NFE, and a key made of blanks counts as no key, which skips the SEFAZ check altogether.
    const QString especie = Campo(u"ESPECIE").AsString().toUpper();
    const QString chave = Campo(u"CHAVE_ACESSO_NFE").AsString().trimmed();
    // An importer checks the document against SEFAZ itself before it closes.
    if (Importando() || chave.isEmpty() || (especie != u"NFE" && especie != u"CTE") ||
        core::LeConfiguracao(QStringLiteral("VALIDA_SITUACAO_NE_FECHAMENTO")).toInt() != 1)
        return;
    ISituacaoSefazFechamento& sefaz = core::Road<ISituacaoSefazFechamento>::Get();
    const double empresa = Campo(u"CODIGO_EMPRESA").AsFloat();
    // Asked for both NF-e and CT-e. The recipient's confirmation further down applies to NF-e
    // only, so a CT-e that is not cancelled ends its check there.
    const bool cancelada = sefaz.Situacao(empresa, chave, especie) == u"CANCELADA";
    // The company's own record of the document as it reached its inbox.
    const QVariant recebido = Escalar(QStringLiteral("SELECT MIN(ID_MDE_CONSULTARETORNO) FROM "
                                                     "VORNA_FIS.MDE_CONSULTARETORNO WHERE CHAVE = :CHAVE"),
                                      {{"CHAVE", chave}});
    const QString nota = QStringLiteral("Nota de Entrada ") + Campo(u"NOTA_ENTRADA").AsString() +
                         QStringLiteral(", Chave de Acesso ") + chave;
    if (cancelada) {
        // The inbox shows the cancellation from now on, whatever the clerk does next.
        if (!recebido.isNull())
            entry_invoice::Executa(QStringLiteral("UPDATE VORNA_FIS.MDE_CONSULTARETORNO SET SITUACAO_NFE = 'CANCELADA' "
                                   "WHERE ID_MDE_CONSULTARETORNO = :ID"),
                    {{"ID", recebido}});
        Recusa(nota + QStringLiteral(" não pode ser fechada, pois encontra-se com a situação na sefaz de CANCELADA!"));
    }
    // Without an inbox record there is nothing to confirm, and the close goes on without
    // contacting SEFAZ a second time.
    if (recebido.isNull() || especie != u"NFE")
        return;
    // The recipient confirms the operation once per key.
    if (!Escalar(QStringLiteral("SELECT 1 FROM VORNA_NFE.HISTORICO_MANIFESTO WHERE EVENTO = '1' AND CHAVE_ACESSO = :CHAVE"),
                 {{"CHAVE", chave}})
             .isNull())
        return;
    QString cnpj = Escalar(QStringLiteral("SELECT CGC FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :EMPRESA"),
                           {{"EMPRESA", empresa}})
                       .toString();
    // The company's number may be stored with its punctuation, while the service is given digits
    // only: 11.222.333/0001-81 becomes 11222333000181.
    cnpj.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    const ISituacaoSefazFechamento::Manifestacao m = sefaz.ConfirmaOperacao(empresa, cnpj, chave);
    // A duplicate means SEFAZ holds the confirmation already and only its
    // record here is missing: it is recorded now, and the close is not
    // barred for good.
    if (m.situacao != u"135" && m.situacao != u"573")
        Recusa(nota + QStringLiteral(" não pode ser manifestada pelo seguinte motivo: ") + m.motivo + u'!');
    // The namespace must be written out: inside this class a plain Executa means the member that
    // runs the road and takes no arguments. The row added here is what the lookup above finds at
    // the next close, so the same key is not confirmed twice.
    entry_invoice::Executa(QStringLiteral("INSERT INTO VORNA_NFE.HISTORICO_MANIFESTO (ID_HISTORICO_MANIFESTO, CHAVE_ACESSO, DATA_EVENTO, "
                           "EVENTO, JUSTIFICATIVA, USUARIO, WEBSERVICE_RETORNO) VALUES "
                           "(VORNA_NFE.SQ_HISTORICO_MANIFESTO.NEXTVAL, :CHAVE, SYSDATE, '1', NULL, :USUARIO, :RESPOSTA)"),
            {{"CHAVE", chave}, {"USUARIO", core::UsuarioAtual()}, {"RESPOSTA", m.resposta}});
}

// Only refuses or decides; it writes nothing. The decision is left in ajustaVinculoConsole_ and
// origemComplemento_, which GravaVinculoConsole turns into a package call once the transaction is
// open.
void EstradaFechamento::VerificaConsoleDivergencia()
{
    const QString pendencias =
        Escalar(QStringLiteral("SELECT VORNA_MAT.PKG_NOTA_ENTRADA_OCORR_ITEM.VERIFICA_OCORRENCIA_PENDENTE(:SEQUENCIAL) "
                               "PENDENCIAS FROM DUAL"),
                {{"SEQUENCIAL", chave_}})
            .toString()
            .trimmed();
    // Both an empty answer and the word NENHUMA mean nothing is pending. Any other text is taken
    // as the list of pending occurrences and shown to the clerk as it came.
    if (!pendencias.isEmpty() && pendencias != u"NENHUMA")
        Recusa(QStringLiteral("Operação não Permitida!\rFalta a finalização da ocorrência Resolvida pelo Console de "
                              "Divergência de Compras:\r") +
                   pendencias,
               ui::mtWarning);

    const bool categoriaComplemento =
        core::BuscaCampo(QStringLiteral("VORNA_MAT.CATEGORIA_NOTA_ENTRADA"), QStringLiteral("NOTA_COMPLEMENTO"),
                         QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA"), {},
                         Campo(u"SEQUENCIAL_CATEGORIA_ENTRADA").Value())
            .toInt() == 1;
    if (!categoriaComplemento)
        return;
    // Set before the origin is looked for, so that every plain return below still has a meaning:
    // the invoice is a complement without a known origin, and the close undoes its earlier link.
    // An invoice of another category leaves the links alone.
    ajustaVinculoConsole_ = true;
    if (Campo(u"NOTA_COMPLEMENTO").IsNull() || Campo(u"SERIE_COMPLEMENTO").AsString().isEmpty())
        return;
    // The origin invoice of the same partner: fixed conditions for the
    // partner codes given, the codes themselves bound.
    const QString fornecedor = Campo(u"CODIGO_FORNECEDOR").AsString().trimmed();
    // The partner of the origin may sit in either column, hence the crossed NVL. With supplier 120
    // on this invoice, an origin that has no supplier but customer 120 matches too. When both
    // codes are given, both conditions must hold.
    const QString cliente = Campo(u"CODIGO_CLIENTE").AsString().trimmed();
    auto consulta = core::ConsultaDataBase(
        QStringLiteral("SELECT E.SEQUENCIAL_NOTA_ENTRADA, (SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM I "
                       "JOIN VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA D ON D.ID_NOTA_ENTRADA_DIVERGENCIA = I.ID_NOTA_ENTRADA_DIVERGENCIA "
                       "JOIN VORNA_MAT.OCORRENCIAS_COMPRAS O ON O.ID_OCORRENCIAS_COMPRAS = I.ID_OCORRENCIAS_COMPRAS "
                       "WHERE D.SEQUENCIAL_NOTA_ENTRADA = E.SEQUENCIAL_NOTA_ENTRADA AND O.TIPO_DIVERGENCIA = 'NF' "
                       "AND I.DATA_APROVACAO IS NULL AND O.TIPO_OPERACAO = 'C') DIVERGENCIAS "
                       "FROM VORNA_MAT.NOTA_ENTRADA E "
                       "WHERE E.NOTA_ENTRADA = :NOTA_ORIGEM AND E.SERIE = :SERIE_ORIGEM AND E.CODIGO_EMPRESA = :EMPRESA") +
        (fornecedor.isEmpty() ? QString() : QStringLiteral(" AND NVL(E.CODIGO_FORNECEDOR, E.CODIGO_CLIENTE) = :FORNECEDOR")) +
        (cliente.isEmpty() ? QString() : QStringLiteral(" AND NVL(E.CODIGO_CLIENTE, E.CODIGO_FORNECEDOR) = :CLIENTE")) +
        QStringLiteral(" ORDER BY E.SEQUENCIAL_NOTA_ENTRADA"));
    consulta->ParamByName(u"NOTA_ORIGEM").SetAsFloat(Campo(u"NOTA_COMPLEMENTO").AsFloat());
    consulta->ParamByName(u"SERIE_ORIGEM").SetAsString(Campo(u"SERIE_COMPLEMENTO").AsString());
    consulta->ParamByName(u"EMPRESA").SetAsFloat(Campo(u"CODIGO_EMPRESA").AsFloat());
    // Bound under the same test that added the condition to the text. Without the condition the
    // statement has no such parameter to set.
    if (!fornecedor.isEmpty())
        consulta->ParamByName(u"FORNECEDOR").SetAsFloat(fornecedor.toDouble());
    if (!cliente.isEmpty())
        consulta->ParamByName(u"CLIENTE").SetAsFloat(cliente.toDouble());
    consulta->Open();
    if (consulta->IsEmpty())
        return;
    // Rows come in key order, so when several invoices share number, series and partner, the one
    // with the lowest key is taken as the origin. The second column counts its unapproved
    // occurrences, and a single one is enough to refuse.
    const QVariant origem = consulta->Fields(0).Value();
    if (consulta->Fields(1).Value().toInt() > 0)
        Recusa(QStringLiteral("Operação não Permitida!\rEmpresas que utilizam o Console de Divergências de Compras de "
                              "Suprimentos deverão possuir uma Ocorrência \rdo Tipo \"Nota Entrada x Físico\", e "
                              "Operação igual a \"ACEITAR E SOLICITAR NF COMPLEMENTO\" Resolvida pelo Console \rde "
                              "Divergência de Compras de Suprimento e que esteja Aprovada!"),
               ui::mtWarning);
    origemComplemento_ = origem.toDouble();
}

// Called only when ajustaVinculoConsole_ is set, and inside the road's transaction, so a failed
// save also takes back the link or its removal.
void EstradaFechamento::GravaVinculoConsole()
{
    if (origemComplemento_)
        entry_invoice::Executa(QStringLiteral("BEGIN VORNA_MAT.PKG_NOTA_ENTRADA.VINCULAR_OCORRENCIA("
                                              ":P_SEQUENCIAL_NOTA_COMPLEMENTO, :P_SEQUENCIAL_NOTA_VINCULADA); END;"),
                               {{"P_SEQUENCIAL_NOTA_COMPLEMENTO", chave_},
                                {"P_SEQUENCIAL_NOTA_VINCULADA", *origemComplemento_}});
    else
        entry_invoice::Executa(QStringLiteral("BEGIN VORNA_MAT.PKG_NOTA_ENTRADA.DESVINCULAR_OCORRENCIA("
                                              ":P_SEQUENCIAL_NOTA_ENTRADA); END;"),
                               {{"P_SEQUENCIAL_NOTA_ENTRADA", chave_}});
}

// A zero import key means that the importer named no invoice of its own. With road key 500 and
// import key 812, the return batches, the return state, the weight check and the payable remarks
// go by 812, while the row saved and validated is still 500. Outside an import the key is ignored.
double EstradaFechamento::ChaveDaEstrada() const
{
    // An importer may close an invoice other than the road's.
    if (Importando() && c_.importacao.sequenceNotaEntradaImportacao != 0)
        return c_.importacao.sequenceNotaEntradaImportacao;
    return chave_;
}

void EstradaFechamento::VerificaQuebraPesoDevolucao()
{
    const double chave = ChaveDaEstrada();
    const std::vector<QVariant> boletim =
        PrimeiraLinha(QStringLiteral("SELECT NVL(B.GERA_RECEPCAO_FISICA, 0), NVL(M.QUEBRA_PESO, 0), "
                                     "(SELECT NVL(P.LIMITE_QUEBRA_PESO, 0) FROM VORNA_MAT.PARAMETRO_MATERIAIS P "
                                     "WHERE P.CODIGO_EMPRESA = :EMPRESA) "
                                     "FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV B JOIN VORNA_VEN.MOTIVO_DEVOLUCAO_VENDA M "
                                     "ON M.CODIGO_MOTIVO_DEVOLUCAO_VENDA = B.CODIGO_MOTIVO_DEVOLUCAO_VENDA "
                                     "WHERE B.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL ORDER BY B.ID_BOLETIM_OCORRENCIA_DEV"),
                      {{"EMPRESA", Campo(u"CODIGO_EMPRESA").Value()}, {"SEQUENCIAL", chave}});
    // Only the first bulletin by id counts. The check goes on when it generates no physical
    // reception, its reason is marked as weight loss and the company has a limit above zero. A
    // company without a parameter row yields a null limit, which reads as 0 and ends the check.
    // The limit merely switches the check on here; the difference itself is compared with 1 in the
    // next query.
    if (boletim.empty() || boletim[0].toInt() != 0 || boletim[1].toInt() != 1 || boletim[2].toDouble() <= 0)
        return;
    const bool divergente =
        Escalar(QStringLiteral("SELECT COUNT(*) FROM TABLE(VORNA_MAT.PKG_NOTA_ENTRADA.PPL_DIVERGENCIA_NOTA(:SEQUENCIAL)) D "
                               "WHERE D.DIFERENCA_AJUSTE_MANUAL >= 1"),
                {{"SEQUENCIAL", chave}})
            .toInt() > 0;
    if (!divergente)
        return;
    // An unattended import records the finding and goes on.
    if (Importando()) {
        // Survives into the result because Fecha joins it with what the validation finds.
        resultado_.encontrouDivergencia = true;
        return;
    }
    Recusa(QStringLiteral("Existe divergência, por favor verificar na aba conferência, detalhes da recepção física "
                          "(Diferença)!"));
}

// Close and reopen use the same batch filter, so a reopen clears what a close of the same invoice
// set. The time and user come from the database session, not from this program.
void EstradaFechamento::MarcaLotesDevolucao(bool fechando)
{
    // Only batches whose order left on an exit invoice.
    const QString lotes = QStringLiteral(
        "ID_LOTE_DEVOLUCAO IN (SELECT L.ID_LOTE_DEVOLUCAO FROM VORNA_VEN.LOTE_DEVOLUCAO L "
        "JOIN VORNA_VEN.BOLETIM_OCORRENCIA_DEV B ON B.ID_BOLETIM_OCORRENCIA_DEV = L.ID_BOLETIM_OCORRENCIA_DEV "
        "WHERE B.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL AND EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_SAIDA NS "
        "WHERE NS.SEQUENCIAL_PEDIDO = B.SEQUENCIAL_PEDIDO))");
    if (fechando)
        entry_invoice::Executa(QStringLiteral("UPDATE VORNA_VEN.LOTE_DEVOLUCAO SET DATA_FIM_PROCESSO = SYSDATE, "
                                              "USUARIO_FIM_PROCESSO = USER WHERE ") + lotes,
                               {{"SEQUENCIAL", ChaveDaEstrada()}});
    else
        entry_invoice::Executa(QStringLiteral("UPDATE VORNA_VEN.LOTE_DEVOLUCAO SET DATA_FIM_PROCESSO = NULL, "
                                              "USUARIO_FIM_PROCESSO = NULL WHERE ") + lotes,
                               {{"SEQUENCIAL", ChaveDaEstrada()}});
}

// The member hides the free function of the same name further down. This one raises and so ends
// the road; the free one shows the message and returns true.
void EstradaFechamento::VerificaInventarioFinalizado(const QString& verbo)
{
    const QVariant inventario = InventarioFinalizadoPosterior(chave_, verbo);
    if (!inventario.isNull())
        Recusa(TextoInventarioFinalizado(verbo, inventario));
}

// Runs for both directions, so a condition that concerns only one of them has to test the state
// itself, as the last one does. The regraFinanceira hook returns nothing: it can stop the road
// only by raising.
void EstradaFechamento::RecusasComuns()
{
    if (!Campo(u"IMPORTACAO_QUORVANE_API").IsNull())
        Recusa(QStringLiteral("Esse Documento foi importado pela API Contábil e não pode ser Reaberto! Para "
                              "manutenção utilizar o cadastro de Manutenção Nota Entrada! "));
    if (c_.regraFinanceira)
        c_.regraFinanceira();
    if (Campo(u"DATA_EMISSAO").IsNull() && !Importando())
        Recusa(QStringLiteral("Data de Emissão deve ser preenchida! "));
    if (Campo(u"ORIGEM").AsString() == u"A")
        Recusa(QStringLiteral("Essa Nota de Entrada foi gerada automaticamente pelo sistema e não poderá ser "
                              "reaberta. Por favor Verifique."),
               ui::mtWarning);
    const std::optional<QString> devolucao = SituacaoDevolucao();
    // A return bars only an invoice now in F. Any state other than C counts as a live return,
    // including an NF-e without a state, which the query delivers as a blank. A cancelled return
    // lets the reopen through, and Executa then resets IMPORTADA.
    if (devolucao && *devolucao != u"C" && Campo(u"SITUACAO").AsString() == u"F")
        Recusa(QStringLiteral("Atenção! Não é possivel reabrir a Nota, pois a mesma esta vinculada a uma Nota de "
                              "Devolução. \r\nPor favor, verifique!"));
}

std::optional<QString> EstradaFechamento::SituacaoDevolucao() const
{
    if (situacaoDevolucao_)
        return *situacaoDevolucao_;
    const std::vector<QVariant> linha =
        PrimeiraLinha(QStringLiteral("SELECT NVL(NFE.SITUACAO, ' ') FROM VORNA_MAT.ENTRADA_NOTA_DEVOLUCAO E "
                                     "JOIN VORNA_MAT.NOTA_DEVOLUCAO NE ON NE.ID_NOTA_DEVOLUCAO = E.ID_NOTA_DEVOLUCAO "
                                     "JOIN VORNA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = NE.SEQUENCIAL_NOTA_SAIDA "
                                     "JOIN VORNA_NFE.NOTA_FISCAL NFE ON NFE.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL "
                                     "WHERE E.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL"),
                      {{"SEQUENCIAL", ChaveDaEstrada()}});
    // Marks the question as answered before the row is looked at: emplace fills the outer optional
    // with an empty inner one, so the finding that no return exists is cached too and not queried
    // again.
    situacaoDevolucao_.emplace();
    if (!linha.empty())
        *situacaoDevolucao_ = linha[0].toString().trimmed();
    return *situacaoDevolucao_;
}

void EstradaFechamento::RecusasDaReabertura()
{
    VerificaApuracaoFechada();
    // Payables are checked only when payment approval is switched on and the origin is M, D or R;
    // for other origins approved payables do not hold back the reopen.
    const QString origem = Campo(u"ORIGEM").AsString();
    if (core::LeConfiguracao(QStringLiteral("APROVACAO_PAGAMENTO")).toInt() == 1 &&
        (origem == u"M" || origem == u"D" || origem == u"R"))
        VerificaAprovacaoTitulos();
}

void EstradaFechamento::VerificaApuracaoFechada()
{
    // BETWEEN includes both ends, so in a period from 1 to 31 May an entry dated 31 May at
    // midnight still falls inside. The EXISTS lets an invoice without items pass whatever the
    // period's state.
    const auto fechada = [&](const QString& tabela) {
        // The table is one of two fixed names, never a typed value.
        return Escalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabela +
                           QStringLiteral(" A WHERE A.CODIGO_EMPRESA = :EMPRESA AND A.DATA_FECHAMENTO IS NOT NULL "
                                          "AND :ENTRADA BETWEEN A.DATA_INICIAL AND A.DATA_FINAL "
                                          "AND EXISTS (SELECT 1 FROM VORNA_MAT.ITEM_ENTRADA I "
                                          "WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL)"),
                       {{"EMPRESA", Campo(u"CODIGO_EMPRESA").Value()},
                        {"ENTRADA", Campo(u"DATA_ENTRADA").Value()},
                        {"SEQUENCIAL", chave_}})
                   .toInt() > 0;
    };
    // Both tables are asked before any message, so that a clerk facing two closed periods reads of
    // both at once and not of the second only after reopening the first.
    const bool icms = fechada(QStringLiteral("VORNA_FIS.APURACAO_ICMS"));
    const bool pisCofins = fechada(QStringLiteral("VORNA_FIS.APURACAO_PIS_COFINS"));
    if (icms && pisCofins)
        Recusa(QStringLiteral("Não é possível reabrir a nota porque as Apurações ICMS/IPI e PIS/COFINS deste período "
                              "já estão fechadas. Por favor, reabra as apurações para prosseguir com a reabertura da "
                              "Nota!"));
    if (icms)
        Recusa(QStringLiteral("Não é possível reabrir a nota porque a Apuração ICMS/IPI deste período já está "
                              "fechada. Por favor, reabra a apuração para prosseguir com a reabertura da Nota!"));
    if (pisCofins)
        Recusa(QStringLiteral("Não é possível reabrir a nota porque a Apuração PIS/COFINS deste período já está "
                              "fechada. Por favor, reabra a apuração para prosseguir com a reabertura da Nota!"));
}

void EstradaFechamento::VerificaAprovacaoTitulos()
{
    const std::vector<QVariant> parametros =
        PrimeiraLinha(QStringLiteral("SELECT NVL(P.APROVA_TITULO_FECHAMENTO_NOTA, 0), NVL(P.PERMITE_APROVACAO_CRIADOR, 0) "
                                     "FROM VORNA_FIN.PARAMETROS P WHERE P.CODIGO_EMPRESA = :EMPRESA"),
                      {{"EMPRESA", Campo(u"CODIGO_EMPRESA").Value()}});
    // A company without a parameter row, or with APROVA_TITULO_FECHAMENTO_NOTA set, is not checked
    // further.
    if (parametros.empty() || parametros[0].toInt() != 0)
        return;
    // The invoice's payables: through its due dates, or its own when it has none.
    const std::vector<QVariant> titulos = PrimeiraLinha(
        QStringLiteral("SELECT COUNT(*), MAX(CASE WHEN NVL(E.NECESSITA_APROVACAO, 0) = 1 THEN 1 ELSE 0 END), "
                       "MAX(CASE WHEN T.SITUACAO_APROVACAO IN ('V', 'A') THEN 1 ELSE 0 END) "
                       "FROM VORNA_FIN.TITULO_PAGAR T "
                       "LEFT JOIN VORNA_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO "
                       "WHERE NVL(T.SITUACAO_APROVACAO, ' ') <> 'C' AND NVL(T.ORIGEM, ' ') NOT IN ('A', 'T') "
                       "AND (T.SEQUENCIAL_TITULO_PAGAR IN (SELECT V.SEQUENCIAL_TITULO_PAGAR FROM VORNA_MAT.VENCIMENTOS_NOTA V "
                       "WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL) "
                       "OR (T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.VENCIMENTOS_NOTA V "
                       "WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL)))"),
        {{"SEQUENCIAL", chave_}});
    // The aggregates always give one row. With no payables the count is 0 and both MAX values are
    // null, which read as 0. At least one payable in state V or A is needed to go on. In the
    // query, NVL keeps payables without a state or origin, since a comparison with null would drop
    // them silently.
    if (titulos.empty() || titulos[0].toInt() == 0 || titulos[2].toInt() != 1)
        return;
    const bool especieAprova = titulos[1].toInt() == 1;
    const bool criadorAprova = parametros[1].toInt() == 1;
    // The creator's own approval levels are not kept here: with the creator
    // allowed to approve, approved payables of a species that needs approval
    // refuse the reopen as they do for a creator without levels.
    if ((!criadorAprova && !especieAprova) || (criadorAprova && especieAprova))
        Recusa(QStringLiteral("Os títulos a pagar dessa nota já passaram por aprovação financeira! Por favor efetue o "
                              "cancelamento da aprovação para depois reabrir a nota!"));
}

// Changes the linked records at once but only fills in the invoice row, which GravaNota in Executa
// posts afterwards. It must run while that row is in edit state.
void EstradaFechamento::Reabre()
{
    entry_invoice::Executa(QStringLiteral("BEGIN VORNA.PKG_RPL.ENABLE_REPLICATION_MODE; "
                                          "VORNA_FIN.PKG_TITULO_PAGAR.APAGAR_ITENS_OBS_TITULO(:SEQUENCIAL_NOTA); "
                                          "VORNA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"),
                           {{"SEQUENCIAL_NOTA", ChaveDaEstrada()}});
    entry_invoice::Executa(
        QStringLiteral("UPDATE VORNA_VEN.RECEPCAO_PRODUTO SET DATA_FIM_PROCESSO = NULL, USUARIO_FIM_PROCESSO = NULL "
                       "WHERE NUMERO_NOTA_ENTRADA = :NOTA AND SERIE = :SERIE"),
        {{"NOTA", Campo(u"NOTA_ENTRADA").AsFloat()}, {"SERIE", Campo(u"SERIE").AsString()}});
    Campo(u"SITUACAO").SetValue(QStringLiteral("A"));
    Campo(u"DESCRICAO_SITUACAO").SetValue(QStringLiteral("Aberta"));
    // Clears who settled the divergences, when and why, because the next close validates the
    // invoice anew and an old settlement would no longer belong to its divergences.
    for (const char16_t* campo : {u"USUARIO_BAIXA_DIVERGENCIA", u"DATA_BAIXA_DIVERGENCIA", u"JUSTIFICATIVA_BAIXA_DIVERGEN"})
        Campo(campo).Clear();
    Campo(u"VALOR_RESSARCIMENTO").SetValue(0);
    resultado_.tipoOperacao = QStringLiteral("D");
    resultado_.enviaWebHooks = QStringLiteral("S");
}

} // namespace

// Works on what is stored, not on any row in memory, so the caller has to save first. It returns
// the state without writing it to the invoice; storing it is up to the caller.
Validacao ValidaNota(double sequencialNotaEntrada, bool importada, const ContextoFechamento& contexto)
{
    const double chave = sequencialNotaEntrada;
    // The validation and the remarks are one unit of work: either both are
    // kept or, on an error, neither.
    data::Query nota;
    // This query runs no statement. It is there only to reach the database object behind the
    // alias, whose transaction wraps the two package calls.
    nota.SetDatabaseName(core::AliasBanco());
    nota.GetDatabase().InOneTransaction([chave] {
        Executa(QStringLiteral("BEGIN VORNA_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA(:SEQUENCIAL_NOTA); END;"),
                {{"SEQUENCIAL_NOTA", chave}});
        Executa(QStringLiteral("BEGIN VORNA.PKG_RPL.ENABLE_REPLICATION_MODE; "
                               "VORNA_FIN.PKG_TITULO_PAGAR.CONCATENA_ITENS_OBS_TITULO(:SEQUENCIAL_NOTA); "
                               "VORNA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"),
                {{"SEQUENCIAL_NOTA", chave}});
    });
    Validacao v;
    // Counted after the validation has run, as it may change the divergences. Mandatory ones are
    // kept as a number, warnings only as present or not.
    v.obrigatorias = DivergenciasAbertas(chave, QStringLiteral("O"));
    v.advertencia = DivergenciasAbertas(chave, QStringLiteral("A")) > 0;
    // An imported invoice's items take their unit cost; where that fails
    // the invoice stays with a warning rather than closed.
    if (importada) {
        // A failure here is turned into a warning instead of ending the close. That relies on the
        // cost routine writing nothing when it refuses an item, because the surrounding work goes
        // on and may be committed. A hook from the caller replaces the default routine; the
        // default gets only the multi CT-e flag and takes the rest from the stored invoice.
        try {
            if (contexto.custoMedioUnitario)
                contexto.custoMedioUnitario();
            else
                AtualizaCustoMedioUnitario(chave, contexto.prompts,
                                           {.importacaoMultiCte = contexto.importacao.importacaoMultiCTe});
        } catch (const std::exception&) {
            v.encontrouDivergencia = true;
            v.advertencia = true;
        }
    }
    v.estado = SituacaoPorDivergencias(v.obrigatorias, v.advertencia);
    // For an XML import, any outcome other than F is reported as a divergence, since nobody is at
    // the screen to read the state. Outside an import only a failed cost update sets this flag.
    if (v.estado.situacao != u"F" && contexto.importacao.importacaoXML)
        v.encontrouDivergencia = true;
    return v;
}

// For callers outside the road: true means that an inventory is in the way and the message has
// already been shown. It does not raise, so the caller must stop on its own.
bool VerificaInventarioFinalizado(double sequencialNotaEntrada, const QString& verbo)
{
    const QVariant inventario = InventarioFinalizadoPosterior(sequencialNotaEntrada, verbo);
    if (inventario.isNull())
        return false;
    ui::MessageDlg(TextoInventarioFinalizado(verbo, inventario), ui::mtError, ui::mbOK);
    return true;
}

ResultadoFechamento FechaOuReabreNota(double sequencialNotaEntrada, ContextoFechamento& contexto)
{
    // The road object is a temporary that lives until the end of this statement, long enough for
    // the record's pointer to its context. The result is returned by value, and the caller's
    // context is only referenced during the call.
    return EstradaFechamento(sequencialNotaEntrada, contexto).Executa();
}


// Takes envia by reference: it becomes N only once the service has answered OK. A failure leaves
// it at S, so the caller can still see that the sending is outstanding. Nothing is raised for a
// standard exception, since the invoice is already saved.
void EnviaWebhookReclassificacao(double sequencialNotaEntrada, const QString& tipoOperacao, QString& envia,
                                 std::chrono::milliseconds tempoLimite, ui::PromptService& prompts)
{
    if ((tipoOperacao != u"I" && tipoOperacao != u"D") || envia != u"S")
        return;
    if (!core::RecursoIntegracaoAtivo(QStringLiteral("QuorvaneWebhooks"), QStringLiteral("Reclassificacao")))
        return;
    const QVariant composto = Escalar(
        QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA_COMPOSTO C "
                       "JOIN VORNA_MAT.ITEM_ENTRADA I ON I.SEQUENCIAL_ITEM_ENTRADA = C.SEQUENCIAL_ITEM_ENTRADA "
                       "WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL"),
        {{"SEQUENCIAL", sequencialNotaEntrada}});
    // Only invoices with composite items are reported. For the others envia is left as it was.
    if (composto.toInt() == 0)
        return;
    QString erro;
    try {
        // Obtained inside the try, so that a standard exception raised while getting the client is
        // reported like a failed call.
        IReclassificacaoWebhook& cliente = core::Road<IReclassificacaoWebhook>::Get();
        // Format f with no decimals keeps the key whole. The default format for a double has six
        // significant digits and would send 12345678 as 1.23457e+07.
        const QString resposta = cliente.Post_Reclassificacao(QString::number(sequencialNotaEntrada, 'f', 0),
                                                              tipoOperacao, QStringLiteral("NF"), QStringLiteral("N"),
                                                              tempoLimite);
        if (resposta == u"OK") {
            envia = QStringLiteral("N");
            return;
        }
        // Any answer other than the exact text OK is treated as the error message and shown to the
        // clerk.
        erro = resposta;
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
    }
    // The invoice is saved: the clerk is told the webhook did not go, and
    // an unattended run notes it and goes on.
    ui::Prompt aviso;
    aviso.text = QStringLiteral("Erro ao comunicar com o WebHooks ") + erro +
                 QStringLiteral("\rA nota foi gravada; a reclassificação será enviada novamente na próxima gravação.");
    aviso.icon = ui::mtWarning;
    // The answer assumed when nobody is watching, so an unattended run does not wait on this
    // warning.
    aviso.unattended = ui::mrOk;
    prompts.Ask(aviso);
}

} // namespace ne::entry_invoice
