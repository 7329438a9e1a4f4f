#include "edoc/mdfe/documentos_mdfe.h"

#include "core/data_module.h"
#include "core/u_vorna_desktop.h"
#include "edoc/danfe.h"
#include "edoc/documento_processado.h"
#include "edoc/log_edoc.h"
#include "edoc/manager_cliente.h"
#include "edoc/mdfe/tx2_mdfe.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/net/smtp.h"
#include "platform/ui/prompts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace ne::edoc::mdfe {
namespace {

const QString kAssuntoEmailMDFe = QStringLiteral("Envio de Manifesto Eletrônico de Documentos Fiscais");
const QString kTextoEmailMDFe = QStringLiteral("Segue em anexo o XML e o PDF do Manifesto Eletrônico de Documentos Fiscais");
const QString kSelecioneMDFeDocumentos = QStringLiteral("Atenção! Selecione uma MDFe para prosseguir! ");

data::Database& BancoDocumentosMDFe()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("documentos do MDF-e"));
}

data::Params ParametroDocumentosMDFe(const QString& nome, double valor)
{
    data::Params params;
    params.CreateParam(data::ftFloat, nome).SetAsFloat(valor);
    return params;
}

// The numbers of the manifests whose situation letter is none of `aceitas`,
// joined by ",".
QString NumerosFora(const std::vector<ManifestoDocumentos>& selecao, const QString& aceitas)
{
    QStringList numeros;
    for (const ManifestoDocumentos& m : selecao)
        if (m.situacao.isEmpty() || !aceitas.contains(m.situacao.at(0)))
            numeros << m.numero;
    return numeros.join(u',');
}

// A line break in an address would write a field (or a header) of its own.
void ExigeEnderecoDeUmaLinha(const QString& endereco, const ManifestoDocumentos& mdfe)
{
    if (endereco.contains(u'\r') || endereco.contains(u'\n'))
        throw std::runtime_error(QStringLiteral("O email cadastrado %1 para a MDFe %2 contém quebra de linha e não foi "
                                                "usado.")
                                     .arg(endereco.simplified(), mdfe.numero)
                                     .toStdString());
}

QString LinhaEnviado(const QString& numero, const QString& endereco)
{
    return QStringLiteral("! MDFe: ") + numero + QStringLiteral(" ! Destinatário :") + endereco;
}

// The manager server mails the manifest itself: one request per address.
void EnviarEmailServidor(const ClienteManager& servidor, const ManifestoDocumentos& mdfe, ui::RoadLog& log)
{
    log.Write(QStringLiteral("Configurando envio de email..."));
    log.Write(QStringLiteral("Carregando parâmetros..."));
    for (const QString& endereco : EnderecosEmailMDFe(mdfe.id)) {
        ExigeEnderecoDeUmaLinha(endereco, mdfe);
        // Empty copy fields leave no line: the server reads one encoded text
        // of field lines.
        const QStringList campos = {QStringLiteral("EmailDestinatario=") + endereco,
                                    QStringLiteral("ChaveNota=") + mdfe.chave, QStringLiteral("Assunto=") + kAssuntoEmailMDFe,
                                    QStringLiteral("Texto=") + kTextoEmailMDFe, QStringLiteral("AnexaPDF=1")};
        const QByteArray corpo = CodificaValorFormulario(campos.join(QStringLiteral("\r\n")));
        log.Write(QStringLiteral("Enviando email..."));
        const RespostaManager resposta =
            servidor.Requisita("POST", QStringLiteral("/ManagerAPIWeb/mdfe/email"), {}, &corpo);
        log.Write(QStringLiteral("Recuperando retorno..."));
        if (resposta.status < 200 || resposta.status >= 300)
            throw std::runtime_error(
                QStringLiteral("O Manager eDoc respondeu HTTP %1 ao envio do email.").arg(resposta.status).toStdString());
        validaException(resposta.Texto(), servidor.Delimitador());
        log.Write(resposta.Texto().trimmed() + LinhaEnviado(mdfe.numero, endereco), ui::LogColor::Green);
    }
}

net::SmtpServer ServidorSmtp(double codigoEmpresa, QString& remetente)
{
    const std::vector<QVariant> l = BancoDocumentosMDFe().SelectRow(
        QStringLiteral("SELECT SERVIDOR_SMTP, PORTA_SMTP, EMAIL_REMETENTE, USUARIO_AUT_SMTP, SENHA_EMAIL "
                       "FROM VORNA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"),
        ParametroDocumentosMDFe(QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa));
    net::SmtpServer smtp;
    if (!l.empty()) {
        smtp.host = l[0].toString().trimmed();
        if (l[1].toInt() > 0)
            smtp.port = l[1].toInt();
        remetente = l[2].toString().trimmed();
        smtp.user = l[3].toString().trimmed();
        smtp.password = l[4].toString();
    }
    if (smtp.host.isEmpty() || remetente.isEmpty())
        throw std::runtime_error(QStringLiteral("Servidor SMTP ou email remetente não configurado para a empresa %1.")
                                     .arg(codigoEmpresa, 0, 'f', 0)
                                     .toStdString());
    return smtp;
}

// The company's mail server gets one message per address, with the
// processed XML and the DAMDFE drawn from it.
void EnviarEmailComponente(const ManifestoDocumentos& mdfe, bool progresso, ui::RoadLog& log)
{
    if (progresso) {
        log.Write(QStringLiteral("Configurando envio de email..."));
        log.Write(QStringLiteral("Carregando parâmetros..."));
    }
    const QStringList enderecos = EnderecosEmailMDFe(mdfe.id);
    if (enderecos.isEmpty())
        return;
    // A folder of this send alone: two mails of one key never share a file.
    QTemporaryDir pasta;
    if (!pasta.isValid())
        throw std::runtime_error("Não foi possível criar a pasta temporária do e-mail.");
    const QString pdf = ArquivoDaChaveMDFe(pasta.path(), mdfe, QStringLiteral("pdf"));
    const QByteArray xml = mdfe.xml.toUtf8();
    // The recipient gets the authorised manifest (a contingency one as it
    // was signed) and a DAMDFE that shows it, or no mail at all.
    if (mdfe.formaEmissao == 1)
        ExigeDocumentoProcessado(mdfe.xml, mdfe.chave, QStringLiteral("da MDFe ") + mdfe.numero);
    ExportarDamdfe(xml, pdf);
    ExigePdfComConteudo(pdf, QStringLiteral("da MDFe ") + mdfe.numero);
    QFile arquivoPdf(pdf);
    if (!arquivoPdf.open(QIODevice::ReadOnly))
        throw std::runtime_error("Não foi possível ler o DAMDFE gerado para o e-mail.");
    net::MailMessage mensagem;
    mensagem.subject = kAssuntoEmailMDFe;
    mensagem.text = kTextoEmailMDFe;
    mensagem.attachments = {{mdfe.chave + QStringLiteral(".xml"), "application/xml", xml},
                            {mdfe.chave + QStringLiteral(".pdf"), "application/pdf", arquivoPdf.readAll()}};
    const net::SmtpServer smtp = ServidorSmtp(mdfe.codigoEmpresa, mensagem.sender);
    for (const QString& endereco : enderecos) {
        if (progresso)
            log.Write(QStringLiteral("Enviando email..."));
        ExigeEnderecoDeUmaLinha(endereco, mdfe);
        mensagem.recipient = endereco;
        net::SendMail(smtp, mensagem);
        if (progresso) {
            log.Write(QStringLiteral("Recuperando retorno..."));
            log.Write(LinhaEnviado(mdfe.numero, endereco), ui::LogColor::Green);
        }
    }
}

void GravaArquivoMDFe(const QString& caminho, const QByteArray& conteudo)
{
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conteudo) != conteudo.size() || !arquivo.commit())
        throw std::runtime_error(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                                     .arg(QDir::toNativeSeparators(caminho), arquivo.errorString())
                                     .toStdString());
}

// A manifest the server draws a DAMDFE of: authorised, closed, cancelled, or
// issued in contingency whatever its situation.
bool TemDamdfeNoServidor(const ManifestoDocumentos& mdfe)
{
    return mdfe.situacao == u"E" || mdfe.situacao == u"A" || mdfe.situacao == u"C" || mdfe.formaEmissao != 1;
}

} // namespace

std::vector<ManifestoDocumentos> LeManifestosDocumentos(const std::vector<double>& ids)
{
    std::vector<ManifestoDocumentos> manifestos;
    for (const double id : ids) {
        const std::vector<QVariant> l = BancoDocumentosMDFe().SelectRow(
            QStringLiteral("SELECT NUMERO_MDFE, SITUACAO_MDFE, CHAVE_ACESSO, CODIGO_EMPRESA, NVL(FORMA_EMISSAO, 1), "
                           "ARQUIVO_MDFE FROM VORNA_FIS.MDFE WHERE ID_MDFE = :ID_MDFE"),
            ParametroDocumentosMDFe(QStringLiteral("ID_MDFE"), id));
        if (l.empty())
            continue;
        manifestos.push_back({id, l[0].isNull() ? QString() : QString::number(l[0].toDouble(), 'f', 0),
                              l[1].toString().trimmed(), l[2].toString().trimmed(), l[3].toDouble(), l[4].toInt(),
                              l[5].toString()});
    }
    return manifestos;
}

QString verificaSelecaoReenviarEmailMDFe(const std::vector<ManifestoDocumentos>& selecao)
{
    if (const QString fora = NumerosFora(selecao, QStringLiteral("A")); !fora.isEmpty())
        return QStringLiteral("Para a(s) mdfe(s) ") + fora +
               QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de "
                              "MDFes Autorizadas! ");
    return selecao.empty() ? kSelecioneMDFeDocumentos : QString();
}

QString verificaSelecaoExportaXMLMDFe(const std::vector<ManifestoDocumentos>& selecao)
{
    if (const QString fora = NumerosFora(selecao, QStringLiteral("AC")); !fora.isEmpty())
        return QStringLiteral("O(s) MDFe(s) ") + fora +
               QStringLiteral(" selecionado(s) não podem ser exportados! Somente é permitido exportar XML de MDFes "
                              "Autorizados ou Cancelados! ");
    return selecao.empty() ? kSelecioneMDFeDocumentos : QString();
}

QString verificarSelecaoObservacaoMDFe(const std::vector<ManifestoDocumentos>& selecao)
{
    if (selecao.empty())
        return QStringLiteral("Selecione um mdfe para prosseguir!");
    if (!NumerosFora(selecao, QStringLiteral("D")).isEmpty())
        return QStringLiteral("Somente é permitido alterar observações de MDFe em digitaçao!");
    return {};
}

QStringList EnderecosEmailMDFe(double idMdfe)
{
    const std::vector<std::vector<QVariant>> linhas = BancoDocumentosMDFe().SelectRows(
        QStringLiteral(
            "SELECT DISTINCT EE.EMAIL FROM VORNA_VEN.ENTIDADE_EMAIL EE WHERE EE.TIPO_MAIL = 'FA' AND EE.ID_ENTIDADE IN ("
            "SELECT C.DESTINATARIO_ID_ENTIDADE FROM VORNA_FIS.MDFE_DOCUMENTO D JOIN VORNA_FIS.CTE C "
            "ON C.ID_CTE = D.ID_CTE WHERE D.ID_MDFE = :ID_MDFE "
            "UNION SELECT N.ID_ENTIDADE_DEST FROM VORNA_FIS.MDFE_DOCUMENTO D JOIN VORNA_NFE.NOTA_FISCAL N "
            "ON N.ID_NOTA_FISCAL = D.ID_NOTA_FISCAL WHERE D.ID_MDFE = :ID_MDFE "
            "UNION SELECT D.DESTINATARIO_ID_ENTIDADE FROM VORNA_FIS.MDFE_DOCUMENTO D WHERE D.ID_MDFE = :ID_MDFE "
            "AND D.ID_CTE IS NULL AND D.ID_NOTA_FISCAL IS NULL "
            "UNION SELECT M.EMITENTE_ID_ENTIDADE FROM VORNA_FIS.MDFE M WHERE M.ID_MDFE = :ID_MDFE) ORDER BY 1"),
        ParametroDocumentosMDFe(QStringLiteral("ID_MDFE"), idMdfe));
    QStringList enderecos;
    for (const std::vector<QVariant>& l : linhas)
        if (const QString e = l[0].toString().trimmed(); !e.isEmpty() && !enderecos.contains(e, Qt::CaseInsensitive))
            enderecos << e;
    return enderecos;
}

QString ArquivoDaChaveMDFe(const QString& pasta, const ManifestoDocumentos& mdfe, const QString& extensao)
{
    static const QRegularExpression chave(QStringLiteral("^[0-9]{44}$"));
    if (!chave.match(mdfe.chave).hasMatch())
        throw std::runtime_error(QStringLiteral("A chave de acesso da MDFe %1 não tem 44 dígitos (%2).")
                                     .arg(mdfe.numero, mdfe.chave)
                                     .toStdString());
    return QDir(pasta).filePath(mdfe.chave + u'.' + extensao);
}

void gerenciaReenvioEmailsMDFe(const ClienteManager* servidor, const std::vector<ManifestoDocumentos>& selecao,
                               bool aposAutorizacao, ui::RoadLog& log)
{
    for (const ManifestoDocumentos& mdfe : selecao) {
        if (aposAutorizacao && mdfe.situacao != u"A")
            continue;
        try {
            if (servidor)
                EnviarEmailServidor(*servidor, mdfe, log);
            else
                EnviarEmailComponente(mdfe, !aposAutorizacao, log);
        } catch (const std::exception& e) {
            // Also right after the authorisation, which stands: a manifest
            // not mailed must be seen, or nobody sends it again.
            log.Write(QString::fromUtf8(e.what()), ui::LogColor::Red);
        }
    }
}

void exportarXmlMDFe(const ClienteManager* servidor, const ManifestoDocumentos& mdfe, const QString& pasta,
                     ui::RoadLog& log)
{
    log.Write(QStringLiteral("Recuperando XML"));
    try {
        const QString arquivo = ArquivoDaChaveMDFe(pasta, mdfe, QStringLiteral("xml"));
        QString xml = mdfe.xml;
        if (servidor) {
            xml = servidor->Get(QStringLiteral("/ManagerAPIWeb/mdfe/xml"), {{QStringLiteral("ChaveNota"), mdfe.chave}});
            validaException(xml, servidor->Delimitador());
        } else {
            validaException(xml, QStringLiteral("|"));
        }
        // Whatever else the server answers (an empty text, an error page, a
        // stub) or the manifest keeps is not the manifest's XML: only the
        // processed manifest of its key with its protocol.
        if (xml.trimmed().isEmpty())
            throw std::runtime_error(
                QStringLiteral("O XML da MDFe %1 não foi encontrado (chave %2).").arg(mdfe.numero, mdfe.chave).toStdString());
        ExigeDocumentoProcessado(xml, mdfe.chave, QStringLiteral("da MDFe ") + mdfe.numero);
        GravaArquivoMDFe(arquivo, xml.toUtf8());
    } catch (const std::exception& e) {
        throw std::runtime_error(("Problemas ao exportar XML!\r" + QString::fromUtf8(e.what())).toStdString());
    }
}

QString previewMDFe(const ClienteManager& servidor, const std::vector<ManifestoDocumentos>& selecao, ui::RoadLog& log)
{
    QStringList baixados;
    QStringList pulados;
    for (const ManifestoDocumentos& mdfe : selecao) {
        if (!TemDamdfeNoServidor(mdfe)) {
            pulados << mdfe.numero;
            continue;
        }
        const QString nome = QFileInfo(ArquivoDaChaveMDFe(QString(), mdfe, QStringLiteral("pdf"))).fileName();
        const QString endereco = servidor.Get(QStringLiteral("/ManagerAPIWeb/mdfe/imprime"),
                                              {{QStringLiteral("ChaveNota"), mdfe.chave}, {QStringLiteral("Url"), QStringLiteral("1")}});
        validaException(endereco, servidor.Delimitador());
        const QString baixado = servidor.Baixa(endereco.trimmed(), nome);
        ExigePdfComConteudo(baixado, QStringLiteral("da MDFe ") + mdfe.numero);
        baixados << baixado;
    }
    if (!pulados.isEmpty()) {
        QString aviso = QStringLiteral("Os Documentos ") + pulados.join(QStringLiteral(", ")) +
                        QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou "
                                       "Denegados!");
        if (!baixados.isEmpty())
            aviso += QStringLiteral("\nOS outros Documentos Selecionados foram impressos!");
        log.Ask({.text = aviso, .icon = ui::mtWarning, .buttons = ui::mbOK, .unattended = ui::mrOk});
    }
    if (baixados.isEmpty())
        return {};
    // The ones downloaded are shown even beside skipped ones: the warning
    // says they were printed.
    // The viewer reads the merged file after this returns: earlier prints'
    // merged files are cleared instead.
    core::RemoveTemporariosAntigos(QStringLiteral("MDFe??????????????.pdf"), 24);
    QString mesclado;
    core::JuntaArquivosPDF(baixados,
                           QStringLiteral("MDFe") + QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss")) +
                               QStringLiteral(".pdf"),
                           mesclado);
    if (!core::AbreArquivo(mesclado))
        log.Write(QStringLiteral("Não foi possível abrir o arquivo ") + QDir::toNativeSeparators(mesclado),
                  ui::LogColor::Red);
    return mesclado;
}

ImpressaoMDFe imprimirMDFe(const ClienteManager& servidor, const std::vector<ManifestoDocumentos>& selecao,
                           const QString& impressora, ui::RoadLog& log)
{
    // The field goes even empty ("Impressora="): the server's default.
    const QString pedida = impressora.isNull() ? QStringLiteral("") : impressora;
    ImpressaoMDFe r;
    for (const ManifestoDocumentos& mdfe : selecao) {
        if (!TemDamdfeNoServidor(mdfe)) {
            r.semDamdfe << mdfe.numero;
            continue;
        }
        try {
            ExigeImpressaoNoServidor(servidor.Get(QStringLiteral("/ManagerAPIWeb/mdfe/imprime"),
                                                  {{QStringLiteral("ChaveNota"), mdfe.chave},
                                                   {QStringLiteral("Impressora"), pedida},
                                                   {QStringLiteral("ModoImpressao"), QStringLiteral("Impressora")},
                                                   {QStringLiteral("quantidade"), QStringLiteral("1")},
                                                   {QStringLiteral("Url"), QStringLiteral("0")}}),
                                     servidor.Delimitador(), mdfe.chave, QStringLiteral("da MDFe ") + mdfe.numero);
            ++r.impressos;
        } catch (const std::exception& e) {
            log.Write(QStringLiteral("MDF-e %1: %2").arg(mdfe.numero, QString::fromUtf8(e.what())), ui::LogColor::Red);
            r.falhas << mdfe.numero;
        }
    }
    return r;
}

bool documentoEmMDFeAtivo(double idCte, double idNota)
{
    return mdfeImpedeCancelamento(idCte, idNota).has_value();
}

} // namespace ne::edoc::mdfe
