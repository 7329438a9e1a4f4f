#include "payables/payment_methods/titulo_pagar_modalidade.h"

#include "core/data_module.h"
#include "core/string_utils.h"
#include "core/u_vorna_db.h"

#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/updatesql.h"

namespace ne::payments {
namespace {

Decimal ValorDe(const data::Field& field)
{
    return field.IsNull() ? Decimal() : field.AsDecimal().Round(2);
}

// A one-off read on the module's connection.
class Leitura : public data::Query {
public:
    explicit Leitura(const QString& sql)
    {
        SetDatabaseName(core::AliasBanco());
        SQL().SetText(sql);
    }
};

} // namespace

const QStringList& ColunasModalidade()
{
    static const QStringList colunas = {
        QStringLiteral("ID_TITULO_PAGAR_MODALIDADE"), QStringLiteral("SEQUENCIAL_TITULO_PAGAR"),
        QStringLiteral("VALOR"), QStringLiteral("MODALIDADE_PAGAMENTO"), QStringLiteral("RAZAO_SOCIAL_FAVORECIDO"),
        QStringLiteral("TIPO_PESSOA_FAVORECIDO"), QStringLiteral("CNPJ_CPF_FAVORECIDO"),
        QStringLiteral("CODIGO_BANCO_FORNECEDOR"), QStringLiteral("CODIGO_AGENCIA_FORNECEDOR"),
        QStringLiteral("DIGITO_AGENCIA_FORNECEDOR"), QStringLiteral("CONTA_CORRENTE_FORNECEDOR"),
        QStringLiteral("DIGITO_CONTA_FORNECEDOR"), QStringLiteral("TIPO_DOCUMENTO"), QStringLiteral("CAMPO_LIVRE"),
        QStringLiteral("FINALIDADE_DOC"), QStringLiteral("TIPO_CONTA"), QStringLiteral("INSTRUCAO"),
        QStringLiteral("CARTEIRA"), QStringLiteral("VALOR_DOCUMENTO"), QStringLiteral("FATOR_VENCIMENTO"),
        QStringLiteral("CODIGO_BANCO"), QStringLiteral("CODIGO_EMPRESA_LOCAL"), QStringLiteral("DIGITO_CODIGO_BARRA"),
        QStringLiteral("NOSSO_NUMERO"), QStringLiteral("HORA_CONSULTA_SALDO"), QStringLiteral("CODIGO_BANCO_MODALIDADE"),
        QStringLiteral("CODIGO_COMPENSACAO"), QStringLiteral("ID_PARAMETRO_PAGAMENTO_INSS"),
        QStringLiteral("DESCRICAO_MODALIDADE"), QStringLiteral("TIPO_CONTRIBUINTE"), QStringLiteral("ID_CONTRIBUINTE"),
        QStringLiteral("NOME_CONTRIBUINTE"), QStringLiteral("CODIGO_RECEITA_TRIBUTO"),
        QStringLiteral("NUMERO_REFERENCIA_TRIBUTO"), QStringLiteral("CODIGO_DIVIDA_ATIVA"),
        QStringLiteral("INSCRICAO_ESTADUAL"), QStringLiteral("NUMERO_PARCELA_NOTIFICACAO"), QStringLiteral("EXERCICIO"),
        QStringLiteral("RENAVAM"), QStringLiteral("UNIDADE_FEDERATIVA"), QStringLiteral("CODIGO_MUNICIPIO"),
        QStringLiteral("PLACA"), QStringLiteral("VALOR_RECEITA_BRUTA_ACUMULADA"), QStringLiteral("PAGAMENTO_FGTS"),
        QStringLiteral("ID_FGTS"), QStringLiteral("NUMERO_LACRE_CONECT_SOCIAL"),
        QStringLiteral("DIGITO_LACRE_CONECT_SOCIAL"), QStringLiteral("CODIGO_FILIAL"),
        QStringLiteral("LINHA_DIGITAVEL_BOLETO"), QStringLiteral("VALOR_HONORARIO"), QStringLiteral("CODIGO_INDICE"),
        QStringLiteral("CODIGO_BARRA_BOLETO"), QStringLiteral("VALOR_OUTRAS_ENTIDADES"), QStringLiteral("ID_TIPO_CODBAR"),
        QStringLiteral("NOVO_RENAVAM"), QStringLiteral("CODIGO_RASTREAMENTO"), QStringLiteral("RECONHECIMENTO_DIVIDA"),
        QStringLiteral("CODIGO_MOTIVO_ALEGACAO"), QStringLiteral("MOEDA"), QStringLiteral("DATA_VENCIMENTO_BOLETO"),
        QStringLiteral("DATA_PAGAMENTO_BOLETO"), QStringLiteral("RAZAO_SOCIAL_PAGADOR"),
        QStringLiteral("TIPO_PESSOA_PAGADOR"), QStringLiteral("CNPJ_CPF_PAGADOR"), QStringLiteral("RAZAO_SOCIAL_SACADOR"),
        QStringLiteral("TIPO_PESSOA_SACADOR"), QStringLiteral("CNPJ_CPF_SACADOR"), QStringLiteral("TIPO_CHAVE"),
        QStringLiteral("CHAVE_PIX"), QStringLiteral("PIX_QRCODE"), QStringLiteral("INDICATIVO_FORMA_PAGAMENTO"),
        QStringLiteral("COMP_TIPO_SERVICO"), QStringLiteral("FINALIDADE_TED"),
    };
    return colunas;
}

TituloPagar LeTituloPagar(double sequencial)
{
    Leitura q(QStringLiteral("SELECT /*PRG #4044*/ T.SEQUENCIAL_TITULO_PAGAR, T.CODIGO_FORNECEDOR, T.VALOR, "
                             "VORNA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR) VALOR_ABERTO, "
                             "VORNA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE)) "
                             "VALOR_ATUALIZADO, T.DATA_BAIXA, "
                             "T.DATA_EMISSAO, T.CODIGO_FAVORECIDO, FV.RAZAO_SOCIAL RAZAO_FAVORECIDO, FV.CGC CGC_FAVORECIDO, "
                             "NVL(CCE.TIPO_PESSOA_FAVORECIDO, FV.TIPO_PESSOA) TIPO_PESSOA_FAVORECIDO, CCE.CODIGO_BANCO, "
                             "CCE.AGENCIA, CCE.DIGITO_AGENCIA, CCE.CONTA, CCE.DIGITO_CONTA "
                             "FROM VORNA_FIN.TITULO_PAGAR T "
                             "LEFT JOIN VORNA_MAT.FORNECEDOR FV ON FV.CODIGO_FORNECEDOR = T.CODIGO_FAVORECIDO "
                             "LEFT JOIN VORNA_FIN.CONTA_CORRENTE_ENTIDADE CCE "
                             "ON CCE.ID_CONTA_CORRENTE_ENTIDADE = T.ID_CONTA_CORRENTE_ENTIDADE "
                             "WHERE T.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL"));
    q.ParamByName(u"SEQUENCIAL").SetAsFloat(sequencial);
    q.Open();
    if (q.IsEmpty())
        throw data::DataError(QStringLiteral("Título a pagar %1 não encontrado.").arg(sequencial, 0, 'f', 0));
    TituloPagar titulo;
    titulo.sequencial = sequencial;
    titulo.codigoFornecedor = q.FieldByName(u"CODIGO_FORNECEDOR").AsFloat();
    titulo.valor = ValorDe(q.FieldByName(u"VALOR"));
    titulo.liquido = titulo.valor;
    titulo.valorAberto = ValorDe(q.FieldByName(u"VALOR_ABERTO"));
    titulo.valorAtualizado = ValorDe(q.FieldByName(u"VALOR_ATUALIZADO"));
    titulo.baixado = !q.FieldByName(u"DATA_BAIXA").IsNull();
    if (!q.FieldByName(u"DATA_EMISSAO").IsNull())
        titulo.emissao = q.FieldByName(u"DATA_EMISSAO").AsDateTime().date();
    TituloPagar::Favorecido& f = titulo.favorecido;
    f.codigo = q.FieldByName(u"CODIGO_FAVORECIDO").AsFloat();
    if (f.codigo > 0) {
        f.razaoSocial = q.FieldByName(u"RAZAO_FAVORECIDO").AsString();
        f.cnpjCpf = q.FieldByName(u"CGC_FAVORECIDO").AsString();
        f.tipoPessoa = q.FieldByName(u"TIPO_PESSOA_FAVORECIDO").AsString();
        f.banco = q.FieldByName(u"CODIGO_BANCO").Value();
        f.agencia = q.FieldByName(u"AGENCIA").Value();
        f.digitoAgencia = q.FieldByName(u"DIGITO_AGENCIA").Value();
        f.conta = q.FieldByName(u"CONTA").Value();
        f.digitoConta = q.FieldByName(u"DIGITO_CONTA").Value();
    }
    return titulo;
}

QString TipoPessoaDoDocumento(const QString& documento, const QString& proposto)
{
    switch (core::DocumentoSemMascara(documento).size()) {
    case 14: return QStringLiteral("J");
    case 11: return QStringLiteral("F");
    default: return proposto;
    }
}

void AtualizaFornecedorDaModalidade(const data::DataSet& row, double codigoFornecedor, bool pix)
{
    data::Query q;
    q.SetDatabaseName(core::AliasBanco());
    if (pix) {
        q.SQL().SetText(QStringLiteral("UPDATE /*PRG #6018 */ VORNA_MAT.FORNECEDOR SET TIPO_CHAVE = :TIPO_CHAVE, "
                                       "CHAVE_PIX = :CHAVE_PIX WHERE CODIGO_FORNECEDOR = :FORNECEDOR"));
        q.ParamByName(u"TIPO_CHAVE").SetAsString(row.FieldByName(u"TIPO_CHAVE").AsString());
        q.ParamByName(u"CHAVE_PIX").SetAsString(row.FieldByName(u"CHAVE_PIX").AsString());
    } else {
        auto numero = [&row](const char16_t* coluna) {
            const data::Field& campo = row.FieldByName(coluna);
            return campo.IsNull() ? QVariant() : QVariant(campo.AsFloat());
        };
        q.SQL().SetText(QStringLiteral("UPDATE /*PRG #6018 */ VORNA_MAT.FORNECEDOR SET CODIGO_BANCO = :BANCO, "
                                       "CODIGO_AGENCIA = :AGENCIA, DIGITO_AGENCIA = :DIGITO_AGENCIA, "
                                       "CONTA_CORRENTE_FORNECEDOR = :CONTA, DIGITO_CONTA_CORRENTE = :DIGITO_CONTA "
                                       "WHERE CODIGO_FORNECEDOR = :FORNECEDOR"));
        q.ParamByName(u"BANCO").SetAsFloat(row.FieldByName(u"CODIGO_BANCO_FORNECEDOR").AsFloat());
        q.ParamByName(u"AGENCIA").SetValue(numero(u"CODIGO_AGENCIA_FORNECEDOR"));
        q.ParamByName(u"DIGITO_AGENCIA").SetAsString(row.FieldByName(u"DIGITO_AGENCIA_FORNECEDOR").AsString());
        q.ParamByName(u"CONTA").SetValue(numero(u"CONTA_CORRENTE_FORNECEDOR"));
        q.ParamByName(u"DIGITO_CONTA").SetAsString(row.FieldByName(u"DIGITO_CONTA_FORNECEDOR").AsString());
    }
    q.ParamByName(u"FORNECEDOR").SetAsFloat(codigoFornecedor);
    data::Database::ByAlias(core::AliasBanco(), QStringLiteral("Fornecedor")).InOneTransaction([&q] { q.ExecSQL(); });
}

TotaisModalidade LeTotaisModalidade(double sequencialTitulo)
{
    Leitura q(QStringLiteral(
        "SELECT NVL(SUM(M.VALOR), 0) LANCADO, "
        "NVL(SUM(CASE WHEN EXISTS (SELECT 1 FROM VORNA_FIN.ITEM_PAGAMENTO_ELETRONICO I "
        "  WHERE I.ID_TITULO_PAGAR_MODALIDADE = M.ID_TITULO_PAGAR_MODALIDADE AND I.RETORNO = 'R') "
        "  THEN M.VALOR ELSE 0 END), 0) REJEITADO, "
        "NVL(SUM(CASE WHEN EXISTS (SELECT 1 FROM VORNA_FIN.PAGAMENTO_TITULO P "
        "  WHERE P.ID_TITULO_PAGAR_MODALIDADE = M.ID_TITULO_PAGAR_MODALIDADE) "
        "  THEN M.VALOR ELSE 0 END), 0) BAIXADO "
        "FROM VORNA_FIN.TITULO_PAGAR_MODALIDADE M WHERE M.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL"));
    q.ParamByName(u"SEQUENCIAL").SetAsFloat(sequencialTitulo);
    q.Open();
    return {ValorDe(q.FieldByName(u"LANCADO")), ValorDe(q.FieldByName(u"REJEITADO")),
            ValorDe(q.FieldByName(u"BAIXADO"))};
}

Decimal ValorCarteira(const TituloPagar& titulo, const TotaisModalidade& totais, bool temLinhas, bool grava)
{
    Leitura q(QStringLiteral("SELECT VALOR_CARTEIRA FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL"));
    q.ParamByName(u"SEQUENCIAL").SetAsFloat(titulo.sequencial);
    q.Open();
    const Decimal guardado = q.IsEmpty() ? Decimal() : ValorDe(q.FieldByName(u"VALOR_CARTEIRA"));
    // With rows and nothing left of the payable the stored amount stays.
    if (!grava || titulo.baixado || (temLinhas && titulo.Cobrivel().Sign() <= 0))
        return guardado;
    Decimal livre = titulo.Cobrivel() - (temLinhas ? totais.Lancado() : Decimal());
    if (livre.Sign() < 0)
        livre = Decimal();
    if (livre == guardado && !q.FieldByName(u"VALOR_CARTEIRA").IsNull())
        return livre;
    Leitura u(QStringLiteral("UPDATE VORNA_FIN.TITULO_PAGAR SET VALOR_CARTEIRA = :VALOR "
                             "WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL"));
    u.ParamByName(u"VALOR").SetAsFloat(livre.ToDouble());
    u.ParamByName(u"SEQUENCIAL").SetAsFloat(titulo.sequencial);
    data::Database::ByAlias(core::AliasBanco(), QStringLiteral("Titulo")).InOneTransaction([&u] { u.ExecSQL(); });
    return livre;
}

TQ_Titulo_Modalidade::TQ_Titulo_Modalidade(QObject* owner) : Query(owner)
{
    setObjectName(QStringLiteral("Q_Titulo_Modalidade"));
    SetDatabaseName(core::AliasBanco());
    QStringList colunas;
    for (const QString& coluna : ColunasModalidade())
        colunas << QStringLiteral("M.") + coluna;
    // The INSS code is shown by its number and name; the typeable line by
    // its four blocks as the user types them.
    SQL().SetText(QStringLiteral("SELECT /*PRG #4044*/ %1, BF.NOME BANCO_CREDITO, BM.NOME BANCO_MODALIDADE, "
                                 "BM.LEIAUTE_PAGFOR LEIAUTE_PAGFOR, IP.CODIGO CODIGO_PARAMETRO_PAG_INSS, "
                                 "SUBSTR(IP.DESCRICAO, 1, 250) DESCRICAO_PARAMETRO_PAG_INSS, "
                                 "SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 1, 12) LINHA_DIGITAVEL_BLOCO1, "
                                 "SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 13, 12) LINHA_DIGITAVEL_BLOCO2, "
                                 "SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 25, 12) LINHA_DIGITAVEL_BLOCO3, "
                                 "SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 37, 12) LINHA_DIGITAVEL_BLOCO4 "
                                 "FROM VORNA_FIN.TITULO_PAGAR_MODALIDADE M "
                                 "LEFT JOIN VORNA_FIN.BANCO BF ON BF.CODIGO_BANCO = M.CODIGO_BANCO_FORNECEDOR "
                                 "LEFT JOIN VORNA_FIN.BANCO BM ON BM.CODIGO_BANCO = M.CODIGO_BANCO_MODALIDADE "
                                 "LEFT JOIN VORNA_RH.PARAMETRO_PAGAMENTO_INSS IP "
                                 "ON IP.ID_PARAMETRO_PAGAMENTO_INSS = M.ID_PARAMETRO_PAGAMENTO_INSS "
                                 "WHERE M.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR "
                                 "ORDER BY M.ID_TITULO_PAGAR_MODALIDADE")
                      .arg(colunas.join(u", ")));
    SetCachedUpdates(true);
    Upd_Titulo_Modalidade = new data::UpdateSql(this);
    QStringList parametros, atribuicoes;
    for (const QString& coluna : ColunasModalidade()) {
        parametros << u':' + coluna;
        if (coluna != u"ID_TITULO_PAGAR_MODALIDADE")
            atribuicoes << coluna + QStringLiteral(" = :") + coluna;
    }
    Upd_Titulo_Modalidade->SetInsertSQL({QStringLiteral("INSERT INTO VORNA_FIN.TITULO_PAGAR_MODALIDADE (%1) VALUES (%2)")
                                              .arg(ColunasModalidade().join(u", "), parametros.join(u", "))});
    Upd_Titulo_Modalidade->SetModifySQL(
        {QStringLiteral("UPDATE VORNA_FIN.TITULO_PAGAR_MODALIDADE SET %1 "
                        "WHERE ID_TITULO_PAGAR_MODALIDADE = :OLD_ID_TITULO_PAGAR_MODALIDADE")
             .arg(atribuicoes.join(u", "))});
    Upd_Titulo_Modalidade->SetDeleteSQL({QStringLiteral(
        "DELETE FROM VORNA_FIN.TITULO_PAGAR_MODALIDADE WHERE ID_TITULO_PAGAR_MODALIDADE = :OLD_ID_TITULO_PAGAR_MODALIDADE")});
    SetUpdateObject(Upd_Titulo_Modalidade);
    DS_Titulo_Modalidade = new data::DataSource(this);
    DS_Titulo_Modalidade->SetDataSet(this);
}

void TQ_Titulo_Modalidade::Abre(double sequencialTitulo)
{
    Close();
    ParamByName(u"SEQUENCIAL_TITULO_PAGAR").SetAsFloat(sequencialTitulo);
    Open();
    for (const auto* nome : {u"VALOR", u"VALOR_DOCUMENTO", u"VALOR_RECEITA_BRUTA_ACUMULADA", u"VALOR_HONORARIO",
                             u"VALOR_OUTRAS_ENTIDADES"})
        FieldByName(nome).SetDisplayFormat(QStringLiteral("##,###,##0.00"));
}

void DefaultsNovaModalidade(data::DataSet& row, const TituloPagar& titulo)
{
    row.FieldByName(u"ID_TITULO_PAGAR_MODALIDADE")
        .SetAsFloat(core::ProximoSequencial(QStringLiteral("VORNA_FIN.SQ_TITULO_PAGAR_MODALIDADE")));
    row.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").SetAsFloat(titulo.sequencial);
    row.FieldByName(u"MODALIDADE_PAGAMENTO").SetAsString(QStringLiteral("01"));
    row.FieldByName(u"DESCRICAO_MODALIDADE").SetAsString(QStringLiteral("Crédito Conta Corrente"));
    row.FieldByName(u"VALOR_RECEITA_BRUTA_ACUMULADA").SetAsFloat(0);
    row.FieldByName(u"PAGAMENTO_FGTS").SetAsInteger(0);
    row.FieldByName(u"VALOR_OUTRAS_ENTIDADES").SetAsFloat(0);
    row.FieldByName(u"CODIGO_INDICE").SetAsInteger(1);
    const TotaisModalidade totais = LeTotaisModalidade(titulo.sequencial);
    row.FieldByName(u"VALOR").SetAsDecimal(titulo.valorAtualizado - totais.Comprometido());
    const QVariant tipoConta = core::BuscaCampo(QStringLiteral("VORNA_MAT.FORNECEDOR"), QStringLiteral("TIPO_CONTA"),
                                                QStringLiteral("CODIGO_FORNECEDOR"), {}, titulo.codigoFornecedor);
    row.FieldByName(u"TIPO_CONTA").SetAsString(tipoConta.toString() == u"2" ? QStringLiteral("2") : QStringLiteral("1"));
}

namespace {

// Whether the paying bank's file carries the payee's document for the kind.
bool BancoConfereFavorecido(int banco, const data::DataSet& row)
{
    const int codigo = row.FieldByName(u"MODALIDADE_PAGAMENTO").AsString().toInt();
    auto entre = [codigo](std::initializer_list<int> codigos) { return std::find(codigos.begin(), codigos.end(), codigo) != codigos.end(); };
    switch (banco) {
    case 237: case 756: return true;
    case 399: return row.FieldByName(u"FINALIDADE_DOC").AsString().toInt() != 22;
    case 1: return !entre({11, 16, 17, 18, 21, 22, 23, 24});
    case 275: return !entre({16, 17, 18, 22, 23, 24, 25, 26, 27});
    case 409: return !entre({5, 6, 7});
    case 341: return !entre({16, 17, 18, 19, 22, 25, 27, 28});
    default: return false;
    }
}

void VerificaFavorecido(const data::DataSet& row)
{
    if (core::LeConfiguracao(QStringLiteral("VALIDAR_CNPJ_CPF")).toInt() != 1)
        return;
    const QString nome = row.FieldByName(u"RAZAO_SOCIAL_FAVORECIDO").AsString().trimmed();
    const QString documento = row.FieldByName(u"CNPJ_CPF_FAVORECIDO").AsString().trimmed();
    if (nome.isEmpty() && documento.isEmpty())
        return;
    const QString coluna = QStringLiteral("CNPJ_CPF_FAVORECIDO");
    if (row.FieldByName(u"TIPO_PESSOA_FAVORECIDO").AsString() != u"J") {
        if (!core::ValidaCPF(documento))
            throw RecusaModalidade(QStringLiteral("CPF do Favorecido inválido !"), true, coluna);
    } else if (!core::ValidaCNPJ(documento)) {
        throw RecusaModalidade(QStringLiteral("CNPJ do Favorecido inválido !"), true, coluna);
    }
}

} // namespace

void VerificaModalidade(data::DataSet& row, const TituloPagar& titulo, Decimal valorAnterior)
{
    const int banco = int(row.FieldByName(u"CODIGO_BANCO_MODALIDADE").AsFloat());
    if (BancoConfereFavorecido(banco, row))
        VerificaFavorecido(row);
    const TotaisModalidade totais = LeTotaisModalidade(titulo.sequencial);
    // Rows already settled count too: what they paid is not among the
    // payments made outside the rows.
    const Decimal novoTotal = totais.Lancado() - valorAnterior + ValorDe(row.FieldByName(u"VALOR"));
    if ((titulo.liquido - titulo.pagoForaDasModalidades).Round(2) < novoTotal.Round(2))
        throw RecusaModalidade(QStringLiteral("O valor a pagar não pode ser maior que o valor do título!"), false,
                               QStringLiteral("VALOR"));
    const Decimal valorBoleto = ValorDe(row.FieldByName(u"VALOR_DOCUMENTO"));
    // A slip for what the payable is worth today (open or updated with its
    // charges) is the payable's slip.
    const Decimal boleto = valorBoleto.Round(2);
    if (row.FieldByName(u"CODIGO_BANCO_FORNECEDOR").AsFloat() != 33 && boleto > 0 && boleto != titulo.valor.Round(2)
        && boleto != titulo.valorAberto.Round(2) && boleto != titulo.valorAtualizado.Round(2))
        throw RecusaModalidade(QStringLiteral("Atenção! O valor aberto do título é diferente do valor contido na "
                                              "linha digitável do Boleto. Verifique!"),
                               false, QStringLiteral("MODALIDADE_PAGAMENTO"));
    // Bradesco pays another bank's slip into the supplier's Bradesco account
    // by its plain number, with the digits Bradesco computes for it.
    if (row.FieldByName(u"CODIGO_BANCO_FORNECEDOR").AsFloat() == 237
        && row.FieldByName(u"MODALIDADE_PAGAMENTO").AsString() == u"31") {
        const QString conta = row.FieldByName(u"CONTA_CORRENTE_FORNECEDOR").AsString();
        // The account is a number: one with a sign or a fraction (shown
        // with the decimal comma) is no account number either.
        if (conta.contains(u'.') || conta.contains(u'-') || conta.contains(u','))
            throw RecusaModalidade(QStringLiteral("Atenção! A Conta Corrente informada(") + conta
                                       + QStringLiteral(") possui caracteres especiais. Verifique o cadastro de Entidades!"),
                                   false, QStringLiteral("CODIGO_BANCO_FORNECEDOR"));
        if (row.State() == data::dsEdit || row.State() == data::dsInsert) {
            const QString agencia = row.FieldByName(u"CODIGO_AGENCIA_FORNECEDOR").AsString().trimmed();
            row.FieldByName(u"DIGITO_AGENCIA_FORNECEDOR").SetAsString(core::DigitoVerificadorConta(agencia));
            row.FieldByName(u"DIGITO_CONTA_FORNECEDOR").SetAsString(core::DigitoVerificadorConta(conta.trimmed()));
        }
    }
    if (row.FieldByName(u"CODIGO_BANCO_MODALIDADE").IsNull())
        throw RecusaModalidade(QStringLiteral("É necessário informar o Banco! "), true,
                               QStringLiteral("CODIGO_BANCO_MODALIDADE"));
    const QString codigo = row.FieldByName(u"MODALIDADE_PAGAMENTO").AsString();
    const double bancoFornecedor = row.FieldByName(u"CODIGO_BANCO_FORNECEDOR").AsFloat();
    auto em = [&codigo](std::initializer_list<const char16_t*> codigos) {
        return std::any_of(codigos.begin(), codigos.end(), [&codigo](const char16_t* c) { return codigo == c; });
    };
    if (banco == 399 && em({u"01", u"02", u"05", u"07", u"34", u"30"}) && bancoFornecedor != banco)
        throw RecusaModalidade(QStringLiteral("Atenção! Esta modalidade de pagamento só é permitida entre contas do mesmo banco"),
                               false, QStringLiteral("CODIGO_BANCO_FORNECEDOR"));
    if (banco == 399 && em({u"03", u"31"}) && bancoFornecedor == banco)
        throw RecusaModalidade(
            QStringLiteral("Atenção! Esta modalidade de pagamento só é permitida entre contas de bancos diferentes"), false,
            QStringLiteral("CODIGO_BANCO_FORNECEDOR"));
    if (banco == 409 && em({u"02", u"03", u"04"}) && bancoFornecedor != 409)
        throw RecusaModalidade(
            QStringLiteral("Atenção! Esta modalidade de pagamento só é permitida entre contas do banco 409-Unibanco!."),
            false, QStringLiteral("CODIGO_BANCO_FORNECEDOR"));
    // Sicoob sends a reference number and an INSS payment code only with a
    // federal tax (DARF): left over from an earlier kind they would reach
    // the bank's file with a payment they do not belong to.
    if (banco == 756 && codigo != u"16")
        for (const auto* coluna : {u"NUMERO_REFERENCIA_TRIBUTO", u"CODIGO_PARAMETRO_PAG_INSS",
                                   u"DESCRICAO_PARAMETRO_PAG_INSS", u"ID_PARAMETRO_PAGAMENTO_INSS"})
            if (data::Field* campo = row.FindField(coluna); campo && !campo->IsNull())
                campo->Clear();
}

} // namespace ne::payments
