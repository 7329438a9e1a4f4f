/*
 * Queues, for each note passed in, an e-mail notification that carries the note's expedition file,
 * when the customer's preferences ask for one. A note goes through its customer and layout
 * settings, then the layout's fields, then the rows of the data view; GerarArquivoLayout turns
 * these into bytes, and one notification with its attachment is inserted per address. Nothing here
 * sends the mail itself. One Execucao is shared by all notes of a call and gathers what the
 * closing log line depends on. The same entry point serves direct callers and the hook registered
 * at the end.
 */
#include "edoc/expedicao/envio_expedicao.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "edoc/email/email_edoc.h"
#include "edoc/expedicao/arquivo_expedicao.h"
#include "edoc/nfe/envio_nfe.h"
#include "edoc/nfe/ganchos_nfe.h"
#include "platform/data/database.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/data/types.h"
#include "platform/ui/prompts.h"

#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace ne::edoc::expedicao {
namespace {

// Used both to learn the available columns and to read the rows, so the check and the select
// cannot drift apart.
const QString kVisaoDados = QStringLiteral("VORNA_VEN.V_DADOS_LAYOUT_ARQUIVO_EXP_REC");

data::Database& Banco()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("arquivo de expedição"));
}

// Starts a parameter set with one numeric value; callers that need more add them to the returned
// set. Ids travel as double, which holds whole numbers exactly up to 2^53.
data::Params Parametro(const QString& nome, double valor)
{
    data::Params params;
    params.CreateParam(data::ftFloat, nome).SetAsFloat(valor);
    return params;
}

// Whole-number text without exponent or decimals: 1234567 gives "1234567", where the default
// format of QString::number would give "1.23457e+06". A null gives an empty text, not "0".
QString Numero(const QVariant& valor)
{
    return valor.isNull() ? QString() : QString::number(valor.toDouble(), 'f', 0);
}

// Filled by position in ExpedicaoDaNota, so the order of the members matters there.
struct NotaExpedicao {
    double idNota = 0;
    QString numero;
    double codigoEmpresa = 0;
    double idEntidade = 0;
    QString numeroPedido;  // the note's own order, for the auto text
};

// Filled by position from the select in LeAutoTexto; its columns and these members must keep the
// same order.
struct AutoTexto {
    QString assunto;
    QString mensagem;
    QString remetente;
};

// The state of one run: whether a file was queued and the auto text found,
// for the closing line.
struct Execucao {
    ui::RoadLog& log;
    bool configurou = false;
    bool gerou = false;
    bool existeAutoTexto = false;

    // Logs in red and takes back gerou, so a failure after a file was built keeps the closing line
    // out unless a later note sets gerou again.
    void Falha(const QString& texto)
    {
        log.Write(texto, ui::LogColor::Red);
        gerou = false;
    }
};

// Decides by the column's type and not by a value, so a numeric column counts as numeric even in
// rows where it is null.
bool ENumerico(data::FieldType tipo)
{
    switch (tipo) {
    case data::FieldType::Integer:
    case data::FieldType::LargeInt:
    case data::FieldType::Float:
    case data::FieldType::BCD:
    case data::FieldType::Currency:
        return true;
    default:
        return false;
    }
}

// The data view's columns: a layout may only name one of them, so a field
// never changes what the statement does.
QSet<QString> ColunasDaVisao()
{
    data::Query consulta;
    consulta.SetDatabase(&Banco());
    // The condition is never true: no row is fetched, yet the open query still describes its
    // columns.
    consulta.SQL().SetText(QStringLiteral("SELECT * FROM ") + kVisaoDados + QStringLiteral(" WHERE 1 = 0"));
    consulta.Open();
    QSet<QString> colunas;
    for (int i = 0; i < consulta.FieldCount(); ++i)
        colunas.insert(consulta.Fields(i).FieldName().toUpper());
    // Names are kept in upper case; whoever looks one up must convert it the same way.
    return colunas;
}

// The fields come in the layout's ORDEM, which becomes the column order of the file. The left join
// keeps a field that has no description, with an empty text in its place. The numeric flag stays
// false here and is settled in LeDados, once the column types are known.
std::vector<CampoLayout> CamposDoLayout(double idLayout)
{
    std::vector<CampoLayout> campos;
    for (const std::vector<QVariant>& linha :
         Banco().SelectRows(QStringLiteral("SELECT L.CAMPO, D.DESCRICAO, L.FORMATO "
                                           "FROM VORNA_VEN.LAYOUT_EXP_REC_CAMPOS L "
                                           "LEFT JOIN VORNA_VEN.V_EXP_EXPEDICAO_CAMPOS_DISP D ON D.CAMPO = L.CAMPO "
                                           "WHERE L.ID_LAYOUT_ARQUIVO_EXP_REC = :ID_LAYOUT ORDER BY L.ORDEM"),
                            Parametro(QStringLiteral("ID_LAYOUT"), idLayout)))
        campos.push_back({linha[0].toString().trimmed(), linha[1].toString(), linha[2].toString(), false});
    return campos;
}

// The note's expedition rows, one value per layout field; the fields' kinds
// (number or not) from the view's column types. Throws EFormatoCampo for a
// field the view does not have.
DadosExpedicao LeDados(std::vector<CampoLayout> campos, double idNota)
{
    static const QRegularExpression identificador(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QSet<QString> colunas = ColunasDaVisao();
    QStringList selecao;
    for (size_t i = 0; i < campos.size(); ++i) {
        // A column name cannot be a bind parameter, so it goes into the statement as text. It must
        // therefore be a plain identifier and also one of the view's columns, compared without
        // regard to case.
        if (!identificador.match(campos[i].campo).hasMatch() || !colunas.contains(campos[i].campo.toUpper()))
            throw EFormatoCampo(QStringLiteral("%1 - %2").arg(i + 1).arg(campos[i].descricao),
                                QStringLiteral("O campo %1 não existe nos dados da expedição.").arg(campos[i].campo));
        // Columns are selected in the order of campos; the loops below rely on that and match
        // field and column by position, not by name.
        selecao << QStringLiteral("TMP.") + campos[i].campo;
    }
    data::Query consulta;
    consulta.SetDatabase(&Banco());
    consulta.SQL().SetText(QStringLiteral("SELECT ") + selecao.join(QStringLiteral(", ")) + QStringLiteral(" FROM (SELECT * FROM ") +
                           kVisaoDados + QStringLiteral(" WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL) TMP"));
    consulta.ParamByName(u"ID_NOTA_FISCAL").SetAsFloat(idNota);
    consulta.Open();
    // The types belong to the open query and not to a row, so they are set even when the note has
    // no rows.
    for (size_t i = 0; i < campos.size(); ++i)
        campos[i].numerico = ENumerico(consulta.Fields(int(i)).DataType());
    // From here campos is empty, as its contents were moved; the numeric flags have to be set
    // before this.
    DadosExpedicao dados{std::move(campos), {}};
    for (consulta.First(); !consulta.Eof(); consulta.Next()) {
        std::vector<QVariant> linha;
        // A null column becomes an invalid QVariant, so the writer can tell it from a zero or a
        // blank text.
        for (int i = 0; i < consulta.FieldCount(); ++i)
            linha.push_back(consulta.Fields(i).IsNull() ? QVariant() : consulta.Fields(i).AsVariant());
        dados.linhas.push_back(std::move(linha));
    }
    return dados;
}

// The inner join yields no row when the company has no auto text configured, and that is what the
// empty result reports. The sender is left-joined: without one the auto text is still returned,
// with an empty REMETENTE.
std::optional<AutoTexto> LeAutoTexto(double codigoEmpresa)
{
    const std::vector<QVariant> linha = Banco().SelectRow(
        QStringLiteral("SELECT A.ASSUNTO, A.MENSAGEM, P.REMETENTE_DEFAULT FROM VORNA_VEN.PARAMETROS V "
                       "JOIN VORNA.AUTO_TEXTO A ON A.ID_AUTO_TEXTO = V.ID_AUTO_TEXTO_EXPED_FAT_EMAIL "
                       "LEFT JOIN VORNA.PROCESSO_NOTIFICACAO P ON P.ID_PROCESSO_NOTIFICACAO = 7 "
                       "WHERE V.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
        Parametro(QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa));
    if (linha.empty())
        return std::nullopt;
    return AutoTexto{linha[0].toString(), linha[1].toString(), linha[2].toString()};
}

// Takes the text by value because replace changes it in place. The marker is found in any letter
// case; a note without an order has it replaced by nothing.
QString ComPedido(QString texto, const QString& numeroPedido)
{
    return texto.replace(QStringLiteral("<NUMERO_PEDIDO>"), numeroPedido, Qt::CaseInsensitive);
}

// One notification of process 7 with the file: both rows or neither.
void EnviarArquivoExpedicaoEmail(Execucao& execucao, const NotaExpedicao& nota, const QString& endereco,
                                 const QString& nomeArquivo, const QByteArray& arquivo)
{
    const std::optional<AutoTexto> texto = LeAutoTexto(nota.codigoEmpresa);
    execucao.existeAutoTexto = texto.has_value();
    if (!texto) {
        execucao.Falha(QStringLiteral("Não foi possível enviar o arquivo da Expedição por E-mail, porque o Auto Texto "
                                      "não foi configurado! Por favor, verifique os Parâmetros Comerciais, aba "
                                      "Faturamento / Arquivo Expedição!"));
        return;
    }
    // A database error is logged here and goes no further, so the caller's loop carries on with
    // the next address.
    try {
        data::Database& db = Banco();
        db.InOneTransaction([&] {
            // The id is drawn before the inserts because both rows need it: the notification as
            // its key, the attachment as its reference.
            const double id = core::ProximoSequencial(QStringLiteral("VORNA.SQ_NOTIFICACAO"));
            data::Params params = Parametro(QStringLiteral("ID"), id);
            params.CreateParam(data::ftString, QStringLiteral("REMETENTE")).SetAsString(texto->remetente);
            params.CreateParam(data::ftString, QStringLiteral("DESTINATARIO")).SetAsString(endereco);
            params.CreateParam(data::ftString, QStringLiteral("ASSUNTO"))
                .SetAsString(ComPedido(texto->assunto, nota.numeroPedido));
            params.CreateParam(data::ftString, QStringLiteral("MENSAGEM"))
                .SetAsString(ComPedido(texto->mensagem, nota.numeroPedido));
            params.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(Numero(nota.idNota));
            params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(nota.codigoEmpresa);
            db.ExecSQL(QStringLiteral(
                           "INSERT INTO VORNA.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, "
                           "USUARIO_CRIACAO, TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, "
                           "CODIGO_EMPRESA) VALUES (:ID, 7, SYSDATE, TRIM(USER), 'E', :REMETENTE, :DESTINATARIO, "
                           ":ASSUNTO, :MENSAGEM, 0, 'VORNA_NFE.NOTA_FISCAL', :CHAVE, :EMPRESA)"),
                       params);
            // A fresh set for the second statement, which shares only ID with the first; the
            // attachment's own key comes from its sequence inside the SQL.
            data::Params anexo = Parametro(QStringLiteral("ID"), id);
            anexo.CreateParam(data::ftBlob, QStringLiteral("ANEXO")).SetAsBlob(arquivo);
            anexo.CreateParam(data::ftString, QStringLiteral("NOME")).SetAsString(nomeArquivo);
            db.ExecSQL(QStringLiteral("INSERT INTO VORNA.NOTIFICACAO_ANEXO (ID_NOTIFICACAO_ANEXO, ID_NOTIFICACAO, "
                                      "ANEXO, NOME_ARQUIVO) VALUES (VORNA.SQ_NOTIFICACAO_ANEXO.NEXTVAL, :ID, :ANEXO, "
                                      ":NOME)"),
                       anexo);
        });
    } catch (const std::exception& e) {
        execucao.Falha(QStringLiteral("ocorreu um erro e não foi possível gerar na Notificação o Layout da Expedição "
                                      "Verifique: ") +
                       QString::fromUtf8(e.what()));
    }
}

// Builds the file once and queues it for every usable address. A field problem, from LeDados or
// from the writer, is caught here to name the field to the user; other exceptions pass to
// EnviarArquivoExpedicao, which logs them for the note.
void MontarArquivoExpedicao(Execucao& execucao, const NotaExpedicao& nota, const QString& formato,
                            const std::vector<CampoLayout>& campos)
{
    try {
        const QStringList enderecos = email::EnderecosFaturamento(nota.idEntidade);
        const DadosExpedicao dados = LeDados(campos, nota.idNota);
        if (dados.linhas.empty()) {
            execucao.Falha(QStringLiteral("Arquivo Layout Da Expedição não foi gerado, pois não existe dados de "
                                          "Expedição por Leitora para envio do Arquivo por E-mail!"));
            return;
        }
        // Set before the sends so that a failure in one of them can clear it; set afterwards, it
        // would hide the failure.
        execucao.gerou = true;
        if (!FormatoConhecido(formato))
            return;
        const QByteArray arquivo = GerarArquivoLayout(dados, formato);
        const QString nomeArquivo = QStringLiteral("EXPEDICAO_NF") + nota.numero + ExtensaoArquivo(formato);
        for (const QString& endereco : enderecos) {
            // An address holding a CR or LF is reported and left out; the others in the list still
            // get their notification.
            if (endereco.contains(u'\r') || endereco.contains(u'\n')) {
                execucao.Falha(QStringLiteral("O email cadastrado para o recebimento do documento %1 contém quebra de "
                                              "linha e não foi usado.")
                                   .arg(nota.numero));
                continue;
            }
            EnviarArquivoExpedicaoEmail(execucao, nota, endereco, nomeArquivo, arquivo);
        }
        // With no address the loop above did nothing, so this message is the note's only outcome,
        // and it clears gerou.
        if (enderecos.isEmpty())
            execucao.Falha(QStringLiteral("Este cliente não possui email parametrizado no cadastro de entidade, para o "
                                          "recebimento do documento ") +
                           nota.numero + u'!');
    } catch (const EFormatoCampo& e) {
        execucao.Falha(QStringLiteral("Este cliente está configurado para enviar arquivo da Expedição por e-mail e o "
                                      "Layout configurado possui o campo ") +
                       e.Campo() + QStringLiteral(" com problema de formato.") +
                       QStringLiteral(" Por favor, verifique o Cadastro de Layout de Arquivo Expedição/Recepção! ") +
                       e.Erro());
    }
}

void ExpedicaoDaNota(Execucao& execucao, double idNota)
{
    // The inner join with CLIENTE means a note whose recipient is not a customer gives no row and
    // is passed over in silence. The layout is left-joined, so its columns are null when the
    // customer has none. MAX picks a single order number when the note covers several orders.
    const std::vector<QVariant> linha = Banco().SelectRow(
        QStringLiteral("SELECT N.NUMERO_DOCUMENTO, N.CODIGO_EMPRESA, N.ID_ENTIDADE_DEST, "
                       "C.ENVIAR_ARQUIVO_EXPEDICAO_EMAIL, C.ID_LAYOUT_ARQUIVO_EXP_REC, L.ATIVO, L.EXPEDICAO, L.FORMATO, "
                       "(SELECT MAX(P.NUMERO_PEDIDO) FROM VORNA_MAT.NOTA_SAIDA S "
                       "JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO "
                       "WHERE S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) "
                       "FROM VORNA_NFE.NOTA_FISCAL N "
                       "JOIN VORNA_FIN.CLIENTE C ON C.ID_ENTIDADE = N.ID_ENTIDADE_DEST "
                       "LEFT JOIN VORNA_VEN.LAYOUT_ARQUIVO_EXP_REC L ON L.ID_LAYOUT_ARQUIVO_EXP_REC = "
                       "C.ID_LAYOUT_ARQUIVO_EXP_REC WHERE N.ID_NOTA_FISCAL = :ID_NOTA"),
        Parametro(QStringLiteral("ID_NOTA"), idNota));
    if (linha.empty())
        return;
    const NotaExpedicao nota{idNota, Numero(linha[0]), linha[1].toDouble(), linha[2].toDouble(), Numero(linha[8])};
    // A null layout id reads as 0 here, but the test on linha[5] below returns before that value
    // could be used.
    const double idLayout = linha[4].toDouble();
    // ATIVO is null when no layout was joined. These checks come before the customer's e-mail
    // flag, so an inactive or wrong-type layout is reported even if the flag is off. They write
    // straight to the log instead of through Falha, which leaves gerou from an earlier note as it
    // was.
    if (!linha[5].isNull()) {
        const QString inicio = QStringLiteral("Arquivo Expedição não enviado porque o Layout %1 parametrizado nas "
                                              "Preferências do Cliente %2")
                                   .arg(Numero(linha[4]), Numero(linha[2]));
        if (linha[5].toInt() != 1) {
            execucao.log.Write(inicio + QStringLiteral(" não está Ativo."), ui::LogColor::Red);
            return;
        }
        if (linha[6].toInt() != 1) {
            execucao.log.Write(inicio + QStringLiteral(" não é do tipo Expedição."), ui::LogColor::Red);
            return;
        }
    }
    // Leaves without a message: the customer did not ask for the file by e-mail, or there is no
    // layout to build it with.
    if (linha[3].toInt() != 1 || linha[5].isNull())
        return;
    // The two opening lines appear once per run, at the first note that gets this far.
    if (!execucao.configurou) {
        execucao.log.Write(QStringLiteral("Configurando Layout Da Expedição para envio de email..."));
        execucao.log.Write(QStringLiteral("Carregando parâmetros..."));
        execucao.configurou = true;
    }
    const std::vector<CampoLayout> campos = CamposDoLayout(idLayout);
    if (!campos.empty())
        MontarArquivoExpedicao(execucao, nota, linha[7].toString().trimmed(), campos);
}

// Lets the NF-e sending run the same routine over the notes of its request, writing to the same
// log.
class ArquivoExpedicaoAposEnvio final : public nfe::IGanchoNFe {
public:
    void Executa(const nfe::PedidoNFe& pedido, ui::RoadLog& log) override { EnviarArquivoExpedicao(pedido.idsNotas, log); }
};

} // namespace

void EnviarArquivoExpedicao(const std::vector<double>& idsNotas, ui::RoadLog& log)
{
    Execucao execucao{log};
    for (double idNota : idsNotas) {
        // Each note has its own try, so an error in one is logged and the next is still processed.
        try {
            ExpedicaoDaNota(execucao, idNota);
        } catch (const std::exception& e) {
            execucao.Falha(QString::fromUtf8(e.what()));
        }
    }
    // Both flags hold the latest outcome, not a count: if the last note fails through Falha, gerou
    // is false and the line is not written.
    if (execucao.gerou && execucao.existeAutoTexto)
        log.Write(QStringLiteral("Envio de email com o Layout da Expedição finalizado."));
}

namespace {
// Registration happens while the program's static objects are initialised. The comma expression
// discards the call's result and yields true, giving the constant a value to hold; the constant
// itself is not read.
[[maybe_unused]] const bool kExpedicaoRegistrada =
    (nfe::RegistraGancho(nfe::GanchoNFe::ArquivoExpedicao, std::make_shared<ArquivoExpedicaoAposEnvio>()), true);
}

} // namespace ne::edoc::expedicao
