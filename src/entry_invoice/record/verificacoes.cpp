// The invoice's checks before every post, whoever posts it (the detail
// form's saves, the importers). Every question to the user comes before
// anything is held: the number of an invoice the company prints is drawn
// last, from a counter row that stays locked only until the save ends, and
// no table is locked.
#include "entry_invoice/record/consulta.h"
#include "entry_invoice/record/nota_entrada.h"

#include "core/string_utils.h"
#include "core/u_vorna_db.h"
#include "core/u_vorna_fiscal.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

#include <QStringList>

#include <optional>

namespace ne::entry_invoice {
namespace {

const QString kAdvertencia = QStringLiteral(".:: Advertência ::.");

// One run of the checks over the row being saved. An object serves a single call and is then
// dropped, so what it remembers between steps, the category's row and the physical reception
// switch, cannot leak into the next post. It holds references only: the record and its context
// must outlive it.
class Verificacao {
public:
    explicit Verificacao(NotaEntrada& nota)
        : nota_(nota), q_(*nota.Q_Nota_Entrada), contexto_(nota.Contexto())
    {
    }

    void Executa();
    void ExecutaDaSituacao();

private:
    data::Field& Campo(const char16_t* nome) const { return q_.FieldByName(nome); }
    QVariant Valor(const char16_t* nome) const { return Campo(nome).Value(); }
    QString Texto(const char16_t* nome) const { return Campo(nome).AsString().trimmed(); }
    bool Inserindo() const { return q_.State() == data::dsInsert; }
    double Sequencial() const { return Campo(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat(); }
    // Kept as a variant and not as a number, so an invoice without a category binds null, which
    // matches no row.
    QVariant Categoria() const { return Valor(u"SEQUENCIAL_CATEGORIA_ENTRADA"); }
    // A column of the invoice's category; null without one.
    QVariant DaCategoria(const QString& coluna) const;
    bool CategoriaExiste() const { return !LinhaCategoria().empty(); }
    // True only when the row was stored as closed and is being saved as closed. A closing (another
    // state to 'F') and a reopening ('F' to another state) both give false.
    bool FechadaAntesEDepois() const
    {
        return Texto(u"SITUACAO") == QLatin1String("F") && Campo(u"SITUACAO").OldValue().toString() == u"F";
    }

    // Does not return: the message is shown first, then the abort leaves the whole run, so the
    // checks after the refusing one are not reached. The callers rely on this and have no return
    // after it.
    [[noreturn]] static void Recusa(const QString& mensagem, ui::MsgDlgType tipo = ui::mtError)
    {
        ui::MessageDlg(mensagem, tipo, ui::mbOK);
        ne::Abort();
    }
    // As Recusa, but leads the user to the field at fault. Without a form on screen there is no
    // field to focus, and the refusal is otherwise the same.
    [[noreturn]] void RecusaFocando(const QString& mensagem, ui::MsgDlgType tipo, CampoNota campo)
    {
        ui::MessageDlg(mensagem, tipo, ui::mbOK);
        if (contexto_.NaTela())
            contexto_.Foca(campo);
        ne::Abort();
    }

    void ApiContabil();
    void ChaveCanceladaNaSefaz();
    void SerieProdutorRural();
    void ParceiroInformado();
    void DuplicadaPorEspecie();
    void ParceirosInativos();
    void ModeloDocumento();
    void CategoriaEFornecedor();
    void ChaveDeAcesso();
    void ComplementoDelaMesma();
    void EmissaoDasOrdensDeCompra();
    void OrigemDaDevolucao();
    void Recepcao();
    void ContaContabil();
    void ComplementoSemOrigem();
    void DocumentoCancelado();
    void OrdensCompraAnimais();
    void ValorTotal();
    void Timbrado();
    void VencimentoDoContrato();
    void PermissaoCategoria();
    void RecepcaoFisicaEFrete();
    void EquipamentosDaDistribuicao();
    void NumeroDaNotaImpressa();

    NotaEntrada& nota_;
    data::Query& q_;
    IContextoEdicaoNota& contexto_;
    // Set by PermissaoCategoria and read by RecepcaoFisicaEFrete, which therefore has to run after
    // it.
    int possuiRecepcaoFisica_ = 0;
    // Several checks ask the category: its row is read once per save.
    const std::vector<QVariant>& LinhaCategoria() const;
    mutable std::optional<std::vector<QVariant>> categoria_;
};

// The order matters where a step leaves something for a later one: PermissaoCategoria before
// RecepcaoFisicaEFrete, and DocumentoCancelado before EquipamentosDaDistribuicao, which then no
// longer sees a cancelled invoice as closed. Values that a step put into the row stay there when a
// later step refuses; nothing here takes them back. After the number is drawn only the
// recalculation of the total remains, and it asks nothing.
void Verificacao::Executa()
{
    ApiContabil();
    ChaveCanceladaNaSefaz();
    SerieProdutorRural();
    ParceiroInformado();
    DuplicadaPorEspecie();
    ParceirosInativos();
    ModeloDocumento();
    CategoriaEFornecedor();
    ChaveDeAcesso();
    ComplementoDelaMesma();
    EmissaoDasOrdensDeCompra();
    OrigemDaDevolucao();
    Recepcao();
    ContaContabil();
    ComplementoSemOrigem();
    DocumentoCancelado();
    OrdensCompraAnimais();
    ValorTotal();
    Timbrado();
    VencimentoDoContrato();
    PermissaoCategoria();
    RecepcaoFisicaEFrete();
    EquipamentosDaDistribuicao();
    NumeroDaNotaImpressa();
    // The stored total is the header's sum whoever saves, so a discount or
    // an amount changed without its field's exit cannot leave it stale.
    if (!contexto_.ImportacaoXML())
        RecalculaValorTotal(q_);
}

// The negative total is not tested again here, only recalculated, since the full run has already
// judged the amounts.
void Verificacao::ExecutaDaSituacao()
{
    DocumentoCancelado();
    if (!contexto_.ImportacaoXML())
        RecalculaValorTotal(q_);
}

// Any value in the column marks the invoice as imported by the accounting API, even a zero; only
// null lets the save go on.
void Verificacao::ApiContabil()
{
    if (!Campo(u"IMPORTACAO_QUORVANE_API").IsNull())
        Recusa(QStringLiteral("Esse Documento foi importado pela API Contábil e não pode ser Reaberto! Para "
                              "manutenção utilizar o cadastro de Manutenção Nota Entrada! "));
}

// Both conditions are needed: a key reported as cancelled or not found blocks the save only while
// the invoice still carries a key. Clearing the field is enough to get past this step, and any
// other status text lets the key through.
void Verificacao::ChaveCanceladaNaSefaz()
{
    const QString situacao = contexto_.ErroChaveAcessoSefaz().trimmed();
    const QString chave = Texto(u"CHAVE_ACESSO_NFE");
    if ((situacao == QLatin1String("CANCELADA") || situacao == QStringLiteral("NÃO LOCALIZADA")) && !chave.isEmpty())
        Recusa(QStringLiteral("Não é permitido gravar essa Nota com a Chave de acesso ") + chave +
               QStringLiteral(" pois ela se encontra com a situação ") + contexto_.ErroChaveAcessoSefaz() +
               QStringLiteral(", na SEFAZ! Por favor,verifique! "));
}

// Applies only when the context says rural producer invoices are in use. An empty series passes;
// otherwise it must be a whole number with both limits included: 920 and 969 are accepted, while
// 919, 970 and "92A" are refused.
void Verificacao::SerieProdutorRural()
{
    const QString serie = Texto(u"SERIE");
    if (contexto_.NfeProdutorRural() != 1 || serie.isEmpty())
        return;
    bool numerica = false;
    const int numero = serie.toInt(&numerica);
    if (!numerica || numero < 920 || numero > 969)
        Recusa(QStringLiteral("Série de NF-e Produtor Rural fora do invervalo permitido (920 a 969)! Por favor, "
                              "verifique configuração nos Parametros Comerciais, aba Faturamento!"));
}

// An import from XML may store an invoice whose partner is not known yet, so it is let through.
// Without a category DEVOLUCAO reads as 0, and the supplier is the one required.
void Verificacao::ParceiroInformado()
{
    if (contexto_.ImportacaoXML())
        return;
    // The partner of a return is its client; the category says which.
    const bool devolucao = DaCategoria(QStringLiteral("DEVOLUCAO")).toInt() == 1;
    if (Campo(devolucao ? u"CODIGO_CLIENTE" : u"CODIGO_FORNECEDOR").IsNull())
        Recusa(QStringLiteral("Informe o ") + (devolucao ? QStringLiteral("Cliente") : QStringLiteral("Fornecedor")) +
               QStringLiteral(" para prosseguir com o cadastro da Nota de Entrada"));
}

// Looks for another invoice with the same company, partner, number, series, origin and kind, the
// kind compared without regard to case. It is a question and not a refusal: the user may save
// anyway, and any answer but Yes stops the save.
void Verificacao::DuplicadaPorEspecie()
{
    const bool fornecedor = !Campo(u"CODIGO_FORNECEDOR").IsNull();
    // NVL merges supplier and client codes into one value, so the 'f' or 'c' beside it is what
    // keeps supplier 12 and client 12 apart. The row's own key is excluded, or every change of a
    // stored invoice would find itself. A property of 0 switches the last condition off; any other
    // limits the search to that property.
    const QVariant iguais = Escalar(
        QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE CODIGO_EMPRESA = :EMPRESA "
                       "AND CASE WHEN CODIGO_FORNECEDOR IS NULL THEN 'c' ELSE 'f' END = :TIPO_PARCEIRO "
                       "AND NVL(CODIGO_FORNECEDOR, CODIGO_CLIENTE) = :PARCEIRO AND NOTA_ENTRADA = :NUMERO "
                       "AND SERIE = :SERIE AND UPPER(ESPECIE) = UPPER(:ESPECIE) AND ORIGEM = :ORIGEM "
                       "AND SEQUENCIAL_NOTA_ENTRADA <> :SEQUENCIAL "
                       // An invoice of a rural property is told apart by it.
                       "AND (:PROPRIEDADE = 0 OR ID_PROPRIEDADE_RURAL = :PROPRIEDADE)"),
        {{"EMPRESA", Campo(u"CODIGO_EMPRESA").AsFloat()},
         {"TIPO_PARCEIRO", fornecedor ? QStringLiteral("f") : QStringLiteral("c")},
         {"PARCEIRO", Campo(fornecedor ? u"CODIGO_FORNECEDOR" : u"CODIGO_CLIENTE").AsFloat()},
         {"NUMERO", Campo(u"NOTA_ENTRADA").AsFloat()},
         {"SERIE", Campo(u"SERIE").AsString()},
         {"ESPECIE", Campo(u"ESPECIE").AsString()},
         {"ORIGEM", Campo(u"ORIGEM").AsString()},
         {"SEQUENCIAL", Sequencial()},
         {"PROPRIEDADE", Campo(u"ID_PROPRIEDADE_RURAL").AsFloat()}});
    if (iguais.toInt() > 0 &&
        ui::MessageDlg(QStringLiteral("Já existe uma Nota Fiscal lançada com os dados informados, divergindo apenas "
                                      "caracteres em maiúsculo ou minúsculo no campo \"Espécie\".\n"
                                      "Deseja realmente gravar essa Nota Fiscal?"),
                       ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        ne::Abort();
}

// The same test for supplier, client, carrier and requester, driven by a table: which field holds
// the code, which holds the name, and where the partner's entity is found. The first inactive one
// refuses the save, so the table's order decides which message the user sees. Another partner type
// needs only another entry.
void Verificacao::ParceirosInativos()
{
    struct Parceiro {
        const char16_t* codigo;
        const char16_t* nome;
        const char* tabela;
        const char* chave;
        const char* mensagem;
    };
    static const Parceiro parceiros[] = {
        {u"CODIGO_FORNECEDOR", u"RAZAO_SOCIAL_FORNECEDOR", "VORNA_MAT.FORNECEDOR", "CODIGO_FORNECEDOR",
         "Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! "},
        {u"CODIGO_CLIENTE", u"RAZAO_SOCIAL_CLIENTE", "VORNA_FIN.CLIENTE", "CODIGO_CLIENTE",
         "Atenção! Esse Cliente encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! "},
        {u"SEQUENCIAL_TRANSPORTADORA", u"RAZAO_SOCIAL", "VORNA_VEN.TRANSPORTADORA", "SEQUENCIAL_TRANSPORTADORA",
         "Atenção! Essa Transportadora encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! "},
        {u"CODIGO_FUNCIONARIO", u"NOME", "VORNA_RH.FUNCIONARIO", "CODIGO_FUNCIONARIO",
         "Atenção! Esse Solicitante encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! "},
    };
    for (const Parceiro& p : parceiros) {
        const data::Field& codigo = Campo(p.codigo);
        // A code whose name is empty in the row is not judged, nor is a code of 0.
        if (codigo.IsNull() || codigo.AsFloat() == 0 || Texto(p.nome).isEmpty())
            continue;
        const QVariant entidade = core::BuscaCampo(QString::fromLatin1(p.tabela), QStringLiteral("ID_ENTIDADE"),
                                                   QString::fromLatin1(p.chave), {}, codigo.Value());
        // A partner without an entity has no entity to be inactive.
        if (entidade.isNull() || entidade.toString().trimmed().isEmpty())
            continue;
        if (core::EntidadeAtiva(entidade.toDouble()) == 0)
            Recusa(QString::fromUtf8(p.mensagem));
    }
}

// A save that closes or reopens the invoice is let through without a document model, so an older
// invoice lacking one can still change state. The step does not use RecusaFocando because the form
// must switch its tab between the message and the focus.
void Verificacao::ModeloDocumento()
{
    if (contexto_.FechamentoReabre() || !Texto(u"CODIGO_MODELO_DOCUMENTO").isEmpty())
        return;
    ui::MessageDlg(QStringLiteral("É necessário informar o Modelo do Documento na Aba Dados! "), ui::mtError,
                   ui::mbOK);
    contexto_.MostraAbaItens();
    if (contexto_.NaTela())
        contexto_.Foca(CampoNota::ModeloDocumento);
    ne::Abort();
}

namespace {
// The position of a name in this list is also the position of its value in the row LinhaCategoria
// reads, because the SELECT is built from the same list. A column that a check wants from the
// category has to be added here first.
const QStringList kColunasCategoria = {
    QStringLiteral("DEVOLUCAO"),         QStringLiteral("EXIGE_ORDEM_COMPRA_ANIMAIS"),
    QStringLiteral("ATIVA"),             QStringLiteral("ATUALIZA_ESTOQUE_ENTRADA"),
    QStringLiteral("NOTA_COMPLEMENTO"),  QStringLiteral("SOLICITA_NUMERO_RECEPCAO"),
    QStringLiteral("IMPRIME_NOTA_DEVOLUCAO"), QStringLiteral("INFORMAR_EQUIPAMENTO_ITEM")};
} // namespace

// The optional tells "not read yet" from "read and not found": a category without a row leaves an
// empty vector in it, so the query is not repeated by the next check that asks. The row is not
// read again if the category field changes during the run.
const std::vector<QVariant>& Verificacao::LinhaCategoria() const
{
    if (!categoria_)
        categoria_ = PrimeiraLinha(QStringLiteral("SELECT ") + kColunasCategoria.join(QStringLiteral(", ")) +
                                       QStringLiteral(" FROM VORNA_MAT.CATEGORIA_NOTA_ENTRADA "
                                                      "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA"),
                                   {{"CATEGORIA", Categoria()}});
    return *categoria_;
}

// A missing category gives a null variant, which reads as 0 or as empty text, so most callers need
// no test of their own. A name outside the list stops a debug build; in a release build it also
// reads as null.
QVariant Verificacao::DaCategoria(const QString& coluna) const
{
    const std::vector<QVariant>& linha = LinhaCategoria();
    const qsizetype i = kColunasCategoria.indexOf(coluna);
    Q_ASSERT(i >= 0);
    return linha.empty() || i < 0 ? QVariant() : linha[size_t(i)];
}

// Leaves an invoice whose category has no row to PermissaoCategoria, which refuses it later with
// its own message.
void Verificacao::CategoriaEFornecedor()
{
    if (!CategoriaExiste())
        return;
    // A return belongs to a client, so the supplier is looked up only for the other categories. It
    // has to exist with SITUACAO 'A'.
    if (DaCategoria(QStringLiteral("DEVOLUCAO")).toInt() != 1) {
        const std::vector<QVariant> fornecedor = PrimeiraLinha(
            QStringLiteral("SELECT CODIGO_FORNECEDOR, RAZAO_SOCIAL, UF, FORMA_CALCULO_DIFAL FROM VORNA_MAT.FORNECEDOR "
                           "WHERE CODIGO_FORNECEDOR = :FORNECEDOR AND SITUACAO = 'A'"),
            {{"FORNECEDOR", Campo(u"CODIGO_FORNECEDOR").AsFloat()}});
        if (fornecedor.empty())
            RecusaFocando(QStringLiteral("Fornecedor inexistente ou inativo!"), ui::mtError, CampoNota::Parceiro);
        // The supplier's way of calculating DIFAL replaces the one in the row at each save, but
        // only when the supplier has one; otherwise the row's value stays.
        if (!fornecedor[3].toString().trimmed().isEmpty())
            Campo(u"FORMA_CALCULO_DIFAL").SetValue(fornecedor[3]);
    }
    // An inactive category is refused by this step only on a new invoice.
    if (DaCategoria(QStringLiteral("ATIVA")).toInt() == 0 && Inserindo())
        Recusa(QStringLiteral("Categoria informada não está ativa!"));
}


// Requires and validates the access key of an electronic document. The cheap conditions come first
// (key present, numeric series, state known with its agency code), because the validation at the
// end needs all of them as arguments.
void Verificacao::ChaveDeAcesso()
{
    const QVariant eletronico = core::BuscaCampo(QStringLiteral("VORNA_FIS.MODELO_DOCUMENTO_EFD"),
                                                 QStringLiteral("ELETRONICO"), QStringLiteral("ID_MODELO_DOCUMENTO_EFD"),
                                                 {}, Valor(u"ID_MODELO_DOCUMENTO_EFD"));
    // A model that is not electronic loses its key in any case. For an electronic one whose key
    // field is disabled, the key is cleared unless the field is merely locked.
    if (eletronico.toInt() != 1 || !contexto_.ChaveAcessoHabilitada()) {
        // Nothing can have been typed into a locked key: the stored key is kept, not cleared.
        if (eletronico.toInt() != 1 || !contexto_.ChaveAcessoTravada())
            Campo(u"CHAVE_ACESSO_NFE").Clear();
        return;
    }
    const QString chave = Texto(u"CHAVE_ACESSO_NFE");
    if (chave.isEmpty())
        RecusaFocando(QStringLiteral("Para o Modelo de Documento Digitado é Obrigatório Informar a Chave de Acesso!"),
                      ui::mtWarning, CampoNota::ChaveAcesso);
    bool serieNumerica = false;
    // The series goes into the validation as a number, so "001" counts as 1, while "1A" or an
    // empty series is refused.
    const int serie = Texto(u"SERIE").toInt(&serieNumerica);
    if (!serieNumerica)
        RecusaFocando(QStringLiteral("Para Documento Eletrônico é Permitido Apenas Série Numérica, Por Favor Verifique!"),
                      ui::mtWarning, CampoNota::Serie);
    const QString uf = Texto(u"UF_CLIENTE_FORNECEDOR");
    const std::vector<QVariant> estado = PrimeiraLinha(
        QStringLiteral("SELECT CODIGO_ORGAO_SEFAZ FROM VORNA_MAT.ESTADO WHERE UF = :UF"), {{"UF", uf}});
    if (estado.empty())
        Recusa(QStringLiteral("Estado (") + uf +
                   QStringLiteral(") Informado no Cadastro do fornecedor, Não Informado no Cadastro de Estado, Por Favor "
                                  "Verifique o Cadastro!"),
               ui::mtWarning);
    const int orgaoSefaz = estado[0].toInt();
    // An agency code that is null in the state's record also reads as 0, so this covers both a
    // missing and a zero code.
    if (orgaoSefaz == 0)
        Recusa(QStringLiteral("É Necessário informar o Código do Orgão Sefaz para o Estado ") + uf +
                   QStringLiteral(", Esse Código deve ser informado no Cadastro de estado!"),
               ui::mtWarning);

    QString emitente;
    // Finds the document of whoever issued the invoice. With a rural property it is the property's
    // CNPJ, failing that the rancher's (the CPF_CNPJ column when POSSUI_CNPJ is 0, else CNPJ), and
    // failing that the entity's. The left joins keep the property's row even when it has no
    // rancher or no entity.
    if (!Campo(u"ID_PROPRIEDADE_RURAL").IsNull()) {
        emitente = core::DocumentoSemMascara(
            Escalar(QStringLiteral(
                        "SELECT NVL(PR.CNPJ_PROPRIEDADE, NVL(DECODE(PC.POSSUI_CNPJ, 0, PC.CPF_CNPJ, PC.CNPJ), EN.CPF_CNPJ)) "
                        "FROM VORNA_PEC.PROPRIEDADE_RURAL PR "
                        "LEFT JOIN VORNA_PEC.PECUARISTA PC ON PC.ID_ENTIDADE = PR.ID_ENTIDADE "
                        "LEFT JOIN VORNA_VEN.ENTIDADE EN ON EN.ID_ENTIDADE = PR.ID_ENTIDADE "
                        "WHERE PR.ID_PROPRIEDADE_RURAL = :PROPRIEDADE"),
                    {{"PROPRIEDADE", Campo(u"ID_PROPRIEDADE_RURAL").AsFloat()}})
                .toString());
    } else {
        // Without a property the client's document is used only when the invoice has no supplier.
        emitente = Campo(u"CODIGO_FORNECEDOR").IsNull() ? Campo(u"CGC_CLIENTE").AsString()
                                                        : Campo(u"CGC_FORNECEDOR").AsString();
    }
    // The validation reports through this text: empty means the key agrees with the invoice's
    // data, and anything else is the divergence to show.
    QString mensagem;
    core::ValidaChaveAcesso(chave, orgaoSefaz, emitente, Campo(u"DATA_EMISSAO").AsDateTime(),
                            Texto(u"CODIGO_MODELO_DOCUMENTO").toInt(), serie, Campo(u"NOTA_ENTRADA").AsFloat(),
                            core::DocumentoSemMascara(nota_.CnpjEmpresaLista), mensagem);
    if (mensagem.isEmpty())
        return;
    ui::MessageDlg(mensagem, ui::mtWarning, ui::mbOK);
    // An unattended import stores the invoice with the divergence shown.
    if (contexto_.NaTela()) {
        contexto_.Foca(CampoNota::ChaveAcesso);
        ne::Abort();
    }
}

// The number and the series are compared as a pair: invoice 100/1 may complement 100/2, but not
// 100/1. The series is compared exactly, letter case and spaces included.
void Verificacao::ComplementoDelaMesma()
{
    if (Campo(u"NOTA_COMPLEMENTO").IsNull())
        return;
    if (Campo(u"NOTA_COMPLEMENTO").AsFloat() != Campo(u"NOTA_ENTRADA").AsFloat() ||
        Campo(u"SERIE_COMPLEMENTO").AsString() != Campo(u"SERIE").AsString())
        return;
    ui::MessageDlgCaption(kAdvertencia,
                          QStringLiteral("O N° da NF(") + Campo(u"NOTA_ENTRADA").AsString() + u'/' +
                              Campo(u"SERIE").AsString() + u')' +
                              QStringLiteral(" não pode ser igual ao N° da NF Complementar(") +
                              Campo(u"NOTA_COMPLEMENTO").AsString() + u'/' + Campo(u"SERIE_COMPLEMENTO").AsString() +
                              u')',
                          ui::mtWarning, ui::mbOK);
    ne::Abort();
}

// Runs only when the context asks for it. An order issued on the same date as the invoice passes;
// only a later one refuses. An invoice without an issue date compares with no order, so none
// counts as later.
void Verificacao::EmissaoDasOrdensDeCompra()
{
    if (!contexto_.ValidarEmissaoCompra())
        return;
    const QVariant posteriores = Escalar(
        QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.V_ORDEM_COMPRA_ENTREGUE "
                       "WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL AND DATA_EMISSAO > :DATA_EMISSAO"),
        {{"SEQUENCIAL", Sequencial()}, {"DATA_EMISSAO", Valor(u"DATA_EMISSAO")}});
    if (posteriores.toInt() > 0)
        Recusa(QStringLiteral("ATENÇÃO: Há orden(s) de compra(s) com a emissão maior que a emissão da nota !"));
}

// The origin of a return is decided once, on insertion: 'D' when its category prints the return
// invoice, otherwise 'M'. Changing a stored invoice leaves its origin alone, even if its category
// has changed since.
void Verificacao::OrigemDaDevolucao()
{
    if (!Inserindo() || DaCategoria(QStringLiteral("DEVOLUCAO")).toInt() != 1)
        return;
    const bool imprime = DaCategoria(QStringLiteral("IMPRIME_NOTA_DEVOLUCAO")).toInt() == 1;
    Campo(u"ORIGEM").SetValue(imprime ? QStringLiteral("D") : QStringLiteral("M"));
}

// Compares the invoice with the goods receptions on record and with what its category demands. The
// search among the receptions runs only under flow "EN" and not for returns; the demand for a
// reception number at the end applies to every flow.
void Verificacao::Recepcao()
{
    if (!CategoriaExiste())
        return;
    const int devolucao = DaCategoria(QStringLiteral("DEVOLUCAO")).toInt();
    const bool solicitaRecepcao = DaCategoria(QStringLiteral("SOLICITA_NUMERO_RECEPCAO")).toInt() == 1;
    const bool semRecepcaoInformada = Campo(u"ID_RECEPCAO_PRODUTO").IsNull();
    if (nota_.vFluxoEntrada == QLatin1String("EN") && devolucao != 1) {
        // The values follow the declaration order of the struct's members, as nothing names them
        // here. The supplier's code can fill the partner because returns never reach this block.
        TRetornoNFOrigem origem{Campo(u"CODIGO_EMPRESA").AsFloat(),      Sequencial(),
                                Campo(u"CODIGO_FORNECEDOR").AsFloat(),   devolucao,
                                Campo(u"NOTA_ENTRADA").AsFloat(),        Campo(u"SERIE").AsString(),
                                Campo(u"NOTA_COMPLEMENTO").AsFloat(),    Campo(u"SERIE_COMPLEMENTO").AsString()};
        // Goods are received under the first invoice of a chain of complements, so the reception
        // is searched by that invoice's number and series. If 300 complements 200 and 200
        // complements 100, all stored, the search uses 100.
        if (DaCategoria(QStringLiteral("NOTA_COMPLEMENTO")).toInt() == 1)
            origem = NotaEntrada::BuscaNFOrigem(origem);
        // A reception is filed under the entity and not under the supplier's code, hence the
        // subquery that turns one into the other.
        const bool existeRecepcao =
            Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.RECEPCAO_PRODUTO WHERE NUMERO_NOTA_ENTRADA = :NUMERO "
                                   "AND SERIE = :SERIE AND ID_ENTIDADE = (SELECT F.ID_ENTIDADE FROM "
                                   "VORNA_MAT.FORNECEDOR F WHERE F.CODIGO_FORNECEDOR = :FORNECEDOR)"),
                    {{"NUMERO", origem.Nota_Entrada}, {"SERIE", origem.Serie}, {"FORNECEDOR", origem.cod_cli_for}})
                .toInt() > 0;
        if (DaCategoria(QStringLiteral("ATUALIZA_ESTOQUE_ENTRADA")).toString() == QLatin1String("S")) {
            if (existeRecepcao && solicitaRecepcao && semRecepcaoInformada)
                Recusa(QStringLiteral("Não existe recepção para esta nota. É necessário recepcionar a mercadoria."));
        } else if (existeRecepcao) {
            Recusa(QStringLiteral("A categoria usada é do tipo \"não atualiza estoque entrada\", porém existe recepção "
                                  "para esta nota.\nNão é possível gravar a nota."));
        }
    }
    // Not tied to the search above: the reception has to be filled in on the invoice itself
    // whenever the category asks for it, returns included.
    if (solicitaRecepcao && semRecepcaoInformada)
        Recusa(QStringLiteral("A categoria usada esta marcada que Solicita Recepção , porém não existe recepção para "
                              "esta nota.\nInforme uma Recepção!"));
}

// Concerns companies on the unified chart of accounts only. The context first says what the chosen
// account requires; the steps then check the cost object against it, drop a cost object the
// account has no use for, and test the account itself.
void Verificacao::ContaContabil()
{
    if (contexto_.PlanoContasUnificado() != 1)
        return;
    const ContaContabilEmpenho conta = contexto_.VerificaContaContabil(Valor(u"CODIGO_EMPENHO"));
    if (conta.possuiObjetoCusto >= 1) {
        // The cost object must be active and linked to this very account. Leaving it out is no way
        // around the rule, because a count of zero refuses the save.
        const QVariant permitido = Escalar(
            QStringLiteral("SELECT COUNT(*) FROM VORNA_GER.OBJETO_CUSTO O JOIN VORNA_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO "
                           "ON CO.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO WHERE O.CODIGO_OBJETO_CUSTO = :OBJETO "
                           "AND O.ATIVO = 1 AND CO.CODIGO_CONTA_CONTABIL = :CONTA"),
            {{"OBJETO", Campo(u"CODIGO_OBJETO_CUSTO").AsFloat()}, {"CONTA", conta.codigoContaContabil.toDouble()}});
        if (permitido.toInt() == 0)
            Recusa(QStringLiteral("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "));
    }
    // Clears silently, with no message: the user may find the cost object gone after saving with
    // an account that has no cost centre.
    if (conta.possuiCentroCusto == 0 && !Campo(u"CODIGO_OBJETO_CUSTO").IsNull())
        Campo(u"CODIGO_OBJETO_CUSTO").Clear();
    if (Campo(u"CODIGO_EMPENHO").IsNull())
        return;
    // The account has to be active, of financial type 1, known to the invoice's company or to a
    // company that has it as a branch, and without child accounts. An account that only groups
    // others therefore fails even though it exists.
    const QVariant valida = Escalar(
        QStringLiteral("SELECT COUNT(*) FROM VORNA_GER.EMPENHO EM WHERE EM.CODIGO_EMPENHO = :EMPENHO AND EM.ATIVO = 1 "
                       "AND EM.TIPO_EMPENHO_FINANCEIRO = 1 AND EXISTS (SELECT 1 FROM VORNA_FIS.CONTA_CONTABIL CC "
                       "WHERE CC.CONTA = EM.CODIGO_EMPENHO AND (CC.CODIGO_EMPRESA = :EMPRESA OR CC.CODIGO_EMPRESA IN "
                       "(SELECT FI.CODIGO_EMPRESA FROM VORNA_FIS.FILIAL FI WHERE FI.CODIGO_EMPRESA_FILIAL = :EMPRESA)) "
                       "AND VORNA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CONTA) = 0)"),
        {{"EMPENHO", Campo(u"CODIGO_EMPENHO").AsFloat()}, {"EMPRESA", Campo(u"CODIGO_EMPRESA").AsFloat()}});
    if (valida.toInt() == 0)
        Recusa(QStringLiteral("Conta Contábil inválida, não pertencente á empresa ou não visível no Módulo Financeiro! "
                              "É necessário configurá-la no cadastro de Plano de Contas! "));
}

// Concerns categories that are both a complement and a return. The origin is searched by number,
// series and client, and the supplier's code stands in for an invoice stored without a client.
void Verificacao::ComplementoSemOrigem()
{
    if (DaCategoria(QStringLiteral("NOTA_COMPLEMENTO")).toInt() != 1 ||
        DaCategoria(QStringLiteral("DEVOLUCAO")).toInt() != 1)
        return;
    const QVariant origens = Escalar(
        QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = :NOTA_COMPLEMENTO "
                       "AND SERIE = :SERIE_COMPLEMENTO AND NVL(CODIGO_CLIENTE, CODIGO_FORNECEDOR) = :CLIENTE"),
        {{"NOTA_COMPLEMENTO", Campo(u"NOTA_COMPLEMENTO").AsFloat()},
         {"SERIE_COMPLEMENTO", Campo(u"SERIE_COMPLEMENTO").AsString()},
         {"CLIENTE", Campo(u"CODIGO_CLIENTE").AsFloat()}});
    // A missing origin blocks only an invoice that was closed and stays closed. While it is open,
    // the user may save it and enter the origin later.
    if (origens.toInt() > 0 || !FechadaAntesEDepois())
        return;
    ui::MessageDlgCaption(kAdvertencia,
                          QStringLiteral("A categoria Informada (") + Campo(u"NOME_CATEGORIA").AsString() +
                              QStringLiteral(") é do tipo \"Nota de Complemento\" e necessita da NF de Origem. \n"
                                             "A NF informada (") +
                              Campo(u"NOTA_COMPLEMENTO").AsString() + u'-' + Campo(u"SERIE_COMPLEMENTO").AsString() +
                              QStringLiteral(") não existe."),
                          ui::mtWarning, ui::mbOK);
    ne::Abort();
}

// The state of the electronic document overrules the one typed: once it is 'C', the invoice is
// saved as cancelled whatever the user chose. This is a correction without a message, and an
// invoice without an electronic document is left alone.
void Verificacao::DocumentoCancelado()
{
    if (NotaEntrada::RetornaSituacaoNfe(Sequencial()) == QLatin1String("C") && Texto(u"SITUACAO") != QLatin1String("C"))
        Campo(u"SITUACAO").SetValue(QStringLiteral("C"));
}

// All three conditions must hold: the category demands an animal purchase order, the invoice has
// none, and the context wants the rule applied.
void Verificacao::OrdensCompraAnimais()
{
    if (DaCategoria(QStringLiteral("EXIGE_ORDEM_COMPRA_ANIMAIS")).toInt() == 1 && contexto_.SemOrdensCompraAnimais() &&
        contexto_.ValidaOrdemCompraAnimais())
        Recusa(QStringLiteral("A Categoria informada exige que seja informada ao menos uma ordem de compra de animais!!"));
}

// Judges the total about to be stored, not the one now in the row: products of 100 with a discount
// of 120 give -20 and are refused, whatever VALOR_TOTAL says. When no header value is given, or on
// an XML import, VALOR_TOTAL itself is judged. Zero is accepted.
void Verificacao::ValorTotal()
{
    // An imported invoice keeps its document's own total.
    const std::optional<double> pelasParcelas =
        contexto_.ImportacaoXML() ? std::nullopt : TotalPelasParcelasInformadas(q_);
    if (pelasParcelas.value_or(Campo(u"VALOR_TOTAL").AsFloat()) < 0)
        Recusa(QStringLiteral("O valor total não pode ser negativo! Por favor, verifique se já foi informado o valor total "
                              "dos Produtos ou dos Serviços ou se o valor do desconto não está deixando o total da nota "
                              "com valor Negativo!"),
               ui::mtWarning);
}

// Applies only when the company's country is 5860 and a stamp number is given; an empty number is
// not refused here.
void Verificacao::Timbrado()
{
    if (nota_.CodigoPaisEmpresa != 5860 || Campo(u"NUMERO_TIMBRADO").IsNull())
        return;
    // The stamp must belong to the invoice's supplier or, for an invoice with a client, to a
    // supplier sharing that client's entity. When the number is registered more than once, the one
    // with the earliest validity date is taken.
    const std::vector<QVariant> timbrado = PrimeiraLinha(
        QStringLiteral("SELECT CT.ID_CONTROLE_TIMBRADO, CT.DATA_VALIDADE FROM VORNA_FIS.CONTROLE_TIMBRADO CT "
                       "WHERE CT.NUMERO_TIMBRADO = :NUMERO AND (CT.CODIGO_FORNECEDOR = :FORNECEDOR "
                       "OR CT.CODIGO_FORNECEDOR IN (SELECT FO.CODIGO_FORNECEDOR FROM VORNA_MAT.FORNECEDOR FO "
                       "JOIN VORNA_FIN.CLIENTE CL ON CL.ID_ENTIDADE = FO.ID_ENTIDADE WHERE CL.CODIGO_CLIENTE = :CLIENTE)) "
                       "ORDER BY CT.DATA_VALIDADE"),
        {{"NUMERO", Campo(u"NUMERO_TIMBRADO").AsString()},
         {"FORNECEDOR", Campo(u"CODIGO_FORNECEDOR").AsFloat()},
         {"CLIENTE", Campo(u"CODIGO_CLIENTE").AsFloat()}});
    if (timbrado.empty())
        Recusa(QStringLiteral("Número Timbrado inválido ou não cadastrado! Por favor, verifique!"));
    // The row receives the stamp's key and validity from the register, replacing whatever was
    // there before.
    Campo(u"ID_CONTROLE_TIMBRADO").SetValue(timbrado[0]);
    Campo(u"DATA_VALIDADE").SetValue(timbrado[1]);
}

// Only the dates count, not the times: an instalment due on the entry date itself passes, and one
// due the day before refuses the save.
void Verificacao::VencimentoDoContrato()
{
    if (contexto_.ContratoDespesa() != 1 || Campo(u"ID_CONTRATO").IsNull())
        return;
    // A contract instalment without a due date counts as due before the entry.
    const QDateTime vencimento = Campo(u"VENCIMENTO_PARCELA").AsDateTime();
    if (!vencimento.isValid() || vencimento.date() < Campo(u"DATA_ENTRADA").AsDateTime().date())
        Recusa(QStringLiteral("Atenção! A data de entrada da nota não pode ser maior que a data de vencimento da parcela "
                              "do título do contrato!"));
}

// The category must be active and, when it restricts its users, list the database user of this
// session. One query answers both, so either failure gives the same message. It has a query of its
// own because LinhaCategoria does not read the permission.
void Verificacao::PermissaoCategoria()
{
    const std::vector<QVariant> categoria = PrimeiraLinha(
        QStringLiteral("SELECT NVL(T.POSSUI_RECEPCAO_FISICA, 0) FROM VORNA_MAT.CATEGORIA_NOTA_ENTRADA T "
                       "WHERE T.SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA AND T.ATIVA = 1 "
                       "AND (NVL(T.UTILIZA_PERMISSAO_USUARIO, 0) = 0 OR EXISTS (SELECT 1 FROM "
                       "VORNA_MAT.CATEGORIA_ENTRADA_USUARIO CEU WHERE CEU.SEQUENCIAL_CATEGORIA_ENTRADA = "
                       "T.SEQUENCIAL_CATEGORIA_ENTRADA AND CEU.USERNAME = USER))"),
        {{"CATEGORIA", Campo(u"SEQUENCIAL_CATEGORIA_ENTRADA").AsFloat()}});
    if (categoria.empty())
        Recusa(QStringLiteral("Usuário não possui permissão para a Categoria escolhida! Por favor, verifique!"));
    possuiRecepcaoFisica_ = categoria[0].toInt();
}

// Two separate rules share the method, and both are skipped when the save closes or reopens the
// invoice: the entry date against the physical reception, then the cities a freight document must
// carry.
void Verificacao::RecepcaoFisicaEFrete()
{
    if (contexto_.FechamentoReabre())
        return;
    if (possuiRecepcaoFisica_ == 1) {
        // Receptions of document type 'N' for the same number, series, company and supplier. When
        // there are several, the one with the lowest key is compared. None at all is no error
        // here.
        const std::vector<QVariant> recepcao = PrimeiraLinha(
            QStringLiteral("SELECT R.ID_RECEPCAO_PRODUTO, R.DATA_RECEPCAO FROM VORNA_VEN.RECEPCAO_PRODUTO R "
                           "JOIN VORNA_VEN.ENTIDADE EN ON EN.ID_ENTIDADE = R.ID_ENTIDADE WHERE R.TIPO_DOCUMENTO = 'N' "
                           "AND R.NUMERO_NOTA_ENTRADA = :NUMERO AND R.SERIE = :SERIE AND R.CODIGO_EMPRESA = :EMPRESA "
                           "AND EN.CODIGO_ENTIDADE = :FORNECEDOR ORDER BY R.ID_RECEPCAO_PRODUTO"),
            {{"NUMERO", Campo(u"NOTA_ENTRADA").AsFloat()},
             {"SERIE", Campo(u"SERIE").AsString()},
             {"EMPRESA", Campo(u"CODIGO_EMPRESA").AsFloat()},
             {"FORNECEDOR", Campo(u"CODIGO_FORNECEDOR").AsFloat()}});
        const QDate dataRecepcao = recepcao.empty() ? QDate() : recepcao[1].toDateTime().date();
        // With the reception on 08/05 and the entry on 10/05, an issue date of 09/05 refuses the
        // save, since goods cannot arrive before their invoice is issued. An issue date of 05/05
        // asks instead: Yes moves the entry to 08/05, and any other answer stops the save.
        if (!recepcao.empty() && dataRecepcao != Campo(u"DATA_ENTRADA").AsDateTime().date()) {
            const QString texto = QStringLiteral("Recepção Física no. ") + recepcao[0].toString() +
                                  QStringLiteral(" feita na data: ") + dataRecepcao.toString(QStringLiteral("dd/MM/yyyy"));
            if (Campo(u"DATA_EMISSAO").AsDateTime().date() > dataRecepcao)
                Recusa(QStringLiteral("Atenção! Existem problemas com a Data Emissão e Entrada da Nota. A Data Emissão da "
                                      "Nota está maior que a Data da Recepção Física das mercadorias! ") +
                           texto + QStringLiteral("! Verifique!"),
                       ui::mtWarning);
            if (ui::MessageDlg(QStringLiteral("Atenção! A Data Entrada da Nota está diferente da Data da Recepção "
                                              "Física das mercadorias! ") +
                                   texto + QStringLiteral("! Deseja atualizar a Data Entrada da Nota? (S/N)"),
                               ui::mtInformation, ui::mbYesNo) != ui::mrYes)
                ne::Abort();
            Campo(u"DATA_ENTRADA").SetValue(recepcao[1]);
        }
    }
    const QString modelo = Texto(u"CODIGO_MODELO_DOCUMENTO");
    const bool modeloDeTransporte = modelo == u"57" || modelo == u"63" || modelo == u"67";
    // A stored invoice needs the cities only when its stored state was 'F'. Other changes to an
    // open invoice may be saved without them.
    const bool reaberta = q_.State() == data::dsEdit && Campo(u"SITUACAO").OldValue().toString() == u"F";
    if (!modeloDeTransporte || !(Inserindo() || reaberta))
        return;
    if (Campo(u"ORIGEM_FRETE").IsNull())
        Recusa(QStringLiteral("Atenção! Para os Modelos Documento 57, 63 e 67 é obrigatório informar o campo Município "
                              "Origem. Por favor, verifique!"));
    if (Campo(u"DESTINO_FRETE").IsNull())
        Recusa(QStringLiteral("Atenção! Para os Modelos Documento 57, 63 e 67 é obrigatório informar o campo Município "
                              "Destino. Por favor, verifique!"));
}

// Checked only when a closed invoice is saved as closed, so the distribution may stay incomplete
// while the invoice is open.
void Verificacao::EquipamentosDaDistribuicao()
{
    if (!FechadaAntesEDepois() || DaCategoria(QStringLiteral("INFORMAR_EQUIPAMENTO_ITEM")).toInt() != 1)
        return;
    const QVariant semBem = Escalar(
        QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL "
                       "AND NVL(ID_BEM, 0) = 0"),
        {{"SEQUENCIAL", Sequencial()}});
    if (semBem.toInt() > 0)
        Recusa(QStringLiteral("Atenção! Na Distribuição Financeira, o Patrimônio não foi informado!\nPor favor, verifique!"));
    // Narrows the distribution to fuel: the join with the company's fleet parameters keeps only
    // materials of its fuel group and family. A company without those parameters gets no rows and
    // passes. Quantity and odometer are both required, and 0 counts as missing.
    const QVariant semLeitura = Escalar(
        QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA OCI "
                       "JOIN VORNA_MAT.ITEM_ENTRADA IE ON IE.SEQUENCIAL_ITEM_ENTRADA = OCI.SEQUENCIAL_ITEM_ENTRADA "
                       "JOIN VORNA_MAT.MATERIAL MA ON MA.CODIGO_MATERIAL = IE.CODIGO_MATERIAL "
                       "JOIN VORNA_FRO.PARAMETRO_EMPRESA PE ON PE.CODIGO_EMPRESA = :EMPRESA "
                       "AND MA.CODIGO_GRUPO = PE.CODIGO_GRUPO_COMBUSTIVEL AND MA.CODIGO_FAMILIA = PE.CODIGO_FAMILIA_COMBUSTIVEL "
                       "WHERE OCI.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL "
                       "AND (NVL(OCI.QUANTIDADE_COMBUSTIVEL, 0) = 0 OR NVL(OCI.KM_ATUAL, 0) = 0)"),
        {{"EMPRESA", Campo(u"CODIGO_EMPRESA").AsFloat()}, {"SEQUENCIAL", Sequencial()}});
    if (semLeitura.toInt() > 0)
        Recusa(QStringLiteral("Atenção! Na Distribuição Financeira, Favor informar em Frotas - Quantidade e KM Atual !\n"
                              "Por favor, verifique!"));
}

// Gives a new invoice that the company prints its number, replacing any typed one. A change of a
// stored invoice never draws another.
void Verificacao::NumeroDaNotaImpressa()
{
    // A new row knows whether its category prints before the list is read again.
    const QVariant imprime = Campo(u"IMPRIME_NOTA").IsNull() ? DaCategoria(QStringLiteral("IMPRIME_NOTA_DEVOLUCAO"))
                                                             : Valor(u"IMPRIME_NOTA");
    if (!Inserindo() || imprime.toInt() != 1)
        return;
    // Picks the number sequence. A return takes "DS" even when rural producer invoices are in use;
    // "NEP" is for the other entries of a rural producer, and "NE" for the rest.
    const QString tipo = DaCategoria(QStringLiteral("DEVOLUCAO")).toInt() == 1 ? QStringLiteral("DS")
                         : contexto_.NfeProdutorRural() == 1                   ? QStringLiteral("NEP")
                                                                               : QStringLiteral("NE");
    const QVariant numero =
        Escalar(QStringLiteral("SELECT VORNA_MAT.GERAR_NUMERO_NFE(:CODIGO_EMPRESA, :TIPO_NOTA) NUMERO_NOTA FROM DUAL"),
                {{"CODIGO_EMPRESA", Campo(u"CODIGO_EMPRESA").AsFloat()}, {"TIPO_NOTA", tipo}});
    Campo(u"NOTA_ENTRADA").SetValue(numero);
}

} // namespace

void VerificaNotaAntesDeGravar(NotaEntrada& nota)
{
    Verificacao(nota).Executa();
}

void VerificaSituacaoAntesDeGravar(NotaEntrada& nota)
{
    Verificacao(nota).ExecutaDaSituacao();
}

} // namespace ne::entry_invoice
