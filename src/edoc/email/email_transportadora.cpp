/*
 * Queues the notices that tell a carrier which notes its load lists hold.
 * EnviarEmailTransportadora stores the authorised ids in VORNA.CLAUSULA_IN under key 15, and
 * NotasDosRomaneios starts from that key to fetch the notes of the load lists concerned. The
 * sorted rows are cut into blocks, and EnviaBloco turns a block into subject, text and optional
 * attachments, then into one VORNA.NOTIFICACAO row per address. Key 15 has to be cleared and
 * filled before the query runs, and the rows of a load list have to stay adjacent. A hook
 * registered at load time runs all this after an NF-e sending.
 */
#include "edoc/email/email_transportadora.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "edoc/danfe.h"
#include "edoc/gerenciador_edoc.h"
#include "edoc/nfe/envio_nfe.h"
#include "edoc/nfe/ganchos_nfe.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/types.h"
#include "platform/ui/prompts.h"
#include "platform/util/decimal.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <optional>
#include <stdexcept>

namespace ne::edoc::email {
namespace {

// The most notes one notification lists. A load list of 23 notes gives blocks of 10, 10 and 3; one
// of exactly 10 gives a single block.
constexpr int kNotasPorBloco = 10;

data::Database& BancoTransportadora()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("e-mail da transportadora"));
}

data::Params ParametroTransportadora(const QString& nome, double valor)
{
    data::Params params;
    params.CreateParam(data::ftFloat, nome).SetAsFloat(valor);
    return params;
}

// Prints a number with no decimals and no exponent; the default format of QString::number would
// turn 1234567 into 1.23457e+06. Null gives empty text instead of "0", so a missing order number
// stays blank in the list.
QString Inteiro(const QVariant& valor)
{
    return valor.isNull() ? QString() : QString::number(valor.toDouble(), 'f', 0);
}

// A weight or a value as the database keeps it, without binary noise.
QString TextoDecimal(const QVariant& valor)
{
    return valor.isNull() ? QString() : data::DecimalOfValue(valor).ToString();
}

// One row of the load list query. The load list and carrier columns repeat on each note, so the
// first note of a block can supply them for the whole block. The text fields already have the form
// in which the message prints them.
struct NotaDoRomaneio {
    double romaneio = 0;
    double transportadora = 0;
    double idAutoTexto = 0;
    bool temAutoTexto = false;
    double idNota = 0;
    double codigoEmpresa = 0;
    QString pedido, nota, data, chave, pesoBruto, valorTotal, placa, razaoSocialTransportadora;
};

// The inner selects go from the ids under key 15 to their load lists, and the outer one takes the
// notes of those lists, ticked or not: ticking one note of a list of 12 brings all 12 when each
// has its NOTA_FISCAL row. Carriers without the e-mail flag drop out here. The sort by load list
// lets the caller detect the end of a list from the next row alone. The indexes below follow the
// column order of the SELECT.
std::vector<NotaDoRomaneio> NotasDosRomaneios()
{
    std::vector<NotaDoRomaneio> notas;
    for (const std::vector<QVariant>& l : BancoTransportadora().SelectRows(
             QStringLiteral(
                 "SELECT S.SEQUENCIAL_ROMANEIO, T.SEQUENCIAL_TRANSPORTADORA, T.ID_AUTO_TEXTO, S.SEQUENCIAL_PEDIDO, "
                 "S.NOTA_SAIDA, N.DATA_EMISSAO, N.CHAVE_ACESSO, S.PESO_BRUTO, S.VALOR_TOTAL, R.PLACA_VEICULO, "
                 "T.RAZAO_SOCIAL, N.ID_NOTA_FISCAL, N.CODIGO_EMPRESA "
                 "FROM VORNA_MAT.NOTA_SAIDA S "
                 "JOIN VORNA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = S.ID_NOTA_FISCAL "
                 "JOIN VORNA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = S.SEQUENCIAL_ROMANEIO "
                 "JOIN VORNA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = R.SEQUENCIAL_TRANSPORTADORA "
                 "WHERE T.ENVIAR_EMAIL_TRANSPORTADORA = 1 AND S.SEQUENCIAL_ROMANEIO IN "
                 "(SELECT S2.SEQUENCIAL_ROMANEIO FROM VORNA_MAT.NOTA_SAIDA S2 WHERE S2.ID_NOTA_FISCAL IN "
                 "(SELECT C.NUMERO FROM VORNA.CLAUSULA_IN C WHERE C.CHAVE = 15)) "
                 "ORDER BY S.SEQUENCIAL_ROMANEIO DESC, S.NOTA_SAIDA"),
             data::Params())) {
        NotaDoRomaneio n;
        n.romaneio = l[0].toDouble();
        n.transportadora = l[1].toDouble();
        n.temAutoTexto = !l[2].isNull();
        n.idAutoTexto = l[2].toDouble();
        n.pedido = Inteiro(l[3]);
        n.nota = Inteiro(l[4]);
        n.data = l[5].isNull() ? QString() : l[5].toDateTime().toString(QStringLiteral("dd/MM/yyyy"));
        n.chave = l[6].toString().trimmed();
        n.pesoBruto = TextoDecimal(l[7]);
        n.valorTotal = TextoDecimal(l[8]);
        n.placa = l[9].toString();
        n.razaoSocialTransportadora = l[10].toString();
        n.idNota = l[11].toDouble();
        n.codigoEmpresa = l[12].toDouble();
        notas.push_back(std::move(n));
    }
    return notas;
}

struct AutoTexto {
    QString assunto, mensagem;
    // Held as the database value and passed on unconverted, so a null process is not turned into
    // 0.
    QVariant processo;
};

// Gives nothing when the carrier names no auto text and also when the one it names has no row;
// EnviaBloco reports both with the same log line and queues nothing for the block.
std::optional<AutoTexto> LeAutoTexto(const NotaDoRomaneio& nota)
{
    if (!nota.temAutoTexto)
        return std::nullopt;
    const std::vector<QVariant> l = BancoTransportadora().SelectRow(
        QStringLiteral("SELECT ASSUNTO, MENSAGEM, ID_PROCESSO_NOTIFICACAO FROM VORNA.AUTO_TEXTO WHERE ID_AUTO_TEXTO = :ID"),
        ParametroTransportadora(QStringLiteral("ID"), nota.idAutoTexto));
    if (l.empty())
        return std::nullopt;
    return AutoTexto{l[0].toString(), l[1].toString(), l[2]};
}

struct Destinatarios {
    QString remetente;
    QString razaoSocialEmpresa;
    QStringList enderecos;
};

// The sender and company name come from the note's company, the addresses from the carrier's
// entity. A company without a row leaves the first two empty and raises nothing. Blank addresses
// are dropped, so an empty list means there is nobody to notify, which EnviaBloco checks.
Destinatarios LeDestinatarios(const NotaDoRomaneio& nota)
{
    Destinatarios d;
    const std::vector<QVariant> empresa = BancoTransportadora().SelectRow(
        QStringLiteral("SELECT MAIL_FATURAMENTO_SAIDA, RAZAO_SOCIAL FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :E"),
        ParametroTransportadora(QStringLiteral("E"), nota.codigoEmpresa));
    if (!empresa.empty()) {
        d.remetente = empresa[0].toString().trimmed();
        d.razaoSocialEmpresa = empresa[1].toString();
    }
    for (const std::vector<QVariant>& l : BancoTransportadora().SelectRows(
             QStringLiteral("SELECT DISTINCT M.EMAIL FROM VORNA_VEN.TRANSPORTADORA T "
                            "JOIN VORNA_VEN.ENTIDADE_EMAIL M ON M.ID_ENTIDADE = T.ID_ENTIDADE "
                            "WHERE T.SEQUENCIAL_TRANSPORTADORA = :T ORDER BY M.EMAIL"),
             ParametroTransportadora(QStringLiteral("T"), nota.transportadora)))
        if (!l[0].toString().trimmed().isEmpty())
            d.enderecos << l[0].toString().trimmed();
    return d;
}

// Replaces the markers one after the other, ignoring case: with load list 4512, "Carga
// <SEQUENCIAL_ROMANEIO>" becomes "Carga 4512". An empty value simply removes its marker. The
// marker of the note list is not handled here, because this serves the subject as well and the
// list belongs in the message alone.
QString Substitui(QString texto, const NotaDoRomaneio& nota, const QString& razaoSocialEmpresa)
{
    const std::pair<const char*, QString> trocas[] = {
        {"<placa_veiculo>", nota.placa},
        {"<sequencial_romaneio>", Inteiro(nota.romaneio)},
        {"<razao_social_empresa>", razaoSocialEmpresa},
        {"<razao_social_transportadora>", nota.razaoSocialTransportadora},
    };
    for (const auto& [marca, valor] : trocas)
        texto.replace(QLatin1String(marca), valor, Qt::CaseInsensitive);
    return texto;
}

// Builds the text that takes the place of the list marker, one paragraph per note. `continua` adds
// the closing line that tells the carrier another message of the same load list follows.
QString ListaDasNotas(const std::vector<const NotaDoRomaneio*>& bloco, bool continua)
{
    QString lista;
    for (const NotaDoRomaneio* n : bloco)
        lista += QStringLiteral("     Pedido: ") + n->pedido + QStringLiteral("\r\n     Nota: ") + n->nota +
                 QStringLiteral("\r\n     Data: ") + n->data + QStringLiteral("\r\n     Chave de Acesso: ") + n->chave +
                 QStringLiteral("\r\n     Peso Bruto: ") + n->pesoBruto + QStringLiteral(" Kg \r\n     Valor Total: R$ ") +
                 n->valorTotal + QStringLiteral("\r\n\r\n");
    if (continua)
        lista += QStringLiteral("CONTINUE...");
    return lista;
}

struct Anexo {
    QString nome;
    QByteArray conteudo;
};

// The block's notes' stored XML, read by their own ids, and their DANFE.
std::vector<Anexo> DocumentosDoBloco(const std::vector<const NotaDoRomaneio*>& bloco)
{
    std::vector<Anexo> anexos;
    // The folder and its PDFs vanish when this object goes out of scope, so each PDF has to be
    // read into memory before the function returns.
    QTemporaryDir pasta;
    if (!pasta.isValid())
        throw std::runtime_error("Não foi possível criar a pasta temporária dos anexos.");
    for (const NotaDoRomaneio* n : bloco) {
        const std::vector<QVariant> l = BancoTransportadora().SelectRow(
            QStringLiteral("SELECT ARQUIVO_NFE FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
            ParametroTransportadora(QStringLiteral("ID"), n->idNota));
        const QByteArray xml = l.empty() ? QByteArray() : l[0].toString().toUtf8();
        // One note without XML fails the whole block: the exception leaves before anything is
        // queued, so the carrier never gets a list with part of its files.
        if (xml.trimmed().isEmpty())
            throw std::runtime_error(QStringLiteral("A nota %1 não possui XML armazenado.").arg(n->nota).toStdString());
        const QString pdf = pasta.filePath(n->chave + QStringLiteral(".pdf"));
        ExportarDanfe(xml, pdf);
        QFile arquivo(pdf);
        if (!arquivo.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("Não foi possível ler o DANFE da nota %1.").arg(n->nota).toStdString());
        anexos.push_back({n->chave + QStringLiteral(".xml"), xml});
        anexos.push_back({n->chave + QStringLiteral(".pdf"), arquivo.readAll()});
    }
    return anexos;
}

// One notification with its files: both or neither.
void Enfileira(const AutoTexto& texto, const QString& assunto, const QString& mensagem, const QString& remetente,
               const QString& destino, const NotaDoRomaneio& chave, const std::vector<Anexo>& anexos)
{
    data::Database& db = BancoTransportadora();
    db.InOneTransaction([&] {
        // The id is drawn before the insert because the attachment rows below refer to the same
        // notification.
        const double id = core::ProximoSequencial(QStringLiteral("VORNA.SQ_NOTIFICACAO"));
        data::Params params = ParametroTransportadora(QStringLiteral("ID"), id);
        params.CreateParam(data::ftFloat, QStringLiteral("PROCESSO")).SetValue(texto.processo);
        params.CreateParam(data::ftString, QStringLiteral("REMETENTE")).SetAsString(remetente);
        params.CreateParam(data::ftString, QStringLiteral("DESTINATARIO")).SetAsString(destino);
        params.CreateParam(data::ftString, QStringLiteral("ASSUNTO")).SetAsString(assunto);
        params.CreateParam(data::ftString, QStringLiteral("MENSAGEM")).SetAsString(mensagem);
        params.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(Inteiro(chave.idNota));
        params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(chave.codigoEmpresa);
        // ENVIADO starts at 0, as the row is only queued here. TABELA and CHAVE together point to
        // one NOTA_FISCAL record, the first note of the block, even when the block lists ten.
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, "
                                  "USUARIO_CRIACAO, TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, "
                                  "CHAVE, CODIGO_EMPRESA) VALUES (:ID, :PROCESSO, TRUNC(SYSDATE), TRIM(USER), 'E', "
                                  ":REMETENTE, :DESTINATARIO, :ASSUNTO, :MENSAGEM, 0, 'VORNA_NFE.NOTA_FISCAL', :CHAVE, "
                                  ":EMPRESA)"),
                   params);
        for (const Anexo& anexo : anexos) {
            data::Params a = ParametroTransportadora(QStringLiteral("ID"), id);
            a.CreateParam(data::ftBlob, QStringLiteral("ANEXO")).SetAsBlob(anexo.conteudo);
            a.CreateParam(data::ftString, QStringLiteral("NOME")).SetAsString(anexo.nome);
            db.ExecSQL(QStringLiteral("INSERT INTO VORNA.NOTIFICACAO_ANEXO (ID_NOTIFICACAO_ANEXO, ID_NOTIFICACAO, ANEXO, "
                                      "NOME_ARQUIVO) VALUES (VORNA.SQ_NOTIFICACAO_ANEXO.NEXTVAL, :ID, :ANEXO, :NOME)"),
                       a);
        }
    });
}

// Handles one block from start to end. A missing auto text or address ends it with a log line, and
// so does a failure while gathering the attachments. The reads of the auto text and of the
// addresses stand outside the try blocks, so a database error there goes up to the caller and
// stops the remaining blocks.
void EnviaBloco(const std::vector<const NotaDoRomaneio*>& bloco, bool continua, bool anexaDocumentos, ui::RoadLog& log)
{
    // Each block is filed under a note of its own load list.
    const NotaDoRomaneio& primeira = *bloco.front();
    const QString transportadora = Inteiro(primeira.transportadora);
    const std::optional<AutoTexto> texto = LeAutoTexto(primeira);
    if (!texto) {
        log.Write(QStringLiteral("Texto de E-mail da Transportadora (%1) não configurado!").arg(transportadora));
        return;
    }
    const Destinatarios destinatarios = LeDestinatarios(primeira);
    if (destinatarios.enderecos.isEmpty()) {
        log.Write(QStringLiteral("Nenhum e-mail da Transportadora (%1) configurado!").arg(transportadora));
        return;
    }
    const QString assunto = Substitui(texto->assunto, primeira, destinatarios.razaoSocialEmpresa);
    // The list goes in after Substitui has run, so note data that happens to look like one of its
    // markers is left as it is.
    const QString mensagem = Substitui(texto->mensagem, primeira, destinatarios.razaoSocialEmpresa)
                                 .replace(QStringLiteral("<lista_dados_notas>"), ListaDasNotas(bloco, continua),
                                          Qt::CaseInsensitive);
    const auto falha = [&log](const std::exception& e) {
        log.Write(QStringLiteral("Erro ao enviar email. Verifique os dados do Remetente e/ou Destinatário"));
        log.Write(QString::fromUtf8(e.what()), ui::LogColor::Red);
    };
    std::vector<Anexo> anexos;
    // The files are gathered once, before the address loop, and reused for each address; the
    // DANFEs are not generated again per recipient.
    try {
        if (anexaDocumentos)
            anexos = DocumentosDoBloco(bloco);
    } catch (const std::exception& e) {
        falha(e);
        return;
    }
    bool enviado = false;
    for (const QString& destino : destinatarios.enderecos) {
        // Each address has its own try and its own transaction, so a refused one is logged and the
        // next is still queued.
        try {
            if (destino.contains(u'\r') || destino.contains(u'\n'))
                throw std::runtime_error("O email da transportadora contém quebra de linha e não foi usado.");
            Enfileira(*texto, assunto, mensagem, destinatarios.remetente, destino, primeira, anexos);
            enviado = true;
        } catch (const std::exception& e) {
            falha(e);
        }
    }
    // One queued address is enough for this line; with three addresses and one failure the log
    // shows both the error and this confirmation.
    if (enviado)
        log.Write(QStringLiteral("E-mail do Romaneio (%1) enviado para Transportadora (%2).")
                      .arg(Inteiro(primeira.romaneio), transportadora));
}

class EmailTransportadoraAposEnvio final : public nfe::IGanchoNFe {
public:
    void Executa(const nfe::PedidoNFe& pedido, ui::RoadLog& log) override
    {
        // The manager server mails the documents itself; the components'
        // notifications carry them.
        const bool anexa = !UsaGerenciadorServidor(CarregaParametrosEdoc(pedido.codigoEmpresa));
        EnviarEmailTransportadora(pedido.idsNotas, anexa, log);
    }
};

} // namespace

// Only notes in situation 'A' select load lists. With none authorised the key stays empty, the
// query returns no rows and the function ends without writing to the log.
void EnviarEmailTransportadora(const std::vector<double>& idsNotas, bool anexaDocumentos, ui::RoadLog& log)
{
    std::vector<double> autorizadas;
    for (const nfe::NotaSelecionadaNFe& nota : nfe::LeNotasSelecionadasNFe(idsNotas))
        if (nota.situacao == u"A")
            autorizadas.push_back(nota.idNotaFiscal);
    // Ids left under key 15 by an earlier use would bring their load lists into this run.
    core::LimpaClausulaIn(15);
    for (double id : autorizadas)
        core::InsereClausulaIn(15, id);
    const std::vector<NotaDoRomaneio> notas = NotasDosRomaneios();
    if (notas.empty())
        return;
    log.Write(QStringLiteral("Enviando e-mail para Transportadora ..."));
    // Holds pointers into `notas`, which is not changed during the loop, so they stay valid until
    // the block is sent.
    std::vector<const NotaDoRomaneio*> bloco;
    for (size_t i = 0; i < notas.size(); ++i) {
        bloco.push_back(&notas[i]);
        // True while the next row belongs to the same load list. A block closes when this turns
        // false or at ten notes; in the second case it is still true and becomes `continua`. With
        // 12 notes, row 10 closes a block marked as continued and row 12 closes one that is not.
        const bool mesmoRomaneio = i + 1 < notas.size() && notas[i + 1].romaneio == notas[i].romaneio;
        if (mesmoRomaneio && int(bloco.size()) < kNotasPorBloco)
            continue;
        EnviaBloco(bloco, mesmoRomaneio, anexaDocumentos, log);
        bloco.clear();
    }
    log.Write(QStringLiteral("Envio de email para Transportadora finalizado."));
}

namespace {
// The comma expression registers the hook while the static is initialised and then yields true;
// the variable itself has no other use.
[[maybe_unused]] const bool kTransportadoraRegistrada =
    (nfe::RegistraGancho(nfe::GanchoNFe::EmailTransportadora, std::make_shared<EmailTransportadoraAposEnvio>()), true);
}

} // namespace ne::edoc::email
